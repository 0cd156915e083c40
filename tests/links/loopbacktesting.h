// A listener on loopback for the tests that talk to simulated amplifiers:
// it binds a free port of 127.0.0.1, the simulator beacons to that port, and
// the batches of results the listener hands over wait until the test, which
// stands for the GUI thread, executes them. Beside it: reading and writing
// the device elements in the tree, and counting what the amplifiers received.
#pragma once

#include "links/listener.h"
#include "gum/guarded.h"
#include "gum/tree.h"
#include "model/names.h"
#include "model/registry.h"
#include "tools/ampsim/sim.h"

#include <gtest/gtest.h>

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/udp.hpp>

#include <wx/log.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace loopbacktest {

using namespace IComm;

// How long a test waits for a listener to leave its start: it returns as
// soon as it runs (or cannot), so only a heavily loaded machine waits long.
constexpr uint32_t kListenerStartMs = 30000;
using Clock = std::chrono::steady_clock;

// ------------------------------------------------------- what amps received

// How many requests with this code the amplifier has received.
inline size_t CountCode(const ampsim::Amplifier& amp, uint32_t code)
{
    size_t n = 0;
    for (const auto& r : amp.Requests())
        n += r.code == code;
    return n;
}

// The first argument word of each request with this code, in order (the
// property id of a read or of a registration).
inline std::vector<uint32_t> FirstArguments(const ampsim::Amplifier& amp, uint32_t code)
{
    std::vector<uint32_t> words;
    for (const auto& r : amp.Requests())
        if (r.code == code && r.args.size() >= 4)
            words.push_back(LoadU32(r.args.data()));
    return words;
}

// ------------------------------------------------------- ports and the log

// A port of 127.0.0.1 that was free a moment ago (for a listener that must
// bind the same port at every start). It is taken below the systems' ranges
// of ephemeral ports (Linux from 32768, Windows from 49152): a port the
// system handed out and took back could be handed to the next socket that
// binds port 0 (an amplifier of the test, or another program) before the
// listener binds it.
inline uint16_t FreeLoopbackPort()
{
    static std::atomic<unsigned> turn{0};
    const unsigned start =
        static_cast<unsigned>(std::chrono::steady_clock::now().time_since_epoch().count() % 10000);
    boost::asio::io_context io;
    for (unsigned i = 0; i < 10000; ++i) {
        const auto port = static_cast<uint16_t>(20000 + (start + turn++ + i) % 10000);
        boost::asio::ip::udp::socket s(io);
        boost::system::error_code ec;
        s.open(boost::asio::ip::udp::v4(), ec);
        if (!ec)
            s.bind({boost::asio::ip::make_address_v4("127.0.0.1"), port}, ec);
        if (!ec)
            return port;
    }
    ADD_FAILURE() << "no free port of 127.0.0.1 in 20000-29999";
    return 0;
}

// Records the warnings logged from any thread while it lives.
class WarningRecorder : public wxLog {
public:
    WarningRecorder() { m_previous = wxLog::SetActiveTarget(this); }
    ~WarningRecorder() override { wxLog::SetActiveTarget(m_previous); }
    std::vector<wxString> Warnings()
    {
        wxLog::FlushActive();
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_warnings;
    }
    // How many warnings contain `text`.
    size_t Count(const wxString& text)
    {
        size_t n = 0;
        for (const wxString& w : Warnings())
            n += w.Contains(text);
        return n;
    }

protected:
    void DoLogRecord(wxLogLevel level, const wxString& msg, const wxLogRecordInfo&) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (level == wxLOG_Warning)
            m_warnings.push_back(msg);
    }

private:
    wxLog* m_previous = nullptr;
    std::mutex m_mutex;
    std::vector<wxString> m_warnings;
};

// ---------------------------------------------------------------- the tree

// A property below a device element.
inline gum::Path At(uint64_t id, const wxString& element, const wxString& property)
{
    return Listener::DevicePath(id) + gum::Path(element, property);
}
// The same written "Element/Path:Property".
inline gum::Path At(uint64_t id, const wxString& relative)
{
    return At(id, relative.BeforeFirst(':'), relative.AfterFirst(':'));
}

// Reads a property at `level`; false where it cannot be read.
template <class T>
bool TreeGet(const gum::Path& path, T& value, int32_t level = gum::kLevelInternal)
{
    return gum::GuardedGet<T>(gum::Tree::Get(), level, path, &gum::Property::GetValue, value);
}
// Its value, or T{} where it cannot be read.
template <class T>
T Get(const gum::Path& path, int32_t level = gum::kLevelInternal)
{
    T v{};
    TreeGet(path, v, level);
    return v;
}
// A device's property read at the listener's level.
template <class T>
T Get(uint64_t id, const wxString& relative)
{
    return Get<T>(At(id, relative), Listener::kLevel);
}

// A guarded write at `level`, made by the client `by` (the other clients
// hear it).
template <class T>
bool Set(const gum::Path& path, const T& value, int32_t level, gum::Proxy* by = nullptr)
{
    return gum::GuardedSet<T>(gum::Tree::Get(), level, by, path, &gum::Property::SetValue, value);
}
// A device's property written at the listener's level, as its decoding
// writes; fails the test where it cannot be written.
template <class T>
void Put(uint64_t id, const wxString& relative, const T& v)
{
    ASSERT_TRUE(Set(At(id, relative), v, Listener::kLevel)) << relative;
}

