/*
 * Builds and drives the dashboard page that shows and edits the selected device's settings:
 * identity and health, network, audio sync, meters and display. The constructor builds the groups,
 * starts the page disabled and subscribes to tree paths. Notifications then run Refresh methods
 * that reread the tree instead of using the changed value. The access refreshes store lock flags,
 * RefreshDeviceState stores whether the device is active and which inputs its model has, and
 * RefreshSyncSources and Enable combine these, so the flags must be current before those two run.
 * User choices are written to the tree, sent to the listener or left to a dialog.
 */
#include "gui/settings/settingspanel.h"

#include <algorithm>

#include <wx/combobox.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/wrapsizer.h>

#include "links/listener.h"
#include "gui/pane/pane.h"
#include "gui/settings/netsettingsdialog.h"
#include "gum/guarded.h"
#include "gum/health.h"
#include "gum/numtext.h"
#include "gum/tree.h"
#include "gum/utils.h"
#include "gumctrl/boundcontrols.h"
#include "gumctrl/boundmeters.h"
#include "model/device_model.h"
#include "model/gui_paths.h"
#include "model/names.h"
#include "widgets/button.h"
#include "widgets/law.h"
#include "widgets/resprov.h"
#include "widgets/scale.h"
#include "widgets/statictext.h"

namespace {

// Palette index for text that reports trouble: a temperature or battery voltage out of range, or
// audio sync that is not ok.
constexpr int kColourRedMedium = 13;
constexpr int kFontTitle = 4;


// The explicit conversion keeps the model table's text independent of the current locale, which
// the implicit one from a char pointer would use.
wxString U(const char* utf8)
{
    return wxString::FromUTF8(utf8);
}

const wxString kSampleRates[] = {"44.1 kHz", "48 kHz", "88.2 kHz", "96 kHz", "176.4 kHz", "192 kHz"};
const wxString kFallbacks[] = {"Normal", "Fast"};

// The source number is the index into the texts, so their order must follow the kSync constants. A
// number below zero or above kSyncNone gives an empty string instead of reading outside the array.
// The Dante case comes first because it shares its number with the word clock.
wxString SourceText(int source, bool dante)
{
    static const wxString texts[] = {"Internal", "AES A/B", "AES C/D", "Wordclock", "None"};
    if (source == kSyncWordclockOrDante && dante)
        return "Dante";
    return source >= 0 && source <= kSyncNone ? texts[source] : wxString();
}

// Model index 0..5 of a device element's extended type (the registry key or
// the model name), -1 for none.
int ModelIndex(const wxString& exType)
{
    // Both spellings are accepted because the extended type may hold either. The result is a
    // position in kDeviceModels, and IsDanteModel and RefreshDeviceState compare it with fixed
    // numbers, so reordering that table means changing them too.
    for (size_t i = 0; i < model::kDeviceModelCount; ++i) {
        if (exType == U(model::kDeviceModels[i].key) || exType == U(model::kDeviceModels[i].model))
            return static_cast<int>(i);
    }
    return -1;
}

// Takes a ModelIndex result; the -1 of an unknown model gives false, so such a device keeps the
// "Wordclock" text.
bool IsDanteModel(int index)
{
    return index == 3 || index == 4 || index == 5;
}

// Front-panel firmware 1.2.0.0 and newer can set the display's contrast.
constexpr uint32_t kContrastFrontVersion = 0x0101FFFFu;

}  // namespace

// Narrows the choices for one priority from the list of the priority above it and the source
// chosen there. With Internal, AES A/B, AES C/D, Wordclock and None in `list` and AES A/B chosen,
// the result is Internal, AES C/D, Wordclock and None; passing that on with AES C/D chosen leaves
// Internal, Wordclock and None. After Internal or None nothing can follow, so just None remains.
// The order of `list` is kept, and a list without None can give an empty result.
std::vector<int> AllowedSyncSources(const std::vector<int>& list, int chosen)
{
    std::vector<int> allowed;
    for (int source : list) {
        if (chosen == kSyncInternal || chosen == kSyncNone) {
            if (source == kSyncNone)
                allowed.push_back(source);
        } else if (source != chosen || source == kSyncNone) {
            allowed.push_back(source);
        }
    }
    return allowed;
}

