/*
 * Builds the parameter tree of an amplifier and hands out copies of it per model. A wrapper such
 * as BuildW44Template passes its row number to FromPrototype, which has BuildRow make that model's
 * tree on first use and clones the kept tree afterwards. The tree itself comes from
 * BuildDeviceModelTemplate, which adds the sections in a fixed order and gives the channel counts
 * to the audio part through Layout. The row number ties the code together: it selects the entry in
 * kDeviceModels, the kept prototype and the extra output layout, so the three must agree. The kept
 * prototypes are the one shared mutable state, guarded by a mutex.
 */
#include "model/device_model.h"

#include <array>
#include <mutex>

#include "model/build_helpers.h"
#include "model/levels.h"
#include "model/templates.h"

#include <cstdint>

using namespace model::detail;

namespace {

// Channel counts and model-dependent choices of one device being built.
struct Layout {
    // Must be the exact model text of the table, without the brand, because the two tests below
    // compare the whole string.
    wxString model;
    unsigned inputs;
    unsigned outputs;

    // The superscript is not ASCII, so the literal goes through U to be read as UTF-8; a
    // conversion by locale could make the comparison fail.
    bool IsK3_48() const { return model == U("Sorvani-K³ 48"); }
    bool HasDante() const
    {
        // Compares with the model, not the registry key: "W44" matches, while the key "Pellan W44"
        // would silently lose the Dante choice.
        return model == U("Sorvani-K³ 48") || model == U("Sorvani-T³ 10") || model == "W44";
    }
};

// Maps a zero-based index to a letter, so 0 is A and 3 is D. An index above 25 would run past Z.
wxUniChar InputLetter(unsigned i)
{
    return wxUniChar(static_cast<int>('A' + i));
}
// Gives the same element name, "In A" for index 0, to an input channel, its crosspoints and its
// Bode view group, so one name finds an input in all three places.
wxString InputName(unsigned i)
{
    return FromLiteral("In ") + InputLetter(i);
}
// Indices count from 0 but names from 1: index 0 is "Out 1" and index 7 is "Out 8".
wxString OutputName(unsigned j)
{
    return Numbered("Out ", j + 1);
}

// "Input %c …" / "Output %i …" descriptions.
wxString InputText(unsigned i, const char* rest)
{
    // Nothing is put between letter and rest, so the rest must bring its own leading space: index
    // 1 with " gain" gives "Input B gain".
    return FromLiteral("Input ") + InputLetter(i) + FromLiteral(rest);
}
wxString OutputText(unsigned j, const char* rest)
{
    return Numbered("Output ", j + 1, rest);
}

// Makes 101 preset elements: the current one, then ten categories of ten. The numbers in the names
// start at 0, as in "Category 0" and "Preset 0".
void BuildPresets(gum::Element& device)
{
    ElementPtr presets = AddElement(device, "Presets", wxString(), "Metadata of the presets");
    // The start value -2 is 0xFFFFFFFE, so its halves read as category 0xFFFF and preset 0xFFFE,
    // which match none of the categories and presets 0 to 9 built below.
    AddNumber<gum::PropertyInt32>(
        *presets, "Current preset", wxString(), kFullRange, std::int32_t{-2}, wxString(),
        "The 2 upper bytes are the category number and 2 lower bytes the preset number");
    AddString(*presets, "Current preset backupname", wxString(), wxString(), wxString(),
              "Backup name if there's no active preset");
    // Four 16-bit counters fill the 64 bits exactly. The topmost one includes the sign bit, so the
    // number as a whole can be negative.
    AddNumber<gum::PropertyInt64>(*presets, "Status counters", wxString(), kFullRange, std::int64_t{0},
                                  wxString(), "Four 16-bit counters");
    Insert(*presets, BuildPresetTemplate("Current", true));
    for (unsigned c = 0; c < 10; ++c) {
        ElementPtr category = AddElement(*presets, Numbered("Category ", c), "Category", wxString());
        // Category 0 gets the factory label and category 3, for example, "User Presets 3". The
        // text is set as the value, while the default stays empty.
        AddString(*category, "Label", "Label",
                  c == 0 ? wxString("Factory Presets") : wxString::Format("User Presets %u", c), wxString(),
                  wxString());
        // The factory presets (category 0) cannot be modified or erased.
        for (unsigned p = 0; p < 10; ++p)
            Insert(*category, BuildPresetTemplate(Numbered("Preset ", p), c != 0));
    }
}

// Takes no Layout because the group counts are fixed: a model with 2 inputs and 6 outputs also
// gets two input and four output groups. All masks start at 0, with no channel in any group.
void BuildGanging(gum::Element& audio)
{
    ElementPtr ganging = AddElement(audio, "Ganging", "Ganging", "Channel ganging settings");
    for (unsigned g = 0; g < 2; ++g) {
        AddNumber<gum::PropertyInt32>(*ganging, wxString::Format("In group %u", g), wxString(), kFullRange,
                                      std::int32_t{0}, "bitmask",
                                      wxString::Format("Input channel ganging group #%u", g));
    }
    for (unsigned g = 0; g < 4; ++g) {
        AddNumber<gum::PropertyInt32>(*ganging, wxString::Format("Out group %u", g), wxString(), kFullRange,
                                      std::int32_t{0}, "bitmask",
                                      wxString::Format("Output channel ganging group #%u", g));
    }
}

// Describes the physical connectors: labels per channel, one maximum level for all inputs and one
// for all outputs, and modes per pair of channels. The choice lists depend on the model, so a
// stored index has a meaning only together with its model.
void BuildLocalIo(gum::Element& audio, const Layout& layout)
{
    ElementPtr localIo = AddElement(audio, "Local IO", "Local IO", wxString());

    ElementPtr inputs = AddElement(*localIo, "Inputs", wxString(), wxString());
    for (unsigned i = 0; i < layout.inputs; ++i) {
        const wxString label = wxString("Input ") + InputLetter(i);
        AddString(*inputs, wxString("Label In ") + InputLetter(i), "Label", label, label, wxString());
    }
    // The default analog level is 21 dBu in every model; only its index differs.
    if (layout.IsK3_48())
        AddEnum(*inputs, "Max level", {"21 dBu", "24 dBu"}, 0, 0, "Max analog input level");
    else
        AddEnum(*inputs, "Max level", {"18 dBu", "21 dBu", "24 dBu", "27 dBu"}, 1, 1,
                "Max analog input level");
    // Steps through pairs: 4 inputs give AB and CD, 2 inputs give AB. Writing i + 1 < inputs
    // leaves out an unpaired last channel and, unlike inputs - 1, does not wrap around when the
    // unsigned count is 0.
    for (unsigned i = 0; i + 1 < layout.inputs; i += 2) {
        const wxString pair = wxString(InputLetter(i)) + InputLetter(i + 1);
        // Dante comes last in the longer list, so that index 0 is Analog and index 1 is AES-3 in
        // both variants.
        if (layout.HasDante())
            AddEnum(*inputs, "In " + pair + " mode", {"Analog", "AES-3", "Dante"}, 0, 0, "Input mode");
        else
            AddEnum(*inputs, "In " + pair + " mode", {"Analog", "AES-3"}, 0, 0, "Input mode");
    }
    // A second pass over the same pairs, so that the converter switches are added after all the
    // modes instead of alternating with them.
    for (unsigned i = 0; i + 1 < layout.inputs; i += 2) {
        const wxString pair = wxString(InputLetter(i)) + InputLetter(i + 1);
        AddBool(*inputs, "AES " + pair + " SRC", true, "Enable/disable the sample rate converter");
    }
    AddBool(*inputs, "Gnd Lift", false, "Input XLR pin-1 lift");

    ElementPtr outputs = AddElement(*localIo, "Outputs", wxString(), wxString());
    for (unsigned j = 0; j < layout.outputs; ++j) {
        const wxString label = wxString::Format("Output %u", j + 1);
        AddString(*outputs, wxString::Format("Label Out %u", j + 1), "Label", label, label, wxString());
    }
    // Both branches start at 21 dBu: it is index 1 in the short list and index 2 in the long one.
    // A change to a list must move the index in value and default too.
    if (layout.IsK3_48())
        AddEnum(*outputs, "Max level", {"15 dBu", "21 dBu"}, 1, 1, "Max analog output level");
    else
        AddEnum(*outputs, "Max level", {"15 dBu", "18 dBu", "21 dBu", "24 dBu"}, 2, 2,
                "Max analog output level");
    // Here j counts pairs, not channels: with 6 outputs it runs from 0 to 2 and gives "Out 12
    // mode", "Out 34 mode" and "Out 56 mode". The two digits are two channel numbers, not one
    // number.
    for (unsigned j = 0; 2 * j + 1 < layout.outputs; ++j) {
        AddEnum(*outputs, wxString::Format("Out %u%u mode", 2 * j + 1, 2 * j + 2), {"Analog", "AES-3"}, 0, 0,
                "Output mode");
    }
}

// The parts an input and an output channel share.
void AddChannelMeter(gum::Element& channel, const wxString& description)
{
    // The three readings start at the silent level, so a device that has not reported yet shows no
    // signal instead of full scale, which is 0 dBfs.
    ElementPtr meter = AddElement(channel, "Meter", "Meter", description);
    AddMeter(*meter, "Peak", wxString(), model::kSilentLevel, "dBfs", "Peak level");
    AddMeter(*meter, "Peak hold", wxString(), model::kSilentLevel, "dBfs", "Peak hold level");
    AddMeter(*meter, "RMS", wxString(), model::kSilentLevel, "dBfs", "RMS level");
}

void AddChannelGain(gum::Element& channel, const wxString& description)
{
    // The range equals that of the crosspoint levels in the mix matrix; 0 dB leaves the level
    // unchanged.
    ElementPtr gain = AddElement(channel, "Gain", "Gain", description);
    AddFloat(*gain, "Gain", "Gain", Limits{-80.0, 15.0}, 0.0, "dB", wxString());
}

void AddChannelPolarity(gum::Element& channel, const wxString& description)
{
    ElementPtr polarity = AddElement(channel, "Polarity", "Polarity", description);
    AddBool(*polarity, "Reverse", false, "Polarity reverse");
}

void AddChannelMute(gum::Element& channel, const wxString& description)
{
    ElementPtr mute = AddElement(channel, "Mute", "Mute", description);
    AddBool(*mute, "Mute", false, "Mute/un-mute the channel");
}

// The name is a parameter because an output channel holds two of these elements, "Delay" and "Drv
// Align", which need different names under one parent.
void AddChannelDelay(gum::Element& channel, const wxString& name, const wxString& description)
{
    ElementPtr delay = AddElement(channel, name, "Delay", description);
    AddBool(*delay, "Enable", false, "Enable/disable the delay");
    // The delay is kept as a distance in metres, not as a time. At about 343 m/s the upper limit
    // of 600 m corresponds to roughly 1.75 s.
    AddFloat(*delay, "Distance", "Distance", Limits{0.0, 600.0}, 0.0, "m", "Delay as distance");
}

// Makes one channel element per input. The plain parts come from the AddChannel helpers shared
// with the outputs; equalizers and compressor come from template builders, which receive the
// template name as element name.
void BuildInputs(gum::Element& audio, const Layout& layout)
{
    ElementPtr inputs = AddElement(audio, "Inputs", wxString(), wxString());
    for (unsigned i = 0; i < layout.inputs; ++i) {
        ElementPtr channel = AddElement(*inputs, InputName(i), "Input channel", wxString());
        AddChannelMeter(*channel, InputText(i, " meter"));
        AddChannelGain(*channel, InputText(i, " gain"));
        AddChannelPolarity(*channel, InputText(i, " polarity reverse"));
        AddChannelMute(*channel, InputText(i, " mute"));
        AddChannelDelay(*channel, "Delay", InputText(i, " delay"));
        AddTemplate(*channel, &BuildGeqTemplate, "GEQ", InputText(i, " GEQ"));
        AddTemplate(*channel, &BuildPeqTemplate, "PEQ", InputText(i, " PEQ"));
        AddTemplate(*channel, &BuildCompressorTemplate, "Compressor", InputText(i, " compressor"));
    }
}

// Builds outputs times inputs crosspoints, 12 for a 2 x 6 model and 32 for a 4 x 8 one. The output
// is the outer level, so the path to a crosspoint is "Mix Mtx", "Out 3", "In B".
void BuildMixMatrix(gum::Element& audio, const Layout& layout)
{
    ElementPtr matrix = AddElement(audio, "Mix Mtx", "Mix Mtx", wxString());
    for (unsigned j = 0; j < layout.outputs; ++j) {
        ElementPtr bus = AddElement(*matrix, OutputName(j), "Bus", wxString());
        for (unsigned i = 0; i < layout.inputs; ++i) {
            ElementPtr crosspoint = AddElement(*bus, InputName(i), "Crosspoint", wxString());
            // The level starts at 0 dB while the route below starts off, so enabling a route
            // brings its input in at unity gain.
            AddFloat(*crosspoint, "Level", "Gain", Limits{-80.0, 15.0}, 0.0, "dB", wxString());
            AddBool(*crosspoint, "Route", false, "Enable/disable the routing");
        }
    }
}

// An output differs from an input in more than its filters: it has two delays, a FIR filter, a
// crossover and a limiter, but no graphic equalizer or compressor. AddOutputLayout later finds the
// "Outputs" element by this name.
void BuildOutputs(gum::Element& audio, const Layout& layout)
{
    ElementPtr outputs = AddElement(audio, "Outputs", wxString(), wxString());
    for (unsigned j = 0; j < layout.outputs; ++j) {
        ElementPtr channel = AddElement(*outputs, OutputName(j), "Output channel", wxString());
        AddChannelDelay(*channel, "Delay", OutputText(j, " cabinet delay"));
        AddChannelDelay(*channel, "Drv Align", OutputText(j, " driver alignment delay"));
        AddTemplate(*channel, &BuildFirFilterTemplate, "FIR filter", OutputText(j, " FIR filter"));
        AddTemplate(*channel, &BuildXoverTemplate, "X-over", OutputText(j, " crossover"));
        AddTemplate(*channel, &BuildPeqTemplate, "PEQ", OutputText(j, " PEQ"));
        AddChannelGain(*channel, OutputText(j, " gain"));
        AddChannelPolarity(*channel, OutputText(j, " polarity reverse"));
        AddTemplate(*channel, &BuildLimiterTemplate, "Limiter", OutputText(j, " limiter"));
        AddChannelMeter(*channel, OutputText(j, " meter"));
        AddChannelMute(*channel, OutputText(j, " mute"));
    }
}

void BuildViewGroups(gum::Element& audio, const Layout& layout)
{
    ElementPtr gui = AddElement(audio, "GUI", "GUI", "GUI settings");
    ElementPtr inBode = AddElement(*gui, "In Bode", wxString(), "Input Bode plot settings");
    for (unsigned i = 0; i < layout.inputs; ++i) {
        // The value is passed as a 32-bit integer although the property holds 8 bits; -1 fits into
        // that range, which kFullRange leaves unrestricted.
        AddNumber<gum::PropertyInt8>(*inBode, InputName(i), wxString(), kFullRange, std::int32_t{-1},
                                     wxString(), "View group for " + InputName(i));
    }
    ElementPtr outBode = AddElement(*gui, "Out Bode", wxString(), "Output Bode plot settings");
    for (unsigned j = 0; j < layout.outputs; ++j) {
        AddNumber<gum::PropertyInt8>(*outBode, OutputName(j), wxString(), kFullRange, std::int32_t{-1},
                                     wxString(), "View group for " + OutputName(j));
    }
}

// Ganging is the one part built without the layout. Two elements named "Outputs" result, one under
// "Local IO" and one directly under "Audio", so a lookup by name has to start at the right parent.
void BuildAudio(gum::Element& device, const Layout& layout)
{
    ElementPtr audio = AddElement(device, "Audio", "Complete signal flow", wxString());
    BuildGanging(*audio);
    BuildLocalIo(*audio, layout);
    BuildInputs(*audio, layout);
    BuildMixMatrix(*audio, layout);
    BuildOutputs(*audio, layout);
    BuildViewGroups(*audio, layout);
}

// Choices of the four sync-source enumerations, the same in every model.
#define SD_SYNC_SOURCES                                                                                      \
    {                                                                                                        \
        "Internal", "AES A/B", "AES C/D", "Wordclock", "None"                                                \
    }

// Depends on neither model nor channel counts: a 2-input device also lists "AES C/D" as a sync
// source.
void BuildSettings(gum::Element& device)
{
    ElementPtr settings = AddElement(device, "Settings", wxString(), wxString());

    ElementPtr sync = AddElement(*settings, "Audio Sync", wxString(), "Audio sync settings");
    // Index 3 is 96 kHz. Inserting a rate before it would shift the meaning of this and of stored
    // indices.
    AddEnum(*sync, "Sample rate", {"44.1 kHz", "48 kHz", "88.2 kHz", "96 kHz", "176.4 kHz", "192 kHz"}, 3, 3,
            "DSP core sample rate");
    // Has the communication write level because it reports the source in use; the user's wishes
    // are the three priorities under "Sources".
    AddEnum(*sync, "Current src", SD_SYNC_SOURCES, 0, 0, "Current sync source", kWriteCommunication);
    AddBool(*sync, "Sync OK", false, "Sync source valid", kWriteCommunication);
    ElementPtr sources = AddElement(*sync, "Sources", wxString(), "Sync source priority");
    // Index 0 is Internal and index 4 None, so a new device runs on its own clock with no fallback
    // source chosen.
    AddEnum(*sources, "Primary", SD_SYNC_SOURCES, 0, 0, "Primary sync source");
    AddEnum(*sources, "Secondary", SD_SYNC_SOURCES, 4, 4, "Secondary sync source");
    AddEnum(*sources, "Tertiary", SD_SYNC_SOURCES, 4, 4, "Tertiary sync source");

    ElementPtr network = AddElement(*settings, "Network", wxString(), "Network settings");
    AddString(*network, "MAC address", "MAC address", wxString(), wxString(), "Hardware address",
              kWriteCommunication);
    AddBool(*network, "Auto-IP", true, "Enable/disable automatic IP configuration");
    AddString(*network, "IP address", "IP address", wxString(), wxString(), "IPv4 address");
    AddString(*network, "Subnet mask", "IP address", wxString(), wxString(), "Subnet mask");
    AddString(*network, "Gateway", "IP address", wxString(), wxString(), "Gateway");
    // The limits span the 16-bit port range. A signed 16-bit property would end at 32767, below
    // the start value 50002, hence the 32-bit one.
    AddNumber<gum::PropertyInt32>(*network, "P2P RX port", "IP port", Limits{0.0, 65535.0},
                                  std::int32_t{50002}, wxString(), "Port used for incoming unicast packets");
    AddBool(*network, "SNMP", false, "Enable/disable SNMP protocol");
    // Value and default are the unspecified IPv4 address, whereas the device's own address fields
    // above start as empty text.
    AddString(*network, "SNMP host", "IP address", "0.0.0.0", "0.0.0.0",
              "IPv4 address of host where to send SNMP traps");

    ElementPtr meters = AddElement(*settings, "Meters", wxString(), wxString());
    AddEnum(*meters, "Fallback", {"Normal", "Fast"}, 0, 0, "Meters fallback speed");
    // The start value equals the lower limit, so the hold time can be raised from here but not
    // shortened.
    AddFloat(*meters, "Peak hold", wxString(), Limits{0.2, 3.0}, 0.2, "s", "Peak hold indicator hold time");

    ElementPtr lcd = AddElement(*settings, "LCD", wxString(), "LCD settings");
    // Percentages up to 100 fit into a signed 8-bit property, whose largest value is 127.
    AddNumber<gum::PropertyInt8>(*lcd, "Backlight", wxString(), Limits{0.0, 100.0}, std::int32_t{100}, "%",
                                 "LCD backlight");
    AddNumber<gum::PropertyInt8>(*lcd, "Contrast", wxString(), Limits{0.0, 100.0}, std::int32_t{50}, "%",
                                 "LCD contrast");

    // Sound travels faster in warm air, so the same distance needs a different delay: 100 m takes
    // about 0.31 s at -20 °C and 0.28 s at 50 °C, the two ends of the temperature range.
    ElementPtr environment =
        AddElement(*settings, "Environment", wxString(), "Environment settings for audio delays");
    AddFloat(*environment, "Temperature", "Temperature", Limits{-20.0, 50.0}, 21.0, U("°C"),
             "Temperature settings for delays");
    AddFloat(*environment, "Humidity", "Humidity", Limits{0.0, 100.0}, 50.0, "%",
             "Relative humidity settings for delays");
}

#undef SD_SYNC_SOURCES

void BuildSecurity(gum::Element& device)
{
    ElementPtr security = AddElement(device, "Security", wxString(), "Security settings");
    // The owner starts as the fixed text "Tolm" in every model; its default is empty.
    AddString(*security, "Owner", "Owner", "Tolm", wxString(), "Device's owner name or company");
    // A secret: its extended type "Password" marks it (see model/secrets.h).
    AddString(*security, "Password", "Password", wxString(), wxString(), "Device owner's password");
    AddBool(*security, "Front locked", false, "Front panel locking flag");
    // This and the next flag start true while the panel starts unlocked, so locking it later keeps
    // recall and mute allowed until they are switched off.
    AddBool(*security, "Allow recall", true, "Allow preset recall when front panel is locked");
    AddBool(*security, "Allow mute", true, "Allow mute when front panel is locked");
}

// Collects identity and status. Most status values carry a raised write level, as they are filled
// in by the program or the device instead of being edited.
void BuildAbout(gum::Element& device, const wxString& brand, const wxString& model)
{
    ElementPtr about = AddElement(device, "About", wxString(), "Various device information");
    AddBool(*about, "First init", true, "Online status flag", kWriteGui);
    AddBool(*about, "Online", false, "Online status flag", kWriteGui);
    AddBool(*about, "Virtual device", false, "Set when this device is virtual");
    AddBool(*about, "Advanced ganging", false, "Set if advanced inter-device ganging is possible", kWriteGui);
    AddString(*about, "Preset source", "Custom URL", wxString(), wxString(),
              "Source location of the preset file");
    AddString(*about, "Preset description", "Preset description", wxString(), wxString(),
              "Description of the source preset file");
    AddBool(*about, "Locate", false, "Locate status flag");
    // Brand and model joined, as in "Pellan W44". The device's extended type is the model alone,
    // so this text is not one to pass to FindModelByExType.
    AddString(*about, "Model", "Model", brand + " " + model, wxString(), "Device model", kWriteInternal);
    AddString(*about, "Device ID", "Device ID", wxString(), wxString(), "Device identification number",
              kWriteCommunication);
    AddFloat(*about, "Temperature", "Temperature", kFullRange, 0.0, U("°C"), "Internal temperature",
             kWriteCommunication);
    // The infinite upper limit means that just the minimum of 0 V is set.
    AddFloat(*about, "Battery", "Voltage", Limits{0.0, std::numeric_limits<double>::infinity()}, 0.0, "V",
             "Battery voltage", kWriteCommunication);
    // The user name starts as the model, which is also its default, so a reset returns to the
    // model's name.
    AddString(*about, "Label", "Label", model, model, "Device user name");
    // No Add helper makes this kind of property, so it is created here and handed to Finish, which
    // adds description and write level and inserts it.
    auto health = std::make_shared<gum::PropertyHealth>("Health", "Health");
    Finish(*about, health, "Health of the device", 0);

    ElementPtr version = AddElement(*about, "Version", wxString(), "Version information");
    struct Revision {
        const char* name;
        const char* value;
        const char* description;
    };
    const Revision revisions[] = {
        {"ARM", "2.2.0.0", "Host CPU revision number"},
        {"DSP 0", "0.0.0.0", "Master DSP revision number"},
        {"DSP 1", "0.0.0.0", "Slave DSP revision number"},
        {"FPGA", "0.0.0.0", "FPGA revision number"},
        {"Front", "0.0.0.0", "Front microcontroller revision number"},
    };
    // The values are placeholders until the communication layer writes the real revisions; the
    // defaults stay empty.
    for (const Revision& revision : revisions) {
        AddString(*version, revision.name, "Revision number", revision.value, wxString(),
                  revision.description, kWriteCommunication);
    }
}

// The two 4 x 4 models route their four outputs in one of five layouts.
void AddOutputLayout(gum::Element& device)
{
    // Looks up the output channels under "Audio", not the connectors under "Local IO". It
    // therefore has to run after BuildAudio; if either element is missing, nothing is added.
    ElementPtr audio = device.GetElement(wxString("Audio"), nullptr);
    ElementPtr outputs = audio ? audio->GetElement(wxString("Outputs"), nullptr) : ElementPtr();
    if (!outputs)
        return;
    // Each choice uses up all four outputs: "2 x 1-way + 1 x 2-way", for instance, is 2 + 2.
    AddEnum(*outputs, "Layout",
            {"4 x 1-way", "2 x 2-way", "1 x 4-way", "2 x 1-way + 1 x 2-way", "1 x 2-way + 2 x 1-way"}, 0, 0,
            "Routing layout");
}

std::shared_ptr<gum::Element> BuildFromRow(const wxString& name, std::size_t row)
{
    // The row is not checked and must be below kDeviceModelCount. The row's own builder must not
    // be called here: it leads back to FromPrototype, which would lock its non-recursive mutex
    // again while the prototype is being built.
    const model::DeviceModelInfo& info = model::kDeviceModels[row];
    return BuildDeviceModelTemplate(name, U(info.brand), U(info.model), info.inputs, info.outputs);
}

}  // namespace

