// The LiveCapture bridge and the binding of its client library, against a
// simulated library of our own copied beside this program as
// "AudioClient.dll", inside the GUI test harness (the bridge's events go
// through the toolkit's queue).
#include "analyser/livecaptureanalyser.h"

#include "analyser/analyser.h"
#include "analyser/audioclient.h"
#include "gui/analysercfgdialog.h"
#include "model/gui_paths.h"
#include "model/gui_settings.h"
#include "platform/dynlib.h"
#include "support/guitest.h"
#include "support/guitree.h"

#include "gum/guarded.h"
#include "gum/proxy.h"
#include "gum/tree.h"
#include "gum/types.h"

#include <gtest/gtest.h>

#include <wx/log.h>
#include <wx/odcombo.h>
#include <wx/stattext.h>

#include <dlfcn.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace {

namespace fs = std::filesystem;
using analyser::AnalyserManager;
using analyser::CAudioClientCFn;
using analyser::IAudioClient;
using analyser::LiveCaptureAnalyser;

// ProgramFolder() has to end in a separator, as the name is simply appended. Installing, removing
// and looking up the library share this one path, so they mean the same file.
std::string Installed()
{
    return platform::ProgramFolder() + "AudioClient.dll";
}

// Puts `source` beside the program as "AudioClient.dll" (a new file, so a
// library still mapped is never written over).
void Install(const std::string& source)
{
    // The temporary name lies in the same folder, so the rename stays within one file system and
    // replaces the old entry in a single step.
    const std::string temp = Installed() + ".new";
    fs::copy_file(source, temp, fs::copy_options::overwrite_existing);
    fs::rename(temp, Installed());
}

void Uninstall()
{
    // The error_code overload makes a missing file no failure. SetUp() and several tests call this
    // without knowing whether anything is installed.
    std::error_code ec;
    fs::remove(Installed(), ec);
}

