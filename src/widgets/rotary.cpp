/*
 * Turns dragging, arrow buttons, wheel, keys and typed text into changes of one value shown on a
 * 300-degree arc. These paths meet in ApplyUserValue, which quantises, asks CommitValue, stores
 * and posts the event, while changes made in code go through SetValue. The law maps values to
 * positions on the arc, and ValueToAngle and AngleToValue map those to angles. The bits of m_state
 * record what is hovered, held or dragged for mouse and keys alike, and EndGesture clears them
 * together. The layout in m_geo has to be current before the value box is created or moved and
 * before pointer hits are tested.
 */
#include "widgets/rotary.h"

#include <algorithm>
#include <cmath>

#include <wx/dcbuffer.h>
#include <wx/dcmemory.h>

#include "widgets/drawing.h"
#include "widgets/focus.h"
#include "widgets/gesture.h"
#include "widgets/paintcache.h"
#include "widgets/resprov.h"
#include "widgets/valuebox.h"

// Creation by class name needs a constructor callable without arguments; the defaults on
// RotaryEvent's parameters provide it.
wxIMPLEMENT_DYNAMIC_CLASS(RotaryEvent, wxCommandEvent);
wxDEFINE_EVENT(EVT_ROTARY, RotaryEvent);

namespace {

constexpr unsigned kHoverBits =
    Rotary::IncrementHover | Rotary::DecrementHover | Rotary::RingHover | Rotary::CentreHover;
// The OR of 0x02 to 0x40 in StateBits. Dragging (0x01) and BackgroundStale (0x80) are left out, so
// clearing the look neither ends a drag nor loses a pending background rebuild. A new hover or
// held bit has to be added here too.
constexpr unsigned kLookBits = 0x7E;  // the hover and held bits
}  // namespace

// A number typed into the value box takes the same path as a turn of the knob, so CommitValue can
// refuse it as well. The caption font is fetched once here; if the fonts are not loaded by then,
// the store hands out the system font.
Rotary::Rotary(wxWindow* parent, wxWindowID id, double min, double mid, double max, int lawType,
               const wxString& label, const wxPoint& pos, const wxSize& size, long style)
    : m_typing(
          *this,
          [this](double v) {
              if (!ApplyUserValue(v))
                  return false;
              Redraw();
              return true;
          },
          [this] { return ValueText(); }),
      m_incAction(this),
      m_decAction(this),
      m_captionFont(ResProv::GetFont(3))
{
    Create(parent, id, min, mid, max, lawType, label, pos, size, style);
}

Rotary::~Rotary()
{
    // A knob destroyed in the middle of a drag gives the pointer back.
    ReleaseGesture(*this, {&m_incAction, &m_decAction});
}

void Rotary::EndGesture()
{
    ReleaseGesture(*this, {&m_incAction, &m_decAction});
    const unsigned bits = Dragging | kLookBits;
    // Noted before the bits are cleared, so that ending a gesture when none is running causes no
    // repaint.
    const bool flags = m_state & bits;
    m_state &= ~bits;
    if (flags && IsShownOnScreen())
        Refresh();
}

void Rotary::DoEnable(bool enable)
{
    wxControl::DoEnable(enable);
    if (!enable)
        EndGesture();
}

bool Rotary::Show(bool show)
{
    // The gesture ends while the knob is still visible, before the base class hides it.
    if (!show)
        EndGesture();
    return wxControl::Show(show);
}

bool Rotary::SetStep(double step)
{
    if (!std::isfinite(step) || step < 0)
        return false;
    m_step = step;
    return true;
}

bool Rotary::SetIncrement(double inc)
{
    if (!std::isfinite(inc))
        return false;
    m_increment = inc;
    return true;
}

