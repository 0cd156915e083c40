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

const char* const kAveraging[] = {"None",  "2",     "4",     "8",     "16",     "1 sec", "2 sec", "3 sec", "4 sec",
                                  "5 sec", "6 sec", "7 sec", "8 sec", "9 sec", "10 sec", "Fast",  "Slow",  "Infinite"};

wxString Text(const char* utf8) { return wxString::FromUTF8(utf8); }

// A name as the log shows it: a long one cut, with its length.
wxString Abbreviated(const wxString& name)
{
    constexpr std::size_t kShown = 40;
    if (name.length() <= kShown)
        return name;
    return wxString::Format(wxS("%s... (%d characters)"), name.Left(kShown), int(name.length()));
}

wxString ListsName(int type) { return type == 0 ? wxS("spectrum") : wxS("transfer-function"); }

// Whether the requests that name a group (its listing, its selection for a
// run) fit the request's text area.
bool GroupSendable(int type, const wxString& group)
{
    return smaart::Request::Fits(wxString::Format(wxS("Type:%d\nGroup:%s"), type, group));
}

// Whether every request that names a measurement of a group fits the text
// area, whatever numbers the request's other fields carry.
bool MeasurementSendable(int type, const wxString& group, const wxString& measurement)
{
    const int n = std::numeric_limits<int>::min();  // the longest number
    std::vector<wxString> texts = {
        wxString::Format(wxS("Type:%d\nGroup:%s\nMeas:%s"), type, group, measurement),
        wxString::Format(wxS("Type:%d\nMeas:%s\nAvg:%d"), type, measurement, n),
    };
    if (type == 0) {
        texts.push_back(wxString::Format(wxS("Type:0\nMeas:%s\nBand:%d"), measurement, n));
    } else {
        texts.push_back(wxString::Format(wxS("Type:1\nMeas:%s\nSmoothMag:%d\nSmoothPhs:%d\nResolution:%d"),
                                         measurement, n, n, n));
        texts.push_back(wxS("Type:1\nMeas:") + measurement + wxS("\nDelay:") +
                        smaart::FormatDelay(-smaart::kMaxDelayMs));
        texts.push_back(wxString::Format(wxS("Type:1\nMeas:%s\nTrack:%d"), measurement, n));
        texts.push_back(wxString::Format(wxS("Meas:%s\nAuto:%d"), measurement, n));
    }
    return std::all_of(texts.begin(), texts.end(), [](const wxString& t) { return smaart::Request::Fits(t); });
}

// The smoothing code of the data requests for a "Smoothing" index: 0 none,
// else 1 (1/3 octave) to 5 (1/48 octave).
int SmoothingCodeOf(int index) { return index == 0 ? 0 : 6 - index; }

} // namespace

SmaartEvent::SmaartEvent(int code) : wxThreadEvent(EVT_SMAART), m_code(code) {}

// One outcome of the link, for the GUI thread.
class SmaartAnalyser::LinkEvent : public wxThreadEvent {
public:
    enum Kind { kConnected, kReply, kWaited };
    LinkEvent(uint64_t ticket, Kind kind, int result, std::vector<uint8_t> body = {})
        : wxThreadEvent(EVT_SMAART_LINK), ticket(ticket), kind(kind), result(result), body(std::move(body))
    {
    }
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
    Bind(EVT_SMAART_LINK, [this](wxThreadEvent& e) { OnLinkEvent(static_cast<LinkEvent&>(e)); });

    Subscribe(PathAnalyserMode, &SmaartAnalyser::ModeChanged);
    Subscribe(PathAnalyserRun, &SmaartAnalyser::RunChanged);
    Subscribe(PathSpectrumPointsPerOctave, &SmaartAnalyser::SpecPPOChanged);
    Subscribe(PathSpectrumAveraging, &SmaartAnalyser::SpecAvgChanged);
    for (const gum::Path* p : {&PathSpectrumSelectedGroup, &PathSpectrumSelectedMeasurement,
                               &PathTransferSelectedGroup, &PathTransferSelectedMeasurement})
        Subscribe(*p, &SmaartAnalyser::SelectionChanged);
    Subscribe(PathTransferAveraging, &SmaartAnalyser::TfnAvgChanged);
    Subscribe(PathTransferSmoothing, &SmaartAnalyser::TfnSmoothChanged);
    Subscribe(PathTransferDelay, &SmaartAnalyser::TfnDelayChanged);
    Subscribe(PathTransferAutoDelay, &SmaartAnalyser::TfnAutoDelayChanged);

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
    gum::GuardedSet<T>(gum::Tree::Get(), GetLevel(), this, path, &gum::Property::SetValue, value);
}

