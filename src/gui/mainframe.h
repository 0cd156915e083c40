// The program's only top-level window: the menu bar, the three-field status
// bar and four docking panes (the model overview, the dashboard of function
// pages, the device side bar and the log). It owns the services that have no
// window of their own (ganging of virtual devices, device health, FIR data),
// starts the settings clipboard, follows the page selection, the selected
// device's channel labels and the clipboard's content in the tree, and is
// the window that takes the listener's result batches. Its destructor stops
// the network side before any pane goes.
#pragma once

#include <map>
#include <memory>

#include <wx/aui/framemanager.h>
#include <wx/frame.h>
#include <wx/timer.h>

#include "gum/path.h"
#include "gum/proxy.h"
#include "platform/power.h"

class DashboardPanel;
class FirManager;
class HealthMonitor;
class MenuBar;
class PresetFileUi;
class StatusBar;
class VirtualDeviceGanging;
class wxMenu;

class MainFrame : public wxFrame, public gum::Proxy {
public:
    // Command ids of the menus and the timer.
    enum : int {
        kIdCopyDevice = 6000,
        kIdCopyInput = 6001,
        kIdCopyOutput = 6002,
        kIdCopyFunction = 6003,
        kIdPaste = 6004,
        kIdPanes = 6006,
        kIdStatusBar = 6008,
        kIdFullscreen = 6009,
        kIdFirmwareManager = 6010,
        kIdAnalyserSettings = 6011,
        kIdAddK2_26 = 6012,
        kIdAddK2_48 = 6013,
        kIdAddK3_48 = 6014,
        kIdAddM2 = 6015,
        kIdAddT3_10 = 6016,
        kIdAddW44 = 6017,
        kIdOpenPreset = 6018,
        kIdTimer = 6019,
    };
    static constexpr long kDockFlags = wxAUI_MGR_ALLOW_FLOATING | wxAUI_MGR_TRANSPARENT_HINT |
                                       wxAUI_MGR_HINT_FADE | wxAUI_MGR_NO_VENETIAN_BLINDS_FADE |
                                       wxAUI_MGR_LIVE_RESIZE;

    MainFrame(wxWindow* parent, wxWindowID id, const wxString& title, const wxPoint& pos = wxDefaultPosition,
              const wxSize& size = wxSize(1024, 780), long style = wxDEFAULT_FRAME_STYLE);
    ~MainFrame() override;

    // Writes /Local/GUI "Expert".
    void SetExpertMode(bool expert);

    // The dashboard's caption: the current page title with "%inlabel%" and
    // "%outlabel%" replaced by the selected channels' texts.
    wxString ExpandChannelLabels() const;
    // "In A", or "In A (Vocals)" when the channel has a label; true when the
    // label could be read.
    bool GetInputChannelLabel(wxString& text) const;
    bool GetOutputChannelLabel(wxString& text) const;

    DashboardPanel* GetDashboard() const { return m_dashboard; }
    StatusBar* GetStatusBarCtrl() const { return m_statusBar; }
    MenuBar* GetMenuBarCtrl() const { return m_menuBar; }
    wxMenu* GetPanesMenu() const { return m_panesMenu; }
    wxAuiManager& GetDockManager() { return m_dock; }

    // Seams: where the battery state and the open dialog of a preset come
    // from (the system's power status and the toolkit's dialogs otherwise).
    // A new reader is watched afresh, even where the one before it found no
    // power supply and stopped the timer.
    void SetPowerStatusReader(platform::PowerStatusReader reader);
    void SetPresetFileUi(std::unique_ptr<PresetFileUi> ui);
    // One battery tick (what the 1-second timer does); returns whether the
    // status bar was repainted.
    bool UpdateBattery();
    // The timer's tick: the battery field, and the timer stopped for good
    // when the PC reports no power supply at all (nothing can change then).
    void BatteryTick();
    bool IsBatteryTimerRunning() const { return m_timer.IsRunning(); }
    // How many Panes submenu items are bound to their handler.
    size_t PaneItemBindings() const { return m_paneIds.size(); }

