/*
 * Lays out and paints a row of ticks with text labels above it, both placed horizontally through a
 * value law. Update() does the expensive work: it turns the box into pixels, picks the marks to
 * keep, shrinks or hides labels until they fit, and stores font, widths and rectangles. Draw()
 * reads those stored results, so it depends on an earlier Update() and shows changed marks
 * properly only after the next one. The two share the hidden bit in each mark's flags and the
 * index list m_shown. Without a law, nothing is fitted or painted.
 */
#include "korvel/scale.h"

#include <algorithm>

#include <wx/dc.h>

#include "korvel/container.h"
#include "widgets/scale.h"

namespace korvel {

korHorizScale::korHorizScale(korCanvas* parent) : korPrimitive(parent), m_font(ResProv::GetFont(1)) {}

void korHorizScale::Update()
{
    Layout();
    // Without a canvas there is no matrix, so the marks and labels fitted earlier stay as they
    // were.
    if (!m_parent) {
        Validate();
        return;
    }
    const korMatrix& m = m_parent->GetMatrix();
    // Scale first, then shift: m_x 10 with sx 2 and tx 5 gives 25. Setting m_py afresh here also
    // keeps the label shift made further down from adding up over repeated calls.
    const double X = m_x * m.sx + m.tx, Y = m_y * m.sy + m.ty;
    const double W = m_w * m.sx, H = m_h * m.sy;
    m_px = ToPixel(X);
    m_py = ToPixel(Y);
    m_pw = ToPixel(W);
    m_ph = ToPixel(H);

    // With parts 1 and 1 and H 40 the label row gets 20 pixels. The test for a positive label part
    // also avoids dividing by zero when both parts are 0.
    m_labelHeight = m_labelPart > 0 ? ToPixel(m_labelPart * H / (m_labelPart + m_tickPart)) : 0;
    int L = m_labelHeight;
    wxDC& dc = MeasuringDC();
    bool measured = false;
    wxCoord lastDescent = 0, lastLeading = 0;

    // Ticks closer than three pixels are thinned out (the ends stay): a wide
    // range's default marks would otherwise draw thousands of ticks on top of
    // each other. Only the marks kept take part in the label fitting.
    const auto pixel = [this](double v) { return m_law ? m_law->ToPosition(v) * m_pw + m_px : double(m_px); };
    m_shown = SpacedMarks(m_marks, pixel, 3);
    std::vector<size_t> candidates;
    // The hidden bit survives in m_marks between calls, so each labelled mark starts hidden and
    // only the marks kept get it cleared.
    for (ScaleMark& mark : m_marks)
        if (!mark.label.empty())
            mark.flags |= LABEL_HIDDEN;
    for (size_t i : m_shown)
        if (!m_marks[i].label.empty()) {
            m_marks[i].flags &= ~LABEL_HIDDEN;
            candidates.push_back(i);
        }

    // Fit the labels into the width with a gap between neighbours: a
    // colliding minor label is hidden, a colliding major label shrinks every
    // label by a pixel and starts over. The last label is kept: labels before
    // it give way instead (never the first one).
    if (m_labelHeight > 1 && candidates.size() >= 2 && m_law) {
        // A label accepted in the current pass; its right edge is what the next label must clear.
        struct Placed {
            size_t index;
            int right;
        };
        std::vector<Placed> placed;
        bool again = true;
        while (again) {
            again = false;
            placed.clear();
            dc.SetFont(m_fonts.Get(m_font, L));
            // A label height of 12 asks for a gap of 4, a height of 5 for the minimum of 2.
            const int gap = std::max(2, L / 3);
            for (size_t k = 0; k < candidates.size(); ++k) {
                ScaleMark& mark = m_marks[candidates[k]];
                // An earlier pass with a larger font may have hidden this label, so it gets a new
                // chance.
                mark.flags &= ~LABEL_HIDDEN;
                wxCoord tw = 0, th = 0;
                dc.GetTextExtent(mark.label, &tw, &th, &lastDescent, &lastLeading);
                measured = true;
                const int x = ToPixel(pixel(mark.value)) - tw / 2;
                const int right = x + tw;
                const bool last = k + 1 == candidates.size();
                // Only the last accepted label is compared, which relies on the candidates running
                // from left to right.
                if (placed.empty() || x >= placed.back().right + gap) {
                    placed.push_back({candidates[k], right});
                    continue;
                }
                // Shrinking stops at 2 pixels, which guarantees that the loop ends; from there a
                // colliding major label is handled like a minor one.
                if ((mark.flags & MAJOR) && L - 1 > 1) {
                    --L;
                    again = true;
                    break;
                }
                if (last) {
                    // With x 100, gap 4 and right edges 20, 60 and 98, the label ending at 98 goes
                    // if it is minor, and 60 leaves room enough.
                    while (placed.size() > 1 && x < placed.back().right + gap &&
                           !(m_marks[placed.back().index].flags & MAJOR)) {
                        m_marks[placed.back().index].flags |= LABEL_HIDDEN;
                        placed.pop_back();
                    }
                    if (x >= placed.back().right + gap) {
                        placed.push_back({candidates[k], right});
                        continue;
                    }
                }
                mark.flags |= LABEL_HIDDEN;
            }
        }
    }

    m_fontHeight = L > 0 ? L : 1;
    m_drawFont = m_fonts.Get(m_font, m_fontHeight);
    // Runs parallel to m_marks; 0 stands for a label that is not shown.
    m_labelWidths.assign(m_marks.size(), 0);
    m_labelRects.clear();
    if (m_labelPart > 0) {
        dc.SetFont(m_drawFont);
        for (size_t i : m_shown) {
            const ScaleMark& mark = m_marks[i];
            if (mark.label.empty() || (mark.flags & LABEL_HIDDEN))
                continue;
            m_labelWidths[i] = dc.GetTextExtent(mark.label).x;
        }
    }

    m_tickHeight = m_ph - m_labelHeight;
    // Must be taken before m_py is shifted for the text, or the ticks would move along with the
    // labels.
    m_tickY = m_py + m_labelHeight;
    if (measured)
        m_py = m_py + 2 * lastLeading - lastDescent;
    if (m_labelPart > 0 && m_law)
        for (size_t i : m_shown)
            if (m_labelWidths[i] > 0)
                m_labelRects.push_back(wxRect(ToPixel(pixel(m_marks[i].value)) - m_labelWidths[i] / 2, m_py,
                                              m_labelWidths[i], m_fontHeight));
    Validate();
}

void korHorizScale::Draw(wxDC& dc)
{
    if (!m_law)
        return;
    dc.SetBrush(*wxTRANSPARENT_BRUSH);
    dc.SetPen(wxPen(m_colour));
    dc.SetFont(m_drawFont.IsOk() ? m_drawFont : m_font);
    dc.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
    dc.SetTextForeground(m_colour);
    for (size_t i : m_shown) {
        // m_marks is public and may have shrunk since the indices were stored.
        if (i >= m_marks.size())
            continue;
        const ScaleMark& mark = m_marks[i];
        const int x = ToPixel(m_law->ToPosition(mark.value) * m_pw + m_px);
        dc.DrawRectangle(x, m_tickY, (mark.flags & MAJOR) ? 2 : 1, m_tickHeight);
        if (!(mark.flags & LABEL_HIDDEN) && !mark.label.empty() && m_labelPart > 0) {
            const int tw = i < m_labelWidths.size() && m_labelWidths[i] > 0 ? m_labelWidths[i]
                                                                            : dc.GetTextExtent(mark.label).x;
            dc.DrawText(mark.label, x - tw / 2, m_py);
        }
    }
}

}  // namespace korvel