bool Rotary::Create(wxWindow* parent, wxWindowID id, double min, double mid, double max, int lawType,
                    const wxString& label, const wxPoint& pos, const wxSize& size, long style)
{
    // With this style the toolkit does not erase the background before a paint, so painting has to
    // cover the whole client area.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    // wxWANTS_CHARS lets the arrow keys reach OnKeyDown instead of being used up by dialog
    // navigation.
    if (!wxControl::Create(parent, id, pos, size,
                           style | wxBORDER_NONE | wxWANTS_CHARS | wxFULL_REPAINT_ON_RESIZE,
                           wxDefaultValidator, "Rotary"))
        return false;
    InheritAttributes();
    if (parent)
        SetBackgroundColour(parent->GetBackgroundColour());
    wxControl::SetLabel(label);
    // A range that is not finite or not in order is refused: the knob keeps
    // its own 0..10 with the middle at 0.
    if (std::isfinite(min) && std::isfinite(mid) && std::isfinite(max) && min <= mid && mid <= max) {
        m_min = min;
        m_mid = mid;
        m_max = max;
    }
    // From here on the locals hold the range in force, which is the members' own when the
    // arguments were refused.
    min = m_min;
    mid = m_mid;
    max = m_max;
    m_value = mid;
    // Without a law the knob still works in part: ValueToAngle gives 240, AngleToValue gives 0 and
    // StepPosition does nothing.
    if (Law* law = Law::Create(lawType, min, mid, max)) {
        m_law.reset(law);
        m_state |= BackgroundStale;
    }
    // Default marks at the ends and thirds of the range. A zero or invalid
    // range gives one mark instead of an endless walk.
    const double third = (max - min) / 3;
    for (double v = min; v <= max; v += third) {
        // For 0..10 the marks read 0.0, 3.3, 6.7 and 10.0. The size test below also stops the walk
        // at five marks, should a tiny third fail to move v.
        m_marks.Add(ScaleMark{v, 0, wxString::FromCDouble(v, 1)});
        if (!(third > 0) || m_marks.size() > 4)
            break;
    }
    const wxSize initial(size.x > 0 ? size.x : 320, size.y > 0 ? size.y : 246);
    m_width = initial.x;
    m_height = initial.y;
    // The value box is created from m_geo.valueBox, so a layout has to exist first.
    Relayout();
    m_valueBox = m_typing.Create(m_geo.valueBox);
    PlaceValueBox();
    // Below 50 pixels the knob draws nothing, so its value box goes too.
    m_valueBox->Show(m_width >= 50 && m_height >= 50);
    Bind(wxEVT_SIZE, &Rotary::OnSize, this);
    Bind(wxEVT_PAINT, &Rotary::OnPaint, this);
    // Drops the cached font and colours so that GetDefaultAttributes looks them up again under the
    // new system colours.
    Bind(wxEVT_SYS_COLOUR_CHANGED, [this](wxSysColourChangedEvent& event) {
        m_defaultAttributes.Clear();
        event.Skip();
    });
    Bind(wxEVT_SET_FOCUS, &Rotary::OnFocus, this);
    Bind(wxEVT_KILL_FOCUS, &Rotary::OnFocus, this);
    Bind(wxEVT_MOUSE_CAPTURE_LOST, &Rotary::OnCaptureLost, this);
    SetInitialSize(size);
    if (!m_connected)
        ConnectInputHandlers();
    return true;
}

// Binds only what a locked knob must not react to; size, paint, focus and capture-lost handlers
// stay bound all the time. Binding twice would run each handler twice per event, so callers check
// m_connected first.
void Rotary::ConnectInputHandlers()
{
    Bind(wxEVT_KEY_DOWN, &Rotary::OnKeyDown, this);
    Bind(wxEVT_KEY_UP, &Rotary::OnKeyUp, this);
    Bind(EVT_REPEAT_ACTION, &Rotary::OnRepeatAction, this);
    for (const wxEventTypeTag<wxMouseEvent>& t :
         {wxEVT_MOTION, wxEVT_LEFT_DOWN, wxEVT_LEFT_DCLICK, wxEVT_LEFT_UP, wxEVT_RIGHT_UP, wxEVT_LEAVE_WINDOW,
          wxEVT_MOUSEWHEEL})
        Bind(t, &Rotary::OnMouse, this);
    m_connected = true;
}

