/*
 * Builds the default subtrees for equalisers, crossover, FIR filter, dynamics, network adapters
 * and preset slots. A builder creates a root element with its extended type, adds properties with
 * their limits, start values and descriptions, and returns the root. The tables at the top supply
 * band labels, default frequencies and filter names. Builders read them through the range-checked
 * band lookups or through AddEnumFromTable, which stores a table index as the enum value, so the
 * order of the name tables decides what a stored value means.
 */
#include "model/templates.h"

#include "model/build_helpers.h"
#include "model/levels.h"

#include <cstdint>
#include <vector>

using namespace model::detail;

// From 1 kHz up, the k stands where the decimal point would be: band 22 is entry 21, "3k15",
// meaning 3.15 kHz.
const char* const GeqBandLabels[kGeqBandCount] = {
    "25",  "31", "40",   "50",  "63", "80",  "100",  "125", "160", "200", "250", "315", "400",  "500", "630",
    "800", "1k", "1k25", "1k6", "2k", "2k5", "3k15", "4k",  "5k",  "6k3", "8k",  "10k", "12k5", "16k", "20k",
};

// Append new types at the end: inserting or reordering entries changes the meaning of type numbers
// already stored. Entry 0 is also the type a new band starts with.
const char* const PeqFilterTypeNames[kPeqFilterTypeCount] = {
    "Bell-Sym",
    "Bell-Asym",
    "Notch",
    "Low-Shelving 6dB/oct",
    "Low-Shelving 12dB/oct",
    "High-Shelving 6dB/oct",
    "High-Shelving 12dB/oct",
    "All-Pass 90°",
    "All-Pass 180°",
    "High-Pass 6dB/oct",
    "High-Pass 12dB/oct",
    "High-Pass VariQ 12dB/oct",
    "Low-Pass 6dB/oct",
    "Low-Pass 12dB/oct",
    "Low-Pass VariQ 12dB/oct",
    "Band-Pass",
};

const float PeqDefaultFrequencies[kPeqBandCount] = {
    31.0f, 63.0f, 125.0f, 200.0f, 315.0f, 500.0f, 800.0f, 1250.0f, 2000.0f, 3150.0f, 6300.0f, 12500.0f,
};

// The position is the stored type number, as in the PEQ table, and entry 0 is what both crossover
// filters start with.
const char* const XoverFilterTypeNames[kXoverFilterTypeCount] = {
    "Butterworth 6dB/oct",     "Butterworth 12dB/oct",    "Butterworth 18dB/oct",
    "Butterworth 24dB/oct",    "Butterworth 30dB/oct",    "Butterworth 36dB/oct",
    "Butterworth 42dB/oct",    "Butterworth 48dB/oct",    "Linkwitz-Riley 12dB/oct",
    "Linkwitz-Riley 24dB/oct", "Linkwitz-Riley 36dB/oct", "Linkwitz-Riley 48dB/oct",
    "Bessel 12dB/oct",         "Bessel 18dB/oct",         "Bessel 24dB/oct",
    "Bessel 30dB/oct",         "Bessel 36dB/oct",         "Bessel 42dB/oct",
    "Bessel 48dB/oct",
};

wxString GeqBandLabel(unsigned band)
{
    // Band 0 must be caught here, because band - 1 is unsigned and would wrap to a huge index.
    // Band 17 passes and reads entry 16, "1k".
    if (band < 1 || band > kGeqBandCount)
        return wxString();
    return U(GeqBandLabels[band - 1]);
}

float PeqDefaultFrequency(unsigned band)
{
    // The fallback of 0 lies below the 10 Hz lower limit of the PEQ frequency, so it can't be
    // mistaken for a real default.
    if (band < 1 || band > kPeqBandCount)
        return 0.0f;
    return PeqDefaultFrequencies[band - 1];
}

