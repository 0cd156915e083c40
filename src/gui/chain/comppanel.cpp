/*
 * Builds the compressor page and keeps its plot in step with the object tree. The controls and
 * meters are bound to properties of the selected input's compressor, while the plot has no binding
 * and is fed by hand. A change in the block leads to UpdateGraph, a new input meter value to
 * OnInputLevel, and a change of device or channel goes through OnVariableChanged to UpdateGraph.
 * These routes share the graph's `changed` flag, recompute the curve only when it is set or a
 * value differs, and then call RepaintPlot.
 */
#include "gui/chain/comppanel.h"

#include <wx/sizer.h>

#include "gui/chain/compgraph.h"
#include "gui/chain/dynamicsparts.h"
#include "gumctrl/boundcontrols.h"
#include "gumctrl/boundmeters.h"
#include "model/device_path.h"
#include "model/gui_paths.h"
#include "model/names.h"
#include "widgets/resprov.h"
#include "widgets/scale.h"
#include "widgets/sidebysidesizer.h"
#include "widgets/statictext.h"

namespace {

constexpr int kIdSoftKnee = 8099;
// Lies below the plot's lower end of -80 and equals the graph's own starting level, so a channel
// without a reading lights no part of the curve.
constexpr double kNoLevel = -120.0;

}  // namespace

wxBEGIN_EVENT_TABLE(CompPanel, Pane)
    EVT_CONTEXT_MENU(CompPanel::OnContextMenu)
wxEND_EVENT_TABLE()

gum::Path CompPanel::ElementPath()
{
    // Names the selected input instead of a fixed channel. The constructor builds its paths from
    // this once, and OnVariableChanged rereads through them without building new ones.
    return model::DevicePath::SelectedInput(kNameCompressor);
}

