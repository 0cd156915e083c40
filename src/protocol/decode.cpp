#include "protocol/decode.h"
#include "protocol/decode_table.h"

#include "protocol/clock.h"

#include "protocol/accessflags.h"

#include "protocol/functors.h"
#include "protocol/packet.h"
#include "protocol/setproperty.h"
#include "gum/guarded.h"
#include "gum/proxy.h"
#include "gum/tree.h"
#include "gum/utils.h"
#include "model/levels.h"
#include "model/names.h"

#include <wx/log.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <climits>
#include <cmath>
#include <mutex>
#include <string>
#include <unordered_map>

namespace IComm {

using namespace decoding;

namespace {

// A meter reading in dB: the tree keeps finite values only, so minus
// infinity (silence, a closed gain) becomes the silent level; a NaN stays
// and is refused by the tree.
float MeterDb(double db)
{
    if (std::isnan(db))
        return static_cast<float>(db);
    return static_cast<float>(std::max(db, static_cast<double>(model::kSilentLevel)));
}

float Level(float v)
{
    return MeterDb(LevelToDbfs(v));
}
float MeanSquare(float v)
{
    return MeterDb(LevelToDbfs(std::sqrt(v)));
}
float Factor(float v)
{
    return MeterDb(20.0 * std::log10(static_cast<double>(v)));
}

wxString Text(const uint8_t* p, uint32_t length, size_t units)
{
    const size_t n = std::min<size_t>(units, length / 2);
    std::u16string buffer(n, u'\0');
    for (size_t i = 0; i < n; ++i)
        buffer[i] = static_cast<char16_t>(LoadU16(p + 2 * i));
    return ::StringFromWideN(buffer.data(), n);
}

// Names the decoding writes under, interned once: interning takes the name
// table's lock, which the metering of many amplifiers should not.
struct Names {
    gum::PathName rms = gum::Intern("RMS");
    gum::PathName peakHold = gum::Intern("Peak hold");
    gum::PathName peak = gum::Intern("Peak");
    gum::PathName meterIn = gum::Intern("Meter In");
    gum::PathName meterGr = gum::Intern("Meter GR");
    gum::PathName meterOut = gum::Intern("Meter Out");
    gum::PathName peakGr = gum::Intern("Peak GR");
    gum::PathName syncOk = gum::Intern("Sync OK");
    gum::PathName limiter = gum::Intern("Limiter");
    gum::PathName meter = gum::Intern("Meter");
    gum::PathName drvAlign = gum::Intern("Drv Align");
    gum::PathName presets = gum::Intern("Presets");
    gum::PathName currentPreset = gum::Intern("Current preset");
    gum::PathName backupName = gum::Intern("Current preset backupname");
    gum::PathName label = gum::Intern("Label");
};

const Names& N()
{
    static const Names names;
    return names;
}

gum::Path WithProperty(gum::Path path, gum::PathName property)
{
    path.SetProperty(property);
    return path;
}

gum::Path Child(gum::Path element, gum::PathName name)
{
    element.SetProperty(gum::PathName());
    element.Append(name);
    return element;
}

gum::Path Sibling(const gum::Path& element, gum::PathName name)
{
    return Child(element.WithoutLast(), name);
}

// The current preset written into the tree; afterwards the value the tree
// then holds becomes the decoding's copy, so that an unchanged report
// starts no requests.
class setcurrentpreset : public Command::setsimpleprop<int32_t> {
public:
    setcurrentpreset(const gum::Path& target, int32_t slot, std::shared_ptr<std::atomic<int64_t>> copy)
        : Command::setsimpleprop<int32_t>(target, slot),
          m_copy(std::move(copy))
    {}
    void operator()() override
    {
        Command::setsimpleprop<int32_t>::operator()();
        gum::Tree* tree = gum::Tree::Get();
        int32_t held = 0;
        if (m_writer != nullptr && tree != nullptr &&
            gum::GuardedGet<int32_t>(tree, m_writer->GetLevel(), m_target, &gum::Property::GetValue, held))
            m_copy->store(held);
    }

private:
    std::shared_ptr<std::atomic<int64_t>> m_copy;
};

// Readings per metering record at most (the newest output meter has five).
constexpr size_t kReadingsPerMeter = 8;

}  // namespace

// The newest reading of each meter of one device, waiting for the GUI
// thread. The listener thread puts readings (stamped as if queued); the GUI
// thread takes them all at once through the one result queued for them.
class MeteringSlot {
public:
    static constexpr size_t kSize = (kMeterLast - kMeterFirst + 1) * kReadingsPerMeter;