namespace {

// Gives the names of the GEQ's gain properties and of the PEQ's band elements, both counted from
// 1.
wxString BandName(unsigned band)
{
    return Numbered("Band ", band);
}

// Adds an enum property whose choices are the first count entries of names. The index must be
// below count; it becomes both the value and the default, so a reset returns to the same entry.
void AddEnumFromTable(gum::Element& element, const wxString& name, const char* const* names,
                      std::size_t count, int index, const wxString& description)
{
    auto property = std::make_shared<gum::PropertyEnum>(name, wxString());
    // The choices go in before the value and default, so that the index already refers to an entry
    // when it is set.
    property->SetChoices(SharedChoices(names, count));
    property->SetValue(static_cast<std::int32_t>(index), nullptr);
    property->SetDefault(static_cast<std::int32_t>(index), nullptr);
    Finish(element, property, description, 0);
}

const char* const kSampleRateChoices[] = {"44.1 kHz", "48 kHz", "88.2 kHz", "96 kHz", "176.4 kHz", "192 kHz"};

}  // namespace

// The bands are plain gain properties directly under the root, unlike the PEQ, where each band is
// an element of its own. A new GEQ is disabled and flat, with all gains at 0 dB.
std::shared_ptr<gum::Element> BuildGeqTemplate(const wxString& name)
{
    ElementPtr geq = NewElement(name, "GEQ", "30-band ISO-centred graphic equaliser");
    AddBool(*geq, "Enable", false, "Enable/disable the GEQ");
    AddEnum(*geq, "Mode", {"Constant-Q", "Proportional-Q"}, 0, 0, wxString());
    for (unsigned band = 1; band <= kGeqBandCount; ++band) {
        // The label goes into the description unchanged, so band 18 reads "Gain for 1k25 Hz band".
        AddFloat(*geq, BandName(band), "Gain", Limits{-15.0, 15.0}, 0.0, "dB",
                 FromLiteral("Gain for ") + GeqBandLabel(band) + FromLiteral(" Hz band"));
    }
    return geq;
}

// The PEQ as a whole starts enabled while each band starts disabled, so switching on a single band
// is enough to use it.
std::shared_ptr<gum::Element> BuildPeqTemplate(const wxString& name)
{
    ElementPtr peq = NewElement(name, "PEQ", "12-band parametric equaliser");
    AddBool(*peq, "Enable", true, "Enable/disable the complete PEQ");
    for (unsigned band = 1; band <= kPeqBandCount; ++band) {
        ElementPtr element = AddElement(*peq, BandName(band), "PEQ band", wxString());
        AddBool(*element, "Enable", false, "Enable/disable the band");
        AddEnumFromTable(*element, "Type", PeqFilterTypeNames, kPeqFilterTypeCount, 0, "Filter type");
        // Each band starts at its own table frequency, for example 1250 Hz for band 8.
        AddNumber<gum::PropertyFloat32>(*element, "Frequency", "Frequency", Limits{10.0, 22000.0},
                                        PeqDefaultFrequency(band), "Hz", "Filter center/cut-off frequency");
        // The range is lopsided on purpose of the limits given here: up to 40 dB of cut but only
        // 15 dB of boost.
        AddFloat(*element, "Gain", "Gain", Limits{-40.0, 15.0}, 0.0, "dB", "Filter gain");
        AddFloat(*element, "Q", "Q", Limits{0.1, 48.0}, 2.5, wxString(), "Filter Q-factor");
    }
    return peq;
}