// The member paths are built once on the selected-device variable, so they serve whichever device
// is selected later; OnVariableChanged rereads the values without subscribing again.
SettingsPanel::SettingsPanel(wxWindow* parent)
    : DecoratedPanel(parent, wxID_ANY, wxString(), wxDefaultPosition, wxDefaultSize, kPaneStyle,
                     "DecoratedPanel"),
      m_temperaturePath(PathSelectedDevice + kPathAboutTemperature),
      m_batteryPath(PathSelectedDevice + kPathAboutBattery),
      m_healthPath(PathSelectedDevice + kPathAboutHealth),
      m_autoIpPath(PathSelectedDevice + kPathSettingsNetworkAutoIp),
      m_snmpPath(Pane::DevicePath("Settings/Network", "SNMP")),
      m_primaryPath(PathSelectedDevice + kPathSettingsAudioSyncSourcesPrimary),
      m_secondaryPath(PathSelectedDevice + kPathSettingsAudioSyncSourcesSecondary),
      m_tertiaryPath(PathSelectedDevice + kPathSettingsAudioSyncSourcesTertiary),
      m_currentSourcePath(PathSelectedDevice + kPathSettingsAudioSyncCurrentSrc),
      m_syncOkPath(PathSelectedDevice + kPathSettingsAudioSyncSyncOk),
      m_frontVersionPath(Pane::DevicePath("About/Version", "Front")),
      m_clock([] { return wxDateTime::Now(); })
{
    SetBackgroundColour(ResProv::GetDarkColour(kRoleWidgetBackground));

    m_topSizer = new wxBoxSizer(wxVERTICAL);
    // The wrap sizer moves groups that do not fit the page's width to a further line.
    auto* row = new wxWrapSizer(wxHORIZONTAL);
    BuildAbout(row);
    BuildNetwork(row);
    BuildAudioSync(row);
    BuildMeters(row);
    BuildLcd(row);
    m_topSizer->Add(row, 0, wxALIGN_CENTRE_HORIZONTAL);
    SetSizer(m_topSizer);

    // Bound on the page because combo box events travel up from the child windows. Other combo
    // boxes on the page can arrive here too, which is why the handler checks the id first.
    Bind(wxEVT_COMBOBOX, &SettingsPanel::OnSyncSourceSelected, this);
    m_nowButton->Bind(wxEVT_BUTTON, &SettingsPanel::OnSetDateTime, this);
    m_editButton->Bind(wxEVT_BUTTON, &SettingsPanel::OnNetworkSettings, this);

    // Needs the controls, so it must follow the Build calls. The page stays disabled until
    // RefreshDeviceState finds an active device.
    Enable(false);

    for (const gum::Path* p : {&m_temperaturePath, &m_batteryPath})
        Subscribe(*p);
    Subscribe(Pane::DevicePath("Settings/Network"));
    for (const gum::Path* p : {&m_autoIpPath, &m_snmpPath, &m_primaryPath, &m_secondaryPath, &m_tertiaryPath,
                               &m_currentSourcePath, &m_syncOkPath, &m_frontVersionPath})
        Subscribe(*p);
    Subscribe(PathDeviceOnline);
    Subscribe(PathDeviceVirtual);
    Subscribe(PathGuiMode);
    // Health has its own callback because OnPropertyChanged has no branch for its path and would
    // treat the change as one to the sync priorities.
    gum::Proxy::Callbacks health;
    health.change = [this](const gum::Path&) { RefreshHealth(); };
    Subscribe(m_healthPath, health);
}

SettingsPanel::~SettingsPanel() = default;

// ---- building -------------------------------------------------------------

namespace {

// One group: a rounded box with its title and a two-column grid.
struct Group {
    wxBoxSizer* box;
    wxFlexGridSizer* grid;
};

StaticText* Label(wxWindow* parent, const wxString& text)
{
    auto* t = new StaticText(parent, wxID_ANY, text);
    t->SetForegroundColour(ResProv::GetLightColour(kRoleText));
    return t;
}

// A value beside its label, in the labels' font, as wide as the widest of
// the texts it can show (`samples`, measured in that font) so that none is
// cut and the column does not change width with the value.
template <class T>
T* Value(T* t, std::initializer_list<wxString> samples = {})
{
    t->SetForegroundColour(ResProv::GetLightColour(kRoleText));
    // Stays zero without samples, and the control then keeps its natural minimum size. A second
    // call with samples replaces the width set by the first.
    int width = 0;
    for (const wxString& sample : samples)
        width = std::max(width, t->GetTextExtent(sample).x);
    if (width > 0)
        t->SetMinSize(wxSize(width + 2, -1));
    return t;
}

const wxString kDigits = "0123456789";
const wxString kHex = "0123456789ABCDEF";

// An IPv4 address of the widest digits.
wxString WidestAddress(wxWindow* w)
{
    // Digits can differ in width in a proportional font, so the widest run of three is measured
    // instead of assuming one particular digit.
    const wxString part = WidestText(w, kDigits, 3);
    return part + "." + part + "." + part + "." + part;
}

TitleStaticText* Title(wxWindow* parent, const wxString& text)
{
    auto* t = new TitleStaticText(parent, wxID_ANY, text, wxDefaultPosition, wxDefaultSize,
                                  wxALIGN_CENTRE_HORIZONTAL);
    t->SetForegroundColour(ResProv::GetLightColour(kRoleText));
    return t;
}

// A toolkit field at least `width` pixels wide, wider where the toolkit
// needs more room for its button and its longest entry.
template <class T>
T* AtLeast(T* field, int width)
{
    // Raises the minimum width alone; the height of -1 leaves that to the toolkit.
    field->SetMinSize(wxSize(std::max(width, field->GetBestSize().x), -1));
    return field;
}

// Fills exactly one row of a two-column grid. Cells are filled in the order they are added, so
// code that adds cells by hand must also add them in pairs.
void AddRow(wxFlexGridSizer* grid, wxWindow* label, wxWindow* value)
{
    grid->Add(label, 0, wxALIGN_RIGHT | wxALIGN_CENTRE_VERTICAL | wxLEFT | wxRIGHT, 5);
    grid->Add(value, 0, wxALIGN_LEFT | wxALIGN_CENTRE_VERTICAL | wxRIGHT | wxTOP | wxBOTTOM, 2);
}

}  // namespace

