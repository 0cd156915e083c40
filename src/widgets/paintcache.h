// What the program's own controls would otherwise look up or measure again
// at every paint. A page of knobs, faders and buttons repaints all of them
// when another device is selected; measuring each label's text and looking
// up the toolkit's default font and colours (a style look-up on GTK) for
// every control made up a good part of that frame.
#pragma once

#include <cstddef>
#include <utility>
#include <vector>

#include <wx/dc.h>
#include <wx/font.h>
#include <wx/string.h>
#include <wx/window.h>

// The extents of the texts a control draws (its label, its segments, its
// scale's marks), each measured once for the font it is drawn in. A text
// not measured yet (a changed label) is measured when first asked; another
// font, or another kind of DC, starts the measuring afresh.
class TextExtentCache {
public:
    // The extent of `text` in the DC's current font.
    wxSize Get(const wxDC& dc, const wxString& text);
    void Get(const wxDC& dc, const wxString& text, wxCoord* w, wxCoord* h)
    {
        const wxSize s = Get(dc, text);
        *w = s.x;
        *h = s.y;
    }
    void Clear() { m_texts.clear(); }
    // Measurements made so far (for tests).
    size_t Measured() const { return m_measured; }

private:
    // A control draws a handful of texts; a label changed again and again
    // would grow the list without end: past this many it starts over.
    static constexpr size_t kMaxTexts = 64;
    std::vector<std::pair<wxString, wxSize>> m_texts;
    wxFont m_font;
    const wxClassInfo* m_dcKind = nullptr;
    size_t m_measured = 0;
};

// Draws one line of text at (x, y) in the DC's font and text colour, as
// dc.DrawText does with a transparent background. A DC that draws through a
// graphics context (every paint DC on GTK 3) measures the text once more at
// each DrawText, only to grow its bounding box, which no paint reads: here
// the text goes to the context directly. Other DCs, and texts the DC itself
// would lay out (several lines, a filled background), draw as before.
void DrawLabelText(wxDC& dc, const wxString& text, wxCoord x, wxCoord y);

// The toolkit's default attributes of a control (the font and colours it
// shows where the program set none; every paint DC takes them from its
// window). wxControl looks them up in the toolkit's style at each call;
// this keeps them until the system's colours or theme change (the control
// forwards its wxEVT_SYS_COLOUR_CHANGED to Clear).
class DefaultAttributesCache {
public:
    // The attributes `control` has by default (wxControl's look-up, once).
    const wxVisualAttributes& Get(const wxControl& control);
    void Clear() { m_valid = false; }
    // Look-ups made so far (for tests).
    size_t LookUps() const { return m_lookUps; }

private:
    wxVisualAttributes m_attributes;
    bool m_valid = false;
    size_t m_lookUps = 0;
};
