// The knob's layout: where its caption, value box, arrow buttons, scale and
// arc go for a given size, and the caption font measured to place them.
#include "widgets/rotary.h"

#include <algorithm>

#include <wx/dcclient.h>

#include "widgets/resprov.h"
#include "widgets/valuebox.h"

namespace {

// Every knob that is laid out draws its caption in the same font; one at no
// size (a hidden page not laid out yet) gets the least font.
int CaptionFontFor(int d)
{
    return d / 20 <= 1 ? 2 : Rotary::kCaptionFont;
}

// The height the caption takes beyond the twentieth of the knob that the
// knob's proportions leave for it.
int CaptionExtra(int d)
{
    return std::max(CaptionFontFor(d) - d / 20, 0);
}

}  // namespace

Rotary::Geometry Rotary::ComputeGeometry(int W, int H, int tw)
{
    Geometry g;
    const int need = 26 * W / 40 + 38 + CaptionExtra(W);
    if (need > H) {
        g.d = std::max((40 * H - 1520) / 26, 0);
        g.d = std::max((40 * (H - CaptionExtra(g.d)) - 1520) / 26, 0);
        g.offX = (W - g.d) / 2;
        g.offY = 0;
    } else {
        g.d = W;
        g.offX = 0;
        g.offY = need < H ? (H - need) / 2 : 0;
    }
    const int d = g.d;
    g.gap = d / 70 + 2;
    g.captionFont = CaptionFontFor(d);
    g.captionWidth = tw;
    g.caption = wxPoint((d - tw) / 2 + g.offX, g.offY + g.gap);
    const int boxW = d / 6 + 30;
    g.valueBox = wxRect((d - boxW) / 2 + g.offX, g.offY + 2 * g.gap + g.captionFont, boxW, 21);
    const int m = 14 * d / 80;
    const int rS = std::max((d - 2 * m - g.gap) / 2, 0);
    g.scaleRadius = rS;
    g.centre = wxPoint(d / 2 + g.offX, g.valueBox.y + rS + 21);
    const int by = g.centre.y - m / 2;
    g.decrement = wxRect(g.offX + g.gap, by, m, m);
    g.increment = wxRect(g.offX + d - g.gap - m, by, m, m);
    // As wide as the value box, or as the caption where that is wider,
    // within the knob.
    const int cbW = std::min(std::max(boxW, tw) + 2 * g.gap, std::max(d, boxW + 2 * g.gap));
    g.captionBox = wxRect((d - cbW) / 2 + g.offX, g.offY, cbW, g.centre.y - g.offY);
    g.buttonBand = wxRect(g.offX, by - g.gap, d, m + 2 * g.gap);
    g.centreRadius = 4 * rS / 10;
    g.pointerOuter = 8 * g.centreRadius / 10;
    g.pointerInner = 2 * g.centreRadius / 5;
    g.knobRadius = std::max((d - 2 * m - 4 * g.gap) / 2, 0);
    g.arcInner = 18 * g.knobRadius / 20;
    g.labelRadius = 11 * rS / 20;
    g.dotRadius = rS / 2;
    g.minorDot = std::min(rS / 52, 2);
    g.majorDot = std::min(rS / 30, 3);
    g.scaleFont = rS / 8;
    return g;
}

void Rotary::Relayout()
{
    // The caption font depends on the size; measure with it. It is made
    // from the theme's font each time: the toolkit brings a font it shrank
    // to nothing (a knob laid out at 0 x 0 on a hidden page) back to no
    // size at all, and every resize of one font drifts.
    const Geometry first = ComputeGeometry(m_width, m_height, 0);
    m_captionFont = ResProv::GetFont(3);
    m_captionFont.SetPixelSize(wxSize(0, first.captionFont));
    int tw = 0;
    if (!GetLabel().empty()) {
        wxClientDC dc(this);
        dc.SetFont(m_captionFont);
        tw = dc.GetTextExtent(GetLabel()).x;
    }
    m_geo = ComputeGeometry(m_width, m_height, tw);
    // The value box is at least as wide as the widest value the knob shows
    // (its ends and the value now), within the knob's width.
    if (m_valueBox) {
        int need = 0;
        for (double v : {m_min, m_max, m_value})
            need = std::max(need, TextFieldWidthFor(*m_valueBox, wxString::FromCDouble(v, m_precision)));
        wxRect& box = m_geo.valueBox;
        const int width = std::min(std::max(box.width, need), std::max(m_geo.d, box.width));
        box.x += (box.width - width) / 2;
        box.width = width;
    }
}
