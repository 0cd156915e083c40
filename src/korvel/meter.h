// Vertical level meter leaf: a lit bar rendered once per size and shown up
// to the level by clipping.
#pragma once

#include <memory>

#include <wx/bitmap.h>

#include "korvel/primitive.h"

namespace korvel {

class korVertMeter : public korPrimitive {
public:
    explicit korVertMeter(korCanvas* parent);
    ~korVertMeter() override;

    void Update() override;
    void Draw(wxDC& dc) override;

    // Fraction of the height, from the top, at which a level in dB sits.
    static double DbFraction(double db);
    // The dB law times the pixel height, truncated: distance from the top.
    int DbToPosition(double db) const;

    double m_top = 0;
    double m_overThreshold = -5;
    double m_warningThreshold = -15;
    double m_floor = -70;
    // Written by the owner, who then repaints; needs no Update.
    double m_level = -70;

    const wxBitmap* GetBar() const { return m_bar.get(); }

private:
    std::unique_ptr<wxBitmap> m_bar;
};

}  // namespace korvel