void SettingsPanel::BuildAbout(wxWrapSizer* row)
{
    auto* box = new wxBoxSizer(wxVERTICAL);
    AddDecoration(box, kCornersAll);
    box->Add(Title(this, "About"), 0, wxALL, 5);
    box->AddSpacer(4);
    auto* grid = new wxFlexGridSizer(2);
    auto bound = [this](const wxString& element, const wxString& property) {
        auto* t = new GumStaticText(this, wxID_ANY, wxString());
        t->SetPath(Pane::DevicePath(element, property));
        return t;
    };
    m_model = bound("About", "Model");
    // The model names as the amplifiers report them ("<brand> <model>").
    wxString longestModel;
    // Names are compared by their width in pixels in the control's own font, not by their number
    // of characters, since a shorter name can be the wider one.
    for (const model::DeviceModelInfo& info : model::kDeviceModels) {
        const wxString name = U(info.brand) + " " + U(info.model);
        if (m_model->GetTextExtent(name).x > m_model->GetTextExtent(longestModel).x)
            longestModel = name;
    }
    Value(m_model, {longestModel});
    AddRow(grid, Label(this, "Model:"), m_model);
    m_firmware = bound("About/Version", "ARM");
    // The sample is as wide as four dotted groups of three digits, which leaves room for a version
    // written in that form.
    Value(m_firmware, {WidestAddress(m_firmware)});
    AddRow(grid, Label(this, "Firmware:"), m_firmware);
    m_deviceId = bound("About", "Device ID");
    Value(m_deviceId, {WidestText(m_deviceId, kHex, 16)});
    AddRow(grid, Label(this, "Device ID:"), m_deviceId);
    const wxString degree = wxString::FromUTF8("\xC2\xB0");
    m_temperature = new StaticText(this, wxID_ANY, wxString());
    // The sample mirrors the format RefreshTemperature writes: a sign, three digits and one
    // decimal for each unit, with the same four spaces between. Change the two together, or the
    // value may be cut.
    const wxString hot =
        "-" + WidestText(m_temperature, kDigits, 3) + "." + WidestText(m_temperature, kDigits, 1);
    Value(m_temperature, {hot + degree + "C    " + hot + degree + "F"});
    AddRow(grid, Label(this, "Int. temp.:"), m_temperature);
    m_battery = new StaticText(this, wxID_ANY, wxString());
    Value(m_battery, {WidestText(m_battery, kDigits, 2) + "." + WidestText(m_battery, kDigits, 2) + " V"});
    AddRow(grid, Label(this, "Battery:"), m_battery);
    m_nowButton = new Button(this, wxID_ANY, "Now", wxDefaultPosition, wxSize(60, 22));
    AddRow(grid, Label(this, "Set time from PC:"), m_nowButton);
    grid->Add(Label(this, "Health status:"), 0, wxALIGN_RIGHT | wxALIGN_CENTRE_VERTICAL | wxLEFT | wxRIGHT,
              5);
    // An empty second cell completes the row of the health label; the text itself goes in the band
    // below the grid, where it has the full width of the box.
    grid->AddSpacer(0);
    box->Add(grid, 0, wxLEFT | wxRIGHT, 5);

    // The health text, centred both ways on a 60-pixel band of its own.
    auto* band = new wxPanel(this, wxID_ANY, wxDefaultPosition, wxSize(-1, 60));
    band->SetBackgroundColour(ResProv::GetMediumColour(kRoleWidgetBackground));
    band->SetMinSize(wxSize(-1, 60));
    // A child of the band, not of the page, so that the band's sizer can centre it. Text wider
    // than the band ends in an ellipsis.
    m_health = new StaticText(band, wxID_ANY, "OK", wxDefaultPosition, wxDefaultSize,
                              wxALIGN_CENTRE_HORIZONTAL | wxST_ELLIPSIZE_END);
    Value(m_health);
    // Derived from the band's background, which differs from the page's, so that the text
    // contrasts with what is really behind it.
    m_health->SetForegroundColour(TextColourFor(band->GetBackgroundColour()));
    auto* bandSizer = new wxBoxSizer(wxVERTICAL);
    bandSizer->AddStretchSpacer();
    bandSizer->Add(m_health, 0, wxEXPAND | wxLEFT | wxRIGHT, 4);
    bandSizer->AddStretchSpacer();
    band->SetSizer(bandSizer);
    // Kept because RefreshHealth must lay the band out again when the text changes.
    m_healthBand = band;
    box->Add(band, 0, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, 5);
    box->AddSpacer(5);
    row->Add(box, 1, wxEXPAND | wxALL, 5);
}

