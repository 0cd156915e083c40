/*
 * Translates property paths into numeric ids through one hash map, and sorts ids into per-channel
 * blocks through a small range table. Build generates the keys from loops over inputs, outputs and
 * presets plus a list of device-wide entries, and TheMap keeps the result for the life of the
 * program. Many keys share an id, because one id stands for a whole group of values of a channel;
 * the map therefore cannot be turned round to find a key from an id. The range table is separate,
 * so a new per-channel id may need an entry in both.
 */
#include "protocol/propmap.h"

#include <cstdarg>
#include <cstdio>
#include <set>
#include <string>
#include <unordered_map>

namespace IComm {

namespace {

using Map = std::unordered_map<std::wstring, uint32_t>;

// Widens the key char by char, which is right for ASCII keys only. Adding a key twice keeps the
// later id without any notice.
void Add(Map& m, const std::string& key, uint32_t id)
{
    m[std::wstring(key.begin(), key.end())] = id;
}

// Cuts the text at 159 characters and still ends it with a NUL. A longer key would be stored cut
// and never be found under its full name.
std::string Fmt(const char* format, ...)
{
    char buf[160];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buf, sizeof buf, format, args);
    va_end(args);
    return buf;
}

// Maps 61 keys to the one id: the block's own Enable and five values for each of 12 bands.
void AddPeq(Map& m, const std::string& peq, uint32_t id)
{
    Add(m, peq + "/Enable", id);
    for (int b = 1; b <= 12; ++b)
        for (const char* p : {"Enable", "Type", "Frequency", "Gain", "Q"})
            Add(m, Fmt("%s/Band %d/%s", peq.c_str(), b, p), id);
}

// Makes 107 keys for each of 4 inputs, 92 for each of 8 outputs, 37 device-wide ones and 270
// preset flags, 1471 together. The 1600 places reserved hold them without rehashing; raise the
// number when adding many keys.
Map Build()
{
    Map m;
    m.reserve(1600);
    for (uint32_t i = 0; i < 4; ++i) {
        // Names count in letters and ids from 0: In C is i = 2, so its gain and polarity both map
        // to 0x2062.
        const std::string in = Fmt("Audio/Inputs/In %c", 'A' + i);
        Add(m, in + "/Gain/Gain", 0x2060 + i);
        Add(m, in + "/Polarity/Reverse", 0x2060 + i);
        Add(m, in + "/Mute/Mute", 0x2064 + i);
        Add(m, in + "/Delay/Enable", 0x20A6 + i);
        Add(m, in + "/Delay/Distance", 0x20A6 + i);
        Add(m, in + "/GEQ/Mode", 0x208D + i);
        Add(m, in + "/GEQ/Enable", 0x208D + i);
        for (int b = 1; b <= 30; ++b)
            Add(m, Fmt("%s/GEQ/Band %d", in.c_str(), b), 0x208D + i);
        AddPeq(m, in + "/PEQ", 0x2091 + i);
        for (const char* p :
             {"Enable", "Soft-knee", "Threshold", "Make-up", "Ratio", "Attack", "Release", "Side-chain"})
            Add(m, in + "/Compressor/" + p, 0x20BE + i);
        Add(m, Fmt("Audio/Local IO/Inputs/Label In %c", 'A' + i), 0x207F + i);
    }
    for (uint32_t j = 0; j < 8; ++j) {
        // Names count from 1 and ids from 0: Out 3 is j = 2, so its gain maps to 0x2076 and its
        // mute to 0x206A.
        const std::string out = Fmt("Audio/Outputs/Out %u", j + 1);
        Add(m, out + "/Gain/Gain", 0x2074 + j);
        Add(m, out + "/Polarity/Reverse", 0x2074 + j);
        Add(m, out + "/Mute/Mute", 0x2068 + j);
        // All four inputs' routes and levels into an output share one pseudo id, 0x10000002 for
        // Out 3, so a change of one of them stands for the output's whole mix.
        for (char in = 'A'; in <= 'D'; ++in) {
            Add(m, Fmt("Audio/Mix Mtx/Out %u/In %c/Route", j + 1, in), kIdMixBase + j);
            Add(m, Fmt("Audio/Mix Mtx/Out %u/In %c/Level", j + 1, in), kIdMixBase + j);
        }
        Add(m, out + "/Delay/Enable", kIdOutputDelayBase + j);
        Add(m, out + "/Delay/Distance", kIdOutputDelayBase + j);
        Add(m, out + "/Drv Align/Enable", kIdDrvAlignBase + j);
        Add(m, out + "/Drv Align/Distance", kIdDrvAlignBase + j);
        Add(m, out + "/FIR filter/Label", 0x3020 + j);
        Add(m, out + "/FIR filter/Coefficients", kIdFirCoefficientsBase + j);
        Add(m, out + "/FIR filter/Enable", kIdFirEnableBase + j);
        AddPeq(m, out + "/PEQ", 0x2095 + j);
        for (const char* p : {"High-pass/Enable", "High-pass/Type", "High-pass/Frequency", "Low-pass/Enable",
                              "Low-pass/Type", "Low-pass/Frequency"})
            Add(m, out + "/X-over/" + p, 0x209D + j);
        for (const char* p :
             {"RMS Threshold", "Peak Threshold", "Attack", "Release", "Peak release", "Auto TC"})
            Add(m, out + "/Limiter/" + p, 0x20C2 + j);
        Add(m, Fmt("Audio/Local IO/Outputs/Label Out %u", j + 1), 0x2083 + j);
    }
    const struct {
        const char* key;
        uint32_t id;
    } device[] = {
        {"About/Label", 0x0002},
        {"Security/Owner", 0x0003},
        {"About/Locate", 0x00F6},
        {"Audio/Local IO/Inputs/In AB mode", 0x204D},
        {"Audio/Local IO/Inputs/In CD mode", 0x204E},
        {"Audio/Local IO/Outputs/Out 12 mode", 0x204F},
        {"Audio/Local IO/Outputs/Out 34 mode", 0x2050},
        {"Audio/Local IO/Outputs/Out 56 mode", 0x2051},
        {"Audio/Local IO/Outputs/Out 78 mode", 0x2052},
        {"Settings/Audio Sync/Sample rate", 0x2053},
        {"Audio/Local IO/Inputs/Gnd Lift", 0x2054},
        {"Audio/Local IO/Inputs/Max level", 0x2055},
        {"Audio/Local IO/Outputs/Max level", 0x2056},
        {"Settings/Audio Sync/Sources/Primary", 0x2057},
        {"Settings/Audio Sync/Sources/Secondary", 0x2058},
        {"Settings/Audio Sync/Sources/Tertiary", 0x2059},
        {"Audio/Local IO/Inputs/AES AB SRC", 0x205A},
        {"Audio/Local IO/Inputs/AES CD SRC", 0x205B},
        {"Settings/Environment/Temperature", 0x207C},
        {"Settings/Environment/Humidity", 0x207D},
        {"Settings/LCD/Backlight", 0x207E},
        {"Settings/Meters/Fallback", 0x20B2},
        {"Settings/Meters/Peak hold", 0x20B2},
        {"Settings/LCD/Contrast", 0x2163},
        {"Security/Front locked", 0x3000},
        {"Security/Allow recall", 0x3000},
        {"Security/Allow mute", 0x3000},
        {"Security/Password", 0x3001},
        {"Presets/Current/Owner", 0x3003},
        {"Presets/Current/Password", 0x3004},
        {"Audio/Ganging/In group 0", 0x5000},
        {"Audio/Ganging/In group 1", 0x5001},
        {"Audio/Ganging/Out group 0", 0x5002},
        {"Audio/Ganging/Out group 1", 0x5003},
        {"Audio/Ganging/Out group 2", 0x5004},
        {"Audio/Ganging/Out group 3", 0x5005},
        {"Audio/Outputs/Layout", 0x6100},
    };
    for (const auto& d : device)
        Add(m, d.key, d.id);
    // The 270 preset flags share id 0x3000 with the three security flags in the list above, so a
    // change of one flag looks up the same id as a change of another.
    for (unsigned c = 1; c <= 9; ++c)
        for (unsigned p = 0; p <= 9; ++p)
            for (const char* flag : {"Recall", "Modify", "Erase"})
                Add(m, Fmt("Presets/Category %u/Preset %u/%s", c, p, flag), 0x3000);
    return m;
}

const Map& TheMap()
{
    static const Map map = Build();  // built once, thread-safe; read-only afterwards
    return map;
}

// A run of consecutive ids, both ends included, with one id per channel. Function numbers are
// counted apart for inputs and outputs, so a number means something only together with `input`.
struct Block {
    uint32_t first;
    uint32_t last;
    bool input;
    int function;
};
// Output functions 0, 1 and 2 appear twice, once with the pseudo ids from propmap.h and once with
// other ids, so both kinds lead to the same function. The ranges do not overlap and must stay so,
// as the search takes the first hit. Ids left out, such as the mutes from 0x2064 to 0x206F, belong
// to no block.
const Block kBlocks[] = {
    {0x2060, 0x2063, true, 0},  {0x20A6, 0x20A9, true, 1},
    {0x208D, 0x2090, true, 2},  {0x2091, 0x2094, true, 3},
    {0x20BE, 0x20C1, true, 4},  {0x10000000, 0x10000007, false, 0},
    {0x20A5, 0x20A5, false, 0}, {0x11000000, 0x11000007, false, 1},
    {0x20AA, 0x20B1, false, 1}, {0x12000000, 0x12000007, false, 2},
    {0x215B, 0x2162, false, 2}, {0x209D, 0x20A4, false, 3},
    {0x2095, 0x209C, false, 4}, {0x2074, 0x207B, false, 5},
    {0x20C2, 0x20C9, false, 6},
};

}  // namespace

// Calling this early moves the cost of building the map away from the first look-up.
void InitPropertyIdMap()
{
    (void)TheMap();
}

// A result of 0 can mean "not mapped" because no key is given id 0; new entries must keep to that.
uint32_t FindPropertyId(const wxString& key)
{
    const Map& m = TheMap();
    const auto it = m.find(key.ToStdWstring());
    return it == m.end() ? 0 : it->second;
}

size_t PropertyIdMapSize()
{
    return TheMap().size();
}

size_t PropertyIdMapDistinctIds()
{
    std::set<uint32_t> ids;
    for (const auto& kv : TheMap())
        ids.insert(kv.second);
    return ids.size();
}

// Id 0x2076 lies in the block from 0x2074 to 0x207B and gives output, function 5, channel 2. When
// no block matches, `group` keeps what it held before.
bool GetPropertyGroup(uint32_t id, PropertyGroup& group)
{
    for (const Block& b : kBlocks) {
        if (id >= b.first && id <= b.last) {
            group.firstId = b.first;
            group.input = b.input;
            group.function = b.function;
            group.channel = static_cast<int>(id - b.first);
            return true;
        }
    }
    return false;
}

}  // namespace IComm