bool Mapped()
{
    // RTLD_NOLOAD gives a handle only when the library is already loaded, so asking does not load
    // it. A handle obtained this way counts as a reference and has to be closed, or this check
    // would itself keep the library mapped.
    void* handle = dlopen(Installed().c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (handle)
        dlclose(handle);
    return handle != nullptr;
}

// The control functions of the loaded simulated library.
template <typename F>
F Control(const char* name)
{
    // The result is null unless the library is already loaded. The wrappers in Sim call it
    // straight away, so they may be used only after a load has succeeded.
    void* handle = dlopen(Installed().c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (!handle)
        return nullptr;
    // Nothing checks F against the symbol: the caller has to spell out the signature of the SIM_
    // function it names.
    void* symbol = dlsym(handle, name);
    dlclose(handle);  // the bridge's own reference keeps it mapped
    return reinterpret_cast<F>(symbol);
}

// Typed access to the control functions. The symbol is looked up again on every call because tests
// unload the library and load another in its place, which would leave a stored pointer dangling.
struct Sim {
    static void Reset() { Control<void (*)()>("SIM_Reset")(); }
    static void Set(const char* key, double value)
    {
        Control<void (*)(const char*, double)>("SIM_Set")(key, value);
    }
    static void Result(const char* fn, double value)
    {
        Control<void (*)(const char*, double)>("SIM_SetResult")(fn, value);
    }
    static void Fail(const char* fn, bool on)
    {
        Control<void (*)(const char*, int)>("SIM_Fail")(fn, on ? 1 : 0);
    }
    static std::string Log()
    {
        // Asks twice: a null buffer yields the length, then the text is copied. SIM_Log() writes
        // at most size - 1 characters and a NUL, hence the extra byte, which pop_back() removes
        // again. "ACI_Stop()\n" has 11 characters, so the buffer gets 12 and the result 11.
        auto log = Control<int (*)(char*, int)>("SIM_Log");
        std::string text(std::size_t(log(nullptr, 0)) + 1, '\0');
        log(text.data(), int(text.size()));
        text.pop_back();
        return text;
    }
    static void ClearLog() { Control<void (*)()>("SIM_ClearLog")(); }
    // The callback runs on the calling thread, before this returns. What the bridge queues in it
    // is handled later, which is why tests pump before they look at the tree.
    static void Fire(int kind, int channel)
    {
        Control<void (*)(int32_t, int32_t, int32_t)>("SIM_Fire")(kind, channel, 7);
    }
    static void StartFiring(int kind, int channel, int micros)
    {
        Control<void (*)(int32_t, int32_t, int32_t)>("SIM_StartFiring")(kind, channel, micros);
    }
    static long Fired() { return Control<long (*)()>("SIM_Fired")(); }
    static void SetSink(void (*sink)(const char*))
    {
        Control<void (*)(void (*)(const char*))>("SIM_SetSink")(sink);
    }
    // The calls recorded whose names start with one of `prefixes`.
    static std::vector<std::string> Calls(std::initializer_list<const char*> prefixes = {
                                              "ACI_Set", "ACI_Start", "ACI_Stop"})
    {
        // The default prefixes leave out the getters, so a test can compare the commands sent
        // without listing what the bridge reads in between. The lines come without their newline
        // and in call order.
        std::vector<std::string> out;
        std::istringstream in(Log());
        std::string line;
        while (std::getline(in, line))
            for (const char* p : prefixes)
                if (line.rfind(p, 0) == 0) {
                    // Leaving the prefix loop here keeps a line that matches two prefixes from
                    // being added twice.
                    out.push_back(line);
                    break;
                }
        return out;
    }
};

// Log records of the program while alive.
class LogCatcher : public wxLog {
public:
    // Replaces the active log target and remembers the old one, which the destructor puts back.
    // Catchers that overlap therefore have to end in reverse order, as local variables do.
    LogCatcher() { m_previous = wxLog::SetActiveTarget(this); }
    ~LogCatcher() override { wxLog::SetActiveTarget(m_previous); }
    struct Record {
        wxLogLevel level;
        wxString text;
    };
    std::vector<Record> records;
    // Both level and text must match exactly; a record that merely contains the text does not
    // count.
    bool Has(wxLogLevel level, const wxString& text) const
    {
        for (const Record& r : records)
            if (r.level == level && r.text == text)
                return true;
        return false;
    }

protected:
    // Overridden at this level because the severity is still at hand here. Records are kept and
    // not passed on, so an expected error does not reach the previous target.
    void DoLogRecord(wxLogLevel level, const wxString& msg, const wxLogRecordInfo&) override
    {
        records.push_back({level, msg});
    }

private:
    wxLog* m_previous = nullptr;
};

// Load() refuses a null callback, so the binding tests need a real function even though they have
// no use for its events.
void NoCallback(int32_t, int32_t, int32_t) {}

class LiveCaptureTest : public ::testing::Test, protected testsupport::GuiTreeSetup {
protected:
    void SetUp() override
    {
        StartGuiTree();
        ASSERT_TRUE(AnalyserManager::Init());
        analyser::RegisterLiveCaptureBridge();
        // Removes a library that an interrupted run may have left behind, so that every test
        // begins without one.
        Uninstall();
    }
    void TearDown() override
    {
        // The manager goes first, so a bridge that is still running can make its last library
        // calls and tree changes. Release() does nothing when the library is already unloaded. The
        // tree is stopped last.
        AnalyserManager::Shutdown();
        CAudioClientCFn::Release();
        AnalyserManager::RegisterBridge(analyser::kTypeLiveCapture, {});
        Uninstall();
        StopGuiTree();
    }

    // The bridge on the complete library, with a connected analyser whose
    // state the tree shows.
    LiveCaptureAnalyser* StartConnected()
    {
        // The file has to be in place before CreateAnalyser(), which loads it.
        Install(SD_SIM_COMPLETE);
        EXPECT_TRUE(AnalyserManager::Get()->CreateAnalyser(analyser::kTypeLiveCapture));
        // Possible only now that the bridge has loaded the library. The reset clears scripted
        // values and the record but keeps the registered callback, so Fire() below still reaches
        // the bridge.
        Sim::Reset();
        Sim::Set("connected", 1);
        // The two channels differ on purpose: a transfer call recorded with 2 shows that the
        // bridge did not use the spectrum channel, which is 1.
        Sim::Set("tfnChannel", 2);
        Sim::Set("rtaChannel", 1);
        Sim::Set("sampleRate", 48000);
        // Kind 0 makes the bridge read the library's state again. The values set above reach the
        // tree once Pump() has handled that event.
        Sim::Fire(0, 0);
        guitest::Pump();
        // Drops the calls made while starting, so a test's record begins with its own actions.
        Sim::ClearLog();
        return dynamic_cast<LiveCaptureAnalyser*>(AnalyserManager::Get()->GetAnalyser());
    }

    // Writes, then lets the bridge's events run.
    template <typename T>
    void Put(const gum::Path& path, const T& value)
    {
        // The qualified name is needed: this template hides the one it calls, and an unqualified
        // call would recurse without end.
        GuiTreeSetup::Put(path, value);
        guitest::Pump();
    }
};

// --- binding ------------------------------------------------------------------------------------

float g_buffer[8];
// These overloads have to write values exactly as the simulated library does, since their text is
// compared with its record.
std::string Format(int32_t v)
{
    return std::to_string(v);
}
// Six significant digits keep float rounding out of the comparison: one third reads 0.333333 on
// both sides.
std::string Format(float v)
{
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.6g", double(v));
    return buf;
}
// The library writes "null" for a null pointer, so a pointer lost on the way shows up as a
// difference.
std::string Format(float*)
{
    return "*";
}
std::string Format(AciCallback)
{
    return "callback";
}

// Makes a value from the argument's type and its position, counted from 1: integers give 1001,
// 1002 and so on, floats 1.5, 2.5. Swapped or dropped numbers then show in the record. Pointers
// get the shared buffer, which is large enough because the scripted data lengths are 0 in the
// binding test and nothing is written.
template <typename T>
T MakeArg(int k)
{
    if constexpr (std::is_same_v<T, int32_t>)
        return 1000 + k;
    else if constexpr (std::is_same_v<T, float>)
        return 0.5f + float(k);
    else if constexpr (std::is_same_v<T, float*>)
        return g_buffer;
    else
        return &NoCallback;
}

// Calls one operation with arguments that differ by position; `call` gets
// the line the library should record.
template <typename... A, std::size_t... I>
std::tuple<A...> MakeArgs(std::index_sequence<I...>)
{
    // Types and indices expand together, so an (int32_t, float) operation gets {1001, 2.5}.
    return std::tuple<A...>{MakeArg<A>(int(I) + 1)...};
}

// Builds the arguments once and uses them both for the expected line and for the call, so the two
// cannot drift apart. The result is widened to double so that operations with different return
// types fit one function type in the table of cases.
template <typename R, typename... A>
double Invoke(R (IAudioClient::*op)(A...), IAudioClient& client, const char* name, std::string& call)
{
    const std::tuple<A...> args = MakeArgs<A...>(std::index_sequence_for<A...>());
    call = std::string(name) + "(";
    bool first = true;
    // The comma fold runs from left to right, and `first` holds back the separator before the
    // first argument. For ACI_SetTFnSmooth the line becomes "ACI_SetTFnSmooth(1001, 2.5)".
    std::apply([&](auto... a) { ((call += (first ? "" : ", ") + Format(a), first = false), ...); }, args);
    call += ")";
    return double(std::apply([&](auto... a) { return (client.*op)(a...); }, args));
}

TEST_F(LiveCaptureTest, EveryOperationReachesItsFunction)
{
    Install(SD_SIM_COMPLETE);
    IAudioClient* client = CAudioClientCFn::Load(&NoCallback);
    ASSERT_NE(client, nullptr);
    EXPECT_EQ(Sim::Log(), "ACI_SetCallbackFunction(callback)\n") << "the callback, once per load";
    EXPECT_EQ(CAudioClientCFn::Load(&NoCallback), client) << "loaded: the same object";
    EXPECT_EQ(Sim::Log(), "ACI_SetCallbackFunction(callback)\n") << "and no second registration";

    struct Case {
        const char* name;
        std::function<double(IAudioClient&, std::string&)> call;
    };
    std::vector<Case> cases;
// Makes one case for each entry of the program's own function table, so a function added there is
// tested without a change here. The entry's name selects the member to call and also the name
// expected in the record.
#define SD_CASE(name, result, params, args)                                                                  \
    cases.push_back({#name, [](IAudioClient& c, std::string& line) {                                         \
                         return Invoke(&IAudioClient::name, c, #name, line);                                 \
                     }});
    SD_ACI_FUNCTIONS(SD_CASE)
#undef SD_CASE
    ASSERT_EQ(cases.size(), std::size_t(kAciFunctionCount));
    int i = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The result differs from case to case, so an operation wired to the wrong function
        // returns the wrong number. The two named getters are given a fraction to show that it is
        // not cut off; eighths of this size are exact in a float, which allows a plain comparison.
        const double result =
            std::string(c.name) == "ACI_GetTFnSmooth" || std::string(c.name) == "ACI_GetTFnDelay" ? 0.125 + i
                                                                                                  : 7000 + i;
        Sim::Result(c.name, result);
        Sim::ClearLog();
        std::string expected;
        // The call also fills `expected`, so the record can be checked only in a statement after
        // this one.
        EXPECT_EQ(c.call(*client, expected), result);
        // The whole record is compared, so an operation that calls a second library function fails
        // as well.
        EXPECT_EQ(Sim::Log(), expected + "\n");
        ++i;
    }
    // Load() succeeded twice above, yet one Release() unmaps the library: loads are not counted.
    CAudioClientCFn::Release();
    EXPECT_FALSE(CAudioClientCFn::IsLoaded());
    EXPECT_FALSE(Mapped());
    CAudioClientCFn::Release();  // unloaded: calls nothing
    EXPECT_FALSE(Mapped());
}

TEST_F(LiveCaptureTest, LibrariesThatDoNotLoad)
{
    // The build without the last function: nothing stays mapped, and the
    // complete build in its place then loads from scratch.
    Install(SD_SIM_PARTIAL);
    EXPECT_EQ(CAudioClientCFn::Load(&NoCallback), nullptr);
    EXPECT_FALSE(Mapped());
    EXPECT_FALSE(CAudioClientCFn::IsLoaded());
    Install(SD_SIM_COMPLETE);
    ASSERT_NE(CAudioClientCFn::Load(&NoCallback), nullptr);
    // One line and no more: the failed attempt left no registration behind in the library loaded
    // now.
    EXPECT_EQ(Sim::Log(), "ACI_SetCallbackFunction(callback)\n");
    CAudioClientCFn::Release();

    // A null callback loads nothing.
    EXPECT_EQ(CAudioClientCFn::Load(nullptr), nullptr);
    // The complete library is still installed at this point, so the null callback is the only
    // reason for the refusal.
    EXPECT_FALSE(Mapped());

    // A text file by that name.
    Uninstall();
    // The temporary stream is closed at the end of the statement, so the text is on disk before
    // Load() tries it.
    std::ofstream(Installed()) << "not a library\n";
    EXPECT_EQ(CAudioClientCFn::Load(&NoCallback), nullptr);

    // A complete library in the working directory only.
    Uninstall();
    const fs::path previous = fs::current_path();
    // The process id keeps test programs that run at the same time out of each other's folder.
    const fs::path dir = fs::temp_directory_path() / ("lc-cwd-" + std::to_string(getpid()));
    fs::create_directories(dir);
    fs::copy_file(SD_SIM_COMPLETE, dir / "AudioClient.dll", fs::copy_options::overwrite_existing);
    fs::current_path(dir);
    EXPECT_EQ(CAudioClientCFn::Load(&NoCallback), nullptr);
    // The old working directory is restored before the folder is deleted, so the process is never
    // left in one that is gone.
    fs::current_path(previous);
    fs::remove_all(dir);
    EXPECT_FALSE(CAudioClientCFn::IsLoaded());
}

// --- state, settings, run, data ---------------------------------------------------------------------

TEST_F(LiveCaptureTest, StateReachesTheTree)
{
    StartConnected();
    using Value = std::variant<int32_t, float, bool, wxString>;
    // Library values stay set from step to step, so a step lists just what it changes. "slow"
    // relies on the single average set by "fast", and "32 kHz leaves it" expects index 3 from the
    // 96 kHz step.
    struct Step {
        const char* name;
        std::vector<std::pair<const char*, double>> library;
        std::vector<std::pair<const gum::Path*, Value>> tree;
    };
    // Expected values are list indices, list texts or converted units. Averages map to their power
    // of two, so 2 gives index 1 and 256 gives 8. A smoothing of 0.3333 gives 3, its rounded
    // reciprocal, while a tiny fraction stops at 96. A delay of 0.0025 seconds becomes 2.5 ms. The
    // version is above the range of a signed 32-bit integer and must appear unsigned; the server
    // address is read with its highest byte first.
    const std::vector<Step> steps = {
        {"44.1 kHz", {{"sampleRate", 44100}}, {{&PathAnalyserSampleRate, 0}}},
        {"88.2 kHz", {{"sampleRate", 88200}}, {{&PathAnalyserSampleRate, 2}}},
        {"96 kHz", {{"sampleRate", 96000}}, {{&PathAnalyserSampleRate, 3}}},
        {"32 kHz leaves it", {{"sampleRate", 32000}}, {{&PathAnalyserSampleRate, 3}}},
        {"2 averages", {{"rtaAverages", 2}}, {{&PathSpectrumAveraging, 1}}},
        {"256 averages", {{"rtaAverages", 256}}, {{&PathSpectrumAveraging, 8}}},
        {"fast", {{"rtaAverages", 1}, {"integration", 1}}, {{&PathSpectrumAveraging, wxString("Fast")}}},
        {"slow", {{"integration", 2}}, {{&PathSpectrumAveraging, wxString("Slow")}}},
        {"infinite", {{"integration", 65536}}, {{&PathSpectrumAveraging, wxString("Infinite")}}},
        {"one average, no time", {{"integration", 0}}, {{&PathSpectrumAveraging, wxString("None")}}},
        {"3 averages leave it", {{"rtaAverages", 3}}, {{&PathSpectrumAveraging, wxString("None")}}},
        {"weighting", {{"weighting", 6}}, {{&PathSpectrumWeighting, wxString("Z (Flat)")}}},
        {"weighting outside the choices", {{"weighting", 9}}, {{&PathSpectrumWeighting, 6}}},
        {"points per octave", {{"ppo", 48}}, {{&PathSpectrumPointsPerOctave, 9}}},
        {"odd points per octave", {{"ppo", 5}}, {{&PathSpectrumPointsPerOctave, 9}}},
        {"FFT 8k", {{"fftSize", 8192}}, {{&PathTransferFftSize, 0}}},
        {"FFT 512k", {{"fftSize", 524288}}, {{&PathTransferFftSize, 6}}},
        {"transfer averages", {{"tfnAverages", 256}}, {{&PathTransferAveraging, 8}}},
        {"one transfer average", {{"tfnAverages", 1}}, {{&PathTransferAveraging, 0}}},
        {"smoothing 1/3", {{"smooth", 0.3333}}, {{&PathTransferSmoothing, 3}}},
        {"no smoothing", {{"smooth", 0}}, {{&PathTransferSmoothing, 0}}},
        {"a tiny smoothing fraction", {{"smooth", 1e-40}}, {{&PathTransferSmoothing, 96}}},
        {"delay", {{"delay", 0.0025}}, {{&PathTransferDelay, 2.5f}}},
        {"auto delay and threshold",
         {{"autoDelay", 1}, {"coherence", 45}},
         {{&PathTransferAutoDelay, true}, {&PathTransferCoherenceThreshold, 45.0f}}},
        {"spectrum running", {{"rtaRunning", 1}}, {{&PathAnalyserMode, 0}, {&PathAnalyserRun, true}}},
        {"transfer running",
         {{"rtaRunning", 0}, {"tfnRunning", 1}},
         {{&PathAnalyserMode, 1}, {&PathAnalyserRun, true}}},
        {"connected",
         {{"version", 2147483649.0}, {"serverIP", double(int32_t(0xC0A80114))}},
         {{&PathAnalyserStatus, 2},
          {&PathAnalyserName, wxString("LiveCapture")},
          {&PathAnalyserVersion, wxString("2147483649")},
          {&PathAnalyserIpAddress, wxString("192.168.1.20")}}},
        {"disconnected",
         {{"connected", 0}},
         {{&PathAnalyserStatus, 0},
          {&PathAnalyserRun, false},
          {&PathAnalyserFreeze, false},
          {&PathAnalyserIpAddress, wxString()}}},
    };
    // Freeze and the frequency data are given values first, so that the last step can show that
    // disconnecting clears them.
    Put(PathAnalyserFreeze, true);
    Put(PathTransferFrequency, gum::FloatVector{1, 2});
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        for (const auto& [key, value] : s.library)
            Sim::Set(key, value);
        Sim::Fire(0, 0);
        guitest::Pump();
        for (const auto& [path, expected] : s.tree) {
            SCOPED_TRACE(path->ToString());
            // The type held by the variant decides how the property is read. One path can so be
            // checked by index in one step and by its text in another.
            std::visit([&](const auto& v) { EXPECT_EQ(Get<std::decay_t<decltype(v)>>(*path), v); }, expected);
        }
    }
    EXPECT_TRUE(Get<gum::FloatVector>(PathTransferFrequency).empty()) << "disconnected: no data";
}

