// A small clickable padlock with an optional label: states 0 (open),
// 1 (half locked) and 2 (locked); a click steps the state by mode and
// reports it at once with a PadlockEvent.
#pragma once

#include <wx/event.h>
#include <wx/window.h>

class PadlockEvent : public wxCommandEvent {
public:
    PadlockEvent(wxEventType type = wxEVT_NULL, int id = 0, int state = 0)
        : wxCommandEvent(type, id),
          state(state)
    {}
    PadlockEvent(const PadlockEvent&) = default;
    wxEvent* Clone() const override { return new PadlockEvent(*this); }
    int GetState() const { return state; }

    int state;

private:
    wxDECLARE_DYNAMIC_CLASS_NO_ASSIGN(PadlockEvent);
};

wxDECLARE_EVENT(EVT_PADLOCK, PadlockEvent);

class Padlock : public wxWindow {
public:
    Padlock(wxWindow* parent, const wxString& label, int mode, wxWindowID id = wxID_ANY,
            const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxDefaultSize);

    virtual void SetMode(int m) { mode = m; }
    // A read-only padlock ignores clicks entirely.
    virtual void SetReadOnly(bool ro);
    virtual bool IsReadOnly() const { return readOnly; }
    bool AcceptsFocus() const override { return false; }

    // The state a click leads to, and the picture shown, by mode.
    static int NextState(int mode, int state);
    static int PictureFor(int mode, int state);
    // Side of the drawn picture for a client size.
    int PictureSide(const wxSize& client) const;

    int mode;
    int state = 0;  // bound controls write it directly (no event)
    bool readOnly = false;

protected:
    wxSize DoGetBestSize() const override;

private:
    void OnClick(wxMouseEvent& event);
    void OnPaint(wxPaintEvent& event);
};
