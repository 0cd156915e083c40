/*
 * Builds the limiter page of the selected output and keeps its knobs in step with the device tree.
 * The constructor binds the controls to properties under ElementPath() and then subscribes to the
 * values that shape the page: crossover frequency, "Auto TC", pair modes, output level and
 * firmware version. OnWatchedProperty and OnVariableChanged pass changes on to UpdateAutoTC,
 * UpdateScale and UpdateEnable. UpdateScale picks the threshold unit, and SetUnit gives both
 * threshold knobs the same range, marks and conversions, which OnThresholdTurned relies on when it
 * compares them. m_autoOn, set by UpdateAutoTC, tells Enable whether attack and release may be
 * turned.
 */
#include "gui/chain/limiterpanel.h"

#include <cmath>

#include <wx/sizer.h>

#include "gum/tree.h"

#include "gui/chain/dynamicsparts.h"
#include "gumctrl/boundcontrols.h"
#include "gumctrl/boundmeters.h"
#include "model/firmware_version.h"
#include "model/device_path.h"
#include "model/gui_paths.h"
#include "model/names.h"
#include "widgets/resprov.h"
#include "widgets/scale.h"
#include "widgets/statictext.h"

namespace {

constexpr int kIdAuto = 7105;
constexpr int kIdRmsThreshold = 7101;
constexpr int kIdPeakThreshold = 7102;
constexpr int kIdAttack = 7103;
constexpr int kIdRelease = 7104;  // the peak release knob carries it too
// Firmware 1.6.0.0 and newer have a peak release time.
constexpr uint32_t kLastVersionWithoutPeakRelease = 0x0105FFFF;
// Ends of the volt scale; by VoltsToDbfs they are about -22.2 and -9.2 dBFS.
constexpr double kVoltsMin = 40.0, kVoltsMax = 180.0;

// The dBu scale table for a full scale of C dBu.
int DbuTable(double c)
{
    // Exact comparison is enough here, since UpdateScale passes whole literals; 24 and every other
    // value end at the 24 dBu table.
    if (c == 18)
        return kScaleThreshold18dBu;
    if (c == 21)
        return kScaleThreshold21dBu;
    if (c == 27)
        return kScaleThreshold27dBu;
    return kScaleThreshold24dBu;
}

}  // namespace

wxBEGIN_EVENT_TABLE(LimiterPanel, Pane)
    EVT_CONTEXT_MENU(LimiterPanel::OnContextMenu)
wxEND_EVENT_TABLE()

gum::Path LimiterPanel::ElementPath()
{
    return model::DevicePath::SelectedOutput(kNameLimiter);
}

double LimiterPanel::DbfsToVolts(double dbfs)
{
    // 0.775 V is 0 dBu and 56.5 the fixed step from dBFS to dBu: -16.5 dBFS gives 40 dBu, which is
    // 77.5 V.
    return 0.775 * std::pow(10.0, (dbfs + 56.5) / 20.0);
}

double LimiterPanel::VoltsToDbfs(double volts)
{
    // The exact inverse of DbfsToVolts, so a value shown and stored again stays the same apart
    // from rounding. Needs volts above 0, which the knob's lower end of 40 V ensures.
    return 20.0 * std::log10(volts / 0.775) - 56.5;
}

