/*
 * Draws a level meter from prepared bitmaps: a background with scale and empty trough, a fully lit
 * bar, and an RMS marker. A new size or style word makes ComputeGeometry lay out the pixels again
 * and marks the bitmaps stale; the next paint has RenderBitmaps rebuild them, then Render uncovers
 * as much of the lit bar as the level asks for. The layout must come first, since the bitmaps take
 * their sizes from it. Levels become pixels through DbToOffset on a fixed dB curve, so the range
 * decides when the bar is empty or full but never stretches the scale.
 */
#include "widgets/meter.h"

#include <algorithm>
#include <cmath>

#include <wx/dcbuffer.h>
#include <wx/dcmemory.h>

#include "widgets/resprov.h"

Meter::Meter(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size)
    : marks(ScaleTable(kScaleMeter)),
      labelFont(ResProv::GetFont(1))
{
    Create(parent, id, pos, size);
}

Meter::Meter(wxWindow* parent, wxWindowID id, double min, double max, const wxPoint& pos, const wxSize& size)
    : marks(ScaleTable(kScaleMeter)),
      labelFont(ResProv::GetFont(1))
{
    minimum = min;
    maximum = max;
    Create(parent, id, pos, size);
}

Meter::~Meter() = default;

bool Meter::Create(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size)
{
    // The buffered paint DC in OnPaint requires this background style.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    if (!wxWindow::Create(parent, id, pos, size, wxBORDER_NONE, "Meter"))
        return false;
    InheritAttributes();
    if (parent)
        SetBackgroundColour(parent->GetBackgroundColour());
    SetInitialSize(size);
    Bind(wxEVT_SIZE, &Meter::OnSize, this);
    Bind(wxEVT_PAINT, &Meter::OnPaint, this);
    // The size handler is bound after SetInitialSize, so the first size is read here instead of
    // being left to an event.
    const wxSize client = GetClientSize();
    width = client.x;
    height = client.y;
    ComputeGeometry();
    return true;
}

wxSize Meter::DoGetBestSize() const
{
    // Width by style: 44 with ticks and labels, 38 with labels alone, 16 with ticks alone, 10 with
    // neither.
    return wxSize(((style & MeterTicks) ? 44 : 38) - ((style & MeterLabels) ? 0 : 28), 160);
}

bool Meter::SetRange(double min, double max)
{
    // The negated test also refuses a NaN bound; a refused range leaves the old one in force.
    if (!(min < max))
        return false;
    minimum = min;
    maximum = max;
    return true;
}

// Neighbouring pieces meet at their limits, so the bar never jumps: at -20 dB both give 0.5, at
// -30 dB both give 0.7. The top 20 dB thus take half the height, and the curve reaches 1 at -70
// dB. A change to one piece must keep both of its ends matched.
double Meter::Fraction(double dB)
{
    if (!(dB < 0))  // at or above 0 dB, and not a number
        return 0;
    if (dB < -70)
        return 1;
    if (dB < -60)
        return 0.825 - 0.0025 * dB;
    if (dB < -50)
        return 0.675 - 0.005 * dB;
    if (dB < -40)
        return 0.55 - 0.0075 * dB;
    if (dB < -30)
        return 0.25 - 0.015 * dB;
    if (dB < -20)
        return 0.1 - 0.02 * dB;
    return -0.025 * dB;
}

int Meter::DbToOffset(double dB) const
{
    return int(Fraction(dB) * ScaleHeight());
}

int ExtendedMeter::DbToOffset(double dB) const
{
    // Up to -20 dB the meter's own pieces; above, the top piece continues
    // to +10 dB (negative offsets: above the bar), and at +10 dB and above
    // the offset is 0.
    if (std::isnan(dB) || dB >= 10)
        return 0;
    if (dB < -20)
        return int(Fraction(dB) * ScaleHeight());
    // Same slope as the top piece of Fraction, without its stop at 0 dB: with a bar height of 155,
    // +4 dB gives -15.5, cut toward zero to -15.
    return int(-0.025 * dB * ScaleHeight());
}

