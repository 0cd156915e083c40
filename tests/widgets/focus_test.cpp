/*
 * Checks NavigateByKey by handing it key events while the middle one of three buttons has the
 * focus, then comparing both its return value and the button that ends up focused. The buttons are
 * created in the order in which Tab visits them, so before and after are the middle one's
 * neighbours.
 */
#include "widgets/focus.h"

#include "widgets/button.h"
#include "widgets_test_util.h"

namespace {

class KeyNavigation : public wtest::ThemedFrameTest {};

TEST_F(KeyNavigation, TabAndTheChosenArrowsMoveTheFocusOn)
{
    auto* before = new Button(panel, wxID_ANY, "Before", wxPoint(0, 0), wxSize(80, 30));
    auto* middle = new Button(panel, wxID_ANY, "Middle", wxPoint(0, 40), wxSize(80, 30));
    auto* after = new Button(panel, wxID_ANY, "After", wxPoint(0, 80), wxSize(80, 30));
    enum Where { kStays, kBefore, kAfter };
    struct Case {
        int arrows, key;
        bool shift;
        Where where;
    } cases[] = {
        {kNavigateByUpDown, WXK_TAB, false, kAfter},
        {kNavigateByUpDown, WXK_TAB, true, kBefore},
        {kNavigateByUpDown, WXK_UP, false, kBefore},
        {kNavigateByUpDown, WXK_DOWN, false, kAfter},
        {kNavigateByUpDown, WXK_LEFT, false, kStays},
        {kNavigateByLeftRight, WXK_LEFT, false, kBefore},
        {kNavigateByLeftRight, WXK_RIGHT, false, kAfter},
        {kNavigateByLeftRight, WXK_DOWN, false, kStays},
        {kNavigateByUpDown | kNavigateByLeftRight, WXK_RIGHT, false, kAfter},
        {kNavigateByUpDown | kNavigateByLeftRight, WXK_UP, false, kBefore},
        {kNavigateByUpDown | kNavigateByLeftRight, WXK_RETURN, false, kStays},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "arrows " << c.arrows << ", key " << c.key << ", shift " << c.shift);
        // An earlier case may have moved the focus, so each one starts from the middle again.
        middle->SetFocus();
        guitest::Pump();
        ASSERT_EQ(wxWindow::FindFocus(), middle);
        // The event goes to the function alone and not through the window, so no other key handler
        // can move the focus.
        wxKeyEvent key(wxEVT_KEY_DOWN);
        key.m_keyCode = c.key;
        key.m_shiftDown = c.shift;
        // True has to mean that the key was used for navigation, and false that the focus stays.
        EXPECT_EQ(NavigateByKey(*middle, key, c.arrows), c.where != kStays);
        guitest::Pump();
        wxWindow* expected = c.where == kBefore  ? before
                             : c.where == kAfter ? after
                                                 : static_cast<wxWindow*>(middle);
        EXPECT_EQ(wxWindow::FindFocus(), expected);
    }
}

}  // namespace
