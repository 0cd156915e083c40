// The context-menu seam for GUI tests: while a MenuCatcher lives, every menu
// a window hands to ShowPopupMenu (widgets/popupmenu.h) is read instead of
// shown (its items, their enabled states and where it would open) and, when
// asked, one of its items is chosen, as a user's click would choose it: a
// disabled item cannot be chosen.
//
//   guitest::MenuCatcher menus;
//   menus.Choose("Reset");
//   guitest::RightClick(fader, {10, 10});
//   ASSERT_EQ(menus.Count(), 1u);
//   EXPECT_EQ(menus.Last().Labels(), (std::vector<wxString>{"Copy Gain", "Paste Gain", "-", "Reset"}));
#pragma once

#include <cstddef>
#include <vector>

#include <wx/gdicmn.h>
#include <wx/string.h>

#include "widgets/popupmenu.h"

class wxWindow;

namespace guitest {

struct MenuItemSeen {
    wxString label;  // "-" for a separator
    bool enabled = false;
    bool separator = false;
    int id = 0;
    wxString help;
    bool checkable = false;
    bool checked = false;
    int depth = 0;  // 0 in the menu itself, 1 in a submenu of it, ...
};

struct MenuSeen {
    wxWindow* owner = nullptr;
    wxPoint position;                 // in the owner's client coordinates
    std::vector<MenuItemSeen> items;  // a submenu's items follow its own item
    wxString chosen;                  // the item run, empty for none

    // Labels of the items at one depth (the menu's own by default).
    std::vector<wxString> Labels(int depth = 0) const;
    // The item with this label at any depth, null when there is none.
    const MenuItemSeen* Find(const wxString& label) const;
};

class MenuCatcher {
public:
    MenuCatcher();
    ~MenuCatcher();
    MenuCatcher(const MenuCatcher&) = delete;
    MenuCatcher& operator=(const MenuCatcher&) = delete;

    // The item to run in every menu shown from now on (by label; empty:
    // none). A disabled or missing item is not run.
    void Choose(const wxString& label) { m_choose = label; }

    const std::vector<MenuSeen>& Menus() const { return m_menus; }
    std::size_t Count() const { return m_menus.size(); }
    const MenuSeen& Last() const { return m_menus.back(); }
    void Clear() { m_menus.clear(); }

private:
    PopupMenuShower m_previous;
    std::vector<MenuSeen> m_menus;
    wxString m_choose;
};

// A right click on `w` at `pt` (client coordinates): the context-menu event
// the toolkit sends, with the screen position, raised from `w` so that it
// rises to its parents.
void RightClick(wxWindow* w, wxPoint pt);
// The menu key while `w` has the focus: the same event with the default
// position.
void MenuKey(wxWindow* w);

}  // namespace guitest