    void Put(size_t key, FunctorPtr reading)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_waiting += !m_latest[key];
        m_latest[key].swap(reading);
        // The reading replaced is destroyed after the lock is released.
    }
    // A simple reading put without allocating: the waiting reading of that
    // meter, or the one executed last, takes the new value when it is a
    // result of the same type for the same target. False: nothing to reuse.
    template <class T>
    bool PutValue(size_t key, const gum::Path& target, const T& value, gum::Proxy* writer, uint64_t origin)
    {
        auto reusable = [&](const FunctorPtr& f) -> Command::setsimpleprop<T>* {
            auto* r = dynamic_cast<Command::setsimpleprop<T>*>(f.get());
            return r != nullptr && r->Target() == target ? r : nullptr;
        };
        std::lock_guard<std::mutex> lock(m_mutex);
        FunctorPtr& waiting = m_latest[key];
        FunctorPtr& spare = m_spare[key];
        Command::setsimpleprop<T>* r = reusable(waiting);
        if (r == nullptr && !waiting && (r = reusable(spare)) != nullptr) {
            waiting.swap(spare);
            ++m_waiting;
        }
        if (r == nullptr)
            return false;
        r->SetValue(value);
        r->Stamp(writer, origin);
        return true;
    }
    // Whether a result is to be queued now: readings wait and none is
    // queued. The caller then queues one.
    bool MarkQueued()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_queued || m_waiting == 0)
            return false;
        m_queued = true;
        return true;
    }
    // The queued result was destroyed without being executed (shed under
    // load, or the listener is going): the readings stay for the next one.
    void Abandon()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_queued = false;
    }
    void Clear()
    {
        std::array<FunctorPtr, kSize> old;
        std::lock_guard<std::mutex> lock(m_mutex);
        old.swap(m_latest);
        m_waiting = 0;
    }
    // GUI thread: writes the waiting readings, in meter order. They are
    // taken out first, so the tree's notifications may reach anything
    // (even the listener thread's queue) without this slot's lock held.
    void Execute()
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_executing.swap(m_latest);
            m_waiting = 0;
            m_queued = false;
        }
        for (FunctorPtr& reading : m_executing)
            if (reading)
                (*reading)();
        // Kept for the next readings of the same meters.
        std::lock_guard<std::mutex> lock(m_mutex);
        for (size_t key = 0; key < kSize; ++key)
            if (m_executing[key] && !m_spare[key])
                m_spare[key].swap(m_executing[key]);
        for (FunctorPtr& reading : m_executing)
            reading.reset();
        m_run = true;
    }
    // Whether the readings were written before (GUI thread): the first time
    // each reading finds its property in the tree and the tree keeps a
    // handle for it, which makes the device's first metering several times
    // dearer than the later ones.
    bool HasRun() const { return m_run; }

private:
    std::mutex m_mutex;
    std::array<FunctorPtr, kSize> m_latest;
    std::array<FunctorPtr, kSize> m_executing;  // GUI thread only
    std::array<FunctorPtr, kSize> m_spare;      // executed, for reuse
    size_t m_waiting = 0;
    bool m_queued = false;
    bool m_run = false;  // GUI thread only
};

