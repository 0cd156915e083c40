// The program's check box: the toolkit's look and behaviour, painted from
// pictures of the box kept for all check boxes. The toolkit's own check box
// (on GTK) loads and decodes its theme's check-mark picture again for every
// box whose state changes; a device change that checks or unchecks a page of
// them spent a quarter of its frame there. Here a state change repaints the
// box by copying the picture of its look, drawn once by the toolkit's
// renderer.
#pragma once

#include <cstddef>
#include <cstdint>

#include <wx/checkbox.h>

#include "widgets/paintcache.h"

// Two-state only (wxCHK_3STATE is not supported). With wxALIGN_RIGHT the
// label is on the left of the box, as the toolkit's is.
class CheckBox : public wxCheckBoxBase {
public:
    CheckBox() = default;
    CheckBox(wxWindow* parent, wxWindowID id, const wxString& label, const wxPoint& pos = wxDefaultPosition,
             const wxSize& size = wxDefaultSize, long style = 0)
    {
        Create(parent, id, label, pos, size, style);
    }
    bool Create(wxWindow* parent, wxWindowID id, const wxString& label,
                const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxDefaultSize, long style = 0,
                const wxString& name = wxCheckBoxNameStr);

    // Shows the value; sends no event.
    void SetValue(bool value) override;
    bool GetValue() const override { return m_value; }
    // The label may hold a mnemonic ("&Mute"): GetLabel returns it as given,
    // GetLabelText without the '&', as it is drawn.
    void SetLabel(const wxString& label) override;

    // Draws the control as its paint shows it now, on a DC of its client
    // size (for tests).
    void Draw(wxDC& dc);
    // Pictures of its looks drawn so far (each look is drawn once, then
    // painted from its picture).
    size_t PicturesDrawn() const { return m_pictures.Drawn(); }
    // The colour drawn behind box and label: its own when set, else what
    // the toolkit's check box would show through, the colour of the window
    // it stands on (read at each paint, so that a colour the window gets
    // later shows too).
    wxColour BackgroundShown() const;
    // The renderer's flags of the box as it is drawn now.
    int BoxFlags() const;
    // Where the box and the label are drawn in the client area (the label
    // measured in the DC's kind, in the window's font).
    struct Places {
        wxRect box;
        wxPoint label;
    };
    Places Layout(wxDC& dc) const;
    // The renderer's size of the box, asked once.
    wxSize BoxSize() const;
    // Whether the focus frame is drawn: focused and enabled, unless the
    // focus came with a click on the box and no key was pressed since (the
    // toolkit shows the focus to keyboard users).
    bool FocusShown() const { return m_focusShown && IsEnabled() && HasFocus(); }

    // The toolkit check box's font and colours, looked up once for all.
    wxVisualAttributes GetDefaultAttributes() const override;

    // The box pictures shared by all check boxes: drawn so far, and kept.
    static size_t BoxesDrawn();
    static size_t BoxesKept();
    static void ClearBoxes();
    static constexpr size_t kMaxBoxes = 32;

protected:
    wxSize DoGetBestSize() const override;
    void DoEnable(bool enable) override;
    void DoSet3StateValue(wxCheckBoxState state) override { SetValue(state == wxCHK_CHECKED); }
    wxCheckBoxState DoGet3StateValue() const override { return m_value ? wxCHK_CHECKED : wxCHK_UNCHECKED; }

private:
    // What Draw reads.
    struct Look {
        wxString label;  // as drawn
        wxFont font;
        wxColour text, background;
        int flags = 0;  // the box's
        bool focus = false;
        uint64_t theme = 0;  // the theme store's generation
        bool operator==(const Look& o) const = default;
    };
    Look CurrentLook() const;
    void Draw(wxDC& dc, const Look& look);
    void OnPaint(wxPaintEvent& event);
    void OnMouse(wxMouseEvent& event);
    void OnKeyDown(wxKeyEvent& event);
    void OnKeyUp(wxKeyEvent& event);
    void OnFocus(wxFocusEvent& event);
    // Flips the value and sends wxEVT_CHECKBOX, as the user's click does.
    void Toggle();
    // The size for a label of `text` extent (empty: no label).
    wxSize SizeFor(const wxSize& text) const;

    bool m_value = false;
    bool m_hover = false;
    bool m_mouseDown = false;  // pressed on the box, not yet released
    bool m_keyDown = false;    // Space pressed on the box, not yet released
    bool m_focusShown = true;
    mutable wxSize m_boxSize;  // empty until asked
    mutable TextExtentCache m_extents;
    PictureCache<Look> m_pictures;
};
