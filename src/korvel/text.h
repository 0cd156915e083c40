// Text leaf of the scene toolkit: a label fitted into its box, shortened
// with an ellipsis when it does not fit, and measured once per layout.
#pragma once

#include <wx/colour.h>
#include <wx/font.h>
#include <wx/string.h>

#include "korvel/fontcache.h"
#include "korvel/primitive.h"

namespace korvel {

class korText : public korPrimitive {
public:
    explicit korText(korCanvas* parent);

    void Update() override;
    void Draw(wxDC& dc) override;

    // Computed by Update: pixel origin of the drawn text.
    int m_textX = 0, m_textY = 0;
    // 4 centres the text, 5 puts it against the right edge, anything else
    // against the left edge; the text is always centred vertically.
    korAnchor m_alignment = korANCHOR_MIDDLE_LEFT;
    wxString m_label;
    // Computed: the label, shortened when it does not fit.
    wxString m_shownText;
    wxColour m_colour = *wxBLACK;
    // Face, weight and style; its pixel size follows the box height.
    wxFont m_font;
    // The least pixel height of the font (0: none): a box lower than that
    // still shows a readable text, centred on the box and reaching past its
    // top and bottom.
    int m_leastHeight = 0;
    bool m_ellipsize = true;
    // Computed: the text is wider or taller than its box and drawn clipped.
    bool m_clip = false;

    // The font actually drawn with (the face above at the box height).
    const wxFont& GetDrawFont() const { return m_drawFont; }

private:
    korFontCache m_fonts;
    wxFont m_drawFont;
};

}  // namespace korvel
