/*
 * A horizontal fader control: it builds a scene of plates, title, value box, scale, track, arrows,
 * knob and padlock, and turns mouse, wheel, keyboard and typed input into one value. User input
 * ends in SetValueAndNotify, whose TakeValue stores the value, rewrites the box, moves the knob
 * and queues a FaderEvent; the caller then repaints. The law converts between values and positions
 * 0 to 1 along the scale, in both directions. The bits in m_input record the state of a grab and
 * whether the input handlers are bound, and EndGesture is the common way out of an interrupted
 * gesture.
 */
#include "korvel/horizfader.h"

#include <algorithm>
#include <cmath>

#include <wx/dcbuffer.h>
#include <wx/valtext.h>

#include "korvel/images.h"
#include "korvel/scale.h"
#include "korvel/shapes.h"
#include "korvel/text.h"
#include "korvel/window.h"
#include "widgets/focus.h"
#include "widgets/gesture.h"
#include "widgets/resprov.h"

using namespace korvel;

HorizFader::HorizFader(wxWindow* parent, wxWindowID id, double min, double def, double max, int lawType,
                       const wxString& label, const wxPoint& pos, const wxSize& size, int style)
    : m_increaseAction(this, -1),
      m_decreaseAction(this, -1)
{
    Create(parent, id, min, def, max, lawType, label, pos, size, style);
}

HorizFader::HorizFader(wxWindow* parent, wxWindowID id, const wxString& label, const wxPoint& pos,
                       const wxSize& size, int style)
    : m_increaseAction(this, -1),
      m_decreaseAction(this, -1)
{
    // The numbers are minimum, default and maximum, in that order, followed by the law type.
    Create(parent, id, 0, 0, 10, 0, label, pos, size, style);
}

HorizFader::~HorizFader()
{
    ReleaseGesture(*this, {&m_increaseAction, &m_decreaseAction});
    // The scene goes first: its window primitive destroys the value box while
    // the fader is still a whole window.
    DeleteAll();
}

