// Helpers for GUI tests: the test program runs GoogleTest inside a wxApp's
// event loop (see guitest_main.cpp); these functions inject input, pump the
// event queue, answer modal dialogs and capture what a window shows.
//
// Run GUI tests under Xvfb:
//   xvfb-run -a env LANG=C NO_AT_BRIDGE=1 GTK_OVERLAY_SCROLLING=0 HOME=$(mktemp -d) <test>
// Each test program starts a private Xvfb display of its own (so parallel
// test programs never share windows, focus or captures); set
// SD_GUITEST_SHARED_DISPLAY=1 to use the DISPLAY given instead.
//
// Usage: link sd_guitest and pass GUI to sd_add_test; derive fixtures from
// guitest::FrameTest to get a shown frame to put controls in.
#pragma once

#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <wx/colour.h>
#include <wx/dialog.h>
#include <wx/frame.h>
#include <wx/image.h>
#include <wx/modalhook.h>
#include <wx/panel.h>
#include <wx/textentry.h>
#include <wx/window.h>

namespace guitest {

// Runs queued events (AddPendingEvent, CallAfter), pending native events and
// idle handling until nothing is left or `maxRounds` rounds have passed.
void Pump(int maxRounds = 50);

// The bound of every wait for something the toolkit or the network delivers
// by itself (a paint, a size, a reply): long enough for a loaded machine (a
// sanitizer build on two cores beside other builds) to deliver it. A test
// that passes never waits it out.
constexpr int kWaitMs = 30000;

// Runs the event loop until `done` says true or `timeoutMs` milliseconds
// have passed; returns what `done` says last.
bool WaitFor(const std::function<bool()>& done, int timeoutMs = kWaitMs);

// Repaints `w`: invalidates it, asks for the repaint at once and waits until
// `w` has handled a paint event and it and the windows inside it have
// stopped painting for a few rounds. GTK paints from its frame clock, not
// inside Update(), so one pump of the queue may not bring the paint. False
// when no paint came within the bound (a hidden window, or a native control
// that has no paint events).
bool Paint(wxWindow* w, int timeoutMs = kWaitMs);

// Lays `root` out again until a layout made after the toolkit's next frame
// (a paint of `root`, which must be a window that paints itself) moves no
// window inside it; bounded by kWaitMs, false when it did not settle. GTK
// applies a native control's new font or style in one of its next frames,
// and the size the control asks for changes then (a title laid out at the
// height of the plain font before its bold font applies): the page lays
// itself out again after that frame, and a capture made before it depends
// on the machine's load.
bool SettleLayout(wxWindow* root);

// Whether the scrolled window's bars are drawn over its content, only
// while the pointer is near (the toolkit's own setting for the window,
// which the tests' process-wide switch does not change): 1 or 0, and -1
// when the toolkit has no overlaid bars.
int OverlaidScrollBars(wxWindow* w);

// A shown top-level frame with a panel filling it; put the controls under
// test in `panel` (a frame resizes a lone child to fill its client area).
// Deleted, with everything in it, in TearDown. The client area is
// `FrameSize()`.
class FrameTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    virtual wxSize FrameSize() const { return wxSize(480, 360); }
    // Makes `content` fill the panel (a vertical sizer) and lays it out.
    void FillPanel(wxWindow* content);
    wxFrame* frame = nullptr;
    wxPanel* panel = nullptr;
};

// --- mouse -----------------------------------------------------------------
// Every helper builds the event as the toolkit would (position in client
// coordinates, button state, modifiers), hands it to the window's own event
// handler with ProcessWindowEvent and then pumps the queue.
void Mouse(wxWindow* w, wxEventType type, wxPoint pt, int modifiers = 0, bool leftHeld = false);
void LeftDown(wxWindow* w, wxPoint pt, int modifiers = 0);
void LeftUp(wxWindow* w, wxPoint pt, int modifiers = 0);
void LeftDClick(wxWindow* w, wxPoint pt, int modifiers = 0);
void Move(wxWindow* w, wxPoint pt, bool leftHeld = false);
void Click(wxWindow* w, wxPoint pt, int modifiers = 0);
// Press at `from`, move in `steps` equal steps to `to`, release at `to`.
void Drag(wxWindow* w, wxPoint from, wxPoint to, int steps = 4, int modifiers = 0);
// Wheel rotation in the toolkit's units (one notch = `delta`, 120 by default).
void Wheel(wxWindow* w, wxPoint pt, int rotation, int delta = 120, int modifiers = 0);
void Enter(wxWindow* w, wxPoint pt);
void Leave(wxWindow* w);

// A left click made through the X server (XTest), as a user's click: unlike
// the helpers above it goes where the server sends it, so a window that still
// holds the mouse takes it instead of `w`. The queue is pumped until
// `received` says the click arrived or the bound (kWaitMs) passed; returns
// what `received` says then. False where there is no X server.
bool ServerClick(wxWindow* w, wxPoint pt, const std::function<bool()>& received);
// Moves the server's pointer to the screen's far corner, away from where
// test frames are shown: left over a window, it would hover the controls a
// later test puts there.
void ParkPointer();

