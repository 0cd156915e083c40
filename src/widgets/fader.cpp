/*
 * Keeps one number that the cap, the arrows, the wheel, the keys and the value box all change.
 * They lead to SetValueAndNotify, which clamps and stores it, rewrites the box and queues an
 * EVT_FADER; SetValue does the same without the event. A law object converts between values and
 * positions along the travel. LayoutFader fills m_geo, which hit tests and drags read, so it runs
 * again when size, style, label, precision or font limit change. The bits of m_input carry a
 * gesture from one mouse event to the next until the button is released or EndGesture clears them.
 */
#include "widgets/fader.h"

#include <algorithm>
#include <iterator>
#include <charconv>
#include <climits>
#include <cmath>

#include <wx/dcbuffer.h>

#include "widgets/drawing.h"
#include "widgets/focus.h"
#include "widgets/gesture.h"
#include "widgets/resprov.h"
#include "widgets/valuebox.h"

wxIMPLEMENT_DYNAMIC_CLASS(FaderEvent, wxCommandEvent);
wxDEFINE_EVENT(EVT_FADER, FaderEvent);

namespace {
// Bounds the length of the default mark list, however wide the range is.
constexpr unsigned kMostDefaultSteps = 10000;
}  // namespace

ScaleMarkList DefaultFaderMarks(double min, double max, int n)
{
    ScaleMarkList marks;
    if (!std::isfinite(min) || !std::isfinite(max) || max < min)
        return marks;
    auto add = [&marks](double v) {
        // Rounding far from 0 can give the same value twice: keep the first.
        if (!marks.empty() && !(v > marks.back().value))
            return;
        // One decimal, '.' whatever the locale (as wxString::FromCDouble
        // writes it, at a fraction of the cost for thousands of marks).
        char text[64];
        // 64 characters hold any value of ordinary size; for a longer one to_chars reports an
        // error and the slower formatting is used.
        const auto [end, error] = std::to_chars(text, text + sizeof text, v, std::chars_format::fixed, 1);
        marks.push_back(ScaleMark{v, 0,
                                  error == std::errc() ? wxString::FromAscii(text, size_t(end - text))
                                                       : wxString::FromCDouble(v, 1)});
    };
    // No steps or an empty range leaves a single mark at min, which also keeps the division below
    // away from zero.
    if (n <= 0 || max == min) {
        add(min);
        return marks;
    }
    const unsigned steps = unsigned(n);
    // Rounds up, so the cap holds: 25000 steps give k = 3 and a mark at every third step.
    const unsigned k = steps > kMostDefaultSteps ? (steps + kMostDefaultSteps - 1) / kMostDefaultSteps : 1;
    const double step = (max - min) / double(steps);
    marks.reserve(steps / k + 2);
    // Each value from min by multiplication, so no rounding accumulates.
    for (unsigned i = 0; i < steps; i += k)
        add(min + double(i) * step);
    // The stride can miss the upper end, so max is added by itself; `add` drops it if the last
    // mark already has that value.
    add(max);
    return marks;
}

ScaleMarkList DefaultFaderMarks(double min, double max)
{
    if (!std::isfinite(min) || !std::isfinite(max) || max < min)
        return ScaleMarkList();
    // One step for each ten units: 0 to 100 gives 10 steps, 0 to 5 gives none and so one mark. The
    // limit is tested before the cast because a double too large for int has no defined
    // conversion.
    const double tens = (max - min) / 10;
    return DefaultFaderMarks(min, max, tens >= double(INT_MAX) ? INT_MAX : int(tens));
}

VertFader::VertFader(wxWindow* parent, wxWindowID id, double min, double def, double max, int lawType,
                     const wxString& label, const wxPoint& pos, const wxSize& size)
    : m_typing(
          *this,
          [this](double v) {
              // A typed number takes the same path as a drag. False means nothing was stored: the
              // number was not finite or, once clamped, equal to the present value.
              if (!SetValueAndNotify(v))
                  return false;
              Redraw();
              return true;
          },
          [this] { return ValueText(); }),
      m_titleFont(ResProv::GetFont(3)),
      m_valueFont(ResProv::GetFont(1)),
      m_scaleFont(ResProv::GetFont(1)),
      m_upAction(this),
      m_downAction(this)
{
    Create(parent, id, min, def, max, lawType, label, pos, size);
}