bool HorizFader::Create(wxWindow* parent, wxWindowID id, double min, double def, double max, int lawType,
                        const wxString& label, const wxPoint& pos, const wxSize& size, int style)
{
    // When the window cannot be made there is no scene either. Most other methods use the scene
    // pointers unchecked, so they need a Create that succeeded.
    if (!wxControl::Create(parent, id, pos, size, wxBORDER_NONE | wxWANTS_CHARS, wxDefaultValidator,
                           "HorizFader"))
        return false;
    // wxAutoBufferedPaintDC requires this style; in return OnPaint has to fill the whole
    // background itself.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    InheritAttributes();
    if (parent)
        SetBackgroundColour(parent->GetBackgroundColour());
    wxControl::SetLabel(label);

    // A range that is not finite or runs backwards is refused: the fader
    // keeps its own 0..10 (the default then clamped into it).
    if (std::isfinite(min) && std::isfinite(max) && min <= max) {
        m_min = min;
        m_max = max;
    }
    m_value = m_default = std::isfinite(def) ? std::clamp(def, m_min, m_max) : m_min;
    // From here on the parameters carry the accepted range, so that the law and the marks below
    // never see a refused one.
    min = m_min;
    max = m_max;
    def = m_default;
    m_style = style;
    // The result can be null for a type that Law::Create does not accept, which is why the
    // conversions check m_law first.
    m_law.reset(Law::Create(lawType, min, def, max));

    if (!(style & FADER_NO_PLATES)) {
        auto plate = [this](double x, double y, double w, double h) {
            auto* r = new korRectangle(this);
            r->SetPosition(x, y);
            r->SetSize(w, h);
            r->m_cornerFactor = 5;
            r->m_pen = *wxTRANSPARENT_PEN;
            r->m_brush = wxBrush(ResProv::GetMediumColour(2));
            Add(r);
            return r;
        };
        // The order of the Add calls is the stacking order: the plates go in first to lie beneath
        // everything, the knob and the padlock last to lie on top.
        m_upperPlate = plate(60, 0, 320, 50);
        m_bodyPlate = plate(0, 37, 440, 60);
    }
    if (!(style & FADER_NO_TITLE)) {
        m_titleText = new korText(this);
        m_titleText->SetPosition(95, 7);
        m_titleText->SetSize(160, 16);
        m_titleText->m_label = label;
        m_titleText->m_alignment = korANCHOR_CENTRE;
        m_titleText->m_font = ResProv::GetFont(2);
        Add(m_titleText);
    }
    if (!(style & FADER_NO_VALUE_BOX)) {
        m_valueBox = new ColorTextCtrl(this, wxID_ANY, ValueText(), wxDefaultPosition, wxDefaultSize,
                                       wxBORDER_SIMPLE | wxTE_PROCESS_ENTER | wxTE_CENTRE,
                                       wxTextValidator(wxFILTER_NUMERIC));
        m_boxWindow = new korWindow(this, m_valueBox);
        m_boxWindow->SetPosition(265, 5);
        m_boxWindow->SetSize(80, 21);
        m_boxWindow->SetMaxSize(-1, 21);
        Add(m_boxWindow);
    }
    // With neither title nor value box nothing is left in the top strip. Lowering the plate from y
    // 0 to 25 lets FitToChildren cut that strip off the scene.
    if ((style & FADER_NO_TITLE) && (style & FADER_NO_VALUE_BOX) && m_upperPlate)
        m_upperPlate->SetPosition(60, 25);

    m_scale = new korHorizScale(this);
    m_scale->SetPosition(95, 30);
    m_scale->SetSize(250, 62);
    // The scale only borrows the law that m_law owns, so whoever replaces the one must replace the
    // other.
    m_scale->m_law = m_law.get();
    m_scale->m_marks = DefaultFaderMarks(min, max);
    m_scale->m_labelPart = (style & FADER_NO_LABELS) ? 0 : 18;
    m_scale->m_tickPart = 50;
    Add(m_scale);

    m_track = new korHorizFdrTrack(this);
    // The track runs from 89 to 351 and so reaches 6 units beyond the scale, 95 to 345, at either
    // end.
    m_track->SetPosition(89, 63);
    m_track->SetSize(262, 8);
    m_track->SetMaxSize(-1, 10);
    Add(m_track);

    auto arrow = [this](double x, int image) {
        auto* b = new korButton(this);
        b->SetPosition(x, 42);
        b->SetSize(50, 50);
        b->SetKeepAspect(true);
        b->SetImage(image);
        b->SetEnabled(true);
        Add(b);
        return b;
    };
    m_leftButton = arrow(5, kImageLeft);
    m_rightButton = arrow(385, kImageRight);

    // Size first, then the aspect: the knob keeps its 70 by 40 proportion.
    m_knob = new korHorizFdrKnob(this);
    // The x is provisional, since PlaceKnob computes it from the value. The y stays: 47 plus half
    // of 40 puts the knob's centre at 67, the middle of the track.
    m_knob->SetPosition(185, 47);
    m_knob->SetSize(70, 40);
    m_knob->SetKeepAspect(true);
    m_knob->SetEnabled(true);
    Add(m_knob);

    m_padlock = new korBitmap(this);
    m_padlock->SetPosition(80, 52);
    m_padlock->SetSize(30, 30);
    m_padlock->SetKeepAspect(true);
    m_padlock->SetImage(kImagePadlockRed);
    m_padlock->Hide();
    Add(m_padlock);

    FitToChildren();
    // Taken before any widening, as the natural size that DoGetBestSize reports and WidenScene
    // compares with. With the plates it is 440 by 97. The qualified name is needed because the
    // window has a GetSize too.
    korCanvas::GetSize(&m_extentW, &m_extentH);
    PlaceKnob();

    Bind(wxEVT_SIZE, &HorizFader::OnSize, this);
    Bind(wxEVT_PAINT, &HorizFader::OnPaint, this);
    Bind(wxEVT_SET_FOCUS, &HorizFader::OnFocus, this);
    Bind(wxEVT_KILL_FOCUS, &HorizFader::OnFocus, this);
    Bind(wxEVT_MOUSE_CAPTURE_LOST, &HorizFader::OnCaptureLost, this);

    // Comes after the extent is known, because default components of the size are filled in from
    // DoGetBestSize, and after the Bind calls, so that a size event it causes reaches OnSize.
    SetInitialSize(size);
    if (!(m_input & kInputConnected))
        ConnectInput();
    return true;
}

