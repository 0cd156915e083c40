#include "support/guitest.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <vector>

#ifdef __WXGTK__
#include <dlfcn.h>
#endif

#include <wx/app.h>
#include <wx/clipbrd.h>
#include <wx/dcmemory.h>
#include <wx/dcscreen.h>
#include <wx/eventfilter.h>
#include <wx/evtloop.h>
#include <wx/filename.h>
#include <wx/msgdlg.h>
#include <wx/generic/msgdlgg.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/uiaction.h>
#include <wx/time.h>
#include <wx/toplevel.h>
#include <wx/utils.h>

#ifdef SD_GUITEST_X11
// guitest_x11.cpp (kept apart: the X11 headers define FocusIn and friends).
bool CaptureFromX11(int x, int y, int w, int h, wxImage& out);
bool X11ScreenSize(int& w, int& h);
void SyncX11();
#endif

namespace guitest {

void Pump(int maxRounds)
{
    for (int round = 0; round < maxRounds; ++round) {
        bool busy = false;
        if (wxTheApp && wxTheApp->HasPendingEvents()) {
            wxTheApp->ProcessPendingEvents();
            busy = true;
        }
        wxEventLoopBase* loop = wxEventLoopBase::GetActive();
        if (loop) {
            for (int n = 0; n < 1000 && loop->Pending(); ++n) {
                loop->Dispatch();
                busy = true;
            }
        }
        if (wxTheApp)
            wxTheApp->ProcessIdle();
        if (!busy && !(wxTheApp && wxTheApp->HasPendingEvents()))
            break;
    }
}

void FrameTest::SetUp()
{
    frame = new wxFrame(nullptr, wxID_ANY, "gui test", wxPoint(0, 0), wxDefaultSize);
    frame->SetClientSize(FrameSize());
    panel = new wxPanel(frame, wxID_ANY, wxPoint(0, 0), FrameSize());
    frame->Show();
    frame->Raise();
    Pump();
}

void FrameTest::FillPanel(wxWindow* content)
{
    panel->SetSizer(new wxBoxSizer(wxVERTICAL));
    panel->GetSizer()->Add(content, 1, wxEXPAND);
    panel->Layout();
}

void FrameTest::TearDown()
{
    if (frame) {
        frame->Destroy();
        frame = nullptr;
        panel = nullptr;
    }
    Pump();
}

namespace {

void Dispatch(wxWindow* w, wxEvent& ev)
{
    ev.SetEventObject(w);
    ev.SetId(w->GetId());
    w->GetEventHandler()->ProcessEvent(ev);
    Pump();
}

void ApplyModifiers(wxKeyboardState& st, int modifiers)
{
    st.SetControlDown((modifiers & wxMOD_CONTROL) != 0);
    st.SetShiftDown((modifiers & wxMOD_SHIFT) != 0);
    st.SetAltDown((modifiers & wxMOD_ALT) != 0);
    st.SetMetaDown((modifiers & wxMOD_META) != 0);
}

}  // namespace

void Mouse(wxWindow* w, wxEventType type, wxPoint pt, int modifiers, bool leftHeld)
{
    wxMouseEvent ev(type);
    ev.m_x = pt.x;
    ev.m_y = pt.y;
    ApplyModifiers(ev, modifiers);
    ev.SetLeftDown(leftHeld || type == wxEVT_LEFT_DOWN || type == wxEVT_LEFT_DCLICK);
    ev.SetEventObject(w);
    ev.SetId(w->GetId());
    w->ProcessWindowEvent(ev);
    Pump();
}

void LeftDown(wxWindow* w, wxPoint pt, int modifiers)
{
    Mouse(w, wxEVT_LEFT_DOWN, pt, modifiers);
}
void LeftUp(wxWindow* w, wxPoint pt, int modifiers)
{
    Mouse(w, wxEVT_LEFT_UP, pt, modifiers);
}
void LeftDClick(wxWindow* w, wxPoint pt, int modifiers)
{
    Mouse(w, wxEVT_LEFT_DCLICK, pt, modifiers);
}
void Move(wxWindow* w, wxPoint pt, bool leftHeld)
{
    Mouse(w, wxEVT_MOTION, pt, 0, leftHeld);
}

void Click(wxWindow* w, wxPoint pt, int modifiers)
{
    LeftDown(w, pt, modifiers);
    LeftUp(w, pt, modifiers);
}

void Drag(wxWindow* w, wxPoint from, wxPoint to, int steps, int modifiers)
{
    if (steps < 1)
        steps = 1;
    LeftDown(w, from, modifiers);
    for (int i = 1; i <= steps; ++i) {
        wxPoint p(from.x + (to.x - from.x) * i / steps, from.y + (to.y - from.y) * i / steps);
        Mouse(w, wxEVT_MOTION, p, modifiers, true);
    }
    LeftUp(w, to, modifiers);
}

void Wheel(wxWindow* w, wxPoint pt, int rotation, int delta, int modifiers)
{
    wxMouseEvent ev(wxEVT_MOUSEWHEEL);
    ev.m_x = pt.x;
    ev.m_y = pt.y;
    ev.m_wheelRotation = rotation;
    ev.m_wheelDelta = delta;
    ev.m_linesPerAction = 3;
    ev.m_wheelAxis = wxMOUSE_WHEEL_VERTICAL;
    ApplyModifiers(ev, modifiers);
    ev.SetEventObject(w);
    w->ProcessWindowEvent(ev);
    Pump();
}

void Enter(wxWindow* w, wxPoint pt)
{
    Mouse(w, wxEVT_ENTER_WINDOW, pt);
}
void Leave(wxWindow* w)
{
    Mouse(w, wxEVT_LEAVE_WINDOW, wxPoint(-1, -1));
}

namespace {
void Key(wxWindow* w, wxEventType type, int keyCode, int modifiers)
{
    wxKeyEvent ev(type);
    ev.m_keyCode = keyCode;
    ev.m_uniChar = (keyCode > 0 && keyCode < WXK_START) ? keyCode : WXK_NONE;
    ApplyModifiers(ev, modifiers);
    ev.SetEventObject(w);
    ev.SetId(w->GetId());
    w->ProcessWindowEvent(ev);
    Pump();
}
}  // namespace

void KeyDown(wxWindow* w, int keyCode, int modifiers)
{
    Key(w, wxEVT_KEY_DOWN, keyCode, modifiers);
}
void KeyUp(wxWindow* w, int keyCode, int modifiers)
{
    Key(w, wxEVT_KEY_UP, keyCode, modifiers);
}
void Char(wxWindow* w, int keyCode, int modifiers)
{
    Key(w, wxEVT_CHAR, keyCode, modifiers);
}

void PressKey(wxWindow* w, int keyCode, int modifiers)
{
    KeyDown(w, keyCode, modifiers);
    Char(w, keyCode, modifiers);
    KeyUp(w, keyCode, modifiers);
}

void FocusIn(wxWindow* w, wxWindow* other)
{
    wxFocusEvent ev(wxEVT_SET_FOCUS, w->GetId());
    ev.SetWindow(other);
    Dispatch(w, ev);
}

void FocusOut(wxWindow* w, wxWindow* other)
{
    wxFocusEvent ev(wxEVT_KILL_FOCUS, w->GetId());
    ev.SetWindow(other);
    Dispatch(w, ev);
}

namespace {
// Notices paint events of one window and of the windows inside it.
class PaintWatch : public wxEventFilter {
public:
    explicit PaintWatch(wxWindow* w) : m_window(w) { wxEvtHandler::AddFilter(this); }
    ~PaintWatch() override { wxEvtHandler::RemoveFilter(this); }
    int FilterEvent(wxEvent& event) override
    {
        if (event.GetEventType() != wxEVT_PAINT)
            return Event_Skip;
        for (auto* win = wxDynamicCast(event.GetEventObject(), wxWindow); win; win = win->GetParent()) {
            if (win == m_window) {
                ++paints;
                if (win == event.GetEventObject())
                    seen = true;
                break;
            }
        }
        return Event_Skip;
    }
    bool seen = false;  // the window itself has painted
    int paints = 0;     // paints of the window and its children

private:
    wxWindow* m_window;
};

// Pumps until `watch` has seen the window paint (bounded by `timeoutMs`),
// then until it and its children have stopped painting for a few rounds
// (bounded by a second: live meters may paint all the time). Whether the
// window painted.
bool SettlePaints(const PaintWatch& watch, int timeoutMs)
{
    using Clock = std::chrono::steady_clock;
    const auto first = Clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!watch.seen && Clock::now() < first) {
        Pump();
        wxMilliSleep(2);
    }
    if (!watch.seen)
        return false;
    const auto settled = Clock::now() + std::chrono::seconds(1);
    int quiet = 0, last = watch.paints;
    while (quiet < 4 && Clock::now() < settled) {
        Pump();
        wxMilliSleep(5);
        quiet = watch.paints == last ? quiet + 1 : 0;
        last = watch.paints;
    }
    return true;
}
}  // namespace

