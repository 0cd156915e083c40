/*
 * Turns one changed tree property into the requests that bring the amplifier in line with it. The
 * leader id selects a branch, which reads every value its wire block needs, encodes the block and
 * queues one request per target channel, or a fixed set for device-wide settings. Reads go through
 * one object that remembers the first failure, so branches need no checks of their own. Only after
 * all of them succeeded are gang state and the caller's list touched; any other outcome leaves the
 * list empty.
 */
#include "protocol/change_requests.h"

#include "protocol/peer.h"
#include "protocol/propmap.h"
#include "protocol/requests.h"
#include "gum/guarded.h"
#include "gum/property_handle.h"
#include "gum/utils.h"
#include "model/device_path.h"
#include "model/names.h"

#include <wx/log.h>

#include <algorithm>

namespace IComm {

namespace {

// Both ends count, so a range written as first to first + 7 covers eight ids.
bool InRange(uint32_t id, uint32_t first, uint32_t last)
{
    return id >= first && id <= last;
}

// Reads tree values at one access level and remembers the first that
// failed, so that a whole block is either complete or not sent. The values
// of a block are read again at every change of it: through the handles
// the tree keeps resolved, not by walking each path from the root.
class Reads {
public:
    // The level is fixed for the whole block, so all its values are read with the same rights.
    explicit Reads(int32_t level) : m_level(level) {}

    template <class T>
    T Get(const gum::Path& element, gum::PathName property)
    {
        return GetAt<T>(element.WithProperty(property));
    }
    template <class T>
    T Get(const gum::Path& element, const char* property)
    {
        return Get<T>(element, gum::Intern(property));
    }
    template <class T>
    T GetAt(const gum::Path& path)
    {
        T value{};
        gum::Tree* tree = gum::Tree::Get();
        // After the first failure the tree is no longer asked, and every later read returns a zero
        // or empty value. Callers can therefore read a block straight through, but must test
        // Failed() before using what they built. The path kept is the first one that failed, for
        // the log.
        if (!m_failed && (!tree || !tree->Resolved(path).Read<T>(m_level, &gum::Property::GetValue, value))) {
            m_failed = true;
            m_missing = path;
        }
        return value;
    }