wxSize HorizFader::DoGetBestSize() const
{
    // The scene as laid out at creation, whatever width it was given since.
    return wxSize(static_cast<int>(std::ceil(m_extentW)), static_cast<int>(std::ceil(m_extentH)));
}

void HorizFader::WidenScene(int pw, int ph)
{
    // A control flatter than the scene would show its buttons and knob, which
    // keep their shape, small in the middle of wide boxes, far from the ends
    // of the track. The scene is made as flat as the control instead: the
    // scale, the track and the plates take the extra width, the right arrow
    // (and the value box above it) moves to the right end.
    double extra = 0;
    // The width that gives the scene the control's proportions, less its natural width. An extent
    // of 440 by 97 in a window of 1000 by 97 gives 560 extra; a window taller than the scene's
    // proportions, or one without area, gives 0.
    if (pw > 0 && ph > 0 && m_extentW > 0 && m_extentH > 0)
        extra = std::max(0.0, pw * m_extentH / ph - m_extentW);
    // Only the difference from the widening already applied is added, so repeated resizing does
    // not pile up. Going from 560 extra to 260 gives -300 and narrows the scene again.
    const double d = extra - m_widened;
    if (d == 0)
        return;
    m_widened = extra;
    const auto widen = [d](korPrimitive* p) {
        if (!p)
            return;
        double w, h;
        p->GetSize(&w, &h);
        p->SetSize(w + d, h);
    };
    const auto shift = [d](korPrimitive* p) {
        if (p)
            p->Move(d, 0);
    };
    widen(m_upperPlate);
    widen(m_bodyPlate);
    widen(m_scale);
    widen(m_track);
    shift(m_boxWindow);
    shift(m_rightButton);
    // The knob first: where it stood on the old scale is no part of the new
    // extent.
    PlaceKnob();
    FitToChildren();
}

// --- value -----------------------------------------------------------------

std::vector<ShownText> HorizFader::ShownTexts() const
{
    std::vector<ShownText> out;
    AddRangeEnds(out, m_valueBox, m_min, m_max, m_precision);
    return out;
}

wxString HorizFader::ValueText() const
{
    if (IsValueHidden())
        return wxString();
    // Written with a decimal point in every locale, which is the form OnTextEnter reads back with
    // ToCDouble.
    return wxString::FromCDouble(m_value, m_precision);
}

bool HorizFader::IsValueHidden() const
{
    return IsLocked() && !IsValueShown();
}

void HorizFader::WriteValueText()
{
    if (m_valueBox)
        m_valueBox->ChangeValue(ValueText());
}

void HorizFader::SetValue(double v)
{
    // NaN has to be turned away before the clamp, which cannot order it. SetValue sends no
    // FaderEvent, unlike the other ways of changing the value.
    if (!std::isfinite(v) || v == m_value)
        return;
    m_value = std::clamp(v, m_min, m_max);
    WriteValueText();
    PlaceKnob();
    if (IsShownOnScreen())
        Refresh();
}

void HorizFader::ShowStoredValue(double v)
{
    if (!std::isfinite(v) || v == m_value)
        return;
    // Stored without clamping, so the value may lie outside the range: 12 on a range of 0 to 10 is
    // kept and shown as 12, while PlaceKnob leaves the knob at the right end.
    TakeValue(v);
}

bool HorizFader::SetValueAndNotify(double v)
{
    // The comparison comes before the clamping: a step beyond an end while at
    // that end still stores the end value and notifies.
    if (!std::isfinite(v) || v == m_value)
        return false;
    // The bounds stretch to include a current value outside the range, so that input does not make
    // it jump to the end. From 12 on a range of 0 to 10, a step to 13 stores 12 and a step to 11
    // stores 11.
    TakeValue(std::clamp(v, std::min(m_min, m_value), std::max(m_max, m_value)));
    return true;
}

void HorizFader::TakeValue(double v)
{
    // Stored first, because both the text and the knob's place are computed from m_value.
    m_value = v;
    WriteValueText();
    PlaceKnob();
    FaderEvent event(EVT_FADER, GetId());
    event.SetEventObject(this);
    event.m_value = m_value;
    // Queued and not sent at once, so the receiver runs after the current input handler has
    // finished. Each event carries its own value, as the fader may have moved on by then.
    GetEventHandler()->AddPendingEvent(event);
}

void HorizFader::ResetValue()
{
    if (SetValueAndNotify(m_default))
        Refresh();
}

