// The context menu of a crosspoint in the mix and routing grids: copy the
// whole matrix, copy the crosspoint, and paste what the settings clipboard
// holds where it fits ("Paste Mix Mtx" onto the matrix, "Paste Crosspoint"
// onto the cell; any other block is named but cannot be pasted).
#pragma once

#include <wx/string.h>

#include "gum/path.h"

class MatrixCtrlBase;
class wxContextMenuEvent;
class wxMenu;

namespace gum {
class Proxy;
}

class MatrixMenu {
public:
    // `reader` reads the clipboard's content at its level.
    MatrixMenu(const gum::Proxy& reader, const gum::Path& matrix, const gum::Path& crosspoint);

    // The crosspoint a context-menu event on the grid is about: the cell
    // under the mouse, or from the menu key the cell with the keyboard focus.
    // False over anything else, or over a row the user cannot change.
    static bool CellAt(MatrixCtrlBase& grid, const wxContextMenuEvent& event, int& input, int& output);

    // Appends `copyMatrixLabel` (copies the matrix), "Copy crosspoint" and
    // the paste item. The items' ids and handlers go with the menu.
    void Append(wxMenu& menu, const wxString& copyMatrixLabel) const;

private:
    const gum::Proxy& m_reader;
    gum::Path m_matrix, m_crosspoint;
};
