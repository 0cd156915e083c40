// Ending a gesture of the program's own controls. A drag, a held arrow
// button or a held arrow key must end however the user leaves it: on the
// release, but also when the focus moves away, when the control (or a
// parent) is disabled, when it is locked, hidden or destroyed. Each control
// has an EndGesture of its own that calls ReleaseGesture and then clears its
// held, hover and drag flags; every one of those endings calls it.
#pragma once

#include <initializer_list>

class RepeatAction;
class wxWindow;

// Gives the mouse back when `window` holds it and returns every given
// repeat action to idle. True when the mouse was held or an action was
// pressed or repeating.
bool ReleaseGesture(wxWindow& window, std::initializer_list<RepeatAction*> actions);

// True while a control may act on user input: shown on screen and enabled,
// its parents included. A repeat or drag step that arrives otherwise (a
// parent hidden or disabled mid-gesture) ends the gesture instead.
bool TakesInput(const wxWindow& window);