    // gum::Proxy
    void OnVariableChanged(gum::PathName variable) override;
    void OnElementAdded(const gum::Path& path) override;
    void OnElementRemoved(const gum::Path& path) override;
    void OnPropertyChanged(const gum::Path& path) override;

    // The function element of a dashboard page (empty path for none) and
    // its kind.
    enum class FunctionKind { None, Device, Input, Output };
    static const gum::Path& FunctionElement(int page);
    static FunctionKind FunctionKindOf(int page);

    void UpdateClipboardStatus();
    void UpdateDashboardCaption();
    // The network side's notice (no adapter to find amplifiers on, and
    // why): shown in the status bar's first field, widened for it, until an
    // empty text clears it; menu help shown there meanwhile gives way to it
    // again.
    void ShowNetworkNotice(const wxString& notice);
    const wxString& NetworkNotice() const { return m_networkNotice; }

    // Command handlers (also reached through the menus).
    void OnAddVirtualK2_26(wxCommandEvent& event);
    void OnAddVirtualK2_48(wxCommandEvent& event);
    void OnAddVirtualK3_48(wxCommandEvent& event);
    void OnAddVirtualT3_10(wxCommandEvent& event);
    void OnAddVirtualM2(wxCommandEvent& event);
    void OnAddVirtualW44(wxCommandEvent& event);
    void OnOpenPreset(wxCommandEvent& event);
    void OnQuit(wxCommandEvent& event);
    void OnCopy(wxCommandEvent& event);
    void OnPaste(wxCommandEvent& event);
    void OnUpdateCopyPaste(wxUpdateUIEvent& event);
    void OnToggleStatusBar(wxCommandEvent& event);
    void OnToggleFullscreen(wxCommandEvent& event);
    void OnUpdateViewItems(wxUpdateUIEvent& event);
    void OnUpdatePanesMenu(wxUpdateUIEvent& event);
    void OnFirmwareManager(wxCommandEvent& event);
    void OnAnalyserSettings(wxCommandEvent& event);
    void OnAbout(wxCommandEvent& event);
    void OnTimer(wxTimerEvent& event);
    void OnTogglePane(wxCommandEvent& event);
    // Brings the Edit menu's labels and enabled states up to date (what
    // the menu's update-UI would show), changing only what differs. Run
    // when the program is idle, so a menu opens with its labels already
    // in place: the toolkit sizes a menu before it asks for updates, and
    // labels that grew just then would be cut.
    void RefreshEditMenu();

private:
    void BuildGuiSettings();
    void BuildMenuBar();
    void BuildStatusBar();
    void BuildPanes();
    void OnMenuHover(int id, bool over);
    bool ReadCurrentFunction(int& page) const;
    bool ChannelLabel(const gum::PathName& variable, bool input, wxString& text) const;
    void AddVirtual(int model);

    MenuBar* m_menuBar = nullptr;
    wxMenu* m_editMenu = nullptr;
    wxMenu* m_panesMenu = nullptr;
    DashboardPanel* m_dashboard = nullptr;
    StatusBar* m_statusBar = nullptr;
    wxAuiManager m_dock;
    wxTimer m_timer;
    bool m_noPowerSupply = false;  // the last read found no supply at all
    wxString m_networkNotice;
    VirtualDeviceGanging* m_ganging = nullptr;
    HealthMonitor* m_health = nullptr;
    FirManager* m_fir = nullptr;

    platform::PowerStatusReader m_readPower;
    std::unique_ptr<PresetFileUi> m_presetUi;
    // Panes submenu: one id per pane name for the frame's life.
    std::map<wxString, int> m_paneIds;
    bool m_idleFilter = false;

    wxDECLARE_EVENT_TABLE();
};
