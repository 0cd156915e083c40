// A row of mutually exclusive labelled segments drawn as one rounded body;
// a user change of the selection posts a combo-box selection event.
#pragma once

#include <vector>

#include <wx/window.h>

#include "widgets/locker.h"
#include "widgets/paintcache.h"
#include "widgets/showntext.h"

class SegmentedButtons : public wxWindow, public WidgetLocker, public ShowsTexts {
public:
    SegmentedButtons(wxWindow* parent, wxWindowID id, const wxString* labels, size_t count);

    void SetLocked(bool locked) override;
    bool AcceptsFocus() const override { return !IsLocked(); }

    // Width of one segment at the current client width (0 when narrower
    // than the number of segments).
    int SegmentWidth() const;
    // The segment under client x, or -1 (remainder strip, zero-wide segments).
    int SegmentAt(int x) const;
    void Draw(wxDC& dc);
    // Each label in its segment.
    std::vector<ShownText> ShownTexts() const override;
    // Pictures of its looks drawn so far (each look is drawn once, then
    // painted from its picture).
    size_t PicturesDrawn() const { return m_pictures.Drawn(); }

    int colourRole = 3;
    int selectionRole = 10;
    int selection = -1;  // derived controls write it directly (no event)
    int hoverSegment = -1;
    bool handlersConnected = false;
    std::vector<wxString> labels;

protected:
    wxSize DoGetBestSize() const override;

private:
    void ConnectHandlers();
    void DisconnectHandlers();
    void OnPaint(wxPaintEvent& event);
    void OnMouse(wxMouseEvent& event);
    void OnKeyDown(wxKeyEvent& event);

    // What Draw reads, so that a look drawn before is painted from its
    // kept picture.
    struct Look {
        std::vector<wxString> labels;
        wxFont font;
        wxColour background;
        wxColour colours[9];  // the theme's colours of the roles drawn
        uint64_t theme = 0;   // the theme store's generation (its pictures)
        int selection = -1;
        int hoverSegment = -1;
        uint8_t lockerFlags = 0;
        bool enabled = false;
        bool focused = false;
        // Member by member (fonts by what they draw).
        bool operator==(const Look& o) const = default;
    };
    Look CurrentLook() const;

    TextExtentCache m_extents;  // of the labels, in the paint
    PictureCache<Look> m_pictures;
    void PostSelection();
};

// The body of one segment: DrawWidgetBody's look without an outline, with
// either end rounded or square.
void DrawSegmentBody(wxDC& dc, int x, int w, int h, const wxColour& top, const wxColour& bottom,
                     bool roundLeft, bool roundRight);