void Meter::ComputeGeometry()
{
    // Render compares this with the style word to notice a change.
    geometryStyle = style;
    Geometry& g = geo;
    const int W = width, H = height;
    if (style & MeterLabels) {
        // The tightest limit wins: a 44 by 160 meter gets min(10, 6, 11) = 6 pixels.
        g.labelFont = std::min({W / 7 + 4, H / 60 + 4, 11});
        labelFont = ResProv::GetFont(1);
        labelFont.SetPixelSize(wxSize(0, std::max(g.labelFont, 1)));
        g.labelWidth = 0;
        wxClientDC dc(this);
        dc.SetFont(labelFont);
        for (const ScaleMark& m : marks)
            if (!m.label.empty())
                g.labelWidth = std::max(g.labelWidth, dc.GetTextExtent(m.label).x);
    }
    if (W > 15) {
        g.barWidth = 10;
        g.innerWidth = 8;
    } else {
        // A narrow meter shares its width: 12 pixels give a bar of 9, an inside of 7 and ticks of
        // 2.
        g.barWidth = std::max(3 * W / 4, 0);
        g.innerWidth = std::max(g.barWidth - 2, 0);
    }
    g.barHeight = std::max(H - 5, 0);
    g.innerHeight = std::max(H - 7, 0);
    g.barY = 5;
    g.peakHeight = std::clamp((H - 5) / 60, 2, 4);
    // Even heights above 3 go up by one so the marker has a true middle row for its centre line: a
    // height of 285 gives 4, made 5. The cap is 9.
    int r = (H - 5) / 70;
    if (r <= 2)
        r = 2;
    else if (r > 3 && r % 2 == 0)
        r += 1;
    g.rmsHeight = std::min(r, 9);
    g.tickWidth = W > 15 ? 5 : std::max(W - g.barWidth - 1, 0);
    if (!(style & MeterScaleLeft)) {
        g.barX = 0;
        g.tickX = g.barWidth + 1;
        g.labelX = g.tickWidth + g.barWidth + 5;
    } else {
        g.barX = W - g.barWidth;
        g.tickX = g.barX - g.tickWidth - 1;
        g.labelX = g.tickX - g.labelWidth - 4;
    }
}

void Meter::OnSize(wxSizeEvent& event)
{
    const wxSize client = GetClientSize();
    width = client.x;
    height = client.y;
    stale = true;
    ComputeGeometry();
    Refresh();
    event.Skip();
}

void Meter::SetLevel(double dB)
{
    // NaN never equals itself, so a NaN reading always passes this test.
    if (dB == level)
        return;
    level = dB;
    // Only marked for repainting: the toolkit paints every marked meter in
    // its next frame, so a metering round of many meters costs one paint
    // each per frame, not one synchronous paint per reading.
    if (IsShownOnScreen())
        Refresh(false);
}

// An immediate repaint (a client DC outside a paint event is unreliable on
// some toolkit ports).
void Meter::Redraw()
{
    Refresh(false);
    Update();
}

namespace {
// A band shaded as a cylinder: light to medium on the left half, medium to
// dark on the right half.
void Cylinder(wxDC& dc, int y, int w, int h, int role)
{
    if (w <= 0 || h <= 0)
        return;
    // The right part takes the odd pixel: a width of 7 splits into 3 and 4, and a width of 1 is
    // all right part.
    const int half = w / 2;
    if (half > 0)
        dc.GradientFillLinear(wxRect(0, y, half, h), ResProv::GetLightColour(role),
                              ResProv::GetMediumColour(role), wxEAST);
    dc.GradientFillLinear(wxRect(half, y, w - half, h), ResProv::GetMediumColour(role),
                          ResProv::GetDarkColour(role), wxEAST);
}
}  // namespace