VertFader::~VertFader()
{
    // A fader destroyed in the middle of a drag gives the pointer back.
    ReleaseGesture(*this, {&m_upAction, &m_downAction});
}

void VertFader::EndGesture()
{
    // Gives back the pointer and the two arrow actions first; the flags that follow are only the
    // fader's own record of them.
    ReleaseGesture(*this, {&m_upAction, &m_downAction});
    // Read before the flags are cleared, since a repaint is needed only if a gesture or highlight
    // was there to wipe away.
    const bool flags = (m_input & (kDragging | kTouch | kGrabbed | kSlideGrab)) || AnyHover();
    m_input &= ~(kDragging | kTouch | kGrabbed | kSlideGrab);
    m_hoverUp = m_upPressed = m_hoverDown = m_downPressed = m_hoverThumb = false;
    if (flags && IsShownOnScreen())
        Refresh();
}

void VertFader::DoEnable(bool enable)
{
    wxControl::DoEnable(enable);
    if (!enable)
        EndGesture();
}

bool VertFader::Show(bool show)
{
    // The gesture ends while the window is still shown, before the base class hides it.
    if (!show)
        EndGesture();
    return wxControl::Show(show);
}

void VertFader::OnKillFocus(wxFocusEvent& event)
{
    EndGesture();
    event.Skip();
}

bool VertFader::Create(wxWindow* parent, wxWindowID id, double min, double def, double max, int lawType,
                       const wxString& label, const wxPoint& pos, const wxSize& size)
{
    // With this style the toolkit does not erase the background before a paint event, so the paint
    // handler has to cover the whole client area.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    if (!wxControl::Create(parent, id, pos, size, wxBORDER_NONE | wxWANTS_CHARS, wxDefaultValidator,
                           "VertFader"))
        return false;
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
    // The fader starts at its default: 12 in a range of 0 to 10 becomes 10, and a default that is
    // not finite becomes the minimum.
    m_value = m_default = std::isfinite(def) ? std::clamp(def, m_min, m_max) : m_min;
    // Created from the range and default as corrected above. With no law at all, RowOfValue places
    // the cap at the bottom and StepPosition does nothing.
    if (Law* law = Law::Create(lawType, m_min, m_default, m_max))
        m_law.reset(law);
    m_marks = DefaultFaderMarks(m_min, m_max);
    // No size event has come yet, so the requested size, or the best size where none is given,
    // serves for the first layout.
    m_clientWidth = size.x > 0 ? size.x : DoGetBestSize().x;
    m_clientHeight = size.y > 0 ? size.y : DoGetBestSize().y;
    // Has to come before the value box is created, which takes its rectangle and font from this
    // layout.
    LayoutFader();
    m_valueBox = m_typing.Create(m_geo.box);
    m_valueBox->SetFont(m_valueFont);
    Bind(wxEVT_SIZE, &VertFader::OnSize, this);
    Bind(wxEVT_PAINT, &VertFader::OnPaint, this);
    Bind(wxEVT_SYS_COLOUR_CHANGED, [this](wxSysColourChangedEvent& event) {
        m_defaultAttributes.Clear();
        event.Skip();
    });
    Bind(wxEVT_MOUSE_CAPTURE_LOST, &VertFader::OnCaptureLost, this);
    Bind(wxEVT_KILL_FOCUS, &VertFader::OnKillFocus, this);
    RepaintOnFocusChange(*this);
    Bind(wxEVT_CONTEXT_MENU, &VertFader::OnContextMenu, this);
    SetInitialSize(size);
    // The flag keeps the handlers from being bound twice. Painting, sizing and the context menu
    // are bound above, apart from these, so they go on working while the fader is locked.
    if (!(m_input & kConnected))
        ConnectInput();
    return true;
}

wxSize VertFader::DoGetBestSize() const
{
    // The extra 20 pixels are the strip LayoutFader sets aside for labels, so the body is 40 wide
    // either way.
    return wxSize((m_style & FADER_NO_LABELS) ? 40 : 60, 350);
}