void HorizFader::SetPrecision(int n)
{
    m_precision = std::clamp(n, 0, 15);
    WriteValueText();
}

bool HorizFader::SetLaw(int type)
{
    // A type that yields no law leaves the old one in use.
    Law* law = Law::Create(type, m_min, m_default, m_max);
    if (!law)
        return false;
    // This deletes the old law, to which the scale still points until the next line.
    m_law.reset(law);
    m_scale->m_law = law;
    m_scale->Invalidate();
    PlaceKnob();
    return true;
}

void HorizFader::PlaceKnob()
{
    double sx, sy, sw, sh, kx, ky, kw, kh;
    m_scale->GetPosition(&sx, &sy);
    m_scale->GetSize(&sw, &sh);
    m_knob->GetPosition(&kx, &ky);
    m_knob->GetSize(&kw, &kh);
    // A value beyond the range puts the knob at its end.
    const double p = m_law ? std::clamp(m_law->ToPosition(std::clamp(m_value, m_min, m_max)), 0.0, 1.0) : 0.0;
    // Puts the knob's centre at the position on the scale. With the scale at 95, 250 wide, and a
    // knob of 70, position 0.5 gives 125 + 95 - 35 = 185.
    kx = p * sw + sx - kw / 2;
    m_knob->SetPosition(kx, ky);
    if (!IsValueHidden())
        m_padlock->SetPosition(kx + 20, ky + 5);
    else
        m_padlock->SetPosition(80, 52);
}

void HorizFader::StepPosition(int n)
{
    if (!m_law)
        return;
    // Steps are equal in position, not in value, so under a curved law they differ in value from
    // place to place. A value outside the range steps from the nearer end.
    const double from = m_law->ToPosition(std::clamp(m_value, m_min, m_max));
    if (SetValueAndNotify(m_law->ToValue(from + n / m_coarseSteps)))
        Redraw();
}

double HorizFader::ValueAtPixel(int x) const
{
    if (!m_law)
        return 0;
    int px, py, pw, ph;
    m_scale->GetPixelPosition(&px, &py);
    m_scale->GetPixelSize(&pw, &ph);
    if (pw <= 0)
        return m_value;  // nothing laid out to map against
    // Subtracting the grab offset gives the knob's centre. With the scale at pixel 190, 500 wide,
    // and an offset of 10, pointer x 450 gives (450 - 10 - 190) / 500 = 0.5. A pointer beyond the
    // scale gives a position outside 0 to 1, and the caller's SetValueAndNotify limits the result.
    return m_law->ToValue(static_cast<double>(x - m_grabOffset - px) / pw);
}

// --- lock and look ---------------------------------------------------------

void HorizFader::SetLocked(bool locked)
{
    // The base goes first, because IsValueHidden, on which the padlock's place and the box text
    // depend, asks it for the lock.
    WidgetLocker::SetLocked(locked);
    // Only unlocking needs the flag. Unbinding what is not bound just returns false, but a second
    // Bind would leave a copy that a single Unbind does not remove, and a locked fader would still
    // react.
    if (locked)
        DisconnectInput();
    else if (!(m_input & kInputConnected))
        ConnectInput();
    // The padlock shows whenever the fader is locked.
    m_padlock->Show(locked);
    PlaceKnob();
    if (m_valueBox) {
        m_valueBox->Enable(!locked);
        WriteValueText();
    }
}

void HorizFader::ShowValue(bool visible)
{
    // Again the base first: the padlock's place and the text below depend on its answer.
    WidgetLocker::ShowValue(visible);
    PlaceKnob();
    m_knob->Show(visible);
    WriteValueText();
}

void HorizFader::SetLabel(const wxString& label)
{
    wxControl::SetLabel(label);
    if (m_titleText) {
        m_titleText->m_label = label;
        // Draw updates only children marked dirty, so without this the new label would be drawn
        // with the old layout.
        m_titleText->Invalidate();
        Refresh();
    }
}

void HorizFader::DoEnable(bool enable)
{
    wxControl::DoEnable(enable);
    if (!enable)
        EndGesture();
}

bool HorizFader::Show(bool show)
{
    // Done before hiding, so that the mouse capture is given back while the window is still shown.
    if (!show)
        EndGesture();
    return wxControl::Show(show);
}

