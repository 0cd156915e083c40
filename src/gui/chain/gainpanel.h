// The gain pages: per channel of the selected amplifier its letter or
// number, its label, "Mute", a level meter, polarity reverse and the gain
// fader, one column per channel. GainInPanel shows 2 or 4 inputs, with the
// meter left of the fader; GainOutPanel 4, 6 or 8 outputs, with the fader
// left of the meter and the meters drawn against the limiter's "Peak
// Threshold" (0 on the meter is the threshold).
//
// A right click (or the menu key) on a gain fader offers the "Gain"
// block's clipboard items and "Reset" (0 dB); nowhere else a menu opens.
#pragma once

#include <vector>

#include "gui/pane/pane.h"

class GumColourToggleButton;
class GumMeter;
class GumStaticText;
class GumVertFader;

class GainPanel : public Pane {
public:
    int ChannelCount() const { return int(m_faders.size()); }

    // Per channel, index 0 = "In A" / "Out 1". The controls are child
    // windows of the pane.
    const std::vector<GumStaticText*>& Labels() const { return m_labels; }
    const std::vector<GumColourToggleButton*>& MuteButtons() const { return m_mutes; }
    const std::vector<GumColourToggleButton*>& PolarityButtons() const { return m_polarities; }
    const std::vector<GumVertFader*>& GainFaders() const { return m_faders; }
    const std::vector<GumMeter*>& Meters() const { return m_meters; }

protected:
    // Window ids of the channel's controls: first id of each kind.
    struct Ids {
        int mute, fader, meter, polarity;
    };
    GainPanel(wxWindow* parent, wxWindowID id, int channels, bool outputs, const Ids& ids);

private:
    void OnContextMenu(wxContextMenuEvent& event);

    std::vector<GumStaticText*> m_labels;
    std::vector<GumColourToggleButton*> m_mutes;
    std::vector<GumColourToggleButton*> m_polarities;
    std::vector<GumVertFader*> m_faders;
    std::vector<GumMeter*> m_meters;

    wxDECLARE_EVENT_TABLE();
};

class GainInPanel : public GainPanel {
public:
    // `inputs`: 2 or 4 (other counts are clamped to 1..4).
    GainInPanel(wxWindow* parent, wxWindowID id, int inputs);
};

class GainOutPanel : public GainPanel {
public:
    // `outputs`: 4, 6 or 8 (other counts are clamped to 1..8).
    GainOutPanel(wxWindow* parent, wxWindowID id, int outputs);
};
