// Menus of a menu bar that take their items' letters however they opened.
//
// Some toolkits open a menu of the bar with nothing highlighted when it is
// clicked, and such a menu passes the letters typed in it to the bar instead
// of choosing the item whose letter is underlined; a menu opened from the
// keyboard starts with its first item highlighted and takes them.
#pragma once

namespace platform {

// `nativeMenuBar` is the native handle of a menu bar (the toolkit's window
// handle). When one of its menus is open with nothing highlighted, its first
// item that can be chosen is highlighted, not chosen, as the keyboard does.
// A handle of another kind, a bar with no open menu, a menu that already has
// a highlight, or a toolkit whose clicked menus take letters anyway changes
// nothing. Returns whether an item was highlighted.
bool HighlightFirstItemOfOpenMenu(void* nativeMenuBar);

}  // namespace platform