void VertFader::ConnectInput()
{
    Bind(wxEVT_KEY_DOWN, &VertFader::OnKeyDown, this);
    Bind(wxEVT_KEY_UP, &VertFader::OnKeyUp, this);
    Bind(EVT_REPEAT_ACTION, &VertFader::OnRepeat, this);
    for (const wxEventTypeTag<wxMouseEvent>& t :
         {wxEVT_MOTION, wxEVT_LEFT_DOWN, wxEVT_LEFT_DCLICK, wxEVT_LEFT_UP, wxEVT_RIGHT_UP, wxEVT_LEAVE_WINDOW,
          wxEVT_MOUSEWHEEL})
        Bind(t, &VertFader::OnMouse, this);
    m_input |= kConnected;
}

void VertFader::DisconnectInput()
{
    // Has to name the same events and handlers as ConnectInput: one left out here would still
    // reach a locked fader and be bound a second time on unlocking.
    Unbind(wxEVT_KEY_DOWN, &VertFader::OnKeyDown, this);
    Unbind(wxEVT_KEY_UP, &VertFader::OnKeyUp, this);
    Unbind(EVT_REPEAT_ACTION, &VertFader::OnRepeat, this);
    for (const wxEventTypeTag<wxMouseEvent>& t :
         {wxEVT_MOTION, wxEVT_LEFT_DOWN, wxEVT_LEFT_DCLICK, wxEVT_LEFT_UP, wxEVT_RIGHT_UP, wxEVT_LEAVE_WINDOW,
          wxEVT_MOUSEWHEEL})
        Unbind(t, &VertFader::OnMouse, this);
    m_input &= ~kConnected;
}

// --- values --------------------------------------------------------------------

wxString VertFader::ValueText() const
{
    // The value box is filled from this text, so a locked fader whose value is not to be shown has
    // an empty box.
    if (IsLocked() && !IsValueShown())
        return wxString();
    return wxString::FromCDouble(m_value, m_precision);
}

std::vector<ShownText> VertFader::ShownTexts() const
{
    std::vector<ShownText> out;
    const Geometry& g = m_geo;
    if (!GetLabel().empty())
        out.push_back({ShownText::kDrawn, GetLabel(),
                       wxRect(g.offsetX, g.title.y, g.bodyWidth, g.box.y - g.title.y), m_titleFont});
    AddRangeEnds(out, m_valueBox, m_min, m_max, m_precision);
    return out;
}

void VertFader::SetValue(double v)
{
    if (!std::isfinite(v))
        return;
    v = std::clamp(v, m_min, m_max);
    if (v == m_value)
        return;
    m_value = v;
    // ChangeValue, unlike SetValue of a text control, sends no text event, so the box does not
    // report this as typing.
    if (m_valueBox)
        m_valueBox->ChangeValue(ValueText());
    if (IsShownOnScreen())
        Refresh();
}

bool VertFader::SetValueAndNotify(double v)
{
    if (!StoreAndNotify(v))
        return false;
    // Paints the box at once rather than at the next paint event, so the number keeps up with a
    // drag.
    if (m_valueBox)
        m_valueBox->Update();
    return true;
}

bool VertFader::StoreAndNotify(double v)
{
    if (!std::isfinite(v))
        return false;
    // Clamped before the comparison: with a maximum of 10 and the fader already there, 12 becomes
    // 10 and no event is sent.
    v = std::clamp(v, m_min, m_max);
    if (v == m_value)
        return false;
    m_value = v;
    if (m_valueBox)
        m_valueBox->ChangeValue(ValueText());
    FaderEvent ev(EVT_FADER, GetId(), m_value);
    ev.SetEventObject(this);
    // The event is copied into a queue and handled after the current input handler has returned.
    // It carries its own value, since the fader may have moved on by then. The cap is not redrawn
    // here; callers do that when true comes back.
    GetEventHandler()->AddPendingEvent(ev);
    return true;
}

void VertFader::ResetValue()
{
    if (SetValueAndNotify(m_default))
        Refresh();
}

void VertFader::SetLocked(bool locked)
{
    // The lock state is set first because ValueText reads it.
    WidgetLocker::SetLocked(locked);
    if (locked) {
        // The gesture has to end before the handlers are unbound: the button's release would no
        // longer reach OnMouse, and the fader would keep the pointer.
        EndGesture();
        if (m_input & kConnected)
            DisconnectInput();
    } else if (!(m_input & kConnected)) {
        ConnectInput();
    }
    m_typing.SetLocked(locked);
}

