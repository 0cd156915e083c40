/*
 * Finds the crosspoint a context-menu event refers to and fills a popup menu with copy and paste
 * items for it. The caller first asks CellAt for a cell, then builds a MatrixMenu with the two
 * paths and calls Append. Append looks into the clipboard once, so label, target and enabled state
 * are fixed when the menu is built.
 */
#include "gui/matrix/matrixmenu.h"

#include <memory>

#include <wx/menu.h>

#include "gui/pane/clipboard.h"
#include "gui/pane/pane.h"
#include "gum/name.h"
#include "gum/proxy.h"
#include "korvel/matrixctrl.h"
#include "model/gui_paths.h"

MatrixMenu::MatrixMenu(const gum::Proxy& reader, const gum::Path& matrix, const gum::Path& crosspoint)
    : m_reader(reader),
      m_matrix(matrix),
      m_crosspoint(crosspoint)
{}

bool MatrixMenu::CellAt(MatrixCtrlBase& grid, const wxContextMenuEvent& event, int& input, int& output)
{
    input = output = -1;
    // A default position means the event came from the keyboard, so the focus cell is used instead
    // of a hit test.
    if (event.GetPosition() != wxDefaultPosition) {
        const wxPoint at = grid.ScreenToClient(event.GetPosition());
        return grid.HitTest(at.x, at.y, &input, &output);
    }
    int fi = -1, fo = -1;
    grid.GetFocusCell(&fi, &fo);
    // Both flags start as true, so a row counts as usable only after the grid has reported it
    // unlocked and visible.
    bool locked = true, hidden = true;
    if (fi < 0 || fi >= grid.GetInputCount() || !grid.GetOutputLocked(fo, &locked) ||
        !grid.GetOutputHidden(fo, &hidden) || locked || hidden)
        return false;
    input = fi;
    output = fo;
    return true;
}

void MatrixMenu::Append(wxMenu& menu, const wxString& copyMatrixLabel) const
{
    // What the clipboard holds decides what may be pasted, and where.
    wxString pasteLabel = "Paste";
    gum::Path target;
    bool canPaste = false;
    wxArrayString held;
    gum::Path children = PathClipboard;
    children.Append(gum::WildcardName());
    if (m_reader.GetElementNames(children, held) && !held.empty()) {
        wxString type;
        // Only the first held element decides: a "Crosspoint" gives "Paste Crosspoint" aimed at
        // m_crosspoint.
        if (m_reader.GetElementExType(PathClipboard + gum::Path(held[0]), type)) {
            pasteLabel = "Paste " + type;
            if (type == "Mix Mtx") {
                target = m_matrix;
                canPaste = true;
            } else if (type == "Crosspoint") {
                target = m_crosspoint;
                canPaste = true;
            }
        }
    }

    auto add = [&menu](const wxString& label, std::function<void()> run) {
        // The handler shares ownership of the id, which therefore lives as long as the binding in
        // the menu.
        const auto id = std::make_shared<MenuItemId>();
        menu.Bind(
            wxEVT_MENU, [id, run](wxCommandEvent&) { run(); }, id->id);
        return menu.Append(id->id, label);
    };
    // The handlers capture copies of the paths, not this object, so they don't depend on its
    // lifetime.
    const gum::Path matrix = m_matrix, crosspoint = m_crosspoint;
    add(copyMatrixLabel, [matrix] {
        if (Clipboard* clipboard = Clipboard::Get())
            clipboard->Copy(matrix);
    });
    add("Copy crosspoint", [crosspoint] {
        if (Clipboard* clipboard = Clipboard::Get())
            clipboard->Copy(crosspoint);
    });
    add(pasteLabel, [target, canPaste] {
        if (Clipboard* clipboard = Clipboard::Get(); clipboard && canPaste)
            clipboard->Paste(target);
    })->Enable(canPaste);
}