// Has to mirror ConnectInputHandlers entry by entry: a handler missing here would go on working
// while locked and be bound a second time on unlocking.
void Rotary::DisconnectInputHandlers()
{
    Unbind(wxEVT_KEY_DOWN, &Rotary::OnKeyDown, this);
    Unbind(wxEVT_KEY_UP, &Rotary::OnKeyUp, this);
    Unbind(EVT_REPEAT_ACTION, &Rotary::OnRepeatAction, this);
    for (const wxEventTypeTag<wxMouseEvent>& t :
         {wxEVT_MOTION, wxEVT_LEFT_DOWN, wxEVT_LEFT_DCLICK, wxEVT_LEFT_UP, wxEVT_RIGHT_UP, wxEVT_LEAVE_WINDOW,
          wxEVT_MOUSEWHEEL})
        Unbind(t, &Rotary::OnMouse, this);
    m_connected = false;
}

// --- values ------------------------------------------------------------------------

void Rotary::Quantize(double& v) const
{
    // Rounds to the nearest multiple of the step, counted from 0 and not from m_min: with step
    // 0.1, 3.26 gives floor(32.6 + 0.5) = 33, so 3.3. The limits come last because rounding can
    // overshoot: with step 4 and maximum 10, 10 rounds to 12 and is brought back to 10. An end of
    // the range may therefore be off the step grid.
    if (m_step > 0)
        v = std::floor(v / m_step + 0.5) * m_step;
    if (v < m_min)
        v = m_min;
    if (v > m_max)
        v = m_max;
}

wxString Rotary::ValueText() const
{
    return ValueVisible() ? wxString::FromCDouble(m_value, m_precision) : wxString();
}

// ChangeValue, unlike SetValue of a text control, sends no text event, so writing the value is not
// mistaken for typing.
void Rotary::WriteValueText()
{
    if (m_valueBox)
        m_valueBox->ChangeValue(ValueText());
}

// Angles run counter-clockwise from 0 at the right, so a rising value lowers the angle. Position 0
// gives 240 (lower left), 0.5 gives 90 (top), and 1 gives -60, which becomes 300 (lower right).
double Rotary::ValueToAngle(double value) const
{
    if (!m_law)
        return 240;
    double a = 240 - 300 * m_law->ToPosition(value);
    if (a < 0)
        a += 360;
    return a;
}

double Rotary::AngleToValue(double a) const
{
    if (a < 0)
        a += 360;
    // Shifting by 60 puts the maximum end at 0 and the minimum end at 300: angle 90 gives 150,
    // hence position 0.5. In the gap at the bottom, 270 gives 330, which is cut to 300 and yields
    // position 0. OnMouse settles the gap itself, since there the end depends on the direction of
    // turning.
    const double d = std::fmod(a + 60, 360);
    const double e = std::min(d, 300.0);
    if (!m_law)
        return 0;
    return m_law->ToValue(1 - e / 300);
}

// Gives +1 for a rising angle (counter-clockwise), -1 for a falling one and 0 for none. Across the
// 0/360 seam the sign of the difference is reversed: from 350 to 10 it is -340, yet the turn is
// +1.
int Rotary::RotationDirection(double p, double q)
{
    if (p == q)
        return 0;
    const bool crosses = (p > 270 && p < 360 && q >= 0 && q < 90) || (p >= 0 && p < 90 && q > 270 && q < 360);
    if (crosses)
        return q - p < 0 ? +1 : -1;
    return q - p > 0 ? +1 : -1;
}

// The event is queued as a copy, so handlers run later from the event loop and see the value as it
// was when posted, even if the knob has moved on.
void Rotary::PostValueEvent(bool user)
{
    RotaryEvent ev(EVT_ROTARY, GetId(), m_value, user);
    ev.SetEventObject(this);
    GetEventHandler()->AddPendingEvent(ev);
}