void SettingsPanel::BuildNetwork(wxWrapSizer* row)
{
    auto* box = new wxBoxSizer(wxVERTICAL);
    AddDecoration(box, kCornersAll);
    auto* titleRow = new wxBoxSizer(wxHORIZONTAL);
    titleRow->Add(Title(this, "Network"), 0, wxALIGN_CENTRE_VERTICAL);
    auto* lock = new GumPadlock(this, wxString(), 0, wxID_ANY, wxDefaultPosition, wxSize(20, 20));
    lock->SetReadOnly(true);
    // Bound to the whole network element, whose write level RefreshNetworkAccess also compares
    // with the login level for the "Edit" button.
    lock->SetPath(Pane::DevicePath("Settings/Network"));
    titleRow->Add(lock, 0, wxALIGN_CENTRE_VERTICAL | wxLEFT, 8);
    box->Add(titleRow, 0, wxALL, 5);
    box->AddSpacer(4);
    auto* grid = new wxFlexGridSizer(2);
    auto bound = [this](const wxString& property) {
        auto* t = new GumStaticText(this, wxID_ANY, wxString());
        t->SetPath(Pane::DevicePath("Settings/Network", property));
        return Value(t, {WidestAddress(t)});
    };
    m_mac = bound("MAC address");
    const wxString pair = WidestText(m_mac, kHex, 2);
    // `bound` has already reserved the width of an IP address; this second call replaces it with
    // room for six pairs of hexadecimal digits and their colons.
    Value(m_mac, {pair + ":" + pair + ":" + pair + ":" + pair + ":" + pair + ":" + pair});
    AddRow(grid, Label(this, "MAC address:"), m_mac);
    m_ipConfig = Value(new StaticText(this, wxID_ANY, "Automatic"), {"Automatic", "Manual"});
    AddRow(grid, Label(this, "IP config:"), m_ipConfig);
    m_ipAddress = bound("IP address");
    AddRow(grid, Label(this, "IP address:"), m_ipAddress);
    m_subnetMask = bound("Subnet mask");
    AddRow(grid, Label(this, "Subnet mask:"), m_subnetMask);
    m_gateway = bound("Gateway");
    AddRow(grid, Label(this, "Gateway:"), m_gateway);
    m_snmp = Value(new StaticText(this, wxID_ANY, "Disabled"), {"Enabled", "Disabled"});
    AddRow(grid, Label(this, "SNMP:"), m_snmp);
    box->Add(grid, 0, wxLEFT | wxRIGHT, 5);
    m_editButton = new Button(this, wxID_ANY, "Edit", wxDefaultPosition, wxSize(60, 22));
    box->Add(m_editButton, 0, wxALIGN_RIGHT | wxALL, 5);
    row->Add(box, 1, wxEXPAND | wxALL, 5);
}

void SettingsPanel::BuildAudioSync(wxWrapSizer* row)
{
    auto* box = new wxBoxSizer(wxVERTICAL);
    AddDecoration(box, kCornersAll);
    box->Add(Title(this, "Audio sync"), 0, wxALL, 5);
    auto* grid = new wxFlexGridSizer(2);

    // The padlock and the label share one cell, so this row still has two cells like the others.
    auto* rateCell = new wxBoxSizer(wxHORIZONTAL);
    auto* rateLock = new GumPadlock(this, wxString(), 0, wxID_ANY, wxDefaultPosition, wxSize(20, 20));
    rateLock->SetReadOnly(true);
    rateLock->SetPath(PathDeviceSampleRate);
    rateCell->Add(rateLock, 0, wxALIGN_CENTRE_VERTICAL | wxRIGHT, 4);
    rateCell->Add(Label(this, "Sample rate:"), 0, wxALIGN_CENTRE_VERTICAL);
    grid->Add(rateCell, 0, wxALIGN_RIGHT | wxALIGN_CENTRE_VERTICAL | wxLEFT | wxRIGHT, 5);
    m_sampleRate = AtLeast(new GumComboBox(this, kIdSampleRate, "96 kHz", wxDefaultPosition, wxDefaultSize,
                                           std::size(kSampleRates), kSampleRates, wxCB_READONLY),
                           85);
    m_sampleRate->SetPath(PathDeviceSampleRate);
    grid->Add(m_sampleRate, 0, wxALIGN_LEFT | wxALIGN_CENTRE_VERTICAL | wxRIGHT | wxTOP | wxBOTTOM, 2);

    // Two spacers make one blank row. A single one would push each later label into the value
    // column.
    grid->Add(10, 10);
    grid->Add(10, 10);
    auto* priority = new StaticText(this, wxID_ANY, "Priority list");
    wxFont subtitle = ResProv::GetFont(kFontTitle);
    subtitle.SetPixelSize(wxSize(0, 13));
    priority->SetFont(subtitle);
    priority->SetForegroundColour(ResProv::GetLightColour(kRoleText));
    grid->Add(priority, 0, wxALIGN_RIGHT | wxALIGN_CENTRE_VERTICAL | wxLEFT | wxRIGHT, 5);
    auto* sourcesLock = new GumPadlock(this, wxString(), 0, wxID_ANY, wxDefaultPosition, wxSize(20, 20));
    sourcesLock->SetReadOnly(true);
    sourcesLock->SetPath(Pane::DevicePath("Settings/Audio Sync/Sources"));
    grid->Add(sourcesLock, 0, wxALIGN_LEFT | wxALIGN_CENTRE_VERTICAL);
    grid->Add(5, 5);
    grid->Add(5, 5);

    const wxString all[] = {"Internal", "AES A/B", "AES C/D", "Wordclock", "None"};
    // The count of 4 leaves out "None": a primary source must be chosen, while the two boxes below
    // take all five texts. These first entries give AtLeast a best size to measure and carry no
    // source numbers; FillSourceBox replaces them, or the hidden state clears them, before the
    // page is enabled.
    m_primary = AtLeast(new wxComboBox(this, kIdSyncPrimary, "Internal", wxDefaultPosition, wxDefaultSize, 4,
                                       all, wxCB_READONLY),
                        85);
    AddRow(grid, Label(this, "Primary:"), m_primary);
    m_secondary = AtLeast(new wxComboBox(this, kIdSyncSecondary, "None", wxDefaultPosition, wxDefaultSize, 5,
                                         all, wxCB_READONLY),
                          85);
    m_secondary->Disable();
    AddRow(grid, Label(this, "Secondary:"), m_secondary);
    m_tertiary = AtLeast(new wxComboBox(this, kIdSyncTertiary, "None", wxDefaultPosition, wxDefaultSize, 5,
                                        all, wxCB_READONLY),
                         85);
    m_tertiary->Disable();
    AddRow(grid, Label(this, "Tertiary:"), m_tertiary);
    grid->Add(5, 5);
    grid->Add(5, 5);
    // Measured with both texts of the shared source number, since RefreshSyncStatus shows "Dante"
    // or "Wordclock" depending on the model.
    m_currentSource = new StaticText(this, wxID_ANY, wxString());
    Value(m_currentSource, {SourceText(kSyncInternal, false), SourceText(kSyncAesAB, false),
                            SourceText(kSyncAesCD, false), SourceText(kSyncWordclockOrDante, false),
                            SourceText(kSyncWordclockOrDante, true), SourceText(kSyncNone, false)});
    AddRow(grid, Label(this, "Current src.:"), m_currentSource);
    box->Add(grid, 0, wxLEFT | wxRIGHT | wxBOTTOM, 5);
    row->Add(box, 1, wxEXPAND | wxALL, 5);
}

