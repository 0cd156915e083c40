/*
 * Draws a vertical bar whose lit height follows a piecewise linear dB law. Update renders the
 * fully lit bar with its colour bands into a bitmap; Draw then paints the unlit background and
 * copies only the part of that bitmap below the level. Both take their edges from DbToPosition, so
 * bands and level share one scale. A new size or threshold therefore needs Update, a new level
 * just a repaint.
 */
#include "korvel/meter.h"

#include <wx/dc.h>
#include <wx/dcmemory.h>

#include "korvel/look.h"

namespace korvel {

korVertMeter::korVertMeter(korCanvas* parent) : korPrimitive(parent) {}

korVertMeter::~korVertMeter() = default;

// Neighbouring segments meet at their limits, so the lit edge never jumps: at -20 both formulas
// give 0.5.
double korVertMeter::DbFraction(double l)
{
    if (l < -70)
        return 1;
    if (l < -60)
        return 0.825 - 0.0025 * l;
    if (l < -50)
        return 0.675 - 0.005 * l;
    if (l < -40)
        return 0.55 - 0.0075 * l;
    if (l < -30)
        return 0.25 - 0.015 * l;
    if (l < -20)
        return 0.1 - 0.02 * l;
    if (l < 0)
        return -0.025 * l;
    if (l >= 0)
        return 0;
    return 1;  // not a number: nothing lit
}

int korVertMeter::DbToPosition(double db) const
{
    return ToPixel(DbFraction(db) * m_ph);
}

void korVertMeter::Update()
{
    Layout();
    m_bar.reset();
    if (m_pw > 0 && m_ph > 0) {
        m_bar = std::make_unique<wxBitmap>(m_pw, m_ph);
        wxMemoryDC dc(*m_bar);
        if (dc.IsOk()) {
            // The colour bands follow the same law as the level, so red lights
            // exactly above the over threshold and orange above the warning one.
            const int h1 = DbToPosition(m_overThreshold);
            // With the default thresholds and 200 pixels of height, the bands are 25, 50 and 125
            // pixels high.
            const int h2 = DbToPosition(m_warningThreshold) - h1;
            const int h3 = m_ph - h1 - h2;
            dc.SetPen(*wxTRANSPARENT_PEN);
            auto band = [&](int y, int h, int role) {
                if (h > 0)
                    dc.GradientFillLinear(wxRect(0, y, m_pw, h), ResProv::GetLightColour(role),
                                          ResProv::GetDarkColour(role), wxEAST);
            };
            band(0, h1, 11);
            band(h1, h2, 12);
            band(h1 + h2, h3, 13);
        }
    }
    Validate();
}

void korVertMeter::Draw(wxDC& dc)
{
    if (!m_bar || !m_bar->IsOk())
        return;
    if (m_level >= m_top) {
        dc.DrawBitmap(*m_bar, m_px, m_py, false);
        return;
    }
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.SetBrush(wxBrush(ResProv::GetLightColour(0)));
    dc.DrawRectangle(m_px, m_py, m_pw, m_ph);
    if (m_level > m_floor) {
        const int y0 = DbToPosition(m_level);
        // The clip hides the bitmap above y0 while it is still drawn from its own top, which keeps
        // the bands in place.
        wxDCClipper clip(dc, m_px, m_py + y0, m_pw, m_ph - y0);
        dc.DrawBitmap(*m_bar, m_px, m_py, false);
    }
}

}  // namespace korvel
