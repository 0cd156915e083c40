// The simulated amplifier's preset memory: storing the present settings as
// a preset, recalling a preset (with or without muting the outputs),
// deleting one and answering for a slot's preset information. A stored
// preset is the image of the settings in the amplifier's preset format;
// downloads serve those bytes and uploads replace them (storage.cpp). A
// recall applies the image to the settings and reports each value that
// changed, as after any other change of the configuration, and makes the
// slot the current preset.
#include "tools/ampsim/presets.h"
#include "tools/ampsim/model.h"
#include "tools/ampsim/sim.h"

#include "preset/presetblocks.h"
#include "preset/presetconvert.h"
#include "preset/presetformat.h"
#include "protocol/command.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>

namespace ampsim {

using namespace IComm;
using namespace preset;

namespace {

// A code added here must also be added to the check at the top of OnPresetRequest, or the request
// is passed over as not a preset command.
enum : uint32_t {
    kCmdRecallPreset = 0x07000001,
    kCmdPresetInfo = 0x07000002,
    kCmdSavePreset = 0x07000003,
    kCmdDeletePreset = 0x07000004,
    kCmdRecallMutePreset = 0x07000009,
};

// Settings the presets hold, by device property id.
enum : uint32_t {
    kIdLabel = 0x0002,
    kIdCurrentPreset = 0x001E,
    kIdInAbMode = 0x204D,  // then In CD, Out 12 .. Out 78, sample rate
    kIdInMaxLevel = 0x2055,
    kIdOutMaxLevel = 0x2056,
    kIdAesAb = 0x205A,
    kIdAesCd = 0x205B,
    // Ids of channel settings are those of the first channel, and channel k adds k. The fourth
    // input's gain is thus 0x2063, directly before the first input's mute.
    kIdInGain = 0x2060,
    kIdInMute = 0x2064,
    kIdOutMute = 0x2068,
    kIdOutGain = 0x2074,
    kIdInLabel = 0x207F,
    kIdOutLabel = 0x2083,
    kIdGeq = 0x208D,
    kIdInPeq = 0x2091,
    kIdOutPeq = 0x2095,
    kIdXover = 0x209D,
    kIdMix = 0x20A5,
    kIdInDelay = 0x20A6,
    kIdOutDelay = 0x20AA,
    kIdCompressor = 0x20BE,
    kIdLimiter = 0x20C2,
    kIdDrvAlign = 0x215B,
    kIdPresetAccess = 0x3002,
    kIdPresetOwner = 0x3003,
    kIdPresetPassword = 0x3004,
    // The input groups come first and the output groups follow directly, so where the outputs
    // start depends on the model's inputs.
    kIdGroups = 0x5000,
    kIdLayout = 0x6100,
};

constexpr uint32_t kInfoBytes = 384;        // firmware 1.5 on
constexpr uint32_t kOldInfoBytes = 1024;    // before
constexpr uint32_t kNoPreset = 0xFFFFFFFF;  // current preset: none

using Bytes = std::vector<uint8_t>;
using Settings = std::map<uint32_t, Bytes>;

Bytes U32(uint32_t v)
{
    Bytes b(4);
    StoreU32(b.data(), v);
    return b;
}

Bytes F32(float f)
{
    Bytes b(4);
    StoreF32(b.data(), f);
    return b;
}

// Stops at the first zero unit, so the padding of a fixed field does not become part of the
// property value.
template <std::size_t N>
Bytes Text(const Utf16Field<N>& field)
{
    Bytes b;
    for (char16_t u : field) {
        if (u == 0)
            break;
        b.push_back(static_cast<uint8_t>(u));
        b.push_back(static_cast<uint8_t>(u >> 8));
    }
    return b;
}

Bytes Text(const std::u16string& s)
{
    Bytes b;
    for (char16_t u : s) {
        b.push_back(static_cast<uint8_t>(u));
        b.push_back(static_cast<uint8_t>(u >> 8));
    }
    return b;
}

// Copies until a zero unit, the limit, the end of the field or the end of the bytes, whichever
// comes first. An odd last byte is ignored: 5 bytes give 2 units. Clearing first removes the tail
// of a longer old text.
template <std::size_t N>
void ToField(Utf16Field<N>& field, const uint8_t* p, std::size_t bytes, std::size_t units)
{
    field.fill(0);
    for (std::size_t i = 0; i < units && i < N && 2 * i + 1 < bytes; ++i) {
        const char16_t u = static_cast<char16_t>(LoadU16(p + 2 * i));
        if (u == 0)
            break;
        field[i] = u;
    }
}

template <std::size_t N>
void ToField(Utf16Field<N>& field, const std::u16string& s, std::size_t units)
{
    field.fill(0);
    for (std::size_t i = 0; i < s.size() && i < units && i < N; ++i)
        field[i] = s[i];
}

template <std::size_t N>
std::u16string FromField(const Utf16Field<N>& field)
{
    std::u16string s;
    for (char16_t u : field) {
        if (u == 0)
            break;
        s.push_back(u);
    }
    return s;
}

// Does not know the buffer's length, so the caller must make sure that 2 * units bytes can be
// read, as OnPresetRequest does by checking the argument length.
std::u16string Units(const uint8_t* p, size_t units)
{
    std::u16string s;
    for (size_t i = 0; i < units; ++i) {
        const char16_t u = static_cast<char16_t>(LoadU16(p + 2 * i));
        if (u == 0)
            break;
        s.push_back(u);
    }
    return s;
}

// A parameter block in the amplifier's layout, which for these functions is
// the preset's own.
template <class Block, class Transfer>
Bytes BlockBytes(const Block& block, std::size_t size, Transfer transfer)
{
    // The size must be the number of bytes the transfer writes for this block; ReadBlock uses the
    // same sizes for the way back.
    Bytes b(size, 0);
    PresetWriter out(b);
    transfer(out, block);
    return b;
}

// Leaves the block untouched when the setting is missing or too short, so the defaults already in
// it stand. Of a longer value just the first bytes are read.
template <class Block, class Transfer>
void ReadBlock(const Settings& s, uint32_t id, std::size_t size, Block& block, Transfer transfer)
{
    auto it = s.find(id);
    if (it == s.end() || it->second.size() < size)
        return;
    PresetReader in(it->second.data(), size);
    transfer(in, block);
}

StoredDelay Stored(const PresetDelayBlock& d)
{
    return {d.bypass, d.distance};
}

// One delay line as the amplifier keeps it from generation 7 on.
Bytes ShortDelay(const PresetDelayBlock& d)
{
    return ShortDelayBlock(Stored(d));
}

// Two lines side by side before generation 7 (line 1 only for an output).
Bytes LongDelay(const PresetDelayBlock& line0, const PresetDelayBlock* line1)
{
    // A local copy, because LongDelayBlock takes a pointer; it has to live until that call
    // returns.
    const StoredDelay second = line1 ? Stored(*line1) : StoredDelay();
    return LongDelayBlock(Stored(line0), line1 ? &second : nullptr);
}

// Chooses the layout by the size of the value, so it needs no generation. A missing or too short
// value leaves both lines as they were.
void ReadDelay(const Settings& s, uint32_t id, PresetDelayBlock& line0, PresetDelayBlock* line1)
{
    auto it = s.find(id);
    if (it == s.end())
        return;
    const Bytes& b = it->second;
    const auto take = [](PresetDelayBlock& to, const StoredDelay& from) {
        to.bypass = from.bypass;
        to.distance = from.distance;
        // The stored line carries no unit, so the fixed 5 that the delay blocks are written with
        // is put back.
        to.unit = 5;
    };
    if (b.size() >= 52) {  // the long layout
        take(line0, LongDelayLine(b, 0));
        if (line1)
            take(*line1, LongDelayLine(b, 1));
    } else if (b.size() >= 24) {  // the short one
        // A short block says nothing about the second line; DecodeSettings reads that from the
        // alignment's own id.
        take(line0, ShortDelayLine(b));
    }
}

// Windows file time of now.
uint64_t FileTimeNow()
{
    const auto since = std::chrono::system_clock::now().time_since_epoch();
    // A file time counts steps of 100 nanoseconds, ten to a microsecond.
    const auto ticks = std::chrono::duration_cast<std::chrono::microseconds>(since).count() * 10;
    // Moves the start from 1970, where the system clock counts from, back to 1601, where file
    // times begin.
    return static_cast<uint64_t>(ticks) + 116444736000000000ull;
}

}  // namespace

// The settings a preset holds, as the amplifier keeps and reports them
// (generation `g` chooses the delay and limiter layouts).
static Settings EncodeSettings(const PresetImage& image, int model, uint8_t g)
{
    // Which ids the result has depends on the model and generation and not on the image's values.
    // ApplyPresetSettings relies on this when it looks up an id of one result in another.
    int inputs = 0, outputs = 0;
    PresetModelChannels(model, inputs, outputs);
    Settings s;
    for (int i = 0; i < inputs; ++i) {
        const PresetInput& in = image.inputs[i];
        const uint32_t k = static_cast<uint32_t>(i);
        s[kIdInLabel + k] = Text(in.label);
        // Brought to 0 or 1, so that two images that differ just in how they write "muted" do not
        // show up as a change.
        s[kIdInMute + k] = U32(in.mute != 0 ? 1 : 0);
        s[kIdInGain + k] = F32(in.gain);
        s[kIdGeq + k] = BlockBytes(in.geq, 132, [](auto& o, auto& b) { TransferGeq(o, b); });
        // Works on a copy because the image is const and its spare values must stay as they are.
        PresetPeqBlock peq = in.peq;
        for (PeqBand& band : peq.bands)
            band.spare = 0;  // not kept by the amplifier
        s[kIdInPeq + k] = BlockBytes(peq, 296, [](auto& o, auto& b) { TransferPeq(o, b); });
        s[kIdCompressor + k] =
            BlockBytes(in.compressor, 32, [](auto& o, auto& b) { TransferCompressor(o, b); });
        s[kIdInDelay + k] = g >= 7 ? ShortDelay(in.delay) : LongDelay(in.delay, nullptr);
    }
    for (int o = 0; o < outputs; ++o) {
        const PresetOutput& out = image.outputs[o];
        const uint32_t k = static_cast<uint32_t>(o);
        s[kIdOutLabel + k] = Text(out.label);
        s[kIdOutMute + k] = U32(out.mute != 0 ? 1 : 0);
        s[kIdOutGain + k] = F32(out.gain);
        PresetPeqBlock peq = out.peq;
        for (PeqBand& band : peq.bands)
            band.spare = 0;
        s[kIdOutPeq + k] = BlockBytes(peq, 296, [](auto& w, auto& b) { TransferPeq(w, b); });
        s[kIdXover + k] = BlockBytes(out.xover, 24, [](auto& w, auto& b) { TransferXover(w, b); });
        // From generation 8 on the block is 24 bytes with the peak release at its end; before that
        // it is 20 bytes without it. StoreSetting keeps the same two forms.
        s[kIdLimiter + k] =
            g >= 8 ? BlockBytes(out.limiter, 24, [](auto& w, auto& b) { TransferLimiter(w, b); })
                   : BlockBytes(out.limiter, 20, [](auto& w, auto& b) { TransferShortLimiter(w, b); });
        if (g >= 7) {
            s[kIdOutDelay + k] = ShortDelay(out.delay);
            s[kIdDrvAlign + k] = ShortDelay(out.drvAlign);
        } else {
            s[kIdOutDelay + k] = LongDelay(out.delay, &out.drvAlign);
        }
    }
    const PresetTrailer& t = image.trailer;
    s[kIdMix] = BlockBytes(t, 256, [](auto& w, auto& b) { TransferMatrix(w, b); });
    const uint8_t modes[] = {t.inABMode,  t.inCDMode,  t.out12Mode, t.out34Mode,
                             t.out56Mode, t.out78Mode, t.sampleRate};
    // The array's order is the order of the ids 0x204D to 0x2053, and DecodeSettings has the same
    // list; the two must be changed together.
    for (uint32_t m = 0; m < 7; ++m)
        s[kIdInAbMode + m] = U32(modes[m]);
    s[kIdInMaxLevel] = U32(t.inputMaxLevel);
    s[kIdOutMaxLevel] = U32(t.outputMaxLevel);
    s[kIdAesAb] = U32(t.aesABSource != 0 ? 1 : 0);
    s[kIdAesCd] = U32(t.aesCDSource != 0 ? 1 : 0);
    // With four inputs and eight outputs the input masks go to 0x5000 and 0x5001 and the output
    // masks to 0x5002 to 0x5005.
    for (int g2 = 0; g2 < inputs / 2; ++g2)
        s[kIdGroups + static_cast<uint32_t>(g2)] = U32(t.inputGroups[g2]);
    for (int g2 = 0; g2 < outputs / 2; ++g2)
        s[kIdGroups + static_cast<uint32_t>(inputs / 2 + g2)] = U32(t.outputGroups[g2]);
    if (model == 4 || model == 5)
        s[kIdLayout] = U32(t.layout);
    Bytes access(4 * kAccessWords);
    for (int w = 0; w < kAccessWords; ++w)
        StoreU32(&access[4 * w], t.accessFlags[w]);
    s[kIdPresetAccess] = access;
    s[kIdPresetOwner] = Text(image.header.owner);
    s[kIdPresetPassword] = Text(image.header.password);
    return s;
}

// The image of the settings (what a property never set holds is the
// image's default).
static void DecodeSettings(const Settings& s, const std::map<uint32_t, FirStored>& fir, int model,
                           PresetImage& image)
{
    int inputs = 0, outputs = 0;
    PresetModelChannels(model, inputs, outputs);
    // Has to come first: the reads below skip settings that are missing or too short, and what
    // they skip keeps the value set here.
    InitPresetImage(image, inputs);
    // Accepts a value of a whole word or, when it is shorter than four bytes, its first byte, then
    // narrows it to the field's type. A missing or empty value changes nothing.
    auto word = [&s](uint32_t id, auto& field) {
        auto it = s.find(id);
        if (it != s.end() && !it->second.empty())
            field = static_cast<std::remove_reference_t<decltype(field)>>(
                it->second.size() >= 4 ? LoadU32(it->second.data()) : it->second[0]);
    };
    auto real = [&s](uint32_t id, float& field) {
        auto it = s.find(id);
        if (it != s.end() && it->second.size() >= 4)
            field = LoadF32(it->second.data());
    };
    // Unlike a missing setting, one that is present but empty clears the field.
    auto text = [&s](uint32_t id, auto& field, std::size_t units) {
        auto it = s.find(id);
        if (it != s.end())
            ToField(field, it->second.data(), it->second.size(), units);
    };
    for (int i = 0; i < inputs; ++i) {
        PresetInput& in = image.inputs[i];
        const uint32_t k = static_cast<uint32_t>(i);
        text(kIdInLabel + k, in.label, 16);
        word(kIdInMute + k, in.mute);
        real(kIdInGain + k, in.gain);
        ReadBlock(s, kIdGeq + k, 132, in.geq, [](auto& r, auto& b) { TransferGeq(r, b); });
        // The amplifier does not keep the spare value of a band, as EncodeSettings writes it as 0.
        // Reading into a copy lets the image's own spare values be put back before the block is
        // taken over.
        PresetPeqBlock peq = in.peq;
        ReadBlock(s, kIdInPeq + k, 296, peq, [](auto& r, auto& b) { TransferPeq(r, b); });
        for (int b = 0; b < kPeqBands; ++b)
            peq.bands[b].spare = in.peq.bands[b].spare;
        in.peq = peq;
        ReadBlock(s, kIdCompressor + k, 32, in.compressor,
                  [](auto& r, auto& b) { TransferCompressor(r, b); });
        ReadDelay(s, kIdInDelay + k, in.delay, nullptr);
    }
    for (int o = 0; o < outputs; ++o) {
        PresetOutput& out = image.outputs[o];
        const uint32_t k = static_cast<uint32_t>(o);
        text(kIdOutLabel + k, out.label, 16);
        word(kIdOutMute + k, out.mute);
        real(kIdOutGain + k, out.gain);
        PresetPeqBlock peq = out.peq;
        ReadBlock(s, kIdOutPeq + k, 296, peq, [](auto& r, auto& b) { TransferPeq(r, b); });
        for (int b = 0; b < kPeqBands; ++b)
            peq.bands[b].spare = out.peq.bands[b].spare;
        out.peq = peq;
        ReadBlock(s, kIdXover + k, 24, out.xover, [](auto& r, auto& b) { TransferXover(r, b); });
        // With a 20-byte block the peak release is not read and keeps the image's default.
        auto lim = s.find(kIdLimiter + k);
        if (lim != s.end() && lim->second.size() >= 24)
            ReadBlock(s, kIdLimiter + k, 24, out.limiter, [](auto& r, auto& b) { TransferLimiter(r, b); });
        else
            ReadBlock(s, kIdLimiter + k, 20, out.limiter,
                      [](auto& r, auto& b) { TransferShortLimiter(r, b); });
        // A long block fills both lines here, and the next call then finds no alignment entry.
        // From generation 7 on this call fills the delay alone and the next one the alignment.
        ReadDelay(s, kIdOutDelay + k, out.delay, &out.drvAlign);
        ReadDelay(s, kIdDrvAlign + k, out.drvAlign, nullptr);
        auto f = fir.find(k);
        // The FIR filters are not properties but lie in the catalogue, by output index from 0. An
        // output with no coefficients keeps the default filter.
        if (f != fir.end() && !f->second.coefficients.empty()) {
            // More coefficients than the image has taps for are cut off, and tapCount gives the
            // number actually copied.
            const std::size_t n = std::min<std::size_t>(f->second.coefficients.size(), kFirTaps);
            for (std::size_t t = 0; t < n; ++t)
                out.fir.taps[t] = f->second.coefficients[t];
            out.fir.tapCount = static_cast<uint16_t>(n);
            out.fir.bypass = f->second.bypass ? 1 : 0;
        }
    }
    PresetTrailer& t = image.trailer;
    ReadBlock(s, kIdMix, 256, t, [](auto& r, auto& b) { TransferMatrix(r, b); });
    uint8_t* modes[] = {&t.inABMode,  &t.inCDMode,  &t.out12Mode, &t.out34Mode,
                        &t.out56Mode, &t.out78Mode, &t.sampleRate};
    for (uint32_t m = 0; m < 7; ++m)
        word(kIdInAbMode + m, *modes[m]);
    word(kIdInMaxLevel, t.inputMaxLevel);
    word(kIdOutMaxLevel, t.outputMaxLevel);
    word(kIdAesAb, t.aesABSource);
    word(kIdAesCd, t.aesCDSource);
    // The old formats store these sources in one byte, so higher bits of a property value are
    // dropped here for all formats.
    t.aesABSource &= 0xFF;
    t.aesCDSource &= 0xFF;
    for (int g = 0; g < inputs / 2; ++g)
        word(kIdGroups + static_cast<uint32_t>(g), t.inputGroups[g]);
    for (int g = 0; g < outputs / 2; ++g)
        word(kIdGroups + static_cast<uint32_t>(inputs / 2 + g), t.outputGroups[g]);
    word(kIdLayout, t.layout);
    auto access = s.find(kIdPresetAccess);
    // The access flags are taken whole or not at all; a shorter value leaves the defaults.
    if (access != s.end() && access->second.size() >= 4 * kAccessWords)
        for (int w = 0; w < kAccessWords; ++w)
            t.accessFlags[w] = LoadU32(&access->second[4 * w]);
    text(kIdPresetOwner, image.header.owner, 16);
    text(kIdPresetPassword, image.header.password, 8);
    // The trailer repeats the header's owner and password, so this must follow the two reads
    // above. Clearing first leaves no old units behind if the copy fields are longer.
    t.ownerCopy = {};
    t.passwordCopy = {};
    std::copy(image.header.owner.begin(), image.header.owner.end(), t.ownerCopy.begin());
    std::copy(image.header.password.begin(), image.header.password.end(), t.passwordCopy.begin());
}

// Returns false for an empty slot, a model without known channels or bytes that do not convert. It
// takes no lock, since OnPresetRequest calls it with m_mutex held, directly and through
// PresetInfoReply. The format comes from the firmware, by the same rule as when the preset was
// packed.
bool Amplifier::DecodeStoredPreset(uint32_t slot, PresetImage& image) const
{
    auto it = m_config.presets.find(slot);
    if (it == m_config.presets.end())
        return false;
    int inputs = 0, outputs = 0;
    if (!PresetModelChannels(m_config.model, inputs, outputs))
        return false;
    ResetPresetImage(image, inputs);
    return ConvertDevicePreset(image, it->second, m_config.model, StoredPresetFormat(m_config.firmware[0]));
}

// Reads properties and filters, changes the configuration and makes the slot current, so m_mutex
// must be held. An earlier preset in the slot is replaced, both its bytes and its information.
void Amplifier::StoreSettingsAsPreset(uint32_t slot, const std::u16string& name,
                                      const std::u16string& description)
{
    auto image = std::make_unique<PresetImage>();
    DecodeSettings(m_props, m_catalogue.fir, m_config.model, *image);
    ToField(image->header.label, name, 24);
    ToField(image->header.description, description, 24);
    // Set before packing, so that the stored bytes and the information below carry the same time.
    image->header.timestamp = FileTimeNow();
    m_config.presets[slot] =
        PackStoredPreset(*image, m_config.model, StoredPresetFormat(m_config.firmware[0]));
    // The information keeps the texts whole (the image only has room for
    // 24 characters of each).
    Config::PresetInfo& info = m_config.presetInfo[slot];
    info.name = name;
    info.description = description;
    // Owner and password come from the present settings through the image, not from the save
    // request.
    info.owner = FromField(image->header.owner);
    info.password = FromField(image->header.password);
    info.timestamp = image->header.timestamp;
    SetCurrentPreset(slot, name);
}

// Stores and reports just the values that differ, comparing the encoded bytes, so a second recall
// of the same preset reports nothing unless a setting was changed in between.
void Amplifier::ApplyPresetSettings(const PresetImage& image, bool muteOutputs)
{
    auto defaults = std::make_unique<PresetImage>();
    int inputs = 0, outputs = 0;
    PresetModelChannels(m_config.model, inputs, outputs);
    InitPresetImage(*defaults, inputs);
    Settings wanted = EncodeSettings(image, m_config.model, m_config.generation);
    // Replaces the mutes before the comparison, so an output that is already muted is not
    // reported, and the image itself keeps its own mutes.
    if (muteOutputs)
        for (int o = 0; o < outputs; ++o)
            wanted[kIdOutMute + static_cast<uint32_t>(o)] = U32(1);
    // Made with the same model and generation as wanted and therefore with the same ids, which is
    // why at() below finds every id.
    const Settings initial = EncodeSettings(*defaults, m_config.model, m_config.generation);
    for (auto& [id, bytes] : wanted) {
        // A value never set holds what the amplifier starts with.
        auto it = m_props.find(id);
        // A setting missing from the store and equal to the default stays missing; no entry is
        // made for it.
        if ((it != m_props.end() ? it->second : initial.at(id)) == bytes)
            continue;
        m_props[id] = bytes;
        MarkChanged(id, 0);
    }
    // Filters are replaced without a comparison and without MarkChanged, as they have no property
    // id here. The tap count is limited first, so the copy stays inside the taps array.
    for (int o = 0; o < outputs; ++o) {
        const PresetFirBlock& f = image.outputs[o].fir;
        const std::size_t n = std::min<std::size_t>(f.tapCount, kFirTaps);
        FirStored& stored = m_catalogue.fir[static_cast<uint32_t>(o)];
        stored.coefficients.assign(f.taps.begin(), f.taps.begin() + static_cast<long>(n));
        stored.bypass = f.bypass != 0;
    }
}

// Sets the slot number and its name as two properties and reports each one just when its bytes
// differ. Recalling the current preset under the same name therefore reports neither.
void Amplifier::SetCurrentPreset(uint32_t slot, const std::u16string& name)
{
    for (auto [id, bytes] : {std::pair{uint32_t{kIdCurrentPreset}, U32(slot)},
                             std::pair{uint32_t{kPropPresetName}, Text(name)}}) {
        Bytes& now = m_props[id];
        if (now != bytes) {
            now = bytes;
            MarkChanged(id, 0);
        }
    }
}

std::vector<uint8_t> Amplifier::PresetInfoReply(uint32_t slot) const
{
    Config::PresetInfo info;
    auto known = m_config.presetInfo.find(slot);
    // What was remembered comes first because it has the full texts. The stored image serves slots
    // that have bytes but no remembered information, with texts as short as the image's fields.
    if (known != m_config.presetInfo.end()) {
        info = known->second;
    } else {
        auto image = std::make_unique<PresetImage>();
        if (DecodeStoredPreset(slot, *image)) {
            info.name = FromField(image->header.label);
            info.description = FromField(image->header.description);
            info.owner = FromField(image->header.owner);
            info.password = FromField(image->header.password);
            info.timestamp = image->header.timestamp;
        }
    }
    // Leaves at least one zero unit at the end of a field, as the reply starts out zeroed: a field
    // of 32 units takes 31 characters and cuts the rest.
    auto text = [](Bytes& reply, size_t offset, const std::u16string& s, size_t units) {
        for (size_t i = 0; i < s.size() && i + 1 < units; ++i)
            StoreU16(&reply[offset + 2 * i], s[i]);
    };
    // Firmware before 1.5: name and description in fields of 256 units.
    if ((m_config.firmware[0] & 0x7FFFFF00) <= 0x0104FFFF) {
        // The test ignores the top bit and the lowest byte of the version, so 0x01040200 comes
        // here and 0x01050000 does not. Owner, password and time have no place in this reply.
        Bytes reply(kOldInfoBytes, 0);
        text(reply, 0, info.name, 256);
        text(reply, 512, info.description, 256);
        return reply;
    }
    // The fields follow each other without gaps: name to byte 63, description to 319, owner to
    // 351, password to 367 and the time to 375. The last 8 bytes stay 0.
    Bytes reply(kInfoBytes, 0);
    text(reply, 0, info.name, 32);
    text(reply, 64, info.description, 128);
    text(reply, 320, info.owner, 16);
    text(reply, 352, info.password, 8);
    StoreU64(&reply[368], info.timestamp);
    return reply;
}

// Returns false for a command that is not about presets and true for one that was dealt with, even
// if it failed. The status is written on failure alone, so the caller's value stands after a
// success.
bool Amplifier::OnPresetRequest(const Request& req, uint32_t& status, std::vector<uint8_t>& reply)
{
    const uint8_t* a = req.args;
    const uint32_t n = req.argLength;
    if (req.code != kCmdRecallPreset && req.code != kCmdRecallMutePreset && req.code != kCmdPresetInfo &&
        req.code != kCmdSavePreset && req.code != kCmdDeletePreset)
        return false;
    // Held to the end of the request. The helpers called below use the properties, presets and
    // catalogue without locking, and must not lock this mutex again.
    std::lock_guard<std::mutex> lock(m_mutex);
    CatalogueLog& log = m_catalogue;
    // The length alone tells the layouts apart. 392 bytes are the slot, 4 reserved, 64 of name and
    // 320 of description; 1028 are the slot and two texts of 512. Any other length is refused
    // before something is logged or stored.
    if (req.code == kCmdSavePreset) {
        // Two layouts: 32 + 160 units after 4 reserved bytes, or 256 + 256.
        if (n == 452 - 60)
            log.saves.push_back({LoadU32(a), Units(a + 8, 32), Units(a + 72, 160), n + 60});
        else if (n == 1088 - 60)
            log.saves.push_back({LoadU32(a), Units(a + 4, 256), Units(a + 516, 256), n + 60});
        else {
            status = kDeviceBadArgCount;
            return true;
        }
        // Refers into the log's list, which is fine as long as StoreSettingsAsPreset adds no entry
        // to it.
        const PresetSaveReceived& save = log.saves.back();
        StoreSettingsAsPreset(save.slot, save.name, save.description);
        return true;
    }
    // The remaining commands need just the slot number, and further bytes are ignored.
    if (n < 4) {
        status = kDeviceBadArgCount;
        return true;
    }
    const uint32_t slot = LoadU32(a);
    switch (req.code) {
    case kCmdRecallPreset:
    case kCmdRecallMutePreset: {
        // An empty slot, or one whose bytes do not decode, cannot be recalled.
        auto image = std::make_unique<PresetImage>();
        if (m_config.presets.count(slot) == 0 || !DecodeStoredPreset(slot, *image)) {
            status = kDeviceSetupError;
            return true;
        }
        // Reached after the image has decoded completely, so a failed recall is not logged and
        // leaves the settings as they were.
        log.recalls.push_back({slot, req.code == kCmdRecallMutePreset});
        ApplyPresetSettings(*image, req.code == kCmdRecallMutePreset);
        auto info = m_config.presetInfo.find(slot);
        // The remembered name is preferred, since the label in the image may have been cut to 24
        // units.
        SetCurrentPreset(slot, info != m_config.presetInfo.end() ? info->second.name
                                                                 : FromField(image->header.label));
        return true;
    }
    case kCmdDeletePreset:
        // Deleting an empty slot is logged and succeeds as well, as erasing a missing key does
        // nothing.
        log.deletes.push_back(slot);
        m_config.presets.erase(slot);
        m_config.presetInfo.erase(slot);
        // The settings stay; they are no stored preset any more.
        if (auto it = m_props.find(kIdCurrentPreset);
            it != m_props.end() && it->second.size() >= 4 && LoadU32(it->second.data()) == slot) {
            m_props[kIdCurrentPreset] = U32(kNoPreset);
            MarkChanged(kIdCurrentPreset, 0);
        }
        return true;
    case kCmdPresetInfo:
        // The stored bytes decide whether a slot is in use, not the remembered information.
        if (m_config.presets.count(slot) == 0) {
            status = kDeviceSetupError;  // an empty slot
            return true;
        }
        reply = PresetInfoReply(slot);
        return true;
    default: return false;
    }
}

// Makes the presets from the count alone, so the same arguments give the same settings and times.
// Each preset is packed in the firmware's own format, as a saved one is. An unknown model or a
// count of 0 gives an empty map.
std::map<uint32_t, std::vector<uint8_t>> SamplePresets(int model, uint32_t firmware, int count)
{
    std::map<uint32_t, std::vector<uint8_t>> presets;
    int inputs = 0, outputs = 0;
    if (!PresetModelChannels(model, inputs, outputs))
        return presets;
    for (int k = 0; k < count; ++k) {
        auto image = std::make_unique<PresetImage>();
        InitPresetImage(*image, inputs);
        char name[24];
        std::snprintf(name, sizeof name, "Stored %d", k + 1);
        ToField(image->header.label, std::u16string(name, name + std::strlen(name)), 24);
        ToField(image->header.description, u"Sample preset", 24);
        ToField(image->header.owner, u"ampsim", 16);
        // The presets lie one hour apart: 36000000000 steps of 100 nanoseconds are 3600 seconds.
        image->header.timestamp = 133800000000000000ull + static_cast<uint64_t>(k) * 36000000000ull;
        const float step = static_cast<float>(k + 1);
        // Turns decibels into a linear factor. The first preset's input 0 is at -2 dB, about
        // 0.794, and each further input is 1 dB lower.
        for (int i = 0; i < inputs; ++i)
            image->inputs[i].gain = std::pow(10.0f, -(2.0f * step + static_cast<float>(i)) / 20.0f);
        for (int o = 0; o < outputs; ++o) {
            PresetOutput& out = image->outputs[o];
            // The first preset's output 0 is at -1 dB, about 0.891, and each further output is
            // half a decibel lower.
            out.gain = std::pow(10.0f, -(step + 0.5f * static_cast<float>(o)) / 20.0f);
            out.delay.bypass = 0;
            out.delay.unit = 5;
            // Differs by preset and output, so mixed-up slots or channels show: output index 3 of
            // the second preset gets 3.0 + 0.75 = 3.75.
            out.delay.distance = 1.5f * step + 0.25f * static_cast<float>(o);
            out.peq.bands[0].bypass = 0;
            out.peq.bands[0].frequency = 100.0f * step;
            out.peq.bands[0].gain = 2.0f + step;
        }
        // The upper half counts tens of presets from 1 and the lower half is the place within the
        // ten. k = 0 gives 0x00010000 and k = 12 gives 0x00020002.
        const uint32_t slot = static_cast<uint32_t>(1 + k / 10) << 16 | static_cast<uint32_t>(k % 10);
        presets[slot] = PackStoredPreset(*image, model, StoredPresetFormat(firmware));
    }
    return presets;
}

}  // namespace ampsim