void Meter::RenderBitmaps()
{
    const Geometry& g = geo;
    const int W = std::max(width, 1), H = std::max(height, 1);
    background = std::make_unique<wxBitmap>(W, H);
    {
        // The inner block ends this DC, which releases the bitmap before Render draws it.
        wxMemoryDC dc(*background);
        dc.SetBackground(wxBrush(GetBackgroundColour()));
        dc.Clear();
        dc.SetBrush(*wxTRANSPARENT_BRUSH);
        dc.SetPen(wxPen(ResProv::GetLightColour(kRoleText), 1));
        if (style & MeterLabels) {
            dc.SetFont(labelFont);
            dc.SetTextForeground(ResProv::GetLightColour(kRoleText));
            dc.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
        }
        for (const ScaleMark& m : marks) {
            const int y = DbToOffset(m.value) + 5;
            if ((style & MeterTicks) && g.tickWidth > 0) {
                // Bars under 121 pixels drop the minor ticks and thin the major ones to one pixel.
                if (m.flags & ScaleMark::kMajor)
                    dc.DrawRectangle(g.tickX, y, g.tickWidth, g.barHeight < 121 ? 1 : 2);
                else if (g.barHeight >= 121)
                    dc.DrawRectangle(g.tickX, y, g.tickWidth, 1);
            }
            if ((style & MeterLabels) && !m.label.empty() && height > 95 && width > 30) {
                int x = g.labelX;
                // With the scale on the left, labels are right-aligned so that they end beside the
                // ticks.
                if (style & MeterScaleLeft)
                    x = g.labelX + g.labelWidth - dc.GetTextExtent(m.label).x;
                dc.DrawText(m.label, x, y - g.labelFont / 2 - 1);
            }
        }
        dc.SetBrush(wxBrush(ResProv::GetLightColour(kRoleWindowBackground)));
        dc.SetPen(wxPen(ResProv::GetMediumColour(kRoleWindowBackground), 1));
        if (g.barWidth > 0 && g.barHeight > 0)
            dc.DrawRectangle(g.barX, 5, g.barWidth, g.barHeight);
    }
    const int iw = std::max(g.innerWidth, 1), ih = std::max(g.innerHeight, 1);
    bar = std::make_unique<wxBitmap>(iw, ih);
    {
        wxMemoryDC dc(*bar);
        dc.SetPen(*wxTRANSPARENT_PEN);
        if (style & MeterGainReduction) {
            Cylinder(dc, 0, g.innerWidth, g.innerHeight, kRoleMeterOver);
        } else {
            // The colour zones sit at fixed levels: an inner height of 153 gives A = 19 and B =
            // 57, so 19 rows over, 38 warning and 96 good.
            const int A = DbToOffset(-5), B = DbToOffset(-15);
            Cylinder(dc, 0, g.innerWidth, A, kRoleMeterOver);
            Cylinder(dc, A, g.innerWidth, B - A, kRoleMeterWarning);
            Cylinder(dc, B, g.innerWidth, g.innerHeight - B, kRoleMeterGood);
        }
    }
    rmsMarker.reset();
    if (!(style & MeterGainReduction)) {
        rmsMarker = std::make_unique<wxBitmap>(iw, std::max(g.rmsHeight, 1));
        wxMemoryDC dc(*rmsMarker);
        dc.GradientFillLinear(wxRect(0, 0, iw, g.rmsHeight), ResProv::GetLightColour(kRoleMeterRms),
                              ResProv::GetDarkColour(kRoleMeterRms), wxEAST);
        if (g.rmsHeight > 2) {
            dc.SetPen(wxPen(ResProv::GetDarkColour(kRoleMeterRms), 1));
            dc.DrawLine(0, g.rmsHeight / 2, iw, g.rmsHeight / 2);
        }
    }
    stale = false;
}

void Meter::OnPaint(wxPaintEvent&)
{
    wxAutoBufferedPaintDC dc(this);
    Render(dc);
}

void Meter::Render(wxDC& dc)
{
    // The owner sets the style word directly; follow it.
    if (style != geometryStyle) {
        ComputeGeometry();
        stale = true;
    }
    const Geometry& g = geo;
    // Too short for a bar: the area is still cleared, but no frame is counted.
    if (g.barHeight < 2) {
        dc.SetBackground(wxBrush(GetBackgroundColour()));
        dc.Clear();
        return;
    }
    ++frames;
    if (stale || !background)
        RenderBitmaps();
    dc.DrawBitmap(*background, 0, 0);
    // The bar bitmap always lands in the same place, one pixel inside the trough's border, and the
    // clip picks the visible part. Colours therefore stay at their dB positions instead of moving
    // with the level.
    auto blitBar = [&](const wxRect* clip) {
        if (clip) {
            if (clip->width <= 0 || clip->height <= 0)
                return;
            wxDCClipper clipper(dc, *clip);
            dc.DrawBitmap(*bar, g.barX + 1, 6);
        } else {
            dc.DrawBitmap(*bar, g.barX + 1, 6);
        }
    };
    if (style & MeterGainReduction) {
        // Here the bar hangs from the top: full at the minimum, nothing at the maximum, and 38
        // rows at -10 dB with an inner height of 153.
        if (level <= minimum) {
            blitBar(nullptr);
        } else if (level < maximum) {
            const wxRect clip(g.barX, 6, g.barWidth, DbToOffset(level));
            blitBar(&clip);
        }
        return;
    }
    if (level >= maximum) {
        blitBar(nullptr);
    } else if (level > minimum) {
        // At -20 dB and an inner height of 153 the offset is 76, so the bar shows from row 82
        // down.
        const int o = DbToOffset(level);
        const wxRect clip(g.barX, o + 6, g.barWidth, g.barHeight - o);
        blitBar(&clip);
    }
    if (peakHold > minimum) {
        // The peak band is a thin slice of the same bar, so it takes the colour of the zone it
        // stands in.
        const wxRect clip(g.barX, DbToOffset(peakHold) + 6, g.barWidth, g.peakHeight);
        blitBar(&clip);
    }
    if (rms > minimum && rmsMarker) {
        // Near either end the centred marker would reach over the trough's border; the clip keeps
        // it inside. At offset 76 a marker of 5 rows starts at row 80, its middle on row 82, where
        // the bar would begin.
        wxDCClipper clipper(dc, wxRect(g.barX + 1, 6, g.innerWidth, g.innerHeight));
        dc.DrawBitmap(*rmsMarker, g.barX + 1, 5 + DbToOffset(rms) - g.rmsHeight / 2 + 1);
    }
}