void SettingsPanel::BuildMeters(wxWrapSizer* row)
{
    auto* box = new wxBoxSizer(wxVERTICAL);
    AddDecoration(box, kCornersAll);
    box->Add(Title(this, "Meters"), 0, wxALL, 5);
    auto* grid = new wxFlexGridSizer(2);
    m_fallback = AtLeast(new GumComboBox(this, wxID_ANY, "Normal", wxDefaultPosition, wxDefaultSize,
                                         std::size(kFallbacks), kFallbacks, wxCB_READONLY),
                         65);
    m_fallback->SetPath(Pane::DevicePath("Settings/Meters", "Fallback"));
    AddRow(grid, Label(this, "Fallback:"), m_fallback);
    m_peakHold = new GumSpinCtrlDouble(this, wxID_ANY, wxString(), wxDefaultPosition, wxSize(65, -1),
                                       wxSP_ARROW_KEYS | wxALIGN_RIGHT, 0.2, 3.0, 1.0, 0.2);
    // One decimal is enough to show each step of 0.2 between 0.2 and 3.0.
    m_peakHold->SetDigits(1);
    m_peakHold->SetPath(Pane::DevicePath("Settings/Meters", "Peak hold"));
    AddRow(grid, Label(this, "Peak hold:"), m_peakHold);
    box->Add(grid, 0, wxLEFT | wxRIGHT | wxBOTTOM, 5);
    row->Add(box, 1, wxEXPAND | wxALL, 5);
}

void SettingsPanel::BuildLcd(wxWrapSizer* row)
{
    auto* box = new wxBoxSizer(wxVERTICAL);
    // Kept so that RefreshDeviceState can hide this group by itself on a model that does not show
    // it.
    m_lcdSizer = box;
    AddDecoration(box, kCornersAll);
    box->Add(Title(this, "LCD"), 0, wxALL, 5);
    // Both knobs are percentages from 0 to 100 that move in steps of 5, shown without decimals,
    // and differ just in caption and property.
    auto knob = [this](const wxString& caption, const wxString& property) {
        auto* k = new GumRotary(this, wxID_ANY, 0, 0, 100, Law::kLinear, caption, wxDefaultPosition,
                                wxSize(200, 150));
        k->SetScaleMarks(ScaleTable(kScalePercent));
        k->SetStep(5);
        k->SetIncrement(5);
        k->SetPrecision(0);
        k->SetPath(Pane::DevicePath("Settings/LCD", property));
        return k;
    };
    m_backlight = knob("Backlight (%)", "Backlight");
    box->Add(m_backlight, 0, wxALL, 5);
    m_contrast = knob("Contrast (%)", "Contrast");
    box->Add(m_contrast, 0, wxALL, 5);
    row->Add(box, 1, wxEXPAND | wxALL, 5);
}

// ---- tree notifications ---------------------------------------------------

void SettingsPanel::OnVariableChanged(gum::PathName variable)
{
    // Other variables do not affect the paths this page reads.
    if (variable != SelectedDeviceVariable())
        return;
    // The access flags come first because RefreshSyncSources and Enable read them.
    // RefreshDeviceState comes last: it works out the new device's model and activity, then fills
    // the sync boxes again and enables the controls from flags that are already current.
    RefreshNetworkAccess();
    RefreshSyncAccess();
    RefreshTemperature();
    RefreshBattery();
    RefreshHealth();
    RefreshNetworkSummary();
    RefreshSyncSources();
    RefreshSyncStatus();
    RefreshDeviceState();
}

void SettingsPanel::OnPropertyChanged(const gum::Path& path)
{
    // Sorts a change by path to the refresh that covers it. Whatever matches nothing here falls
    // through to the sync priorities, so a newly subscribed property needs its own branch.
    if (path.Matches(m_temperaturePath))
        RefreshTemperature();
    else if (path.Matches(m_batteryPath))
        RefreshBattery();
    else if (path.Matches(m_autoIpPath) || path.Matches(m_snmpPath))
        RefreshNetworkSummary();
    else if (path.Matches(m_currentSourcePath) || path.Matches(m_syncOkPath))
        RefreshSyncStatus();
    else if (path.Matches(PathGuiMode) || path.Matches(PathDeviceOnline) || path.Matches(PathDeviceVirtual) ||
             path.Matches(m_frontVersionPath))
        RefreshDeviceState();
    else
        RefreshSyncSources();
}

void SettingsPanel::OnAccessChanged(const gum::Path& path)
{
    if (path.Matches(m_primaryPath) || path.Matches(m_secondaryPath) || path.Matches(m_tertiaryPath)) {
        // The flags must be updated before the boxes are filled, since RefreshSyncSources decides
        // from them whether to show and enable anything.
        RefreshSyncAccess();
        RefreshSyncSources();
    }
}

