// A row of equaliser bands: "ALL" at the left and N numbered bands
// right-aligned; enabled bands sit raised at the top, disabled ones lowered
// at the bottom. Click selects, dragging the pressed band up or down enables
// or disables it, double click or Enter toggles it, Left/Right move the
// selection. Every user change is reported at once with a BandSelectorEvent.
#pragma once

#include <cstdint>
#include <vector>

#include <wx/event.h>
#include <wx/font.h>
#include <wx/window.h>

class BandSelectorEvent : public wxCommandEvent {
public:
    BandSelectorEvent(wxEventType type = wxEVT_NULL, int id = 0, int band = -1, bool enabled = false)
        : wxCommandEvent(type, id),
          band(band),
          enabled(enabled)
    {}
    BandSelectorEvent(const BandSelectorEvent&) = default;
    wxEvent* Clone() const override { return new BandSelectorEvent(*this); }
    int GetBand() const { return band; }
    bool IsEnabled() const { return enabled; }

    int band;
    bool enabled;

private:
    wxDECLARE_DYNAMIC_CLASS_NO_ASSIGN(BandSelectorEvent);
};

wxDECLARE_EVENT(EVT_BANDSELECTOR, BandSelectorEvent);

class BandSelector : public wxWindow {
public:
    struct Band {
        enum Flags : uint8_t { kEnabled = 1, kLocked = 2, kHidden = 4 };
        int x = 0, y = 0, width = 0, height = 0;
        int imageId = -1;
        wxString label;
        uint8_t flags = 0;
        wxRect Rect() const { return wxRect(x, y, width, height); }
    };

    BandSelector(wxWindow* parent, wxWindowID id, int count, const wxPoint& pos = wxDefaultPosition,
                 const wxSize& size = wxDefaultSize);
    ~BandSelector() override;

    int GetSelection() const { return selection; }
    bool SetSelection(int index);
    bool SelectAndNotify(int index);
    bool IsBandEnabled(int index) const;
    bool EnableBand(int index, bool enable);
    bool SetBandEnabledAndNotify(int index, bool enable);
    wxString GetBandLabel(int index) const;
    bool SetBandLabel(int index, const wxString& label);
    int GetBandImage(int index) const;
    bool SetBandImage(int index, int imageId);
    bool IsBandLocked(int index, bool& out) const;
    bool IsBandHidden(int index, bool& out) const;
    bool LockBand(int index, bool lock);
    bool HideBand(int index, bool hide);
    int CountVisibleBands() const;
    int GetBandCount() const { return int(bands.size()); }
    const Band& GetBand(int index) const { return bands.at(size_t(index)); }
    int GetHover() const { return hover; }

    // Layout results, for tests and painting.
    int ImageSize() const { return imageSize; }
    int PadlockSize() const { return padlockSize; }
    int LegendX() const { return legendX; }

    // The band at a client point (hidden bands excluded), or -1.
    int HitTest(const wxPoint& pt) const;
    void LayoutBands();
    void Draw(wxDC& dc);

    // Ends a press or drag on a band (and a held Enter or Space) in
    // progress: the mouse is given back and the pressed state cleared.
    // Losing the focus, disabling, hiding and destroying the selector end it
    // this way.
    void EndGesture();
    bool Show(bool show = true) override;

protected:
    // Called for the selector's own Enable and for a parent's.
    void DoEnable(bool enable) override;

private:
    bool Valid(int index) const { return index >= 0 && size_t(index) < bands.size(); }
    void MoveBands();
    void SendSelectionEvent();
    void OnPaint(wxPaintEvent& event);
    void OnSize(wxSizeEvent& event);
    void OnMouse(wxMouseEvent& event);
    void OnCaptureLost(wxMouseCaptureLostEvent& event);
    void OnKeyDown(wxKeyEvent& event);
    void OnKeyUp(wxKeyEvent& event);

    std::vector<Band> bands;
    int selection = 0;
    int hover = -1;
    wxFont labelFont, legendFont;
    int raisedOffset = 0, loweredOffset = 0;
    int labelHeight = 0, legendHeight = 0, arrowSize = 0;
    int arrowX = 0, legendX = 0, enableY = 0, disableY = 0;
    int imageSize = 0, padlockSize = 0;
    enum : uint8_t { kPressed = 1, kKeyLatch = 2 };
    uint8_t stateBits = 0;
};
