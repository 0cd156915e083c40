// The horizontal fader: a value between a minimum and a maximum, shown by a
// knob that slides from left (minimum) to right (maximum) along a scale,
// with arrow buttons, a title and a value box. It is a scene of the
// retained-mode toolkit laid out once in fixed canvas units and stretched to
// the control's size. User changes post a FaderEvent; programmatic ones
// (SetValue) post nothing.
#pragma once

#include <memory>

#include <wx/control.h>

#include "korvel/container.h"
#include "widgets/valuebox.h"
#include "widgets/law.h"
#include "widgets/repeataction.h"
#include "widgets/fader.h"
#include "widgets/locker.h"
#include "widgets/showntext.h"

namespace korvel {
class korBitmap;
class korButton;
class korHorizFdrKnob;
class korHorizFdrTrack;
class korHorizScale;
class korRectangle;
class korText;
class korWindow;
}  // namespace korvel

class HorizFader : public wxControl, public korvel::korCanvas, public WidgetLocker, public ShowsTexts {
public:
    // Bits of m_input.
    enum : unsigned char {
        kDragging = 0x01,
        kTouch = 0x02,
        kGrabbedByPress = 0x04,
        kGrabbedBySlide = 0x10,
        kInputConnected = 0x20,
    };

    HorizFader(wxWindow* parent, wxWindowID id, double min, double def, double max, int lawType,
               const wxString& label, const wxPoint& pos = wxDefaultPosition,
               const wxSize& size = wxDefaultSize, int style = 0);
    // Range 0 to 10, default 0, linear law.
    HorizFader(wxWindow* parent, wxWindowID id, const wxString& label, const wxPoint& pos = wxDefaultPosition,
               const wxSize& size = wxDefaultSize, int style = 0);
    ~HorizFader() override;

    bool Create(wxWindow* parent, wxWindowID id, double min, double def, double max, int lawType,
                const wxString& label, const wxPoint& pos, const wxSize& size, int style);

    // Programmatic change: clamps, stores, shows; posts nothing. A value that
    // is not finite is refused (the value stays).
    virtual void SetValue(double v);
    // Programmatic change that shows a value held elsewhere as it is, also
    // beyond the range (the knob then stands at its end), and posts a
    // FaderEvent when it changed. A user change from there moves toward the
    // range, never further out.
    void ShowStoredValue(double v);
    // Back to the default value, as a user change.
    virtual void ResetValue();
    void SetLocked(bool locked) override;
    void ShowValue(bool visible) override;
    // User change: clamps (to the range and the current value, when that lies
    // beyond it), stores, shows and posts a FaderEvent. Returns false (and
    // does nothing) when v is not finite or equals the current value before
    // clamping, so a request beyond an end while at that end still notifies.
    virtual bool SetValueAndNotify(double v);
    // Ends a drag or a held arrow (button or key) in progress: the mouse is
    // given back, the repeats stop, the pressed, hover and drag state is
    // cleared. Losing the focus, disabling, locking, hiding and destroying the
    // fader end a gesture this way.
    void EndGesture();

    // The scale: marks (a copy is kept; by default one per 10 units of the
    // range, thinned by pixel spacing when drawn) and the colour of its ticks
    // and labels (black by default; a pane without plates gives a colour that
    // reads on its own background).
    void SetScaleMarks(const ScaleMarkList& marks);
    const std::vector<ScaleMark>& GetScaleMarks() const;
    void SetScaleColour(const wxColour& colour);
    wxColour GetScaleColour() const;

    // Repaints at once.
    void Redraw();
    void SetPrecision(int n);
    bool SetLaw(int type);
    void ConnectInput();
    void DisconnectInput();

    double GetValue() const { return m_value; }
    double GetMin() const { return m_min; }
    double GetMax() const { return m_max; }
    double GetDefault() const { return m_default; }
    bool IsDragging() const { return (m_input & kDragging) != 0; }
    int GetStyle() const { return m_style; }
    ColorTextCtrl* GetValueBox() const { return m_valueBox; }
    // The value box with the texts of both ends of the range.
    std::vector<ShownText> ShownTexts() const override;

    // Toolkit operations.
    void SetLabel(const wxString& label) override;
    bool Enable(bool enable = true) override;
    bool Show(bool show = true) override;
    bool AcceptsFocus() const override;

    // The scene, for owners and tests that need to know where things are.
    korvel::korButton* GetLeftButton() const { return m_leftButton; }
    korvel::korButton* GetRightButton() const { return m_rightButton; }
    korvel::korHorizFdrKnob* GetKnob() const { return m_knob; }
    korvel::korHorizScale* GetScale() const { return m_scale; }
    korvel::korBitmap* GetPadlock() const { return m_padlock; }
    korvel::korText* GetTitle() const { return m_titleText; }

protected:
    wxSize DoGetBestSize() const override;
    // Called for the fader's own Enable and for a parent's.
    void DoEnable(bool enable) override;

    ColorTextCtrl* m_valueBox = nullptr;
    double m_value = 0, m_min = 0, m_default = 0, m_max = 10;
    double m_fineStep = 0.1;
    double m_coarseSteps = 50.0;
    int m_precision = 1;
    std::unique_ptr<Law> m_law;
    int m_grabOffset = 0;
    int m_wheelRest = 0;
    unsigned char m_input = 0;
    int m_style = 0;
    RepeatAction m_increaseAction;
    RepeatAction m_decreaseAction;

    korvel::korRectangle* m_upperPlate = nullptr;
    korvel::korRectangle* m_bodyPlate = nullptr;
    korvel::korText* m_titleText = nullptr;
    korvel::korWindow* m_boxWindow = nullptr;
    korvel::korButton* m_leftButton = nullptr;
    korvel::korButton* m_rightButton = nullptr;
    korvel::korHorizScale* m_scale = nullptr;
    korvel::korHorizFdrTrack* m_track = nullptr;
    korvel::korHorizFdrKnob* m_knob = nullptr;
    korvel::korBitmap* m_padlock = nullptr;
    // The scene's extent at creation, and the canvas units it was widened by.
    double m_extentW = 0, m_extentH = 0;
    double m_widened = 0;

private:
    void Init();
    void PlaceKnob();
    // Widens the scene to the proportion of a client area of pw x ph pixels
    // that is flatter than it (never narrower than at creation).
    void WidenScene(int pw, int ph);
    void StepPosition(int n);
    wxString ValueText() const;
    void WriteValueText();
    // Holds `v` as the value, shows it and posts the change (EVT_FADER).
    void TakeValue(double v);
    bool IsValueHidden() const;
    // Value for a pointer at pixel x, grabbed g pixels off the knob's centre.
    double ValueAtPixel(int x) const;
    void StartGrab(int x, bool bySlide);
    void EndGrab();
    bool AnyHoverOrPressed() const;
    void ClearHoverAndPressed();

    void OnSize(wxSizeEvent& event);
    void OnPaint(wxPaintEvent& event);
    void OnFocus(wxFocusEvent& event);
    void OnCaptureLost(wxMouseCaptureLostEvent& event);
    void OnMouse(wxMouseEvent& event);
    void OnKeyDown(wxKeyEvent& event);
    void OnKeyUp(wxKeyEvent& event);
    void OnRepeat(RepeatActionEvent& event);
    void OnTextEnter(wxCommandEvent& event);
};
