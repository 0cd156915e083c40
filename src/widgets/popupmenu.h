// Showing a context menu. Every window that builds a pop-up menu hands it to
// ShowPopupMenu instead of calling the toolkit's PopupMenu itself: the
// toolkit's call blocks until the menu closes, so tests put a shower of
// their own in its place that reads the items and runs one of them.
#pragma once

#include <functional>

#include <wx/gdicmn.h>

class wxMenu;
class wxWindow;

// Shows `menu` over `owner` at `position` (owner's client coordinates) and
// returns when it has closed; the chosen item's handler has run by then.
using PopupMenuShower = std::function<void(wxWindow* owner, wxMenu& menu, const wxPoint& position)>;

void ShowPopupMenu(wxWindow* owner, wxMenu& menu, const wxPoint& position);

// Puts `shower` in place of the toolkit's pop-up (an empty one restores
// it) and returns the shower it replaced. GUI thread only.
PopupMenuShower SetPopupMenuShower(PopupMenuShower shower);
