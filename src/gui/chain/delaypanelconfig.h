// What a delay pane is built from: its title, whether it follows the speed
// of sound and the sample rate, its window ids, units, channels and the tree
// paths of its rows. The dashboard fills one record for each of its three
// delay pages; the pane copies what it keeps.
#pragma once

#include <cstdint>
#include <vector>

#include <wx/string.h>

#include "gum/name.h"
#include "gum/path.h"

struct DelayUnitRange {
    double maximum = 0.0;  // the minimum is 0
    double increment = 0.0;
    int32_t decimals = 0;
};

struct DelayPanelConfig {
    wxString title;                   // shown in the pane
    bool speedOfSound = false;        // distances follow temperature and humidity
    bool needsSampleRate = false;     // disabled while the sample-rate index is 4 or more
    int32_t firstId = 0;              // first window id; five per channel
    std::vector<wxString> unitNames;  // one column per unit, in order
    int32_t channelCount = 0;
    char firstChannel = 'A';                  // label of the first row
    gum::PathName delayName;                  // the delay element under each channel
    const gum::Path* channelPaths = nullptr;  // per channel, relative to the device
    const gum::Path* labelPaths = nullptr;    // per channel label property, relative to the device
    DelayUnitRange ranges[3];                 // in unit order

    // The three delay pages of the dashboard.
    static DelayPanelConfig InputDelay();
    static DelayPanelConfig OutputDelay();
    static DelayPanelConfig DriverAlignment();
};