void HorizFader::SetScaleMarks(const ScaleMarkList& marks)
{
    m_scale->m_marks = marks;
    m_scale->Invalidate();
    Refresh();
}

const std::vector<ScaleMark>& HorizFader::GetScaleMarks() const
{
    return m_scale->m_marks;
}

void HorizFader::SetScaleColour(const wxColour& colour)
{
    if (!colour.IsOk())
        return;
    m_scale->m_colour = colour;
    Refresh();
}

wxColour HorizFader::GetScaleColour() const
{
    return m_scale->m_colour;
}

bool HorizFader::Enable(bool enable)
{
    // False means that the state did not change, so the parts already have the right bits.
    if (!wxControl::Enable(enable))
        return false;
    m_leftButton->SetEnabled(enable);
    m_rightButton->SetEnabled(enable);
    m_knob->SetEnabled(enable);
    Refresh();
    return true;
}

bool HorizFader::AcceptsFocus() const
{
    // Keeps a locked fader out of keyboard navigation, as its key handlers are unbound.
    return !IsLocked() && wxControl::AcceptsFocus();
}

void HorizFader::Redraw()
{
    // A client context is unreliable on GTK3: ask for a paint and flush it.
    Refresh();
    // The qualified name picks the window's Update, which paints at once; the canvas has an empty
    // one of the same name.
    wxControl::Update();
}

// --- fixed handlers ----------------------------------------------------------

void HorizFader::OnSize(wxSizeEvent& event)
{
    const wxSize size = GetClientSize();
    // Must precede SetPixelSize, which divides by the width of the region that this call may
    // change.
    WidenScene(size.x, size.y);
    SetPixelSize(size.x, size.y);
    Refresh();
    event.Skip();
}

void HorizFader::OnPaint(wxPaintEvent&)
{
    wxAutoBufferedPaintDC dc(this);
    dc.SetBackground(wxBrush(GetBackgroundColour()));
    dc.Clear();
    // Dirty children are laid out on the way, so changes since the last paint need no separate
    // Update.
    korCanvas::Draw(dc);
}

void HorizFader::OnFocus(wxFocusEvent& event)
{
    const bool focused = event.GetEventType() == wxEVT_SET_FOCUS;
    // Once the focus is gone the key-up goes to another window, and a held arrow would keep
    // repeating.
    if (!focused)
        EndGesture();
    m_leftButton->SetFocused(focused);
    m_rightButton->SetFocused(focused);
    m_knob->SetFocused(focused);
    Refresh();
    event.Skip();
}

void HorizFader::OnCaptureLost(wxMouseCaptureLostEvent&)
{
    // wxWidgets expects every window that captures the mouse to handle the loss. The capture is
    // normally gone by now, and ReleaseMouse may be called only while it is held.
    if (HasCapture())
        ReleaseMouse();
    m_input &= ~(kDragging | kTouch | kGrabbedByPress | kGrabbedBySlide);
    Refresh();
}

// --- input -------------------------------------------------------------------

void HorizFader::ConnectInput()
{
    // This event comes up from the value box, a child window. Whatever is bound here has to be
    // unbound in DisconnectInput with the same event and method, or a locked fader would still
    // respond to it.
    Bind(wxEVT_TEXT_ENTER, &HorizFader::OnTextEnter, this);
    Bind(wxEVT_KEY_DOWN, &HorizFader::OnKeyDown, this);
    Bind(wxEVT_KEY_UP, &HorizFader::OnKeyUp, this);
    Bind(EVT_REPEAT_ACTION, &HorizFader::OnRepeat, this);
    Bind(wxEVT_MOTION, &HorizFader::OnMouse, this);
    Bind(wxEVT_LEFT_DOWN, &HorizFader::OnMouse, this);
    Bind(wxEVT_LEFT_DCLICK, &HorizFader::OnMouse, this);
    Bind(wxEVT_LEFT_UP, &HorizFader::OnMouse, this);
    Bind(wxEVT_RIGHT_UP, &HorizFader::OnMouse, this);
    Bind(wxEVT_LEAVE_WINDOW, &HorizFader::OnMouse, this);
    Bind(wxEVT_MOUSEWHEEL, &HorizFader::OnMouse, this);
    m_input |= kInputConnected;
}