void Rotary::SetValue(double value, bool notify)
{
    // NaN would pass both limit tests in Quantize, because every comparison with it is false, so
    // it has to be stopped here.
    if (!std::isfinite(value))
        return;
    Quantize(value);
    if (value == m_value)
        return;
    m_value = value;
    WriteValueText();
    // A program change (a device report, another device selected) is
    // painted with the toolkit's next frame, together with every other
    // control it touched.
    if (IsShownOnScreen())
        Refresh(false);
    if (notify)
        PostValueEvent();
}

// CommitValue sees the quantised value and is asked even when that equals the current one; only
// afterwards is an unchanged value dropped without an event. On true the caller has to redraw the
// knob, as only the value box is brought up to date here.
bool Rotary::ApplyUserValue(double v)
{
    if (!std::isfinite(v))
        return false;
    Quantize(v);
    if (!CommitValue(v))
        return false;
    if (v == m_value)
        return false;
    m_value = v;
    WriteValueText();
    if (m_valueBox)
        m_valueBox->Update();
    PostValueEvent(true);
    return true;
}

void Rotary::StepPosition(int n)
{
    if (!m_law || n == 0)
        return;
    // Steps along the arc, not in value units: with 50 divisions, n = 1 moves by 0.02 of the
    // travel, which is 0.2 on a linear 0..10 range. A position past either end is put right when
    // ApplyUserValue limits the value.
    const double p = m_law->ToPosition(m_value);
    if (ApplyUserValue(m_law->ToValue(p + n / m_repeatDivisions)))
        Redraw();
}

void Rotary::SetLocked(bool locked)
{
    WidgetLocker::SetLocked(locked);
    if (locked) {
        // The gesture ends before the handlers go, because the release of the button or key would
        // no longer reach a locked knob.
        EndGesture();
        if (m_connected)
            DisconnectInputHandlers();
    } else if (!m_connected) {
        ConnectInputHandlers();
    }
    m_typing.SetLocked(locked);
}

// Stricter than Create, which accepts min equal to max. The current value is pulled into the new
// range without asking CommitValue or posting an event: 8 becomes 5 when the range turns to 0..5.
bool Rotary::SetRange(double min, double mid, double max)
{
    if (!std::isfinite(min) || !std::isfinite(mid) || !std::isfinite(max) || !(min < max) || min > mid ||
        mid > max)
        return false;
    m_min = min;
    m_mid = mid;
    m_max = max;
    Quantize(m_value);
    WriteValueText();
    PlaceValueBox();
    if (m_law) {
        if (Law* law = Law::Create(m_law->GetType(), min, mid, max)) {
            m_law.reset(law);
            m_state |= BackgroundStale;
        }
    }
    return true;
}

void Rotary::SetPrecision(int decimals)
{
    // Affects only the text shown; m_value keeps its full precision.
    m_precision = std::clamp(decimals, 0, 15);
    WriteValueText();
    PlaceValueBox();
}

void Rotary::PlaceValueBox()
{
    // Relayout comes first, as the box takes its rectangle from m_geo.
    Relayout();
    if (m_valueBox)
        m_valueBox->SetSize(m_geo.valueBox);
}

void Rotary::SetOptions(int options)
{
    m_options = options;
    m_state |= BackgroundStale;
}

void Rotary::SetScaleMarks(const ScaleMarkList& marks)
{
    m_marks = marks;
    m_state |= BackgroundStale;
}

bool Rotary::SetLawType(int type)
{
    // The new law is built before the old one is given up, so a refused type leaves the knob as it
    // was. The value stays the same; only its place on the arc can move.
    Law* law = Law::Create(type, m_min, m_mid, m_max);
    if (!law)
        return false;
    m_law.reset(law);
    m_state |= BackgroundStale;
    return true;
}

