#include "support/menucatcher.h"

#include <wx/event.h>
#include <wx/menu.h>
#include <wx/window.h>

#include "support/guitest.h"

namespace guitest {

std::vector<wxString> MenuSeen::Labels() const
{
    std::vector<wxString> labels;
    for (const MenuItemSeen& item : items)
        labels.push_back(item.label);
    return labels;
}

const MenuItemSeen* MenuSeen::Find(const wxString& label) const
{
    for (const MenuItemSeen& item : items)
        if (item.label == label)
            return &item;
    return nullptr;
}

MenuCatcher::MenuCatcher()
{
    m_previous = SetPopupMenuShower([this](wxWindow* owner, wxMenu& menu, const wxPoint& position) {
        MenuSeen seen;
        seen.owner = owner;
        seen.position = position;
        for (const wxMenuItem* item : menu.GetMenuItems()) {
            MenuItemSeen s;
            s.separator = item->IsSeparator();
            s.label = s.separator ? wxString("-") : item->GetItemLabelText();
            s.enabled = item->IsEnabled();
            s.id = item->GetId();
            seen.items.push_back(s);
        }
        // Run the chosen item while the menu is "open", as the toolkit does.
        if (const MenuItemSeen* item = seen.Find(m_choose); item && item->enabled && !item->separator) {
            seen.chosen = item->label;
            m_menus.push_back(seen);
            menu.SendEvent(item->id);
            return;
        }
        m_menus.push_back(seen);
    });
}

MenuCatcher::~MenuCatcher()
{
    SetPopupMenuShower(std::move(m_previous));
}

void RightClick(wxWindow* w, wxPoint pt)
{
    wxContextMenuEvent event(wxEVT_CONTEXT_MENU, w->GetId(), w->ClientToScreen(pt));
    event.SetEventObject(w);
    w->HandleWindowEvent(event);
    Pump();
}

void MenuKey(wxWindow* w)
{
    wxContextMenuEvent event(wxEVT_CONTEXT_MENU, w->GetId(), wxDefaultPosition);
    event.SetEventObject(w);
    w->HandleWindowEvent(event);
    Pump();
}

}  // namespace guitest