// Works for any brand and model text, also one outside the table; such a model gets the longer
// level lists and no Dante. The "Layout" choice of the 4 x 4 models is not included, since
// BuildRow adds it afterwards.
std::shared_ptr<gum::Element> BuildDeviceModelTemplate(const wxString& name, const wxString& brand,
                                                       const wxString& model, unsigned inputs,
                                                       unsigned outputs)
{
    const Layout layout{model, inputs, outputs};
    ElementPtr device = NewElement(name, model, "System management");
    BuildPresets(*device);
    BuildAudio(*device, layout);
    BuildSettings(*device);
    BuildSecurity(*device);
    BuildAbout(*device, brand, model);
    return device;
}

namespace {

// A new device of the model in row `row`, built from scratch.
ElementPtr BuildRow(const wxString& name, std::size_t row)
{
    ElementPtr device = BuildFromRow(name, row);
    // The two 4 x 4 models (rows 4 and 5) have an output layout.
    if (row == 4 || row == 5)
        AddOutputLayout(*device);
    return device;
}

// Every device of a model starts as the same subtree. The first is built
// and kept; the others are copies of it under their own name, which take a
// third of the time of building one (hundreds of amplifiers may be found at
// once, and each device is added in the GUI thread).
ElementPtr FromPrototype(const wxString& name, std::size_t row)
{
    static std::mutex mutex;
    // The pointers start out null, which marks a row as not built yet. Leaving the array allocated
    // avoids its destruction at exit while another thread may still be copying.
    static auto* prototypes = new std::array<ElementPtr, model::kDeviceModelCount>;  // never freed
    ElementPtr prototype;
    {
        // Held during the build, so that two threads asking for the same model cannot both make
        // its prototype. The first request for one model also holds up requests for the others.
        std::lock_guard<std::mutex> lock(mutex);
        ElementPtr& kept = (*prototypes)[row];
        if (!kept)
            kept = BuildRow("Prototype", row);
        // Taking a pointer of its own lets the thread leave the lock before the slow part, so
        // clones are made in parallel.
        prototype = kept;
    }
    // The prototype is never changed, so copies may be made on any thread.
    ElementPtr device = prototype->Clone();
    // The clone still carries the name "Prototype" and must be renamed before it is returned. If
    // the name is refused, the clone is dropped and a full build with the given name replaces it.
    if (!device->SetName(name))
        return BuildRow(name, row);  // not a name the copy takes: built as given
    return device;
}

}  // namespace