namespace {

// The one result that writes a device's waiting meter readings; a metering
// result like each of them (shed under load like them). At most one waits
// per device, so it neither replaces another result nor is replaced.
class setwaitingmeters : public ProxyFunctorExecAlways {
public:
    setwaitingmeters(const gum::Path& target, std::shared_ptr<MeteringSlot> slot)
        : ProxyFunctorExecAlways(target, kFunctorMetering),
          m_slot(std::move(slot))
    {}
    ~setwaitingmeters() override
    {
        if (!m_executed)
            m_slot->Abandon();
    }
    void operator()() override
    {
        m_executed = true;
        if (m_slot->HasRun()) {
            m_slot->Execute();
            return;
        }
        const int64_t start = RecentCost::Start();
        m_slot->Execute();
        s_firstCost.Finish(start);
    }
    // A device's first readings are expected to take as long as the
    // longest recent first time, so that a batch with little time left
    // hands them to its next part; later ones cost little.
    int64_t ExpectedMicros() const override { return m_slot->HasRun() ? 0 : s_firstCost.Expected(); }

private:
    static RecentCost s_firstCost;
    std::shared_ptr<MeteringSlot> m_slot;
    bool m_executed = false;
};

RecentCost setwaitingmeters::s_firstCost;

}  // namespace

bool IsMeteringId(uint32_t id)
{
    return (id >= kMeterFirst && id <= kMeterLast) || id == kAboutTemperature || id == kAboutBattery;
}

uint16_t DecodingProtocolWord(uint16_t datagramWord, uint32_t firmwareVersion)
{
    return (firmwareVersion & 0x7FFFFFFF) == 0x01020100 ? uint16_t(0x104) : datagramWord;
}

RecordDecoder::RecordDecoder(FunctorQueue& results, RecentChanges& recent, gum::Proxy* comm)
    : m_results(results),
      m_recent(recent),
      m_comm(comm),
      m_sink(std::make_shared<FunctorSink>(results))
{}

RecordDecoder::DeviceState& RecordDecoder::StateOf(const std::shared_ptr<Peer>& device)
{
    auto it = m_devices.find(device.get());
    // The same link, not one that has gone and left its address to another.
    if (it != m_devices.end() && !it->second.device.owner_before(device) &&
        !device.owner_before(it->second.device))
        return it->second;
    // Links that have gone make room.
    for (auto i = m_devices.begin(); i != m_devices.end();)
        i = i->second.device.expired() ? m_devices.erase(i) : std::next(i);
    DeviceState& state = m_devices[device.get()];
    state = DeviceState{};
    state.device = device;
    state.currentPreset = std::make_shared<std::atomic<int64_t>>(kCurrentPresetUnknown);
    return state;
}

void RecordDecoder::DeviceCameOnline(const Peer& device)
{
    const auto it = m_devices.find(&device);
    if (it == m_devices.end())
        return;
    it->second.deviceAccess.reset();
    it->second.presetAccess.reset();
    if (it->second.metering)
        it->second.metering->Clear();
}

void RecordDecoder::AccessBlockAnswered(Peer& device, bool deviceBlock)
{
    device.AccessBlockAnswered(deviceBlock);
    const auto it = m_devices.find(&device);
    if (it == m_devices.end())
        return;  // nothing decoded yet: the next block is written anyway
    (deviceBlock ? it->second.rewriteDeviceAccess : it->second.rewritePresetAccess) = true;
}

void RecordDecoder::SetMeteringThinning(int64_t periodMicros, std::function<int64_t()> clock)
{
    m_meteringPeriod = periodMicros;
    m_clock = std::move(clock);
}

void RecordDecoder::QueueMeter(const Record& rec, size_t ordinal, FunctorPtr functor)
{
    if (!m_thinMetering || ordinal >= kReadingsPerMeter) {
        Queue(std::move(functor));
        return;
    }
    if (!m_state->metering)
        m_state->metering = std::make_shared<MeteringSlot>();
    functor->Stamp(m_results.Writer(), m_results.Origin());
    m_state->metering->Put((rec.id - kMeterFirst) * kReadingsPerMeter + ordinal, std::move(functor));
}

