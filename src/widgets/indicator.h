// A small lamp showing one on/off state in the theme's colours.
#pragma once

#include <wx/window.h>

class Indicator : public wxWindow {
public:
    Indicator() = default;
    Indicator(wxWindow* parent, wxWindowID id = wxID_ANY, const wxPoint& pos = wxDefaultPosition,
              const wxSize& size = wxDefaultSize)
    {
        Create(parent, id, pos, size);
    }
    bool Create(wxWindow* parent, wxWindowID id = wxID_ANY, const wxPoint& pos = wxDefaultPosition,
                const wxSize& size = wxDefaultSize);

    bool AcceptsFocus() const override { return false; }
    virtual bool GetState() const { return state; }
    // Stores the state and repaints the whole lamp; sends no event.
    virtual void SetState(bool lit);

    // Paints the lamp into dc at the cached client size.
    void Render(wxDC& dc);

protected:
    wxSize DoGetBestSize() const override { return wxSize(10, 10); }

    int width = 0;
    int height = 0;
    bool state = false;

private:
    void OnSize(wxSizeEvent& event);
    void OnPaint(wxPaintEvent& event);
};
