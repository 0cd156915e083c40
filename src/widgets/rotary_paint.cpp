// The knob's drawing: its background (ring, scale, caption) drawn once for
// each look, then the arrow buttons, the value arc from a picture shared by
// all knobs, and the knob with its marker.
#include "widgets/rotary.h"

#include <algorithm>
#include <cmath>

#include <wx/dcbuffer.h>
#include <wx/dcmemory.h>

#include "widgets/drawing.h"
#include "widgets/paintcache.h"
#include "widgets/resprov.h"

namespace {

// What a value arc's picture is drawn from.
struct ArcKey {
    int radius, inner;
    double start, end;
    wxUint32 colour;
    // Compared member by member and exactly, so knobs share a picture only when radii, angles and
    // colour all agree. With the colour in the key, a changed theme colour gets a new picture, not
    // the old one.
    bool operator==(const ArcKey&) const = default;
};

// The value arcs drawn lately, shared by all knobs. Making one (a bitmap,
// two memory DCs and a mask) was a good part of a knob's paint, and a page
// repainted for another device and back, or for hover and focus, draws the
// same arcs again. At most kArcsKept (a few pages' knobs at two values) are
// kept, the least recently drawn going first.
constexpr size_t kArcsKept = 64;
SharedPictures<ArcKey>& Arcs()
{
    static SharedPictures<ArcKey> arcs(kArcsKept);
    return arcs;
}

// The ring sector from `start` to `end` degrees between radii `inner` and
// `radius`, in `colour`, on a 2 radius square whose other pixels are masked.
wxBitmap MakeArc(const ArcKey& k, const wxColour& colour)
{
    const int r = k.radius;
    wxBitmap bmp(2 * r, 2 * r);
    if (!bmp.IsOk())
        return bmp;
    wxMemoryDC mem(bmp);
    mem.SetBackground(*wxBLACK_BRUSH);
    mem.Clear();
    mem.SetPen(*wxTRANSPARENT_PEN);
    mem.SetBrush(*wxWHITE_BRUSH);
    // White marks what will show and black what will not. The sector runs counter-clockwise from
    // start to end, in degrees from three o'clock, and the black disc drawn after it cuts it down
    // to a ring.
    mem.DrawEllipticArc(0, 0, 2 * r, 2 * r, k.start, k.end);
    mem.SetBrush(*wxBLACK_BRUSH);
    if (k.inner > 0)
        mem.DrawCircle(r, r, k.inner);
    mem.SelectObject(wxNullBitmap);
    // The mask must be taken from the black and white drawing before the fill below paints over
    // it, and with the bitmap out of the DC, as a selected bitmap cannot be relied on here.
    wxMask* mask = new wxMask(bmp, *wxBLACK);
    mem.SelectObject(bmp);
    mem.SetBackground(wxBrush(colour));
    mem.Clear();
    mem.SelectObject(wxNullBitmap);
    // The bitmap owns the mask from here on, so it is not deleted.
    bmp.SetMask(mask);
    return bmp;
}

}  // namespace

void Rotary::OnPaint(wxPaintEvent&)
{
    // Drawn through a buffer where the platform has none of its own, so the background and the
    // layers over it appear in one step.
    wxAutoBufferedPaintDC dc(this);
    Render(dc);
}

// An immediate repaint after input (a client DC outside a paint event is
// unreliable on some toolkit ports).
void Rotary::Redraw()
{
    // No erase is asked for, since Render covers the whole area itself; Update then has the paint
    // done before this returns.
    Refresh(false);
    Update();
}