void HorizFader::DisconnectInput()
{
    Unbind(wxEVT_TEXT_ENTER, &HorizFader::OnTextEnter, this);
    Unbind(wxEVT_KEY_DOWN, &HorizFader::OnKeyDown, this);
    Unbind(wxEVT_KEY_UP, &HorizFader::OnKeyUp, this);
    Unbind(EVT_REPEAT_ACTION, &HorizFader::OnRepeat, this);
    Unbind(wxEVT_MOTION, &HorizFader::OnMouse, this);
    Unbind(wxEVT_LEFT_DOWN, &HorizFader::OnMouse, this);
    Unbind(wxEVT_LEFT_DCLICK, &HorizFader::OnMouse, this);
    Unbind(wxEVT_LEFT_UP, &HorizFader::OnMouse, this);
    Unbind(wxEVT_RIGHT_UP, &HorizFader::OnMouse, this);
    Unbind(wxEVT_LEAVE_WINDOW, &HorizFader::OnMouse, this);
    Unbind(wxEVT_MOUSEWHEEL, &HorizFader::OnMouse, this);
    m_input &= ~kInputConnected;
    // A lock in the middle of a gesture ends it.
    EndGesture();
}

void HorizFader::EndGesture()
{
    ReleaseGesture(*this, {&m_increaseAction, &m_decreaseAction});
    // Read before the bits are cleared, so that a repaint is asked for only when there was
    // something to undo.
    const bool flags =
        AnyHoverOrPressed() || (m_input & (kDragging | kTouch | kGrabbedByPress | kGrabbedBySlide));
    ClearHoverAndPressed();
    EndGrab();
    if (flags && IsShownOnScreen())
        Refresh();
}

bool HorizFader::AnyHoverOrPressed() const
{
    return m_leftButton->IsHovered() || m_rightButton->IsHovered() || m_knob->IsHovered() ||
           m_leftButton->m_pressed || m_rightButton->m_pressed;
}

void HorizFader::ClearHoverAndPressed()
{
    m_leftButton->SetHovered(false);
    m_rightButton->SetHovered(false);
    m_knob->SetHovered(false);
    m_leftButton->m_pressed = false;
    m_rightButton->m_pressed = false;
}

void HorizFader::StartGrab(int x, bool bySlide)
{
    int kx, ky, kw, kh;
    m_knob->GetPixelPosition(&kx, &ky);
    m_knob->GetPixelSize(&kw, &kh);
    // Distance of the pointer from the knob's centre, so that the knob does not jump under it. A
    // knob at pixel 100, 70 wide, pressed at 140 gives 5; dragged to 190, its centre goes to 185.
    m_grabOffset = x - kx - kw / 2;
    // kGrabbedByPress is set for both kinds of grab; kGrabbedBySlide additionally marks one that
    // took no mouse capture.
    m_input |= kDragging | kGrabbedByPress;
    if (bySlide)
        m_input |= kGrabbedBySlide;
    else
        m_input &= ~kGrabbedBySlide;
}

void HorizFader::EndGrab()
{
    m_input &= ~(kDragging | kTouch | kGrabbedByPress | kGrabbedBySlide);
    if (HasCapture())
        ReleaseMouse();
}