template <class T>
void RecordDecoder::QueueMeterValue(const Record& rec, size_t ordinal, const gum::Path& target, T value)
{
    if (m_thinMetering && ordinal < kReadingsPerMeter && m_state->metering &&
        m_state->metering->PutValue<T>((rec.id - kMeterFirst) * kReadingsPerMeter + ordinal, target, value,
                                       m_results.Writer(), m_results.Origin()))
        return;
    QueueMeter(rec, ordinal, std::make_unique<Command::setsimpleprop<T>>(target, value, kFunctorMetering));
}

void RecordDecoder::QueueWaitingMetering(const RecordArea& area, DeviceState& state)
{
    if (!state.metering)
        return;
    const int64_t now = m_clock ? m_clock() : SteadyMicros();
    if (state.meteringQueued && now - state.meteringQueuedAt < m_meteringPeriod)
        return;
    if (!state.metering->MarkQueued())
        return;
    state.meteringQueued = true;
    state.meteringQueuedAt = now;
    static const gum::Path where("Audio", "Waiting meters");
    Queue(std::make_unique<setwaitingmeters>(area.devicePath + where, state.metering));
}

void RecordDecoder::DecodeAccess(const RecordArea& area, const Record& rec, bool deviceBlock, int kind)
{
    DeviceState& state = *m_state;
    if (area.device->AccessBlockOpen(deviceBlock))
        return;
    // Always written through the listener itself, whose handling of lock
    // changes must not send the amplifier's own block back.
    gum::Proxy* const writer = m_results.Writer();
    SetWriter(m_resting);
    if (deviceBlock) {
        const DeviceAccessFlags flags = DecodeDeviceAccess(rec.value, rec.length);
        if (area.initial || state.deviceAccess != flags || state.rewriteDeviceAccess) {
            state.deviceAccess = flags;
            state.rewriteDeviceAccess = false;
            Queue(std::make_unique<Command::setdeviceflags>(area.devicePath, flags, kind));
        }
    } else {
        const PresetAccessWords words = DecodePresetAccess(rec.value, rec.length);
        if (area.initial || state.presetAccess != words || state.rewritePresetAccess) {
            state.presetAccess = words;
            state.rewritePresetAccess = false;
            Queue(std::make_unique<Command::setpresetflags>(area.devicePath, words, kind));
        }
    }
    SetWriter(writer);
}

void RecordDecoder::Queue(FunctorPtr functor)
{
    functor->SetReportId(m_reportId);
    m_results.QueueFunctor(std::move(functor));
}

void RecordDecoder::SetWriter(gum::Proxy* writer)
{
    m_results.SetWriter(writer);
}

void RecordDecoder::HandleRecords(const RecordArea& area, const std::vector<uint32_t>& ownAddresses,
                                  std::vector<CommandPtr>& commands)
{
    if (!area.device || area.records == nullptr || area.length == 0)
        return;
    m_resting = m_results.Writer();
    m_state = &StateOf(area.device);
    m_thinMetering = m_meteringPeriod > 0 && !m_results.IsSelectedDeviceName(area.devicePath.GetLast());
    RecordReader reader(area.records, area.length);
    PropertyRecord r;
    while (reader.Next(r)) {
        const bool fromThisPc = r.source != 0 && std::find(ownAddresses.begin(), ownAddresses.end(),
                                                           r.source) != ownAddresses.end();
        HandleRecord(area, Record{r.id, r.source, r.value, r.length}, fromThisPc, commands);
    }
    if (m_thinMetering)
        QueueWaitingMetering(area, *m_state);
    m_state = nullptr;
}