// Draws what does not depend on the value, focus or pointer. Render notices a changed size by
// itself, but a change to the label, marks, options or colours used here shows only once
// BackgroundStale is set.
void Rotary::RenderBackground()
{
    // A bitmap needs at least one pixel each way.
    const int W = std::max(m_width, 1), H = std::max(m_height, 1);
    m_background = std::make_unique<wxBitmap>(W, H);
    wxMemoryDC dc(*m_background);
    const Geometry& g = m_geo;
    dc.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
    dc.SetTextForeground(ResProv::GetDarkColour(kRoleText));
    dc.SetBackground(wxBrush(GetBackgroundColour()));
    dc.Clear();
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.SetBrush(wxBrush(ResProv::GetMediumColour(kRoleWidgetBackground)));
    dc.DrawRoundedRectangle(g.captionBox, 6);
    dc.DrawRoundedRectangle(g.buttonBand, 6);
    const int cx = g.centre.x, cy = g.centre.y;
    if (g.scaleRadius > 0)
        dc.DrawCircle(cx, cy, g.scaleRadius);
    if (!GetLabel().empty()) {
        dc.SetFont(m_captionFont);
        dc.DrawText(GetLabel(), g.caption);
    }
    for (const auto& [r, image] :
         {std::make_pair(g.decrement, int(kImageLeft)), std::make_pair(g.increment, int(kImageRight))}) {
        if (r.width <= 0 || r.height <= 0)
            continue;
        DrawWidgetBody(dc, r.x, r.y, r.width, r.height, ResProv::GetLightColour(kRoleWidgetBody),
                       ResProv::GetMediumColour(kRoleWidgetBody), ResProv::GetDarkColour(kRoleWidgetOutline),
                       false);
        // The image fills the middle half of the button: one of 17 pixels gets an 8 pixel image, 4
        // in from the corner.
        ResProv::DrawImage(image, dc, r.x + r.width / 4, r.y + r.height / 4, r.width / 2, r.height / 2);
    }
    const int R = g.knobRadius;
    dc.SetPen(*wxTRANSPARENT_PEN);
    const wxColour outline = ResProv::GetDarkColour(kRoleWidgetOutline);
    // Three filled discs, largest first, each leaving one pixel of the last in view: the outline,
    // a lighter ring, then the body that the value arc is drawn over.
    if (R > 0) {
        dc.SetBrush(wxBrush(outline));
        dc.DrawCircle(cx, cy, R);
    }
    if (R > 1) {
        dc.SetBrush(wxBrush(Lightened(outline)));
        dc.DrawCircle(cx, cy, R - 1);
    }
    if (R > 2) {
        dc.SetBrush(wxBrush(ResProv::GetLightColour(kRoleWidgetBody)));
        dc.DrawCircle(cx, cy, R - 2);
    }
    const wxColour scale = ResProv::GetMediumColour(kRoleText);
    dc.SetPen(wxPen(scale, 1));
    dc.SetBrush(wxBrush(scale));
    // The scale font is an eighth of the scale radius, so labels start at a radius of 56 (56 / 8 =
    // 7); at 55 they are left out.
    const bool labels = !(m_options & NoScaleLabels) && g.scaleFont >= 7;
    if (labels) {
        wxFont f = ResProv::GetFont(1);
        f.SetPixelSize(wxSize(0, g.scaleFont));
        dc.SetFont(f);
        dc.SetTextForeground(scale);
    }
    for (const ScaleMark& mark : m_marks) {
        const double a = ValueToAngle(mark.value);
        if (!(m_options & NoScaleDots) && (g.majorDot > 0 || g.minorDot > 0)) {
            // Small knobs lose their minor dots first: at a scale radius of 40 the major dot is 40
            // / 30 = 1 and the minor one 40 / 52 = 0, which is not drawn.
            const int r = (mark.flags & ScaleMark::kMajor) ? g.majorDot : g.minorDot;
            int x, y;
            PolarPoint(cx, cy, g.dotRadius, a, x, y);
            if (r > 0)
                dc.DrawCircle(x, y, r);
        }
        if (labels && !mark.label.empty()) {
            int x, y;
            PolarPoint(cx, cy, g.labelRadius, a, x, y);
            const wxSize t = dc.GetTextExtent(mark.label);
            const int tw = t.x, th = t.y;
            // Moves the text so that it lies outward from its point. At 45 degrees a label 10 high
            // goes up by 10, putting its bottom left corner on the point; only marks exactly on an
            // axis are centred on it. Between 270 and 360 the top left corner already fits.
            if (a == 0)
                y -= th / 2;
            else if (a < 90)
                y -= th;
            else if (a == 90)
                x -= tw / 2, y -= th;
            else if (a < 180)
                x -= tw, y -= th;
            else if (a == 180)
                x -= tw, y -= th / 2;
            else if (a < 270)
                x -= tw;
            else if (a == 270)
                x -= tw / 2;
            dc.DrawText(mark.label, x, y);
        }
    }
    DrawRotaryKnob(dc, cx, cy, g.centreRadius, ResProv::GetLightColour(kRoleWidgetBody),
                   ResProv::GetMediumColour(kRoleWidgetBody), outline, false);
    dc.SelectObject(wxNullBitmap);
    m_state &= ~BackgroundStale;
}