template <typename T>
bool SmaartAnalyser::Read(const gum::Path& path, T& value) const
{
    return gum::GuardedGet<T>(gum::Tree::Get(), GetLevel(), path, &gum::Property::GetValue, value);
}

// --- the tree ------------------------------------------------------------------------

namespace {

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

} // namespace

void SmaartAnalyser::BuildTree()
{
    FolderBuilder b(*this);
    static const char* const kPointsPerOctave[] = {"1", "3", "6", "12", "24", "48"};
    static const char* const kSmoothing[] = {"None", "1/48 oct", "1/24 oct", "1/12 oct", "1/6 oct", "1/3 oct"};

    if (ElementExists(PathSpectrum))
        RemoveElement(PathSpectrum);
    AddElement(PathSpectrum, wxS("Folder"));
    b.Lists(PathSpectrumGroupNames, PathSpectrumMeasurementNames, PathSpectrumSelectedGroup,
            PathSpectrumSelectedMeasurement);
    b.Float(PathSpectrumScaleTop, std::pair(-100.0f, 0.0f), 0.0f, 0.0f, "dBFS", "Spectrum analyser scale top");
    b.Enum(PathSpectrumAveraging, kAveraging, 15, "Spectrum analyser averaging");
    b.Enum(PathSpectrumPointsPerOctave, kPointsPerOctave, 3, "Spectrum analyser frequency resolution");
    b.Vector(PathSpectrumFrequency, "Hz", "Spectrum analyser frequency data");
    b.Vector(PathSpectrumMagnitude, "dBFS", "Spectrum analyser magnitude data");

    if (ElementExists(PathTransfer))
        RemoveElement(PathTransfer);
    AddElement(PathTransfer, wxS("Folder"));
    b.Lists(PathTransferGroupNames, PathTransferMeasurementNames, PathTransferSelectedGroup,
            PathTransferSelectedMeasurement);
    b.Float(PathTransferScaleRef, std::pair(-30.0f, 30.0f), 0.0f, 0.0f, "dB", "Transfer function reference level");
    b.Bool(PathTransferInvert, "Enable/disable the transfer function inversion");
    b.Float(PathTransferCoherenceThreshold, std::nullopt, 30.0f, 30.0f, "%", "Transfer function coherence threshold");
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
    m_autoDelay = m_running && m_effectiveMode == kModeTransfer;
    return m_autoDelay;
}

void SmaartAnalyser::ClearData()
{
    Write(PathSpectrumFrequency, gum::FloatVector{});
    Write(PathSpectrumMagnitude, gum::FloatVector{});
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
    m_running = false;
    Write(PathAnalyserRun, false);
    int32_t status = 0;
    if (Read(PathAnalyserStatus, status) && status != kStatusNotConnected)
        UpdateStatus(m_requestedMode);
}

void SmaartAnalyser::RunChanged()
{
    bool run = false;
    if (Read(PathAnalyserRun, run))
        m_running = run;
}

void SmaartAnalyser::SelectionChanged()
{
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
    m_pollWait = false;
    m_waitStep = next;
    m_client->Wait(delay, [this, ticket] { QueueEvent(new LinkEvent(ticket, LinkEvent::kWaited, 0)); });
    // Not connected, the wait never ends: the link's loss shows through the
    // request that found it.
}