void RecordDecoder::HandleRecord(const RecordArea& area, const Record& rec, bool fromThisPc,
                                 std::vector<CommandPtr>& commands)
{
    // This PC's own changes are in the tree already: from newer amplifiers
    // their reports are applied only to resynchronise. Older amplifiers'
    // reports of them are applied, through the listener itself, so they go
    // no further.
    if (!area.initial && fromThisPc && area.protocolWord > 0x104)
        return;
    // A channel that follows a lower channel of its gang group keeps that
    // channel's values.
    if (!area.device->IsGroupLeader(rec.id))
        return;
    if (IsMeteringId(rec.id)) {
        DecodeRecord(area, rec, commands);
        return;
    }
    // A report the amplifier sent before it took a change of this program
    // would undo the change in the tree: not now, nor when its results'
    // turn comes (access blocks follow the answers to their own blocks).
    const bool value = rec.id != kIdDeviceAccess && rec.id != kIdPresetAccess;
    if (value && m_sent && m_sent->IsOlder(m_results.Origin(), rec.id, SteadyMicros()))
        return;
    uint32_t first = 0, own = 0, ganged = 0, targets = 0;
    const uint32_t leader = area.device->GetGangTargets(rec.id, first, own, ganged, targets);
    if (m_recent.IsEcho(leader, area.group))
        return;
    // Results written through the second proxy reach the change handling,
    // which copies them to the channels and devices ganged with this one.
    if (area.initial || !fromThisPc)
        SetWriter(m_comm);
    m_reportId = value ? rec.id : 0;
    DecodeRecord(area, rec, commands);
    m_reportId = 0;
    SetWriter(m_resting);
}

