#include "gui/menubar.h"

#include "platform/menus.h"

#include <wx/frame.h>

MenuBar::MenuBar() : wxMenuBar() {}

void MenuBar::Attach(wxFrame* frame, HoverHandler hover)
{
    m_frame = frame;
    m_hover = std::move(hover);
    frame->SetMenuBar(this);
    // No toolkit menu help: it would restore the old status text when a
    // menu closes.
    frame->SetStatusBarPane(-1);
    // Bound handlers run before the frame's event table, so a command
    // clears the help text before its handler runs.
    frame->Bind(wxEVT_MENU_OPEN, &MenuBar::OnMenuOpen, this);
    frame->Bind(wxEVT_MENU_HIGHLIGHT, &MenuBar::OnHighlight, this);
    frame->Bind(wxEVT_MENU_CLOSE, &MenuBar::OnMenuClose, this);
    frame->Bind(wxEVT_MENU, &MenuBar::OnCommand, this);
}

wxMenuItem* MenuBar::FindMenuItem(int id) const
{
    if (id == wxID_NONE || id == wxID_ANY)
        return nullptr;
    return FindItem(id);
}

wxString MenuBar::HelpOf(int id) const
{
    const wxMenuItem* item = FindMenuItem(id);
    return item ? item->GetHelp() : wxString();
}

void MenuBar::OnMenuOpen(wxMenuEvent& event)
{
    // A menu the mouse opened takes its items' letters too, as one opened
    // with Alt and its letter does.
    platform::HighlightFirstItemOfOpenMenu(GetHandle());
    event.Skip();
}

void MenuBar::OnHighlight(wxMenuEvent& event)
{
    // The toolkit sends an id of -1 when the highlight leaves an item.
    const int id = event.GetMenuId();
    if (m_hover)
        m_hover(id, FindMenuItem(id) != nullptr);
}

void MenuBar::OnMenuClose(wxMenuEvent& event)
{
    if (m_hover)
        m_hover(wxID_NONE, false);
    event.Skip();
}

void MenuBar::OnCommand(wxCommandEvent& event)
{
    if (m_hover && FindMenuItem(event.GetId()))
        m_hover(event.GetId(), false);
    event.Skip();
}
