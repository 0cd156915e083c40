/*
 * Turns parameter values into the bytes the device takes and packs them into set-property
 * requests. The block encoders start from a zero-filled block and write fields at fixed offsets,
 * so bytes no field claims go out as 0. The makers and command classes hold the encoded bytes, and
 * BuildRequest later copies them behind the property id and wire type. Firmware differences in
 * limiter, humidity and contrast are settled from the version passed in when the value is encoded,
 * not when it is sent.
 */
#include "protocol/setproperty.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace IComm {

namespace {

// Enumeration index -> device code; the table is its own inverse.
constexpr uint8_t kPeqTypeTable[kPeqTypes] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 12, 13, 14, 9, 10, 11, 15};

// The blocks carry a bypass flag, the inverse of the tree's enable: enabled is sent as 0, disabled
// as 1.
uint32_t Bypass(bool enable)
{
    return enable ? 0u : 1u;
}

// Four input gains and eight output gains; the mutes from 0x2064 lie between the two ranges and do
// not match.
bool IsGainId(uint32_t id)
{
    return (id >= kIdGainInA && id < kIdGainInA + 4) || (id >= kIdGainOut1 && id < kIdGainOut1 + 8);
}

Block FloatValue(float f)
{
    Block b(4);
    StoreF32(b.data(), f);
    return b;
}

Block U32Value(uint32_t v)
{
    Block b(4);
    StoreU32(b.data(), v);
    return b;
}

}  // namespace

// Computed in double and narrowed last: 20 dB gives 10, or -10 reversed. The sign carries only
// polarity, so a cut stays positive: -20 dB gives 0.1.
float GainFactor(double gainDb, bool reverse)
{
    const double factor = std::pow(10.0, gainDb / 20.0);
    return static_cast<float>(reverse ? -factor : factor);
}

uint8_t MaxLevelCode(int64_t v)
{
    // The inner remainder keeps the sum from overflowing, and the added 4 lifts a negative one: 0
    // gives 3, 1 gives 0, -1 gives (-1 + 4 + 3) % 4 = 2.
    return static_cast<uint8_t>(((v % 4) + 4 + 3) % 4);
}

Block TextValue(const std::u16string& text)
{
    // The two extra bytes are the NUL unit, so "AB" takes 6 bytes and empty text 2. SetProperty
    // adds two more zero bytes when it sends text.
    Block b(2 * text.size() + 2, 0);
    for (size_t i = 0; i < text.size(); ++i)
        StoreU16(&b[2 * i], static_cast<uint16_t>(text[i]));
    return b;
}

bool PeqTypeToCode(int64_t index, uint8_t& code)
{
    // Checked before the lookup because the index comes unvalidated; on false, code keeps the
    // caller's value.
    if (index < 0 || index >= kPeqTypes)
        return false;
    code = kPeqTypeTable[index];
    return true;
}

bool PeqCodeToType(int64_t code, int& index)
{
    if (code < 0 || code >= kPeqTypes)
        return false;
    // The same table serves both directions because it only swaps pairs: 9 maps to 12 and 12 back
    // to 9. An edit that breaks this symmetry needs a second table.
    index = kPeqTypeTable[code];
    return true;
}

Block EncodeGeq(const GeqValues& v)
{
    Block b(kGeqBlockSize, 0);
    StoreU32(&b[4], Bypass(v.enable));
    b[8] = static_cast<uint8_t>(v.mode);
    // Bands fill the block exactly: 12 + 4 * 30 = 132 bytes.
    for (int i = 0; i < kGeqBands; ++i)
        StoreF32(&b[12 + 4 * i], v.bands[i]);
    return b;
}

