/*
 * Passes each menu request to a replaceable callable, or to the window's own PopupMenu while that
 * callable is empty. A null owner shows nothing.
 */
#include "widgets/popupmenu.h"

#include <utility>

#include <wx/menu.h>
#include <wx/window.h>

namespace {

PopupMenuShower& Shower()
{
    static PopupMenuShower shower;
    return shower;
}

}  // namespace

void ShowPopupMenu(wxWindow* owner, wxMenu& menu, const wxPoint& position)
{
    if (!owner)
        return;
    if (const PopupMenuShower& shower = Shower()) {
        shower(owner, menu, position);
        return;
    }
    owner->PopupMenu(&menu, position);
}

PopupMenuShower SetPopupMenuShower(PopupMenuShower shower)
{
    return std::exchange(Shower(), std::move(shower));
}
