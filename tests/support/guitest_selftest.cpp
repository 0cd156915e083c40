// Checks that the harness itself delivers what GUI tests rely on.
#ifdef __linux__
#include <dlfcn.h>
#endif

#include <cstdlib>
#include <filesystem>
#include <string>

#include <gtest/gtest-spi.h>
#include <wx/dcbuffer.h>
#include <wx/msgdlg.h>
#include <wx/textdlg.h>

#include <wx/menu.h>

#include "support/guitest.h"
#include "support/layoutcheck.h"
#include "support/menucatcher.h"
#include "widgets/fader.h"
#include "widgets/rotary.h"
#include "widgets/valuebox.h"

namespace {

// A window that paints one colour and records the input it receives.
class Probe : public wxWindow {
public:
    // The fixed size of 100 x 60 is part of what the tests check: the capture must come back in
    // exactly this size, and the pixel positions they read are chosen for it.
    explicit Probe(wxWindow* parent) : wxWindow(parent, wxID_ANY, wxPoint(10, 10), wxSize(100, 60))
    {
        // wxAutoBufferedPaintDC requires this style. The toolkit then erases nothing itself, so
        // the paint handler has to cover the whole client area.
        SetBackgroundStyle(wxBG_STYLE_PAINT);
        Bind(wxEVT_PAINT, [this](wxPaintEvent&) {
            wxAutoBufferedPaintDC dc(this);
            // The colour is read from the field at each paint, so a test that assigns `fill` sees
            // the new colour after the next repaint.
            dc.SetBackground(wxBrush(fill));
            dc.Clear();
            dc.SetPen(*wxTRANSPARENT_PEN);
            dc.SetBrush(wxBrush(wxColour(250, 0, 120)));
            // Covers x from 50 to 99 and leaves the left half in `fill`. A capture that is shifted
            // or mirrored shows up as the wrong colour at x = 10 or x = 90.
            dc.DrawRectangle(50, 0, 50, 60);
        });
        Bind(wxEVT_LEFT_DOWN, [this](wxMouseEvent& e) { log += "down@" + Pos(e) + " "; });
        Bind(wxEVT_LEFT_UP, [this](wxMouseEvent& e) { log += "up@" + Pos(e) + " "; });
        // Motion without the left button is left out of the log, so stray pointer moves do not
        // disturb the expected text.
        Bind(wxEVT_MOTION, [this](wxMouseEvent& e) {
            if (e.LeftIsDown())
                log += "drag@" + Pos(e) + " ";
        });
        Bind(wxEVT_MOUSEWHEEL,
             [this](wxMouseEvent& e) { log += "wheel" + std::to_string(e.GetWheelRotation()) + " "; });
        Bind(wxEVT_KEY_DOWN, [this](wxKeyEvent& e) {
            log += "key" + std::to_string(e.GetKeyCode()) + (e.ShiftDown() ? "S" : "") + " ";
        });
        // For a kill-focus event GetWindow() is the window that gains the focus. It is null when
        // the toolkit knows of none, logged as "0".
        Bind(wxEVT_KILL_FOCUS,
             [this](wxFocusEvent& e) { log += std::string("kill>") + (e.GetWindow() ? "w" : "0") + " "; });
    }
    static std::string Pos(wxMouseEvent& e)
    {
        return std::to_string(e.GetX()) + "," + std::to_string(e.GetY());
    }
    // One entry per event, each ending in a space, in order of arrival. Comparing the whole string
    // therefore also finds missing, extra and swapped events.
    std::string log;
    wxColour fill{10, 200, 30};
};

// Gives these tests a suite name of their own; the frame and the panel they use come from the base
// fixture.
class Harness : public guitest::FrameTest {};

TEST_F(Harness, InjectedInputReachesTheWindowInOrder)
{
    auto* probe = new Probe(frame);
    // Two steps split the way of (20,40) into moves of (10,20), hence the drags at 15,25 and 25,45
    // before the release at the end point.
    guitest::Drag(probe, {5, 5}, {25, 45}, 2);
    guitest::Wheel(probe, {1, 1}, -240);
    guitest::KeyDown(probe, WXK_UP, wxMOD_SHIFT);
    guitest::FocusOut(probe, frame);
    // 315 is the value of WXK_UP, and the S after it shows that the shift modifier arrived with
    // the key.
    EXPECT_EQ(probe->log, "down@5,5 drag@15,25 drag@25,45 up@25,45 wheel-240 key315S kill>w ");
}

#ifdef __linux__
// A critical the toolkit logs fails the test that was running (and only a
// critical of the toolkit's own domains).
TEST(ToolkitLog, ACriticalFailsTheRunningTest)
{
    using Log = void (*)(const char* domain, unsigned level, const char* format, ...);
    // Looks the function up among the libraries already loaded into the process, so the test needs
    // neither GLib's headers nor a link to it.
    auto log = reinterpret_cast<Log>(dlsym(RTLD_DEFAULT, "g_log"));
    ASSERT_NE(log, nullptr);
    constexpr unsigned kCritical = 1u << 3;
    // The macro intercepts the failure that the harness adds and passes only if there is exactly
    // one, non-fatal and containing this text. Without the harness's log hook there would be none,
    // and this test would fail.
    EXPECT_NONFATAL_FAILURE(log("Gtk", kCritical, "%s", "gtk_probe: assertion 'probe' failed"),
                            "Gtk-CRITICAL: gtk_probe: assertion 'probe' failed");
    // Stands outside the macro, so a failure raised for this message would count against the test
    // itself.
    log("Elsewhere", 1u << 6, "%s", "a message of another domain and level passes");
}
#endif

TEST_F(Harness, PumpRunsQueuedEventsAndCallAfter)
{
    int calls = 0;
    frame->Bind(wxEVT_BUTTON, [&](wxCommandEvent&) { ++calls; });
    frame->GetEventHandler()->AddPendingEvent(wxCommandEvent(wxEVT_BUTTON));
    frame->CallAfter([&] { ++calls; });
    // Both calls are only queued so far. A count above zero here would mean that one ran at once,
    // and the check after the pump would prove nothing.
    EXPECT_EQ(calls, 0);
    guitest::Pump();
    EXPECT_EQ(calls, 2);
}

TEST_F(Harness, ModalDialogsAreAnsweredWithoutShowing)
{
    guitest::ModalAnswers answers(wxID_CANCEL);
    // A pushed answer is used up by one dialog, after which the answer given to the constructor
    // applies. The first box therefore gets wxID_YES and the second wxID_CANCEL, which
    // wxMessageBox reports as wxYES and wxCANCEL.
    answers.Push(wxID_YES);
    EXPECT_EQ(wxMessageBox("Delete it ?", "Question", wxYES_NO, frame), wxYES);
    EXPECT_EQ(wxMessageBox("Again ?", "Question", wxYES_NO | wxCANCEL, frame), wxCANCEL);

    wxTextEntryDialog dlg(frame, "Name", "Enter");
    // The callback plays the user: it fills in the dialog, and its return value becomes the result
    // of ShowModal. The cast holds because `dlg` is the only dialog shown after this point.
    answers.OnDialog([](wxDialog* d) {
        static_cast<wxTextEntryDialog*>(d)->SetValue("typed");
        return wxID_OK;
    });
    ASSERT_EQ(dlg.ShowModal(), wxID_OK);
    EXPECT_EQ(dlg.GetValue(), "typed");

    // Two message boxes and the text entry make three. The assertion ends the test before the
    // indexing below could run past the end.
    ASSERT_EQ(answers.Dialogs().size(), 3u);
    EXPECT_EQ(answers.Dialogs()[0].message, "Delete it ?");
    EXPECT_EQ(answers.Dialogs()[0].title, "Question");
}

TEST_F(Harness, CaptureReturnsTheWindowsPixels)
{
    auto* probe = new Probe(frame);
    wxImage img = guitest::Capture(probe);
    ASSERT_TRUE(img.IsOk());
    EXPECT_EQ(img.GetSize(), wxSize(100, 60));
    EXPECT_TRUE(guitest::Near(guitest::PixelAt(img, 10, 30), wxColour(10, 200, 30), 2))
        << guitest::Str(guitest::PixelAt(img, 10, 30));
    EXPECT_TRUE(guitest::Near(guitest::PixelAt(img, 90, 30), wxColour(250, 0, 120), 2))
        << guitest::Str(guitest::PixelAt(img, 90, 30));
    EXPECT_FALSE(guitest::SaveShot(img, "harness-probe").empty());
}

// Run by hand (no SD_BINARY_DIR) from a checkout, a capture must not land in
// the checkout's gui-shots folder, where it would replace a committed
// picture; it goes below the temporary directory.
TEST(SaveShot, ByHandKeepsOutOfTheCurrentFolder)
{
    namespace fs = std::filesystem;
    // The working directory and the environment belong to the whole process, so a change left
    // behind would reach later tests. The destructor also runs when an ASSERT returns early.
    struct Restore {
        std::string binaryDir = std::getenv("SD_BINARY_DIR") ? std::getenv("SD_BINARY_DIR") : "";
        fs::path cwd = fs::current_path();
        ~Restore()
        {
            fs::current_path(cwd);
            if (!binaryDir.empty())
                setenv("SD_BINARY_DIR", binaryDir.c_str(), 1);
        }
    } restore;
    std::string pattern = (fs::temp_directory_path() / "guitest-checkout-XXXXXX").string();
    // mkdtemp writes the name it chose over the X's in place, so from here on `pattern` holds the
    // path of the real directory.
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    const fs::path checkout = pattern;
    // The folder has to exist, so that a capture saved relative to the current folder would have a
    // place to land and be noticed.
    fs::create_directories(checkout / "gui-shots");
    fs::current_path(checkout);
    unsetenv("SD_BINARY_DIR");

    const std::string written = guitest::SaveShot(wxImage(8, 8), "harness-by-hand");
    EXPECT_FALSE(written.empty());
    EXPECT_TRUE(fs::exists(written)) << written;
    EXPECT_FALSE(fs::exists(checkout / "gui-shots" / "harness-by-hand.png"));
    // Two steps up from the file must give the temporary directory: the picture lies in one folder
    // directly below it.
    EXPECT_EQ(fs::path(written).parent_path().parent_path(), fs::temp_directory_path()) << written;
    std::error_code ignored;
    // The error_code overloads do not throw, so a failed clean-up does not fail the test.
    fs::remove(written, ignored);
    fs::remove_all(checkout, ignored);
}

}  // namespace
namespace {
TEST_F(Harness, CaptureSeesRepaints)
{
    auto* probe = new Probe(frame);
    EXPECT_EQ(guitest::PixelAt(guitest::Capture(probe), 5, 5), wxColour(10, 200, 30));
    // No Refresh follows: the test relies on Capture itself to get the window painted anew.
    probe->fill = wxColour(200, 100, 50);
    EXPECT_EQ(guitest::PixelAt(guitest::Capture(probe), 5, 5), wxColour(200, 100, 50));
    // A new frame in the same place shows its own pixels.
    frame->Destroy();
    // Destroying a frame is deferred until the event loop is idle. The pump lets the old one go
    // before the new one takes its place on the screen.
    guitest::Pump();
    frame = new wxFrame(nullptr, wxID_ANY, "second", wxPoint(0, 0));
    frame->SetClientSize(200, 100);
    frame->Show();
    auto* second = new Probe(frame);
    second->fill = wxColour(0, 0, 250);
    EXPECT_EQ(guitest::PixelAt(guitest::Capture(second), 5, 5), wxColour(0, 0, 250));
}
// The menu seam reads a menu instead of showing it, runs only an enabled
// chosen item, and gives the toolkit's pop-up back when it goes.
TEST_F(Harness, MenuCatcherReadsMenusAndRunsTheChosenItem)
{
    int copies = 0, pastes = 0;
    auto* target = new wxWindow(panel, wxID_ANY, wxPoint(20, 30), wxSize(80, 40));
    target->Bind(wxEVT_CONTEXT_MENU, [&](wxContextMenuEvent& e) {
        wxMenu menu;
        menu.Append(101, "Copy")->Enable(true);
        menu.Append(102, "Paste")->Enable(false);
        menu.AppendSeparator();
        menu.Bind(
            wxEVT_MENU, [&](wxCommandEvent&) { ++copies; }, 101);
        menu.Bind(
            wxEVT_MENU, [&](wxCommandEvent&) { ++pastes; }, 102);
        // A context menu opened by keyboard carries no position and is placed at (0,0). One from
        // the mouse carries screen coordinates, which are turned back into the target's, so a
        // click at (7,9) is recorded as (7,9).
        const wxPoint at =
            e.GetPosition() == wxDefaultPosition ? wxPoint(0, 0) : target->ScreenToClient(e.GetPosition());
        ShowPopupMenu(target, menu, at);
    });
    {
        // Lives only in this block, because the check after it needs the catcher's destructor to
        // have run.
        guitest::MenuCatcher menus;
        menus.Choose("Paste");  // disabled: not run
        guitest::RightClick(target, {7, 9});
        ASSERT_EQ(menus.Count(), 1u);
        EXPECT_EQ(menus.Last().Labels(), (std::vector<wxString>{"Copy", "Paste", "-"}));
        EXPECT_FALSE(menus.Last().Find("Paste")->enabled);
        EXPECT_EQ(menus.Last().position, wxPoint(7, 9));
        EXPECT_EQ(menus.Last().owner, target);
        EXPECT_EQ(pastes, 0);
        menus.Choose("Copy");
        guitest::MenuKey(target);
        EXPECT_EQ(menus.Last().chosen, "Copy");
        EXPECT_EQ(menus.Last().position, wxPoint(0, 0));
        EXPECT_EQ(copies, 1);
    }
    bool replaced = false;
    // Setting a shower returns the one before it; an empty one stands for the toolkit's own
    // pop-up.
    PopupMenuShower before = SetPopupMenuShower([&](wxWindow*, wxMenu&, const wxPoint&) { replaced = true; });
    EXPECT_FALSE(before);  // the catcher put the toolkit's pop-up back
    guitest::RightClick(target, {1, 1});
    EXPECT_TRUE(replaced);
    // The lambda refers to a local variable, so it must be taken out before the test returns.
    SetPopupMenuShower(nullptr);
}

// The layout check asks controls that show values in boxes of their own for
// the texts those boxes can show, and finds a box that shows its present
// value whole but would cut the end of its range ("0.00" fits, "-10000.00"
// does not).
TEST_F(Harness, LayoutCheckFindsValueBoxesTooNarrowForTheirRange)
{
    struct Case {
        const char* what;
        std::function<wxWindow*()> make;
        // The quoted text is searched for in the fault; a null pointer means that no fault may be
        // reported.
        const char* cut;  // the text reported, or nothing
    };
    const Case cases[] = {
        {"fader of -10000 .. 10000, 40 px",
         [&] {
             auto* f = new VertFader(panel, wxID_ANY, -10000, 0, 10000, Law::kLinear, "ms", wxDefaultPosition,
                                     wxSize(40, 300));
             f->SetPrecision(2);
             return f;
         },
         "-10000.00"},
        {"gain fader 80 px",
         [&] {
             return new VertFader(panel, wxID_ANY, -80, 0, 15, Law::kLog, "dB", wxDefaultPosition,
                                  wxSize(80, 300));
         },
         nullptr},
        {"frequency field",
         [&] {
             auto* spin = new SpinCtrlDouble(panel, wxID_ANY, "", wxDefaultPosition, wxSize(70, -1),
                                             wxSP_ARROW_KEYS, 20, 20000, 1000, 1);
             // A short value that fits 70 pixels, so that only the upper end of the range, 20000,
             // can be cut.
             spin->SetValue(2.0);
             return spin;
         },
         "20000"},
        {"knob",
         [&] {
             return new Rotary(panel, wxID_ANY, 0, 50, 100, Law::kLinear, "Contrast (%)", wxDefaultPosition,
                               wxSize(180, 160));
         },
         nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        wxWindow* w = c.make();
        guitest::Pump();
        // What it shows now fits: only the range tells.
        for (wxWindow* child : w->GetChildren())
            if (auto* field = dynamic_cast<wxTextCtrl*>(child)) {
                // TextFault passes an empty field without measuring it, so the check below would
                // mean nothing if the field had no text.
                EXPECT_FALSE(field->GetValue().empty());
                EXPECT_EQ(layoutcheck::TextFault(field), "");
            }
        const std::string fault = layoutcheck::TextFault(w);
        if (c.cut)
            EXPECT_NE(fault.find(std::string("cannot show \"") + c.cut + "\""), std::string::npos) << fault;
        else
            EXPECT_EQ(fault, "");
        w->Destroy();
    }
}

// A one-pixel rule laid out at the size it asks for is no fault; a window
// that asks for more and is given one pixel is squeezed to nothing.
TEST_F(Harness, LayoutCheckTellsARuleFromASqueezedWindow)
{
    struct Case {
        const char* what;
        wxSize least;  // asked for
        wxSize given;
        bool fault;
    };
    // A child counts as a rule when it asks for a positive size and gets at least that. {80,1}
    // given {80,0} falls short in height, and {-1,-1} asks for nothing, so both are faults once a
    // side is below 2 pixels.
    const Case cases[] = {
        {"rule given its size", {80, 1}, {80, 1}, false},
        {"rule given more", {80, 1}, {90, 1}, false},
        {"rule cut shorter", {80, 1}, {80, 0}, true},
        {"box given a pixel", {80, 20}, {80, 1}, true},
        {"window asking for nothing", {-1, -1}, {80, 1}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Large enough to hold each child at (10,10), so that no fault about lying outside gets
        // mixed in.
        auto* holder = new wxWindow(panel, wxID_ANY, wxPoint(0, 0), wxSize(200, 100));
        auto* w = new wxWindow(holder, wxID_ANY, wxPoint(10, 10), c.given);
        w->SetMinSize(c.least);
        const std::vector<std::string> faults = layoutcheck::Faults(holder);
        EXPECT_EQ(!faults.empty() && faults.front().find("squeezed to nothing") != std::string::npos, c.fault)
            << (faults.empty() ? std::string("no fault") : faults.front());
        holder->Destroy();
    }
}

}  // namespace
