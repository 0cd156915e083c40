// The rotary knob: a value on a 300-degree arc, placed by a value law and
// quantised to a step, with a value box above the knob, two arrow buttons
// with auto-repeat, dragging by circular motion, the wheel and the keyboard.
// Every user change is offered to CommitValue first; when accepted and
// different it is stored and a RotaryEvent is posted.
#pragma once

#include <memory>

#include <wx/bitmap.h>
#include <wx/control.h>

#include "widgets/law.h"
#include "widgets/locker.h"
#include "widgets/paintcache.h"
#include "widgets/repeataction.h"
#include "widgets/scale.h"
#include "widgets/showntext.h"
#include "widgets/valuebox.h"

class RotaryEvent : public wxCommandEvent {
public:
    RotaryEvent(wxEventType type = wxEVT_NULL, int id = 0, double value = 0, bool user = false)
        : wxCommandEvent(type, id),
          m_value(value),
          m_user(user)
    {}
    RotaryEvent(const RotaryEvent&) = default;
    wxEvent* Clone() const override { return new RotaryEvent(*this); }
    double GetValue() const { return m_value; }
    // True when the user turned the knob; false for a change made in code
    // (a bound knob showing its property again, for instance).
    bool IsUserChange() const { return m_user; }

    double m_value;
    bool m_user;

private:
    wxDECLARE_DYNAMIC_CLASS_NO_ASSIGN(RotaryEvent);
};

wxDECLARE_EVENT(EVT_ROTARY, RotaryEvent);

class Rotary : public wxControl, public WidgetLocker, public ShowsTexts {
public:
    enum StateBits : unsigned {
        Dragging = 0x01,
        IncrementHover = 0x02,
        IncrementHeld = 0x04,
        DecrementHover = 0x08,
        DecrementHeld = 0x10,
        RingHover = 0x20,
        CentreHover = 0x40,
        BackgroundStale = 0x80,
    };
    enum Options : int {
        NoMouseCapture = 0x1,
        NoWheel = 0x2,
        NoScaleDots = 0x4,
        NoScaleLabels = 0x8,
        ArcFromMin = 0x000,
        ArcFromMid = 0x100,
        ArcFromMax = 0x200,
        ArcMarker = 0x300,
        ArcMask = 0x300,
    };

    struct Geometry {
        int d = 0, offX = 0, offY = 0;
        int scaleRadius = 0;
        wxRect captionBox, buttonBand;
        wxPoint caption;
        int captionWidth = 0, captionFont = 0;
        wxRect valueBox, decrement, increment;
        wxPoint centre;
        int centreRadius = 0, pointerOuter = 0, pointerInner = 0, arcInner = 0, knobRadius = 0;
        int labelRadius = 0, dotRadius = 0, minorDot = 0, majorDot = 0, gap = 0, scaleFont = 0;
    };

    Rotary(wxWindow* parent, wxWindowID id, double min, double mid, double max, int lawType,
           const wxString& label = wxEmptyString, const wxPoint& pos = wxDefaultPosition,
           const wxSize& size = wxDefaultSize, long style = 0);
    Rotary(wxWindow* parent, wxWindowID id, const wxString& label = wxEmptyString,
           const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxDefaultSize, long style = 0)
        : Rotary(parent, id, 0, 0, 10, Law::kLinear, label, pos, size, style)
    {}
    ~Rotary() override;

    // Program change (quantised, never offered to CommitValue); a value that
    // is not finite is refused. Painted with the next frame.
    virtual void SetValue(double value, bool notify = false);
    // Asked before a user change is applied; false cancels it.
    virtual bool CommitValue(double value) { return true; }
    void SetLocked(bool locked) override;
    // Ends a drag or a held arrow (button or key) in progress: the mouse is
    // given back, the repeats stop, the held, hover and drag bits are
    // cleared. Losing the focus, disabling, locking, hiding and destroying
    // the knob end a gesture this way.
    void EndGesture();