void RecordDecoder::DecodeRecord(const RecordArea& area, const Record& rec, std::vector<CommandPtr>& commands)
{
    const auto it = Ids().find(rec.id);
    if (it == Ids().end())
        return;
    const Entry& e = it->second;
    const gum::Path target = area.devicePath + e.rel;
    const uint8_t* v = rec.value;
    const uint16_t word = area.protocolWord;
    // Values are read only from the bytes the record holds.
    auto need = [&](size_t bytes) {
        if (rec.length >= bytes)
            return true;
        wxLogDebug("Property record 0x%x holds %u value bytes, %u needed; ignored", rec.id, rec.length,
                   unsigned(bytes));
        return false;
    };
    auto simple = [&](auto value) {
        using T = decltype(value);
        Queue(std::make_unique<Command::setsimpleprop<T>>(target, value, e.kind));
    };

    switch (e.enc) {
    case Enc::Text16: simple(Text(v, rec.length, 16)); break;
    case Enc::Text32: simple(Text(v, rec.length, 32)); break;
    case Enc::I8:
        if (need(1))
            simple(int32_t(int8_t(v[0])));
        break;
    case Enc::LowI8:
        if (need(1))
            simple(int8_t(v[0]));
        break;
    case Enc::Flag:
        if (need(4))
            simple(LoadU32(v) != 0);
        break;
    case Enc::ByteFlag:
        if (need(1))
            simple(v[0] != 0);
        break;
    case Enc::Float:
        if (need(4))
            simple(LoadF32(v));
        break;
    case Enc::FloatDiv10:
        if (need(4))
            simple(LoadF32(v) / 10.0f);
        break;
    case Enc::FloatDiv1000:
        if (need(4))
            simple(LoadF32(v) / 1000.0f);
        break;
    case Enc::I64:
        if (need(8))
            simple(static_cast<int64_t>(LoadU64(v)));
        break;
    case Enc::U32Int:
        if (need(4))
            simple(static_cast<int32_t>(LoadU32(v)));
        break;
    case Enc::MaxLevel:
        // The amplifier counts 0..3 from the top level; the tree from the
        // bottom one: 3 becomes 0, 0..2 become 1..3.
        if (need(1))
            simple(int32_t((int8_t(v[0]) + 1) % 4));
        break;
    case Enc::Humidity:
        if (need(4))
            simple(word <= 0x103 ? static_cast<float>(static_cast<int32_t>(LoadU32(v))) : LoadF32(v));
        break;
    case Enc::Gain:
        if (need(4))
            Queue(std::make_unique<Command::setgainprops>(target, LoadF32(v), e.kind));
        break;
    case Enc::SyncState:
        if (need(4)) {
            const uint32_t w = LoadU32(v);
            simple(static_cast<int32_t>(w & 0x7FFFFFFF));
            Queue(std::make_unique<Command::setsimpleprop<bool>>(WithProperty(target, N().syncOk),
                                                                 (w >> 31) != 0, e.kind));
        }
        break;
    case Enc::Geq:
        if (need(kGeqBlockSize))
            Queue(std::make_unique<Command::setgeqprops>(target, v, rec.length, e.kind));
        break;
    case Enc::Peq:
        if (!need(kPeqBlockSize))
            break;
        for (int band = 0; band < kPeqBands; ++band) {
            const uint8_t code = v[8 + 24 * band + 4];
            if (code >= kPeqTypes) {
                wxLogDebug("Equaliser record 0x%x: band %d has type code %u beyond the type table; ignored",
                           rec.id, band + 1, unsigned(code));
                return;
            }
        }
        Queue(std::make_unique<Command::setpeqprops>(target, v, rec.length, e.kind));
        break;
    case Enc::Xover:
        if (need(kXoverBlockSize))
            Queue(std::make_unique<Command::setxoverprops>(target, v, rec.length, e.kind));
        break;
    case Enc::Mix:
        if (need(kMixBlockSize))
            Queue(std::make_unique<Command::setmixmtx>(target, v, rec.length, e.kind));
        break;
    case Enc::InDelay:
        if (word >= 0x107) {
            if (need(kShortDelayBlockSize))
                Queue(std::make_unique<Command::setdelayprops_v17>(target, v, rec.length, e.kind));
        } else if (need(kLongDelayBlockSize)) {
            Queue(std::make_unique<Command::setdelayprops>(target, v, rec.length, e.kind));
        }
        break;
    case Enc::OutDelay:
        // Older amplifiers report an output's delay and its driver
        // alignment in one block; newer ones the alignment under its own id.
        if (word >= 0x107) {
            if (need(kShortDelayBlockSize))
                Queue(std::make_unique<Command::setdelayprops_v17>(target, v, rec.length, e.kind));
        } else if (need(kLongDelayBlockSize)) {
            Queue(std::make_unique<Command::setdelayprops>(target, v, rec.length, e.kind));
            Queue(std::make_unique<Command::setdrvalignprops>(Sibling(target, N().drvAlign), v, rec.length,
                                                              e.kind));
        }
        break;
    case Enc::DrvAlign:
        if (need(kShortDelayBlockSize))
            Queue(std::make_unique<Command::setdrvalignprops_v17>(target, v, rec.length, e.kind));
        break;
    case Enc::Meters:
        if (need(kMetersBlockSize))
            Queue(std::make_unique<Command::setmeterprops>(target, v, rec.length, e.kind));
        break;
    case Enc::Compressor:
        if (need(kCompressorBlockSize))
            Queue(std::make_unique<Command::setcompprops>(target, v, rec.length, e.kind));
        break;
    case Enc::Limiter:
        if (word >= 0x108) {
            if (need(kLongLimiterBlockSize))
                Queue(std::make_unique<Command::setlimitprops_v18>(target, v, rec.length, e.kind));
        } else if (need(kShortLimiterBlockSize)) {
            Queue(std::make_unique<Command::setlimitprops>(target, v, rec.length, e.kind));
        }
        break;
    case Enc::DeviceAccess:
    case Enc::PresetAccess: {
        const bool device = e.enc == Enc::DeviceAccess;
        if (need(device ? kDeviceAccessSentSize : kPresetAccessBlockSize))
            DecodeAccess(area, rec, device, e.kind);
        break;
    }
    case Enc::CurrentPreset:
        if (need(4))
            DecodeCurrentPreset(area, static_cast<int32_t>(LoadU32(v)), commands);
        break;
    case Enc::GangGroup:
        if (need(4))
            DecodeGangGroup(area, rec.id, LoadU32(v));
        break;
    case Enc::InputMeter:
    case Enc::CompressorMeter:
    case Enc::CompressorOutMeter:
    case Enc::OutputMeter: DecodeMetering(area, rec); break;
    }
}