LimiterPanel::LimiterPanel(wxWindow* parent, wxWindowID id) : Pane(parent, id)
{
    const gum::Path element = ElementPath();
    // Captures `element` by reference, so it may only be used inside the constructor.
    auto prop = [&element](const char* name) { return element.WithProperty(gum::Intern(name)); };
    const wxColour text = ResProv::GetLightColour(kRoleText);

    m_auto = new GumColourToggleButton(this, kIdAuto, "Auto");
    m_auto->SetOnColourRole(kRoleHighlightWarning);
    m_auto->SetPath(prop("Auto TC"));

    auto knob = [&](int knobId, const char* property, const wxString& caption, double min, double mid,
                    double max, int law, int table, int options) {
        return DynamicsKnob(this, knobId, prop(property), caption, min, mid, max, law, table, options);
    };
    // Both thresholds start out in dBFS, with middle and maximum both 0; SetUnit replaces range,
    // marks, caption and conversions once the output's mode is known.
    m_rms = knob(kIdRmsThreshold, "RMS Threshold", "Thres. (dBfs)", -80, 0, 0, Law::kLog, kScaleThresholdDbfs,
                 Rotary::ArcFromMax);
    m_attack = knob(kIdAttack, "Attack", "Attack (ms)", 0.1, 1, 100, Law::kExp, kScaleLimiterAttack, 0);
    m_release = knob(kIdRelease, "Release", "Release (ms)", 5, 16, 500, Law::kExp, kScaleLimiterRelease, 0);
    m_peak = knob(kIdPeakThreshold, "Peak Threshold", "Thres. (dBfs)", -80, 0, 0, Law::kLog,
                  kScaleThresholdDbfs, Rotary::ArcFromMax);
    m_peakRelease =
        knob(kIdRelease, "Peak release", "Release (ms)", 5, 32, 500, Law::kExp, kScaleLimiterRelease, 0);
    // Two knobs share an id: the handlers go to the knob objects.
    m_rms->Bind(EVT_ROTARY, &LimiterPanel::OnThresholdTurned, this);
    m_peak->Bind(EVT_ROTARY, &LimiterPanel::OnThresholdTurned, this);

    m_lamp = new GumIndicator(this, wxID_STATIC);
    m_lamp->SetPath(prop("Peak GR"));
    auto* lampText = new StaticText(this, wxID_STATIC, "Peak\nLimit");
    lampText->SetForegroundColour(text);

    m_meterGr = new GumMeter(this, wxID_ANY);
    m_meterGr->style = Meter::MeterGainReduction | Meter::MeterTicks | Meter::MeterLabels;
    m_meterGr->SetLevel(0.0);
    m_meterGr->SetPath(prop("Meter GR"));
    m_meterOut = new GumOutputMeter(this, wxID_ANY);
    m_meterOut->style = Meter::MeterTicks | Meter::MeterLabels;
    const gum::Path meter = model::DevicePath::SelectedOutput(kNameMeter);
    m_meterOut->SetPath(meter.WithProperty(kNamePeak));
    m_meterOut->SetPeakHoldPath(meter.WithProperty(kNamePeakHold));
    m_meterOut->SetRmsPath(meter.WithProperty(kNameRms));
    // The reference is the same property the peak knob edits, so the meter follows that threshold.
    m_meterOut->SetReferencePath(prop("Peak Threshold"));

    // The meter box.
    auto* meterBox = new wxFlexGridSizer(2, 0, 0);
    // Row 2 holds the two meters, after the titles and the lamp, so they take up the spare height.
    // Another row put in above them has to move this index too.
    meterBox->AddGrowableRow(2);
    AddDecoration(meterBox, kCornersAll);
    meterBox->Add(MeterTitle(this, "G-R\ndB"), 0, wxALIGN_CENTRE_HORIZONTAL | wxALL, 5);
    meterBox->Add(MeterTitle(this, "Output\ndBfs"), 0, wxALIGN_CENTRE_HORIZONTAL | wxALL, 5);
    auto* lampRow = new wxBoxSizer(wxHORIZONTAL);
    lampRow->Add(m_lamp, 0, wxALIGN_CENTRE_VERTICAL);
    lampRow->Add(lampText, 0, wxALIGN_CENTRE_VERTICAL | wxLEFT | wxTOP, 10);
    meterBox->Add(lampRow, 0, wxALL, 5);
    // Fills the cell beside the lamp; without it the reduction meter would slip into the lamp's
    // row.
    meterBox->AddSpacer(5);
    meterBox->Add(m_meterGr, 1, wxEXPAND | wxALL, 5);
    meterBox->Add(m_meterOut, 1, wxEXPAND | wxALL, 5);
    meterBox->AddSpacer(5);

    // The two stages.
    auto* rmsBox = new wxBoxSizer(wxVERTICAL);
    AddDecoration(rmsBox, kCornersAll);
    rmsBox->Add(BoxTitle(this, "RMS stage"), 0, wxALIGN_CENTRE_HORIZONTAL | wxALL, 5);
    auto* autoRow = new wxBoxSizer(wxHORIZONTAL);
    autoRow->AddStretchSpacer(2);
    autoRow->Add(m_auto, 0, wxALIGN_BOTTOM);
    autoRow->AddStretchSpacer(1);
    rmsBox->Add(autoRow, 0, wxEXPAND, 0);
    auto* rmsKnobs = new wxGridSizer(3, 0, 5);
    rmsKnobs->Add(m_rms, 1, wxEXPAND);
    rmsKnobs->Add(m_attack, 1, wxEXPAND);
    rmsKnobs->Add(m_release, 1, wxEXPAND);
    rmsBox->Add(rmsKnobs, 1, wxEXPAND | wxALL, 5);

    auto* peakBox = new wxBoxSizer(wxVERTICAL);
    AddDecoration(peakBox, kCornersAll);
    peakBox->Add(BoxTitle(this, "Peak stage"), 0, wxALIGN_CENTRE_HORIZONTAL | wxALL, 5);
    peakBox->AddStretchSpacer();
    auto* peakKnobs = new wxGridSizer(3, 0, 5);
    peakKnobs->Add(m_peak, 1, wxEXPAND);
    // An empty middle cell keeps the peak release in the third column, below the release knob of
    // the RMS stage.
    peakKnobs->Add(1, 1);
    // Hidden on older firmware, keeping its place.
    peakKnobs->Add(m_peakRelease, 1, wxEXPAND | wxRESERVE_SPACE_EVEN_IF_HIDDEN);
    peakBox->Add(peakKnobs, 0, wxEXPAND | wxALL, 5);
    peakBox->AddStretchSpacer();

    auto* stages = new wxBoxSizer(wxVERTICAL);
    stages->Add(rmsBox, 0, wxEXPAND);
    stages->AddSpacer(5);
    stages->Add(peakBox, 1, wxEXPAND);

    auto* row = new wxBoxSizer(wxHORIZONTAL);
    row->Add(meterBox, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 5);
    row->Add(stages, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 5);
    auto* inner = new wxBoxSizer(wxVERTICAL);
    inner->Add(row, 1, wxEXPAND, 0);
    auto* top = new wxBoxSizer(wxVERTICAL);
    top->Add(inner, 1, wxALIGN_CENTRE_HORIZONTAL | wxTOP | wxBOTTOM, 10);
    SetSizer(top);

    m_highPassPath = model::DevicePath::SelectedOutput(kNameXOver) + gum::Path("High-pass", "Frequency");
    m_autoPath = prop("Auto TC");
    // A pattern for matching in OnWatchedProperty; the subscriptions below name their properties
    // one by one.
    m_localOutputs = model::DevicePath::MakeLocalIo(kNameSelectedDevice, false, "*");
    m_versionPath = PathSelectedDevice + kPathAboutVersionArm;

    // The paths above are set first, because UpdatePaneState and OnWatchedProperty use them as
    // soon as updates reach the page.
    FinishConstruction();
    Subscribe(m_highPassPath);
    Subscribe(m_autoPath);
    // All four pair modes are watched, so another selected output needs no new subscription;
    // UpdateScale picks the pair that counts.
    for (const char* p : {"Out 12 mode", "Out 34 mode", "Out 56 mode", "Out 78 mode", "Max level"})
        Subscribe(model::DevicePath::MakeLocalIo(kNameSelectedDevice, false, p));
    // The version may arrive after the device was selected.
    Subscribe(m_versionPath);
}