bool WaitFor(const std::function<bool()>& done, int timeoutMs)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        Pump(5);
        if (done())
            return true;
        if (std::chrono::steady_clock::now() >= end)
            return done();
        wxMilliSleep(2);
    }
}

namespace {
void CollectRects(wxWindow* w, std::vector<wxRect>& rects)
{
    rects.push_back(w->GetRect());
    for (wxWindow* child : w->GetChildren())
        CollectRects(child, rects);
}
}  // namespace

bool SettleLayout(wxWindow* root)
{
    using Clock = std::chrono::steady_clock;
    const auto end = Clock::now() + std::chrono::milliseconds(kWaitMs);
    auto layout = [root] {
        root->Layout();
        Pump();
        std::vector<wxRect> rects;
        CollectRects(root, rects);
        return rects;
    };
    while (Clock::now() < end) {
        const std::vector<wxRect> before = layout();
        // A paint ends the toolkit's frame: the styles it had to apply are
        // applied, and the sizes asked for by the controls whose style
        // changed are asked for again.
        const int left =
            int(std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count());
        if (!Paint(root, std::max(left, 1)))
            return false;
        if (layout() == before)
            return true;
    }
    return false;
}

bool Paint(wxWindow* w, int timeoutMs)
{
    Pump();
    PaintWatch watch(w);
    w->Refresh();
    w->Update();
    const bool painted = SettlePaints(watch, timeoutMs);
    Pump();
    return painted;
}