void Rotary::SetLabel(const wxString& label)
{
    // The text is stored before Relayout, since the geometry depends on the caption's width.
    wxControl::SetLabel(label);
    m_state |= BackgroundStale;
    Relayout();
}

bool Rotary::Enable(bool enable)
{
    const bool changed = wxControl::Enable(enable);
    if (changed)
        Refresh();
    return changed;
}

std::vector<ShownText> Rotary::ShownTexts() const
{
    std::vector<ShownText> out;
    const Geometry& g = m_geo;
    // Below 50 pixels the knob draws nothing.
    if (m_width < 50 || m_height < 50)
        return out;
    // The caption may use the height from its own top down to the top of the value box.
    if (!GetLabel().empty())
        out.push_back({ShownText::kDrawn, GetLabel(),
                       wxRect(g.captionBox.x, g.caption.y, g.captionBox.width, g.valueBox.y - g.caption.y),
                       m_captionFont});
    AddRangeEnds(out, m_valueBox, m_min, m_max, m_precision);
    return out;
}

void Rotary::OnSize(wxSizeEvent& event)
{
    const wxSize sz = GetClientSize();
    m_width = sz.x;
    m_height = sz.y;
    m_state |= BackgroundStale;
    Relayout();
    if (m_valueBox) {
        m_valueBox->SetSize(m_geo.valueBox);
        m_valueBox->Show(m_width >= 50 && m_height >= 50);
    }
    Refresh();
    event.Skip();
}

// --- input -------------------------------------------------------------------------

void Rotary::SetHover(unsigned bit)
{
    // Leaving early when the bit is already set spares a redraw for every pixel of pointer motion.
    if (m_state & bit)
        return;
    m_state = (m_state & ~kHoverBits) | bit;
    Redraw();
}

// Gaining and losing the focus both redraw the knob; skipping the event lets the toolkit finish
// its own focus handling.
void Rotary::OnFocus(wxFocusEvent& event)
{
    if (event.GetEventType() == wxEVT_KILL_FOCUS)
        EndGesture();
    Redraw();
    event.Skip();
}

// The toolkit has already taken the capture away, so nothing is released here; only the drag ends.
void Rotary::OnCaptureLost(wxMouseCaptureLostEvent&)
{
    m_state &= ~Dragging;
    Refresh();
}

