/*
 * Mirrors the state and curves of the LiveCapture library into the settings tree and sends changed
 * settings back to it. The library reports on its own thread; LiveCaptureCallback only queues an
 * event, and OnLiveCaptureEvent later reads the library and writes the tree on the GUI thread. In
 * the other direction, tree subscriptions made in Init call the ...Changed handlers, which do
 * nothing while the library is not connected. The client pointer and the callback target are
 * static, so one bridge at a time can run, and the target is touched only under s_targetMutex.
 * Init builds the tree before it loads the library and subscribes; Shutdown removes the folders
 * before it lets the library go.
 */
#include "analyser/livecaptureanalyser.h"

#include "model/gui_paths.h"

#include "gum/guarded.h"
#include "gum/tree.h"
#include "gum/types.h"

#include <wx/debug.h>
#include <wx/log.h>

#include <atomic>
#include <cmath>
#include <mutex>
#include <optional>
#include <vector>

namespace analyser {

wxDEFINE_EVENT(EVT_LIVECAPTURE, LiveCaptureEvent);

// Not owned: it points to the single object inside CAudioClientCFn. Null before a successful Init
// and after Shutdown, which is what the null tests in the methods below rely on.
IAudioClient* LiveCaptureAnalyser::m_client = nullptr;
LiveCaptureAnalyser* LiveCaptureAnalyser::m_callbackTarget = nullptr;

namespace {

// Guards the callback target against the library's thread.
std::mutex s_targetMutex;
// Counts the events that reached a bridge with a client, including those then dropped for their
// channel or length.
std::atomic<long> s_handled{0};

// The position of a text is the number stored in the tree. Positions 0 to 8 pair with kAverages;
// 9, 10 and 11 are integration times, mapped by hand in SpecAvgChanged and UpdateState. Change all
// of them together.
const char* const kSpecAveraging[] = {"None", "2",   "4",   "8",    "16",   "32",
                                      "64",   "128", "256", "Fast", "Slow", "Infinite"};
// The position goes to and from the library unconverted, so the order must stay the library's own.
const char* const kWeighting[] = {"A", "B", "C", "D", "U", "AU", "Z (Flat)", "ITU-R 468"};
const char* const kPointsPerOctave[] = {"1", "2", "3", "6", "9", "12", "18", "24", "36", "48"};
const char* const kFftSize[] = {"8k", "16k", "32k", "64k", "128k", "256k", "512k"};
const char* const kTfnAveraging[] = {"None", "2", "4", "8", "16", "32", "64", "128", "256"};

// These tables run parallel to the choice texts above: index 5 of kPointsPerOctave is "12" and
// kPpoValues[5] is 12; index 3 of kFftSize is "64k" and kFftValues[3] is 65536. In kAverages,
// "None" is stored as one average.
const int32_t kPpoValues[] = {1, 2, 3, 6, 9, 12, 18, 24, 36, 48};
const int32_t kFftValues[] = {8192, 16384, 32768, 65536, 131072, 262144, 524288};
const int32_t kAverages[] = {1, 2, 4, 8, 16, 32, 64, 128, 256};

// Turns a library value into a choice index. An empty result means no choice fits, and UpdateState
// then leaves the property as it was.
template <std::size_t N>
std::optional<int32_t> IndexOf(const int32_t (&values)[N], int32_t value)
{
    for (std::size_t i = 0; i < N; ++i)
        if (values[i] == value)
            return int32_t(i);
    return std::nullopt;
}

wxString Text(const char* utf8)
{
    return wxString::FromUTF8(utf8);
}

template <typename T>
void SetField(gum::Proxy& proxy, const gum::Path& path, gum::PropertySetter<T> setter, const T& value)
{
    gum::GuardedSet<T>(gum::Tree::Get(), proxy.GetLevel(), &proxy, path, setter, value);
}

}  // namespace

LiveCaptureEvent::LiveCaptureEvent(int32_t kind, int32_t channel, int32_t value)
    : wxThreadEvent(EVT_LIVECAPTURE, wxID_ANY),
      kind(kind),
      channel(channel),
      value(value)
{}

// Runs on the library's thread, so it touches neither the tree nor the client.
void QueueLiveCaptureEvent(int32_t kind, int32_t channel, int32_t value)
{
    // The unsigned cast also rejects negative kinds: -1 becomes 4294967295.
    if (uint32_t(kind) > 2)
        return;
    // Held until the event is queued. The destructor takes the same lock, so the target cannot
    // vanish between the test and QueueEvent, which takes ownership of the event.
    std::lock_guard<std::mutex> lock(s_targetMutex);
    if (LiveCaptureAnalyser* target = LiveCaptureAnalyser::m_callbackTarget)
        target->QueueEvent(new LiveCaptureEvent(kind, channel, value));
}

long LiveCaptureAnalyser::HandledEvents()
{
    return s_handled;
}

LiveCaptureAnalyser::LiveCaptureAnalyser()
{
    SetLevel(gum::kLevelGui);
    // The newest bridge becomes the target, even before Init; a callback that comes earlier finds
    // null and is dropped.
    std::lock_guard<std::mutex> lock(s_targetMutex);
    m_callbackTarget = this;
}

LiveCaptureAnalyser::~LiveCaptureAnalyser()
{
    // Harmless after an earlier Shutdown: the folders are tested for, the client is null and
    // Release finds nothing loaded.
    Shutdown();
    // After this no callback reaches the bridge; events already queued go
    // with the event handler.
    std::lock_guard<std::mutex> lock(s_targetMutex);
    // A bridge made later may already have taken over the target and must keep it.
    if (m_callbackTarget == this)
        m_callbackTarget = nullptr;
}

// T has to be the property's own type. Calls that pass an enumerator spell out int32_t, since
// deduction would pick the enum type.
template <typename T>
void LiveCaptureAnalyser::Write(const gum::Path& path, const T& value)
{
    gum::GuardedSet<T>(gum::Tree::Get(), GetLevel(), this, path, &gum::Property::SetValue, value);
}

template <typename T>
T LiveCaptureAnalyser::Read(const gum::Path& path) const
{
    // Starts at zero, false or empty, which is the result if the get stores nothing.
    T value{};
    gum::GuardedGet<T>(gum::Tree::Get(), GetLevel(), path, &gum::Property::GetValue, value);
    return value;
}

// The handler is not told which path changed; it reads the settings it needs itself, so one
// handler can serve several paths.
void LiveCaptureAnalyser::Subscribe(const gum::Path& path, void (LiveCaptureAnalyser::*handler)())
{
    gum::Proxy::Subscribe(path, {[this, handler](const gum::Path&) { (this->*handler)(); }, {}});
}

// --- life ---------------------------------------------------------------------------------

bool LiveCaptureAnalyser::Init()
{
    // m_client is static, so this also catches a different bridge that is still running. The test
    // below it repeats the check for builds without asserts.
    wxASSERT_MSG(!m_client, "LiveCapture bridge already initialised");
    if (m_client)
        return false;
    // The folders must exist before the subscriptions below. They stay when loading fails, until
    // Shutdown removes them.
    BuildTree();
    std::string why;
    m_client = CAudioClientCFn::Load(LiveCaptureCallback, &why);
    if (!m_client) {
        m_failure = wxString::FromUTF8(why);
        wxLogError("Failed to load LiveCapture DLL: %s", m_failure);
        return false;
    }
    // The library can queue events from Load on, but they are dispatched only when the GUI thread
    // returns to its event loop, so binding here misses none.
    Bind(EVT_LIVECAPTURE, &LiveCaptureAnalyser::OnLiveCaptureEvent, this, wxID_ANY);
    // Mode and Run share a handler, because what to start depends on both.
    Subscribe(PathAnalyserMode, &LiveCaptureAnalyser::RunChanged);
    Subscribe(PathAnalyserRun, &LiveCaptureAnalyser::RunChanged);
    Subscribe(PathSpectrumAveraging, &LiveCaptureAnalyser::SpecAvgChanged);
    Subscribe(PathSpectrumWeighting, &LiveCaptureAnalyser::SpecWeightChanged);
    Subscribe(PathSpectrumPointsPerOctave, &LiveCaptureAnalyser::SpecPPOChanged);
    Subscribe(PathTransferAveraging, &LiveCaptureAnalyser::TfnAvgChanged);
    Subscribe(PathTransferSmoothing, &LiveCaptureAnalyser::TfnSmoothChanged);
    Subscribe(PathTransferDelay, &LiveCaptureAnalyser::TfnDelayChanged);
    Subscribe(PathTransferAutoDelay, &LiveCaptureAnalyser::TfnAutoDelayChanged);
    wxLogMessage("LiveCapture bridge successfully initialised");
    return true;
}

void LiveCaptureAnalyser::Shutdown()
{
    // Also runs after a failed Init, when the folders exist but the client is null.
    if (ElementExists(PathSpectrum))
        RemoveElement(PathSpectrum);
    if (ElementExists(PathTransfer))
        RemoveElement(PathTransfer);
    if (m_client)
        m_client->ACI_Terminate();
    // Cleared before the module is unmapped; events still in the queue then stop at the null test
    // in OnLiveCaptureEvent.
    m_client = nullptr;
    CAudioClientCFn::Release();
}

bool LiveCaptureAnalyser::FindDelay()
{
    bool ok = false;
    if (m_client)
        ok = m_client->ACI_FindTFnDelay(m_client->ACI_GetTFnActiveChannel()) != 0;
    // The tree is reread from the library whether or not the request succeeded; without a client
    // this returns at once.
    UpdateState();
    return ok;
}

// --- the tree -----------------------------------------------------------------------------------

void LiveCaptureAnalyser::BuildTree()
{
    auto describe = [this](const gum::Path& path, const char* unit, const char* description) {
        if (unit)
            SetPropertyUnit(path, Text(unit));
        SetPropertyDescription(path, Text(description));
    };
    // Without a range the property gets no limits, as for the delay and the coherence threshold.
    // The start value also becomes the default.
    auto floatProperty = [&](const gum::Path& path, std::optional<std::pair<float, float>> range, float value,
                             const char* unit, const char* description) {
        AddProperty(path, gum::kTypeFloat32);
        if (range) {
            SetField<float>(*this, path, &gum::Property::SetMax, range->second);
            SetField<float>(*this, path, &gum::Property::SetMin, range->first);
        }
        SetField<float>(*this, path, &gum::Property::SetValue, value);
        SetField<float>(*this, path, &gum::Property::SetDefault, value);
        describe(path, unit, description);
    };
    // `choices` is taken by reference to keep its array type, which the loop needs. Choices are
    // added in array order, so index 0, the start value, is the first text.
    auto enumProperty = [&](const gum::Path& path, auto& choices, const char* description) {
        AddProperty(path, gum::kTypeEnum);
        for (const char* c : choices)
            AddPropertyChoice(path, Text(c));
        SetField<int32_t>(*this, path, &gum::Property::SetValue, int32_t(0));
        SetField<int32_t>(*this, path, &gum::Property::SetDefault, int32_t(0));
        describe(path, nullptr, description);
    };
    auto boolProperty = [&](const gum::Path& path, const char* description) {
        AddProperty(path, gum::kTypeBool);
        SetField<bool>(*this, path, &gum::Property::SetValue, false);
        SetField<bool>(*this, path, &gum::Property::SetDefault, false);
        describe(path, nullptr, description);
    };
    auto vectorProperty = [&](const gum::Path& path, const char* unit, const char* description) {
        AddProperty(path, gum::kTypeVectorFloat32);
        describe(path, unit, description);
    };

    // A folder left from an earlier start is removed with its values, so each start begins from
    // the defaults.
    if (ElementExists(PathSpectrum))
        RemoveElement(PathSpectrum);
    AddElement(PathSpectrum, wxS("Folder"));
    floatProperty(PathSpectrumScaleTop, std::pair(50.0f, 150.0f), 120.0f, "dBspl",
                  "Spectrum analyser scale top");
    enumProperty(PathSpectrumAveraging, kSpecAveraging, "Spectrum analyser averaging");
    enumProperty(PathSpectrumWeighting, kWeighting, "Spectrum analyser frequency weighting");
    enumProperty(PathSpectrumPointsPerOctave, kPointsPerOctave, "Spectrum analyser frequency resolution");
    vectorProperty(PathSpectrumFrequency, "Hz", "Spectrum analyser frequency data");
    vectorProperty(PathSpectrumMagnitude, "dBspl", "Spectrum analyser magnitude data");

    if (ElementExists(PathTransfer))
        RemoveElement(PathTransfer);
    AddElement(PathTransfer, wxS("Folder"));
    floatProperty(PathTransferScaleRef, std::pair(-30.0f, 30.0f), 0.0f, "dB",
                  "Transfer function reference level");
    boolProperty(PathTransferInvert, "Enable/disable the transfer function inversion");
    enumProperty(PathTransferFftSize, kFftSize, "Transfer function FFT size");
    enumProperty(PathTransferAveraging, kTfnAveraging, "Transfer function averaging");
    AddProperty(PathTransferSmoothing, gum::kTypeInt32);
    // UpdateState clamps to the same 0 to 96; change both together.
    SetField<int32_t>(*this, PathTransferSmoothing, &gum::Property::SetMax, int32_t(96));
    SetField<int32_t>(*this, PathTransferSmoothing, &gum::Property::SetMin, int32_t(0));
    SetField<int32_t>(*this, PathTransferSmoothing, &gum::Property::SetValue, int32_t(0));
    SetField<int32_t>(*this, PathTransferSmoothing, &gum::Property::SetDefault, int32_t(0));
    describe(PathTransferSmoothing, "1/ppo", "Transfer function smoothing");
    floatProperty(PathTransferDelay, std::nullopt, 0.0f, "ms", "Transfer function delay");
    boolProperty(PathTransferAutoDelay, "Enable/disable transfer function delay tracking");
    vectorProperty(PathTransferFrequency, "Hz", "Transfer function frequency data");
    vectorProperty(PathTransferMagnitude, "dB", "Transfer function magnitude data");
    vectorProperty(PathTransferPhase, "rad", "Transfer function phase data");
    vectorProperty(PathTransferGroupDelay, "s", "Transfer function group delay data");
    vectorProperty(PathTransferCoherence, "%", "Transfer function coherence data");
    floatProperty(PathTransferCoherenceThreshold, std::nullopt, 30.0f, "%",
                  "Transfer function coherence threshold");
}

// Brings the tree to "nothing is running": Run and Freeze off and all curves empty, so no old
// measurement stays on display.
void LiveCaptureAnalyser::ClearData()
{
    Write(PathAnalyserRun, false);
    Write(PathAnalyserFreeze, false);
    for (const gum::Path* p :
         {&PathSpectrumFrequency, &PathSpectrumMagnitude, &PathTransferFrequency, &PathTransferMagnitude,
          &PathTransferPhase, &PathTransferGroupDelay, &PathTransferCoherence})
        Write(*p, gum::FloatVector{});
}

// Copies the library's whole state into the tree, replacing settings there that differ. Called on
// a state event, after FindDelay and when the library refuses a smoothing or delay value.
void LiveCaptureAnalyser::UpdateState()
{
    if (!m_client)
        return;
    IAudioClient& c = *m_client;
    Write(PathAnalyserName, wxString(wxS("LiveCapture")));
    Write(PathAnalyserVersion, wxString::Format(wxS("%u"), uint32_t(c.ACI_GetVersion())));
    // Name and version are already written, as they do not depend on the connection.
    if (!c.ACI_IsConnected()) {
        ClearData();
        Write(PathAnalyserIpAddress, wxString());
        Write<int32_t>(PathAnalyserStatus, kStatusNotConnected);
        return;
    }
    // Unsigned, so that ip >> 24 brings in no sign bits. The highest byte becomes the first
    // number.
    const uint32_t ip = uint32_t(c.ACI_GetServerIP());
    Write(PathAnalyserIpAddress,
          wxString::Format(wxS("%u.%u.%u.%u"), ip >> 24, (ip >> 16) & 0xFF, (ip >> 8) & 0xFF, ip & 0xFF));

    // The tree holds the index, not the rate: 48000 is stored as 1. A rate outside the list leaves
    // the property unchanged.
    static const int32_t kRates[] = {44100, 48000, 88200, 96000};
    if (const auto rate = IndexOf(kRates, c.ACI_GetSampleRate()))
        Write<int32_t>(PathAnalyserSampleRate, *rate);

    // One average is ambiguous: "None", "Fast", "Slow" and "Infinite" all use it, so the
    // integration time decides: 1 gives index 9, 2 gives 10, 65536 gives 11 and anything else 0.
    // Other counts are looked up, so 8 averages give index 3. This is the inverse of
    // SpecAvgChanged.
    const int32_t averages = c.ACI_GetRTANAverages();
    if (averages == 1) {
        const int32_t time = c.ACI_GetRTAIntegrationTime();
        Write<int32_t>(PathSpectrumAveraging, time == 1 ? 9 : time == 2 ? 10 : time == 65536 ? 11 : 0);
    } else if (const auto index = IndexOf(kAverages, averages)) {
        Write<int32_t>(PathSpectrumAveraging, *index);
    }
    Write<int32_t>(PathSpectrumWeighting, c.ACI_GetRTAWeighting());
    if (const auto ppo = IndexOf(kPpoValues, c.ACI_GetRTAPPO()))
        Write<int32_t>(PathSpectrumPointsPerOctave, *ppo);
    if (const auto fft = IndexOf(kFftValues, c.ACI_GetTFnFFTSize()))
        Write<int32_t>(PathTransferFftSize, *fft);
    if (const auto avg = IndexOf(kAverages, c.ACI_GetTFnNAverages()))
        Write<int32_t>(PathTransferAveraging, *avg);

    const int32_t channel = c.ACI_GetTFnActiveChannel();
    // 1/x rounded, kept inside the property's range before it becomes an
    // integer (a tiny or odd fraction would not fit one).
    const double x = c.ACI_GetTFnSmooth(channel);
    int32_t smoothing = 0;
    if (x != 0 && std::isfinite(x)) {
        // The 0.5 is needed: 1/48 held as a float inverts to about 47.9999986, which would
        // truncate to 47, but 48.49 becomes 48. A fraction of 0.001 gives 1000.5 and is held at
        // 96; -0.5 gives -1.5 and becomes 0.
        const double n = 1.0 / x + 0.5;
        smoothing = n >= 96.0 ? 96 : n <= 0.0 ? 0 : int32_t(n);
    }
    Write<int32_t>(PathTransferSmoothing, smoothing);
    // The library counts in seconds, the tree in milliseconds: 0.0125 becomes 12.5. An infinite or
    // NaN delay leaves the old value.
    const double delay = c.ACI_GetTFnDelay(channel) * 1000.0;
    if (std::isfinite(delay))
        Write<float>(PathTransferDelay, float(delay));
    Write(PathTransferAutoDelay, c.ACI_GetTFnAutoDelayFinderMode() != 0);
    Write<float>(PathTransferCoherenceThreshold, float(uint32_t(c.ACI_GetTFnCoherenceThreshold())));

    // The spectrum analyser is asked first, so it wins should both report running. When neither
    // runs, Mode keeps its last value.
    if (c.ACI_IsRTARunning()) {
        Write<int32_t>(PathAnalyserMode, kModeSpectrum);
        Write(PathAnalyserRun, true);
    } else if (c.ACI_IsTFnRunning()) {
        Write<int32_t>(PathAnalyserMode, kModeTransfer);
        Write(PathAnalyserRun, true);
    } else {
        ClearData();
    }
    // Written last, so that whoever reacts to the status finds the other properties already filled
    // in.
    Write<int32_t>(PathAnalyserStatus, kStatusReady);
}

// Kind 0 rereads the state, 1 fetches spectrum data and 2 transfer function data. The event
// carries no measurements; they are read from the library here, so late events fetch whatever is
// current by then.
void LiveCaptureAnalyser::OnLiveCaptureEvent(LiveCaptureEvent& event)
{
    if (!m_client)
        return;
    ++s_handled;
    IAudioClient& c = *m_client;
    switch (event.kind) {
    case 0: UpdateState(); break;
    case 1: {
        // Only the active channel is shown; data of other channels is dropped.
        if (event.channel != c.ACI_GetRTAActiveChannel())
            return;
        const int32_t n = c.ACI_GetRTADataLength(event.channel);
        // An empty or oversized result is ignored, and the previous curve stays in the tree.
        if (n < 1 || n > kLiveCaptureMaxPoints)
            return;
        const int32_t ppo = c.ACI_GetRTAPPO();
        // Room for the most the bridge takes: the library may have more
        // points by the time it fills the arrays.
        gum::FloatVector frequency(kLiveCaptureMaxPoints, 0.0f), magnitude(kLiveCaptureMaxPoints, 0.0f);
        c.ACI_GetRTAData(event.channel, frequency.data(), magnitude.data());
        // At 2 or 3 points per octave all points are kept, otherwise the last one is dropped: 121
        // points at 12 per octave leave 120. A single point then leaves an empty curve.
        const std::size_t keep = std::size_t(ppo == 2 || ppo == 3 ? n : n - 1);
        frequency.resize(keep);
        magnitude.resize(keep);
        // Between these two writes the tree can hold frequency and magnitude vectors of different
        // lengths.
        Write(PathSpectrumFrequency, frequency);
        Write(PathSpectrumMagnitude, magnitude);
        break;
    }
    case 2: {
        if (event.channel != c.ACI_GetTFnActiveChannel())
            return;
        const int32_t n = c.ACI_GetTFnDataLength(event.channel);
        if (n < 1 || n > kLiveCaptureMaxPoints)
            return;
        gum::FloatVector v[5];
        for (auto& vector : v)
            vector.assign(kLiveCaptureMaxPoints, 0.0f);
        // The order of the five arrays must match `paths` below, which decides where each one is
        // stored.
        c.ACI_GetTFnData(event.channel, v[0].data(), v[1].data(), v[2].data(), v[3].data(), v[4].data());
        const gum::Path* paths[5] = {&PathTransferFrequency, &PathTransferMagnitude, &PathTransferPhase,
                                     &PathTransferGroupDelay, &PathTransferCoherence};
        for (int i = 0; i < 5; ++i) {
            // Cuts the spare room off again; unlike the spectrum, all n points are kept.
            v[i].resize(std::size_t(n));
            Write(*paths[i], v[i]);
        }
        break;
    }
    default: break;
    }
}

// --- setting handlers ------------------------------------------------------------------------------

bool LiveCaptureAnalyser::Connected() const
{
    // The setting handlers ask this first. A change made while disconnected is not sent later; the
    // next UpdateState with a connection brings in the library's values instead.
    return m_client && m_client->ACI_IsConnected() != 0;
}

// Compares the wanted state with what the library is running and calls it only when they differ.
// Changing the mode during a run starts the other analyser without a Stop in between.
void LiveCaptureAnalyser::RunChanged()
{
    if (!Connected())
        return;
    IAudioClient& c = *m_client;
    const bool run = Read<bool>(PathAnalyserRun);
    const int32_t mode = Read<int32_t>(PathAnalyserMode);
    const bool rta = c.ACI_IsRTARunning() != 0;
    const bool tfn = c.ACI_IsTFnRunning() != 0;
    if (!run) {
        if ((rta || tfn) && !c.ACI_Stop())
            wxLogError("LiveCapture: failed to stop the analyser");
    } else if (mode != kModeSpectrum) {
        // Skipped only when the transfer function alone is running already. Any mode other than
        // kModeSpectrum ends up here.
        if (rta || !tfn) {
            c.ACI_SetTFnIRType(0);
            if (!c.ACI_StartTFn())
                wxLogError("LiveCapture: failed to start the transfer function analyser");
        }
    } else if (tfn || !rta) {
        if (!c.ACI_StartRTA())
            wxLogError("LiveCapture: failed to start the spectrum analyser");
    }
}

void LiveCaptureAnalyser::SpecAvgChanged()
{
    if (!Connected())
        return;
    // A negative index becomes a huge unsigned number, matches no case and keeps the values of
    // "None": 1 average, time 0.
    const uint32_t i = uint32_t(Read<int32_t>(PathSpectrumAveraging));
    int32_t averages = 1;
    int32_t time = 0;
    if (i <= 8)
        averages = kAverages[i];
    else if (i == 9)
        time = 1;
    else if (i == 10)
        time = 2;
    else if (i == 11)
        time = 65536;
    // Both values are sent each time, so an old integration time cannot linger: index 3 sends 8
    // and 0, index 10 sends 1 and 2.
    m_client->ACI_SetRTANAverages(averages);
    m_client->ACI_SetRTAIntegrationTime(time);
}

void LiveCaptureAnalyser::SpecWeightChanged()
{
    if (!Connected())
        return;
    if (!m_client->ACI_SetRTAWeighting(Read<int32_t>(PathSpectrumWeighting)))
        wxLogError("LiveCapture: failed to set the weighting filter");
}

void LiveCaptureAnalyser::SpecPPOChanged()
{
    if (!Connected())
        return;
    // The unsigned cast lets one comparison reject negative and too large indexes. Index 5 sends
    // 12.
    const uint32_t i = uint32_t(Read<int32_t>(PathSpectrumPointsPerOctave));
    if (i >= std::size(kPpoValues))
        return;
    if (!m_client->ACI_SetRTAPPO(kPpoValues[i]))
        wxLogError("LiveCapture: failed to set the number of points per octave");
}

void LiveCaptureAnalyser::TfnAvgChanged()
{
    if (!Connected())
        return;
    const uint32_t i = uint32_t(Read<int32_t>(PathTransferAveraging));
    if (i >= std::size(kAverages))
        return;
    if (!m_client->ACI_SetTFnNAverages(kAverages[i]))
        wxLogError("LiveCapture: failed to set the transfer function averaging");
}

void LiveCaptureAnalyser::TfnSmoothChanged()
{
    if (!Connected())
        return;
    const int32_t n = Read<int32_t>(PathTransferSmoothing);
    // The library takes the fraction of an octave: 12 becomes about 0.0833. Zero is passed on as 0
    // to avoid dividing by it.
    const float fraction = n == 0 ? 0.0f : 1.0f / float(n);
    if (!m_client->ACI_SetTFnSmooth(m_client->ACI_GetTFnActiveChannel(), fraction)) {
        wxLogError("LiveCapture: failed to set the transfer function smoothing");
        // The library refused the value, so the tree is set back to the one it really uses.
        UpdateState();
    }
}

void LiveCaptureAnalyser::TfnDelayChanged()
{
    if (!Connected())
        return;
    const double ms = Read<double>(PathTransferDelay);
    // Milliseconds become the library's seconds: 12.5 is sent as 0.0125.
    if (!m_client->ACI_SetTFnDelay(m_client->ACI_GetTFnActiveChannel(), float(ms / 1000.0))) {
        wxLogError("LiveCapture: failed to set the transfer function delay");
        UpdateState();
    }
}

void LiveCaptureAnalyser::TfnAutoDelayChanged()
{
    if (!Connected())
        return;
    if (!m_client->ACI_SetTFnAutoDelayFinderMode(Read<bool>(PathTransferAutoDelay) ? 1 : 0))
        wxLogError("LiveCapture: failed to set the transfer function auto-delay");
}

// Must run before the manager is asked for a LiveCapture bridge; until then that type ends as
// "None".
void RegisterLiveCaptureBridge()
{
    AnalyserManager::RegisterBridge(kTypeLiveCapture, [] { return std::make_unique<LiveCaptureAnalyser>(); });
}

}  // namespace analyser

// Has C linkage for the library, which calls it on its own thread; all it does is pass the three
// numbers to the queue.
extern "C" void LiveCaptureCallback(int32_t kind, int32_t channel, int32_t value)
{
    analyser::QueueLiveCaptureEvent(kind, channel, value);
}
