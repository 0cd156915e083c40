// Helpers shared by the preset tests: busy images, little-endian peeks and
// pokes at byte offsets, and a log target that records warnings.
#pragma once

#include "preset/presetblocks.h"
#include "preset/presetformat.h"
#include "preset/presetimage.h"

#include <wx/log.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <ostream>
#include <random>
#include <string>
#include <vector>

// Keeps test failures readable: an image is 40 kB.
inline void PrintTo(const PresetImage&, std::ostream* os)
{
    *os << "<PresetImage>";
}

namespace presettest {

inline std::unique_ptr<PresetImage> DefaultImage(int inputs)
{
    auto image = std::make_unique<PresetImage>();
    InitPresetImage(*image, inputs);
    return image;
}

inline int Inputs(int model)
{
    int i = 0, o = 0;
    PresetModelChannels(model, i, o);
    return i;
}
inline int Outputs(int model)
{
    int i = 0, o = 0;
    PresetModelChannels(model, i, o);
    return o;
}

// Sets every field it is handed to a random value (no NaNs, so that images
// compare equal field by field).
class RandomFill {
public:
    explicit RandomFill(unsigned seed) : rng_(seed) {}
    void operator()(std::uint8_t& v) { v = static_cast<std::uint8_t>(rng_()); }
    void operator()(std::uint16_t& v) { v = static_cast<std::uint16_t>(rng_()); }
    void operator()(std::uint32_t& v) { v = static_cast<std::uint32_t>(rng_()); }
    void operator()(std::int32_t& v) { v = static_cast<std::int32_t>(rng_()); }
    void operator()(std::uint64_t& v) { v = std::uint64_t{rng_()} << 32 | rng_(); }
    void operator()(float& v) { v = static_cast<float>(static_cast<int>(rng_() % 200001) - 100000) / 64.0f; }
    void operator()(char16_t& v) { v = static_cast<char16_t>(rng_()); }
    template <class T, std::size_t N>
    void operator()(std::array<T, N>& a)
    {
        for (T& e : a)
            (*this)(e);
    }

private:
    std::mt19937 rng_;
};

// An image whose every field that format 9 stores for the model holds a
// random value, in the form decoding gives back: channels beyond the model
// and their matrix crossings at their defaults or 0, valid group masks (inputs
// and outputs in pairs) with the matching input group numbers, and the
// password equal to its copy.
inline std::unique_ptr<PresetImage> BusyImage(int model, unsigned seed)
{
    const int inputs = Inputs(model), outputs = Outputs(model);
    auto image = DefaultImage(inputs);
    RandomFill fill(seed);
    preset::TransferHeader(fill, image->header);
    image->header.magic = preset::kImageMagic;
    image->header.version = preset::kImageVersion;
    for (int i = 0; i < inputs; ++i)
        preset::TransferInput(fill, image->inputs[i]);
    for (int o = 0; o < outputs; ++o)
        preset::TransferOutput(fill, image->outputs[o]);
    PresetTrailer& t = image->trailer;
    fill(t.route);
    fill(t.level);
    for (auto* f : {&t.inABMode, &t.inCDMode, &t.out12Mode, &t.out34Mode, &t.out56Mode, &t.out78Mode,
                    &t.sampleRate, &t.inputMaxLevel, &t.outputMaxLevel})
        fill(*f);
    std::uint8_t ab = 0, cd = 0;  // only their low bytes travel
    fill(ab);
    fill(cd);
    t.aesABSource = ab;
    t.aesCDSource = cd;
    fill(t.accessFlags);
    fill(t.ownerCopy);
    fill(t.passwordCopy);
    for (auto& c : t.passwordCopy)
        if (c == 0)
            c = u'x';
    t.passwordCopy[8] = 0;
    std::copy_n(t.passwordCopy.begin(), 8, image->header.password.begin());
    t.layout = model == 5 ? 7 : 0;
    preset::ClearUnusedMatrix(t, inputs, outputs);
    t.inputGroups = {0b0011, inputs == 4 ? 0b1100u : 0u};
    t.outputGroups = {0b0011, 0b1100, outputs >= 6 ? 0b110000u : 0u, outputs == 8 ? 0b11000000u : 0u};
    for (int i = 0; i < inputs; ++i)
        image->inputs[i].group = static_cast<std::uint8_t>(i / 2 + 1);
    return image;
}

inline void Poke32(std::vector<std::uint8_t>& b, std::size_t at, std::uint32_t v)
{
    for (int k = 0; k < 4; ++k)
        b.at(at + k) = static_cast<std::uint8_t>(v >> (8 * k));
}
inline void PokeF(std::vector<std::uint8_t>& b, std::size_t at, float f)
{
    std::uint32_t v;
    std::memcpy(&v, &f, 4);
    Poke32(b, at, v);
}
inline void Poke16(std::vector<std::uint8_t>& b, std::size_t at, std::uint16_t v)
{
    b.at(at) = static_cast<std::uint8_t>(v);
    b.at(at + 1) = static_cast<std::uint8_t>(v >> 8);
}
inline void PokeText(std::vector<std::uint8_t>& b, std::size_t at, const std::u16string& s)
{
    for (std::size_t k = 0; k < s.size(); ++k)
        Poke16(b, at + 2 * k, s[k]);
}
inline std::uint64_t Peek(const std::vector<std::uint8_t>& b, std::size_t at, int n)
{
    std::uint64_t v = 0;
    for (int k = 0; k < n; ++k)
        v |= std::uint64_t{b.at(at + k)} << (8 * k);
    return v;
}
inline float PeekF(const std::vector<std::uint8_t>& b, std::size_t at)
{
    const auto v = static_cast<std::uint32_t>(Peek(b, at, 4));
    float f;
    std::memcpy(&f, &v, 4);
    return f;
}
template <std::size_t N>
std::u16string Text(const std::array<char16_t, N>& field)
{
    std::u16string s(field.begin(), field.end());
    return s.substr(0, s.find(u'\0'));
}

// Records the warnings logged while it is the active target.
class WarningRecorder : public wxLog {
public:
    struct Entry {
        wxString text;
        std::string function;
    };
    WarningRecorder() { previous_ = wxLog::SetActiveTarget(this); }
    ~WarningRecorder() override { wxLog::SetActiveTarget(previous_); }
    std::vector<Entry> warnings;

protected:
    void DoLogRecord(wxLogLevel level, const wxString& msg, const wxLogRecordInfo& info) override
    {
        if (level == wxLOG_Warning)
            warnings.push_back({msg, info.func ? info.func : ""});
    }

private:
    wxLog* previous_ = nullptr;
};

}  // namespace presettest
