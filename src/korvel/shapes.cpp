/*
 * Simple scene leaves that paint themselves from their pixel rectangle. Each Update() runs
 * Layout() and then Validate(), and the rectangle also derives its corner radius in between; each
 * Draw() only reads the results. The tracks and the knob's groove and centre line take their
 * colours once, in the constructor, while the knob's body colours are looked up at each paint and
 * adjusted to its state.
 */
#include "korvel/shapes.h"

#include <algorithm>

#include <wx/dc.h>

#include "korvel/look.h"

namespace korvel {

void korRectangle::Update()
{
    Layout();
    if (m_parent) {
        const korMatrix& m = m_parent->GetMatrix();
        // The smaller scale wins, so a factor of 4 with sx 2 and sy 1.5 gives a radius of 6.
        // Without a canvas the previous radius stays.
        m_cornerRadius = ToPixel(std::min(m_cornerFactor * m.sx, m_cornerFactor * m.sy));
    }
    Validate();
}

void korRectangle::Draw(wxDC& dc)
{
    dc.SetPen(m_pen);
    dc.SetBrush(m_brush);
    // wxDC reads a negative radius as a proportion of the size, so only positive values may take
    // the rounded path.
    if (m_cornerRadius > 0)
        dc.DrawRoundedRectangle(m_px, m_py, m_pw, m_ph, m_cornerRadius);
    else
        dc.DrawRectangle(m_px, m_py, m_pw, m_ph);
}

void korEllipse::Update()
{
    Layout();
    Validate();
}

void korEllipse::Draw(wxDC& dc)
{
    dc.SetPen(m_pen);
    dc.SetBrush(m_brush);
    dc.DrawEllipse(m_px, m_py, m_pw, m_ph);
}

korHorizFdrTrack::korHorizFdrTrack(korCanvas* parent)
    : korPrimitive(parent),
      m_fillColour(ResProv::GetLightColour(0)),
      m_outlineColour(ResProv::GetMediumColour(0))
{}

void korHorizFdrTrack::Update()
{
    Layout();
    Validate();
}

void korHorizFdrTrack::Draw(wxDC& dc)
{
    dc.SetBrush(wxBrush(m_fillColour));
    dc.SetPen(wxPen(m_outlineColour));
    dc.DrawRoundedRectangle(m_px, m_py, m_pw, m_ph, m_ph / 2);
}

korVertFdrTrack::korVertFdrTrack(korCanvas* parent)
    : korPrimitive(parent),
      m_fillColour(ResProv::GetLightColour(0)),
      m_outlineColour(ResProv::GetMediumColour(0))
{}

void korVertFdrTrack::Update()
{
    Layout();
    Validate();
}

void korVertFdrTrack::Draw(wxDC& dc)
{
    dc.SetBrush(wxBrush(m_fillColour));
    dc.SetPen(wxPen(m_outlineColour));
    // Half the width is left free at either end: 6 wide and 100 high, the slot starts 3 pixels
    // down and is 94 high.
    dc.DrawRoundedRectangle(m_px, m_py + m_pw / 2, m_pw, m_ph - m_pw, m_pw / 2);
}

korHorizFdrKnob::korHorizFdrKnob(korCanvas* parent)
    : korPrimitive(parent),
      m_centreLineColour(ResProv::GetMediumColour(5)),
      m_grooveColour(ResProv::GetLightColour(5))
{}

void korHorizFdrKnob::Update()
{
    Layout();
    Validate();
}

void korHorizFdrKnob::Draw(wxDC& dc)
{
    wxColour a = ResProv::GetLightColour(3), b = ResProv::GetMediumColour(3), c = ResProv::GetDarkColour(3);
    if (!IsEnabled()) {
        a = a.ChangeLightness(80);
        b = b.ChangeLightness(80);
        c = c.ChangeLightness(80);
    }
    // Applied on top of the disabled shade, so a knob that is both disabled and hovered darkens
    // twice.
    if (IsHovered()) {
        a = a.ChangeLightness(85);
        b = b.ChangeLightness(85);
        c = c.ChangeLightness(85);
    }
    const wxColour d = IsFocused() ? ResProv::GetMediumColour(6) : ResProv::GetDarkColour(4);
    const int x = m_px, y = m_py, w = m_pw, h = m_ph;

    // For w 24 the side strips are 5 wide. The middle one covers offsets 5 to 20 and the right one
    // 18 to 22, so the right strip has to be painted after it.
    const int t = w / 6 + 1;
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.GradientFillLinear(wxRect(x + 1, y + 1, t, h - 2), b, a, wxEAST);
    dc.GradientFillLinear(wxRect(x + t, y + 1, 2 * w / 3, h - 2), b, a, wxEAST);
    dc.GradientFillLinear(wxRect(x + w - t - 1, y + 1, t, h - 2), b, c, wxEAST);

    dc.SetBrush(*wxTRANSPARENT_BRUSH);
    if (IsFocused()) {
        dc.SetPen(wxPen(d.ChangeLightness(140)));
        dc.DrawRoundedRectangle(x + 1, y + 1, w - 2, h - 2, 1);
    }
    dc.SetPen(wxPen(d));
    dc.DrawRoundedRectangle(x, y, w, h, 3);

    dc.SetPen(wxPen(m_grooveColour));
    // For w 24 the groove outline spans columns 11 to 14, and the centre line then covers 12 and
    // 13, leaving one groove column on either side.
    dc.DrawRectangle(x + w / 2 - 1, y + 1, 4, h - 2);
    dc.SetPen(wxPen(m_centreLineColour));
    dc.DrawRectangle(x + w / 2, y, 2, h);
}

}  // namespace korvel