// Both filters have the same properties and limits; the local table holds what differs between
// them. Its second row, for instance, gives the element "Low-pass" at 1000 Hz with the type
// description "Low-Pass filter type".
std::shared_ptr<gum::Element> BuildXoverTemplate(const wxString& name)
{
    ElementPtr xover = NewElement(name, "X-over", "Crossover filters");
    struct Filter {
        const char* name;
        const char* description;
        const char* kind;
        double frequency;
    };
    const Filter filters[] = {
        {"High-pass", "Crossover high-pass filter", "High-Pass", 50.0},
        {"Low-pass", "Crossover low-pass filter", "Low-Pass", 1000.0},
    };
    for (const Filter& filter : filters) {
        ElementPtr element = AddElement(*xover, filter.name, "X-over filter", filter.description);
        // Held as a wxString because the concatenations below would not compile with two plain C
        // strings.
        const wxString kind = filter.kind;
        AddBool(*element, "Enable", false, "Enable/disable the " + kind + " filter");
        AddEnumFromTable(*element, "Type", XoverFilterTypeNames, kXoverFilterTypeCount, 0,
                         kind + " filter type");
        AddFloat(*element, "Frequency", "Frequency", Limits{10.0, 20000.0}, filter.frequency, "Hz",
                 kind + " filter cut-off frequency");
    }
    return xover;
}

// A new filter is disabled and no coefficients are set here; the label text tells the user that no
// file is loaded.
std::shared_ptr<gum::Element> BuildFirFilterTemplate(const wxString& name)
{
    ElementPtr fir = NewElement(name, "FIR filter", "FIR filter");
    AddBool(*fir, "Enable", false, "Enable/disable the FIR filter");
    // The label describes the coefficient set in use; its default is empty,
    // so a reset empties it.
    AddString(*fir, "Label", "Label", "No FIR file loaded", wxString(), "FIR filter description");
    auto coefficients = std::make_shared<gum::PropertyVectorFloat32>("Coefficients", "Coefficient array");
    Finish(*fir, coefficients, "FIR coefficient array", 0);
    // The 6 must match the length of kSampleRateChoices, since a larger count would read past the
    // array. Index 3 selects "96 kHz".
    AddEnumFromTable(*fir, "Sample rate", kSampleRateChoices, 6, 3, "FIR filter sample rate");
    return fir;
}

// The start values are neutral even once enabled: a 1:1 ratio, a threshold at 0 dBfs and no
// make-up gain.
std::shared_ptr<gum::Element> BuildCompressorTemplate(const wxString& name)
{
    ElementPtr comp = NewElement(name, "Compressor", "Mastering compressor");
    AddBool(*comp, "Enable", false, "Enable/disable the compressor");
    AddFloat(*comp, "Threshold", "Threshold", Limits{-80.0, 0.0}, 0.0, "dBfs", "Compressor threshold");
    AddFloat(*comp, "Ratio", "Ratio", Limits{1.0, 20.0}, 1.0, ":1", "Compressor ratio");
    AddBool(*comp, "Soft-knee", true, "Enable/Disable the soft-knee");
    AddEnum(*comp, "Side-chain", {"Flat", "High-Pass", "Band-Pass"}, 0, 0,
            "Compressor side-chain filter type");
    AddFloat(*comp, "Attack", "Attack", Limits{0.5, 100.0}, 5.0, "ms", "Compressor attack time");
    AddFloat(*comp, "Release", "Release", Limits{5.0, 5000.0}, 250.0, "ms", "Compressor release time");
    // Has an empty extended type, so code that picks out properties by extended type has to find
    // this one by name.
    AddFloat(*comp, "Make-up", wxString(), Limits{0.0, 10.0}, 0.0, "dB", "Compressor make-up gain");
    // The level meters start at the silent level, while the gain reduction meter starts at 0 dB,
    // meaning no reduction.
    AddMeter(*comp, "Meter In", "Meter", model::kSilentLevel, "dBfs", "Compressor input meter");
    AddMeter(*comp, "Meter GR", "Meter", 0.0f, "dB", "Compressor gain reduction meter");
    AddMeter(*comp, "Meter Out", "Meter", model::kSilentLevel, "dBfs", "Compressor output meter");
    return comp;
}