void VertFader::SetPrecision(int n)
{
    m_precision = std::clamp(n, 0, 15);
    if (m_valueBox)
        m_valueBox->ChangeValue(ValueText());
    // The box's width follows the widest value.
    LayoutFader();
    PlaceValueBox();
}

bool VertFader::SetLaw(int type)
{
    // A type that yields no law leaves the old one in use. The value itself is not changed.
    Law* law = Law::Create(type, m_min, m_default, m_max);
    if (!law)
        return false;
    m_law.reset(law);
    return true;
}

void VertFader::SetLabel(const wxString& label)
{
    wxControl::SetLabel(label);
    LayoutFader();
    Refresh();
}

bool VertFader::Enable(bool enable)
{
    const bool changed = wxControl::Enable(enable);
    if (changed)
        Refresh();
    return changed;
}

void VertFader::SetStyle(int style)
{
    m_style = style;
    // The best width depends on FADER_NO_LABELS, so the size the toolkit remembers is no longer
    // right.
    InvalidateBestSize();
    LayoutFader();
    Refresh();
    PlaceValueBox();
}

void VertFader::SetValueFontLimit(int pixels)
{
    if (pixels == m_valueFontLimit)
        return;
    // Zero or less means no limit; LayoutFader tests for that.
    m_valueFontLimit = pixels;
    LayoutFader();
    Refresh();
    PlaceValueBox();
}

int VertFader::RowOfValue(double v) const
{
    const Geometry& g = m_geo;
    if (!m_law)
        return g.travelTop + g.travelLength;
    // Position 1 is the top of the travel and 0 the bottom: with a top of 102, a length of 183 and
    // p = 0.25 the row is 102 + 137 = 239.
    const double p = m_law->ToPosition(v);
    return g.travelTop + int((1.0 - p) * g.travelLength);
}

double VertFader::ValueOfRow(int y, int grab) const
{
    // A travel without length maps nothing: the value stays.
    if (m_geo.travelLength <= 0)
        return m_value;
    if (!m_law)
        return std::clamp(0.0, m_min, m_max);
    // `grab` takes out the distance between the pointer and the cap's centre. Rows beyond the
    // travel give positions below 0 or above 1; StoreAndNotify clamps the value that results.
    const double p = 1.0 - double(y - grab - m_geo.travelTop) / m_geo.travelLength;
    return m_law->ToValue(p);
}

void VertFader::StepPosition(int n)
{
    if (!m_law || n == 0)
        return;
    // Steps are taken in position, not in value: each moves the cap equally far along the travel,
    // and the law decides how much the value changes.
    const double p = m_law->ToPosition(m_value) + n / m_coarseSteps;
    if (SetValueAndNotify(m_law->ToValue(p)))
        Redraw();
}

// --- layout ----------------------------------------------------------------------

