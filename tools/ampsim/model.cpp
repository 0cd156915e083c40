/*
 * Builds the simulated amplifier's property values and converts them between byte layouts.
 * StartProperties fills the first store. GroupedIds widens the id of a set-property to its channel
 * group, and StoreSetting puts humidity, limiter and delay values into the form the generation
 * keeps before handing them to a callback. ReportBytes turns the humidity back into an integer for
 * the oldest generations. MeterReading and PlausibleReductions fill different fields of the same
 * meter record, whose size MeterRecordBytes gives. Nothing here holds state or takes a lock:
 * store, random generator and buffers come from the caller.
 */
#include "tools/ampsim/model.h"

#include "protocol/accessflags.h"
#include "protocol/packet.h"
#include "protocol/peer.h"
#include "protocol/propmap.h"
#include "protocol/setproperty.h"

namespace ampsim {

using namespace IComm;

std::vector<uint8_t> U32Bytes(uint32_t v)
{
    std::vector<uint8_t> b(4);
    StoreU32(b.data(), v);
    return b;
}

std::vector<uint8_t> FloatBytes(float f)
{
    std::vector<uint8_t> b(4);
    StoreF32(b.data(), f);
    return b;
}

std::vector<uint8_t> TextBytes(const std::u16string& text)
{
    // Two bytes per UTF-16 unit and no closing zero, so an empty text becomes an empty value.
    std::vector<uint8_t> b(text.size() * 2);
    for (size_t i = 0; i < text.size(); ++i)
        StoreU16(&b[2 * i], static_cast<uint16_t>(text[i]));
    return b;
}

bool IsMeterId(uint32_t id)
{
    // The first range is the one MeterRecordBytes splits into input, compressor, compressor output
    // and output records. 0x1000 and 0x1001 count as meters too, but get a record size of 0 there.
    return (id >= 0x20D2 && id <= 0x20E5) || id == 0x1000 || id == 0x1001;
}

namespace {

// Parameter blocks whose layout depends on the protocol generation (the
// program sends them by firmware version; the amplifier keeps what they
// set and reports it in its own generation's layout).
constexpr uint32_t kLimiterFirst = kIdLimiterOut1, kLimiterLast = kIdLimiterOut1 + 7;
constexpr uint32_t kInDelayFirst = kIdDelayInA, kInDelayLast = kIdDelayInA + 3;
constexpr uint32_t kOutDelayFirst = kIdDelayOut1, kOutDelayLast = kIdDelayOut1 + 7;
constexpr uint32_t kDrvAlignFirst = kIdDrvAlignOut1, kDrvAlignLast = kIdDrvAlignOut1 + 7;
constexpr size_t kShortLimiter = kShortLimiterBlockSize, kLongLimiter = kLongLimiterBlockSize;
constexpr size_t kShortDelay = kShortDelayBlockSize, kLongDelay = kLongDelayBlockSize;
// Used from generation 8 on when a short limiter block arrives and no long block is stored to take
// the release from.
constexpr float kDefaultPeakRelease = 32.0f;

bool In(uint32_t id, uint32_t first, uint32_t last)
{
    return id >= first && id <= last;
}

}  // namespace

StoredDelay ShortDelayLine(const std::vector<uint8_t>& b)
{
    StoredDelay l;
    // The size check guards the fixed offsets below; a block that is too short, or a missing value
    // passed as an empty vector, gives bypass 0 and distance 0.
    if (b.size() >= kShortDelayBlockSize) {
        l.bypass = LoadU32(&b[0]);
        l.distance = LoadF32(&b[8]);
    }
    return l;
}

std::vector<uint8_t> ShortDelayBlock(const StoredDelay& l)
{
    std::vector<uint8_t> b(kShortDelayBlockSize, 0);
    StoreU32(&b[0], l.bypass);
    // The same 5 that ReadDelay in presets.cpp puts into a delay's unit field. StoredDelay has no
    // unit, so a different unit in a received block is not kept.
    StoreU16(&b[4], 5);
    StoreF32(&b[8], l.distance);
    return b;
}

StoredDelay LongDelayLine(const std::vector<uint8_t>& b, int line)
{
    StoredDelay l;
    if (b.size() >= kLongDelayBlockSize) {
        // The two lines are interleaved: bypass words at 12 and 16, distances at 20 and 24. The
        // line number must be 0 or 1, as it is not checked.
        l.bypass = LoadU32(&b[12 + 4 * line]);
        l.distance = LoadF32(&b[20 + 4 * line]);
    }
    return l;
}

std::vector<uint8_t> LongDelayBlock(const StoredDelay& line0, const StoredDelay* line1)
{
    std::vector<uint8_t> b(kLongDelayBlockSize, 0);
    StoreU32(&b[0], 1);
    StoreU32(&b[4], line1 ? 1 : 0);
    StoreU16(&b[8], 5);
    StoreU16(&b[10], line1 ? 5 : 0);
    StoreU32(&b[12], line0.bypass);
    StoreF32(&b[20], line0.distance);
    if (line1) {
        StoreU32(&b[16], line1->bypass);
        StoreF32(&b[24], line1->distance);
    }
    return b;
}

// A size of 0 means the generation has no such record. For the output id 0x20DE the sizes are 16
// bytes in generation 3, 28 in generation 5 and 32 in generation 7.
size_t MeterRecordBytes(uint32_t id, uint8_t generation)
{
    const bool newest = generation >= 7;
    const bool oldest = generation <= 3;
    if (id >= 0x20D2 && id <= 0x20D5)  // input: peak; newest also peak hold and mean square
        return newest ? 12 : 4;
    if (id >= 0x20D6 && id <= 0x20D9)  // compressor
        return newest || oldest ? 12 : 28;
    if (id >= 0x20DA && id <= 0x20DD)  // compressor output: folded into the compressor's later
        return newest ? 0 : 12;
    if (id >= 0x20DE && id <= 0x20E5)  // output
        return newest ? 32 : oldest ? 16 : 28;
    return 0;
}

PropertyStore StartProperties(const Config& config)
{
    PropertyStore props;
    const uint32_t firmwareIds[] = {kPropFirmwareArm, kPropFirmwareDsp0, kPropFirmwareDsp1, kPropFirmwareFpga,
                                    kPropFirmwareFront};
    // Pairs the ids with config.firmware by position, so both must keep the same order. Entry 0 is
    // also the one presets.cpp reads to choose the preset format.
    for (int i = 0; i < 5; ++i)
        props[firmwareIds[i]] = U32Bytes(config.firmware[static_cast<size_t>(i)]);
    props[kPropMac] = std::vector<uint8_t>(config.mac.begin(), config.mac.end());
    props[kPropSubnetMask] = U32Bytes(config.subnetMask);
    props[kPropGateway] = U32Bytes(config.gateway);
    props[kPropAutoIp] = U32Bytes(config.autoIp ? 1 : 0);
    props[kPropTemperature] = FloatBytes(config.temperature);
    props[kPropHumidity] = FloatBytes(config.humidity);
    // Must equal kNoPreset in presets.cpp, which deleting the current preset writes back.
    props[kPropCurrentPreset] = U32Bytes(0xFFFFFFFF);  // no stored preset
    props[kPropPresetName] = TextBytes(u"Default");
    for (uint32_t c = 0; c < 10; ++c)
        props[kPropCategoryName + c] = TextBytes(u"Category " + std::u16string(1, u'0' + c));
    props[kPropDataChangePeriod] = U32Bytes(0);
    if (config.deviceAccess.empty()) {
        DeviceAccessFlags access;
        access.flags = 0x06;  // mute and recall allowed
        access.modify[0] = 0xFFFF;
        access.erase[0] = 0xFFFF;
        props[kPropDeviceAccess] = EncodeDeviceAccess(access);
    } else {
        props[kPropDeviceAccess] = config.deviceAccess;
    }
    props[kPropPresetAccess] =
        config.presetAccess.empty() ? std::vector<uint8_t>(kPresetAccessBlockSize, 0) : config.presetAccess;
    props[0x0002] = TextBytes(u"Simulated");
    // Gains of 1.0 and mutes of 0 are set for four inputs and eight outputs whatever the model,
    // using the ids that presets.cpp lists as gains and mutes.
    for (uint32_t i = 0; i < 4; ++i) {
        props[0x2060 + i] = FloatBytes(1.0f);
        props[0x2064 + i] = U32Bytes(0);
    }
    for (uint32_t j = 0; j < 8; ++j) {
        props[0x2074 + j] = FloatBytes(1.0f);
        props[0x2068 + j] = U32Bytes(0);
    }
    return props;
}

// Falls back to the id alone when it is no grouped property, its channel lies beyond the model's
// channels or no group holds the channel. With firstId 0x2060, channel 0 and a group mask of 0x5,
// the result is 0x2060 and 0x2062.
std::vector<uint32_t> GroupedIds(const PropertyStore& props, int model, uint32_t id)
{
    PropertyGroup block;
    // The mix (output function 0) is never widened by channel groups.
    if (!GetPropertyGroup(id, block) || (!block.input && block.function == 0))
        return {id};
    const int inputs = InputCount(model);
    const int outputs = OutputCount(model);
    const int channels = block.input ? inputs : outputs;
    if (block.channel >= channels)
        return {id};
    // The group properties: the input groups first, then the output groups.
    const uint32_t firstGroup = block.input ? 0x5000u : 0x5000u + static_cast<uint32_t>(inputs / 2);
    // There is one group property per pair of channels. With four inputs the input groups are
    // 0x5000 and 0x5001, and the output groups start at 0x5002.
    const int groups = block.input ? inputs / 2 : outputs / 2;
    for (int g = 0; g < groups; ++g) {
        const auto it = props.find(firstGroup + static_cast<uint32_t>(g));
        // A group that was not set, or whose value is shorter than a word, counts as holding no
        // channel.
        if (it == props.end() || it->second.size() < 4)
            continue;
        const uint32_t mask = LoadU32(it->second.data());
        if (!(mask & (1u << block.channel)))
            continue;
        // The first group that holds the channel decides and later ones are not looked at. Mask
        // bits beyond the model's channels are ignored.
        std::vector<uint32_t> ids;
        for (int c = 0; c < channels; ++c)
            if (mask & (1u << c))
                ids.push_back(block.firstId + static_cast<uint32_t>(c));
        return ids;
    }
    return {id};
}

// Tries humidity, limiter and delay in turn. Blocks are recognised by id and exact size together,
// so a limiter or delay id with a value of another size returns false.
bool StoreSetting(uint8_t generation, uint32_t id, uint32_t type, const std::vector<uint8_t>& value,
                  const PropertyStore& props,
                  const std::function<void(uint32_t, std::vector<uint8_t>)>& store)
{
    const uint8_t g = generation;
    // Returns a copy, so the bytes do not depend on the map staying unchanged while the callback
    // stores. A missing id gives an empty vector, which the size checks below treat as nothing
    // stored.
    auto stored = [&](uint32_t key) {
        auto it = props.find(key);
        return it == props.end() ? std::vector<uint8_t>() : it->second;
    };
    // Type 2 carries a signed integer, so 45 is stored as 45.0f; other types are taken as float
    // bits already.
    if (id == kPropHumidity && value.size() >= 4) {
        // Kept as a float whatever the firmware sent (an integer before 1.2.1).
        store(id, FloatBytes(type == 2 ? static_cast<float>(static_cast<int32_t>(LoadU32(value.data())))
                                       : LoadF32(value.data())));
        return true;
    }
    if (In(id, kLimiterFirst, kLimiterLast) &&
        (value.size() == kShortLimiter || value.size() == kLongLimiter)) {
        // From generation 8 on the block carries the peak release too; a
        // short block leaves the one the amplifier has.
        std::vector<uint8_t> block(value.begin(), value.begin() + kShortLimiter);
        if (g >= 8) {
            const std::vector<uint8_t> old = stored(id);
            float release = kDefaultPeakRelease;
            if (value.size() == kLongLimiter)
                release = LoadF32(&value[20]);
            else if (old.size() >= kLongLimiter)
                release = LoadF32(&old[20]);
            block.resize(kLongLimiter);
            StoreF32(&block[20], release);
        }
        store(id, std::move(block));
        return true;
    }
    const bool shortBlock = value.size() == kShortDelay, longBlock = value.size() == kLongDelay;
    if (!shortBlock && !longBlock)
        return false;
    if (In(id, kInDelayFirst, kInDelayLast)) {
        const StoredDelay line = shortBlock ? ShortDelayLine(value) : LongDelayLine(value, 0);
        store(id, g >= 7 ? ShortDelayBlock(line) : LongDelayBlock(line, nullptr));
        return true;
    }
    if (In(id, kOutDelayFirst, kOutDelayLast) || In(id, kDrvAlignFirst, kDrvAlignLast)) {
        // An output's delay and its driver alignment: two ids from
        // generation 7 on, one block of two lines before.
        const uint32_t k = In(id, kOutDelayFirst, kOutDelayLast) ? id - kOutDelayFirst : id - kDrvAlignFirst;
        const uint32_t delayId = kOutDelayFirst + k, alignId = kDrvAlignFirst + k;
        const std::vector<uint8_t> oldDelay = stored(delayId), oldAlign = stored(alignId);
        // The old layout is told by its size, not by the generation. A long block under the delay
        // id holds both lines, which is why the alignment below also tests oldDelay before it
        // looks at its own id.
        StoredDelay delay =
            oldDelay.size() >= kLongDelay ? LongDelayLine(oldDelay, 0) : ShortDelayLine(oldDelay);
        StoredDelay align =
            oldDelay.size() >= kLongDelay ? LongDelayLine(oldDelay, 1) : ShortDelayLine(oldAlign);
        // These flags matter from generation 7 on, where a line that was not sent must not be
        // stored again under its own id.
        bool delayChanged = false, alignChanged = false;
        if (longBlock) {
            delay = LongDelayLine(value, 0);
            align = LongDelayLine(value, 1);
            delayChanged = alignChanged = true;
        } else if (id == delayId) {
            delay = ShortDelayLine(value);
            delayChanged = true;
        } else {
            align = ShortDelayLine(value);
            alignChanged = true;
        }
        if (g >= 7) {
            if (delayChanged)
                store(delayId, ShortDelayBlock(delay));
            if (alignChanged)
                store(alignId, ShortDelayBlock(align));
        } else {
            // The single block is rewritten whole, so a short block for one line keeps the other
            // line's old values. It goes under the delay id even when the request named the
            // alignment id.
            store(delayId, LongDelayBlock(delay, &align));
        }
        return true;
    }
    return false;
}

// The result refers to either stored or scratch, so it is valid no longer than those two are, and
// a later call with the same scratch may overwrite it.
const std::vector<uint8_t>& ReportBytes(uint8_t generation, uint32_t id, const std::vector<uint8_t>& stored,
                                        std::vector<uint8_t>& scratch)
{
    const std::vector<uint8_t>& v = stored;
    // The oldest generation reports the humidity as an integer.
    if (id == kPropHumidity && generation <= 3 && v.size() >= 4) {
        // The cast cuts towards zero, so a stored 45.7 is reported as 45.
        scratch = U32Bytes(static_cast<uint32_t>(static_cast<int32_t>(LoadF32(v.data()))));
        return scratch;
    }
    return v;
}

void MeterReading(uint32_t id, uint8_t generation, std::mt19937& rng, std::vector<uint8_t>& v)
{
    // Levels are linear with full scale 2^23; a mean square is the square
    // of a level.
    constexpr float kFullScale = 8388608.0f;
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    const float peak = kFullScale * unit(rng);
    // Lies between the peak and full scale: a peak at half scale and a draw of 0.5 give a hold at
    // three quarters.
    const float hold = peak + (kFullScale - peak) * unit(rng);
    const float rms = peak * (0.3f + 0.7f * unit(rng));
    const float rmsOut = rms * (0.5f + 0.5f * unit(rng));
    const bool newest = generation >= 7;
    // Counts in floats, not bytes, and drops a field that does not fit the record. Field 2 is
    // bytes 8 to 11, which just fits a 12-byte record.
    auto put = [&v](size_t field, float f) {
        if (4 * field + 4 <= v.size())
            StoreF32(&v[4 * field], f);
    };
    if (id >= 0x20D2 && id <= 0x20D5) {  // input: peak; newest also peak hold and mean square
        put(0, peak);
        if (newest) {
            put(1, hold);
            put(2, rms * rms);
        }
    } else if (id >= 0x20D6 && id <= 0x20D9) {  // compressor: input (newest also output) mean square
        if (newest) {
            put(0, rms * rms);
            put(1, rmsOut * rmsOut);
        } else {
            put(2, rms * rms);
        }
    } else if (id >= 0x20DA && id <= 0x20DD) {  // compressor output: its mean square
        put(2, rmsOut * rmsOut);
    } else if (id >= 0x20DE && id <= 0x20E5) {  // output: peak; newest also peak hold and mean square
        if (newest) {
            // Fields 5 to 7 are bytes 20 to 31, the end of the 32-byte record; bytes 4 and 16 are
            // left for PlausibleReductions.
            put(5, peak);
            put(6, hold);
            put(7, rms * rms);
        } else {
            put(0, peak);
        }
    }
}

// Gain reductions are factors up to 1 (no reduction) and the peak limiter
// flag is 0 or 1, in the record layout of the amplifier's generation.
void PlausibleReductions(uint32_t id, uint8_t generation, std::mt19937& rng, std::vector<uint8_t>& v)
{
    std::uniform_real_distribution<float> factor(0.05f, 1.0f);
    const bool newest = generation >= 7;
    // Takes a byte offset, unlike the field index in MeterReading. In the oldest generations'
    // records of 12 and 16 bytes, offset 20 does not fit and the reduction is left out.
    auto put = [&v](size_t at, float f) {
        if (at + 4 <= v.size())
            StoreF32(&v[at], f);
    };
    auto flag = [&v](size_t at, uint32_t on) {
        if (at + 4 <= v.size())
            StoreU32(&v[at], on);
    };
    if (id >= 0x20D6 && id <= 0x20D9) {  // compressor
        put(newest ? 8 : 20, factor(rng));
    } else if (id >= 0x20DE && id <= 0x20E5) {  // output: limiter reduction and peak flag
        const float f = factor(rng);
        put(newest ? 4 : 20, f);
        // The flag follows the reduction just drawn: a factor of 0.4 sets it, 0.5 does not.
        flag(newest ? 16 : 12, f < 0.5f ? 1u : 0u);
    }
}

}  // namespace ampsim