Block EncodePeq(const PeqValues& v)
{
    Block b(kPeqBlockSize, 0);
    StoreU32(&b[0], Bypass(v.enable));
    for (int i = 0; i < kPeqBands; ++i) {
        const PeqBandValues& band = v.bands[i];
        // An 8-byte head, then 24 bytes per band: the last band starts at 272 and ends at 296, the
        // block size. The final 4 bytes of each band stay 0.
        uint8_t* p = &b[8 + 24 * i];
        StoreU32(p, Bypass(band.enable));
        uint8_t code = 0;
        if (PeqTypeToCode(band.type, code))
            p[4] = code;
        StoreF32(p + 8, band.frequency);
        StoreF32(p + 12, band.gain);
        StoreF32(p + 16, band.q);
    }
    return b;
}

Block EncodeXover(const XoverValues& v)
{
    Block b(kXoverBlockSize, 0);
    // Each pair of fields holds the high-pass side first, then the low-pass side.
    StoreU32(&b[4], Bypass(v.highPass.enable));
    StoreU32(&b[8], Bypass(v.lowPass.enable));
    b[12] = static_cast<uint8_t>(v.highPass.type);
    b[13] = static_cast<uint8_t>(v.lowPass.type);
    StoreF32(&b[16], v.highPass.frequency);
    StoreF32(&b[20], v.lowPass.frequency);
    return b;
}

Block EncodeMeters(const MetersValues& v)
{
    Block b(kMetersBlockSize, 0);
    StoreU32(&b[0], static_cast<uint32_t>(v.fallback));
    StoreU32(&b[4], 200);
    StoreF32(&b[8], v.peakHold);
    return b;
}

Block EncodeCompressor(const CompressorValues& v)
{
    Block b(kCompressorBlockSize, 0);
    StoreU32(&b[0], Bypass(v.enable));
    // Written as the number given, not inverted like the enable flag above it.
    StoreU32(&b[4], static_cast<uint32_t>(v.softKnee));
    StoreF32(&b[8], v.threshold);
    StoreF32(&b[12], v.makeUp);
    StoreF32(&b[16], v.ratio);
    StoreF32(&b[20], v.attack);
    StoreF32(&b[24], v.release);
    StoreU16(&b[28], static_cast<uint16_t>(v.sideChain));
    return b;
}

Block EncodeMix(const MixValues& v)
{
    Block b(kMixBlockSize, 0);
    for (int i = 0; i < kMixInputs; ++i) {
        for (int o = 0; o < kMixOutputs; ++o) {
            // All routes come first, then all levels 128 bytes later, both in rows of eight
            // outputs per input. Input 1, output 2 has its route at 40 and its level at 168. The
            // level is sent even when the route is off.
            StoreU32(&b[32 * i + 4 * o], v.route[i][o] ? 1u : 0u);
            StoreF32(&b[128 + 32 * i + 4 * o], v.level[i][o]);
        }
    }
    return b;
}

Block EncodeShortDelay(const DelayLine& line)
{
    Block b(kShortDelayBlockSize, 0);
    StoreU32(&b[0], Bypass(line.enable));
    StoreU16(&b[4], 5);
    StoreF32(&b[8], line.distance);
    return b;
}

Block EncodeLongDelayInput(const DelayLine& delay)
{
    Block b(kLongDelayBlockSize, 0);
    StoreU32(&b[0], 1);
    StoreU16(&b[8], 5);
    StoreU32(&b[12], Bypass(delay.enable));
    StoreF32(&b[20], delay.distance);
    return b;
}

Block EncodeLongDelayOutput(const DelayLine& delay, const DelayLine& driverAlignment)
{
    Block b(kLongDelayBlockSize, 0);
    StoreU32(&b[0], 1);
    StoreU32(&b[4], 1);
    StoreU16(&b[8], 5);
    StoreU16(&b[10], 5);
    StoreU32(&b[12], Bypass(delay.enable));
    StoreU32(&b[16], Bypass(driverAlignment.enable));
    StoreF32(&b[20], delay.distance);
    StoreF32(&b[24], driverAlignment.distance);
    return b;
}