void VertFader::LayoutFader()
{
    // Everything follows from the client size, top to bottom. The numbers in the comments below
    // are for 60 by 350 with labels on the right, which gives B = 40 and X = 0.
    Geometry& g = m_geo;
    const int W = m_clientWidth, H = m_clientHeight;
    const int B = (m_style & FADER_NO_LABELS) ? std::max(W, 0) : std::max(W - 20, 0);
    const int X = (m_style & FADER_SCALE_LEFT) ? 20 : 0;
    g.bodyWidth = B;
    g.offsetX = X;
    // The title's font is at most 12 and its top is 12 less the font, so a smaller title starts
    // lower and stays close to the box at row 16.
    g.titleFont = std::min(B / 4 + 4, 12);
    g.valueFont = std::min(B / 10 + 6, H / 40 + 6);
    if (g.valueFont > 12)
        g.valueFont = 13;
    if (m_valueFontLimit > 0)
        g.valueFont = std::min(g.valueFont, m_valueFontLimit);
    g.scaleFont = std::min(std::min(H / 75 + 4, 11), B / 7 + 4);
    // Made from the theme's fonts each time: the toolkit does not bring a
    // font it shrank back to the size asked for (a fader laid out small on
    // a hidden page would keep too small a text).
    m_titleFont = ResProv::GetFont(3);
    m_valueFont = ResProv::GetFont(1);
    m_scaleFont = ResProv::GetFont(1);
    m_titleFont.SetPixelSize(wxSize(0, std::max(g.titleFont, 1)));
    m_valueFont.SetPixelSize(wxSize(0, std::max(g.valueFont, 1)));
    m_scaleFont.SetPixelSize(wxSize(0, std::max(g.scaleFont, 1)));

    wxClientDC dc(this);
    dc.SetFont(m_titleFont);
    const int titleWidth = GetLabel().empty() ? 0 : dc.GetTextExtent(GetLabel()).x;
    g.title = wxPoint((B - titleWidth) / 2 + X, 12 - g.titleFont);

    int boxW = B * 19 / 20;
    if (boxW > 69)
        boxW = 70;
    // The arrows keep the box's own width; the box itself is widened, up to
    // the fader's whole width, to the widest value it shows (either end of
    // the range) with the field's padding: a toolkit that pads its fields
    // widely would cut "-80.0" in a 60-pixel fader. Where even the whole
    // width is too narrow, the value's font is made smaller (down to 6
    // pixels) until the values fit.
    const int arrowLimit = boxW;
    auto widest = [&] {
        dc.SetFont(m_valueFont);
        int need = 0;
        for (double v : {m_min, m_max})
            need = std::max(need, dc.GetTextExtent(wxString::FromCDouble(v, m_precision)).x +
                                      TextFieldChromeWidth());
        return need;
    };
    int need = widest();
    // Each round takes one pixel off the font and measures again; the floor of 6 ends the loop
    // even if the text still does not fit.
    while (need > std::max(W, boxW) && g.valueFont > 6) {
        --g.valueFont;
        m_valueFont.SetPixelSize(wxSize(0, g.valueFont));
        need = widest();
    }
    // The box may reach beyond the body into the label strip: a need of 52 gives a width of 52,
    // and the centred start of -6 is clamped to 0. With the scale on the left, 14 is clamped to 8,
    // so the box ends at the right edge.
    const int wide = std::min(std::max(boxW, need), std::max(W, boxW));
    const int boxX = std::clamp((B - wide) / 2 + X, 0, std::max(W - wide, 0));
    g.box = wxRect(wide > boxW ? boxX : (B - boxW) / 2 + X, 16, wide, g.valueFont + 8);
    boxW = arrowLimit;

    // The arrows are 38 pixels square here. Row 39 clears the value box, whose font of at most 13
    // plus 8 ends it by row 37.
    int a = std::min(boxW, H / 8);
    if (a > 39)
        a = 40;
    a = std::max(a, 0);
    g.up = wxRect((B - a) / 2 + X, 39, a, a);
    g.down = wxRect((B - a) / 2 + X, H - a, a, a);

    const int t = std::max(std::min(7 * B / 10, H / 15), 0);
    int thumbW, thumbH;
    // Large faders get a cap of fixed size; below that it scales, 7 high for 4 wide. Here t = 23
    // gives a cap of 23 by 40 and a slot 4 wide.
    if (t > 35) {
        thumbW = 36;
        thumbH = 63;
        g.thumbHalf = 31;
        g.slotWidth = 5;
    } else {
        thumbW = t;
        thumbH = 7 * t / 4;
        g.thumbHalf = thumbH / 2;
        g.slotWidth = std::min(t / 5, 5);
    }
    g.thumb = wxRect((B - thumbW) / 2 + X, g.thumb.y, thumbW, thumbH);
    const int s = g.slotWidth;
    // Half a cap and 2 pixels are kept free at both ends so that the cap never covers an arrow.
    // Here the track starts at 99 and is 191 high; its travel runs from row 102 for 183 rows, so
    // the lowest cap ends near row 305 and the down arrow begins at 312.
    const int top = 39 + a + g.thumbHalf + 2;
    g.track = wxRect((B - s) / 2 + X, top, s, std::max((H - a) - g.thumbHalf - 2 - top, 0));
    g.tickWidth = (m_style & FADER_WIDE_TICKS) ? B : int(1.3 * thumbW);
    g.tickX = (B - g.tickWidth) / 2 + X;
    g.travelLength = std::max(g.track.height - 2 * s, 0);
    g.travelTop = s + g.track.y - 1;
    g.labelX = (m_style & FADER_SCALE_LEFT) ? g.tickX - 2 : g.tickX + g.tickWidth + 2;
    // Hit tests before the first paint use the value's row as well.
    g.thumb.y = RowOfValue(m_value) - thumbH / 2;
    // The widest label that can be drawn (only those the spacing keeps are
    // measured: a wide range has thousands of default marks).
    m_labelWidth = 0;
    if (!(m_style & FADER_NO_LABELS)) {
        dc.SetFont(m_scaleFont);
        for (size_t i : SpacedMarks(
                 m_marks, [this](double v) { return RowOfValue(v); }, g.scaleFont + 1, true))
            m_labelWidth = std::max(m_labelWidth, dc.GetTextExtent(m_marks[i].label).x);
    }
}