int OverlaidScrollBars(wxWindow* w)
{
#ifdef __WXGTK__
    using GetOverlay = int (*)(void*);
    static const auto overlay =
        reinterpret_cast<GetOverlay>(dlsym(RTLD_DEFAULT, "gtk_scrolled_window_get_overlay_scrolling"));
    return overlay ? (overlay(w->GetHandle()) ? 1 : 0) : -1;
#else
    (void)w;
    return -1;
#endif
}

namespace {
// Whether the toolkit sends the window paint events of its own (a window
// drawn by the program, not a native control), so that a paint is sure to
// come when it is shown.
bool PaintsItself(wxWindow* w)
{
    if (!w->IsShownOnScreen() || w->GetClientSize().x <= 0 || w->GetClientSize().y <= 0)
        return false;
#ifdef __WXGTK__
    return w->GTKGetDrawingWindow() != nullptr;
#else
    return false;
#endif
}
}  // namespace

wxSize ScreenSize()
{
#ifdef SD_GUITEST_X11
    int w = 0, h = 0;
    if (X11ScreenSize(w, h))
        return wxSize(w, h);
#endif
    return wxGetDisplaySize();
}

namespace {

// Pixels are read from the screen: another shown top-level window of the
// program lying over the captured one (a window of an earlier test not yet
// destroyed, a frame shown again) would be read instead. Such a window is
// put below by raising the captured window's own top-level window; the
// captured window's own dialogs stay where they are.
void RaiseAboveOverlapping(wxWindow* w)
{
    wxWindow* top = wxGetTopLevelParent(w);
    if (!top || !top->IsShown())
        return;
    const wxRect mine = w->GetScreenRect();
    for (wxWindow* other : wxTopLevelWindows) {
        // A dialog of the captured window itself is meant to lie over it.
        bool owned = false;
        for (wxWindow* p = other->GetParent(); p && !owned; p = p->GetParent())
            owned = p == top;
        if (other != top && !owned && other->IsShown() && other->GetScreenRect().Intersects(mine)) {
            top->Raise();
            Pump();
            return;
        }
    }
}

}  // namespace

wxImage Capture(wxWindow* w)
{
    Pump();
    RaiseAboveOverlapping(w);
    {
        // Repaint and wait (bounded) as Paint does; a native control, which
        // has no paint events, waits only a short bound for its children.
        PaintWatch watch(w);
        w->Refresh();
        w->Update();
        SettlePaints(watch, PaintsItself(w) ? kWaitMs : 2000);
    }
    Pump();
    const wxSize sz = w->GetClientSize();
    if (sz.x <= 0 || sz.y <= 0)
        return wxImage();
    const wxPoint origin = w->ClientToScreen(wxPoint(0, 0));
#ifdef SD_GUITEST_X11
    // Read the pixels straight from the X server on the toolkit's own
    // connection, so the request is ordered after the drawing just done.
    wxImage fromServer;
    if (CaptureFromX11(origin.x, origin.y, sz.x, sz.y, fromServer))
        return fromServer;
#endif
    wxBitmap bmp(sz.x, sz.y, 24);
    {
        wxMemoryDC mem(bmp);
        wxScreenDC screen;
        mem.Blit(0, 0, sz.x, sz.y, &screen, origin.x, origin.y);
    }
    return bmp.ConvertToImage();
}

