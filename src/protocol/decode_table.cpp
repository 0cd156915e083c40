/*
 * Builds a map from record id to the path, encoding and functor kind of its value, and hands out
 * that same map on every call. Records that exist once are added singly. Those repeated per
 * channel are added in loops, where the id is a base plus the channel index and the path contains
 * the channel's name. The kind stored with an entry matters later in FunctorQueue, which orders
 * and sheds results by it.
 */
#include "protocol/decode_table.h"

#include "protocol/decode.h"
#include "protocol/functor.h"
#include "protocol/requests.h"

#include <wx/string.h>

namespace IComm {
namespace decoding {

namespace {

// Counts from 0, so 0 gives "In A" and 3 gives "In D".
wxString InName(size_t i)
{
    return wxString::Format("In %c", char('A' + i));
}
// The index counts from 0 but the name from 1: 0 gives "Out 1" and 7 gives "Out 8". The cast to
// int matches the %d.
wxString OutName(size_t o)
{
    return wxString::Format("Out %d", int(o) + 1);
}

}  // namespace

const Table& Ids()
{
    // A function-local static is initialized once even when several threads make the first call
    // together, and the const reference keeps callers from changing it afterwards.
    static const Table table = [] {
        Table t;
        auto add = [&t](uint32_t id, const wxString& element, const wxString& property, Enc enc,
                        int kind = kFunctorOrdinary) {
            // emplace leaves an existing entry alone, so if an id were added twice the first entry
            // would stay and the second would be dropped silently.
            t.emplace(id, Entry{gum::Path(element, property), enc, kind});
        };
        const wxString ins = "Audio/Inputs/";
        const wxString outs = "Audio/Outputs/";
        const wxString localIn = "Audio/Local IO/Inputs";
        const wxString localOut = "Audio/Local IO/Outputs";

        add(0x0002, "About", "Label", Enc::Text16);
        add(0x0003, "Security", "Owner", Enc::Text16);
        add(kIdCurrentPreset, "Presets", "Current preset", Enc::CurrentPreset);
        add(kAboutTemperature, "About", "Temperature", Enc::FloatDiv10);
        add(kAboutBattery, "About", "Battery", Enc::FloatDiv1000);
        // The metering kind lets FunctorQueue::Flush drop this result under heavy load, unless its
        // device is the selected one.
        add(0x1100, "Presets", "Status counters", Enc::I64, kFunctorMetering);
        add(0x204D, localIn, "In AB mode", Enc::I8);
        add(0x204E, localIn, "In CD mode", Enc::I8);
        const char* const outModes[] = {"Out 12 mode", "Out 34 mode", "Out 56 mode", "Out 78 mode"};
        // Takes ids 0x204F to 0x2052; the next id, 0x2053, is already the sample rate.
        for (uint32_t k = 0; k < 4; ++k)
            add(0x204F + k, localOut, outModes[k], Enc::I8);
        add(0x2053, "Settings/Audio Sync", "Sample rate", Enc::I8);
        add(0x2054, localIn, "Gnd Lift", Enc::I8);
        add(0x2055, localIn, "Max level", Enc::MaxLevel);
        add(0x2056, localOut, "Max level", Enc::MaxLevel);
        const char* const sources[] = {"Primary", "Secondary", "Tertiary"};
        for (uint32_t k = 0; k < 3; ++k)
            add(0x2057 + k, "Settings/Audio Sync/Sources", sources[k], Enc::I8);
        add(0x205A, localIn, "AES AB SRC", Enc::ByteFlag);
        add(0x205B, localIn, "AES CD SRC", Enc::ByteFlag);
        add(0x207C, "Settings/Environment", "Temperature", Enc::Float);
        add(0x207D, "Settings/Environment", "Humidity", Enc::Humidity);
        add(0x207E, "Settings/LCD", "Backlight", Enc::LowI8);
        add(0x208B, "Settings/Audio Sync", "Current src", Enc::SyncState);
        add(0x20A5, "Audio/Mix Mtx", "", Enc::Mix);
        add(0x20B2, "Settings/Meters", "", Enc::Meters);
        add(0x214D, "About", "Master DSP cycles", Enc::U32Int, kFunctorMetering);
        add(0x214E, "About", "Co DSP cycles", Enc::U32Int, kFunctorMetering);
        add(0x2163, "Settings/LCD", "Contrast", Enc::LowI8);
        // Results of kind kFunctorFirst are picked in the first pass over the queue when a batch
        // is formed, ahead of the selected device's.
        add(kIdDeviceAccess, "", "", Enc::DeviceAccess, kFunctorFirst);
        add(0x3001, "Security", "Password", Enc::Text16);
        add(kIdPresetAccess, "", "", Enc::PresetAccess, kFunctorFirst);
        add(0x3003, "Presets/Current", "Owner", Enc::Text16);
        add(0x3004, "Presets/Current", "Password", Enc::Text16);
        // The last id is included. All ids of the range share one path and encoding, so only the
        // id tells the groups apart.
        for (uint32_t g = 0; g <= uint32_t(kIdGangGroupLast) - uint32_t(kIdGangGroupFirst); ++g)
            add(kIdGangGroupFirst + g, "Audio/Ganging", "", Enc::GangGroup);
        add(0x6100, "Audio/Outputs", "Layout", Enc::I8);

        // For i = 2 the gain is id 0x2062 below "Audio/Inputs/In C". The blocks lie back to back:
        // a fifth input's gain would get 0x2064, the id of the first input's mute.
        for (uint32_t i = 0; i < kInputChannels; ++i) {
            const wxString ch = ins + InName(i);
            add(0x207F + i, localIn, "Label " + InName(i), Enc::Text16);
            add(0x2060 + i, ch, "Gain", Enc::Gain);
            add(0x2064 + i, ch + "/Mute", "Mute", Enc::Flag);
            add(0x208D + i, ch + "/GEQ", "", Enc::Geq);
            add(0x2091 + i, ch + "/PEQ", "", Enc::Peq);
            add(0x20A6 + i, ch + "/Delay", "", Enc::InDelay);
            add(0x20BE + i, ch + "/Compressor", "Enable", Enc::Compressor);
            // The meter blocks of inputs and outputs together fill 0x20D2 to 0x20E5, the range
            // from kMeterFirst to kMeterLast.
            add(0x20D2 + i, ch + "/Meter", "", Enc::InputMeter, kFunctorMetering);
            add(0x20D6 + i, ch + "/Compressor", "", Enc::CompressorMeter, kFunctorMetering);
            add(0x20DA + i, ch + "/Compressor", "Meter Out", Enc::CompressorOutMeter, kFunctorMetering);
        }
        for (uint32_t o = 0; o < kOutputChannels; ++o) {
            const wxString ch = outs + OutName(o);
            add(0x2083 + o, localOut, "Label " + OutName(o), Enc::Text16);
            add(0x2068 + o, ch + "/Mute", "Mute", Enc::Flag);
            add(0x2074 + o, ch, "Gain", Enc::Gain);
            add(0x2095 + o, ch + "/PEQ", "", Enc::Peq);
            add(0x209D + o, ch + "/X-over", "", Enc::Xover);
            add(0x20AA + o, ch + "/Delay", "", Enc::OutDelay);
            add(0x20C2 + o, ch + "/Limiter", "Enable", Enc::Limiter);
            add(0x20DE + o, ch, "", Enc::OutputMeter, kFunctorMetering);
            // Eight outputs end at 0x2162, directly before the LCD contrast at 0x2163.
            add(0x215B + o, ch + "/Drv Align", "", Enc::DrvAlign);
            add(0x3020 + o, ch + "/FIR filter", "Label", Enc::Text32);
        }
        return t;
    }();
    return table;
}

}  // namespace decoding
}  // namespace IComm