void VertFader::PlaceValueBox()
{
    // A layout change can come before Create has made the box.
    if (!m_valueBox)
        return;
    m_valueBox->SetFont(m_valueFont);
    m_valueBox->SetSize(m_geo.box, wxSIZE_AUTO);
}

void VertFader::OnSize(wxSizeEvent& event)
{
    // The real client size replaces the one Create assumed.
    const wxSize sz = GetClientSize();
    m_clientWidth = sz.x;
    m_clientHeight = sz.y;
    LayoutFader();
    PlaceValueBox();
    Refresh();
    event.Skip();
}

// --- input -----------------------------------------------------------------------

namespace {
bool Inside(const wxRect& r, int x, int y)
{
    // Right and bottom edges count as inside: x = 10 with width 5 accepts 10 to 15. An arrow or
    // cap that shrank to nothing cannot be hit.
    return r.width > 0 && r.height > 0 && x >= r.x && x <= r.x + r.width && y >= r.y && y <= r.y + r.height;
}
}  // namespace

void VertFader::Grab(int y, bool slide)
{
    // Remembers where on the cap it was taken: a cap at row 82, 40 high, pressed at row 110 gives
    // 110 - 82 - 20 = 8. ValueOfRow subtracts this, so the cap does not jump to centre itself
    // under the pointer.
    m_grabOffset = y - m_geo.thumb.y - m_geo.thumb.height / 2;
    m_input |= kDragging | kGrabbed;
    if (slide)
        m_input |= kSlideGrab;
    else
        m_input &= ~kSlideGrab;
}

