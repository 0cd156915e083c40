// The vertical level meter: a bar on a fixed piecewise dB scale with a
// peak-hold band, an RMS marker, ticks and labels; in gain-reduction mode
// the bar grows down from the top. The bar is blitted from bitmaps made
// once per size.
#pragma once

#include <memory>

#include <wx/bitmap.h>
#include <wx/window.h>

#include "widgets/scale.h"

class Meter : public wxWindow {
public:
    enum Style {
        MeterGainReduction = 0x01,
        MeterTicks = 0x10,
        MeterLabels = 0x20,
        MeterScaleLeft = 0x40,
    };
    struct Geometry {
        int barWidth = 0, barHeight = 0, barX = 0, barY = 5;
        int innerWidth = 0, innerHeight = 0;
        int peakHeight = 0, rmsHeight = 0;
        int tickX = 0, tickWidth = 0;
        int labelX = 0, labelWidth = 0, labelFont = 0;
    };

    Meter(wxWindow* parent, wxWindowID id, const wxPoint& pos = wxDefaultPosition,
          const wxSize& size = wxDefaultSize);
    Meter(wxWindow* parent, wxWindowID id, double minimum, double maximum,
          const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxDefaultSize);
    ~Meter() override;

    virtual double GetLevel() const { return level; }
    virtual double GetPeakHold() const { return peakHold; }
    virtual double GetRms() const { return rms; }
    // Stores the level and, when it changed, marks the meter for the
    // toolkit's next frame (many readings between two frames paint once).
    virtual void SetLevel(double dB);
    // Stored only; shown with the next level change or paint.
    virtual void SetPeakHold(double dB) { peakHold = dB; }
    virtual void SetRms(double dB) { rms = dB; }
    virtual double GetMinimum() const { return minimum; }
    virtual double GetMaximum() const { return maximum; }
    virtual bool AlwaysTrue() { return true; }
    // Pixel distance from the top of the bar for a level.
    virtual int DbToOffset(double dB) const;

    bool SetRange(double min, double max);
    bool AcceptsFocus() const override { return false; }

    const Geometry& GetGeometry() const { return geo; }
    void ComputeGeometry();
    void Render(wxDC& dc);
    // Paints at once, outside a paint event.
    void Redraw();
    // How many frames have been drawn.
    unsigned FramesDrawn() const { return frames; }

    // Fraction of the scale height, from the top, for a level.
    static double Fraction(double dB);

    int style = 0x3e;
    ScaleMarkList marks;

protected:
    wxSize DoGetBestSize() const override;
    // The height the offsets are measured in.
    virtual int ScaleHeight() const { return geo.innerHeight; }

    double minimum = -70, maximum = 0;
    double level = -70, peakHold = -70, rms = -70;
    int width = 0, height = 0;
    Geometry geo;

private:
    bool Create(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size);
    void RenderBitmaps();
    void OnSize(wxSizeEvent& event);
    void OnPaint(wxPaintEvent& event);

    std::unique_ptr<wxBitmap> background, bar, rmsMarker;
    wxFont labelFont;
    bool stale = true;
    int geometryStyle = -1;  // the style the geometry was computed for
    unsigned frames = 0;
};

// A meter whose scale reaches above 0 dB (to +10 dB), measured in the whole
// bar height.
class ExtendedMeter : public Meter {
public:
    using Meter::Meter;
    int DbToOffset(double dB) const override;

protected:
    int ScaleHeight() const override { return geo.barHeight; }
};