CompPanel::CompPanel(wxWindow* parent, wxWindowID id) : Pane(parent, id)
{
    const gum::Path element = ElementPath();
    // Captures `element` by reference, so it may be used only while the constructor runs.
    auto prop = [&element](const char* name) { return element.WithProperty(gum::Intern(name)); };

    // Controls, in the order of the keyboard focus.
    m_enable = Interactive(new GumColourToggleButton(this, wxID_ANY, "Enable"));
    m_enable->SetOnColourRole(kRoleHighlightEnabled);
    m_enable->SetPath(prop("Enable"));

    const wxString sideChainLabels[3] = {"Flat", "High-Pass", "Band-Pass"};
    m_sideChain = Interactive(new GumSegmentedButtons(this, wxID_ANY, sideChainLabels, 3));
    m_sideChain->SetPath(prop("Side-chain"));

    // The three numbers are minimum, middle and maximum. For threshold, ratio and make-up the
    // middle equals one end of the range, as in -80, 0, 0 for the threshold.
    auto knob = [&](const char* property, const wxString& caption, double min, double mid, double max,
                    int law, int table, int options) {
        return Interactive(
            DynamicsKnob(this, wxID_ANY, prop(property), caption, min, mid, max, law, table, options));
    };
    m_attack = knob("Attack", "Attack (ms)", 0.5, 5, 100, Law::kExp, kScaleCompAttack, 0);
    m_release = knob("Release", "Release (ms)", 5, 250, 5000, Law::kExp, kScaleCompRelease, 0);
    m_threshold =
        knob("Threshold", "Thres. (dBfs)", -80, 0, 0, Law::kLog, kScaleThresholdDbfs, Rotary::ArcFromMax);
    m_ratio = knob("Ratio", "Ratio", 1, 1, 20, Law::kExp, kScaleRatio, 0);
    m_softKnee = Interactive(new GumColourToggleButton(this, kIdSoftKnee, "Soft-Knee"));
    m_softKnee->SetOnColourRole(kRoleHighlightWarning);
    m_softKnee->SetPath(prop("Soft-knee"));
    m_makeUp = knob("Make-up", "Make-up (dB)", 0, 0, 10, Law::kLinear, kScaleMakeUp, Rotary::ArcFromMid);

    m_meterIn = new GumMeter(this, wxID_ANY);
    m_meterIn->SetPath(prop("Meter In"));
    m_meterGr = new GumMeter(this, wxID_ANY);
    m_meterGr->style = Meter::MeterGainReduction | Meter::MeterTicks | Meter::MeterLabels;
    m_meterGr->SetLevel(0.0);
    m_meterGr->SetPath(prop("Meter GR"));
    m_meterOut = new GumMeter(this, wxID_ANY);
    m_meterOut->SetPath(prop("Meter Out"));

    m_graph = new CompGraph(this, wxID_STATIC);
    m_graph->SetBackgroundColour(ResProv::GetLightColour(kRoleWindowBackground));

    // Upper row, left: titles over meters and the curve.
    auto* meterBox = new wxFlexGridSizer(4, 0, 0);
    // The cells fill row by row, four to a row: three titles and the Enable button first, then the
    // meters and the curve. Growing column 1 and row 1 gives spare room to the curve, and the
    // meters gain height only. Adding or reordering an item shifts every cell after it.
    meterBox->AddGrowableCol(1);
    meterBox->AddGrowableRow(1);
    AddDecoration(meterBox, kCornersAll);
    auto titled = [&](wxWindow* title) {
        auto* box = new wxBoxSizer(wxVERTICAL);
        box->Add(title, 0, wxALIGN_CENTRE_HORIZONTAL | wxLEFT | wxTOP | wxBOTTOM, 5);
        return box;
    };
    meterBox->Add(titled(MeterTitle(this, "Input\ndBfs")), 0, wxALIGN_CENTRE_HORIZONTAL);
    meterBox->Add(m_enable, 0, wxALIGN_CENTRE_HORIZONTAL | wxTOP, 5);
    meterBox->Add(titled(MeterTitle(this, "G-R\ndB")), 0, wxALIGN_CENTRE_HORIZONTAL);
    meterBox->Add(titled(MeterTitle(this, "Output\ndBfs")), 0, wxALIGN_CENTRE_HORIZONTAL);
    meterBox->Add(m_meterIn, 1, wxEXPAND | wxTOP | wxRIGHT | wxBOTTOM, 5);
    // wxSHAPED keeps the proportions of the graph as the cell grows, where wxEXPAND would stretch
    // it.
    meterBox->Add(m_graph, 1, wxSHAPED | wxALIGN_CENTRE | wxLEFT | wxRIGHT | wxBOTTOM, 5);
    meterBox->Add(m_meterGr, 1, wxEXPAND | wxTOP | wxRIGHT | wxBOTTOM, 5);
    meterBox->Add(m_meterOut, 1, wxEXPAND | wxTOP | wxRIGHT | wxBOTTOM, 5);

    // Upper row, right: side chain and the time constants.
    auto* sideChainBox = new wxBoxSizer(wxHORIZONTAL);
    AddDecoration(sideChainBox, kCornersAll);
    auto* sideChainText = new StaticText(this, wxID_STATIC, "Side-chain:");
    sideChainText->SetForegroundColour(ResProv::GetLightColour(kRoleText));
    sideChainBox->AddStretchSpacer();
    sideChainBox->Add(sideChainText, 0, wxALIGN_CENTRE_VERTICAL);
    sideChainBox->Add(m_sideChain, 0, wxALIGN_CENTRE_VERTICAL | wxALL, 5);
    sideChainBox->AddStretchSpacer();

    auto* timeBox = new wxGridSizer(2, 0, 0);
    AddDecoration(timeBox, kCornersAll);
    timeBox->Add(m_attack, 1, wxEXPAND | wxLEFT | wxTOP | wxBOTTOM, 5);
    timeBox->Add(m_release, 1, wxEXPAND | wxLEFT | wxTOP | wxBOTTOM, 5);

    auto* right = new wxBoxSizer(wxVERTICAL);
    right->Add(sideChainBox, 0, wxEXPAND | wxLEFT | wxTOP | wxBOTTOM, 5);
    right->Add(timeBox, 1, wxEXPAND | wxLEFT | wxTOP | wxBOTTOM, 5);

    // Side chain and time constants beside the curve, or below it when the
    // page is too narrow for both.
    auto* upper = new SideBySideSizer;
    upper->Add(meterBox, 1, wxEXPAND | wxLEFT | wxTOP, 5);
    upper->Add(right, 1, wxEXPAND, 0);

    // Lower row: threshold, ratio and soft knee; make-up.
    auto* levelBox = new wxBoxSizer(wxHORIZONTAL);
    AddDecoration(levelBox, kCornersAll);
    levelBox->Add(m_threshold, 1, wxEXPAND | wxALL, 5);
    levelBox->Add(m_ratio, 1, wxEXPAND | wxALL, 5);
    levelBox->Add(m_softKnee, 0, wxALIGN_CENTRE | wxALL, 10);

    auto* makeUpBox = new wxBoxSizer(wxHORIZONTAL);
    AddDecoration(makeUpBox, kCornersAll);
    makeUpBox->Add(m_makeUp, 1, wxEXPAND | wxALL, 5);

    // Make-up beside threshold and ratio, or below them when narrow.
    auto* lower = new SideBySideSizer;
    lower->Add(levelBox, 1, wxEXPAND | wxALL, 5);
    lower->Add(makeUpBox, 0, wxEXPAND | wxTOP | wxRIGHT | wxBOTTOM, 5);

    auto* inner = new wxBoxSizer(wxVERTICAL);
    inner->Add(upper, 1, wxEXPAND, 0);
    inner->Add(lower, 0, wxEXPAND, 0);
    auto* top = new wxBoxSizer(wxVERTICAL);
    // The proportion of 1 hands over the full height. Without wxEXPAND the content keeps its own
    // width and is centred on a wide page.
    top->Add(inner, 1, wxALIGN_CENTRE_HORIZONTAL, 0);
    SetSizer(top);

    // Only the element part lasts: UpdateGraph puts a different property name into this path
    // before each read.
    m_readPath = element;
    m_meterInPath = prop("Meter In");
    m_blockPath = element.WithProperty(gum::Intern("*"));

    FinishConstruction();
    // The handlers use m_graph, m_readPath and the two watched paths, so the subscriptions come
    // after all of these are set.
    Subscribe(PathDeviceSampleRate);
    Subscribe(m_meterInPath);
    Subscribe(m_blockPath);
}

