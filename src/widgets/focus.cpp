/*
 * Repaints a window as its focus comes and goes, and turns Tab and arrow keys into wxWidgets
 * keyboard navigation.
 */
#include "widgets/focus.h"

void RepaintOnFocusChange(wxWindow& window)
{
    // The captured reference holds because the handlers are bound to the window itself.
    auto repaint = [&window](wxFocusEvent& e) {
        window.Refresh();
        e.Skip();
    };
    window.Bind(wxEVT_SET_FOCUS, repaint);
    window.Bind(wxEVT_KILL_FOCUS, repaint);
}

bool NavigateByKey(wxWindow& window, const wxKeyEvent& event, int arrows)
{
    bool forward;
    switch (event.GetKeyCode()) {
    case WXK_TAB: forward = !event.ShiftDown(); break;
    case WXK_UP:
    case WXK_DOWN:
        // An arrow not chosen moves nothing and stays the caller's to handle.
        if (!(arrows & kNavigateByUpDown))
            return false;
        forward = event.GetKeyCode() == WXK_DOWN;
        break;
    case WXK_LEFT:
    case WXK_RIGHT:
        if (!(arrows & kNavigateByLeftRight))
            return false;
        forward = event.GetKeyCode() == WXK_RIGHT;
        break;
    default: return false;
    }
    window.Navigate(forward ? wxNavigationKeyEvent::IsForward : wxNavigationKeyEvent::IsBackward);
    return true;
}
