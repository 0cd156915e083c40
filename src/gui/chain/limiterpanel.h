// The limiter page of the selected output ($SELECTED_CHN_OUT): an RMS stage
// (threshold, attack, release and "Auto", which derives attack and release
// from the output's crossover high-pass) and a peak stage (threshold and,
// on firmware 1.6 and newer, release), with a gain-reduction meter, the
// peak-limiting lamp and the output's meter drawn against the peak
// threshold.
//
// The thresholds are stored in dBFS and shown, both in one unit, in dBFS on
// a digital output, in volts on the amplifier models and in dBu on the
// others: 0 dBFS is the outputs' maximum analog level plus 3 dB. Switching
// the unit never writes: the stored values are shown anew. A stored value
// outside the shown range sits at the knob's nearer end until the user
// turns that knob.
//
// Turning the RMS threshold above the peak threshold drags the peak up with
// it; turning the peak below the RMS drags the RMS down. "Auto" writes
// attack and release only while the page is enabled and the user may write
// both; otherwise it only disables the two knobs.
//
// A right click offers the limiter's "Copy" and "Paste" items.
#pragma once

#include <functional>

#include "gui/pane/pane.h"

class GumColourToggleButton;
class GumRotary;
class GumMeter;
class GumOutputMeter;
class GumIndicator;
class RotaryEvent;

class LimiterPanel : public Pane {
public:
    explicit LimiterPanel(wxWindow* parent, wxWindowID id = wxID_ANY);
    ~LimiterPanel() override;

    // The auto button, both thresholds and the peak release with the flag;
    // attack and release only while "Auto" is off. Returns the flag.
    bool Enable(bool enable = true) override;
    void OnVariableChanged(gum::PathName variable) override;

    // The unit of both threshold knobs, from the selected output's pair
    // mode, the outputs' maximum level and the model.
    void UpdateScale();
    // Follows "Auto TC" (see above).
    void UpdateAutoTC();

    enum class Unit { kDbfs, kDbu, kVolts };
    Unit ShownUnit() const { return m_unit; }
    // 0 dBFS in dBu while the unit is dBu.
    double DbuAtFullScale() const { return m_fullScale; }

    // The unit conversions of the threshold knobs.
    static double DbfsToVolts(double dbfs);
    static double VoltsToDbfs(double volts);

    // The limiter element of the selected output.
    static gum::Path ElementPath();

    GumColourToggleButton* AutoButton() const { return m_auto; }
    GumRotary* RmsThresholdKnob() const { return m_rms; }
    GumRotary* PeakThresholdKnob() const { return m_peak; }
    GumRotary* AttackKnob() const { return m_attack; }
    GumRotary* ReleaseKnob() const { return m_release; }
    GumRotary* PeakReleaseKnob() const { return m_peakRelease; }
    GumIndicator* Lamp() const { return m_lamp; }
    GumMeter* ReductionMeter() const { return m_meterGr; }
    GumOutputMeter* OutputMeter() const { return m_meterOut; }

protected:
    void UpdatePaneState() override;
    void OnWatchedProperty(const gum::Path& path) override;

private:
    void SetUnit(Unit unit, double fullScale);
    void OnThresholdTurned(RotaryEvent& event);
    void OnContextMenu(wxContextMenuEvent& event);

    GumColourToggleButton* m_auto = nullptr;
    GumRotary* m_rms = nullptr;
    GumRotary* m_peak = nullptr;
    GumRotary* m_attack = nullptr;
    GumRotary* m_release = nullptr;
    GumRotary* m_peakRelease = nullptr;
    GumIndicator* m_lamp = nullptr;
    GumMeter* m_meterGr = nullptr;
    GumOutputMeter* m_meterOut = nullptr;

    gum::Path m_highPassPath;  // the output's crossover high-pass "Frequency"
    gum::Path m_autoPath;      // "Auto TC"
    gum::Path m_localOutputs;  // every property of the outputs' local I/O
    gum::Path m_versionPath;   // the firmware version
    bool m_autoOn = false;
    Unit m_unit = Unit::kDbfs;
    double m_fullScale = 0.0;

    wxDECLARE_EVENT_TABLE();
};