// The number in each of these wrappers is the model's row in kDeviceModels, and that row points
// back to the wrapper. Moving a row means changing both, or a device is built as another model.
std::shared_ptr<gum::Element> BuildK2_26Template(const wxString& name)
{
    return FromPrototype(name, 0);
}
std::shared_ptr<gum::Element> BuildK2_48Template(const wxString& name)
{
    return FromPrototype(name, 1);
}
std::shared_ptr<gum::Element> BuildM2Template(const wxString& name)
{
    return FromPrototype(name, 2);
}
std::shared_ptr<gum::Element> BuildK3_48Template(const wxString& name)
{
    return FromPrototype(name, 3);
}
// Rows 4 and 5, this wrapper and the next, are the ones for which BuildRow adds the output layout.
std::shared_ptr<gum::Element> BuildT3_10Template(const wxString& name)
{
    return FromPrototype(name, 4);
}
std::shared_ptr<gum::Element> BuildW44Template(const wxString& name)
{
    return FromPrototype(name, 5);
}

namespace model {

// Row order matters beyond this table: the wrappers, the prototype array and the row test in
// BuildRow all use the index. The model texts must also match the literals compared in Layout.
const DeviceModelInfo kDeviceModels[kDeviceModelCount] = {
    {"Sorvani-K² 26", "Tolm", "Sorvani-K² 26", 2, 6, &BuildK2_26Template},
    {"Sorvani-K² 48", "Tolm", "Sorvani-K² 48", 4, 8, &BuildK2_48Template},
    {"Sorvani-M²", "Tolm", "Sorvani-M²", 4, 8, &BuildM2Template},
    {"Sorvani-K³ 48", "Tolm", "Sorvani-K³ 48", 4, 8, &BuildK3_48Template},
    {"Sorvani-T³ 10", "Tolm", "Sorvani-T³ 10", 4, 4, &BuildT3_10Template},
    {"Pellan W44", "Pellan", "W44", 4, 4, &BuildW44Template},
};

// Compares the whole text with the model column, so "W44" is found while the key "Pellan W44"
// gives null. The result points into the static table: it stays valid for the whole run and must
// not be deleted.
const DeviceModelInfo* FindModelByExType(const wxString& exType)
{
    for (const DeviceModelInfo& info : kDeviceModels) {
        if (exType == wxString::FromUTF8(info.model))
            return &info;
    }
    return nullptr;
}

}  // namespace model