void SettingsPanel::OnElementChanged(const gum::Path&)
{
    // The element's write level may have changed, and with it the state of the "Edit" button.
    RefreshNetworkAccess();
}

// The login level is one side of each access comparison, so a change of login can lock, unlock,
// hide or reveal controls without any property changing.
void SettingsPanel::OnLogin()
{
    RefreshNetworkAccess();
    RefreshSyncAccess();
    RefreshSyncSources();
}

void SettingsPanel::OnLogout()
{
    // The same work applies, as the refreshes read the login level afresh and do not depend on
    // which way it moved.
    OnLogin();
}

// ---- refreshes ------------------------------------------------------------

void SettingsPanel::RefreshTemperature()
{
    double celsius = 0;
    wxColour colour = ResProv::GetLightColour(kRoleText);
    // Stays empty when the read fails, so the label goes blank instead of keeping the last
    // device's reading.
    wxString text;
    if (gum::GuardedGet<double>(gum::Tree::Get(), GetLevel(), m_temperaturePath, &gum::Property::GetValue,
                                celsius)) {
        // The range is tested on the Celsius value, before the conversion. A reading of 40 shows
        // as 40.0 and, through 40 * 1.8 + 32, as 104.0.
        if (TemperatureOutOfRange(celsius))
            colour = ResProv::GetColour(kColourRedMedium);
        const wxString degree = wxString::FromUTF8("\xC2\xB0");
        text = gum::detail::FormatFixed(celsius, 1) + degree + "C    " +
               gum::detail::FormatFixed(celsius * 1.8 + 32, 1) + degree + "F";
    }
    m_temperature->SetForegroundColour(colour);
    m_temperature->SetLabel(text);
    m_temperature->Refresh();
}

void SettingsPanel::RefreshBattery()
{
    double volts = 0;
    wxColour colour = ResProv::GetLightColour(kRoleText);
    wxString text;
    if (gum::GuardedGet<double>(gum::Tree::Get(), GetLevel(), m_batteryPath, &gum::Property::GetValue,
                                volts)) {
        if (BatteryOutOfRange(volts))
            colour = ResProv::GetColour(kColourRedMedium);
        // Two decimals match the width reserved in BuildAbout; 3.1 is shown as "3.10 V". A failed
        // read leaves the label blank, as for the temperature.
        text = gum::detail::FormatFixed(volts, 2) + " V";
    }
    m_battery->SetForegroundColour(colour);
    m_battery->SetLabel(text);
    m_battery->Refresh();
}

void SettingsPanel::RefreshHealth()
{
    gum::HealthCodes codes;
    if (!gum::GuardedGet<gum::HealthCodes>(gum::Tree::Get(), GetLevel(), m_healthPath,
                                           &gum::Property::GetValue, codes))
        codes.clear();
    m_health->SetLabel(HealthToText(codes, 0));
    // The new text has a different width, so the band's sizer has to place the label again.
    m_healthBand->Layout();
    m_health->Refresh();
}

void SettingsPanel::RefreshNetworkSummary()
{
    // A flag that cannot be read counts as false, which shows as "Manual" and "Disabled".
    bool autoIp = false, snmp = false;
    gum::Tree* tree = gum::Tree::Get();
    if (!gum::GuardedGet<bool>(tree, GetLevel(), m_autoIpPath, &gum::Property::GetValue, autoIp))
        autoIp = false;
    if (!gum::GuardedGet<bool>(tree, GetLevel(), m_snmpPath, &gum::Property::GetValue, snmp))
        snmp = false;
    m_ipConfig->SetLabel(autoIp ? "Automatic" : "Manual");
    m_snmp->SetLabel(snmp ? "Enabled" : "Disabled");
}

void SettingsPanel::RefreshSyncStatus()
{
    gum::Tree* tree = gum::Tree::Get();
    wxString source;
    bool ok = false;
    if (!gum::GuardedGet<wxString>(tree, GetLevel(), m_currentSourcePath, &gum::Property::GetValue, source))
        source.clear();
    // A sync state that cannot be read counts as not ok, so the source name is drawn in red.
    if (!gum::GuardedGet<bool>(tree, GetLevel(), m_syncOkPath, &gum::Property::GetValue, ok))
        ok = false;
    // The tree names source 3 "Wordclock" in every model; on the network
    // models it is Dante, as the priority boxes say.
    wxString model;
    if (source == "Wordclock" && ReadModel(model) && IsDanteModel(ModelIndex(model)))
        source = "Dante";
    m_currentSource->SetForegroundColour(ok ? ResProv::GetLightColour(kRoleText)
                                            : ResProv::GetColour(kColourRedMedium));
    m_currentSource->SetLabel(source);
    m_currentSource->Refresh();
}

void SettingsPanel::RefreshNetworkAccess()
{
    uint32_t write = 0;
    if (!GetElementWriteLevel(Pane::DevicePath("Settings/Network"), write))
        write = 0;
    // Locked when the login level is below the element's write level: login 1 against write level
    // 2 is locked, 2 against 2 is not. The flag is stored because Enable needs it later, when the
    // page's activity changes.
    m_networkLocked = uint32_t(GetLoginLevel()) < write;
    m_editButton->Enable(m_active && !m_networkLocked);
}