CompPanel::~CompPanel() = default;

void CompPanel::OnVariableChanged(gum::PathName variable)
{
    // Other variables do not affect which compressor the page shows.
    if (variable != SelectedDeviceVariable() && variable != SelectedInputVariable())
        return;
    // Nothing is known of the new channel's level until it reports.
    if (m_graph->inputLevel != kNoLevel) {
        m_graph->inputLevel = kNoLevel;
        // Forces the recompute in UpdateGraph. If the old and the new channel had the same
        // settings, say threshold -20 and ratio 4 on both, no field would differ and the marker of
        // the old channel would stay on the curve.
        m_graph->changed = true;
    }
    UpdateEnable();
    UpdateGraph();
}

bool CompPanel::AllowsEnable()
{
    // Not at the two highest sample rates.
    int32_t rate = 0;
    Read(PathDeviceSampleRate, rate);
    // Values up to 3 allow the compressor and 4 or more refuse it. If the read leaves `rate`
    // untouched, it is still 0 and enabling is allowed.
    return rate <= 3;
}

void CompPanel::OnWatchedProperty(const gum::Path& path)
{
    // Tested before the block wildcard, because the input meter is a property of the same element.
    // In the other order its changes could end in UpdateGraph, which does not read the level.
    if (path.Matches(m_meterInPath))
        OnInputLevel();
    else if (path.Matches(PathDeviceSampleRate))
        UpdateEnable();
    else if (path.Matches(m_blockPath))
        UpdateGraph();
}

void CompPanel::OnInputLevel()
{
    double level = kNoLevel;
    // The fallback is assigned again on failure, so the result does not depend on what a failed
    // read leaves in `level`.
    if (!Read(m_meterInPath, level))
        level = kNoLevel;
    // Has to be worked out before the new level is stored, or the comparison would never find a
    // difference. A meter that reports -18 twice causes one recompute, not two.
    const bool recompute = m_graph->changed || level != m_graph->inputLevel;
    m_graph->inputLevel = level;
    if (!recompute)
        return;
    // Clearing the flag here loses no setting, since UpdateGraph still compares each field with
    // the tree.
    m_graph->changed = false;
    m_graph->ComputeCurve();
    RepaintPlot();
}

void CompPanel::UpdateGraph()
{
    CompGraph& g = *m_graph;
    // Each read first changes the property in the shared m_readPath, so the two steps must stay
    // together.
    auto readDouble = [this](const char* name, double fallback) {
        m_readPath.SetProperty(gum::Intern(name));
        double v = fallback;
        if (!Read(m_readPath, v))
            v = fallback;
        return v;
    };
    auto readBool = [this](const char* name) {
        m_readPath.SetProperty(gum::Intern(name));
        bool v = false;
        if (!Read(m_readPath, v))
            v = false;
        return v;
    };
    // Raises the flag only on a real difference. Any property of the block can lead here, so a
    // change to Attack, which the curve does not use, ends at the early return below.
    auto store = [&g](auto& field, auto value) {
        if (field != value) {
            field = value;
            g.changed = true;
        }
    };
    // The fallbacks of 0, 0 and 1 describe a compressor that does nothing: ratio 1 makes the
    // reduction zero, and the curve falls on the unity line.
    store(g.threshold, readDouble("Threshold", 0.0));
    store(g.makeUp, readDouble("Make-up", 0.0));
    store(g.ratio, readDouble("Ratio", 1.0));
    store(g.softKnee, readBool("Soft-knee"));
    // Kept out of `store` and compared on its own. It alters only the fill, but that too reaches
    // the drawable through ComputeCurve.
    const bool enabled = readBool("Enable");
    if (!g.changed && enabled == g.enabled)
        return;
    g.enabled = enabled;
    g.changed = false;
    g.ComputeCurve();
    RepaintPlot();
}

void CompPanel::RepaintPlot()
{
    // A hidden page draws nothing; the plot paints the current curve when
    // it is shown again.
    if (!m_graph->IsShownOnScreen())
        return;
    // Counts only the repaints requested while the plot is visible. The callers have already
    // recomputed the curve by now, hidden or not.
    ++m_plotRefreshes;
    m_graph->Refresh(true);
}

void CompPanel::OnContextMenu(wxContextMenuEvent& event)
{
    ShowBlockMenu(event, ElementPath());
}
