/*
 * Drives the conversation with the analyser as a chain of steps on the GUI thread. StartConnect,
 * SendRequest and WaitThen each begin one link operation under a new ticket; its callback queues a
 * LinkEvent, and OnLinkEvent drops it if the ticket is stale or else runs the step that was
 * waiting. Results for the tree pass through OnSmaartEvent, which writes them and in several cases
 * starts the next operation. The setting handlers mostly change fields and flags that later steps
 * read, so a user's change does not collide with a request in flight.
 */
#include "analyser/smaartanalyser.h"

#include "model/gui_paths.h"

#include "gum/guarded.h"
#include "gum/tree.h"
#include "gum/types.h"

#include <algorithm>
#include <initializer_list>
#include <limits>

#include <wx/log.h>

namespace analyser {

wxDEFINE_EVENT(EVT_SMAART, SmaartEvent);

namespace {

wxDEFINE_EVENT(EVT_SMAART_LINK, wxThreadEvent);

// The position in this table is the value held by both averaging properties and their fields, so
// the order must stay. Index 15, the start value in BuildTree and in the fields, is "Fast".
const char* const kAveraging[] = {"None",  "2",     "4",      "8",     "16",    "1 sec",
                                  "2 sec", "3 sec", "4 sec",  "5 sec", "6 sec", "7 sec",
                                  "8 sec", "9 sec", "10 sec", "Fast",  "Slow",  "Infinite"};

wxString Text(const char* utf8)
{
    return wxString::FromUTF8(utf8);
}

// The smoothing code of the data requests for a "Smoothing" index: 0 none,
// else 1 (1/3 octave) to 5 (1/48 octave).
int SmoothingCodeOf(int index)
{
    // The choices run from the finest to the coarsest and the codes the other way round: index 2,
    // "1/24 oct", gives 6 - 2 = 4.
    return index == 0 ? 0 : 6 - index;
}

}  // namespace

SmaartEvent::SmaartEvent(int code) : wxThreadEvent(EVT_SMAART), m_code(code) {}

// One outcome of the link, for the GUI thread.
class SmaartAnalyser::LinkEvent : public wxThreadEvent {
public:
    enum Kind { kConnected, kReply, kWaited };
    LinkEvent(uint64_t ticket, Kind kind, int result, std::vector<uint8_t> body = {})
        : wxThreadEvent(EVT_SMAART_LINK),
          ticket(ticket),
          kind(kind),
          result(result),
          body(std::move(body))
    {}
    // Without this override a clone would be a plain wxThreadEvent, and the cast to LinkEvent in
    // the bound handler would be wrong.
    wxEvent* Clone() const override { return new LinkEvent(*this); }
    uint64_t ticket;
    Kind kind;
    int result;
    std::vector<uint8_t> body;
};

// --- construction ------------------------------------------------------------------

SmaartAnalyser::SmaartAnalyser() : SmaartAnalyser(Options()) {}

SmaartAnalyser::SmaartAnalyser(Options options) : m_options(std::move(options))
{
    SetLevel(gum::kLevelGui);
    m_client = std::make_unique<SmaartClient>(m_options.link);
    m_spectrumLists = std::make_unique<MeasurementManager>(PathSpectrum);
    m_transferLists = std::make_unique<MeasurementManager>(PathTransfer);
    Bind(EVT_SMAART, &SmaartAnalyser::OnSmaartEvent, this);
    // The cast relies on LinkEvent being the one class queued with this event type.
    Bind(EVT_SMAART_LINK, [this](wxThreadEvent& e) { OnLinkEvent(static_cast<LinkEvent&>(e)); });

    Subscribe(PathAnalyserMode, &SmaartAnalyser::ModeChanged);
    Subscribe(PathAnalyserRun, &SmaartAnalyser::RunChanged);
    Subscribe(PathSpectrumPointsPerOctave, &SmaartAnalyser::SpecPPOChanged);
    Subscribe(PathSpectrumAveraging, &SmaartAnalyser::SpecAvgChanged);
    // The measurement managers subscribe to the same four properties. They turn the names into a
    // selection; the handler here only ends the run.
    for (const gum::Path* p : {&PathSpectrumSelectedGroup, &PathSpectrumSelectedMeasurement,
                               &PathTransferSelectedGroup, &PathTransferSelectedMeasurement})
        Subscribe(*p, &SmaartAnalyser::SelectionChanged);
    Subscribe(PathTransferAveraging, &SmaartAnalyser::TfnAvgChanged);
    Subscribe(PathTransferSmoothing, &SmaartAnalyser::TfnSmoothChanged);
    Subscribe(PathTransferDelay, &SmaartAnalyser::TfnDelayChanged);
    Subscribe(PathTransferAutoDelay, &SmaartAnalyser::TfnAutoDelayChanged);

    // Comes last, when handlers and lists are in place. The outcome arrives as a queued event, so
    // it is handled from the event loop and not inside this constructor.
    StartConnect();
}

SmaartAnalyser::~SmaartAnalyser()
{
    // The link's thread ends first: nothing is queued to this handler after.
    m_client.reset();
    m_transferLists.reset();
    m_spectrumLists.reset();
}

void SmaartAnalyser::Subscribe(const gum::Path& path, void (SmaartAnalyser::*handler)())
{
    gum::Proxy::Subscribe(path, {[this, handler](const gum::Path&) { (this->*handler)(); }, {}});
}

template <typename T>
void SmaartAnalyser::Write(const gum::Path& path, const T& value)
{
    // T must suit the property's type, which is why callers name int32_t for the enum properties
    // and cast the double m_delay to float.
    gum::GuardedSet<T>(gum::Tree::Get(), GetLevel(), this, path, &gum::Property::SetValue, value);
}

template <typename T>
bool SmaartAnalyser::Read(const gum::Path& path, T& value) const
{
    return gum::GuardedGet<T>(gum::Tree::Get(), GetLevel(), path, &gum::Property::GetValue, value);
}

// --- the tree ------------------------------------------------------------------------

namespace {

// Helper for BuildTree that makes properties in the proxy's name and at its level. Its methods add
// the property first, because the value, default, unit and description are then set on it by path.
class FolderBuilder {
public:
    explicit FolderBuilder(gum::Proxy& proxy) : m_proxy(proxy) {}