void SmaartAnalyser::OnLinkEvent(LinkEvent& event)
{
    if (event.ticket != m_ticket)
        return;  // superseded
    m_outstanding = Outstanding::None;
    switch (event.kind) {
    case LinkEvent::kConnected:
        OnConnected(event.result);
        break;
    case LinkEvent::kReply: {
        ReplyStep step = std::move(m_replyStep);
        m_replyStep = nullptr;
        if (event.result != smaart::kSuccess && !m_client->IsConnected()) {
            ConnectionLost();
            return;
        }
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
    m_init.reset();
    m_running = false;
    SmaartEvent lost(1);
    OnSmaartEvent(lost);
    StartConnect();
}

// --- connecting and hello ------------------------------------------------------------------

void SmaartAnalyser::OnConnected(int result)
{
    if (result != smaart::kSuccess) {
        StartConnect();
        return;
    }
    SendRequest(2, wxString(), [this](int r, smaart::SmaartReply& reply) { OnHelloReply(r, reply); });
}

void SmaartAnalyser::OnHelloReply(int result, smaart::SmaartReply& reply)
{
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

// --- initialisation ----------------------------------------------------------------------

void SmaartAnalyser::RequestGroups()
{
    m_init = std::make_unique<InitState>();
    SendRequest(100, wxS("Type:0"), [this](int r, smaart::SmaartReply& reply) { OnInitReply(r, reply); });
}

void SmaartAnalyser::LeaveOut(const wxString& what)
{
    if (m_leftOut.insert(what).second)
        wxLogWarning("Smaart: %s is left out: its name is too long to be sent", what);
}

void SmaartAnalyser::OnInitReply(int result, smaart::SmaartReply& reply)
{
    if (!m_init)
        return;
    if (result != smaart::kSuccess || reply.Status() != 0) {
        m_init.reset();
        WaitThen(m_options.initRetry, &SmaartAnalyser::RequestGroups);
        return;
    }
    InitState& s = *m_init;
    wxString& text = s.type == 0 ? s.spectrumText : s.transferText;
    auto next = [this](int r, smaart::SmaartReply& rep) { OnInitReply(r, rep); };
    auto askGroup = [&] {
        text += s.groups[s.groupIndex];
        SendRequest(101, wxString::Format(wxS("Type:%d\nGroup:%s"), s.type, s.groups[s.groupIndex]), next);
    };
    auto finishType = [&] {
        if (s.type == 0) {
            s.type = 1;
            s.groupIndex = -1;
            SendRequest(100, wxS("Type:1"), next);
            return;
        }
        SmaartInitialized done(s.spectrumText, s.transferText);
        m_init.reset();
        OnSmaartEvent(done);
    };

    if (s.groupIndex < 0) {
        s.groups.clear();
        for (const wxString& group : smaart::ParseMemberList(reply.Get(wxS("Members")))) {
            if (GroupSendable(s.type, group))
                s.groups.push_back(group);
            else
                LeaveOut(wxString::Format(wxS("the %s group \"%s\""), ListsName(s.type), Abbreviated(group)));
        }
        if (!s.groups.empty()) {
            s.groupIndex = 0;
            askGroup();
        } else {
            finishType();
        }
        return;
    }
    const wxString& group = s.groups[s.groupIndex];
    for (const wxString& m : smaart::ParseMemberList(reply.Get(wxS("Members")))) {
        if (MeasurementSendable(s.type, group, m))
            text += wxS('\r') + m;
        else
            LeaveOut(wxString::Format(wxS("the %s measurement \"%s\" of the group \"%s\""), ListsName(s.type),
                                      Abbreviated(m), Abbreviated(group)));
    }
    ++s.groupIndex;
    if (s.groupIndex < int(s.groups.size())) {
        text += wxS('\n');
        askGroup();
    } else {
        finishType();
    }
}

// --- idle polling ---------------------------------------------------------------------------

void SmaartAnalyser::Poll()
{
    if (m_running) {
        SelectGroup();
        return;
    }
    if (SendIdleSetting())
        return;
    WaitThen(m_options.pollInterval, &SmaartAnalyser::OnPollTimer);
    m_pollWait = true;
}

bool SmaartAnalyser::SendIdleSetting()
{
    auto then = [this](int, smaart::SmaartReply&) { Poll(); };
    const wxString tfnMeasurement = m_transferLists->SelectedMeasurementName();
    if (m_idleSpectrumAveraging) {
        m_idleSpectrumAveraging = false;
        SendRequest(300,
                    wxString::Format(wxS("Type:0\nMeas:%s\nAvg:%d"), m_spectrumLists->SelectedMeasurementName(),
                                     m_spectrumAveraging),
                    then);
    } else if (m_idleTransferAveraging) {
        m_idleTransferAveraging = false;
        SendRequest(300, wxString::Format(wxS("Type:1\nMeas:%s\nAvg:%d"), tfnMeasurement, m_transferAveraging), then);
    } else if (m_idleDelay) {
        m_idleDelay = false;
        SendRequest(400, wxS("Type:1\nMeas:") + tfnMeasurement + wxS("\nDelay:") + smaart::FormatDelay(m_delay), then);
    } else if (m_idleTracking) {
        m_idleTracking = false;
        SendRequest(402, wxString::Format(wxS("Type:1\nMeas:%s\nTrack:%d"), tfnMeasurement, m_delayTracking ? 1 : 0),
                    then);
    } else {
        return false;
    }
    return true;
}

void SmaartAnalyser::OnPollTimer()
{
    if (m_running)
        SelectGroup();
    else
        QuerySpectrumState();
}

void SmaartAnalyser::QuerySpectrumState()
{
    if (!m_spectrumLists->HasSelection()) {
        QueryTransferState();
        return;
    }
    SendRequest(202,
                wxString::Format(wxS("Type:0\nGroup:%s\nMeas:%s"), m_spectrumLists->SelectedGroupName(),
                                 m_spectrumLists->SelectedMeasurementName()),
                [this](int r, smaart::SmaartReply& reply) { OnSpectrumState(r, reply); });
}

void SmaartAnalyser::OnSpectrumState(int result, smaart::SmaartReply& reply)
{
    if (result != smaart::kSuccess || reply.Status() != 0) {
        Poll();
        return;
    }
    if (m_running) {
        SelectGroup();
        return;
    }
    m_running = reply.Get(wxS("State")) == wxS("1");
    // A setting the user changed meanwhile, not sent yet, is not overwritten
    // by the analyser's older value.
    if (!m_idleSpectrumAveraging)
        if (const auto avg = smaart::ParseWholeInt(reply.Get(wxS("Avg"))))
            m_spectrumAveraging = *avg;
    SmaartEvent state(5);
    OnSmaartEvent(state);
    if (m_running) {
        m_requestedMode = kModeSpectrum;
        SelectGroup();
    } else {
        QueryTransferState();
    }
}

void SmaartAnalyser::QueryTransferState()
{
    if (!m_transferLists->HasSelection()) {
        Poll();
        return;
    }
    SendRequest(202,
                wxString::Format(wxS("Type:1\nGroup:%s\nMeas:%s"), m_transferLists->SelectedGroupName(),
                                 m_transferLists->SelectedMeasurementName()),
                [this](int r, smaart::SmaartReply& reply) { OnTransferState(r, reply); });
}

void SmaartAnalyser::ReadTransferState(smaart::SmaartReply& reply, bool withDelay)
{
    if (const auto avg = smaart::ParseWholeInt(reply.Get(wxS("Avg"))))
        m_transferAveraging = *avg;
    if (withDelay)
        if (const auto delay = smaart::ParseLeadingNumber(reply.Get(wxS("Delay"))))
            m_delay = *delay;
}

void SmaartAnalyser::OnTransferState(int result, smaart::SmaartReply& reply)
{
    if (result != smaart::kSuccess || reply.Status() != 0) {
        Poll();
        return;
    }
    if (m_running) {
        SelectGroup();
        return;
    }
    m_running = reply.Get(wxS("State")) == wxS("1");
    if (!m_idleTransferAveraging)
        if (const auto avg = smaart::ParseWholeInt(reply.Get(wxS("Avg"))))
            m_transferAveraging = *avg;
    if (!m_idleDelay)
        if (const auto delay = smaart::ParseLeadingNumber(reply.Get(wxS("Delay"))))
            m_delay = *delay;
    if (!m_idleTracking)
        m_delayTracking = reply.Get(wxS("Track")) == wxS("1");
    SmaartEvent state(6);
    OnSmaartEvent(state);
    if (m_running) {
        m_requestedMode = kModeTransfer;
        SelectGroup();
    } else {
        Poll();
    }
}

// --- a run ----------------------------------------------------------------------------------

void SmaartAnalyser::SelectGroup()
{
    m_autoDelay = false;
    // A new run sends every setting anyway.
    m_settingsPending = false;
    m_effectiveMode = m_requestedMode;
    const MeasurementManager& lists = ListsOf(m_effectiveMode);
    m_currentGroup = lists.SelectedGroupName();
    m_currentMeasurement = lists.SelectedMeasurementName();
    SendRequest(102, wxString::Format(wxS("Type:%d\nGroup:%s"), m_effectiveMode, m_currentGroup),
                [this](int, smaart::SmaartReply&) {
                    if (m_running)
                        SendAveraging();
                    else
                        StopMeasurement();
                });
}

void SmaartAnalyser::SendAveraging()
{
    const bool spectrum = m_requestedMode == kModeSpectrum;
    const wxString text =
        wxString::Format(wxS("Type:%d\nMeas:%s\nAvg:%d"), spectrum ? 0 : 1,
                         (spectrum ? m_spectrumLists : m_transferLists)->SelectedMeasurementName(),
                         spectrum ? m_spectrumAveraging : m_transferAveraging);
    SendRequest(300, text, [this](int r, smaart::SmaartReply&) {
        if (r == smaart::kSuccess && m_running)
            SendDelay();
        else
            StopMeasurement();
    });
}

void SmaartAnalyser::SendDelay()
{
    if (m_requestedMode != kModeTransfer) {
        StartMeasurement();
        return;
    }
    SendRequest(400,
                wxS("Type:1\nMeas:") + m_transferLists->SelectedMeasurementName() + wxS("\nDelay:") +
                    smaart::FormatDelay(m_delay),
                [this](int r, smaart::SmaartReply&) {
                    if (r == smaart::kSuccess && m_running)
                        SendDelayTracking();
                    else
                        StopMeasurement();
                });
}

void SmaartAnalyser::SendDelayTracking()
{
    if (m_requestedMode != kModeTransfer) {
        StartMeasurement();
        return;
    }
    SendRequest(402,
                wxString::Format(wxS("Type:1\nMeas:%s\nTrack:%d"), m_transferLists->SelectedMeasurementName(),
                                 m_delayTracking ? 1 : 0),
                [this](int r, smaart::SmaartReply&) {
                    if (r == smaart::kSuccess && m_running)
                        StartMeasurement();
                    else
                        StopMeasurement();
                });
}

void SmaartAnalyser::StartMeasurement()
{
    if (m_settingsPending) {
        m_settingsPending = false;
        RequestData();
        return;
    }
    const MeasurementManager& lists = ListsOf(m_effectiveMode);
    m_currentGroup = lists.SelectedGroupName();
    m_currentMeasurement = lists.SelectedMeasurementName();
    SendRequest(201, wxString::Format(wxS("Type:%d\nMeas:%s"), m_effectiveMode, m_currentMeasurement),
                [this](int r, smaart::SmaartReply&) {
                    if (r == smaart::kSuccess && m_running)
                        RequestData();
                    else
                        StopMeasurement();
                });
}

void SmaartAnalyser::RequestData()
{
    if (!m_running) {
        StopMeasurement();
        return;
    }
    if (m_settingsPending) {
        SendAveraging();
        return;
    }
    if (m_effectiveMode == kModeSpectrum) {
        SendRequest(203, wxString::Format(wxS("Type:0\nMeas:%s\nBand:%d"), m_currentMeasurement, m_band),
                    [this](int r, smaart::SmaartReply& reply) { OnSpectrumData(r, reply); });
    } else {
        SendRequest(203,
                    wxString::Format(wxS("Type:1\nMeas:%s\nSmoothMag:%d\nSmoothPhs:%d\nResolution:%d"),
                                     m_currentMeasurement, m_smoothing, m_smoothing, m_smoothing),
                    [this](int r, smaart::SmaartReply& reply) { OnTransferData(r, reply); });
    }
}

void SmaartAnalyser::OnSpectrumData(int result, smaart::SmaartReply& reply)
{
    if (!m_running) {
        StopMeasurement();
        return;
    }
    if (result != smaart::kSuccess) {
        WaitThen(m_options.runRetry, &SmaartAnalyser::SelectGroup);
        return;
    }
    if (reply.Status() != 0) {
        WaitThen(m_options.runRetry, &SmaartAnalyser::RequestData);
        return;
    }
    m_running = reply.Get(wxS("State")) == wxS("1");
    if (!m_settingsPending)
        if (const auto avg = smaart::ParseWholeInt(reply.Get(wxS("Avg"))))
            m_spectrumAveraging = *avg;
    if (m_running) {
        if (auto data = smaart::DecodeSpectrum(reply.Data(), reply.DataSize())) {
            SmaartSpectrumData event(std::move(*data));
            OnSmaartEvent(event);
            return;
        }
        m_running = false;
    }
    SmaartEvent stopped(7);
    OnSmaartEvent(stopped);
    Poll();
}

void SmaartAnalyser::OnTransferData(int result, smaart::SmaartReply& reply)
{
    if (!m_running) {
        StopMeasurement();
        return;
    }
    if (result != smaart::kSuccess) {
        WaitThen(m_options.runRetry, &SmaartAnalyser::SelectGroup);
        return;
    }
    if (reply.Status() != 0) {
        WaitThen(m_options.runRetry, &SmaartAnalyser::RequestData);
        return;
    }
    m_running = reply.Get(wxS("State")) == wxS("1");
    if (!m_settingsPending)
        ReadTransferState(reply, true);
    const std::optional<double> invalid = smaart::ParseWholeNumber(reply.Get(wxS("Invalid")));
    if (m_running) {
        if (auto data = smaart::DecodeTransfer(reply.Data(), reply.DataSize(), invalid)) {
            SmaartTransferData event(std::move(*data));
            OnSmaartEvent(event);
            return;
        }
        m_running = false;
    }
    SmaartEvent stopped(7);
    OnSmaartEvent(stopped);
    Poll();
}

void SmaartAnalyser::StopMeasurement()
{
    m_running = false;
    SendRequest(200, wxString::Format(wxS("Type:%d\nMeas:%s"), m_effectiveMode, m_currentMeasurement),
                [this](int, smaart::SmaartReply&) { Poll(); });
}

void SmaartAnalyser::SendAutoDelay()
{
    m_autoDelay = false;
    const wxString measurement = m_transferLists->SelectedMeasurementName();
    if (measurement.empty()) {
        Poll();
        return;
    }
    SendRequest(
        401, wxString::Format(wxS("Meas:%s\nAuto:%d"), measurement, 4),
        [this](int r, smaart::SmaartReply&) {
            if (r == smaart::kSuccess && m_running)
                RequestData();
            else
                StopMeasurement();
        },
        m_options.autoDelayTimeout);
}

// --- events on the GUI thread ---------------------------------------------------------------

void SmaartAnalyser::OnSmaartEvent(SmaartEvent& event)
{
    switch (event.Code()) {
    case 0: {
        const auto& connected = static_cast<SmaartConnected&>(event);
        Write(PathAnalyserName, wxString(wxS("Smaart")));
        Write(PathAnalyserVersion, wxS("1 / V") + connected.version);
        Write(PathAnalyserIpAddress, wxString::FromUTF8(m_client->RemoteAddress()));
        Write<int32_t>(PathAnalyserStatus, kStatusConnected);
        UpdateStatus(m_effectiveMode);
        RequestGroups();
        break;
    }
    case 1:
        Write(PathAnalyserRun, false);
        Write<int32_t>(PathAnalyserStatus, kStatusNotConnected);
        ClearData();
        break;
    case 2: {
        const auto& lists = static_cast<SmaartInitialized&>(event);
        m_spectrumLists->Update(lists.spectrum);
        m_transferLists->Update(lists.transfer);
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
        if (m_autoDelay)
            SendAutoDelay();
        else
            RequestData();
        break;
    }
    case 5:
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
        Write(PathAnalyserRun, false);
        ClearData();
        break;
    default:
        break;
    }
}

void RegisterSmaartBridge(SmaartAnalyser::Options options)
{
    AnalyserManager::RegisterBridge(kTypeSmaart, [options] { return std::make_unique<SmaartAnalyser>(options); });
}

} // namespace analyser