TEST_F(LiveCaptureTest, SettingsReachTheLibrary)
{
    StartConnected();
    struct Case {
        const char* name;
        std::function<void()> change;
        std::vector<std::string> calls;
        const char* failing = nullptr;  // the setter made to fail
        const char* error = nullptr;    // the log line then
    };
    // The calls listed are the whole set of commands a change may send, in order: averaging sends
    // the count and then the time. Indices are turned back into library values: averaging 4
    // becomes 16, smoothing 3 becomes one third, and 2.5 ms becomes 0.0025 seconds. The leading 2
    // is the active transfer channel from StartConnected().
    const std::vector<Case> cases = {
        {"Fast",
         [&] { Put<wxString>(PathSpectrumAveraging, "Fast"); },
         {"ACI_SetRTANAverages(1)", "ACI_SetRTAIntegrationTime(1)"}},
        {"None",
         [&] { Put<wxString>(PathSpectrumAveraging, "None"); },
         {"ACI_SetRTANAverages(1)", "ACI_SetRTAIntegrationTime(0)"}},
        {"16",
         [&] { Put<wxString>(PathSpectrumAveraging, "16"); },
         {"ACI_SetRTANAverages(16)", "ACI_SetRTAIntegrationTime(0)"}},
        {"points per octave", [&] { Put<int32_t>(PathSpectrumPointsPerOctave, 3); }, {"ACI_SetRTAPPO(6)"}},
        {"weighting", [&] { Put<int32_t>(PathSpectrumWeighting, 2); }, {"ACI_SetRTAWeighting(2)"}},
        {"transfer averaging", [&] { Put<int32_t>(PathTransferAveraging, 4); }, {"ACI_SetTFnNAverages(16)"}},
        {"smoothing 3", [&] { Put<int32_t>(PathTransferSmoothing, 3); }, {"ACI_SetTFnSmooth(2, 0.333333)"}},
        {"delay 2.5 ms", [&] { Put<float>(PathTransferDelay, 2.5f); }, {"ACI_SetTFnDelay(2, 0.0025)"}},
        {"auto delay", [&] { Put(PathTransferAutoDelay, true); }, {"ACI_SetTFnAutoDelayFinderMode(1)"}},
        {"a failing weighting",
         [&] { Put<int32_t>(PathSpectrumWeighting, 5); },
         {"ACI_SetRTAWeighting(5)"},
         "ACI_SetRTAWeighting",
         "LiveCapture: failed to set the weighting filter"},
        {"failing points per octave",
         [&] { Put<int32_t>(PathSpectrumPointsPerOctave, 1); },
         {"ACI_SetRTAPPO(2)"},
         "ACI_SetRTAPPO",
         "LiveCapture: failed to set the number of points per octave"},
        {"failing averaging",
         [&] { Put<int32_t>(PathTransferAveraging, 1); },
         {"ACI_SetTFnNAverages(2)"},
         "ACI_SetTFnNAverages",
         "LiveCapture: failed to set the transfer function averaging"},
        {"failing auto delay",
         [&] { Put(PathTransferAutoDelay, false); },
         {"ACI_SetTFnAutoDelayFinderMode(0)"},
         "ACI_SetTFnAutoDelayFinderMode",
         "LiveCapture: failed to set the transfer function auto-delay"},
        {"failing smoothing",
         [&] { Put<int32_t>(PathTransferSmoothing, 6); },
         {"ACI_SetTFnSmooth(2, 0.166667)"},
         "ACI_SetTFnSmooth",
         "LiveCapture: failed to set the transfer function smoothing"},
        {"failing delay",
         [&] { Put<float>(PathTransferDelay, 4.0f); },
         {"ACI_SetTFnDelay(2, 0.004)"},
         "ACI_SetTFnDelay",
         "LiveCapture: failed to set the transfer function delay"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.failing)
            Sim::Fail(c.failing, true);
        Sim::ClearLog();
        // A new catcher for each case, so an error from an earlier case can neither satisfy this
        // one nor spoil its check for an empty log.
        LogCatcher log;
        c.change();
        EXPECT_EQ(Sim::Calls(), c.calls);
        if (c.error) {
            EXPECT_TRUE(log.Has(wxLOG_Error, c.error));
        } else {
            EXPECT_TRUE(log.records.empty());
        }
        if (c.failing)
            Sim::Fail(c.failing, false);
    }
    // After a failed smoothing or delay the tree shows the library's value
    // (what the last successful settings left there).
    EXPECT_EQ(Get<int32_t>(PathTransferSmoothing), 3);
    EXPECT_EQ(Get<float>(PathTransferDelay), 2.5f);

    // Disconnected: nothing is sent.
    Sim::Set("connected", 0);
    // No event announces the lost connection, so the bridge can learn of it only by asking the
    // library.
    Sim::ClearLog();
    Put<int32_t>(PathSpectrumWeighting, 1);
    Put(PathAnalyserRun, true);
    EXPECT_TRUE(Sim::Calls().empty());
}