void HorizFader::OnMouse(wxMouseEvent& event)
{
    // A value set since the last paint has moved the knob: hit-test where it
    // is now, not where it was drawn.
    UpdateLayout();
    const int x = event.GetX(), y = event.GetY();
    const bool onRight = m_rightButton->HitTest(x, y);
    const bool onLeft = m_leftButton->HitTest(x, y);
    const bool onKnob = m_knob->IsShown() && m_knob->HitTest(x, y);
    const wxEventType type = event.GetEventType();

    auto takeFocus = [this] {
        if (FindFocus() != this)
            SetFocus();
    };
    auto pressButton = [&](korButton* button, RepeatAction& action) {
        if (button->m_pressed)
            return;  // already held: straight on, focus untouched
        button->m_pressed = true;
        action.Press();
        Redraw();
        takeFocus();
    };

    // The second press of two quick clicks arrives as a double click and not as a left-down, so
    // the arrows must accept both or they would miss every other click.
    if (type == wxEVT_LEFT_DOWN || type == wxEVT_LEFT_DCLICK) {
        if (onRight) {
            pressButton(m_rightButton, m_increaseAction);
        } else if (onLeft) {
            pressButton(m_leftButton, m_decreaseAction);
        } else if (onKnob && type == wxEVT_LEFT_DCLICK) {
            if (SetValueAndNotify(m_default))
                Redraw();
            takeFocus();
        } else {
            if (onKnob) {
                StartGrab(x, false);
                // With the capture the drag goes on outside the window; without it, leaving the
                // window ends the grab.
                if (!(m_style & FADER_NO_CAPTURE) && !HasCapture())
                    CaptureMouse();
            }
            takeFocus();
        }
        return;
    }

    if (type == wxEVT_LEFT_UP || type == wxEVT_RIGHT_UP) {
        EndGrab();
        // A captured drag can end away from the knob, which then must not stay highlighted.
        if (!onKnob && m_knob->IsHovered()) {
            m_knob->SetHovered(false);
            Redraw();
        }
        if (m_leftButton->m_pressed || m_rightButton->m_pressed) {
            // Both are released, which saves finding out which of the two was running.
            m_increaseAction.Release();
            m_decreaseAction.Release();
            m_leftButton->m_pressed = m_rightButton->m_pressed = false;
            Redraw();
        }
        if (type == wxEVT_RIGHT_UP)
            event.Skip();
        return;
    }

    if (type == wxEVT_LEAVE_WINDOW) {
        if (AnyHoverOrPressed()) {
            m_increaseAction.Release();
            m_decreaseAction.Release();
            ClearHoverAndPressed();
            Redraw();
        }
        // Without a capture the release of the button outside would never be reported, and the
        // knob would still follow the pointer when it came back.
        if ((m_style & FADER_NO_CAPTURE) || (m_input & kGrabbedBySlide))
            EndGrab();
        return;
    }

    if (type == wxEVT_MOUSEWHEEL) {
        if ((m_style & FADER_NO_WHEEL) || event.GetWheelRotation() == 0) {
            event.Skip();
            return;
        }
        const wxSize client = GetClientSize();
        // Some platforms send the wheel to the focused window wherever the pointer is; turning it
        // elsewhere must not move the fader.
        if (x < 0 || x > client.x || y < 0 || y > client.y)
            return;
        // The fallback to 120 also keeps the division below from meeting a 0.
        const int delta = event.GetWheelDelta() > 0 ? event.GetWheelDelta() : 120;
        m_wheelRest += event.GetWheelRotation();
        // Fine wheels report less than a full notch, so the remainder is carried over. Three turns
        // of 50 with a delta of 120 add up to 150, which makes one step and leaves 30. Division
        // towards 0 treats the other direction alike: -150 makes -1 and leaves -30.
        const int steps = m_wheelRest / delta;
        m_wheelRest -= steps * delta;
        // Ends a drag in progress, or the next motion would pull the value back to the pointer.
        // kGrabbedByPress stays set, so the knob is not grabbed again until the button is let go.
        m_input &= ~kDragging;
        if (steps != 0)
            StepPosition(steps);
        return;
    }

    // Motion.
    if (event.LeftIsDown()) {
        if (!onLeft && !onRight) {
            if (!(m_input & (kTouch | kGrabbedByPress)) && onKnob) {
                // A pointer sliding onto the knob with the button held grabs it.
                StartGrab(x, true);
                takeFocus();
            } else if (m_leftButton->IsHovered() || m_rightButton->IsHovered() || m_leftButton->m_pressed ||
                       m_rightButton->m_pressed) {
                // The pointer has slid off the arrows with the button held, which ends the press
                // just as letting go would.
                m_leftButton->SetHovered(false);
                m_rightButton->SetHovered(false);
                m_knob->SetHovered(false);
                m_leftButton->m_pressed = m_rightButton->m_pressed = false;
                m_increaseAction.Release();
                m_decreaseAction.Release();
                Redraw();
            }
        }
    } else if (!event.ButtonIsDown(wxMOUSE_BTN_ANY)) {
        // The casts give the branches one common type, as the arrows and the knob are of different
        // classes. At most one part is hovered, with the right arrow tested first.
        korWidget* over = onRight  ? static_cast<korWidget*>(m_rightButton)
                          : onLeft ? static_cast<korWidget*>(m_leftButton)
                          : onKnob ? static_cast<korWidget*>(m_knob)
                                   : nullptr;
        if (over) {
            // Motion events come in floods, so the fader is redrawn only when the hovered part
            // changes.
            if (!over->IsHovered()) {
                m_leftButton->SetHovered(over == m_leftButton);
                m_rightButton->SetHovered(over == m_rightButton);
                m_knob->SetHovered(over == m_knob);
                Redraw();
            }
        } else if (AnyHoverOrPressed()) {
            ClearHoverAndPressed();
            Redraw();
        }
        return;
    }

    // Drag: the knob's centre follows the pointer, less the grab offset.
    if ((m_input & kDragging) && event.ButtonIsDown(wxMOUSE_BTN_ANY)) {
        if (!TakesInput(*this)) {
            EndGesture();
            return;
        }
        if (SetValueAndNotify(ValueAtPixel(x)))
            Redraw();
    }
}