bool PasteText(wxTextEntry* field, const wxString& text, const std::function<bool()>& done)
{
    {
        wxClipboardLocker lock;
        if (!lock)
            return false;
        wxTheClipboard->SetData(new wxTextDataObject(text));
    }
    if (auto* window = dynamic_cast<wxWindow*>(field))
        window->SetFocus();
    field->SetInsertionPointEnd();
    field->Paste();
    const wxLongLong end = wxGetLocalTimeMillis() + 5000;
    while (!done() && wxGetLocalTimeMillis() < end) {
        Pump();
        wxMilliSleep(1);
    }
    return done();
}

bool ServerClick(wxWindow* w, wxPoint pt, const std::function<bool()>& received)
{
#ifdef SD_GUITEST_X11
    wxUIActionSimulator sim;
    if (!sim.MouseMove(w->ClientToScreen(pt)))
        return false;
    SyncX11();
    Pump();
    if (!sim.MouseClick())
        return false;
    // The server turns the fake input into events for this program; each
    // round trip lets them arrive before the queue is pumped again.
    return WaitFor([&] {
        SyncX11();
        Pump();
        return received();
    });
#else
    (void)w;
    (void)pt;
    (void)received;
    return false;
#endif
}

void ParkPointer()
{
#ifdef SD_GUITEST_X11
    const wxSize screen = ScreenSize();
    wxUIActionSimulator sim;
    if (sim.MouseMove(wxPoint(screen.x - 1, screen.y - 1))) {
        SyncX11();
        Pump();
    }
#endif
}

namespace {

// Where screenshots are written: <build dir>/gui-shots under ctest, which
// sets SD_BINARY_DIR. Run by hand, a test program has no build folder to
// go by, and the current folder is the source tree (the tests move there
// for its resources), whose gui-shots folder holds the committed pictures:
// they go to a folder under the system's temporary directory instead, said
// once on stderr. A committed picture is only written by recording.
wxString ShotsDir()
{
    const char* bin = std::getenv("SD_BINARY_DIR");
    if (bin && *bin)
        return wxString::FromUTF8(bin) + "/gui-shots";
    const wxString dir = wxFileName::GetTempDir() + "/sd-gui-shots-" + wxGetUserId();
    static bool told = false;
    if (!told) {
        told = true;
        std::fprintf(stderr, "guitest: SD_BINARY_DIR is not set, screenshots go to %s\n",
                     dir.utf8_str().data());
    }
    return dir;
}

}  // namespace

std::string SaveShot(const wxImage& img, const std::string& name)
{
    const wxString dir = ShotsDir();
    if (!wxFileName::DirExists(dir) && !wxFileName::Mkdir(dir, wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL))
        return {};
    wxString path = dir + "/" + wxString::FromUTF8(name) + ".png";
    if (!img.IsOk() || !img.SaveFile(path, wxBITMAP_TYPE_PNG))
        return {};
    return path.utf8_string();
}

namespace {

// True when the name is to be recorded rather than compared.
bool RecordingShot(const std::string& name)
{
    const char* record = std::getenv("SD_RECORD_SHOTS");
    if (!record || !*record)
        return false;
    const std::string what = record;
    return what == "1" || name.find(what) != std::string::npos;
}

}  // namespace