// --- keyboard ----------------------------------------------------------------
void KeyDown(wxWindow* w, int keyCode, int modifiers = 0);
void KeyUp(wxWindow* w, int keyCode, int modifiers = 0);
void Char(wxWindow* w, int keyCode, int modifiers = 0);
// Key down, char, key up.
void PressKey(wxWindow* w, int keyCode, int modifiers = 0);

// --- clipboard ---------------------------------------------------------------
// Puts `text` on the clipboard and pastes it into `field` as Ctrl+V or the
// context menu's "Paste" do: the toolkit fetches the text from the
// clipboard and inserts it from the event loop. Pumps until `done` says the
// paste arrived (the text changed, or the field refused it) or a bounded
// time passed; returns what `done` says then.
bool PasteText(wxTextEntry* field, const wxString& text, const std::function<bool()>& done);

// --- focus -------------------------------------------------------------------
// Sends a set-focus or kill-focus event as the toolkit would; `other` is the
// window that loses (for set) or gains (for kill) the focus.
void FocusIn(wxWindow* w, wxWindow* other = nullptr);
void FocusOut(wxWindow* w, wxWindow* other = nullptr);

// --- pixels ------------------------------------------------------------------
// The client area of a shown window as it is on the (virtual) screen, after a
// synchronous repaint.
wxImage Capture(wxWindow* w);
// The size of the (virtual) screen the pixels are read from: a window that
// reaches past it cannot be captured whole.
wxSize ScreenSize();
// Writes an image as PNG into <build dir>/gui-shots/<name>.png (for looking
// at results); returns the path written, empty on failure. Without
// SD_BINARY_DIR (a test program run by hand) the folder is
// <temporary directory>/sd-gui-shots-<user>, never the source tree's.
std::string SaveShot(const wxImage& img, const std::string& name);
// How far a capture may stray from its committed picture: font rasterising
// and anti-aliased edges move a few pixels by a few levels between runs.
struct ShotTolerance {
    int level = 48;        // a pixel differs when a channel differs by more
    double share = 0.002;  // at most this share of the pixels may differ
};
// Saves the capture as SaveShot does and compares it with the committed
// picture <source>/gui-shots/<name>.png: the sizes must be equal and at most
// `tol.share` of the pixels may differ by more than `tol.level`. A failure
// names the differing pixels' count and first place and writes
// <name>-diff.png beside the saved capture (differences in red). With
// SD_RECORD_SHOTS=1 the capture replaces the committed picture instead (a
// change of looks, reviewed as a picture change); SD_RECORD_SHOTS=<text>
// records only the pictures whose name contains the text.
::testing::AssertionResult MatchesShot(const wxImage& img, const std::string& name, ShotTolerance tol = {});
// For a dialog with a text field: its focus frame and caret show only while
// the display gives the dialog the keyboard focus, which depends on the
// windows of the tests before it.
inline constexpr ShotTolerance kFocusDependentShot{48, 0.06};
// Pixel colour of an image (alpha ignored).
wxColour PixelAt(const wxImage& img, int x, int y);
// True when every channel differs by at most `tol`.
bool Near(const wxColour& a, const wxColour& b, int tol = 0);
// Formats a colour as "(r, g, b)" for failure messages.
std::string Str(const wxColour& c);

// --- modal dialogs -----------------------------------------------------------
// While alive, answers every modal dialog (message boxes included) without
// showing it. Answers are taken from the queue in order; when the queue is
// empty the default answer is used. A handler may look at and fill in the
// dialog first and return its answer (or wxID_NONE to take the queue's).
class ModalAnswers : public wxModalDialogHook {
public:
    struct Seen {
        wxString title;
        wxString message;        // message of a message dialog, empty otherwise
        long style = 0;          // buttons and icon of a message dialog, 0 otherwise
        bool iconShown = false;  // a message dialog that shows an icon picture
        wxString className;
        wxSize size;  // the dialog's outer size as it was about to show
        int answer = wxID_NONE;
    };
    explicit ModalAnswers(int defaultAnswer = wxID_CANCEL);
    ~ModalAnswers() override;

    void Push(int answer) { m_answers.push_back(answer); }
    void OnDialog(std::function<int(wxDialog*)> handler) { m_handler = std::move(handler); }
    const std::vector<Seen>& Dialogs() const { return m_seen; }

protected:
    int Enter(wxDialog* dialog) override;
    void Exit(wxDialog* dialog) override {}

private:
    int m_default;
    std::vector<int> m_answers;
    std::vector<Seen> m_seen;
    std::function<int(wxDialog*)> m_handler;
};

// Directory of the source tree (SD_SOURCE_DIR set by ctest, else the
// compiled-in path).
std::string SourceDir();

// Loads the program's theme (pictures, colours, fonts) from the source tree's
// resources folder, once per test program; the current folder is kept.
void LoadTheme();

}  // namespace guitest

// GoogleTest prints colours as "(r, g, b)".
inline void PrintTo(const wxColour& c, std::ostream* os)
{
    *os << guitest::Str(c);
}