void SettingsPanel::RefreshSyncAccess()
{
    const gum::Path sources = Pane::DevicePath("Settings/Audio Sync/Sources");
    uint32_t read = 0, write = 0;
    if (!GetElementReadLevel(sources, read))
        read = 0;
    if (!GetElementWriteLevel(sources, write))
        write = 0;
    const uint32_t level = GetLoginLevel();
    // Hidden implies locked. With login level 1, read level 0 and write level 2 the sources are
    // shown but locked; with read level 2 they are both hidden and locked.
    m_sourcesHidden = level < read;
    m_sourcesLocked = level < read || level < write;
}

bool SettingsPanel::ReadModel(wxString& model) const
{
    return GetElementExType(PathSelectedDevice, model);
}

// Refills a box and selects the entry for `selected`. Each entry carries its source number as
// client data, because filtering separates it from the position: without AES C/D, source 3 sits at
// index 2. The number is stored in the pointer itself, so there is nothing to free. When
// `selected` is not in the list the box shows no selection. Setting the selection from code sends
// no event, so a refill does not run OnSyncSourceSelected.
void SettingsPanel::FillSourceBox(wxComboBox* box, const std::vector<int>& list, int selected, bool dante)
{
    box->Clear();
    int index = wxNOT_FOUND;
    for (int source : list) {
        const int at =
            box->Append(SourceText(source, dante), reinterpret_cast<void*>(static_cast<intptr_t>(source)));
        if (source == selected)
            index = at;
    }
    box->SetSelection(index);
}

int SettingsPanel::ReadSource(const gum::Path& path, int fallback) const
{
    int32_t v = fallback;
    // On a failed read the fallback is returned itself, whatever the call may have left in `v`.
    if (!gum::GuardedGet<int32_t>(gum::Tree::Get(), GetLevel(), path, &gum::Property::GetValue, v))
        return fallback;
    return v;
}

// Rebuilds the three boxes as a chain: each list is derived from the one above and the source
// stored there, so they must be filled from primary to tertiary. The access flags, m_twoInputs and
// m_controlsEnabled must already be current.
void SettingsPanel::RefreshSyncSources()
{
    // Without read access the boxes are emptied as well as disabled, so that the last values do
    // not stay visible.
    if (m_sourcesHidden) {
        for (wxComboBox* box : {m_primary, m_secondary, m_tertiary}) {
            box->Clear();
            box->Disable();
        }
        return;
    }
    wxString model;
    const bool dante = ReadModel(model) && IsDanteModel(ModelIndex(model));
    const int p = ReadSource(m_primaryPath, kSyncInternal);
    const int s = ReadSource(m_secondaryPath, kSyncNone);
    const int t = ReadSource(m_tertiaryPath, kSyncNone);

    std::vector<int> primary;
    for (int source : {kSyncInternal, kSyncAesAB, kSyncAesCD, kSyncWordclockOrDante}) {
        // AES C/D is left out for the model with two inputs.
        if (!(source == kSyncAesCD && m_twoInputs))
            primary.push_back(source);
    }
    FillSourceBox(m_primary, primary, p, dante);
    // Added after the primary box is filled, so that box does not offer "None" while the lists
    // derived for the other two do.
    primary.push_back(kSyncNone);
    const std::vector<int> secondary = AllowedSyncSources(primary, p);
    FillSourceBox(m_secondary, secondary, s, dante);
    const std::vector<int> tertiary = AllowedSyncSources(secondary, s);
    FillSourceBox(m_tertiary, tertiary, t, dante);

    // The boxes follow the page's enabling too: a disabled page edits
    // nothing, whatever changes arrive.
    const bool editable = m_controlsEnabled && !m_sourcesLocked;
    // A lower box is enabled just when the source above it can be followed by another. With
    // Internal as primary the secondary is disabled; with Internal or None as secondary the
    // tertiary is.
    m_primary->Enable(editable);
    m_secondary->Enable(editable && p != kSyncInternal);
    m_tertiary->Enable(editable && s != kSyncInternal && s != kSyncNone);
}

// Works out whether the page can be used and which groups suit the model, then applies both. When
// no device element exists, the page stays inactive and the contrast knob hidden.
void SettingsPanel::RefreshDeviceState()
{
    m_active = false;
    bool isVirtual = false, m2 = false, contrast = false;
    gum::Tree* tree = gum::Tree::Get();
    if (ElementExists(PathSelectedDevice)) {
        if (!gum::GuardedGet<bool>(tree, GetLevel(), PathDeviceVirtual, &gum::Property::GetValue, isVirtual))
            isVirtual = false;
        int32_t mode = 0;
        if (!gum::GuardedGet<int32_t>(tree, GetLevel(), PathGuiMode, &gum::Property::GetValue, mode))
            mode = 0;
        bool online = false;
        // A mode other than 0 makes the page active without asking whether the device is online;
        // in mode 0 the online flag decides, and one that cannot be read leaves the page inactive.
        if (mode != 0)
            m_active = true;
        else if (gum::GuardedGet<bool>(tree, GetLevel(), PathDeviceOnline, &gum::Property::GetValue, online))
            m_active = online;
        m_twoInputs = false;
        wxString model;
        if (ReadModel(model)) {
            const int index = ModelIndex(model);
            m_twoInputs = index == 0;
            m2 = index == 2;
        }
        wxString front;
        uint32_t version = 0;
        if (gum::GuardedGet<wxString>(tree, GetLevel(), m_frontVersionPath, &gum::Property::GetValue, front))
            version = ParseIPv4(front);
        contrast = version > kContrastFrontVersion;
    }
    // Goes from the outside in. Showing a sizer's items shows everything nested in it, so the LCD
    // group has to be hidden after the whole page was shown, and the contrast knob after the LCD
    // group.
    m_topSizer->ShowItems(!isVirtual);
    m_lcdSizer->ShowItems(!m2 && !isVirtual);
    m_contrast->Show(contrast && !m2 && !isVirtual);

    // Needed even when the page ends up disabled, because Enable(false) does not refill the boxes
    // and they would keep the previous device's lists. It must follow the update of m_twoInputs.
    RefreshSyncSources();
    Layout();
    Enable(m_active);
    Refresh();
}