void HorizFader::OnKeyDown(wxKeyEvent& event)
{
    // Tab and the vertical arrows move the focus on; the horizontal ones
    // step the fader.
    if (NavigateByKey(*this, event, kNavigateByUpDown))
        return;
    switch (event.GetKeyCode()) {
    case WXK_LEFT:
        // A held key sends key-downs over and over. Only the first may start the action, which
        // then does the repeating itself.
        if (!m_leftButton->m_pressed) {
            m_leftButton->m_pressed = true;
            m_decreaseAction.Press();
            Redraw();
        }
        break;
    case WXK_RIGHT:
        if (!m_rightButton->m_pressed) {
            m_rightButton->m_pressed = true;
            m_increaseAction.Press();
            Redraw();
        }
        break;
    default: event.Skip();
    }
}

void HorizFader::OnKeyUp(wxKeyEvent& event)
{
    korButton* button = nullptr;
    RepeatAction* action = nullptr;
    if (event.GetKeyCode() == WXK_LEFT) {
        button = m_leftButton;
        action = &m_decreaseAction;
    } else if (event.GetKeyCode() == WXK_RIGHT) {
        button = m_rightButton;
        action = &m_increaseAction;
    } else {
        event.Skip();
        return;
    }
    // Without a press on record there is nothing to release, for example when a mouse gesture has
    // already ended it.
    if (button->m_pressed) {
        action->Release();
        button->m_pressed = false;
        Redraw();
    }
}

void HorizFader::OnRepeat(RepeatActionEvent& event)
{
    int direction;
    RepeatAction* action;
    if (event.GetId() == m_increaseAction.GetId()) {
        direction = 1;
        action = &m_increaseAction;
    } else if (event.GetId() == m_decreaseAction.GetId()) {
        direction = -1;
        action = &m_decreaseAction;
    } else {
        return;
    }
    // A parent hidden or disabled in the middle of a held arrow ends it; a
    // repeat queued before the arrow was let go is dropped.
    if (!TakesInput(*this)) {
        EndGesture();
        return;
    }
    // Only repeats are dropped. The first event of a press counts even if the arrow is already up,
    // so a quick tap still moves the fader by one step.
    if (event.IsRepeated() && action->GetState() == 0)
        return;
    if (!event.IsRepeated()) {
        // The first event moves the value itself by the fine step; the repeats that follow take
        // the coarser steps along the scale.
        if (SetValueAndNotify(m_value + direction * m_fineStep))
            Redraw();
    } else {
        StepPosition(direction);
    }
}

void HorizFader::OnTextEnter(wxCommandEvent& event)
{
    // Text events from other controls travel up to this handler as well and are passed on.
    if (!m_valueBox || event.GetEventObject() != m_valueBox) {
        event.Skip();
        return;
    }
    const bool fromFocusLoss = ColorTextCtrl::IsFocusLossCommit(event);
    double number;
    // The whole text must be a finite number ("1e1" is 10); anything else
    // puts the current value back.
    if (m_valueBox->GetValue().ToCDouble(&number) && std::isfinite(number)) {
        // A number beyond the range is limited and written back to the box: with the value at 5 on
        // a range of 0 to 10, typing 25 stores and shows 10.
        if (SetValueAndNotify(number))
            Redraw();
    } else {
        WriteValueText();
    }
    // After Enter the fader takes the focus; a commit on focus loss leaves it
    // with the window the user went to.
    if (!fromFocusLoss)
        SetFocus();
}