LimiterPanel::~LimiterPanel() = default;

bool LimiterPanel::Enable(bool enable)
{
    m_auto->Enable(enable);
    m_rms->Enable(enable);
    m_peak->Enable(enable);
    m_peakRelease->Enable(enable);
    // m_autoOn is the state UpdateAutoTC read last, so enabling the page does not free the two
    // knobs that "Auto" holds.
    m_attack->Enable(enable && !m_autoOn);
    m_release->Enable(enable && !m_autoOn);
    return enable;
}

void LimiterPanel::OnVariableChanged(gum::PathName variable)
{
    // The enabled state first, so the automatic time constants are written
    // only for a device that may be written now.
    if (variable == SelectedDeviceVariable())
        UpdateEnable();
    // The selected output may now belong to another pair or model, so the unit and the automatic
    // times are worked out again.
    UpdateScale();
    UpdateAutoTC();
}

void LimiterPanel::UpdatePaneState()
{
    bool showPeakRelease = false;
    if (ElementExists(PathSelectedDevice)) {
        wxString text;
        Read(m_versionPath, text);
        // A version text that does not parse counts as 0 and hides the knob.
        const uint32_t version = model::ParseFirmwareVersion(text).value_or(0);
        showPeakRelease = (version & 0x7FFFFFFFu) > kLastVersionWithoutPeakRelease;
    }
    if (m_peakRelease->IsShown() != showPeakRelease)
        m_peakRelease->Show(showPeakRelease);
}

