// The graphic equaliser page: the 30 third-octave bands of the selected
// input's "GEQ" element, its "Enable", its Q "Mode" and "Flat".
//
// The page keeps a GEQSystem (the 30 bells) in step with that element; the
// input parametric equaliser page draws it beside its own bands. The page
// owns the system; the dashboard hands its address to that page, which must
// go first (the dashboard destroys its pages last to first).
//
// The page is usable like every pane (device selected, online or "Design"),
// and only at sample rates up to 96 kHz. A user below the element's read
// level sees the system switched off whatever "Enable" says.
//
// The faders sit in GeqFdrPanel, laid out by hand: the bands share the width
// less 40 pixels, the two outer bands 20 pixels wider for their scales. A
// right click on a fader offers the element's clipboard items, "Reset band"
// and "Reset GEQ" (the same as "Flat"). GUI thread only.
#pragma once

#include <array>

#include <wx/panel.h>

#include "dsp/geq_system.h"
#include "gui/pane/pane.h"
#include "gum/users.h"

class Button;
class GumColourToggleButton;
class GumSegmentedButtons;
class GumVertFader;
class GeqPanel;

class GeqFdrPanel : public wxPanel, public gum::Proxy {
public:
    static constexpr int kBands = GEQSystem::kBandCount;

    GeqFdrPanel(GeqPanel* pane, wxWindowID id, const wxPoint& pos, const wxSize& size);
    ~GeqFdrPanel() override;

    // Passes the flag to the 30 faders; the panel itself stays enabled.
    bool Enable(bool enable = true) override;
    // Writes 0 dB to every band in one notification batch, this panel's
    // proxy the originator.
    void ResetAll();

    // Places the faders for a panel size (the size handler's work).
    void PlaceFaders(const wxSize& size);

    const std::array<GumVertFader*, kBands>& Faders() const { return m_faders; }

private:
    void OnSize(wxSizeEvent& event);
    void OnContextMenu(wxContextMenuEvent& event);

    GeqPanel* m_pane;
    std::array<GumVertFader*, kBands> m_faders{};

    wxDECLARE_EVENT_TABLE();
};

class GeqPanel : public Pane, public LoginClient {
public:
    GeqPanel(wxWindow* parent, wxWindowID id);
    ~GeqPanel() override;

    // The system the input parametric equaliser page draws.
    GEQSystem& System() { return m_system; }

    void OnVariableChanged(gum::PathName variable) override;
    void OnPropertyChanged(const gum::Path& path) override;
    void OnElementChanged(const gum::Path& path) override;
    void OnAccessChanged(const gum::Path& path) override { OnElementChanged(path); }
    void OnLogin() override { RefreshAccess(); }
    void OnLogout() override { RefreshAccess(); }

    // "Flat" and "Reset GEQ": asks, then sets every band to 0 dB in one
    // batch; nothing (and no question) while the user may not write.
    void OnFlat(wxCommandEvent& event);

    // The GEQ element of the selected input (no property).
    static const gum::Path& ElementPath();

    GumColourToggleButton* EnableButton() const { return m_enable; }
    GumSegmentedButtons* ModeButtons() const { return m_mode; }
    Button* FlatButton() const { return m_flat; }
    GeqFdrPanel* FaderPanel() const { return m_faders; }
    bool IsHidden() const { return m_hidden; }
    bool IsLocked() const { return m_locked; }

protected:
    bool AllowsEnable() override;

private:
    void RefreshAccess();
    void SyncFilterSystem();
    double SampleRate() const;

    GEQSystem m_system;
    gum::Path m_elementPath;  // the element, property "*"
    bool m_hidden = false;
    bool m_locked = false;
    GumColourToggleButton* m_enable = nullptr;
    GumSegmentedButtons* m_mode = nullptr;
    Button* m_flat = nullptr;
    GeqFdrPanel* m_faders = nullptr;

    wxDECLARE_EVENT_TABLE();
};