// ------------------------------------------------------------ the listener

// Mixed into a test fixture beside ::testing::Test; the fixture starts the
// listener in its SetUp and resets m_listener, then m_sim, in its TearDown.
class LoopbackListener {
protected:
    // `waitSeconds`: how long PumpUntil waits unless told otherwise.
    explicit LoopbackListener(int waitSeconds) : m_waitSeconds(waitSeconds) {}

    // A listener on a free port of 127.0.0.1 that finds these adapters,
    // whose device links send from 127.0.0.1 and whose batches wait for
    // Pump. The supervision runs only when the test calls it. With
    // `manualClock` the listener's wall clock is m_now, which only the test
    // moves.
    ListenerOptions LoopbackOptions(std::vector<AdapterChoice> adapters, bool manualClock)
    {
        ListenerOptions o;
        o.port = 0;
        o.bindAddress = "127.0.0.1";
        o.adapters = [adapters = std::move(adapters)] { return adapters; };
        if (manualClock)
            o.clockMicros = [this] { return m_now.load(); };
        o.deviceOptions.localAddress = "127.0.0.1";
        o.supervisionTimer = false;
        // Each batch runs whole: a test reads the tree after a pump.
        o.batchBudgetMicros = 0;
        o.deliver = [this](std::unique_ptr<FunctorBatch> batch) {
            std::lock_guard<std::mutex> lock(m_batchMutex);
            m_batches.push_back(std::move(batch));
        };
        // Calls for the end of the GUI thread's turn wait for the next pump.
        o.callAfter = [this](std::function<void()> call) { m_calls.push_back(std::move(call)); };
        return o;
    }

    // A new tree with the models' templates, as the program's start makes.
    static void StartTree()
    {
        gum::Init();
        model::RegisterTemplates();
    }
    // The listener goes, with the results it handed over that are still
    // waiting and the calls scheduled for the end of the turn; the
    // simulator and the tree stay.
    void StopListener()
    {
        m_listener.reset();
        std::lock_guard<std::mutex> lock(m_batchMutex);
        m_batches.clear();
        m_calls.clear();
    }

    // Starts the listener and the simulator that beacons to its port.
    void StartListener(ListenerOptions o)
    {
        m_listener = std::make_unique<Listener>(std::move(o));
        ASSERT_EQ(m_listener->WaitUntilStarted(kListenerStartMs), Listener::State::Running);
        m_sim = std::make_unique<ampsim::Simulator>("127.0.0.1", m_listener->BoundPort());
    }

    // The GUI thread's part: executes the batches handed over so far.
    void Pump()
    {
        // The turn in which the test changed the tree ends first.
        RunCallsAfter();
        std::deque<std::unique_ptr<FunctorBatch>> batches;
        {
            std::lock_guard<std::mutex> lock(m_batchMutex);
            batches.swap(m_batches);
        }
        for (auto& b : batches)
            m_listener->Results().Execute(*b);
        RunCallsAfter();
    }

    // The calls scheduled for the end of the GUI thread's turn (GUI thread
    // only, as the test is).
    void RunCallsAfter()
    {
        while (!m_calls.empty()) {
            std::vector<std::function<void()>> calls;
            calls.swap(m_calls);
            for (auto& call : calls)
                call();
        }
    }

    // Pumps every few milliseconds, as an idle GUI thread would, until
    // `done` holds or the time is up. `done` is asked every `checkMs` (at
    // every pump when 0): a costly check asked at every pump would keep the
    // GUI thread from the results it is waiting for.
    template <class F>
    bool PumpUntil(F done, int seconds, int checkMs = 0)
    {
        const auto end = Clock::now() + std::chrono::seconds(seconds);
        auto nextCheck = Clock::now();
        while (Clock::now() < end) {
            Pump();
            if (Clock::now() >= nextCheck) {
                if (done())
                    return true;
                nextCheck = Clock::now() + std::chrono::milliseconds(checkMs);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        Pump();
        return done();
    }
    template <class F>
    bool PumpUntil(F done)
    {
        return PumpUntil(done, m_waitSeconds);
    }

    // Nothing waits in the queue and the last batch has been executed.
    bool Drained()
    {
        std::lock_guard<std::mutex> lock(m_listener->Results().Mutex());
        std::lock_guard<std::mutex> batches(m_batchMutex);
        return m_listener->Results().Size() == 0 && m_listener->Results().Consumed() && m_batches.empty();
    }

    // Selects the device as the GUI does, through the tree's variable
    // $SELECTED_DEVICE (without a tree, on the listener's queue directly).
    // Results of the selected device are never shed when the test machine
    // is slow to execute batches, and its meters are not thinned.
    void Select(uint64_t id)
    {
        const gum::PathName name = gum::Intern(Listener::DeviceName(id));
        if (gum::Tree* tree = gum::Tree::Get())
            tree->SetVariable(kNameSelectedDevice, name);
        else
            m_listener->Results().SetSelectedDevice(name);
    }

    std::atomic<int64_t> m_now{1'000'000'000};  // microseconds, with a manual clock
    std::mutex m_batchMutex;
    std::deque<std::unique_ptr<FunctorBatch>> m_batches;
    std::vector<std::function<void()>> m_calls;  // for the end of the turn
    std::unique_ptr<Listener> m_listener;
    std::unique_ptr<ampsim::Simulator> m_sim;

private:
    int m_waitSeconds;
};

}  // namespace loopbacktest