void LimiterPanel::OnWatchedProperty(const gum::Path& path)
{
    if (path.Matches(m_autoPath) || path.Matches(m_highPassPath))
        UpdateAutoTC();
    else if (path.Matches(m_localOutputs))
        UpdateScale();
    else if (path.Matches(m_versionPath))
        UpdateEnable();
}

void LimiterPanel::UpdateScale()
{
    // The output's number: the last character of "Out 1" .. "Out 8".
    const wxString channel = gum::LookupVariable(SelectedOutputVariable()).Text();
    // This and the later early returns keep the unit shown so far, so a value that has not arrived
    // yet does not make the scale jump. Last() also needs a text that is not empty.
    if (channel.empty())
        return;
    const int n = int(channel.Last().GetValue()) - '0';
    if (n < 1 || n > 8)
        return;

    static const char* const kModes[4] = {"Out 12 mode", "Out 34 mode", "Out 56 mode", "Out 78 mode"};
    wxString mode;
    // (n - 1) / 2 turns the output into its pair: outputs 1 and 2 give 0, outputs 7 and 8 give 3.
    if (!Read(model::DevicePath::MakeLocalIo(kNameSelectedDevice, false, kModes[(n - 1) / 2]), mode))
        return;
    // Any mode but "Analog" counts as digital and is shown in dBFS.
    if (mode != "Analog") {
        SetUnit(Unit::kDbfs, 0.0);
        return;
    }
    int32_t maxLevel = 0;
    if (!Read(PathSelectedDevice + kPathAudioLocalIoOutputsMaxLevel, maxLevel))
        return;
    wxString model;
    if (!GetElementExType(PathSelectedDevice, model))
        model = "unknown";
    if (model == wxString::FromUTF8("Sorvani-T\u00b3 10") || model == "W44") {
        SetUnit(Unit::kVolts, 0.0);
    } else if (model == wxString::FromUTF8("Sorvani-K\u00b3 48")) {
        SetUnit(Unit::kDbu, maxLevel == 1 ? 24.0 : 18.0);
    } else {
        // Level 2 and unknown levels share the 24 dBu fallback.
        const double c = maxLevel == 0 ? 18.0 : maxLevel == 1 ? 21.0 : maxLevel == 3 ? 27.0 : 24.0;
        SetUnit(Unit::kDbu, c);
    }
}

