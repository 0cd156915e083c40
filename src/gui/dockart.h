// The look of the main window's docking panes: the pane borders, and the
// caption font and colours taken from the theme store.
#pragma once

#include <wx/aui/framemanager.h>
#include <wx/aui/dockart.h>

class DockArt : public wxAuiDefaultDockArt {
public:
    // Sets the caption font (theme font 2) and the background, border, sash,
    // gripper and caption colours from the theme's colour roles. The values
    // are read once, here: later theme changes show in new dock arts only.
    void ApplyTheme();

    // Ordinary panes get the border pen's outline; a tool-bar pane gets a
    // raised edge (light top and left, border-pen bottom and right).
    void DrawBorder(wxDC& dc, wxWindow* window, const wxRect& rect, wxAuiPaneInfo& pane) override;
};