    template <typename T>
    void Set(const gum::Path& path, gum::PropertySetter<T> setter, const T& value)
    {
        gum::GuardedSet<T>(gum::Tree::Get(), m_proxy.GetLevel(), &m_proxy, path, setter, value);
    }
    void Describe(const gum::Path& path, const char* description, const char* unit = nullptr)
    {
        if (unit)
            m_proxy.SetPropertyUnit(path, Text(unit));
        m_proxy.SetPropertyDescription(path, Text(description));
    }
    void String(const gum::Path& path, const char* description)
    {
        m_proxy.AddProperty(path, gum::kTypeString);
        Describe(path, description);
    }
    // Leaving out `range` sets no limits and leaving out `def` sets no default. The delay passes
    // neither, the coherence threshold only a default.
    void Float(const gum::Path& path, std::optional<std::pair<float, float>> range, float value,
               std::optional<float> def, const char* unit, const char* description)
    {
        m_proxy.AddProperty(path, gum::kTypeFloat32);
        if (range) {
            Set<float>(path, &gum::Property::SetMax, range->second);
            Set<float>(path, &gum::Property::SetMin, range->first);
        }
        Set<float>(path, &gum::Property::SetValue, value);
        if (def)
            Set<float>(path, &gum::Property::SetDefault, *def);
        Describe(path, description, unit);
    }
    template <std::size_t N>
    void Enum(const gum::Path& path, const char* const (&choices)[N], int value, const char* description)
    {
        m_proxy.AddProperty(path, gum::kTypeEnum);
        for (const char* c : choices)
            m_proxy.AddPropertyChoice(path, Text(c));
        // The default is choice 0 whatever the start value: averaging starts at 15, "Fast", with
        // "None" as its default.
        Set<int32_t>(path, &gum::Property::SetValue, value);
        Set<int32_t>(path, &gum::Property::SetDefault, 0);
        Describe(path, description);
    }
    void Bool(const gum::Path& path, const char* description)
    {
        m_proxy.AddProperty(path, gum::kTypeBool);
        Set<bool>(path, &gum::Property::SetValue, false);
        Set<bool>(path, &gum::Property::SetDefault, false);
        Describe(path, description);
    }
    void Vector(const gum::Path& path, const char* unit, const char* description)
    {
        m_proxy.AddProperty(path, gum::kTypeVectorFloat32);
        Describe(path, description, unit);
    }
    void Lists(const gum::Path& groups, const gum::Path& measurements, const gum::Path& group,
               const gum::Path& measurement)
    {
        String(groups, "Available groups");
        String(measurements, "Available measurements in active group");
        String(group, "Selected group");
        String(measurement, "Selected measurement in active group");
    }

private:
    gum::Proxy& m_proxy;
};

}  // namespace

void SmaartAnalyser::BuildTree()
{
    FolderBuilder b(*this);
    static const char* const kPointsPerOctave[] = {"1", "3", "6", "12", "24", "48"};
    static const char* const kSmoothing[] = {"None",     "1/48 oct", "1/24 oct",
                                             "1/12 oct", "1/6 oct",  "1/3 oct"};

    // A folder already there is removed first, so its old properties and values do not mix with
    // the ones made below.
    if (ElementExists(PathSpectrum))
        RemoveElement(PathSpectrum);
    AddElement(PathSpectrum, wxS("Folder"));
    b.Lists(PathSpectrumGroupNames, PathSpectrumMeasurementNames, PathSpectrumSelectedGroup,
            PathSpectrumSelectedMeasurement);
    b.Float(PathSpectrumScaleTop, std::pair(-100.0f, 0.0f), 0.0f, 0.0f, "dBFS",
            "Spectrum analyser scale top");
    b.Enum(PathSpectrumAveraging, kAveraging, 15, "Spectrum analyser averaging");
    b.Enum(PathSpectrumPointsPerOctave, kPointsPerOctave, 3, "Spectrum analyser frequency resolution");
    b.Vector(PathSpectrumFrequency, "Hz", "Spectrum analyser frequency data");
    b.Vector(PathSpectrumMagnitude, "dBFS", "Spectrum analyser magnitude data");

    if (ElementExists(PathTransfer))
        RemoveElement(PathTransfer);
    AddElement(PathTransfer, wxS("Folder"));
    b.Lists(PathTransferGroupNames, PathTransferMeasurementNames, PathTransferSelectedGroup,
            PathTransferSelectedMeasurement);
    b.Float(PathTransferScaleRef, std::pair(-30.0f, 30.0f), 0.0f, 0.0f, "dB",
            "Transfer function reference level");
    b.Bool(PathTransferInvert, "Enable/disable the transfer function inversion");
    b.Float(PathTransferCoherenceThreshold, std::nullopt, 30.0f, 30.0f, "%",
            "Transfer function coherence threshold");
    b.Enum(PathTransferAveraging, kAveraging, 15, "Transfer function averaging");
    b.Enum(PathTransferSmoothing, kSmoothing, 0, "Transfer function smoothing");
    b.Float(PathTransferDelay, std::nullopt, 0.0f, std::nullopt, "ms", "Transfer function delay");
    b.Bool(PathTransferAutoDelay, "Enable/disable transfer function delay tracking");
    b.Vector(PathTransferFrequency, "Hz", "Transfer function frequency data");
    b.Vector(PathTransferMagnitude, "dB", "Transfer function magnitude data");
    b.Vector(PathTransferPhase, "rad", "Transfer function phase data");
    b.Vector(PathTransferCoherence, "%", "Transfer function coherence data");
    ClearData();
}

bool SmaartAnalyser::Init()
{
    // The order matters: LoadSettings reads the properties that BuildTree has just made. Points
    // per octave at index 3, "12", for example, gives m_band 4, the same as the field's initial
    // value.
    BuildTree();
    LoadSettings();
    return true;
}

void SmaartAnalyser::LoadSettings()
{
    // "Mode" and "Run" outlive the bridge: a bridge started while the pane
    // shows the transfer function runs the transfer function. No run has
    // happened yet, so the mode to run is also the one whose lists set
    // "Status".
    int32_t value = 0;
    if (Read(PathAnalyserMode, value)) {
        m_requestedMode = value;
        m_effectiveMode = value;
    }
    bool on = false;
    if (Read(PathAnalyserRun, on))
        m_running = on;
    if (Read(PathSpectrumPointsPerOctave, value))
        m_band = value + 1;
    if (Read(PathSpectrumAveraging, value))
        m_spectrumAveraging = value;
    if (Read(PathTransferAveraging, value))
        m_transferAveraging = value;
    if (Read(PathTransferSmoothing, value))
        m_smoothing = SmoothingCodeOf(value);
    double delay = 0;
    if (Read(PathTransferDelay, delay))
        m_delay = delay;
    if (Read(PathTransferAutoDelay, on))
        m_delayTracking = on;
}

void SmaartAnalyser::Shutdown()
{
    RemoveElement(PathSpectrum);
    RemoveElement(PathTransfer);
}

bool SmaartAnalyser::FindDelay()
{
    // Only arms the search. The request goes out from the next transfer data event, in place of
    // the next data request, because a request may be in flight now. In spectrum mode or without a
    // run this returns false and also clears an earlier arming.
    m_autoDelay = m_running && m_effectiveMode == kModeTransfer;
    return m_autoDelay;
}

void SmaartAnalyser::ClearData()
{
    Write(PathSpectrumFrequency, gum::FloatVector{});
    Write(PathSpectrumMagnitude, gum::FloatVector{});
    // The transfer function is not emptied but set to a flat line of two points: 0 dB, phase 0 and
    // full coherence from 10.5 Hz to 20 kHz. The four vectors keep the same length so that their
    // points pair up.
    Write(PathTransferFrequency, gum::FloatVector{10.5f, 20000.0f});
    Write(PathTransferMagnitude, gum::FloatVector{0.0f, 0.0f});
    Write(PathTransferPhase, gum::FloatVector{0.0f, 0.0f});
    Write(PathTransferCoherence, gum::FloatVector{100.0f, 100.0f});
}

const MeasurementManager& SmaartAnalyser::ListsOf(int mode) const
{
    return mode == kModeSpectrum ? *m_spectrumLists : *m_transferLists;
}

void SmaartAnalyser::UpdateStatus(int mode)
{
    Write<int32_t>(PathAnalyserStatus, ListsOf(mode).HasSelection() ? kStatusReady : kStatusConnected);
}

// --- setting handlers ------------------------------------------------------------------

void SmaartAnalyser::ModeChanged()
{
    int32_t mode = 0;
    if (Read(PathAnalyserMode, mode))
        m_requestedMode = mode;
    // A change of mode ends the run. Only the requested mode moves here; m_effectiveMode is left
    // as it was.
    m_running = false;
    Write(PathAnalyserRun, false);
    int32_t status = 0;
    // UpdateStatus knows only connected and ready, so calling it without a link would hide
    // kStatusNotConnected.
    if (Read(PathAnalyserStatus, status) && status != kStatusNotConnected)
        UpdateStatus(m_requestedMode);
}

void SmaartAnalyser::RunChanged()
{
    // Sends nothing itself: the conversation finds the new m_running at its next step.
    bool run = false;
    if (Read(PathAnalyserRun, run))
        m_running = run;
}

void SmaartAnalyser::SelectionChanged()
{
    // Field and property change together; the next data event writes "Run" from m_running and
    // would otherwise switch it back on.
    m_running = false;
    Write(PathAnalyserRun, false);
}

void SmaartAnalyser::SpecPPOChanged()
{
    int32_t index = 0;
    if (Read(PathSpectrumPointsPerOctave, index))
        m_band = index + 1;
}

void SmaartAnalyser::SpecAvgChanged()
{
    int32_t index = 0;
    if (!Read(PathSpectrumAveraging, index))
        return;
    m_spectrumAveraging = index;
    // During a run one flag stands for all changed settings; while idle each setting has a flag of
    // its own. The delay and tracking handlers below follow the same pattern.
    if (m_running)
        m_settingsPending = true;
    else
        QueueIdleSetting(m_idleSpectrumAveraging);
}

void SmaartAnalyser::TfnAvgChanged()
{
    int32_t index = 0;
    if (!Read(PathTransferAveraging, index))
        return;
    m_transferAveraging = index;
    if (m_running)
        m_settingsPending = true;
    else
        QueueIdleSetting(m_idleTransferAveraging);
}

void SmaartAnalyser::TfnSmoothChanged()
{
    // No flag is needed, since the smoothing code is part of the data requests.
    int32_t index = 0;
    if (Read(PathTransferSmoothing, index))
        m_smoothing = SmoothingCodeOf(index);
}

void SmaartAnalyser::TfnDelayChanged()
{
    double delay = 0;
    if (!Read(PathTransferDelay, delay))
        return;
    m_delay = delay;
    if (m_running)
        m_settingsPending = true;
    else
        QueueIdleSetting(m_idleDelay);
}

void SmaartAnalyser::TfnAutoDelayChanged()
{
    bool on = false;
    if (!Read(PathTransferAutoDelay, on))
        return;
    m_delayTracking = on;
    if (m_running)
        m_settingsPending = true;
    else
        QueueIdleSetting(m_idleTracking);
}

void SmaartAnalyser::QueueIdleSetting(bool& flag)
{
    // Set before Poll so that the poll finds it. The flag holds no value, so several changes
    // before the next poll leave a single mark, and the latest value is in the setting's own
    // field.
    flag = true;
    // Waiting for the next idle poll: poll now, which sends it. A request in
    // flight, the listing or the search for the analyser come first; the
    // setting goes out with the next poll.
    if (m_outstanding == Outstanding::Wait && m_pollWait) {
        ++m_ticket;  // the wait's expiry is no longer wanted
        m_outstanding = Outstanding::None;
        m_pollWait = false;
        Poll();
    }
}

// --- the link ---------------------------------------------------------------------------

void SmaartAnalyser::StartConnect()
{
    // The callback runs on the link's thread, so it uses only its own copy of the ticket and
    // QueueEvent, which wxWidgets allows from other threads. Reading m_ticket there instead would
    // race with the GUI thread and could mark an old outcome as current.
    const uint64_t ticket = ++m_ticket;
    m_outstanding = Outstanding::Connect;
    m_pollWait = false;
    m_client->Connect([this, ticket](SmaartClient::Result result) {
        QueueEvent(new LinkEvent(ticket, LinkEvent::kConnected, result));
    });
}

void SmaartAnalyser::SendRequest(int code, const wxString& text, ReplyStep next,
                                 std::optional<std::chrono::milliseconds> timeout)
{
    const uint64_t ticket = ++m_ticket;
    m_outstanding = Outstanding::Request;
    m_pollWait = false;
    m_replyStep = std::move(next);
    smaart::Request request;
    // The failure is queued like a reply instead of calling the step here, so a step never runs
    // inside the function that sent the request.
    if (!request.Set(uint32_t(code), text)) {
        // Names too long for the request: not sent, the step sees a send
        // error.
        QueueEvent(new LinkEvent(ticket, LinkEvent::kReply, smaart::kSendError));
        return;
    }
    m_client->Send(
        std::move(request),
        [this, ticket](SmaartClient::Result result, std::vector<uint8_t>&& body) {
            QueueEvent(new LinkEvent(ticket, LinkEvent::kReply, result, std::move(body)));
        },
        timeout.value_or(m_options.requestTimeout));
}

void SmaartAnalyser::WaitThen(std::chrono::milliseconds delay, WaitStep next)
{
    const uint64_t ticket = ++m_ticket;
    m_outstanding = Outstanding::Wait;
    // Cleared for every wait; the idle polling has to set it after this call. Retry waits leave it
    // false, so QueueIdleSetting does not cut them short.
    m_pollWait = false;
    m_waitStep = next;
    m_client->Wait(delay, [this, ticket] { QueueEvent(new LinkEvent(ticket, LinkEvent::kWaited, 0)); });
    // Not connected, the wait never ends: the link's loss shows through the
    // request that found it.
}

void SmaartAnalyser::OnLinkEvent(LinkEvent& event)
{
    // If QueueIdleSetting raised the ticket from 7 to 8, for example, the expiry of wait 7 still
    // arrives and ends here.
    if (event.ticket != m_ticket)
        return;  // superseded
    m_outstanding = Outstanding::None;
    switch (event.kind) {
    case LinkEvent::kConnected: OnConnected(event.result); break;
    case LinkEvent::kReply: {
        // Moved out before the call, because the step may send the next request and so assign
        // m_replyStep while it is still executing. The moved-from function has no defined content,
        // hence the explicit nullptr.
        ReplyStep step = std::move(m_replyStep);
        m_replyStep = nullptr;
        // A failure with the link still up, such as a timeout, goes to the step, which decides
        // what follows. With the link gone the step is dropped and the conversation starts over.
        if (event.result != smaart::kSuccess && !m_client->IsConnected()) {
            ConnectionLost();
            return;
        }
        // Lives only for the duration of the step, so a step must not keep a reference to it.
        // After a failed request the body may be empty.
        smaart::SmaartReply reply(event.body.data(), event.body.size());
        if (step)
            step(event.result, reply);
        break;
    }
    case LinkEvent::kWaited: {
        m_pollWait = false;
        WaitStep step = m_waitStep;
        m_waitStep = nullptr;
        if (step)
            (this->*step)();
        break;
    }
    }
}

void SmaartAnalyser::ConnectionLost()
{
    // A listing half done is thrown away, since the next connection asks for the groups afresh.
    // The event is handled directly, not queued, so the tree shows the loss before the new search
    // starts.
    m_init.reset();
    m_running = false;
    SmaartEvent lost(1);
    OnSmaartEvent(lost);
    StartConnect();
}

// --- connecting and hello ------------------------------------------------------------------

void SmaartAnalyser::OnConnected(int result)
{
    // Tries again without a limit. Each attempt reports through the event queue, so the calls do
    // not nest.
    if (result != smaart::kSuccess) {
        StartConnect();
        return;
    }
    SendRequest(2, wxString(), [this](int r, smaart::SmaartReply& reply) { OnHelloReply(r, reply); });
}

void SmaartAnalyser::OnHelloReply(int result, smaart::SmaartReply& reply)
{
    // The request must succeed, the status be 0 and a version be given; an answer lacking one of
    // these is not taken as the analyser, and the search resumes.
    if (result == smaart::kSuccess && reply.Status() == 0) {
        const wxString version = reply.Get(wxS("Version"));
        if (!version.empty()) {
            SmaartConnected connected(version);
            OnSmaartEvent(connected);
            return;
        }
    }
    StartConnect();
}

// --- events on the GUI thread ---------------------------------------------------------------

void SmaartAnalyser::OnSmaartEvent(SmaartEvent& event)
{
    // The code alone decides the casts below: an event with code 0, 2, 3 or 4 must be of the
    // matching derived class.
    switch (event.Code()) {
    case 0: {
        const auto& connected = static_cast<SmaartConnected&>(event);
        Write(PathAnalyserName, wxString(wxS("Smaart")));
        Write(PathAnalyserVersion, wxS("1 / V") + connected.version);
        Write(PathAnalyserIpAddress, wxString::FromUTF8(m_client->RemoteAddress()));
        // After a reconnection the kept lists may still hold a selection, and UpdateStatus then
        // raises this to kStatusReady. On the first connection they are empty and it stays at
        // connected.
        Write<int32_t>(PathAnalyserStatus, kStatusConnected);
        UpdateStatus(m_effectiveMode);
        RequestGroups();
        break;
    }
    case 1:
        // Starts no next step, as ConnectionLost calls StartConnect once this returns.
        Write(PathAnalyserRun, false);
        Write<int32_t>(PathAnalyserStatus, kStatusNotConnected);
        ClearData();
        break;
    case 2: {
        const auto& lists = static_cast<SmaartInitialized&>(event);
        m_spectrumLists->Update(lists.spectrum);
        m_transferLists->Update(lists.transfer);
        // Has to follow both updates, which change the selection but do not write the status.
        UpdateStatus(m_effectiveMode);
        Poll();
        break;
    }
    case 3: {
        auto& data = static_cast<SmaartSpectrumData&>(event).data;
        Write(PathSpectrumFrequency, data.frequency);
        Write(PathSpectrumMagnitude, data.magnitude);
        Write<int32_t>(PathSpectrumAveraging, m_spectrumAveraging);
        Write(PathAnalyserRun, m_running);
        // Closes the loop of a run: the next data is asked for only after this data is in the
        // tree, so requests do not pile up.
        RequestData();
        break;
    }
    case 4: {
        auto& data = static_cast<SmaartTransferData&>(event).data;
        Write(PathTransferFrequency, data.frequency);
        Write(PathTransferMagnitude, data.magnitude);
        Write(PathTransferPhase, data.phase);
        Write(PathTransferCoherence, data.coherence);
        Write<int32_t>(PathTransferAveraging, m_transferAveraging);
        Write<float>(PathTransferDelay, float(m_delay));
        Write(PathTransferAutoDelay, m_delayTracking);
        Write(PathAnalyserRun, m_running);
        // One request at a time: an armed delay search takes the turn of the next data request.
        if (m_autoDelay)
            SendAutoDelay();
        else
            RequestData();
        break;
    }
    case 5:
        // While a run is on, "Mode" follows the measurement this state belongs to; otherwise the
        // user's choice stays.
        if (m_running)
            Write<int32_t>(PathAnalyserMode, kModeSpectrum);
        Write<int32_t>(PathSpectrumAveraging, m_spectrumAveraging);
        Write(PathAnalyserRun, m_running);
        break;
    case 6:
        if (m_running)
            Write<int32_t>(PathAnalyserMode, kModeTransfer);
        Write<int32_t>(PathTransferAveraging, m_transferAveraging);
        Write<float>(PathTransferDelay, float(m_delay));
        Write(PathTransferAutoDelay, m_delayTracking);
        Write(PathAnalyserRun, m_running);
        break;
    case 7:
        // Unlike a lost connection this leaves the status alone, since the link is still up.
        Write(PathAnalyserRun, false);
        ClearData();
        break;
    default: break;
    }
}

void RegisterSmaartBridge(SmaartAnalyser::Options options)
{
    // The options are captured by copy because the manager calls this function later, when the
    // argument is gone.
    AnalyserManager::RegisterBridge(kTypeSmaart,
                                    [options] { return std::make_unique<SmaartAnalyser>(options); });
}

}  // namespace analyser