void LimiterPanel::SetUnit(Unit unit, double fullScale)
{
    m_unit = unit;
    m_fullScale = fullScale;
    // The dBFS values serve as defaults, and the empty transforms leave the number as it is
    // stored. For 24 dBu the range becomes -56 to 24: a stored -10 is shown as 14, and turning to
    // 14 stores -10.
    double min = -80, mid = 0, max = 0;
    int table = kScaleThresholdDbfs;
    wxString caption = "Thres. (dBfs)";
    ValueTransform shown, stored;
    switch (unit) {
    case Unit::kDbfs: break;
    case Unit::kDbu:
        min = fullScale - 80;
        mid = max = fullScale;
        table = DbuTable(fullScale);
        caption = "Thres. (dBu)";
        // Captured by value, because the knobs keep using the transforms after this call has
        // returned.
        shown = [fullScale](double x) { return x + fullScale; };
        stored = [fullScale](double v) { return v - fullScale; };
        break;
    case Unit::kVolts:
        min = kVoltsMin;
        mid = max = kVoltsMax;
        table = kScaleThresholdVolts;
        caption = "Thres. (Volt)";
        shown = &DbfsToVolts;
        stored = &VoltsToDbfs;
        break;
    }
    for (GumRotary* k : {m_rms, m_peak}) {
        k->SetRange(min, mid, max);
        k->SetScaleMarks(ScaleTable(table));
        k->Redraw();
        k->SetLabel(caption);
        // The transform for storing comes first, the one for showing second. RefreshValue has to
        // follow, as it shows the stored value anew with this range and these transforms.
        k->SetTransforms(stored, shown);
        k->RefreshValue();
    }
    m_rms->Refresh();
    m_peak->Refresh();
}

void LimiterPanel::UpdateAutoTC()
{
    bool on = false;
    // An unreadable "Auto TC" counts as off.
    if (!Read(m_autoPath, on))
        on = false;
    m_autoOn = on;
    if (on) {
        double f = 1000.0;
        if (!Read(m_highPassPath, f))
            f = 1000.0;
        // Written only where the user could have set them by hand now.
        const bool mayWrite = ControlsEnabled() && !m_attack->ComputeAccess().locked &&
                              !m_release->ComputeAccess().locked && std::isfinite(f) && f > 0.0;
        if (mayWrite) {
            // Attack is one period of the high-pass frequency in ms and release sixteen: 100 Hz
            // gives 10 ms and 160 ms, the 1000 Hz fallback 1 ms and 16 ms. The page watches
            // neither property, so these writes do not call this method again.
            m_attack->SetValue(1000.0 / f);
            m_release->SetValue(16000.0 / f);
        }
        m_attack->Enable(false);
        m_release->Enable(false);
    } else {
        // Switching "Auto" off writes nothing; the knobs go on from the times they hold.
        m_attack->Enable(ControlsEnabled());
        m_release->Enable(ControlsEnabled());
    }
    m_attack->Refresh();
    m_release->Refresh();
}

void LimiterPanel::OnThresholdTurned(RotaryEvent& event)
{
    event.Skip();
    // Only the user's turns: a knob showing its property again drags nothing.
    if (!event.IsUserChange())
        return;
    // The sender is compared by object, since the knob ids do not tell all knobs apart.
    GumRotary* turned = event.GetEventObject() == m_rms    ? m_rms
                        : event.GetEventObject() == m_peak ? m_peak
                                                           : nullptr;
    if (!turned)
        return;
    GumRotary* other = turned == m_rms ? m_peak : m_rms;
    // The value the user turned to: a report of the amplifier may have
    // moved the knob since.
    const double v = event.GetValue();
    // The RMS threshold may equal the peak but not exceed it. With RMS at -10 and peak at -6,
    // turning RMS to -4 moves the peak to -4, while -6 leaves it alone. Both knobs share one unit
    // and each conversion rises with its input, so comparing shown values gives the same order as
    // stored ones.
    const bool drag = turned == m_rms ? v > other->GetValue() : other->GetValue() > v;
    if (!drag)
        return;
    // Both thresholds change as one edit, so the amplifier receives them
    // together.
    gum::Tree* tree = gum::Tree::Get();
    tree->BeginUpdate();
    if (turned->GetValue() != v)
        turned->SetValue(v);
    other->SetValue(v);
    tree->EndUpdate(nullptr);
}

void LimiterPanel::OnContextMenu(wxContextMenuEvent& event)
{
    ShowBlockMenu(event, ElementPath());
}
