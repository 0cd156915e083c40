// Static texts that pick a readable colour for the background they inherit,
// and a stretched theme picture.
#pragma once

#include <wx/stattext.h>
#include <wx/window.h>

// Chooses black text on a light background (red + green + blue > 383) and
// very light grey text otherwise.
wxColour TextColourFor(const wxColour& background);

// `count` times the widest of `chars` in the window's font: the widest text
// a field of that many such characters can show, to size the field by.
wxString WidestText(const wxWindow* window, const wxString& chars, int count);

class StaticText : public wxStaticText {
public:
    StaticText() = default;
    StaticText(wxWindow* parent, wxWindowID id, const wxString& label, const wxPoint& pos = wxDefaultPosition,
               const wxSize& size = wxDefaultSize, long style = 0)
    {
        Create(parent, id, label, pos, size, style);
    }
    bool Create(wxWindow* parent, wxWindowID id, const wxString& label,
                const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxDefaultSize, long style = 0);
};

// A title in the theme's large bold font.
class TitleStaticText : public wxStaticText {
public:
    TitleStaticText() = default;
    TitleStaticText(wxWindow* parent, wxWindowID id, const wxString& label,
                    const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxDefaultSize,
                    long style = 0)
    {
        Create(parent, id, label, pos, size, style);
    }
    bool Create(wxWindow* parent, wxWindowID id, const wxString& label,
                const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxDefaultSize, long style = 0);
};

// A caption under an icon: the theme's bold font at 10 pixels.
class IconStaticText : public wxStaticText {
public:
    IconStaticText() = default;
    IconStaticText(wxWindow* parent, wxWindowID id, const wxString& label,
                   const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxDefaultSize, long style = 0)
    {
        Create(parent, id, label, pos, size, style);
    }
    bool Create(wxWindow* parent, wxWindowID id, const wxString& label,
                const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxDefaultSize, long style = 0);
};

// One theme picture stretched over the whole client area; -1 shows nothing.
// The owner changes `imageId` directly; it shows at the next repaint.
class StaticBitmap : public wxWindow {
public:
    StaticBitmap(wxWindow* parent, int imageId, const wxPoint& pos = wxDefaultPosition,
                 const wxSize& size = wxDefaultSize);
    bool AcceptsFocus() const override { return false; }

    int imageId;

private:
    void OnPaint(wxPaintEvent& event);
};
