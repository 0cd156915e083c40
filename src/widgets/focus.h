// Focus handling shared by the program's own controls: the repaint that
// shows or hides a focus frame, and moving the focus on by keys.
#pragma once

#include <wx/event.h>
#include <wx/window.h>

// Repaints the window whenever it gains or loses the focus; the focus
// events are passed on.
void RepaintOnFocusChange(wxWindow& window);

// The arrow keys that move the focus on, besides Tab: Up or Left to the
// previous control, Down or Right to the next one.
enum NavigationArrows { kNavigateByUpDown = 1, kNavigateByLeftRight = 2 };

// Moves the focus on for Tab (Shift+Tab backwards) and for the arrows
// chosen; true when the key was one of them.
bool NavigateByKey(wxWindow& window, const wxKeyEvent& event, int arrows);
