/*
 * Records popup menus in place of showing them, and raises the events that make a window open one.
 * MenuCatcher swaps in its own shower, which flattens the menu and its submenus into one list,
 * looks up the chosen label there, stores the record and runs the item. The destructor puts the
 * previous shower back, so nested catchers must go in reverse order of their making.
 */
#include "support/menucatcher.h"

#include <wx/event.h>
#include <wx/menu.h>
#include <wx/window.h>

#include "support/guitest.h"

namespace guitest {

namespace {

// Depth first: a submenu's items come right after the item that opens it, one depth further.
void Collect(const wxMenu& menu, int depth, std::vector<MenuItemSeen>& out)
{
    for (const wxMenuItem* item : menu.GetMenuItems()) {
        MenuItemSeen s;
        s.separator = item->IsSeparator();
        s.label = s.separator ? wxString("-") : item->GetItemLabelText();
        s.enabled = item->IsEnabled();
        s.id = item->GetId();
        s.help = item->GetHelp();
        s.checkable = item->IsCheckable();
        // The check state is asked only of a checkable item, as wxWidgets may assert on others.
        s.checked = s.checkable && item->IsChecked();
        s.depth = depth;
        out.push_back(s);
        if (const wxMenu* sub = item->GetSubMenu())
            Collect(*sub, depth + 1, out);
    }
}

}  // namespace

std::vector<wxString> MenuSeen::Labels(int depth) const
{
    std::vector<wxString> labels;
    for (const MenuItemSeen& item : items)
        if (item.depth == depth)
            labels.push_back(item.label);
    return labels;
}

const MenuItemSeen* MenuSeen::Find(const wxString& label) const
{
    // With duplicate labels the first in menu order wins; "-" finds a separator, which is why the
    // catcher tests for one before running it.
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
        Collect(menu, 0, seen.items);
        // Run the chosen item while the menu is "open", as the toolkit does.
        if (const MenuItemSeen* item = seen.Find(m_choose); item && item->enabled && !item->separator) {
            seen.chosen = item->label;
            const int id = item->id;
            // Stored before the handler runs, so a menu opened by that handler is recorded after
            // this one.
            m_menus.push_back(seen);
            // From the (sub)menu holding the item up to the owner window.
            wxMenu* holder = nullptr;
            // FindItem searches submenus too and sets `holder` to the menu that directly contains
            // the item.
            if (menu.FindItem(id, &holder) && holder)
                holder->SendEvent(id);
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