void VertFader::OnMouse(wxMouseEvent& e)
{
    // The branches below are tried in order and each returns, so their order decides which one
    // takes an event that fits several.
    const wxEventType t = e.GetEventType();
    const int x = e.GetX(), y = e.GetY();
    const Geometry& g = m_geo;
    const bool inUp = Inside(g.up, x, y), inDown = Inside(g.down, x, y), inThumb = Inside(g.thumb, x, y);
    auto focus = [this] {
        if (!HasFocus())
            SetFocus();
    };
    // The drag step; false when the event is ignored entirely.
    auto drag = [&]() -> bool {
        if (!(m_input & kDragging))
            return true;
        const int h = g.thumb.height / 2, gr = m_grabOffset;
        // A cap caught by sliding onto it near its edge does not follow the pointer back out over
        // that edge. With h = 20, a grab offset of 14 to 21 ignores downward moves and -20 to -14
        // upward ones. False also leaves m_lastY alone, so the direction is judged from the last
        // row accepted.
        if (m_input & kSlideGrab) {
            if ((gr >= h - 6 && gr <= h + 1 && y > m_lastY) || (gr >= -h && gr <= 6 - h && y < m_lastY))
                return false;
        }
        // Sliding sideways off the cap stops these drags, while a cap taken by a press keeps
        // following. kGrabbed stays set, so coming back over the cap does not take it again during
        // the same hold.
        if ((m_input & (kTouch | kSlideGrab)) && (x < g.thumb.x || x > g.thumb.x + g.thumb.width)) {
            m_input &= ~kDragging;
            return true;
        }
        if (t == wxEVT_MOTION && e.ButtonIsDown(wxMOUSE_BTN_ANY)) {
            // The fader may have been hidden or disabled since the drag began.
            if (!TakesInput(*this)) {
                EndGesture();
                return true;
            }
            if (SetValueAndNotify(ValueOfRow(y, gr)))
                Redraw();
        }
        return true;
    };

    // Motion without a button only moves the highlight, and repaints only when the highlight
    // changes.
    if (t == wxEVT_MOTION && !e.ButtonIsDown(wxMOUSE_BTN_ANY)) {
        if (inUp) {
            if (!m_hoverUp) {
                m_hoverUp = true;
                m_hoverDown = m_hoverThumb = false;
                Redraw();
            }
        } else if (inDown) {
            if (!m_hoverDown) {
                m_hoverDown = true;
                m_hoverUp = m_hoverThumb = false;
                Redraw();
            }
        } else if (inThumb) {
            if (!m_hoverThumb) {
                m_hoverThumb = true;
                m_hoverUp = m_hoverDown = false;
                Redraw();
            }
        } else if (AnyHover()) {
            m_hoverUp = m_upPressed = m_hoverDown = m_downPressed = m_hoverThumb = false;
            Redraw();
        }
        m_lastY = y;
        return;
    }
    // The second press of two quick clicks arrives as a double click, so on an arrow it counts as
    // a press; otherwise fast clicking would lose steps.
    if (t == wxEVT_LEFT_DOWN || (t == wxEVT_LEFT_DCLICK && (inUp || inDown))) {
        if (inUp) {
            if (!m_upPressed) {
                m_upPressed = true;
                // Pressing only starts the action; the value changes in OnRepeat when its event
                // arrives.
                m_upAction.Press();
                focus();
            }
        } else if (inDown) {
            if (!m_downPressed) {
                m_downPressed = true;
                m_downAction.Press();
                focus();
            }
        } else {
            if (inThumb) {
                Grab(y, false);
                // Capture keeps the drag going when the pointer leaves the window.
                if (!(m_style & FADER_NO_CAPTURE) && !HasCapture())
                    CaptureMouse();
            }
            focus();
        }
        if (drag())
            m_lastY = y;
        return;
    }
    if (t == wxEVT_LEFT_DCLICK) {
        if (inThumb) {
            if (SetValueAndNotify(m_default))
                Redraw();
            focus();
        }
        m_lastY = y;
        return;
    }
    // Whatever else arrives while the left button is held ends here, so a wheel turn during a drag
    // steps nothing.
    if (e.LeftIsDown() && t != wxEVT_LEFT_UP) {
        if (!inUp && !inDown) {
            if ((m_input & (kTouch | kGrabbed)) || !inThumb) {
                // The pointer was dragged off a held arrow: the arrow is let go, and its repeating
                // ends.
                if (m_hoverUp || m_upPressed || m_hoverDown || m_downPressed) {
                    m_hoverUp = m_upPressed = m_hoverDown = m_downPressed = false;
                    m_upAction.Release();
                    m_downAction.Release();
                    Redraw();
                }
            } else {
                // The button went down elsewhere and the pointer has now reached the cap, so the
                // cap is taken in passing, without capture.
                Grab(y, true);
                focus();
            }
        }
        if (drag())
            m_lastY = y;
        return;
    }
    if (t == wxEVT_LEFT_UP || t == wxEVT_RIGHT_UP) {
        m_input &= ~(kDragging | kTouch | kGrabbed | kSlideGrab);
        // Asked first because releasing a pointer that is not captured is an error in the toolkit.
        if (HasCapture())
            ReleaseMouse();
        if (!inThumb && m_hoverThumb) {
            m_hoverThumb = false;
            Redraw();
        }
        if (m_upPressed || m_downPressed) {
            m_upAction.Release();
            m_downAction.Release();
            m_upPressed = m_downPressed = false;
            Redraw();
        }
        // The toolkit makes the context menu event from an unhandled right release, so this one is
        // passed on.
        if (t == wxEVT_RIGHT_UP)
            e.Skip();
        m_lastY = y;
        return;
    }
    if (t == wxEVT_LEAVE_WINDOW) {
        if (AnyHover()) {
            m_upAction.Release();
            m_downAction.Release();
            m_hoverUp = m_upPressed = m_hoverDown = m_downPressed = m_hoverThumb = false;
            Redraw();
        }
        if ((m_style & FADER_NO_CAPTURE) || (m_input & kSlideGrab)) {
            m_input &= ~(kDragging | kTouch | kGrabbed | kSlideGrab);
            if (HasCapture())
                ReleaseMouse();
        }
        m_lastY = y;
        return;
    }
    if (t == wxEVT_MOUSEWHEEL) {
        if ((m_style & FADER_NO_WHEEL) || e.GetWheelRotation() == 0) {
            e.Skip();
            return;
        }
        if (x >= 0 && x <= m_clientWidth && y >= 0 && y <= m_clientHeight) {
            const int delta = e.GetWheelDelta() > 0 ? e.GetWheelDelta() : 120;
            // Fine wheels send fractions of a notch, which add up here: with a delta of 120, three
            // turns of 40 make one step. The remainder keeps its sign, so -150 gives one step down
            // and leaves -30.
            m_wheelRest += e.GetWheelRotation();
            const int steps = m_wheelRest / delta;
            m_wheelRest %= delta;
            StepPosition(steps);
            m_input &= ~kDragging;
            m_lastY = y;
        }
        return;
    }
    e.Skip();
}

