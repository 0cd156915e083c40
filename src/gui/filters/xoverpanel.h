// The crossover page of the selected output: the Bode graph (crossover
// mode) above an editor area whose top edge can be dragged. The editor holds
// the FIR row (description, tap count, "Load" or, in expert mode, "Edit",
// and "Enable") and the high-pass and low-pass boxes (type, "Enable",
// frequency knob).
//
// XOverPanel owns the filter system the graph draws: filter 0 the high-pass,
// 1 the low-pass, 2 the FIR filter. It keeps them in step with the selected
// output whether or not the page is shown; the output parametric equaliser
// page draws the same system beside its bands and must go first (the
// dashboard destroys its pages last to first). A crossover filter object is
// replaced only when its type changes. Filters the user may not read are
// not drawn.
//
// The FIR row shows for firmware above 2.0.255.255. "Enable" and "Load"
// follow the tap rule (firrules.h): a coefficient file is written as
// "Label", "Coefficients", then "Enable" on when the rule passes it, or
// "Enable" off first when it does not, so the amplifier never switches on a
// set the rule has not passed. GUI thread only.
#pragma once

#include <wx/event.h>

#include "dsp/filter_system.h"
#include "gui/pane/pane.h"
#include "gum/users.h"
#include "gumctrl/decoratedpanel.h"

class Button;
class FilterFIR;
class GraphEq;
class GumColourToggleButton;
class GumComboBox;
class GumRotary;
class GumTextCtrl;
class StaticText;
class XOverEditPanel;
class wxBoxSizer;
class wxSashEvent;
class wxSashLayoutWindow;

class XOverEditPanel : public DecoratedPanel, public gum::Proxy, public LoginClient {
public:
    static constexpr int kIdLoad = 7800;
    static constexpr int kIdFirEnable = 7800;
    static constexpr int kIdHighPassFrequency = 7802;
    static constexpr int kIdLowPassFrequency = 7803;
    // The firmware from which amplifiers have FIR filters is above this.
    static constexpr uint32_t kLastFirmwareWithoutFir = 0x0200FFFF;

    explicit XOverEditPanel(wxWindow* parent);
    ~XOverEditPanel() override;

    // The editing controls only; titles, labels and the order stay enabled.
    bool Enable(bool enable = true) override;

    void OnVariableChanged(gum::PathName variable) override;
    void OnPropertyChanged(const gum::Path& path) override;
    void OnElementChanged(const gum::Path& path) override;
    void OnAccessChanged(const gum::Path& path) override { OnElementChanged(path); }
    void OnLogin() override { RefreshFir(); }
    void OnLogout() override { RefreshFir(); }

    void UpdateFirVisibility();
    void RefreshFir();
    void OnFirEnable(wxCommandEvent& event);
    void OnLoadOrEdit(wxCommandEvent& event);
    // Loads a coefficient file into the selected output's FIR filter (what
    // "Load" does once a file is chosen).
    bool LoadFile(const wxString& path);

    bool IsFirRowShown() const;
    Button* LoadButton() const { return m_loadButton; }
    Button* FirEnableButton() const { return m_firEnableButton; }
    StaticText* OrderText() const { return m_orderText; }
    GumTextCtrl* LabelCtrl() const { return m_labelCtrl; }
    GumColourToggleButton* HighPassEnable() const { return m_hpEnable; }
    GumColourToggleButton* LowPassEnable() const { return m_lpEnable; }
    GumComboBox* HighPassType() const { return m_hpType; }
    GumComboBox* LowPassType() const { return m_lpType; }
    GumRotary* HighPassFrequency() const { return m_hpFrequency; }
    GumRotary* LowPassFrequency() const { return m_lpFrequency; }

private:
    template <typename T>
    bool ReadFir(const char* property, T& value) const;
    bool Expert() const;

    Button* m_loadButton = nullptr;
    Button* m_firEnableButton = nullptr;
    StaticText* m_orderText = nullptr;
    GumTextCtrl* m_labelCtrl = nullptr;
    GumColourToggleButton* m_hpEnable = nullptr;
    GumColourToggleButton* m_lpEnable = nullptr;
    GumComboBox* m_hpType = nullptr;
    GumComboBox* m_lpType = nullptr;
    GumRotary* m_hpFrequency = nullptr;
    GumRotary* m_lpFrequency = nullptr;
    wxBoxSizer* m_firSizer = nullptr;
    gum::Path m_firCoefficientsPath, m_firEnablePath;
};

class XOverPanel : public Pane, public LoginClient {
public:
    static constexpr int kSashId = 7799;
    static constexpr int kInitialEditorHeight = 260;

    explicit XOverPanel(wxWindow* parent);
    ~XOverPanel() override;

    // The system the output parametric equaliser page draws.
    FilterSystem& System() { return m_system; }
    GraphEq* Graph() const { return m_graph; }
    wxSashLayoutWindow* SashWindow() const { return m_sash; }
    XOverEditPanel* Editor() const { return m_editor; }

    void OnVariableChanged(gum::PathName variable) override;
    void OnPropertyChanged(const gum::Path& path) override;
    void OnElementChanged(const gum::Path& path) override;
    void OnAccessChanged(const gum::Path& path) override { OnElementChanged(path); }
    void OnLogin() override { UpdateAll(); }
    void OnLogout() override { UpdateAll(); }

    void UpdateHighPass();
    void UpdateLowPass();
    void UpdateFir();

    void LayoutAreas();
    void OnSashDragged(wxSashEvent& event);

private:
    void UpdateCrossover(int index, const gum::Path& element, bool highPass);
    void UpdateAll();
    void FollowSampleRate();
    void RedrawGraph();
    // The least size of the two areas (see the definition).
    wxSize DoGetBestSize() const override;
    void OnSize(wxSizeEvent& event);
    void OnContextMenu(wxContextMenuEvent& event);

    // Declared first: destroyed after the windows that point into it.
    FilterSystem m_system;
    FilterFIR* m_fir = nullptr;
    GraphEq* m_graph = nullptr;
    wxSashLayoutWindow* m_sash = nullptr;
    XOverEditPanel* m_editor = nullptr;
    int m_editorHeight = kInitialEditorHeight;  // as the sash was last dragged
    gum::Path m_highPassPath, m_lowPassPath, m_firCoefficientsPath, m_firEnablePath, m_sampleRatePath;

    wxDECLARE_EVENT_TABLE();
};