// Gives the arc for a value at angle `a`, to be drawn counter-clockwise from `start` to `end`. On
// false there is nothing to draw and neither output is set, so the caller must test the result
// first.
bool Rotary::ArcAngles(double a, double& start, double& end) const
{
    switch (m_options & ArcMask) {
    case ArcFromMin:
        // Close to its origin the arc is dropped, because equal start and end angles would make
        // DrawEllipticArc draw the whole ellipse.
        if (std::fabs(a - 240) < 2)
            return false;
        start = a;
        end = 240;
        return true;
    case ArcFromMid: {
        const double m = ValueToAngle(m_mid);
        if (std::fabs(m - a) < 2)
            return false;
        // Angles wrap at 0, so those from 270 up count as beyond the middle although they are
        // larger numbers. With m at 90, a = 330 gives 330 through 0 to 90, and a = 180 gives 90 to
        // 180.
        if (a <= m || a >= 270) {
            start = a;
            end = m;
        } else {
            start = m;
            end = a;
        }
        return true;
    }
    case ArcFromMax:
        if (std::fabs(a - 300) < 2)
            return false;
        start = 300;
        end = a;
        return true;
    default:  // a marker
        // The marker is 16 degrees wide and stops at the ends of the travel: at 238 it would reach
        // 246, so it is held at 224 to 240, which still contains the value.
        if (a > 232 && a < 270) {
            start = 224;
            end = 240;
        } else if (a > 270 && a < 308) {
            start = 300;
            end = 316;
        } else {
            start = a - 8;
            end = a + 8;
        }
        return true;
    }
}

void Rotary::Render(wxDC& dc)
{
    const int W = m_width, H = m_height;
    if (W < 50 || H < 50) {
        dc.SetBackground(wxBrush(GetBackgroundColour()));
        dc.Clear();
        return;
    }
    const Geometry& g = m_geo;
    const double a = ValueToAngle(m_value);
    // The null test must stand before the size tests, which read through the pointer.
    if ((m_state & BackgroundStale) || !m_background || m_background->GetWidth() != W ||
        m_background->GetHeight() != H)
        RenderBackground();
    dc.DrawBitmap(*m_background, 0, 0);
    const bool focused = HasFocus();
    const bool enabled = IsThisEnabled();
    const wxColour outline =
        focused ? ResProv::GetMediumColour(kRoleWidgetFocus) : ResProv::GetDarkColour(kRoleWidgetOutline);
    // The arrow buttons show only while they matter: focused, disabled, held
    // or under the pointer.
    auto button = [&](const wxRect& r, int image, unsigned heldBit, unsigned hoverBit) {
        const bool held = m_state & heldBit, hover = m_state & hoverBit;
        if (focused || !enabled || held || hover)
            DrawArrowButton(dc, r, image, enabled, held, hover, outline, focused);
    };
    button(g.decrement, kImageLeft, DecrementHeld, DecrementHover);
    button(g.increment, kImageRight, IncrementHeld, IncrementHover);

    const int cx = g.centre.x, cy = g.centre.y;
    const wxColour indicator = ResProv::GetMediumColour(kRoleWidgetIndicator);
    if (ValueVisible()) {
        double start, end;
        // The same radius as the body disc in the background, so both outline rings stay visible.
        // A knob radius of 50 gives an arc from 45 to 48.
        const int r = g.knobRadius - 2;
        if (r > 0 && ArcAngles(a, start, end)) {
            const ArcKey key{r, g.arcInner, start, end, indicator.GetRGBA()};
            const wxBitmap& bmp = Arcs().Get(key, [&] { return MakeArc(key, indicator); });
            if (!bmp.IsOk())
                return;
            dc.DrawBitmap(bmp, cx - r, cy - r, true);
        }
    }
    const bool centreHover = m_state & (CentreHover | RingHover);
    // The background already holds the plain knob; it is drawn over only when its look differs, so
    // focus and hover need no new background. Disabled and hovered darken one after the other.
    if (focused || !enabled || centreHover) {
        wxColour light = ResProv::GetLightColour(kRoleWidgetBody),
                 medium = ResProv::GetMediumColour(kRoleWidgetBody);
        if (!enabled) {
            light = light.ChangeLightness(80);
            medium = medium.ChangeLightness(80);
        }
        if (centreHover) {
            light = light.ChangeLightness(85);
            medium = medium.ChangeLightness(85);
        }
        DrawRotaryKnob(dc, cx, cy, g.centreRadius, light, medium, outline, focused);
    }
    if (ValueVisible()) {
        int x1, y1, x2, y2;
        PolarPoint(cx, cy, g.pointerOuter, a, x1, y1);
        PolarPoint(cx, cy, g.pointerInner, a, x2, y2);
        // The wider, lighter line goes first and shows as an edge of about a pixel on each side of
        // the marker.
        dc.SetPen(wxPen(Lightened(indicator), 4));
        dc.DrawLine(x1, y1, x2, y2);
        dc.SetPen(wxPen(indicator, 2));
        dc.DrawLine(x1, y1, x2, y2);
    }
    if (IsLocked() && IsLockIconShown()) {
        // Drawn last, so that it lies over the marker.
        const int s = 8 * g.centreRadius / 10;
        ResProv::DrawImage(kImagePadlockRed, dc, cx - s / 2, cy - s / 2, s, s);
    }
}