Block EncodeLimiter(const LimiterValues& v, uint32_t firmwareVersion)
{
    // Decides both the size and the last field: peakRelease at offset 20 would lie past the end of
    // the 20-byte short block.
    const bool isLong = UsesLongLimiterBlock(firmwareVersion);
    Block b(isLong ? kLongLimiterBlockSize : kShortLimiterBlockSize, 0);
    StoreF32(&b[4], v.rmsThreshold);
    StoreF32(&b[8], v.peakThreshold);
    StoreF32(&b[12], v.attack);
    StoreF32(&b[16], v.release);
    if (isLong)
        StoreF32(&b[20], v.peakRelease);
    return b;
}

// The access blocks wait 300 ms, unlike the parameter blocks. Delay and limiter commands have no
// PropertyTypeId and set their 50 ms themselves.
uint32_t SetPropertyReplyTimeout(PropertyTypeId type, uint32_t propertyId)
{
    switch (type) {
    case PropertyTypeId::Int8:
    case PropertyTypeId::Text:
    case PropertyTypeId::DeviceAccess:
    case PropertyTypeId::PresetAccess: return 300;
    case PropertyTypeId::U32: return propertyId == kIdBacklight || propertyId == kIdContrast ? 50 : 300;
    case PropertyTypeId::Float: return IsGainId(propertyId) ? 50 : 300;
    default: return 50;  // the parameter blocks
    }
}

PacketPtr BuildSetPropertyRequest(const DeviceCommand& cmd, uint32_t wireType, const Block& value,
                                  size_t valueSize)
{
    PacketPtr p = cmd.MakeRequest(2, 2, kNoInstance, static_cast<uint32_t>(8 + valueSize));
    uint8_t* args = p->data() + kRequestHeaderSize;
    StoreU32(args, cmd.QueueKey());
    StoreU32(args + 4, wireType);
    // A longer value is cut to valueSize. For a shorter one the remaining bytes are not written
    // here, so the zero padding depends on the packet MakeRequest returns.
    const size_t n = std::min(value.size(), valueSize);
    // An empty vector may have a null data pointer, which memcpy must not be given even for zero
    // bytes.
    if (n > 0)
        std::memcpy(args + 8, value.data(), n);
    return p;
}

std::unique_ptr<SetProperty<PropertyTypeId::Int8>> MakeSetInt8(uint32_t id, int64_t value)
{
    // Only the low byte is kept, and it is sent in a 4-byte value without sign extension: -1
    // travels as FF 00 00 00.
    return std::make_unique<SetProperty<PropertyTypeId::Int8>>(id, Block{static_cast<uint8_t>(value)});
}

std::unique_ptr<SetProperty<PropertyTypeId::U32>> MakeSetU32(uint32_t id, uint32_t value)
{
    return std::make_unique<SetProperty<PropertyTypeId::U32>>(id, U32Value(value));
}

std::unique_ptr<SetProperty<PropertyTypeId::Float>> MakeSetFloat(uint32_t id, float value)
{
    return std::make_unique<SetProperty<PropertyTypeId::Float>>(id, FloatValue(value));
}

std::unique_ptr<SetProperty<PropertyTypeId::Text>> MakeSetText(uint32_t id, const std::u16string& text)
{
    return std::make_unique<SetProperty<PropertyTypeId::Text>>(id, TextValue(text));
}

std::unique_ptr<SetProperty<PropertyTypeId::Float>> MakeSetGain(uint32_t id, double gainDb, bool reverse)
{
    return MakeSetFloat(id, GainFactor(gainDb, reverse));
}