// The branches depend on their order, and each returns. Anything that arrives with the left button
// down, except its press, double click and release, ends in the drag branch, so a wheel turn
// during a drag is dropped. What passes all the tests is taken for the wheel.
void Rotary::OnMouse(wxMouseEvent& e)
{
    const wxEventType t = e.GetEventType();
    const Geometry& g = m_geo;
    const int x = e.GetX(), y = e.GetY();
    // Window y grows downwards, so dy is turned round to make 90 degrees the top.
    const double dx = x - g.centre.x, dy = g.centre.y - y;
    const double dist2 = dx * dx + dy * dy;
    const double rC2 = double(g.centreRadius) * g.centreRadius, R2 = double(g.knobRadius) * g.knobRadius;
    auto inRect = [&](const wxRect& r) {
        // Right and bottom edges count as inside, one pixel more than wxRect::Contains would
        // allow.
        return x >= r.x && x <= r.x + r.width && y >= r.y && y <= r.y + r.height;
    };
    const bool onInc = inRect(g.increment), onDec = inRect(g.decrement);
    const bool inCentre = dist2 <= rC2, inRing = !inCentre && dist2 <= R2;
    double angle = std::atan2(dy, dx) * 180 / M_PI;
    if (angle < 0)
        angle += 360;
    auto focus = [this] {
        if (!HasFocus())
            SetFocus();
    };
    auto releaseAll = [this] {
        m_incAction.Release();
        m_decAction.Release();
    };
    auto press = [&](bool inc) {
        const unsigned held = inc ? IncrementHeld : DecrementHeld;
        // The held bit keeps a second press from starting the action twice. The value does not
        // change here but in OnRepeatAction, when the action's event arrives.
        if (!(m_state & held)) {
            m_state |= held;
            (inc ? m_incAction : m_decAction).Press();
            focus();
        }
    };

    if (t == wxEVT_MOTION && !e.ButtonIsDown(wxMOUSE_BTN_ANY)) {
        if (onInc)
            SetHover(IncrementHover);
        else if (onDec)
            SetHover(DecrementHover);
        else if (inCentre)
            SetHover(CentreHover);
        else if (inRing)
            SetHover(RingHover);
        else if (m_state & kLookBits) {
            // This clears the held bits too, so an arrow still marked as held stops once the
            // pointer moves off the knob with no button down.
            m_state &= ~kLookBits;
            releaseAll();
            Redraw();
        }
        return;
    }
    if (t == wxEVT_LEFT_DOWN) {
        if (onInc || onDec) {
            press(onInc);
        } else if (inCentre) {
            focus();
        } else if (inRing) {
            // The drag is relative: pointer angle and knob angle are kept apart, so grabbing the
            // ring anywhere does not make the value jump.
            m_dragStart = angle;
            m_knobAngle = ValueToAngle(m_value);
            m_state |= Dragging;
            // With the capture the drag goes on outside the window; it must not be taken twice.
            if (!(m_options & NoMouseCapture) && !HasCapture())
                CaptureMouse();
            focus();
        }
        return;
    }
    // The toolkit sends this in place of the second press of a quick pair, so fast clicks on an
    // arrow need it to count. On the centre it sets the middle value.
    if (t == wxEVT_LEFT_DCLICK) {
        if (onInc || onDec) {
            press(onInc);
        } else if (inCentre) {
            if (ApplyUserValue(m_mid))
                Redraw();
            focus();
        }
        return;
    }
    if (e.LeftIsDown() && t != wxEVT_LEFT_UP) {
        // RingHover is missing on purpose, because the drag code below keeps it up to date by
        // itself.
        const unsigned five = IncrementHover | IncrementHeld | DecrementHover | DecrementHeld | CentreHover;
        if (!onInc && !onDec && (m_state & five)) {
            m_state &= ~five;
            releaseAll();
            Redraw();
        }
        if (t != wxEVT_MOTION)
            return;
        if (!(m_state & Dragging))
            return;
        if (!TakesInput(*this)) {
            EndGesture();
            return;
        }
        // Rotation: follow the pointer's angular motion around the centre.
        const double a = angle;
        if (dist2 < R2)
            m_state |= RingHover;
        else
            m_state &= ~RingHover;
        // Adds the pointer's turn since the last motion and wraps into 0..360. The seam needs no
        // special case: with the knob at 100 and the pointer going from 350 to 10, 100 - 340 =
        // -240 becomes 120, a turn of 20. The sum is kept unquantised, so slow turns smaller than
        // a step add up.
        double knob = std::fmod(m_knobAngle + (a - m_dragStart), 360);
        if (knob <= 0)
            knob += 360;
        m_knobAngle = knob;
        double v;
        // In the gap the knob is pinned to the end it came from. At 235, a turn of +10 gives 245,
        // direction +1, so it stops at 240 with the minimum; from above 300 it stops at 300 with
        // the maximum. Pinning the angle makes a turn back take effect at once.
        if (knob > 240 && knob < 300) {
            const int dir = RotationDirection(m_dragStart, a);
            if (dir == 0) {
                m_dragStart = a;
                return;
            }
            if (dir > 0) {
                m_knobAngle = 240;
                v = m_min;
            } else {
                m_knobAngle = 300;
                v = m_max;
            }
        } else {
            v = AngleToValue(knob);
        }
        if (ApplyUserValue(v))
            Redraw();
        m_dragStart = a;
        return;
    }
    if (t == wxEVT_LEFT_UP || t == wxEVT_RIGHT_UP) {
        m_state &= ~Dragging;
        if (m_state & (IncrementHeld | DecrementHeld)) {
            releaseAll();
            m_state &= ~(IncrementHeld | DecrementHeld);
            Redraw();
        }
        // With NoMouseCapture none was taken, and ReleaseMouse may only be called by the window
        // that holds the capture.
        if (HasCapture())
            ReleaseMouse();
        if (t == wxEVT_RIGHT_UP)
            e.Skip();
        return;
    }
    if (t == wxEVT_LEAVE_WINDOW) {
        if (m_state & kLookBits) {
            m_state &= ~kLookBits;
            releaseAll();
            Redraw();
        }
        return;
    }
    // The wheel.
    if ((m_options & NoWheel) || e.GetWheelRotation() == 0) {
        // Skipped so that the turn is left to the toolkit's default handling.
        e.Skip();
        return;
    }
    if (dist2 <= R2) {
        // The fallback of 120 keeps a delta of zero from dividing by zero.
        const int delta = e.GetWheelDelta() > 0 ? e.GetWheelDelta() : 120;
        m_wheelRest += e.GetWheelRotation();
        // Fine wheels report parts of a notch, which are gathered: three turns of 50 with delta
        // 120 give 0, 0 and then 1 step with 30 left over. Division truncates towards zero, so
        // both directions behave alike.
        const int n = m_wheelRest / delta;
        m_wheelRest %= delta;
        StepPosition(n);
        m_state &= ~Dragging;
    }
}

