// The program's own push button, drawn in the theme's colours, with a label
// (and two shorter alternatives for narrow sizes) or a theme picture; and
// its toggle and colour-toggle variants. Buttons fire on the press.
#pragma once

#include <cstdint>

#include <wx/control.h>

#include "widgets/locker.h"
#include "widgets/paintcache.h"

class Button : public wxControl, public WidgetLocker {
public:
    enum State : uint8_t { kPressed = 1, kHover = 2, kHandlersConnected = 4 };

    Button(wxWindow* parent, wxWindowID id, const wxString& label, const wxPoint& pos = wxDefaultPosition,
           const wxSize& size = wxDefaultSize);
    ~Button() override;

    virtual int GetImage() const { return imageId; }
    virtual void SetImage(int id) { imageId = id; }
    virtual wxSize GetImageSize() const { return imageSize; }
    virtual void SetImageSize(wxSize size) { imageSize = size; }
    // Locking disconnects the mouse and key handlers; no repaint.
    void SetLocked(bool locked) override;
    virtual void SendClickEvent();
    // Repaints at once after a user action.
    virtual void Redraw();
    virtual void Draw(wxDC& dc);
    // Pictures of its looks drawn so far (each look is drawn once, then
    // painted from its picture).
    size_t PicturesDrawn() const { return m_pictures.Drawn(); }

    void SetColourRole(int role);
    int GetColourRole() const { return colourRole; }
    bool IsPressed() const { return state & kPressed; }
    bool IsHover() const { return state & kHover; }

    // An empty label is ignored; a label replaces a picture.
    void SetLabel(const wxString& label) override;
    bool Enable(bool enable = true) override;
    bool AcceptsFocus() const override { return !IsLocked(); }

    // The label drawn at client width w (the label or an alternative).
    wxString FittingLabel(wxDC& dc, int w) const;
    // Where a picture is drawn in a client area of w x h.
    wxRect ImageRect(int w, int h) const;
    // The top colour of a disabled body of that role: the widget body's
    // medium shade tinted kDisabledTint per cent with the role's own
    // (the plain medium shade for the widget body role itself).
    static constexpr int kDisabledTint = 20;
    static wxColour DisabledBody(int role);
    // The toolkit's default font and colours, looked up once.
    wxVisualAttributes GetDefaultAttributes() const override { return m_defaultAttributes.Get(*this); }

    int colourRole = 3;
    wxString shortLabel;
    wxString shortestLabel;
    wxSize imageSize{-1, -1};
    int imageId = -1;
    uint8_t state = 0;

protected:
    wxSize DoGetBestSize() const override;
    virtual void OnPaint(wxPaintEvent& event);
    virtual void OnSetFocus(wxFocusEvent& event);
    virtual void OnKillFocus(wxFocusEvent& event);
    virtual void OnMouse(wxMouseEvent& event);
    virtual void OnKeyUp(wxKeyEvent& event);
    virtual void OnKeyDown(wxKeyEvent& event);

    // The label-fitting margin (5; 7 for colour toggles).
    virtual int FitMargin() const { return 5; }
    // Body role used by the painter.
    virtual int BodyRole() const { return colourRole; }
    // Tab and arrow navigation; true when the key was one of them.
    bool Navigation(wxKeyEvent& event);
    static bool IsPressKey(int code)
    {
        return code == WXK_RETURN || code == WXK_SPACE || code == WXK_NUMPAD_ENTER;
    }
    void TakeFocus();

private:
    bool Create(wxWindow* parent, wxWindowID id, const wxString& label, const wxPoint& pos,
                const wxSize& size);
    void ConnectHandlers();
    void DisconnectHandlers();

    // What Draw reads, so that a look drawn before (a colour toggle on and
    // off as two devices are selected in turn) is painted from its kept
    // picture. A subclass that draws more than Draw does overrides OnPaint.
    struct Look {
        wxString labels[3];
        wxFont font;
        wxColour background;
        wxColour colours[7];  // the theme's colours of the roles drawn
        uint64_t theme = 0;   // the theme store's generation (its pictures)
        wxSize imageSize;
        int imageId = -1;
        uint8_t state = 0;    // pressed and hover
        bool locked = false;  // with its padlock shown
        bool enabled = false;
        bool focused = false;
        // Member by member (fonts by what they draw).
        bool operator==(const Look& o) const = default;
    };
    Look CurrentLook() const;

    mutable TextExtentCache m_extents;  // of the label and its alternatives, in the paint
    mutable DefaultAttributesCache m_defaultAttributes;
    PictureCache<Look> m_pictures;
};

// A button with a checked state that each press flips.
class ToggleButton : public Button {
public:
    ToggleButton(wxWindow* parent, wxWindowID id, const wxString& label,
                 const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxDefaultSize)
        : Button(parent, id, label, pos, size)
    {}

    void SendClickEvent() override;
    virtual bool GetValue() const { return state & kPressed; }
    // Stores the checked state and repaints; posts no event.
    virtual void SetValue(bool value);

    uint8_t keyLatch = 0;

protected:
    void OnKillFocus(wxFocusEvent& event) override;
    void OnMouse(wxMouseEvent& event) override;
    void OnKeyUp(wxKeyEvent& event) override;
    void OnKeyDown(wxKeyEvent& event) override;
};

// A button with an on/off value shown by painting the body in a second role.
class ColourToggleButton : public Button {
public:
    ColourToggleButton(wxWindow* parent, wxWindowID id, const wxString& label,
                       const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxDefaultSize)
        : Button(parent, id, label, pos, size)
    {}

    void SendClickEvent() override;
    // Stores the value only; callers repaint. Bound controls override it to
    // write their property first.
    virtual void SetValue(bool on) { value = on; }
    bool GetValue() const { return value; }
    void SetOnColourRole(int role);

    int onColourRole = 7;
    bool value = false;

protected:
    void OnMouse(wxMouseEvent& event) override;
    void OnKeyDown(wxKeyEvent& event) override;
    int FitMargin() const override { return 7; }
    int BodyRole() const override { return value && ValueVisible() ? onColourRole : colourRole; }
};
