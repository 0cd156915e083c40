// The dashboard's "Settings" page: the selected amplifier's identity and
// condition (model, firmware, id, internal temperature, backup battery,
// health), a summary of its network configuration with the way into the
// network settings dialog, its audio clock (sample rate, the priority list
// of sync sources and the source in use), the meter options and the front
// panel's backlight and contrast; and a button that sets the amplifier's
// clock from the PC's.
//
// Everything shown is tree data below /Global/Project/Devices/
// $SELECTED_DEVICE. Bound controls write their own property, and the
// communication layer sends the change; the page itself only keeps the
// texts that need formatting, the three sync-source boxes (whose entries
// depend on each other and on the model) and the page's enabling up to
// date. Setting the clock is the one command the page queues directly.
//
// The page is active (its editing controls enabled) while the selected
// device exists and either the GUI mode is "Design" or the device is
// online; an inactive page keeps showing the last values. A virtual
// device's page is empty.
#pragma once

#include <functional>
#include <vector>

#include <wx/datetime.h>

#include "gum/path.h"
#include "gum/proxy.h"
#include "gum/users.h"
#include "gumctrl/decoratedpanel.h"

class Button;
class GumComboBox;
class GumRotary;
class GumSpinCtrlDouble;
class GumStaticText;
class StaticText;
class wxComboBox;
class wxWrapSizer;

// Control ids of the audio-sync combo boxes: every combo-box selection that
// reaches the page goes to the sync-source rule, which acts only on the
// three priorities.
enum SettingsPanelIds {
    kIdSampleRate = 8000,
    kIdSyncPrimary = 8001,
    kIdSyncSecondary = 8002,
    kIdSyncTertiary = 8003,
};

// Sync-source numbers: the index values of the "Primary", "Secondary" and
// "Tertiary" enumerations.
enum SyncSource {
    kSyncInternal = 0,
    kSyncAesAB = 1,
    kSyncAesCD = 2,
    kSyncWordclockOrDante = 3,
    kSyncNone = 4,
};

// The sources a lower priority may offer when the priority above it holds
// `chosen`, taken from that priority's own list (in its order): after
// Internal or None only None; otherwise every entry but `chosen` (None
// always stays).
std::vector<int> AllowedSyncSources(const std::vector<int>& list, int chosen);

class SettingsPanel : public DecoratedPanel, public gum::Proxy, public LoginClient {
public:
    // Battery voltages outside these bounds are shown in red. They are the
    // single-precision numbers the amplifiers report with.
    static constexpr float kBatteryLow = 2.4f;
    static constexpr float kBatteryHigh = 3.55f;
    // Internal temperatures outside these bounds (°C) are shown in red.
    static constexpr double kTemperatureLow = 0.0;
    static constexpr double kTemperatureHigh = 60.0;

    // Whether a reading is shown in red. The tree keeps the battery voltage
    // in single precision, so a reading of exactly the double 2.4 or 3.55
    // only reaches these from elsewhere; it is out of range.
    static bool TemperatureOutOfRange(double celsius)
    {
        return celsius < kTemperatureLow || celsius > kTemperatureHigh;
    }
    static bool BatteryOutOfRange(double volts)
    {
        return volts < double(kBatteryLow) || volts > double(kBatteryHigh);
    }

    // The local date and time "Now" sends; the PC's clock by default.
    using Clock = std::function<wxDateTime()>;

    explicit SettingsPanel(wxWindow* parent);
    ~SettingsPanel() override;

    // Enables or disables the page's editing controls (never the page
    // itself); "Edit" stays disabled while the network is locked, the
    // sync-source boxes follow their own rules. Returns the argument.
    bool Enable(bool enable = true) override;

    void OnVariableChanged(gum::PathName variable) override;
    void OnPropertyChanged(const gum::Path& path) override;
    void OnAccessChanged(const gum::Path& path) override;
    void OnElementChanged(const gum::Path& path) override;
    void OnLogin() override;
    void OnLogout() override;

    void OnSetDateTime(wxCommandEvent& event);
    void OnNetworkSettings(wxCommandEvent& event);
    void OnSyncSourceSelected(wxCommandEvent& event);

    void RefreshTemperature();
    void RefreshBattery();
    void RefreshHealth();
    void RefreshNetworkSummary();
    void RefreshNetworkAccess();
    void RefreshSyncAccess();
    void RefreshSyncSources();
    void RefreshSyncStatus();
    void RefreshDeviceState();

    void SetClock(Clock clock) { m_clock = std::move(clock); }

    bool IsPageActive() const { return m_active; }
    bool IsNetworkLocked() const { return m_networkLocked; }
    bool AreSourcesLocked() const { return m_sourcesLocked; }
    bool AreSourcesHidden() const { return m_sourcesHidden; }

    // The controls, for the page's owner and tests; owned by the window.
    Button* m_nowButton = nullptr;
    Button* m_editButton = nullptr;
    GumStaticText* m_model = nullptr;
    GumStaticText* m_firmware = nullptr;
    GumStaticText* m_deviceId = nullptr;
    GumStaticText* m_mac = nullptr;
    GumStaticText* m_ipAddress = nullptr;
    GumStaticText* m_subnetMask = nullptr;
    GumStaticText* m_gateway = nullptr;
    StaticText* m_temperature = nullptr;
    StaticText* m_battery = nullptr;
    StaticText* m_health = nullptr;
    StaticText* m_ipConfig = nullptr;
    StaticText* m_snmp = nullptr;
    StaticText* m_currentSource = nullptr;
    GumComboBox* m_sampleRate = nullptr;
    GumComboBox* m_fallback = nullptr;
    wxComboBox* m_primary = nullptr;
    wxComboBox* m_secondary = nullptr;
    wxComboBox* m_tertiary = nullptr;
    GumSpinCtrlDouble* m_peakHold = nullptr;
    GumRotary* m_backlight = nullptr;
    GumRotary* m_contrast = nullptr;

private:
    void BuildAbout(wxWrapSizer* row);
    void BuildNetwork(wxWrapSizer* row);
    void BuildAudioSync(wxWrapSizer* row);
    void BuildMeters(wxWrapSizer* row);
    void BuildLcd(wxWrapSizer* row);

    // The model name of the selected device; false when it cannot be read.
    bool ReadModel(wxString& model) const;
    // The selected device's element name with every variable resolved (the
    // empty name when nothing is selected).
    wxString SelectedDeviceName() const;
    // Fills one sync-source box with the sources of `list` (each entry
    // carrying its number) and selects `selected` (none when absent).
    void FillSourceBox(wxComboBox* box, const std::vector<int>& list, int selected, bool dante);
    void WriteSource(const gum::Path& path, int source);
    int ReadSource(const gum::Path& path, int fallback) const;

    wxBoxSizer* m_topSizer = nullptr;
    wxSizer* m_lcdSizer = nullptr;

    wxWindow* m_healthBand = nullptr;

    bool m_active = false;
    bool m_controlsEnabled = false;  // as the last Enable set it
    bool m_twoInputs = false;
    bool m_networkLocked = false;
    bool m_sourcesLocked = false;
    bool m_sourcesHidden = false;

    gum::Path m_temperaturePath;
    gum::Path m_batteryPath;
    gum::Path m_healthPath;
    gum::Path m_autoIpPath;
    gum::Path m_snmpPath;
    gum::Path m_primaryPath;
    gum::Path m_secondaryPath;
    gum::Path m_tertiaryPath;
    gum::Path m_currentSourcePath;
    gum::Path m_syncOkPath;
    gum::Path m_frontVersionPath;

    Clock m_clock;
};