::testing::AssertionResult MatchesShot(const wxImage& img, const std::string& name, ShotTolerance tol)
{
    if (!img.IsOk())
        return ::testing::AssertionFailure() << "no capture for \"" << name << "\"";
    SaveShot(img, name);
    const wxString committed =
        wxString::FromUTF8(SourceDir()) + "/gui-shots/" + wxString::FromUTF8(name) + ".png";
    if (RecordingShot(name)) {
        if (!img.SaveFile(committed, wxBITMAP_TYPE_PNG))
            return ::testing::AssertionFailure() << "could not record " << committed.utf8_string();
        return ::testing::AssertionSuccess();
    }
    wxImage want;
    if (!wxFileName::FileExists(committed) || !want.LoadFile(committed, wxBITMAP_TYPE_PNG))
        return ::testing::AssertionFailure() << "no committed picture " << committed.utf8_string()
                                             << " (record it with SD_RECORD_SHOTS=" << name << ")";
    if (want.GetSize() != img.GetSize())
        return ::testing::AssertionFailure()
               << "\"" << name << "\" is " << img.GetWidth() << " x " << img.GetHeight()
               << ", its committed picture " << want.GetWidth() << " x " << want.GetHeight()
               << " (look at both; SD_RECORD_SHOTS=" << name << " records a wanted change)";
    const int w = img.GetWidth(), h = img.GetHeight();
    wxImage diff = img.ConvertToGreyscale();
    long differing = 0;
    wxPoint first(-1, -1);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const int d = std::max({std::abs(int(img.GetRed(x, y)) - int(want.GetRed(x, y))),
                                    std::abs(int(img.GetGreen(x, y)) - int(want.GetGreen(x, y))),
                                    std::abs(int(img.GetBlue(x, y)) - int(want.GetBlue(x, y)))});
            if (d > tol.level) {
                if (differing++ == 0)
                    first = wxPoint(x, y);
                diff.SetRGB(x, y, 255, 0, 0);
            }
        }
    }
    if (differing <= static_cast<long>(tol.share * double(w) * double(h)))
        return ::testing::AssertionSuccess();
    const std::string written = SaveShot(diff, name + "-diff");
    return ::testing::AssertionFailure()
           << "\"" << name << "\" differs from its committed picture in " << differing << " of "
           << long(w) * h << " pixels, the first at (" << first.x << ", " << first.y
           << "); differences: " << written << " (look at both; SD_RECORD_SHOTS=" << name
           << " records a wanted change)";
}

wxColour PixelAt(const wxImage& img, int x, int y)
{
    if (!img.IsOk() || x < 0 || y < 0 || x >= img.GetWidth() || y >= img.GetHeight())
        return wxColour();
    return wxColour(img.GetRed(x, y), img.GetGreen(x, y), img.GetBlue(x, y));
}

bool Near(const wxColour& a, const wxColour& b, int tol)
{
    if (!a.IsOk() || !b.IsOk())
        return false;
    return std::abs(int(a.Red()) - int(b.Red())) <= tol && std::abs(int(a.Green()) - int(b.Green())) <= tol &&
           std::abs(int(a.Blue()) - int(b.Blue())) <= tol;
}

std::string Str(const wxColour& c)
{
    if (!c.IsOk())
        return "(invalid)";
    return "(" + std::to_string(c.Red()) + ", " + std::to_string(c.Green()) + ", " +
           std::to_string(c.Blue()) + ")";
}

ModalAnswers::ModalAnswers(int defaultAnswer) : m_default(defaultAnswer)
{
    Register();
}

ModalAnswers::~ModalAnswers()
{
    Unregister();
}

int ModalAnswers::Enter(wxDialog* dialog)
{
    // A message dialog the toolkit draws itself builds its controls after
    // this first call and then asks again: it is answered then, so what it
    // shows can be looked at.
    if (dynamic_cast<wxGenericMessageDialog*>(dialog) && dialog->GetChildren().empty())
        return wxID_NONE;
    Seen seen;
    seen.title = dialog->GetTitle();
    seen.size = dialog->GetSize();
    seen.className = dialog->GetClassInfo() ? wxString(dialog->GetClassInfo()->GetClassName()) : wxString();
    if (auto* msg = dynamic_cast<wxMessageDialogBase*>(dialog)) {
        seen.message = msg->GetMessage();
        seen.style = msg->GetMessageDialogStyle();
        // A dialog the toolkit draws itself shows its icon as a picture
        // among its children; a native one has no children to look at.
        std::function<bool(wxWindow*)> picture = [&](wxWindow* w) {
            for (wxWindow* child : w->GetChildren()) {
                auto* bitmap = dynamic_cast<wxStaticBitmap*>(child);
                if ((bitmap && bitmap->GetBitmap().IsOk() && bitmap->GetBitmap().GetWidth() >= 16) ||
                    picture(child))
                    return true;
            }
            return false;
        };
        seen.iconShown = picture(dialog);
    }
    int answer = wxID_NONE;
    if (m_handler)
        answer = m_handler(dialog);
    if (answer == wxID_NONE) {
        if (!m_answers.empty()) {
            answer = m_answers.front();
            m_answers.erase(m_answers.begin());
        } else {
            answer = m_default;
        }
    }
    seen.answer = answer;
    m_seen.push_back(seen);
    return answer;
}

std::string SourceDir()
{
    if (const char* s = std::getenv("SD_SOURCE_DIR"))
        return s;
#ifdef SD_SOURCE_DIR_DEFAULT
    return SD_SOURCE_DIR_DEFAULT;
#else
    return ".";
#endif
}

}  // namespace guitest
