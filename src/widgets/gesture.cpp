/*
 * Ends mouse capture and repeats together, and tells whether a window can take input.
 */
#include "widgets/gesture.h"

#include <wx/window.h>

#include "widgets/repeataction.h"

bool ReleaseGesture(wxWindow& window, std::initializer_list<RepeatAction*> actions)
{
    bool active = false;
    if (window.HasCapture()) {
        window.ReleaseMouse();
        active = true;
    }
    for (RepeatAction* a : actions) {
        if (!a)
            continue;
        // Read before Release, which would hide that the action was active.
        if (a->GetState() != 0)
            active = true;
        a->Release();
    }
    return active;
}

bool TakesInput(const wxWindow& window)
{
    return window.IsEnabled() && window.IsShownOnScreen();
}
