// Plain shapes of the scene toolkit: rectangle, ellipse, the fader tracks
// and the horizontal fader's knob.
#pragma once

#include <wx/brush.h>
#include <wx/colour.h>
#include <wx/pen.h>

#include "korvel/container.h"

namespace korvel {

// A rectangle with corners rounded by a factor of the canvas scale.
class korRectangle : public korPrimitive {
public:
    explicit korRectangle(korCanvas* parent) : korPrimitive(parent) {}
    void Update() override;
    void Draw(wxDC& dc) override;

    double m_cornerFactor = 0;
    // Computed: int(the smaller of factor * sx and factor * sy).
    int m_cornerRadius = 0;
    wxPen m_pen = *wxBLACK_PEN;
    wxBrush m_brush = *wxWHITE_BRUSH;
};

class korEllipse : public korPrimitive {
public:
    explicit korEllipse(korCanvas* parent) : korPrimitive(parent) {}
    void Update() override;
    void Draw(wxDC& dc) override;

    wxPen m_pen = *wxBLACK_PEN;
    wxBrush m_brush = *wxWHITE_BRUSH;
};

// The bar under a horizontal fader's knob, with semicircular ends.
class korHorizFdrTrack : public korPrimitive {
public:
    explicit korHorizFdrTrack(korCanvas* parent);
    void Update() override;
    void Draw(wxDC& dc) override;

    wxColour m_fillColour;
    wxColour m_outlineColour;
};

// The slot of a vertical fader, round ends inside its rectangle.
class korVertFdrTrack : public korPrimitive {
public:
    explicit korVertFdrTrack(korCanvas* parent);
    void Update() override;
    void Draw(wxDC& dc) override;

    wxColour m_fillColour;
    wxColour m_outlineColour;
};

// The horizontal fader's knob, drawn after its enabled, hovered and focused
// bits.
class korHorizFdrKnob : public korPrimitive, public korWidget {
public:
    explicit korHorizFdrKnob(korCanvas* parent);
    void Update() override;
    void Draw(wxDC& dc) override;

    wxColour m_centreLineColour;
    wxColour m_grooveColour;
};

}  // namespace korvel
