// A gesture on the program's own controls always ends: for every control,
// every gesture it has (a held arrow key, a held arrow button, a drag) and
// every way the user can leave it besides the release (the focus moves
// away, the control or its pane is disabled, it is locked, hidden or
// destroyed), the value stops changing over 60 repeat ticks and over the
// hand's further movement, no change is reported, no window holds the mouse
// and a click made through the X server reaches another control. Undoing
// the ending (unlocking, enabling, showing again) starts nothing by itself.
#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/spinctrl.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "korvel/horizfader.h"
#include "korvel/images.h"
#include "korvel/shapes.h"
#include "support/guitest.h"
#include "widgets/bandselector.h"
#include "widgets/fader.h"
#include "widgets/repeataction.h"
#include "widgets/resprov.h"
#include "widgets/rotary.h"
#include "widgets/valuebox.h"

namespace {

// The ways out of a gesture other than the release. A new entry needs a case in Name(), one in the
// switch that applies the ending and, if it can be undone, one in the switch that undoes it; the
// expected case total at the end changes too.
enum class Ending { kFocusMoved, kDisabled, kPaneDisabled, kLocked, kHidden, kDestroyed };

const char* Name(Ending e)
{
    switch (e) {
    case Ending::kFocusMoved: return "focus moved";
    case Ending::kDisabled: return "disabled";
    case Ending::kPaneDisabled: return "pane disabled";
    case Ending::kLocked: return "locked";
    case Ending::kHidden: return "hidden";
    case Ending::kDestroyed: return "destroyed";
    }
    // Reached only by a value outside the enumeration.
    return "?";
}

// One control in its pane, with what the test needs to drive it.
struct Subject {
    // Set to null once the control is destroyed; the test checks it before it touches the control
    // again.
    wxWindow* window = nullptr;
    // Differs from window for the spin field, where the text child has the focus.
    wxWindow* focus = nullptr;       // the window holding the focus during the gesture
    // This closure and lock hold a bare pointer to the control, so neither may be called after the
    // control is destroyed.
    std::function<double()> value;   // the control's value
    std::function<void(bool)> lock;  // null: the control has no lock
};

// One gesture: how it starts and what the hand still does afterwards.
struct Gesture {
    std::string name;
    std::function<void(Subject&)> start;
    // Runs after the ending, with no release in between, so it plays a hand that keeps moving as
    // if nothing had happened.
    std::function<void(Subject&)> goOn;  // null: only the repeat timer goes on
};

// A factory and not an instance: make is called anew for each pairing of gesture and ending, so no
// case inherits the state of another.
struct Control {
    std::string name;
    std::function<Subject(wxWindow* pane)> make;
    std::vector<Gesture> gestures;
};

// Integer division rounds an odd size down, which still lies inside any rectangle that isn't
// empty.
wxPoint Mid(const wxRect& r)
{
    return wxPoint(r.x + r.width / 2, r.y + r.height / 2);
}

// A point on the knob's ring at an angle (degrees, counter-clockwise from 3 o'clock).
wxPoint OnRing(Rotary* r, double degrees)
{
    // The radius is halfway between the two circles, so the point falls between them. The sine is
    // subtracted because y grows downwards on screen: 90 degrees lies straight above the centre,
    // 235 degrees to the lower left.
    const Rotary::Geometry& g = r->GetGeometry();
    const double radius = (g.centreRadius + g.knobRadius) / 2.0, a = degrees * M_PI / 180;
    return wxPoint(g.centre.x + int(radius * std::cos(a)), g.centre.y - int(radius * std::sin(a)));
}

wxRect PixelRect(const korvel::korPrimitive* p)
{
    int x, y, w, h;
    p->GetPixelPosition(&x, &y);
    p->GetPixelSize(&w, &h);
    return wxRect(x, y, w, h);
}

// Finds the arrows by elimination, as the first child that isn't the text field. It depends on the
// spin field having just those two kinds of children, and gives null if there is only the text.
wxWindow* SpinArrows(SpinCtrlDouble* s)
{
    for (wxWindow* c : s->GetChildren())
        if (c != s->GetText())
            return c;
    return nullptr;
}

std::vector<Control> Controls()
{
    using guitest::KeyDown;
    using guitest::LeftDown;
    using guitest::Move;
    std::vector<Control> list;

    list.push_back(
        {"VertFader",
         [](wxWindow* pane) {
             // The value starts at the minimum, so the upward gestures have the whole range ahead
             // of them and can't fail to show a change by starting at the end stop.
             auto* f = new VertFader(pane, wxID_ANY, 0, 0, 10, Law::kLinear, "Gain", wxPoint(0, 0),
                                     wxSize(60, 350));
             return Subject{f, f, [f] { return f->GetValue(); }, [f](bool on) { f->SetLocked(on); }};
         },
         {{"Up key held", [](Subject& s) { KeyDown(s.window, WXK_UP); }, nullptr},
          {"up arrow held",
           [](Subject& s) { LeftDown(s.window, Mid(static_cast<VertFader*>(s.window)->GetGeometry().up)); },
           nullptr},
          {"thumb dragged",
           [](Subject& s) {
               const wxPoint p = Mid(static_cast<VertFader*>(s.window)->GetGeometry().thumb);
               LeftDown(s.window, p);
               Move(s.window, p - wxPoint(0, 40), true);
           },
           [](Subject& s) {
               // The geometry is read again because the thumb has moved since the press. The
               // target is the top of the travel, far enough from the first 40 pixels that a drag
               // still alive would show in the value.
               const VertFader::Geometry& g = static_cast<VertFader*>(s.window)->GetGeometry();
               Move(s.window, wxPoint(Mid(g.thumb).x, g.travelTop), true);
           }}}});

    list.push_back(
        {"HorizFader",
         [](wxWindow* pane) {
             auto* f = new HorizFader(pane, wxID_ANY, 0, 0, 10, Law::kLinear, "Delay", wxPoint(0, 0),
                                      wxSize(440, 97));
             // The gestures aim at the pixel rectangles of the arrow and the knob, so the layout
             // is brought up to date before they are read.
             f->UpdateLayout();
             return Subject{f, f, [f] { return f->GetValue(); }, [f](bool on) { f->SetLocked(on); }};
         },
         {{"Right key held", [](Subject& s) { KeyDown(s.window, WXK_RIGHT); }, nullptr},
          {"right arrow held",
           [](Subject& s) {
               LeftDown(s.window, Mid(PixelRect(static_cast<HorizFader*>(s.window)->GetRightButton())));
           },
           nullptr},
          {"knob dragged",
           [](Subject& s) {
               const wxPoint p = Mid(PixelRect(static_cast<HorizFader*>(s.window)->GetKnob()));
               LeftDown(s.window, p);
               Move(s.window, p + wxPoint(60, 0), true);
           },
           [](Subject& s) { Move(s.window, wxPoint(400, 60), true); }}}});

    list.push_back(
        {"Rotary",
         [](wxWindow* pane) {
             auto* r =
                 new Rotary(pane, wxID_ANY, 0, 0, 10, Law::kLinear, "Q", wxPoint(0, 0), wxSize(320, 246));
             return Subject{r, r, [r] { return r->GetValue(); }, [r](bool on) { r->SetLocked(on); }};
         },
         {{"Right key held", [](Subject& s) { KeyDown(s.window, WXK_RIGHT); }, nullptr},
          {"increment button held",
           [](Subject& s) {
               LeftDown(s.window, Mid(static_cast<Rotary*>(s.window)->GetGeometry().increment));
           },
           nullptr},
          {"ring dragged",
           [](Subject& s) {
               auto* r = static_cast<Rotary*>(s.window);
               // The angles fall from 235 to 170, a clockwise turn up the left side. The
               // continuation carries on the same way over the top to 60, in steps well under half
               // a turn, so the direction stays unambiguous.
               LeftDown(s.window, OnRing(r, 235));
               Move(s.window, OnRing(r, 200), true);
               Move(s.window, OnRing(r, 170), true);
           },
           [](Subject& s) {
               auto* r = static_cast<Rotary*>(s.window);
               Move(s.window, OnRing(r, 120), true);
               Move(s.window, OnRing(r, 60), true);
           }}}});

    list.push_back(
        {"SpinCtrlDouble",
         [](wxWindow* pane) {
             auto* s = new SpinCtrlDouble(pane, wxID_ANY, wxEmptyString, wxPoint(0, 0), wxSize(120, 30),
                                          wxSP_ARROW_KEYS, 0, 100, 11, 1);
             // The null lock makes the test skip the locked ending for this control.
             return Subject{s, s->GetText(), [s] { return s->GetValue(); }, nullptr};
         },
         {{"up arrow held",
           [](Subject& s) { LeftDown(SpinArrows(static_cast<SpinCtrlDouble*>(s.window)), wxPoint(8, 3)); },
           nullptr}}});

    list.push_back({"BandSelector",
                    [](wxWindow* pane) {
                        auto* b = new BandSelector(pane, wxID_ANY, 12, wxPoint(0, 0), wxSize(600, 60));
                        b->LayoutBands();
                        // The band's on or off state is turned into 1 or 0 so that the same
                        // comparisons serve this control too.
                        return Subject{b, b, [b] { return b->IsBandEnabled(3) ? 1.0 : 0.0; }, nullptr};
                    },
                    {{"band dragged",
                      [](Subject& s) {
                          auto* b = static_cast<BandSelector*>(s.window);
                          const wxPoint p = Mid(b->GetBand(3).Rect());
                          LeftDown(s.window, p);
                          Move(s.window, wxPoint(p.x, 2), true);
                      },
                      [](Subject& s) {
                          auto* b = static_cast<BandSelector*>(s.window);
                          // The start drags the band to y = 2 and this goes to y = 58, almost the
                          // full height of 60 in the other direction, so a drag that is still
                          // alive has the opposite state to go to.
                          Move(s.window, wxPoint(Mid(b->GetBand(3).Rect()).x, 58), true);
                      }}}});
    return list;
}

class GestureEndTest : public guitest::FrameTest {
protected:
    static void SetUpTestSuite() { guitest::LoadTheme(); }
    wxSize FrameSize() const override { return wxSize(900, 420); }