// Has no "Enable" property, unlike the compressor. "Attack" and "Release" without a prefix belong
// to the RMS stage; the peak stage has its own threshold and release but no attack setting.
std::shared_ptr<gum::Element> BuildLimiterTemplate(const wxString& name)
{
    ElementPtr lim = NewElement(name, "Limiter", "Output Limiter");
    // Both thresholds share the extended type "Threshold", so only their names tell them apart.
    AddFloat(*lim, "RMS Threshold", "Threshold", Limits{-80.0, 0.0}, 0.0, "dBfs", "RMS stage threshold");
    AddFloat(*lim, "Peak Threshold", "Threshold", Limits{-80.0, 0.0}, 0.0, "dBfs", "Peak stage threshold");
    AddFloat(*lim, "Attack", "Attack", Limits{0.1, 100.0}, 1.0, "ms", "RMS limiter attack time");
    AddFloat(*lim, "Release", "Release", Limits{5.0, 500.0}, 16.0, "ms", "RMS limiter release time");
    AddFloat(*lim, "Peak release", "Release", Limits{5.0, 500.0}, 32.0, "ms", "Peak limiter release time");
    AddBool(*lim, "Auto TC", false, "Enable/disable the auto time-constants");
    AddMeter(*lim, "Meter GR", "Meter", 0.0f, "dB", "Limiter RMS reduction meter");
    // Reports peak reduction as an on/off flag, not as a level like the meter above.
    AddBool(*lim, "Peak GR", false, "Limiter peak reduction activity", kWriteCommunication);
    return lim;
}

std::shared_ptr<gum::Element> BuildNetworkAdapterTemplate(const wxString& name)
{
    ElementPtr adapter = NewElement(name, "Network adapter", wxString());
    // The adapter element and the properties describing the adapter get the kWriteGui level
    // explicitly; "Comm" below is left at the helper's default level.
    adapter->SetWriteLevel(kWriteGui, nullptr);
    AddString(*adapter, "Description", "Label", "No desciption", "No desciption",
              "Description of the adapter", kWriteGui);
    AddString(*adapter, "MAC address", "MAC address", wxString(), wxString(),
              "Hardware address associated with the adapter", kWriteGui);
    AddString(*adapter, "IP address", "IP address", wxString(), wxString(),
              "IPv4 address associated with the adapter", kWriteGui);
    AddString(*adapter, "Subnet mask", "IP address", wxString(), wxString(),
              "Subnet mask associated with the adapter", kWriteGui);
    AddString(*adapter, "Gateway", "IP address", wxString(), wxString(),
              "Gateway associated with the adapter", kWriteGui);
    AddBool(*adapter, "DHCP", false, "DHCP is enabled for the adapter", kWriteGui);
    AddBool(*adapter, "Comm", false, "Communication with Sorvani-Series devices is enabled for the adapter");
    return adapter;
}

// A new slot is marked empty twice: by the "[empty]" label for display and by the "Empty" flag for
// code.
std::shared_ptr<gum::Element> BuildPresetTemplate(const wxString& name, bool allowModifyErase)
{
    ElementPtr slot = NewElement(name, "Preset", "Preset");
    AddString(*slot, "Label", "Label", "[empty]", "[empty]", "Preset name");
    AddString(*slot, "Description", "Description", wxString(), wxString(), "Preset description");
    AddString(*slot, "Owner", "Owner", wxString(), wxString(), "Preset owner's name or company");
    // A secret: its extended type "Password" marks it (see model/secrets.h).
    AddString(*slot, "Password", "Password", wxString(), wxString(), "Preset owner's password");
    // The explicit 64-bit zero matches the property's value type; 0 stands until a modification
    // time is set.
    AddNumber<gum::PropertyInt64>(*slot, "Timestamp", wxString(), kFullRange, std::int64_t{0}, wxString(),
                                  "Date and time of the last modification of the preset");
    // This is only the permission; it is true even for a new slot, so "Empty" must be checked as
    // well before a recall.
    AddBool(*slot, "Recall", true, "Preset recall allowed");
    AddBool(*slot, "Modify", allowModifyErase, "Preset modification allowed");
    AddBool(*slot, "Erase", allowModifyErase, "Preset erase allowed");
    AddBool(*slot, "Empty", true, "The preset is empty and can't be recalled");
    return slot;
}
