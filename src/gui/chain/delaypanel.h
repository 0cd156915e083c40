// A delay page: per channel of the selected amplifier one row that shows
// and edits the channel's delay ("Distance", stored in metres) at once in
// milliseconds (a fader and a field) and in two length units, and switches
// it on and off ("Enable"). Built from a DelayPanelConfig: input delays and
// output delays convert time and distance with the speed of sound of the
// amplifier's temperature and humidity, shown and edited in an
// "Environment" group; driver alignment uses a fixed 343 m/s. A change of
// temperature or humidity changes the milliseconds shown, never a stored
// distance.
//
// Rows of channels the selected amplifier lacks are hidden; the input page
// is also disabled at the two highest sample rates (176.4 and 192 kHz).
#pragma once

#include <vector>

#include "gui/chain/delaypanelconfig.h"
#include "gui/pane/pane.h"

class GumColourToggleButton;
class GumHorizFader;
class GumSpinCtrlDouble;
class GumStaticText;
class wxSizer;
class wxStaticText;

class DelayPanel : public Pane {
public:
    // The record is read here and may go afterwards.
    DelayPanel(wxWindow* parent, const DelayPanelConfig& config);

    // Recomputes the speed of sound from the selected device's environment
    // (21 °C and 50 % when it cannot be read), shows it and converts the
    // millisecond controls with it. Nothing without the environment.
    void UpdateSpeed();
    // The speed of sound the millisecond controls convert with, m/s; 343
    // for driver alignment, 0 before the first UpdateSpeed.
    double SpeedOfSound() const { return m_speed; }

    int ChannelCount() const { return int(m_faders.size()); }
    bool RowShown(int channel) const;

    // Per channel; the controls are child windows of the pane.
    const std::vector<GumStaticText*>& Labels() const { return m_labels; }
    const std::vector<GumHorizFader*>& Faders() const { return m_faders; }
    const std::vector<GumSpinCtrlDouble*>& TimeFields() const { return m_timeFields; }
    const std::vector<GumSpinCtrlDouble*>& Unit2Fields() const { return m_unit2Fields; }
    const std::vector<GumSpinCtrlDouble*>& Unit3Fields() const { return m_unit3Fields; }
    const std::vector<GumColourToggleButton*>& EnableButtons() const { return m_enableButtons; }
    // The environment group (null on the driver alignment page).
    GumSpinCtrlDouble* CelsiusField() const { return m_celsiusField; }
    GumSpinCtrlDouble* FahrenheitField() const { return m_fahrenheitField; }
    GumSpinCtrlDouble* HumidityField() const { return m_humidityField; }
    wxStaticText* SpeedMetresLabel() const { return m_speedMetresLabel; }
    wxStaticText* SpeedFeetLabel() const { return m_speedFeetLabel; }

    // The conversions between a control's value and metres.
    static double MillisecondsToMetres(double ms, double speed);
    static double MetresToMilliseconds(double metres, double speed);  // 0 when speed is 0
    static constexpr double kFeetPerMetre = 3.2808333333333333;
    static constexpr double kMetresPerFoot = 0.3048006096012192;
    static constexpr double kAlignmentSpeed = 343.0;

protected:
    void OnSelectedDevice() override;
    void OnWatchedProperty(const gum::Path& path) override;
    void UpdatePaneState() override;
    bool AllowsEnable() override;

private:
    void BuildRow(const DelayPanelConfig& config, int channel, wxSizer* grid);
    void BuildEnvironment(const DelayPanelConfig& config);
    // Converts the fader and millisecond field of every row at `speed`.
    void SetTimeConversions(double speed);
    void OnContextMenu(wxContextMenuEvent& event);

    const bool m_hasEnvironment;
    const bool m_watchSampleRate;
    std::vector<gum::Path> m_channelPaths;  // the channels' elements, for their existence
    double m_speed = 0.0;

    std::vector<GumStaticText*> m_labels;
    std::vector<GumHorizFader*> m_faders;
    std::vector<GumSpinCtrlDouble*> m_timeFields;
    std::vector<GumSpinCtrlDouble*> m_unit2Fields;
    std::vector<GumSpinCtrlDouble*> m_unit3Fields;
    std::vector<GumColourToggleButton*> m_enableButtons;
    std::vector<wxSizer*> m_rows;
    wxSizer* m_mainSizer = nullptr;

    GumSpinCtrlDouble* m_celsiusField = nullptr;
    GumSpinCtrlDouble* m_fahrenheitField = nullptr;
    GumSpinCtrlDouble* m_humidityField = nullptr;
    wxStaticText* m_speedMetresLabel = nullptr;
    wxStaticText* m_speedFeetLabel = nullptr;
    gum::Path m_temperaturePath;
    gum::Path m_humidityPath;

    wxDECLARE_EVENT_TABLE();
};