    // Repeat ticks driven by hand (the real timer is stopped), each followed
    // by the events it posted.
    static void Ticks(int n)
    {
        for (int i = 0; i < n; ++i) {
            // The timer is looked up on every round and may be absent, in which case the round
            // only pumps events. Pumping after each tick delivers what it posted before the next
            // one runs.
            if (RepeatActionTimer* t = RepeatActionTimer::Get())
                t->Notify();
            guitest::Pump();
        }
    }
    static void StopRealTimer()
    {
        // With the timer driven by hand, the number of repeats is exactly the number of Ticks,
        // whatever the speed of the machine.
        if (RepeatActionTimer* t = RepeatActionTimer::Get())
            t->DriveByHand();
    }
};

}  // namespace

TEST_F(GestureEndTest, EveryGestureEndsHoweverTheUserLeavesIt)
{
    // The button is a child of the panel, not of the pane, and starts at x = 720 where the pane
    // ends at 700. Disabling, hiding or destroying things in the pane leaves it usable, and the
    // pane never covers it.
    auto* other = new wxButton(panel, wxID_ANY, "Other", wxPoint(720, 340), wxSize(140, 50));
    int clicks = 0;
    other->Bind(wxEVT_BUTTON, [&clicks](wxCommandEvent&) { ++clicks; });
    guitest::Pump();

    const Ending endings[] = {Ending::kFocusMoved, Ending::kDisabled, Ending::kPaneDisabled,
                              Ending::kLocked,     Ending::kHidden,   Ending::kDestroyed};
    int cases = 0;
    for (const Control& control : Controls()) {
        for (const Gesture& gesture : control.gestures) {
            for (Ending ending : endings) {
                SCOPED_TRACE(control.name + ", " + gesture.name + ", " + Name(ending));
                auto* pane = new wxPanel(panel, wxID_ANY, wxPoint(0, 0), wxSize(700, 420));
                int changes = 0;
                // Bound on the pane, which outlives a control destroyed in mid-gesture, so a late
                // event from that control could still be counted.
                auto count = [&changes](wxEvent& e) {
                    ++changes;
                    e.Skip();
                };
                pane->Bind(EVT_FADER, count);
                pane->Bind(EVT_ROTARY, count);
                pane->Bind(wxEVT_SPINCTRLDOUBLE, count);
                pane->Bind(EVT_BANDSELECTOR, count);
                Subject s = control.make(pane);
                // Tested before the case is counted. The pane is already built by then and must
                // go, or it would stay on the panel underneath the following cases.
                if (ending == Ending::kLocked && !s.lock) {
                    pane->Destroy();  // this control carries no lock
                    continue;
                }
                ++cases;
                StopRealTimer();
                guitest::Pump();

                // The gesture is live: it has changed the value, and ticks (or the
                // hand) go on changing it.
                const double initial = s.value();
                gesture.start(s);
                Ticks(12);
                // The later checks ask that nothing changes, which a gesture that never started
                // would pass as well. This ends the whole test instead of letting such a case
                // succeed for nothing.
                ASSERT_NE(s.value(), initial) << "the gesture did not run";

                switch (ending) {
                case Ending::kFocusMoved:
                    other->SetFocus();
                    // The loss of focus is also delivered directly to the window that had it,
                    // naming the button as the new holder, so the case doesn't hang on the window
                    // manager granting the focus.
                    guitest::FocusOut(s.focus, other);
                    break;
                case Ending::kDisabled: s.window->Disable(); break;
                case Ending::kPaneDisabled: pane->Disable(); break;
                case Ending::kLocked: s.lock(true); break;
                case Ending::kHidden: s.window->Hide(); break;
                case Ending::kDestroyed:
                    s.window->Destroy();
                    // From here on value() would reach a deleted control; the null pointer makes
                    // the steps below skip it and check only the events, the capture and the
                    // click.
                    s.window = nullptr;
                    break;
                }
                guitest::Pump();
                EXPECT_EQ(wxWindow::GetCapture(), nullptr);

                // Both figures are taken after the pump, so changes the gesture made before it
                // ended, and reported late, aren't held against it.
                const double kept = s.window ? s.value() : 0;
                const int changesKept = changes;
                // The hand moves first and the ticks follow, so a movement that wrongly revived
                // the gesture would have 60 ticks in which to show it.
                if (s.window && gesture.goOn)
                    gesture.goOn(s);
                Ticks(60);
                if (s.window) {
                    EXPECT_EQ(s.value(), kept);
                }
                EXPECT_EQ(changes, changesKept);

                // Undone, the ending starts nothing by itself.
                if (s.window) {
                    // Moved focus isn't given back: that case falls to the default and just gets
                    // another 60 ticks. The movement isn't repeated either, so this part tests the
                    // undoing alone.
                    switch (ending) {
                    case Ending::kDisabled: s.window->Enable(); break;
                    case Ending::kPaneDisabled: pane->Enable(); break;
                    case Ending::kLocked: s.lock(false); break;
                    case Ending::kHidden: s.window->Show(); break;
                    default: break;
                    }
                    Ticks(60);
                    EXPECT_EQ(s.value(), kept);
                    EXPECT_EQ(changes, changesKept);
                }

                const int clicksBefore = clicks;
                // GetCapture() tells only what the toolkit believes. A click sent through the
                // server also shows a pointer grab left behind there, since that would steer it
                // away from the button. The point (70, 25) is the middle of the 140 by 50 button,
                // and the count is compared with the one before because it runs on over all cases.
                EXPECT_TRUE(guitest::ServerClick(other, wxPoint(70, 25), [&] {
                    return clicks > clicksBefore;
                })) << "a click on another control did not arrive";
                pane->Destroy();
                guitest::Pump();
            }
        }
    }
    // Three controls with a lock have 3 gestures and 6 endings each, which is 54; the spin field
    // and the band selector have 1 gesture and 5 endings each, which is 10. The total of 64 guards
    // against cases dropping out unnoticed, and must be changed along with Controls() or the
    // endings.
    EXPECT_EQ(cases, 3 * 6 * 3 + 2 * 5);
}
