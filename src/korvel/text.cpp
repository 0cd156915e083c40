/*
 * Fits a label into its box and paints it. Update() chooses the font from the box height, shortens
 * the text if asked, measures the result and stores its origin and whether it needs clipping.
 * Draw() uses only these stored values, so a changed label, font or alignment shows after the next
 * Update().
 */
#include "korvel/text.h"

#include <algorithm>

#include <wx/control.h>
#include <wx/dc.h>

#include "korvel/container.h"
#include "korvel/look.h"

namespace korvel {

korText::korText(korCanvas* parent) : korPrimitive(parent), m_font(ResProv::GetFont(1)) {}

void korText::Update()
{
    if (!m_parent) {
        Validate();
        return;
    }
    // The text's own rectangle, without aspect or bounds.
    const korMatrix& m = m_parent->GetMatrix();
    const double X = m_x * m.sx + m.tx, Y = m_y * m.sy + m.ty;
    const double W = m_w * m.sx;
    double H = m_h * m.sy;
    m_px = ToPixel(X);
    m_py = ToPixel(Y);
    m_pw = ToPixel(W);
    m_ph = ToPixel(H);
    // Raised only after m_ph is taken, so just the clip test and the centring see the minimum.
    if (H < 1)
        H = 1;

    // The character height equals the box height, or the least height.
    const int fontHeight = std::max(m_ph, m_leastHeight);
    m_drawFont = m_fonts.Get(m_font, fontHeight);
    wxDC& dc = MeasuringDC();
    dc.SetFont(m_drawFont);
    // A font too small to draw the ellipsis cannot shorten anything: the
    // label is then only clipped.
    if (m_ellipsize && dc.GetTextExtent(wxS("...")).x > 0)
        m_shownText =
            wxControl::Ellipsize(m_label, dc, wxELLIPSIZE_END, ToPixel(W), wxELLIPSIZE_FLAGS_DEFAULT);
    else
        m_shownText = m_label;
    wxCoord tw = 0, th = 0, descent = 0;
    dc.GetTextExtent(m_shownText, &tw, &th, &descent);
    // Text taller than a low box is left unclipped up to the font height: box 8 and font 12 allow
    // 12 pixels.
    m_clip = tw > W || th > std::max(H, double(fontHeight));
    switch (m_alignment) {
    case korANCHOR_CENTRE: m_textX = ToPixel((W - tw) / 2 + X); break;
    case korANCHOR_MIDDLE_RIGHT: m_textX = ToPixel(W + X - tw); break;
    default: m_textX = ToPixel(X); break;
    }
    // With H 20, text height 16 and descent 4 the offset is 0; a low box gives a negative one.
    m_textY = ToPixel((H - th - descent) / 2 + Y);
    Validate();
}

void korText::Draw(wxDC& dc)
{
    if (m_shownText.empty())
        return;
    dc.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
    dc.SetTextForeground(m_colour);
    dc.SetFont(m_drawFont.IsOk() ? m_drawFont : m_font);
    if (m_clip) {
        // The clipper lifts the clipping when its scope ends, so it must enclose the drawing call.
        wxDCClipper clip(dc, m_px - 1, m_py - 1, m_pw + 2, m_ph + 2);
        dc.DrawText(m_shownText, m_textX, m_textY);
    } else {
        dc.DrawText(m_shownText, m_textX, m_textY);
    }
}

}  // namespace korvel