bool RecordDecoder::DecodeMetering(const RecordArea& area, const Record& rec)
{
    const Entry& e = Ids().at(rec.id);
    // Amplifiers report the meters of all four inputs and eight outputs
    // whatever their model has: the readings of a channel the model lacks
    // would find nothing in the tree, each of them costing the GUI thread a
    // look-up, so they are not queued.
    if (area.device) {
        const bool input = e.enc != Enc::OutputMeter;
        const uint32_t first = e.enc == Enc::InputMeter           ? 0x20D2
                               : e.enc == Enc::CompressorMeter    ? 0x20D6
                               : e.enc == Enc::CompressorOutMeter ? 0x20DA
                                                                  : 0x20DE;
        const int channels = input ? InputCount(area.device->Model()) : OutputCount(area.device->Model());
        if (channels > 0 && rec.id - first >= static_cast<uint32_t>(channels))
            return false;
    }
    const gum::Path target = area.devicePath + e.rel;
    const uint8_t* v = rec.value;
    const uint16_t word = area.protocolWord;
    const bool newest = word >= 0x107;
    const bool oldest = word <= 0x103;
    auto at = [v](int k) { return LoadF32(v + 4 * k); };
    // Each reading of the record in turn: its place among the device's
    // waiting readings.
    size_t ordinal = 0;
    auto put = [&](FunctorPtr reading) { QueueMeter(rec, ordinal++, std::move(reading)); };
    auto meter = [&](const gum::Path& path, gum::PathName property, float value) {
        QueueMeterValue<float>(rec, ordinal++, WithProperty(path, property), value);
    };
    auto need = [&](size_t bytes) {
        if (rec.length >= bytes)
            return true;
        wxLogDebug("Metering record 0x%x holds %u value bytes, %u needed; ignored", rec.id, rec.length,
                   unsigned(bytes));
        return false;
    };

    switch (e.enc) {
    case Enc::InputMeter:
        if (newest) {
            if (!need(12))
                return false;
            meter(target, N().rms, MeanSquare(at(2)));
            meter(target, N().peakHold, Level(at(1)));
            meter(target, N().peak, Level(at(0)));
        } else {
            if (!need(4))
                return false;
            meter(target, N().peak, Level(at(0)));
        }
        return true;
    case Enc::CompressorMeter:
        if (newest) {
            if (!need(12))
                return false;
            meter(target, N().meterIn, MeanSquare(at(0)));
            meter(target, N().meterGr, Factor(at(2)));
            meter(target, N().meterOut, MeanSquare(at(1)));
        } else if (oldest) {
            // Only the input mean square; no gain reduction (factor 1).
            if (!need(12))
                return false;
            Block b(Command::kLegacyMeteringSize, 0);
            std::copy(v + 8, v + 12, b.begin() + 8);
            StoreF32(&b[20], 1.0f);
            put(std::make_unique<Command::setcompmetering>(target, b, kFunctorMetering));
        } else {
            if (!need(Command::kLegacyMeteringSize))
                return false;
            put(std::make_unique<Command::setcompmetering>(target, v, rec.length, kFunctorMetering));
        }
        return true;
    case Enc::CompressorOutMeter:
        if (newest)
            return false;  // carried by the compressor meter
        if (!need(12))
            return false;
        QueueMeterValue<double>(rec, ordinal++, target, double(MeanSquare(at(2))));
        return true;
    case Enc::OutputMeter:
        if (newest) {
            if (!need(32))
                return false;
            const gum::Path limiter = Child(target, N().limiter);
            const gum::Path meters = Child(target, N().meter);
            meter(limiter, N().meterGr, Factor(at(1)));
            QueueMeterValue<bool>(rec, ordinal++, WithProperty(limiter, N().peakGr), LoadU32(v + 16) != 0);
            meter(meters, N().rms, MeanSquare(at(7)));
            meter(meters, N().peakHold, Level(at(6)));
            meter(meters, N().peak, Level(at(5)));
        } else if (oldest) {
            // Peak level and the peak-reduction flag; no gain reduction.
            if (!need(16))
                return false;
            Block b(Command::kLegacyMeteringSize, 0);
            std::copy(v, v + 4, b.begin());
            std::copy(v + 12, v + 16, b.begin() + 12);
            StoreF32(&b[20], 1.0f);
            put(std::make_unique<Command::setoutmeterprops>(target, b, kFunctorMetering));
        } else {
            if (!need(Command::kLegacyMeteringSize))
                return false;
            put(std::make_unique<Command::setoutmeterprops>(target, v, rec.length, kFunctorMetering));
        }
        return true;
    default: return false;
    }
}

