// Horizontal scale leaf: ticks and labels placed through a value law, the
// labels fitted into the width once per layout with a gap between them (the
// first and the last label always shown), ticks closer than three pixels
// thinned out.
#pragma once

#include <vector>

#include <wx/colour.h>
#include <wx/font.h>

#include "korvel/fontcache.h"
#include "korvel/look.h"
#include "korvel/primitive.h"

namespace korvel {

class korHorizScale : public korPrimitive {
public:
    // Flag of a mark whose label is hidden (computed by the fitting).
    static constexpr int LABEL_HIDDEN = 2;
    static constexpr int MAJOR = 4;

    explicit korHorizScale(korCanvas* parent);

    void Update() override;
    void Draw(wxDC& dc) override;

    // The height is split between the label row on top and the tick row
    // below in this proportion; no labels when the label part is 0.
    double m_labelPart = 1.0;
    double m_tickPart = 1.0;
    // Computed by Update.
    int m_tickY = 0;
    int m_labelHeight = 0;
    int m_tickHeight = 0;
    wxColour m_colour = *wxBLACK;
    wxFont m_font;
    // Not owned; the owner sets it before the first Update.
    const Law* m_law = nullptr;
    std::vector<ScaleMark> m_marks;

    // Pixel height of the label font after fitting.
    int GetLabelFontHeight() const { return m_fontHeight; }
    // Where the labels shown stand, left to right, after the last Update.
    const std::vector<wxRect>& GetLabelRects() const { return m_labelRects; }
    // The marks drawn (indices into m_marks, ticks closer than three pixels
    // thinned out), after the last Update.
    const std::vector<size_t>& GetShownMarks() const { return m_shown; }

private:
    korFontCache m_fonts;
    wxFont m_drawFont;
    int m_fontHeight = 0;
    std::vector<int> m_labelWidths;
    std::vector<size_t> m_shown;
    std::vector<wxRect> m_labelRects;
};

}  // namespace korvel
