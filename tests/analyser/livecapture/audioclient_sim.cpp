// A simulated LiveCapture client library for the tests: it exports the 88
// ACI_ functions of the program's own table (built once complete and once
// without the last function) and SIM_ control functions that script its
// state, make chosen setters fail, record every call with its arguments and
// fire the callback, on the caller's thread or from a thread of its own at
// a chosen interval (ACI_Terminate stops that thread).
#include "analyser/aciapi.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <thread>
#include <tuple>
#include <type_traits>

#define SIM_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

std::mutex g_mutex;
std::map<std::string, double, std::less<>> g_state;    // scripted values by key
std::map<std::string, double, std::less<>> g_results;  // result overrides by function
std::set<std::string, std::less<>> g_failing;          // setters that return 0
std::string g_log;
AciCallback g_callback = nullptr;
std::thread g_thread;
std::atomic<bool> g_firing{false};
std::atomic<long> g_fired{0};
void (*g_sink)(const char*) = nullptr;  // sees every call as it is recorded

double State(std::string_view key)
{
    const auto it = g_state.find(key);
    return it == g_state.end() ? 0.0 : it->second;
}

void StopFiring()
{
    g_firing = false;
    if (g_thread.joinable())
        g_thread.join();
}

std::string Format(int32_t v)
{
    return std::to_string(v);
}
std::string Format(float v)
{
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.6g", double(v));
    return buf;
}
std::string Format(float* p)
{
    return p ? "*" : "null";
}
std::string Format(AciCallback p)
{
    return p ? "callback" : "null";
}

template <typename... A>
void Record(std::string_view name, A... args)
{
    std::string line(name);
    line += '(';
    bool first = true;
    ((line += (first ? "" : ", ") + Format(args), first = false), ...);
    line += ")\n";
    g_log += line;
    if (g_sink)
        g_sink(line.c_str());
}

// What a getter reports: the key of the scripted state it reads.
const std::map<std::string_view, std::string_view> kGetters = {
    {"ACI_GetVersion", "version"},
    {"ACI_IsConnected", "connected"},
    {"ACI_GetServerIP", "serverIP"},
    {"ACI_GetSampleRate", "sampleRate"},
    {"ACI_IsRTARunning", "rtaRunning"},
    {"ACI_IsTFnRunning", "tfnRunning"},
    {"ACI_GetRTAActiveChannel", "rtaChannel"},
    {"ACI_GetTFnActiveChannel", "tfnChannel"},
    {"ACI_GetRTAPPO", "ppo"},
    {"ACI_GetRTAIntegrationTime", "integration"},
    {"ACI_GetRTANAverages", "rtaAverages"},
    {"ACI_GetRTAWeighting", "weighting"},
    {"ACI_GetTFnFFTSize", "fftSize"},
    {"ACI_GetTFnNAverages", "tfnAverages"},
    {"ACI_GetTFnCoherenceThreshold", "coherence"},
    {"ACI_GetTFnAutoDelayFinderMode", "autoDelay"},
    {"ACI_GetTFnSmooth", "smooth"},
    {"ACI_GetTFnDelay", "delay"},
};

// What a setter changes (its last argument), when it does not fail.
const std::map<std::string_view, std::string_view> kSetters = {
    {"ACI_SetRTANAverages", "rtaAverages"},
    {"ACI_SetRTAIntegrationTime", "integration"},
    {"ACI_SetRTAPPO", "ppo"},
    {"ACI_SetRTAWeighting", "weighting"},
    {"ACI_SetTFnNAverages", "tfnAverages"},
    {"ACI_SetTFnSmooth", "smooth"},
    {"ACI_SetTFnDelay", "delay"},
    {"ACI_SetTFnAutoDelayFinderMode", "autoDelay"},
};

template <typename T>
double AsNumber(T v)
{
    if constexpr (std::is_arithmetic_v<T>)
        return double(v);
    else
        return 0.0;
}

// Fills `n` points of an array handed in.
void Fill(float* p, int n, float first, float step)
{
    for (int i = 0; p && i < n; ++i)
        p[i] = first + step * float(i);
}

