// The vertical fader: title, value box, up arrow, a track with a thumb beside
// the scale, down arrow. The value is placed along the travel by a value
// law. User changes go through SetValueAndNotify (posting a FaderEvent),
// program changes through SetValue (posting nothing).
#pragma once

#include <memory>

#include <wx/control.h>

#include "widgets/law.h"
#include "widgets/locker.h"
#include "widgets/paintcache.h"
#include "widgets/repeataction.h"
#include "widgets/scale.h"
#include "widgets/showntext.h"
#include "widgets/valuebox.h"

class RepeatActionEvent;

// Style flags shared by the vertical and horizontal faders (a flag one of
// them does not use has no effect on it).
enum FaderStyle {
    FADER_NO_CAPTURE = 0x01,    // no mouse capture while dragging; leaving ends a drag
    FADER_NO_WHEEL = 0x02,      // wheel events are passed on
    FADER_NO_PLATES = 0x04,     // (horizontal) no background plates
    FADER_NO_TICKS = 0x08,      // (vertical) no tick marks
    FADER_NO_LABELS = 0x10,     // no label column / no scale labels
    FADER_NO_TITLE = 0x20,      // (horizontal) no title
    FADER_NO_VALUE_BOX = 0x40,  // (horizontal) no value box
    FADER_SCALE_LEFT = 0x80,    // (vertical) labels on the left, right-aligned
    FADER_WIDE_TICKS = 0x100,   // (vertical) ticks span the whole body
};

class FaderEvent : public wxCommandEvent {
public:
    FaderEvent(wxEventType type = wxEVT_NULL, int id = 0, double value = 0)
        : wxCommandEvent(type, id),
          m_value(value)
    {}
    FaderEvent(const FaderEvent&) = default;
    wxEvent* Clone() const override { return new FaderEvent(*this); }
    double GetValue() const { return m_value; }

    double m_value;

private:
    wxDECLARE_DYNAMIC_CLASS_NO_ASSIGN(FaderEvent);
};

wxDECLARE_EVENT(EVT_FADER, FaderEvent);

// The default scale of a fader: marks from min in steps of (max - min) / n
// up to max, labelled with one decimal, built in order in linear time. n = 0
// (or less) gives a single mark at min; a range that is not finite or runs
// backwards gives none. Beyond 10000 steps every k-th step is taken (k the
// smallest whole number that keeps to 10000) and max is always the last
// mark: the scale always spans the whole range. Drawing thins the marks
// further by their pixel spacing.
ScaleMarkList DefaultFaderMarks(double min, double max, int n);
// The same with one step per 10 units of the range (n = (max - min) / 10,
// truncated), as a new fader has.
ScaleMarkList DefaultFaderMarks(double min, double max);

class VertFader : public wxControl, public WidgetLocker, public ShowsTexts {
public:
    // Layout in client pixels; see Layout().
    struct Geometry {
        int bodyWidth = 0, offsetX = 0;
        int titleFont = 0, valueFont = 0, scaleFont = 0;
        wxPoint title;
        wxRect box, up, down, thumb, track;
        int tickX = 0, tickWidth = 0;
        int travelTop = 0, travelLength = 0;
        int thumbHalf = 0, slotWidth = 0;
        int labelX = 0;
    };

    VertFader(wxWindow* parent, wxWindowID id, double min, double def, double max, int lawType,
              const wxString& label = wxEmptyString, const wxPoint& pos = wxDefaultPosition,
              const wxSize& size = wxDefaultSize);
    VertFader(wxWindow* parent, wxWindowID id, const wxString& label = wxEmptyString,
              const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxDefaultSize)
        : VertFader(parent, id, 0, 0, 10, Law::kLinear, label, pos, size)
    {}
    ~VertFader() override;

    // Program change: clamped, no event. A value that is not finite is
    // refused (the value stays).
    virtual void SetValue(double v);
    virtual void ResetValue();
    // Locking disconnects every input handler and empties the value box
    // while the value is hidden; no repaint.
    void SetLocked(bool locked) override;
    // User change: clamped; false when the value stays the same or is not
    // finite, else the value is stored, the box updated and a FaderEvent
    // posted.
    virtual bool SetValueAndNotify(double v);
    // The same without repainting anything at once (the value box is marked
    // for the next frame): for changes that come from the program's side
    // but are to be announced like a user's.
    bool StoreAndNotify(double v);
    // Ends a drag or a held arrow (button or key) in progress: the mouse is
    // given back, the repeats stop, the held, hover and drag flags are
    // cleared. Losing the focus, disabling, locking, hiding and destroying
    // the fader end a gesture this way.
    void EndGesture();