void Rotary::OnRepeatAction(RepeatActionEvent& e)
{
    // A parent hidden or disabled in the middle of a held arrow ends it; a
    // repeat queued before the arrow was let go is dropped.
    if (!TakesInput(*this)) {
        EndGesture();
        return;
    }
    // Only repeats are dropped. The first event passes even if the arrow was released before it
    // arrived, so a short click still counts.
    if (e.IsRepeated() && ((e.GetId() == m_incAction.GetId() && m_incAction.GetState() == 0) ||
                           (e.GetId() == m_decAction.GetId() && m_decAction.GetState() == 0)))
        return;
    // The first event adds m_increment in value units, later ones move along the arc. StepPosition
    // redraws by itself, so changed stays false for it.
    bool changed = false;
    if (e.GetId() == m_incAction.GetId()) {
        if (e.IsRepeated())
            StepPosition(+1);
        else
            changed = ApplyUserValue(m_value + m_increment);
    } else if (e.GetId() == m_decAction.GetId()) {
        if (e.IsRepeated())
            StepPosition(-1);
        else
            changed = ApplyUserValue(m_value - m_increment);
    }
    if (changed)
        Redraw();
}

void Rotary::OnKeyDown(wxKeyEvent& e)
{
    // Left and Right turn the knob; Up and Down move on.
    if (NavigateByKey(*this, e, kNavigateByUpDown))
        return;
    switch (e.GetKeyCode()) {
    case WXK_LEFT:
        // A key held down keeps sending key-down events; the bit lets only the first start the
        // action, which then repeats at its own pace.
        if (!(m_state & DecrementHeld)) {
            m_state |= DecrementHeld;
            m_decAction.Press();
        }
        return;
    case WXK_RIGHT:
        if (!(m_state & IncrementHeld)) {
            m_state |= IncrementHeld;
            m_incAction.Press();
        }
        return;
    default: e.Skip();
    }
}

void Rotary::OnKeyUp(wxKeyEvent& e)
{
    const int code = e.GetKeyCode();
    if (code == WXK_LEFT || code == WXK_RIGHT) {
        const unsigned bit = code == WXK_LEFT ? DecrementHeld : IncrementHeld;
        // The bit may be gone already, for instance after EndGesture; then there is nothing left
        // to release.
        if (m_state & bit) {
            (code == WXK_LEFT ? m_decAction : m_incAction).Release();
            m_state &= ~bit;
            Redraw();
        }
        return;
    }
    e.Skip();
}