// Switches the controls one by one and leaves the panel window itself alone, so its texts keep
// their normal look. The return value repeats the argument and does not tell whether the state
// changed.
bool SettingsPanel::Enable(bool enable)
{
    m_controlsEnabled = enable;
    m_nowButton->Enable(enable);
    m_sampleRate->Enable(enable);
    m_fallback->Enable(enable);
    m_peakHold->Enable(enable);
    m_backlight->Enable(enable);
    m_contrast->Enable(enable);
    m_editButton->Enable(enable && !m_networkLocked);
    // The sync boxes are enabled through RefreshSyncSources, which also applies the locks and the
    // rules between priorities; enabling them here directly would bypass both. m_controlsEnabled
    // must be set before this call, as that method reads it.
    if (enable) {
        RefreshSyncSources();
    } else {
        m_primary->Disable();
        m_secondary->Disable();
        m_tertiary->Disable();
    }
    return enable;
}

// ---- user actions ---------------------------------------------------------

void SettingsPanel::WriteSource(const gum::Path& path, int source)
{
    gum::GuardedSet<int32_t>(gum::Tree::Get(), GetLevel(), this, path, &gum::Property::SetValue, source);
}

void SettingsPanel::OnSyncSourceSelected(wxCommandEvent& event)
{
    // Combo box events from elsewhere on the page, such as the sample rate, end here.
    const int id = event.GetId();
    if (id != kIdSyncPrimary && id != kIdSyncSecondary && id != kIdSyncTertiary)
        return;
    auto* box = dynamic_cast<wxComboBox*>(event.GetEventObject());
    if (!box)
        box = id == kIdSyncPrimary ? m_primary : id == kIdSyncSecondary ? m_secondary : m_tertiary;
    const int selection = box->GetSelection();
    if (selection == wxNOT_FOUND)
        return;
    // The source number comes from the entry's client data, as FillSourceBox stored it; the
    // position in the box can differ from it.
    const int n = static_cast<int>(reinterpret_cast<intptr_t>(box->GetClientData(selection)));
    if (id == kIdSyncPrimary) {
        WriteSource(m_primaryPath, n);
        const int s = ReadSource(m_secondaryPath, kSyncNone);
        const int t = ReadSource(m_tertiaryPath, kSyncNone);
        // Keeps a source from standing twice in the priorities and leaves no gap. From AES A/B,
        // AES C/D, Wordclock, choosing AES C/D as primary equals the secondary, so both lower
        // places become None. Choosing Wordclock equals the tertiary, so just that one is cleared
        // and AES C/D stays second.
        if (n == kSyncInternal || n == s) {
            WriteSource(m_secondaryPath, kSyncNone);
            WriteSource(m_tertiaryPath, kSyncNone);
        } else if (n == t) {
            WriteSource(m_tertiaryPath, kSyncNone);
        }
    } else if (id == kIdSyncSecondary) {
        WriteSource(m_secondaryPath, n);
        const int t = ReadSource(m_tertiaryPath, kSyncNone);
        // Nothing can follow Internal or None, and a source moved up to second place must not
        // remain third.
        if (n == kSyncInternal || n == kSyncNone || n == t)
            WriteSource(m_tertiaryPath, kSyncNone);
    } else {
        WriteSource(m_tertiaryPath, n);
    }
    // The lists of the lower boxes depend on the choice just written, so they are derived again
    // from the tree.
    RefreshSyncStatus();
    RefreshSyncSources();
}

wxString SettingsPanel::SelectedDeviceName() const
{
    // The last part of the resolved path is the device's name; an empty path gives an empty name.
    const gum::Path resolved = PathSelectedDevice.Resolved();
    return resolved.Size() > 0 ? resolved.GetLast().Text() : wxString();
}

void SettingsPanel::OnSetDateTime(wxCommandEvent&)
{
    // The clock is read once so that the fields belong to the same moment, even when a minute or a
    // day ends in between.
    const wxDateTime now = m_clock();
    IComm::DateTime when;
    when.day = static_cast<uint16_t>(now.GetDay());
    // wxDateTime counts months from 0, so January needs the added 1.
    when.month = static_cast<uint16_t>(now.GetMonth() + 1);
    when.year = static_cast<uint16_t>(now.GetYear());
    when.hour = static_cast<uint16_t>(now.GetHour());
    when.minute = static_cast<uint16_t>(now.GetMinute());
    when.second = static_cast<uint16_t>(now.GetSecond());
    // Without a listener the click has no effect.
    if (IComm::Listener* listener = IComm::Listener::Instance())
        listener->SetDateTime(SelectedDeviceName(), when);
}

void SettingsPanel::OnNetworkSettings(wxCommandEvent&)
{
    // The dialog gets the resolved path, so it keeps to the device selected at the time of the
    // click even if the selection changes while it is open.
    NetSettingsDialog dialog(this, PathSelectedDevice.Resolved());
    dialog.CentreOnScreen(wxBOTH);
    dialog.ShowModal();
}