    double GetValue() const { return m_value; }
    double GetMin() const { return m_min; }
    double GetMax() const { return m_max; }
    double GetDefault() const { return m_default; }
    bool IsDragging() const { return m_input & kDragging; }
    ColorTextCtrl* GetValueBox() const { return m_valueBox; }
    const Geometry& GetGeometry() const { return m_geo; }
    int GetStyle() const { return m_style; }

    void SetStyle(int style);
    // The value box's font is at most this many pixels high (0: as the
    // fader's size gives it); a row of faders of which some are wider
    // shows its values alike.
    void SetValueFontLimit(int pixels);
    void SetPrecision(int n);
    bool SetLaw(int type);
    void Redraw();
    void StepPosition(int n);

    // Row of the thumb's centre for a value; value for a pointer row with
    // grab offset g (clamped to the range; the value stays when the travel
    // has no length).
    int RowOfValue(double v) const;
    double ValueOfRow(int y, int g) const;
    wxString ValueText() const;
    // The title over the body, and the value box with the texts of both ends
    // of the range (the widest values it shows).
    std::vector<ShownText> ShownTexts() const override;

    void SetLabel(const wxString& label) override;
    bool Enable(bool enable = true) override;
    bool Show(bool show = true) override;
    bool AcceptsFocus() const override { return !IsLocked(); }

    void Paint(wxDC& dc);
    // Pictures of its body drawn so far (each look of the body is drawn
    // once, then painted from its picture).
    size_t PicturesDrawn() const { return m_pictures.Drawn(); }

    ScaleMarkList m_marks;
    double m_fineStep = 0.1;
    double m_coarseSteps = 50.0;

    // The toolkit's default font and colours, looked up once.
    wxVisualAttributes GetDefaultAttributes() const override { return m_defaultAttributes.Get(*this); }

protected:
    wxSize DoGetBestSize() const override;
    // Called for the fader's own Enable and for a parent's.
    void DoEnable(bool enable) override;

private:
    enum Input : unsigned { kDragging = 1, kTouch = 2, kGrabbed = 4, kSlideGrab = 16, kConnected = 32 };

    bool Create(wxWindow* parent, wxWindowID id, double min, double def, double max, int lawType,
                const wxString& label, const wxPoint& pos, const wxSize& size);

    TextExtentCache m_extents;  // of the scale's labels, in the paint
    mutable DefaultAttributesCache m_defaultAttributes;
    // What the body's drawing reads, so that a look drawn before is painted
    // from its kept picture.
    struct Look {
        struct Mark {
            int row;
            int flags;
            wxString label;
            bool operator==(const Mark&) const = default;
        };
        Geometry geometry;
        std::vector<Mark> marks;
        wxString label;
        wxFont titleFont, scaleFont;
        wxColour foreground, background;
        wxColour colours[6];  // the theme's colours of the roles drawn
        uint64_t theme = 0;   // the theme store's generation (its pictures)
        uint8_t arrows = 0;   // hover and held, of each arrow
        int style = 0;
        bool enabled = false;
        bool focused = false;
        bool operator==(const Look& o) const;
    };
    Look CurrentLook() const;
    // The fader without its thumb (and padlock), then those.
    void PaintBody(wxDC& dc);
    void PaintThumb(wxDC& dc);
    PictureCache<Look> m_pictures;
    void LayoutFader();
    void PlaceValueBox();
    void ConnectInput();
    void DisconnectInput();
    void Grab(int y, bool slide);
    bool AnyHover() const { return m_hoverUp || m_upPressed || m_hoverDown || m_downPressed || m_hoverThumb; }

    void OnSize(wxSizeEvent& event);
    void OnPaint(wxPaintEvent& event);
    void OnMouse(wxMouseEvent& event);
    void OnCaptureLost(wxMouseCaptureLostEvent& event);
    void OnKillFocus(wxFocusEvent& event);
    void OnKeyDown(wxKeyEvent& event);
    void OnKeyUp(wxKeyEvent& event);
    void OnContextMenu(wxContextMenuEvent& event);
    void OnRepeat(RepeatActionEvent& event);

    ControlValueBox m_typing;
    ColorTextCtrl* m_valueBox = nullptr;
    double m_value = 0, m_min = 0, m_default = 0, m_max = 10;
    int m_precision = 1;
    std::unique_ptr<Law> m_law;
    Geometry m_geo;
    int m_clientWidth = 0, m_clientHeight = 0;
    int m_labelWidth = 0;
    int m_touchMargin = 20;
    wxFont m_titleFont, m_valueFont, m_scaleFont;
    bool m_hoverUp = false, m_upPressed = false, m_hoverDown = false, m_downPressed = false,
         m_hoverThumb = false;
    int m_grabOffset = 0;
    int m_wheelRest = 0;
    int m_lastY = 0;
    unsigned m_input = 0;
    int m_style = 0;
    int m_valueFontLimit = 0;
    RepeatAction m_upAction;
    RepeatAction m_downAction;
};
