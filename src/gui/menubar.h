// The main window's menu bar: the toolkit's native menu bar with what the
// window needs on top of it. Items are looked up by id in every menu and
// submenu; the highlight of an item (mouse or keyboard) is reported to one
// handler with the item's id, and its end (highlight left, menu closed,
// command chosen) with over = false. The toolkit's own menu help, which
// writes the status bar and puts the old text back when a menu closes, is
// switched off for the frame. A menu of the bar opened with the mouse
// starts with its first item highlighted, so that the letters typed in it
// choose items as in a menu opened from the keyboard.
#pragma once

#include <functional>

#include <wx/menu.h>

class wxFrame;

class MenuBar : public wxMenuBar {
public:
    using HoverHandler = std::function<void(int id, bool over)>;

    MenuBar();

    // Installs the bar as the frame's menu bar and routes the frame's menu
    // highlight, menu close and command events through `hover` (commands
    // are passed on to their handlers afterwards).
    void Attach(wxFrame* frame, HoverHandler hover);

    // The item of that id in any menu or submenu of the bar; null when
    // there is none.
    wxMenuItem* FindMenuItem(int id) const;
    // The item's help text; empty when there is no such item.
    wxString HelpOf(int id) const;

private:
    void OnMenuOpen(wxMenuEvent& event);
    void OnHighlight(wxMenuEvent& event);
    void OnMenuClose(wxMenuEvent& event);
    void OnCommand(wxCommandEvent& event);

    wxFrame* m_frame = nullptr;
    HoverHandler m_hover;
};