template <typename R, typename... A>
R Call(std::string_view name, A... args)
{
    std::unique_lock<std::mutex> lock(g_mutex);
    Record(name, args...);
    const auto over = g_results.find(name);
    const bool fails = g_failing.count(name) != 0;
    double result = 0;
    if (const auto g = kGetters.find(name); g != kGetters.end())
        result = State(g->second);
    if (const auto s = kSetters.find(name); s != kSetters.end()) {
        if (!fails) {
            double last = 0;
            ((last = AsNumber(args)), ...);
            g_state[std::string(s->second)] = last;
        }
        result = fails ? 0 : 1;
    }
    if (name == "ACI_SetCallbackFunction") {
        if constexpr (std::is_same_v<std::tuple<A...>, std::tuple<AciCallback>>)
            g_callback = std::get<0>(std::make_tuple(args...));
        result = 1;
    } else if (name == "ACI_Terminate") {
        lock.unlock();
        StopFiring();
        lock.lock();
        result = 1;
    } else if (name == "ACI_Stop") {
        g_state["rtaRunning"] = g_state["tfnRunning"] = 0;
        result = fails ? 0 : 1;
    } else if (name == "ACI_StartRTA" || name == "ACI_StartTFn") {
        if (!fails) {
            g_state["rtaRunning"] = name == "ACI_StartRTA";
            g_state["tfnRunning"] = name == "ACI_StartTFn";
        }
        result = fails ? 0 : 1;
    } else if (name == "ACI_FindTFnDelay") {
        result = fails ? 0 : 1;
    } else if (name == "ACI_GetRTADataLength" || name == "ACI_GetTFnDataLength") {
        const std::string key = name == "ACI_GetRTADataLength" ? "rtaLength" : "tfnLength";
        result = State(key);
        // The library's thread may have more points by the data call.
        if (State("growTo") > 0)
            g_state[key] = State("growTo");
    } else if (name == "ACI_GetRTAData") {
        if constexpr (std::is_same_v<std::tuple<A...>, std::tuple<int32_t, float*, float*>>) {
            const int n = int(State("rtaLength"));
            auto [channel, frequency, magnitude] = std::tuple<A...>(args...);
            (void)channel;
            Fill(frequency, n, 100, 1);
            Fill(magnitude, n, 0, -1);
        }
    } else if (name == "ACI_GetTFnData") {
        if constexpr (std::is_same_v<std::tuple<A...>,
                                     std::tuple<int32_t, float*, float*, float*, float*, float*>>) {
            const int n = int(State("tfnLength"));
            auto [channel, f, m, p, g, c] = std::tuple<A...>(args...);
            (void)channel;
            Fill(f, n, 100, 1);
            Fill(m, n, 1 + float(State("round")), 0.5f);
            Fill(p, n, 0, 0.01f);
            Fill(g, n, 0, 0.001f);
            Fill(c, n, 50, 0);
        }
    }
    if (over != g_results.end())
        result = over->second;
    if constexpr (std::is_integral_v<R>)
        return R(uint32_t(int64_t(result)));  // 32 bits as the library's callers read them
    else
        return R(result);
}

}  // namespace

template <typename R, typename Tuple>
R ApplyCall(std::string_view name, Tuple args)
{
    return std::apply([name](auto... a) { return Call<R>(name, a...); }, args);
}

#ifdef SD_SIM_OMIT_LAST
// The build without the last function of the table: it is there under
// another name only.
#define ACI_IsGeneratorRunning SIM_Absent_IsGeneratorRunning
#endif

#define SIM_FUNCTION(name, result, params, args)                                                             \
    SIM_EXPORT result name params                                                                            \
    {                                                                                                        \
        return ApplyCall<result>(#name, std::make_tuple args);                                               \
    }
SD_ACI_FUNCTIONS(SIM_FUNCTION)

// --- control ----------------------------------------------------------------------------

SIM_EXPORT void SIM_Reset()
{
    StopFiring();
    std::lock_guard<std::mutex> lock(g_mutex);
    g_state.clear();
    g_results.clear();
    g_failing.clear();
    g_log.clear();
    g_fired = 0;
}

SIM_EXPORT void SIM_Set(const char* key, double value)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    g_state[key] = value;
}

SIM_EXPORT void SIM_SetResult(const char* function, double value)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    g_results[function] = value;
}

SIM_EXPORT void SIM_Fail(const char* function, int on)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    if (on)
        g_failing.insert(function);
    else
        g_failing.erase(std::string(function));
}

// Copies the call record into `out` (NUL-terminated, cut to `size`);
// returns its whole length.
SIM_EXPORT int SIM_Log(char* out, int size)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    if (out && size > 0) {
        const std::size_t n = std::min<std::size_t>(g_log.size(), std::size_t(size - 1));
        std::memcpy(out, g_log.data(), n);
        out[n] = 0;
    }
    return int(g_log.size());
}

SIM_EXPORT void SIM_ClearLog()
{
    std::lock_guard<std::mutex> lock(g_mutex);
    g_log.clear();
}

// Calls the registered callback once on the caller's thread.
SIM_EXPORT void SIM_Fire(int32_t kind, int32_t channel, int32_t value)
{
    AciCallback callback;
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        callback = g_callback;
    }
    if (callback)
        callback(kind, channel, value);
}

// Calls the callback from a thread of the library every `intervalMicros`
// until ACI_Terminate.
SIM_EXPORT void SIM_StartFiring(int32_t kind, int32_t channel, int32_t intervalMicros)
{
    StopFiring();
    AciCallback callback;
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        callback = g_callback;
    }
    if (!callback)
        return;
    g_firing = true;
    g_thread = std::thread([=] {
        while (g_firing) {
            callback(kind, channel, 0);
            ++g_fired;
            std::this_thread::sleep_for(std::chrono::microseconds(intervalMicros));
        }
    });
}

SIM_EXPORT long SIM_Fired()
{
    return g_fired;
}

// Hands every recorded call to `sink` too (a function of the program, so
// the record survives the library's unloading).
SIM_EXPORT void SIM_SetSink(void (*sink)(const char*))
{
    std::lock_guard<std::mutex> lock(g_mutex);
    g_sink = sink;
}

// The thread never outlives the library.
__attribute__((destructor)) static void SimUnload()
{
    StopFiring();
}