    bool Failed() const { return m_failed; }
    const gum::Path& Missing() const { return m_missing; }

private:
    int32_t m_level;
    bool m_failed = false;
    gum::Path m_missing;
};

// The name is appended to the element part of the path, so the result is an element path even if
// the argument still names a property.
gum::Path Child(const gum::Path& element, gum::PathName name)
{
    gum::Path p = element.ElementPath();
    p.Append(name);
    return p;
}

DelayLine ReadDelay(Reads& r, const gum::Path& element)
{
    DelayLine line;
    line.enable = r.Get<bool>(element, kNameEnable);
    line.distance = r.Get<float>(element, kNameDistance);
    return line;
}

GeqValues ReadGeq(Reads& r, const gum::Path& geq)
{
    GeqValues v;
    v.enable = r.Get<bool>(geq, kNameEnable);
    v.mode = r.Get<int64_t>(geq, kNameMode);
    // The bands here are properties of the equalizer element itself, unlike the parametric bands,
    // which are child elements.
    for (int b = 0; b < kGeqBands; ++b)
        v.bands[static_cast<size_t>(b)] = r.Get<float>(geq, kNameBand[b]);
    return v;
}

// The switch, type and frequency that a parametric band and a crossover
// side have in common.
template <class Filter>
void ReadFilter(Reads& r, const gum::Path& element, Filter& f)
{
    f.enable = r.Get<bool>(element, kNameEnable);
    f.type = r.Get<int64_t>(element, kNameType);
    f.frequency = r.Get<float>(element, kNameFrequency);
}

PeqValues ReadPeq(Reads& r, const gum::Path& peq)
{
    PeqValues v;
    v.enable = r.Get<bool>(peq, kNameEnable);
    for (int b = 0; b < kPeqBands; ++b) {
        // Each band is an element of its own with a switch separate from the equalizer's.
        const gum::Path band = Child(peq, kNameBand[b]);
        PeqBandValues& out = v.bands[static_cast<size_t>(b)];
        ReadFilter(r, band, out);
        out.gain = r.Get<float>(band, kNameGain);
        out.q = r.Get<float>(band, kNameQ);
    }
    return v;
}

XoverSide ReadXoverSide(Reads& r, const gum::Path& side)
{
    XoverSide s;
    ReadFilter(r, side, s);
    return s;
}

CompressorValues ReadCompressor(Reads& r, const gum::Path& c)
{
    CompressorValues v;
    v.enable = r.Get<bool>(c, kNameEnable);
    v.softKnee = r.Get<int64_t>(c, kNameSoftKnee);
    v.threshold = r.Get<float>(c, kNameThreshold);
    v.makeUp = r.Get<float>(c, kNameMakeUp);
    v.ratio = r.Get<float>(c, kNameRatio);
    v.attack = r.Get<float>(c, kNameAttack);
    v.release = r.Get<float>(c, kNameRelease);
    v.sideChain = r.Get<int64_t>(c, kNameSideChain);
    return v;
}

LimiterValues ReadLimiter(Reads& r, const gum::Path& l, bool withPeakRelease)
{
    LimiterValues v;
    v.rmsThreshold = r.Get<float>(l, kNameRmsThreshold);
    v.peakThreshold = r.Get<float>(l, kNamePeakThreshold);
    v.attack = r.Get<float>(l, kNameAttack);
    v.release = r.Get<float>(l, kNameRelease);
    // A failed read cancels the whole request, so this property is read only when the firmware's
    // block has a place for it.
    if (withPeakRelease)
        v.peakRelease = r.Get<float>(l, kNamePeakRelease);
    return v;
}

// The whole matrix of the device. Crossings of channels the model lacks
// have no properties and travel as 0.
MixValues ReadMix(Reads& r, const gum::Path& deviceElement, int inputs, int outputs)
{
    MixValues v;
    const gum::Path matrix = Child(Child(deviceElement, kNameAudio), kNameMixMtx);
    // The limits keep the indexes inside the fixed-size block whatever channel counts the device
    // reports.
    for (int o = 0; o < std::min(outputs, kMixOutputs); ++o) {
        const gum::Path bus = Child(matrix, kNameOut[o]);
        for (int i = 0; i < std::min(inputs, kMixInputs); ++i) {
            const gum::Path crossing = Child(bus, kNameIn[i]);
            // The tree nests inputs under outputs, while the block is indexed by input first, then
            // output.
            v.route[static_cast<size_t>(i)][static_cast<size_t>(o)] = r.Get<bool>(crossing, kNameRoute);
            v.level[static_cast<size_t>(i)][static_cast<size_t>(o)] = r.Get<float>(crossing, kNameLevel);
        }
    }
    return v;
}

std::vector<int> Channels(uint32_t mask)
{
    std::vector<int> list;
    // Bit c stands for channel c: mask 0x05 gives channels 0 and 2. Bits above 7 are ignored.
    for (int c = 0; c < 8; ++c)
        if (mask & (1u << c))
            list.push_back(c);
    return list;
}

// One request per target channel, key F + c, all carrying the same value.
template <class Make>
void PerTarget(const ChangeRequestInput& in, std::vector<CommandPtr>& out, Make make)
{
    // The offset is the channel number, not the position in the list: mask 0x0A gives the keys
    // first + 1 and first + 3.
    for (int c : Channels(in.targetMask))
        out.push_back(make(in.first + static_cast<uint32_t>(c)));
}

template <PropertyTypeId T>
CommandPtr MakeBlock(uint32_t key, const Block& block)
{
    return std::make_unique<SetProperty<T>>(key, block);
}

}  // namespace

// Maps the ids of the combined output delay block to the separate delay and alignment ids that
// firmware with short delay blocks uses. The channel offset is kept, so kIdDrvAlignBase + 3
// becomes kIdDrvAlignOut1 + 3. All other ids, and every id on other firmware, pass through
// unchanged.
uint32_t FirmwareId(uint32_t id, uint32_t firmwareVersion)
{
    if (!UsesShortDelayBlock(firmwareVersion))
        return id;
    if (InRange(id, kIdOutputDelayBase, kIdOutputDelayBase + 7))
        return kIdDelayOut1 + (id - kIdOutputDelayBase);
    if (InRange(id, kIdDrvAlignBase, kIdDrvAlignBase + 7))
        return kIdDrvAlignOut1 + (id - kIdDrvAlignBase);
    return id;
}

ChangeRequestResult BuildChangeRequests(Peer& device, const ChangeRequestInput& in,
                                        std::vector<CommandPtr>& out)
{
    // Emptied before any return, so a caller never finds requests of an earlier change in the
    // list.
    out.clear();
    if (in.targetMask == 0)
        return ChangeRequestResult::NothingToSend;
    const uint32_t L = in.leader;
    const uint32_t firmware = device.FirmwareVersion();
    const gum::Path element = in.changed.ElementPath();
    // The parent of the changed property's element. That is the channel for most settings, but for
    // a property inside a parametric band it is the equalizer.
    const gum::Path channel = element.WithoutLast();
    gum::Path deviceElement = model::DevicePath(in.changed).NodePath();
    Reads r(in.level);
    // Requests gather here and reach the caller's list only when the whole set is complete.
    std::vector<CommandPtr> built;
    // Gang words update the device's gang state once the value is known.
    std::function<void()> sideEffect;

    // Gain and polarity travel in one request, so a change of either reads both from their sibling
    // elements under the channel.
    if (InRange(L, kIdGainInA, kIdGainInA + 3) || InRange(L, kIdGainOut1, kIdGainOut1 + 7)) {
        const double gain = r.Get<double>(Child(channel, kNameGain), kNameGain);
        const bool reverse = r.Get<bool>(Child(channel, kNamePolarity), kNameReverse);
        PerTarget(in, built, [&](uint32_t key) { return CommandPtr(MakeSetGain(key, gain, reverse)); });
    } else if (L == kIdLayout) {
        const int64_t v = r.GetAt<int64_t>(in.changed);
        built.push_back(MakeSetInt8(L, v));
    } else if (L == kIdLocate || InRange(L, kIdMuteFirst, kIdMuteFirst + 11)) {
        built.push_back(MakeSetU32(L, r.GetAt<bool>(in.changed) ? 1 : 0));
    } else if (InRange(L, kIdGeqInA, kIdGeqInA + 3)) {
        const Block b = EncodeGeq(ReadGeq(r, element));
        PerTarget(in, built, [&](uint32_t key) { return MakeBlock<PropertyTypeId::Geq>(key, b); });
    } else if (InRange(L, kIdDelayInA, kIdDelayInA + 3)) {
        const DelayLine line = ReadDelay(r, element);
        // An input delay keeps its id on all firmware; only the form of the block differs.
        const Block b = UsesShortDelayBlock(firmware) ? EncodeShortDelay(line) : EncodeLongDelayInput(line);
        PerTarget(in, built,
                  [&](uint32_t key) { return CommandPtr(std::make_unique<setdelayprops>(key, b)); });
    } else if (InRange(L, kIdDelayOut1, kIdDelayOut1 + 7) ||
               InRange(L, kIdDrvAlignOut1, kIdDrvAlignOut1 + 7)) {
        // These ids carry a single delay line, so the block is short without asking for the
        // firmware version.
        const Block b = EncodeShortDelay(ReadDelay(r, element));
        PerTarget(in, built,
                  [&](uint32_t key) { return CommandPtr(std::make_unique<setdelayprops>(key, b)); });
    } else if (InRange(L, kIdOutputDelayBase, kIdOutputDelayBase + 7) ||
               InRange(L, kIdDrvAlignBase, kIdDrvAlignBase + 7)) {
        // The long output block holds delay and driver alignment together. A change of either has
        // to read both, or the other would be overwritten with a wrong value.
        const DelayLine delay = ReadDelay(r, Child(channel, kNameDelay));
        const DelayLine align = ReadDelay(r, Child(channel, kNameDrvAlign));
        const Block b = EncodeLongDelayOutput(delay, align);
        // Keys count from the output delay id even when the alignment changed, so the request's
        // first id is not used here as it is in PerTarget.
        for (int c : Channels(in.targetMask))
            built.push_back(std::make_unique<setdelayprops>(kIdDelayOut1 + static_cast<uint32_t>(c), b));
    } else if (IsMixId(L)) {
        // One changed crossing sends the whole matrix under a single id. The target mask matters
        // only in that it is not 0.
        const Block b = EncodeMix(ReadMix(r, deviceElement, device.Inputs(), device.Outputs()));
        built.push_back(MakeBlock<PropertyTypeId::Mix>(kIdMix, b));
    } else if (L == 0x0002 || L == 0x0003 || L == 0x3001 || L == 0x3003 || L == 0x3004 ||
               InRange(L, 0x207F, 0x208A) || InRange(L, 0x3020, 0x3027)) {
        const wxString text = r.GetAt<wxString>(in.changed);
        built.push_back(MakeSetText(L, ToUtf16(text)));
    } else if (InRange(L, kIdPeqInA, kIdPeqOut1 + 7)) {
        // The change may lie in the equalizer element, such as its main switch, or one level down
        // in a band. In a band the parent is the equalizer, so both cases end up reading the same
        // complete block.
        const bool band = element.GetLast().Text().StartsWith("Band");
        const Block b = EncodePeq(ReadPeq(r, band ? channel : element));
        PerTarget(in, built, [&](uint32_t key) { return MakeBlock<PropertyTypeId::Peq>(key, b); });
    } else if (InRange(L, kIdXoverOut1, kIdXoverOut1 + 7)) {
        // High-pass and low-pass share one block, so both sides are read from the channel
        // whichever of them changed.
        XoverValues v;
        v.highPass = ReadXoverSide(r, Child(channel, kNameHighPass));
        v.lowPass = ReadXoverSide(r, Child(channel, kNameLowPass));
        const Block b = EncodeXover(v);
        PerTarget(in, built, [&](uint32_t key) { return MakeBlock<PropertyTypeId::Xover>(key, b); });
    } else if (InRange(L, kIdCompressorInA, kIdCompressorInA + 3)) {
        const Block b = EncodeCompressor(ReadCompressor(r, element));
        PerTarget(in, built, [&](uint32_t key) { return MakeBlock<PropertyTypeId::Compressor>(key, b); });
    } else if (InRange(L, kIdLimiterOut1, kIdLimiterOut1 + 7)) {
        // The firmware version decides twice: whether the peak release is read, and how the block
        // is encoded. The two have to agree.
        const Block b = EncodeLimiter(ReadLimiter(r, element, UsesLongLimiterBlock(firmware)), firmware);
        PerTarget(in, built,
                  [&](uint32_t key) { return CommandPtr(std::make_unique<setlimitprops>(key, b)); });
    } else if (L == kIdMetersFirst) {
        MetersValues v;
        v.fallback = r.Get<int64_t>(element, kNameFallback);
        v.peakHold = r.Get<float>(element, kNamePeakHold);
        const Block b = EncodeMeters(v);
        // The same block goes to every meter id, regardless of the target mask.
        for (uint32_t i = 0; i < kIdMetersCount; ++i)
            built.push_back(MakeBlock<PropertyTypeId::Meters>(kIdMetersFirst + i, b));
    } else if (InRange(L, 0x204D, 0x2053) || InRange(L, 0x2057, 0x2059)) {
        built.push_back(MakeSetInt8(L, r.GetAt<int64_t>(in.changed)));
    } else if (L == 0x2054 || L == 0x205A || L == 0x205B) {
        built.push_back(MakeSetInt8(L, r.GetAt<bool>(in.changed) ? 1 : 0));
    } else if (L == 0x2055 || L == 0x2056) {
        // The tree's value is translated to the device's code before it is sent, unlike the plain
        // enumerations above.
        built.push_back(MakeSetInt8(L, MaxLevelCode(r.GetAt<int64_t>(in.changed))));
    } else if (L == kIdTemperature) {
        built.push_back(MakeSetFloat(L, r.GetAt<float>(in.changed)));
    } else if (L == kIdHumidity) {
        built.push_back(MakeSetHumidity(r.GetAt<float>(in.changed), firmware));
    } else if (L == kIdBacklight) {
        built.push_back(MakeSetU32(L, SignExtend8(r.GetAt<int64_t>(in.changed))));
    } else if (L == kIdContrast) {
        // Firmware without a settable contrast ends here quietly, before any read, so this is no
        // error.
        if (!ContrastSettable(firmware))
            return ChangeRequestResult::NothingToSend;
        built.push_back(MakeSetContrast(r.GetAt<int64_t>(in.changed), firmware));
    } else if (InRange(L, kIdGangGroupFirst, kIdGangGroupFirst + 1)) {
        const int g = static_cast<int>(L - kIdGangGroupFirst);
        const uint32_t mask = static_cast<uint32_t>(r.GetAt<int64_t>(in.changed));
        // Only stored for now: if the mask could not be read it would be 0 here, and setting it at
        // once would dissolve the group in the device's state.
        sideEffect = [&device, g, mask] { device.SetInputGangGroup(g, mask); };
        built.push_back(MakeSetU32(L, mask));
    } else if (InRange(L, kIdGangGroupFirst + 2, kIdGangGroupFirst + 5)) {
        // Output groups follow the two input groups in the id range, so group 0 has the id
        // kIdGangGroupFirst + 2.
        const int g = static_cast<int>(L - kIdGangGroupFirst - 2);
        const uint32_t mask = static_cast<uint32_t>(r.GetAt<int64_t>(in.changed));
        sideEffect = [&device, g, mask] { device.SetOutputGangGroup(g, mask); };
        // The 2-input model numbers its output group words one lower.
        const uint32_t key = L + static_cast<uint32_t>(device.Inputs() / 2) - 2;
        // With 4 inputs the correction is 4 / 2 - 2 = 0 and the key equals the id; with 2 inputs
        // it is 1 - 2, one lower. The gang state above uses the group index, which needs no
        // correction.
        built.push_back(MakeSetU32(key, mask));
    } else if (InRange(L, kIdFirCoefficientsBase, kIdFirCoefficientsBase + 7) ||
               InRange(L, kIdFirEnableBase, kIdFirEnableBase + 7)) {
        // The coefficient ids lie below the switch ids, so one comparison tells the two ranges
        // apart.
        const bool coefficientsChanged = L < kIdFirEnableBase;
        const uint32_t k = L - (coefficientsChanged ? kIdFirCoefficientsBase : kIdFirEnableBase);
        const bool muted = r.Get<bool>(Child(channel, kNameMute), kNameMute);
        const bool enabled = r.Get<bool>(element, kNameEnable);
        std::vector<float> coefficients;
        // When only the switch changed the list stays empty, and the request is built from the
        // switch state alone.
        if (coefficientsChanged)
            coefficients = r.Get<gum::FloatVector>(element, kNameCoefficients);
        // The mute ids begin with four inputs, so output k is at offset 4 + k: output index 2 has
        // kIdMuteFirst + 6.
        const uint32_t muteKey = kIdMuteFirst + 4 + k;
        // The output stays silent while its filter is replaced; the first
        // mute keeps its place so the amplifier sees mute, filter, unmute.
        if (!muted && enabled) {
            // No mute goes ahead of the filter when the output is muted already or the filter is
            // being switched off.
            auto mute = MakeSetU32(muteKey, 1);
            mute->SetReplyTimeoutMs(300);
            mute->SetKeep(true);
            built.push_back(std::move(mute));
        }
        // The filter is sent in the reverse of the tree's order. The list is a local copy, so the
        // property keeps its own order.
        std::reverse(coefficients.begin(), coefficients.end());
        auto fir = std::make_unique<set_fir>(k, enabled, std::move(coefficients));
        fir->SetSendTimeoutMs(30);
        // The filter gets a longer reply time than the 300 ms of the mutes around it.
        fir->SetReplyTimeoutMs(1000);
        fir->SetKeep(true);
        built.push_back(std::move(fir));
        // An output that the tree holds muted gets no unmute, since that would open it against its
        // setting.
        if (!muted) {
            auto unmute = MakeSetU32(muteKey, 0);
            unmute->SetReplyTimeoutMs(300);
            built.push_back(std::move(unmute));
        }
    } else if (L == 0x3000) {
        // A caller may take over the sending of access settings. The hook gets the device element,
        // and no request is built here.
        if (in.deferDeviceAccess && *in.deferDeviceAccess) {
            (*in.deferDeviceAccess)(deviceElement);
            return ChangeRequestResult::NothingToSend;
        }
        if (!in.deviceAccessBlock || !*in.deviceAccessBlock) {
            wxLogDebug("Security settings are not sent: no access block reader");
            return ChangeRequestResult::NothingToSend;
        }
        Block block;
        // The block comes from the caller's reader and not through the read object, so its failure
        // is reported here; the common check below would not see it.
        if (!(*in.deviceAccessBlock)(deviceElement, block)) {
            wxLogError("The security settings of %s were not sent: the access block could not be made",
                       deviceElement.ToResolvedString());
            return ChangeRequestResult::Unreadable;
        }
        built.push_back(std::make_unique<setdeviceaccess>(0x3000, block));
    } else {
        return ChangeRequestResult::NothingToSend;
    }

    // Tested once for all branches. Requests built from a failed read hold zero or empty values,
    // so they are dropped as a whole before the gang state or the caller's list changes.
    if (r.Failed()) {
        wxLogError("The change of %s:%s was not sent: %s:%s cannot be read", in.changed.ToResolvedString(),
                   gum::ResolveName(in.changed.GetProperty()).Text(), r.Missing().ToResolvedString(),
                   gum::ResolveName(r.Missing().GetProperty()).Text());
        return ChangeRequestResult::Unreadable;
    }
    if (sideEffect)
        sideEffect();
    // Null requests are removed here, so the branches can queue what the make functions return
    // without testing it. If none remain, there is nothing to send.
    built.erase(std::remove(built.begin(), built.end(), nullptr), built.end());
    if (built.empty())
        return ChangeRequestResult::NothingToSend;
    out = std::move(built);
    return ChangeRequestResult::Built;
}

}  // namespace IComm
