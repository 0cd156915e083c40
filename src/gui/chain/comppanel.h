// The compressor page of the selected input ($SELECTED_CHN_IN): its switch,
// threshold, ratio, soft knee, make-up gain, attack and release times and
// side-chain filter, three meters (input level, gain reduction, output
// level) and the static transfer curve with the live input level lit on it.
//
// The controls can be used at 44.1 to 96 kHz only (sample-rate index 3 or
// below), in "Design" mode or while the device is online. The curve is
// recomputed and repainted only when one of its settings or the input level
// changed: the other meters' reports cost five reads and nothing more.
// Selecting another device or input puts the lit level back to -120 dB
// until the next "Meter In" arrives.
//
// A right click offers the compressor's "Copy" and "Paste" items.
#pragma once

#include "gui/pane/pane.h"

class CompGraph;
class GumColourToggleButton;
class GumMeter;
class GumRotary;
class GumSegmentedButtons;

class CompPanel : public Pane {
public:
    explicit CompPanel(wxWindow* parent, wxWindowID id = wxID_ANY);
    ~CompPanel() override;

    void OnVariableChanged(gum::PathName variable) override;

    // Copies threshold, make-up, ratio, soft knee and the switch into the
    // plot; recomputes and repaints it when any of them (or the level set
    // since) changed.
    void UpdateGraph();

    // The compressor element of the selected input.
    static gum::Path ElementPath();

    CompGraph* Graph() const { return m_graph; }
    // How many times the page asked the plot to repaint (never while the
    // page is hidden).
    int PlotRefreshCount() const { return m_plotRefreshes; }

    GumColourToggleButton* EnableButton() const { return m_enable; }
    GumColourToggleButton* SoftKneeButton() const { return m_softKnee; }
    GumSegmentedButtons* SideChainButtons() const { return m_sideChain; }
    GumRotary* ThresholdKnob() const { return m_threshold; }
    GumRotary* RatioKnob() const { return m_ratio; }
    GumRotary* AttackKnob() const { return m_attack; }
    GumRotary* ReleaseKnob() const { return m_release; }
    GumRotary* MakeUpKnob() const { return m_makeUp; }
    GumMeter* InputMeter() const { return m_meterIn; }
    GumMeter* ReductionMeter() const { return m_meterGr; }
    GumMeter* OutputMeter() const { return m_meterOut; }

protected:
    bool AllowsEnable() override;
    void OnWatchedProperty(const gum::Path& path) override;

private:
    void OnInputLevel();
    void RepaintPlot();
    void OnContextMenu(wxContextMenuEvent& event);

    GumColourToggleButton* m_enable = nullptr;
    GumColourToggleButton* m_softKnee = nullptr;
    GumSegmentedButtons* m_sideChain = nullptr;
    GumRotary* m_threshold = nullptr;
    GumRotary* m_ratio = nullptr;
    GumRotary* m_attack = nullptr;
    GumRotary* m_release = nullptr;
    GumRotary* m_makeUp = nullptr;
    GumMeter* m_meterIn = nullptr;
    GumMeter* m_meterGr = nullptr;
    GumMeter* m_meterOut = nullptr;
    CompGraph* m_graph = nullptr;

    gum::Path m_readPath;     // the element; the property is set before each read
    gum::Path m_meterInPath;  // "Meter In"
    gum::Path m_blockPath;    // every property of the element
    int m_plotRefreshes = 0;

    wxDECLARE_EVENT_TABLE();
};