    // Refused (false, nothing changes) unless all three are finite and
    // min < max, min <= mid <= max.
    bool SetRange(double min, double mid, double max);
    void SetPrecision(int decimals);
    void Quantize(double& value) const;
    // A step of 0 quantises nothing; a step that is negative or not finite
    // is refused (false, the step stays).
    bool SetStep(double step);
    // An increment that is not finite is refused (false, it stays).
    bool SetIncrement(double inc);
    void SetOptions(int options);
    void SetScaleMarks(const ScaleMarkList& marks);
    bool SetLawType(int type);
    double ValueToAngle(double value) const;
    double AngleToValue(double angle) const;
    // Posts the knob's value; `user` marks a change the user made.
    void PostValueEvent(bool user = false);
    double GetValue() const { return m_value; }
    double GetMin() const { return m_min; }
    double GetMax() const { return m_max; }
    double GetMid() const { return m_mid; }
    bool IsDragging() const { return m_state & Dragging; }
    unsigned GetState() const { return m_state; }
    int GetOptions() const { return m_options; }
    double GetKnobAngle() const { return m_knobAngle; }
    const ScaleMarkList& GetScaleMarks() const { return m_marks; }
    const Geometry& GetGeometry() const { return m_geo; }
    ColorTextCtrl* GetValueBox() const { return m_valueBox; }
    static int RotationDirection(double p, double q);
    // The caption's font pixel height, the same on every knob that is laid
    // out.
    static constexpr int kCaptionFont = 14;
    // Geometry for a client size and caption width (pure, for the layout).
    static Geometry ComputeGeometry(int w, int h, int captionWidth);

    void SetLabel(const wxString& label) override;
    bool Enable(bool enable = true) override;
    bool Show(bool show = true) override;
    bool AcceptsFocus() const override { return !IsLocked(); }

    void Redraw();
    void Render(wxDC& dc);
    // The caption in its box over the knob, and the value box with the texts
    // of both ends of the range.
    std::vector<ShownText> ShownTexts() const override;
    // The (start, end) angles of the value arc, or false when none is drawn.
    bool ArcAngles(double a, double& start, double& end) const;

    double m_repeatDivisions = 50;

    // The toolkit's default font and colours, looked up once.
    wxVisualAttributes GetDefaultAttributes() const override { return m_defaultAttributes.Get(*this); }

protected:
    wxSize DoGetBestSize() const override { return wxSize(320, 246); }
    // Called for the knob's own Enable and for a parent's.
    void DoEnable(bool enable) override;
    // Every user change ends here; true when the value changed.
    bool ApplyUserValue(double v);
    void StepPosition(int n);

private:
    bool Create(wxWindow* parent, wxWindowID id, double min, double mid, double max, int lawType,
                const wxString& label, const wxPoint& pos, const wxSize& size, long style);
    void Relayout();
    mutable DefaultAttributesCache m_defaultAttributes;
    // Lays the knob out again and gives the value box its place and width.
    void PlaceValueBox();
    void WriteValueText();
    // The value as the box shows it (empty while locked with the value hidden).
    wxString ValueText() const;
    void ConnectInputHandlers();
    void DisconnectInputHandlers();
    void SetHover(unsigned bit);
    void RenderBackground();

    void OnSize(wxSizeEvent& event);
    void OnPaint(wxPaintEvent& event);
    void OnFocus(wxFocusEvent& event);
    void OnCaptureLost(wxMouseCaptureLostEvent& event);
    void OnMouse(wxMouseEvent& event);
    void OnRepeatAction(RepeatActionEvent& event);
    void OnKeyDown(wxKeyEvent& event);
    void OnKeyUp(wxKeyEvent& event);

    ControlValueBox m_typing;
    ColorTextCtrl* m_valueBox = nullptr;
    double m_knobAngle = 240;
    double m_value = 0, m_min = 0, m_mid = 0, m_max = 10;
    double m_step = 0.1;
    double m_increment = 0.1;
    int m_precision = 1;
    std::unique_ptr<Law> m_law;
    ScaleMarkList m_marks;
    int m_width = 0, m_height = 0;
    Geometry m_geo;
    double m_dragStart = 0;
    int m_wheelRest = 0;
    unsigned m_state = BackgroundStale;
    bool m_connected = false;
    std::unique_ptr<wxBitmap> m_background;
    RepeatAction m_incAction;
    RepeatAction m_decAction;
    int m_options = 0;
    wxFont m_captionFont;
};