void RecordDecoder::DecodeCurrentPreset(const RecordArea& area, int32_t slot,
                                        std::vector<CommandPtr>& commands)
{
    const auto copy = m_state->currentPreset;
    if (copy->load() == slot)
        return;  // the tree holds it already: nothing to ask
    const gum::Path presets = Child(area.devicePath, N().presets);
    if (slot < 0) {
        // Settings that are no stored preset: ask for the name they carry.
        commands.push_back(std::make_unique<get_preset_name>(presets.WithProperty(N().backupName), m_sink));
    } else {
        const int category = slot >> 16;
        const int preset = slot & 0xFFFF;
        if (category < kPresetCategories && preset < kPresetsPerCategory) {
            gum::Path cat = presets;
            cat.AppendFormat("Category %d", category);
            gum::Path entry = cat;
            entry.AppendFormat("Preset %d", preset);
            const gum::PathName label = N().label;
            commands.push_back(
                std::make_unique<get_preset_category>(uint32_t(category), cat.WithProperty(label), m_sink));
            commands.push_back(
                std::make_unique<get_preset_info>(uint32_t(slot), entry.WithProperty(label), m_sink));
        } else {
            wxLogDebug(
                "Current preset 0x%x lies outside the preset library; its information is not requested",
                unsigned(slot));
        }
    }
    copy->store(slot);
    Queue(std::make_unique<setcurrentpreset>(presets.WithProperty(N().currentPreset), slot, copy));
}

void RecordDecoder::DecodeGangGroup(const RecordArea& area, uint32_t id, uint32_t mask)
{
    const int k = static_cast<int>(id - kIdGangGroupFirst);
    const int inputGroups = area.device->Inputs() / 2;
    const bool input = k < inputGroups;
    const int group = input ? k : k - inputGroups;
    const size_t groups = input ? std::size(kPathGangingInGroup) : std::size(kPathGangingOutGroup);
    const size_t channels = input ? kInputChannels : kOutputChannels;
    if (group < 0 || static_cast<size_t>(group) >= groups) {
        wxLogDebug("Gang record 0x%x names %s group %d, which the device does not have; ignored", id,
                   input ? "input" : "output", group);
        return;
    }
    if ((mask >> channels) != 0) {
        wxLogDebug("Gang record 0x%x: mask 0x%x names channels beyond the %u %s; ignored", id, mask,
                   unsigned(channels), input ? "inputs" : "outputs");
        return;
    }
    // The gang state changes here, before the GUI thread sees the mask, so
    // the records that follow are filtered by it already.
    SetWriter(m_resting);
    gum::Path target = area.devicePath;
    if (input) {
        area.device->SetInputGangGroup(group, mask);
        target += kPathGangingInGroup[group];
        Queue(std::make_unique<Command::setganging>(target, mask, kPathIn, kInputChannels));
    } else {
        area.device->SetOutputGangGroup(group, mask);
        target += kPathGangingOutGroup[group];
        Queue(std::make_unique<Command::setganging>(target, mask, kPathOut, kOutputChannels));
    }
}

}  // namespace IComm