CommandPtr MakeSetHumidity(float humidity, uint32_t firmwareVersion)
{
    if (HumidityWireType(firmwareVersion) == PropertyTypeId::U32) {
        // Older firmware takes a whole number; a value that is not finite
        // or does not fit is not sent as garbage.
        const float t = std::trunc(humidity);
        // The range test precedes the cast because converting an out-of-range float to int32_t is
        // undefined; such values become 0. 45.9 is sent as 45, and -3.7 as the two's complement of
        // -3.
        const int32_t whole = std::isfinite(t) && std::fabs(t) < 2147483520.0f ? static_cast<int32_t>(t) : 0;
        return MakeSetU32(kIdHumidity, static_cast<uint32_t>(whole));
    }
    return MakeSetFloat(kIdHumidity, humidity);
}

CommandPtr MakeSetContrast(int64_t value, uint32_t firmwareVersion)
{
    // Callers must expect null here and have nothing to queue.
    if (!ContrastSettable(firmwareVersion))
        return nullptr;
    // Only the low 8 bits count: 200 becomes -56 and is sent as 0xFFFFFFC8.
    return MakeSetU32(kIdContrast, SignExtend8(value));
}

setdcperiod::setdcperiod(uint32_t periodMs)
    : SetProperty<PropertyTypeId::U32>(kIdDataChangePeriod, U32Value(periodMs))
{}

// A block shorter than 68 bytes is taken whole, since the copy never reads past its end; the
// request is 72 bytes either way.
setdeviceaccess::setdeviceaccess(uint32_t propertyId, const Block& block, Ended ended)
    : SetProperty<PropertyTypeId::DeviceAccess>(
          propertyId, Block(block.begin(), block.begin() + std::min(block.size(), kDeviceAccessSentSize)))
{
    m_ended.Set(std::move(ended));
}

void setdeviceaccess::HandleReply(const Reply* reply, int status, PacketPtr& next)
{
    // Only records the outcome; a later reply overwrites it. The callback runs when the command is
    // destroyed, so a command that never gets here reports finished as false.
    m_ended.Note(reply, status);
    SetProperty<PropertyTypeId::DeviceAccess>::HandleReply(reply, status, next);
}

// Copies at most 104 bytes, which is also the size sent, so a full block needs no padding.
setpresetaccess::setpresetaccess(uint32_t propertyId, const Block& block, Ended ended)
    : SetProperty<PropertyTypeId::PresetAccess>(
          propertyId, Block(block.begin(), block.begin() + std::min(block.size(), kPresetAccessBlockSize)))
{
    m_ended.Set(std::move(ended));
}

void setpresetaccess::HandleReply(const Reply* reply, int status, PacketPtr& next)
{
    m_ended.Note(reply, status);
    SetProperty<PropertyTypeId::PresetAccess>::HandleReply(reply, status, next);
}

// Derives from DeviceCommand directly and so repeats the time-out and parameter-change settings
// that SetProperty's constructor would make.
setdelayprops::setdelayprops(uint32_t propertyId, Block block)
    : DeviceCommand(propertyId),
      m_block(std::move(block))
{
    m_replyTimeoutMs = 50;
    m_parameterChange = true;
}

PacketPtr setdelayprops::BuildRequest()
{
    // Sent at the block's own size, since a delay block is 24 or 52 bytes; the caller must pick
    // the encoder that suits the firmware.
    return BuildSetPropertyRequest(*this, kWireDelay, m_block, m_block.size());
}

wxString setdelayprops::Describe() const
{
    return wxString::Format("Set delay #%d", static_cast<int>(m_queueKey));
}

setlimitprops::setlimitprops(uint32_t propertyId, Block block)
    : DeviceCommand(propertyId),
      m_block(std::move(block))
{
    m_replyTimeoutMs = 50;
    m_parameterChange = true;
}

PacketPtr setlimitprops::BuildRequest()
{
    // The size again follows the block, 20 or 24 bytes as EncodeLimiter chose.
    return BuildSetPropertyRequest(*this, kWireLimiter, m_block, m_block.size());
}

wxString setlimitprops::Describe() const
{
    return wxString::Format("Set limiter #%d", static_cast<int>(m_queueKey));
}

}  // namespace IComm