TEST_F(LiveCaptureTest, RunAndMode)
{
    StartConnected();
    struct Case {
        const char* name;
        bool rta, tfn;
        std::function<void()> change;
        std::vector<std::string> calls;
    };
    // The mode stays in the tree between cases: "Run in transfer mode" starts the transfer
    // analyser because the case before it wrote mode 1 while stopped. The impulse response type is
    // set before each transfer start.
    const std::vector<Case> cases = {
        {"Run while the spectrum analyser runs alone", true, false, [&] { Put(PathAnalyserRun, true); }, {}},
        {"Mode while running starts the other",
         true,
         false,
         [&] { Put<int32_t>(PathAnalyserMode, 1); },
         {"ACI_SetTFnIRType(0)", "ACI_StartTFn()"}},
        {"back to the spectrum", false, true, [&] { Put<int32_t>(PathAnalyserMode, 0); }, {"ACI_StartRTA()"}},
        {"Run false stops", true, false, [&] { Put(PathAnalyserRun, false); }, {"ACI_Stop()"}},
        {"Mode while stopped", false, false, [&] { Put<int32_t>(PathAnalyserMode, 1); }, {}},
        {"Run in transfer mode",
         false,
         false,
         [&] { Put(PathAnalyserRun, true); },
         {"ACI_SetTFnIRType(0)", "ACI_StartTFn()"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Sets what the library reports without firing an event, so the bridge has to ask for the
        // running state when the change arrives.
        Sim::Set("rtaRunning", c.rta);
        Sim::Set("tfnRunning", c.tfn);
        Sim::ClearLog();
        c.change();
        EXPECT_EQ(Sim::Calls(), c.calls);
    }
    LogCatcher log;
    Sim::Fail("ACI_Stop", true);
    // The last case left the transfer analyser running and Run true, so this write is a real
    // change and leads to a stop.
    Put(PathAnalyserRun, false);
    EXPECT_TRUE(log.Has(wxLOG_Error, "LiveCapture: failed to stop the analyser"));
}

// "Mode" outlives the bridge: a bridge started while the pane shows a mode
// starts that mode's analyser at the first "Run".
TEST_F(LiveCaptureTest, FirstRunFollowsTheModeTheTreeHolds)
{
    const std::pair<int32_t, std::vector<std::string>> cases[] = {
        {0, {"ACI_StartRTA()"}},
        {1, {"ACI_SetTFnIRType(0)", "ACI_StartTFn()"}},
    };
    for (const auto& [mode, calls] : cases) {
        SCOPED_TRACE(mode);
        // Takes away the bridge of the previous round, so the mode below is written while no
        // bridge is there to act on it.
        AnalyserManager::Get()->CreateAnalyser(analyser::kTypeNone);
        Put<int32_t>(PathAnalyserMode, mode);
        StartConnected();
        Put(PathAnalyserRun, true);
        EXPECT_EQ(Sim::Calls(), calls);
    }
}

// Records the order in which the transfer vectors are written.
class Recorder : public gum::Proxy {
public:
    Recorder() { Subscribe(gum::Path(wxS("/Local/GUI/Analyser/Transfer Funct"), wxS("*"))); }
    // Notes just the property's name; the order of the entries is the order of the writes.
    void OnPropertyChanged(const gum::Path& path) override { written.push_back(path.GetProperty().Text()); }
    std::vector<wxString> written;
};

TEST_F(LiveCaptureTest, DataOfTheActiveChannel)
{
    StartConnected();
    struct Case {
        const char* name;
        int kind, channel, ppo, length;
        std::size_t kept;  // points written; 0: the event is dropped
    };
    // From the points per octave and the library's length to the points kept: at 12 per octave the
    // last of 12 points is dropped, leaving 11, while at 2 and 3 all stay. Lengths of 0 and 4097
    // lie just outside the accepted range, and 4096 is its upper end.
    const Case cases[] = {
        {"2 points per octave keeps n", 1, 1, 2, 10, 10},
        {"3 points per octave keeps n", 1, 1, 3, 11, 11},
        {"12 points per octave keeps n - 1", 1, 1, 12, 12, 11},
        {"another channel", 1, 2, 12, 9, 0},
        {"no points", 1, 1, 12, 0, 0},
        {"4097 points", 1, 1, 12, 4097, 0},
        {"4096 points", 1, 1, 3, 4096, 4096},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Emptied for each case, so a dropped event shows as size 0 and not as the previous case's
        // data.
        Put(PathSpectrumFrequency, gum::FloatVector{});
        Sim::Set("ppo", c.ppo);
        Sim::Set("rtaLength", c.length);
        Sim::Fire(c.kind, c.channel);
        guitest::Pump();
        const auto frequency = Get<gum::FloatVector>(PathSpectrumFrequency);
        ASSERT_EQ(frequency.size(), c.kept);
        if (c.kept) {
            // The simulated frequencies run 100, 101, 102 and the magnitudes 0, -1, -2. With 11
            // points kept the last magnitude is -10, which shows that the point left out came from
            // the end.
            EXPECT_EQ(frequency[1], 101.0f);
            EXPECT_EQ(Get<gum::FloatVector>(PathSpectrumMagnitude).back(), -float(c.kept - 1));
        }
    }

    // Transfer data: five vectors, in order.
    Recorder recorder;
    Sim::Set("tfnLength", 5);
    Sim::Fire(2, 2);
    guitest::Pump();
    EXPECT_EQ(recorder.written,
              (std::vector<wxString>{"Frequency", "Magnitude", "Phase", "Group delay", "Coherence"}));
    EXPECT_EQ(Get<gum::FloatVector>(PathTransferFrequency), (gum::FloatVector{100, 101, 102, 103, 104}));
    EXPECT_EQ(Get<gum::FloatVector>(PathTransferCoherence), (gum::FloatVector{50, 50, 50, 50, 50}));
    EXPECT_EQ(Get<gum::FloatVector>(PathTransferGroupDelay)[2], 0.002f);

    // A length that grows to 4096 between the length and the data call:
    // the arrays have the room, the tree gets the points asked for.
    Sim::Set("tfnLength", 8);
    Sim::Set("growTo", 4096);
    // The length call answers 8 and then raises the stored length to 4096, so the data call that
    // follows writes 4096 points into each array.
    Sim::Fire(2, 2);
    guitest::Pump();
    EXPECT_EQ(Get<gum::FloatVector>(PathTransferMagnitude).size(), 8u);
    // Switched off again, as every later length call would go on raising the stored length.
    Sim::Set("growTo", 0);

    // Kinds 3 and -1 queue nothing.
    const long handled = LiveCaptureAnalyser::HandledEvents();
    Sim::Fire(3, 1);
    Sim::Fire(-1, 1);
    guitest::Pump();
    EXPECT_EQ(LiveCaptureAnalyser::HandledEvents(), handled);

    // The delay finder on the active channel, then the state it left.
    Sim::Set("delay", 0.004);
    Sim::ClearLog();
    EXPECT_TRUE(AnalyserManager::Get()->FindDelay());
    EXPECT_EQ(Sim::Calls({"ACI_FindTFnDelay"}), (std::vector<std::string>{"ACI_FindTFnDelay(2)"}));
    // Read without pumping first: the new delay, 0.004 seconds or 4 ms, must be in the tree by the
    // time FindDelay() returns.
    EXPECT_EQ(Get<float>(PathTransferDelay), 4.0f);
    Sim::Fail("ACI_FindTFnDelay", true);
    EXPECT_FALSE(AnalyserManager::Get()->FindDelay());
}

// Shared by Sink() and FolderWatch, so library calls and tree removals fall into one sequence. It
// is global because the library accepts a plain function pointer, which cannot carry an object.
std::vector<std::string> g_order;
// Runs inside the library's call while its mutex is held, so it must not use any Sim function that
// takes the same mutex. It keeps stop and terminate calls only, cut before the bracket.
void Sink(const char* line)
{
    std::string s(line);
    if (s.rfind("ACI_Stop", 0) == 0 || s.rfind("ACI_Terminate", 0) == 0)
        g_order.push_back(s.substr(0, s.find('(')));
}

class FolderWatch : public gum::Proxy {
public:
    FolderWatch() { Subscribe(gum::Path(wxS("/Local/GUI/Analyser/*"))); }
    void OnElementRemoved(const gum::Path& path) override
    {
        g_order.push_back("removed " + path.ToString().ToStdString());
    }
};

TEST_F(LiveCaptureTest, SwitchedOffWhileTheLibraryFiresFast)
{
    StartConnected();
    // A running spectrum analyser and a usable data length make the bridge accept the events fired
    // below, so it is busy with data when it is switched off.
    Sim::Set("rtaRunning", 1);
    Sim::Set("rtaLength", 64);
    Sim::Set("ppo", 3);
    Sim::Fire(0, 0);
    guitest::Pump();
    ASSERT_TRUE(Get<bool>(PathAnalyserRun));
    // Emptied before the sink and the watch are set, so the positions checked at the end count
    // from here.
    g_order.clear();
    Sim::SetSink(&Sink);
    FolderWatch watch;
    Sim::StartFiring(1, 1, 20);
    const long start = Sim::Fired();
    // Waits for 50 further callbacks from the library's thread, so the switch-off happens under a
    // steady stream of events.
    while (Sim::Fired() < start + 50)
        guitest::Pump(1);
    // The library's events are handled on the GUI thread, which a loaded
    // machine may not have reached yet.
    ASSERT_TRUE(guitest::WaitFor([&] { return !Get<gum::FloatVector>(PathSpectrumFrequency).empty(); }));

    // Choosing no bridge returns false, as no analyser results from it; here that is the expected
    // answer.
    ASSERT_FALSE(AnalyserManager::Get()->CreateAnalyser(analyser::kTypeNone));
    EXPECT_FALSE(Mapped());
    // Read after the bridge has gone. Events its thread had queued may still be waiting, and the
    // pump that follows must not hand them to the bridge.
    const long handled = LiveCaptureAnalyser::HandledEvents();
    guitest::Pump();
    EXPECT_EQ(LiveCaptureAnalyser::HandledEvents(), handled) << "nothing after the bridge went";
    ASSERT_GE(g_order.size(), 5u);
    // The order matters: the analyser is stopped first, then its two folders leave the tree, and
    // the library is terminated after that. The sink belongs to the program, so these entries can
    // still be read once the library is unmapped.
    EXPECT_EQ(g_order[0], "ACI_Stop");
    EXPECT_EQ(g_order[1], "removed " + PathSpectrum.ToString().ToStdString());
    EXPECT_EQ(g_order[2], "removed " + PathTransfer.ToString().ToStdString());
    EXPECT_EQ(g_order[3], "ACI_Terminate");
    EXPECT_EQ(g_order[4], "ACI_Terminate");
    EXPECT_FALSE(gum::Tree::Get()->GetElement(PathSpectrum));
}

// --- what the user sees ----------------------------------------------------------------------------

TEST_F(LiveCaptureTest, ChoosingLiveCaptureInTheDialog)
{
    const std::string text = (fs::temp_directory_path() / ("lc-text-" + std::to_string(getpid()))).string();
    std::ofstream(text) << "MZ not really\n";
    struct Case {
        const char* name;
        const char* library;  // installed as AudioClient.dll, or nullptr
        bool box;
        const char* type;
        const char* status;
        std::string why;  // the reason the box and the log give
    };
    // The first three cases fail for different reasons and the last succeeds, so its bridge stays
    // for the checks after the loop. For the file that is no library the text ends at the colon,
    // because the rest is the system loader's wording.
    const Case cases[] = {
        {"no library", nullptr, true, "None", "Disconnected",
         "LiveCapture's client library AudioClient.dll is missing: it is looked for only in the program's "
         "folder, " +
             platform::ProgramFolder()},
        {"the build lacking a function", SD_SIM_PARTIAL, true, "None", "Disconnected",
         "AudioClient.dll lacks the function ACI_IsGeneratorRunning"},
        {"not a library", text.c_str(), true, "None", "Disconnected",
         "AudioClient.dll could not be loaded: "},
        {"the complete build", SD_SIM_COMPLETE, false, "LiveCapture", "Connected", ""},
    };
    auto* dialog = new AnalyserCfgDialog(nullptr);
    dialog->Show();
    guitest::Pump();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Uninstall();
        if (c.library)
            Install(c.library);
        guitest::ModalAnswers answers(wxID_OK);
        LogCatcher log;
        wxOwnerDrawnComboBox* combo = dialog->TypeCombo();
        // SetSelection() sends no event, so the one a user's choice would cause is built and
        // processed by hand below.
        combo->SetSelection(1);
        wxCommandEvent event(wxEVT_COMBOBOX, combo->GetId());
        event.SetInt(1);
        event.SetEventObject(combo);
        combo->GetEventHandler()->ProcessEvent(event);
        guitest::Pump();
        if (!c.box) {
            // The state can be scripted only after the choice, which is what loads the library.
            Sim::Set("connected", 1);
            Sim::Set("version", 310);
            Sim::Set("serverIP", double(0x7F000001));
            Sim::Fire(0, 0);
            guitest::Pump();
        }
        ASSERT_EQ(answers.Dialogs().size(), c.box ? 1u : 0u);
        // The reason follows the box's own line and the log's: the whole of
        // it, or the start of the loader's own words.
        const wxString why = wxString::FromUTF8(c.why);
        if (c.box) {
            const wxString message = answers.Dialogs()[0].message;
            EXPECT_TRUE(message.StartsWith("Analyser bridge initialisation failed !\n\n" + why)) << message;
            // Something must follow the fixed first line, so a box that gives no reason fails.
            EXPECT_GT(message.length(), wxString("Analyser bridge initialisation failed !\n\n").length());
        }
        bool logged = false;
        for (const auto& r : log.records)
            logged |= r.level == wxLOG_Error && r.text.StartsWith("Failed to load LiveCapture DLL: " + why);
        // Works both ways: a failure has to be logged with its reason, and the complete build must
        // not log a load failure.
        EXPECT_EQ(logged, c.box);
        EXPECT_EQ(combo->GetValue(), c.type);
        EXPECT_EQ(dialog->StatusText()->GetLabel(), c.status);
        // A failed choice must leave no library bound, or the next case would run against the old
        // one and not load its own file.
        EXPECT_EQ(CAudioClientCFn::IsLoaded(), !c.box);
        if (c.box) {
            EXPECT_FALSE(Mapped());
        }
    }
    EXPECT_EQ(Get<wxString>(PathAnalyserName), "LiveCapture");
    EXPECT_EQ(Get<wxString>(PathAnalyserVersion), "310");
    EXPECT_TRUE(guitest::MatchesShot(guitest::Capture(dialog), "analyser-dialog-livecapture"));
    // The dialog is deleted while pumping, before TearDown() takes down the manager and the tree
    // it shows.
    dialog->Destroy();
    guitest::Pump();
    fs::remove(text);
}

}  // namespace
