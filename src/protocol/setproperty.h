// Set-property requests and the value encodings they carry.
//
// Every change of an amplifier parameter travels as one set-property
// request: the property id, a wire type and the value in the encoding of
// that type. Simple parameters carry one number or one text; the
// signal-processing functions carry their whole parameter set as one
// fixed-size block, so a change of any field resends the whole function.
//
// The value structs below hold the tree's values as they are (units of the
// tree); the encoders turn them into the blocks' bytes. Which tree
// properties fill them is the change dispatch's business.
#pragma once

#include "protocol/command.h"

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace IComm {

// Wire types, and the template argument of SetProperty.
enum class PropertyTypeId : uint32_t {
    Int8 = 0,
    U32 = 2,
    Float = 4,
    Text = 6,
    Geq = 32775,
    Peq = 32776,
    Xover = 32777,
    Meters = 32782,      // 32781 for firmware before 1.3
    Compressor = 32784,  // 32783 for firmware before 1.3
    Mix = 32786,         // 32785 for firmware before 1.3
    DeviceAccess = 36864,
    PresetAccess = 36865,
};

constexpr uint32_t kCmdSetProperty = 0x02000002;
constexpr uint32_t kWireDelay = 32780;
constexpr uint32_t kWireLimiter = 32785;

// Value sizes in bytes.
constexpr size_t kGeqBlockSize = 132;
constexpr size_t kPeqBlockSize = 296;
constexpr size_t kXoverBlockSize = 24;
constexpr size_t kMetersBlockSize = 12;
constexpr size_t kCompressorBlockSize = 32;
constexpr size_t kMixBlockSize = 256;
constexpr size_t kDeviceAccessBlockSize = 72;
constexpr size_t kDeviceAccessSentSize = 68;  // the rest of the sent value is 0
constexpr size_t kPresetAccessBlockSize = 104;
constexpr size_t kShortDelayBlockSize = 24;
constexpr size_t kLongDelayBlockSize = 52;
constexpr size_t kShortLimiterBlockSize = 20;
constexpr size_t kLongLimiterBlockSize = 24;

constexpr int kGeqBands = 30;
constexpr int kPeqBands = 12;
constexpr int kPeqTypes = 16;
constexpr int kMixInputs = 4;
constexpr int kMixOutputs = 8;

using Block = std::vector<uint8_t>;

// ---- device property ids of the encoded parameters ----
enum : uint32_t {
    kIdGainInA = 0x2060,    // .. 0x2063
    kIdGainOut1 = 0x2074,   // .. 0x207B
    kIdMuteFirst = 0x2064,  // .. 0x206F (inputs, then outputs)
    kIdLocate = 0xF6,
    kIdBacklight = 0x207E,
    kIdContrast = 0x2163,
    kIdTemperature = 0x207C,
    kIdHumidity = 0x207D,
    kIdLayout = 0x6100,
    kIdGeqInA = 0x208D,     // .. 0x2090
    kIdPeqInA = 0x2091,     // .. 0x2094
    kIdPeqOut1 = 0x2095,    // .. 0x209C
    kIdXoverOut1 = 0x209D,  // .. 0x20A4
    kIdMix = 0x20A5,
    kIdDelayInA = 0x20A6,     // .. 0x20A9
    kIdDelayOut1 = 0x20AA,    // .. 0x20B1
    kIdMetersFirst = 0x20B2,  // .. 0x20BD
    kIdMetersCount = 12,
    kIdCompressorInA = 0x20BE,  // .. 0x20C1
    kIdLimiterOut1 = 0x20C2,    // .. 0x20C9
    kIdDrvAlignOut1 = 0x215B,   // .. 0x2162
    kIdSnmpTraps = 27,
    kIdDataChangePeriod = 29,
};

// ---- firmware thresholds (the version word with bit 31 cleared) ----
inline uint32_t PlainFirmware(uint32_t version)
{
    return version & 0x7FFFFFFF;
}
// Firmware from 1.5: short delay blocks, the LCD contrast is settable.
inline bool UsesShortDelayBlock(uint32_t version)
{
    return PlainFirmware(version) > 0x0104FFFF;
}
inline bool ContrastSettable(uint32_t version)
{
    return PlainFirmware(version) > 0x0104FFFF;
}
// Firmware from 1.6: the limiter block carries the peak release.
inline bool UsesLongLimiterBlock(uint32_t version)
{
    return PlainFirmware(version) > 0x0105FFFF;
}
// Humidity is a float from firmware 1.2.1 on, an integer before.
inline PropertyTypeId HumidityWireType(uint32_t version)
{
    return PlainFirmware(version) <= 0x010200FF ? PropertyTypeId::U32 : PropertyTypeId::Float;
}

// ---- simple values ----
// The linear factor of a gain in dB, negated for reversed polarity.
float GainFactor(double gainDb, bool reverse);
// "Max level" index as the device counts it: (v + 3) mod 4.
uint8_t MaxLevelCode(int64_t v);
// An 8-bit display setting sign-extended to the u32 sent.
inline uint32_t SignExtend8(int64_t v)
{
    return static_cast<uint32_t>(static_cast<int32_t>(static_cast<int8_t>(v)));
}
// Text as UTF-16 units and one NUL unit.
Block TextValue(const std::u16string& text);

// Equaliser band type: tree enumeration index <-> device code. Indexes
// 9..11 and 12..14 change places; false for a value outside 0..15.
bool PeqTypeToCode(int64_t index, uint8_t& code);
bool PeqCodeToType(int64_t code, int& index);

// ---- blocks ----
struct GeqValues {
    bool enable = true;
    int64_t mode = 0;
    std::array<float, kGeqBands> bands{};
};
Block EncodeGeq(const GeqValues& v);

struct PeqBandValues {
    bool enable = true;
    int64_t type = 0;  // enumeration index
    float frequency = 1000.0f;
    float gain = 0.0f;
    float q = 1.0f;
};
struct PeqValues {
    bool enable = true;
    std::array<PeqBandValues, kPeqBands> bands{};
};
// A band whose type index is outside the table keeps the code 0.
Block EncodePeq(const PeqValues& v);

struct XoverSide {
    bool enable = true;
    int64_t type = 0;
    float frequency = 0.0f;
};
struct XoverValues {
    XoverSide highPass;
    XoverSide lowPass;
};
Block EncodeXover(const XoverValues& v);

struct MetersValues {
    int64_t fallback = 0;
    float peakHold = 0.0f;
};
Block EncodeMeters(const MetersValues& v);

struct CompressorValues {
    bool enable = true;
    int64_t softKnee = 0;
    float threshold = 0.0f;
    float makeUp = 0.0f;
    float ratio = 1.0f;
    float attack = 0.0f;
    float release = 0.0f;
    int64_t sideChain = 0;
};
Block EncodeCompressor(const CompressorValues& v);

// route[i][o] / level[i][o]: input i (In A..In D) in output o (Out 1..Out 8).
struct MixValues {
    std::array<std::array<bool, kMixOutputs>, kMixInputs> route{};
    std::array<std::array<float, kMixOutputs>, kMixInputs> level{};
};
Block EncodeMix(const MixValues& v);

struct DelayLine {
    bool enable = true;
    float distance = 0.0f;
};
// Firmware from 1.5: one line per id.
Block EncodeShortDelay(const DelayLine& line);
// Firmware before 1.5: an input uses line 0 only; an output carries its
// delay in line 0 and its driver alignment in line 1.
Block EncodeLongDelayInput(const DelayLine& delay);
Block EncodeLongDelayOutput(const DelayLine& delay, const DelayLine& driverAlignment);

struct LimiterValues {
    float rmsThreshold = 0.0f;
    float peakThreshold = 0.0f;
    float attack = 0.0f;
    float release = 0.0f;
    float peakRelease = 0.0f;  // only in the long block
};
// The short block up to firmware 1.5.x, the long one from 1.6.
Block EncodeLimiter(const LimiterValues& v, uint32_t firmwareVersion);

// ---- commands ----

// Reply time-out a set-property request gets: 50 ms for the blocks, the
// channel gains and the display settings, 300 ms otherwise.
uint32_t SetPropertyReplyTimeout(PropertyTypeId type, uint32_t propertyId);

// Writes one set-property request: property id, wire type, value bytes
// (zero-padded to `valueSize`).
PacketPtr BuildSetPropertyRequest(const DeviceCommand& cmd, uint32_t wireType, const Block& value,
                                  size_t valueSize);

// One set-property request of type T. The property id is the queue key;
// the value is held as its encoded bytes. Nothing is read from the reply.
template <PropertyTypeId T>
class SetProperty : public DeviceCommand {
public:
    SetProperty(uint32_t propertyId, Block value) : DeviceCommand(propertyId), m_value(std::move(value))
    {
        m_replyTimeoutMs = SetPropertyReplyTimeout(T, propertyId);
        m_parameterChange = true;
    }

    PacketPtr BuildRequest() override
    {
        return BuildSetPropertyRequest(*this, WireType(), m_value, ValueSize());
    }
    wxString Describe() const override
    {
        return wxString::Format("Set prop #%d", static_cast<int>(m_queueKey));
    }

    // The type sent: the class's own, except that the meters, compressor
    // and mix blocks go one lower to firmware before 1.3.
    uint32_t WireType() const
    {
        const uint32_t t = static_cast<uint32_t>(T);
        const bool lowered =
            T == PropertyTypeId::Meters || T == PropertyTypeId::Compressor || T == PropertyTypeId::Mix;
        return lowered && !Firmware13() ? t - 1 : t;
    }
    const Block& Value() const { return m_value; }

private:
    size_t ValueSize() const
    {
        switch (T) {
        case PropertyTypeId::Int8:
        case PropertyTypeId::U32:
        case PropertyTypeId::Float: return 4;
        case PropertyTypeId::Text: return m_value.size() + 2;
        case PropertyTypeId::Geq: return kGeqBlockSize;
        case PropertyTypeId::Peq: return kPeqBlockSize;
        case PropertyTypeId::Xover: return kXoverBlockSize;
        case PropertyTypeId::Meters: return kMetersBlockSize;
        case PropertyTypeId::Compressor: return kCompressorBlockSize;
        case PropertyTypeId::Mix: return kMixBlockSize;
        case PropertyTypeId::DeviceAccess: return kDeviceAccessBlockSize;
        case PropertyTypeId::PresetAccess: return kPresetAccessBlockSize;
        }
        return m_value.size();
    }

protected:
    Block m_value;
};

// Typed makers for the simple values.
std::unique_ptr<SetProperty<PropertyTypeId::Int8>> MakeSetInt8(uint32_t id, int64_t value);
std::unique_ptr<SetProperty<PropertyTypeId::U32>> MakeSetU32(uint32_t id, uint32_t value);
std::unique_ptr<SetProperty<PropertyTypeId::Float>> MakeSetFloat(uint32_t id, float value);
std::unique_ptr<SetProperty<PropertyTypeId::Text>> MakeSetText(uint32_t id, const std::u16string& text);
// A channel gain with its polarity.
std::unique_ptr<SetProperty<PropertyTypeId::Float>> MakeSetGain(uint32_t id, double gainDb, bool reverse);
// Humidity in the type its firmware expects (an integer before 1.2.1).
CommandPtr MakeSetHumidity(float humidity, uint32_t firmwareVersion);
// LCD contrast, or null for firmware before 1.5, which has none.
CommandPtr MakeSetContrast(int64_t value, uint32_t firmwareVersion);

// The data-change period (id 29).
class setdcperiod : public SetProperty<PropertyTypeId::U32> {
public:
    explicit setdcperiod(uint32_t periodMs);
};

// How an access block's set ended.
struct AccessOutcome {
    // The command was finished (a status delivered); false when it went
    // without one (cut off by a shutdown).
    bool finished = false;
    int commStatus = kCommOffline;
    uint32_t deviceStatus = 0;  // of the answer, when commStatus is success

    bool Answered() const { return finished && commStatus == kCommSuccess; }
    // The amplifier took the block.
    bool Taken() const { return Answered() && deviceStatus == kDeviceOk; }
    // Lost on the link: never sent, not sent in time or never answered.
    bool Lost() const { return finished && commStatus != kCommSuccess && commStatus != kCommIgnored; }
};

// Calls its function once, when it goes with the command that holds it:
// after the command's last reply or time-out, or unsent (replaced by a newer
// one, refused by an offline device, dropped by a stopping one), with how
// it ended.
class EndNotice {
public:
    EndNotice() = default;
    EndNotice(const EndNotice&) = delete;
    EndNotice& operator=(const EndNotice&) = delete;
    ~EndNotice()
    {
        if (m_ended)
            m_ended(m_outcome);
    }
    void Set(std::function<void(const AccessOutcome&)> ended) { m_ended = std::move(ended); }
    void Note(const Reply* reply, int status)
    {
        m_outcome.finished = true;
        m_outcome.commStatus = status;
        m_outcome.deviceStatus = reply != nullptr ? reply->DeviceStatus() : 0;
    }

private:
    std::function<void(const AccessOutcome&)> m_ended;
    AccessOutcome m_outcome;
};

// The device's access block: its first 68 bytes travel, the rest is 0.
// `ended` (any thread) is told when the set has ended, however it ended.
class setdeviceaccess : public SetProperty<PropertyTypeId::DeviceAccess> {
public:
    using Ended = std::function<void(const AccessOutcome&)>;
    setdeviceaccess(uint32_t propertyId, const Block& block, Ended ended = {});

protected:
    void HandleReply(const Reply* reply, int status, PacketPtr& next) override;

private:
    EndNotice m_ended;
};

class setpresetaccess : public SetProperty<PropertyTypeId::PresetAccess> {
public:
    using Ended = std::function<void(const AccessOutcome&)>;
    setpresetaccess(uint32_t propertyId, const Block& block, Ended ended = {});

protected:
    void HandleReply(const Reply* reply, int status, PacketPtr& next) override;

private:
    EndNotice m_ended;
};

// A short or long delay block (wire type 32780).
class setdelayprops : public DeviceCommand {
public:
    setdelayprops(uint32_t propertyId, Block block);
    PacketPtr BuildRequest() override;
    wxString Describe() const override;
    const Block& Value() const { return m_block; }

private:
    Block m_block;
};

// A short or long limiter block (wire type 32785).
class setlimitprops : public DeviceCommand {
public:
    setlimitprops(uint32_t propertyId, Block block);
    PacketPtr BuildRequest() override;
    wxString Describe() const override;
    const Block& Value() const { return m_block; }

private:
    Block m_block;
};

}  // namespace IComm