void VertFader::OnCaptureLost(wxMouseCaptureLostEvent&)
{
    // The capture is already gone, so only the flags are cleared and ReleaseMouse is not called.
    m_input &= ~(kDragging | kTouch | kGrabbed | kSlideGrab);
    Refresh();
}

void VertFader::OnKeyDown(wxKeyEvent& e)
{
    // Up and Down move the fader; Left and Right move on.
    if (NavigateByKey(*this, e, kNavigateByLeftRight))
        return;
    switch (e.GetKeyCode()) {
    case WXK_UP:
        // A held key sends further key-down events; only the first presses the action, which then
        // does its own repeating.
        if (!m_upPressed) {
            m_upPressed = true;
            m_upAction.Press();
        }
        return;
    case WXK_DOWN:
        if (!m_downPressed) {
            m_downPressed = true;
            m_downAction.Press();
        }
        return;
    default: e.Skip();
    }
}

void VertFader::OnKeyUp(wxKeyEvent& e)
{
    if (e.GetKeyCode() == WXK_UP && m_upPressed) {
        m_upAction.Release();
        m_upPressed = false;
        Redraw();
    } else if (e.GetKeyCode() == WXK_DOWN && m_downPressed) {
        m_downAction.Release();
        m_downPressed = false;
        Redraw();
    } else {
        e.Skip();
    }
}

void VertFader::OnContextMenu(wxContextMenuEvent& e)
{
    // Returning without Skip ends the event here, so a locked fader offers no menu to its parents
    // either.
    if (IsLocked())
        return;
    // A click on the value box is passed on as one on the fader, so a handler further up finds the
    // control it knows.
    if (e.GetEventObject() == m_valueBox)
        e.SetEventObject(this);
    e.Skip();
}

void VertFader::OnRepeat(RepeatActionEvent& e)
{
    // A parent hidden or disabled in the middle of a held arrow ends it; a
    // repeat queued before the arrow was let go is dropped.
    if (!TakesInput(*this)) {
        EndGesture();
        return;
    }
    if (e.IsRepeated() && ((e.GetId() == m_upAction.GetId() && m_upAction.GetState() == 0) ||
                           (e.GetId() == m_downAction.GetId() && m_downAction.GetState() == 0)))
        return;
    bool changed = false;
    if (e.GetId() == m_upAction.GetId()) {
        // The first event of a press moves the value by m_fineStep; those that follow while it is
        // held move by position. At the end of the range clamping leaves the value as it was, and
        // no event goes out.
        if (e.IsRepeated())
            StepPosition(+1);
        else
            changed = SetValueAndNotify(m_value + m_fineStep);
    } else if (e.GetId() == m_downAction.GetId()) {
        if (e.IsRepeated())
            StepPosition(-1);
        else
            changed = SetValueAndNotify(m_value - m_fineStep);
    }
    // Only the fine step needs this, since StepPosition redraws by itself.
    if (changed)
        Redraw();
}
