// A small world for the change dispatch: the object tree with device
// elements built from the model templates, device links to simulated
// amplifiers over loopback, and a client of the tree at the communication
// level that hands every change below the devices and of the gang lists to
// a ChangeDispatcher.
#pragma once

#include "links/change_dispatch.h"
#include "links/device.h"
#include "protocol/setproperty.h"
#include "gum/guarded.h"
#include "gum/proxy.h"
#include "gum/tree.h"
#include "model/device_model.h"
#include "model/names.h"
#include "model/registry.h"
#include "tools/ampsim/sim.h"

#include <boost/asio/ip/udp.hpp>
#include <gtest/gtest.h>
#include <wx/log.h>

#include <chrono>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace dispatchtest {

using namespace IComm;

constexpr uint32_t kLoopback = 0x7F000001;
constexpr uint32_t kFirmware16 = 0x02040100;  // 2.4.1.0
constexpr uint32_t kFirmware14 = 0x01040200;  // 1.4.2.0

// One set-property request as the amplifier received it.
struct SetRequest {
    uint32_t id = 0;
    uint32_t type = 0;
    std::vector<uint8_t> value;
    float Float() const { return value.size() >= 4 ? LoadF32(value.data()) : 0.0f; }
    uint32_t U32() const { return value.size() >= 4 ? LoadU32(value.data()) : 0; }
};

// The set-property requests an amplifier received. With `retransmissions`
// (the device link's count of requests sent again for want of a timely
// reply) as many requests as that are left out that repeat the request just
// before them under the next sequence number: on a loaded machine a reply
// may come after its 50 ms, and the link rightly sends the request again.
inline std::vector<SetRequest> SetRequests(const ampsim::Amplifier& amp, uint64_t retransmissions = 0)
{
    std::vector<SetRequest> out;
    const ampsim::ReceivedRequest* previous = nullptr;
    for (const auto& r : amp.Requests()) {
        const bool again = previous != nullptr && retransmissions > 0 && r.code == previous->code &&
                           r.args == previous->args && r.sequence == previous->sequence + 1;
        previous = &r;
        if (again) {
            --retransmissions;
            continue;
        }
        if (r.code != ampsim::kCmdSetProperty || r.args.size() < 8)
            continue;
        SetRequest s;
        s.id = LoadU32(r.args.data());
        s.type = LoadU32(r.args.data() + 4);
        s.value.assign(r.args.begin() + 8, r.args.end());
        out.push_back(std::move(s));
    }
    return out;
}

inline std::vector<uint32_t> Ids(const std::vector<SetRequest>& requests)
{
    std::vector<uint32_t> ids;
    for (const auto& r : requests)
        ids.push_back(r.id);
    return ids;
}

// Keeps the error lines logged.
class ErrorRecorder : public wxLog {
public:
    ErrorRecorder() { m_previous = wxLog::SetActiveTarget(this); }
    ~ErrorRecorder() override { wxLog::SetActiveTarget(m_previous); }
    std::vector<wxString> Errors()
    {
        wxLog::FlushActive();
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_errors;
    }

protected:
    void DoLogRecord(wxLogLevel level, const wxString& msg, const wxLogRecordInfo&) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (level == wxLOG_Error)
            m_errors.push_back(msg);
    }

private:
    wxLog* m_previous = nullptr;
    std::mutex m_mutex;
    std::vector<wxString> m_errors;
};

// The client of the tree that stands for the listener's change handling.
class CommClient : public gum::Proxy {
public:
    CommClient() { SetLevel(gum::kLevelCommunication); }
    void OnPropertyChanged(const gum::Path& path) override
    {
        if (dispatcher)
            dispatcher->OnPropertyChanged(path);
    }
    ChangeDispatcher* dispatcher = nullptr;
};

class DispatchWorld : public ::testing::Test {
protected:
    struct Unit {
        std::shared_ptr<ampsim::Amplifier> amp;
        std::shared_ptr<Device> device;
        gum::Path path;  // the device element
    };

    DispatchWorld()
        : m_sink(m_io, boost::asio::ip::udp::endpoint(boost::asio::ip::make_address_v4("127.0.0.1"), 0))
    {
        gum::Init();
        model::RegisterTemplates();
        m_gui = std::make_unique<gum::Proxy>();
        m_comm = std::make_unique<CommClient>();
        DispatchHooks hooks;
        hooks.proxy = m_comm.get();
        hooks.deviceMapMutex = &m_mapMutex;
        hooks.findActiveDevice = [this](uint64_t id) -> std::shared_ptr<Device> {
            const auto it = m_active.find(id);
            return it == m_active.end() ? nullptr : it->second.device;
        };
        hooks.executingOrigin = [this] { return m_origin; };
        hooks.recentChanges = &m_recent;
        m_dispatcher = std::make_unique<ChangeDispatcher>(std::move(hooks));
        m_comm->dispatcher = m_dispatcher.get();
        for (const gum::Path* p : {&kPathLocalGangingInterDevice, &kPathLocalGangingInterDeviceChannel,
                                   &kPathLocalGangingInterDeviceFunction})
            m_comm->Subscribe(*p);
        m_sim = std::make_unique<ampsim::Simulator>("127.0.0.1", m_sink.local_endpoint().port());
    }
    ~DispatchWorld() override
    {
        for (auto& [id, unit] : m_active)
            unit.device->Stop();
        m_comm.reset();
        m_gui.reset();
        m_dispatcher.reset();
        gum::Shutdown();
    }

    // An amplifier of the model, its link and its element "0x<id>".
    Unit& Add(uint64_t id, int model = 1, uint32_t firmware = kFirmware16)
    {
        ampsim::Config c;
        c.deviceId = id;
        c.model = model;
        Unit unit;
        unit.amp = m_sim->Add(c);
        const gum::PathName name =
            gum::Intern(wxString::Format("0x%llx", static_cast<unsigned long long>(id)));
        unit.device = Device::Create(kLoopback, unit.amp->CommandPort(), model, name, kMagicTolm);
        unit.device->SetOnline(true);
        unit.device->SetFirmwareVersion(firmware);
        unit.device->SetFirmware13(true);
        unit.path = gum::DevicesPath;
        unit.path.Append(name);
        EXPECT_TRUE(m_gui->AddElement(unit.path, wxString::FromUTF8(model::kDeviceModels[model].key)));
        gum::Path below = unit.path;
        below.Append(gum::Intern("*"));
        below.SetProperty(gum::Intern("*"));
        below.SetRecursive(true);
        m_comm->Subscribe(below);
        std::lock_guard<std::mutex> lock(m_mapMutex);
        return m_active[id] = unit;
    }

    // A device element with no link (as a virtual device has).
    gum::Path AddElementOnly(const char* name, int model = 1)
    {
        gum::Path p = gum::DevicesPath;
        p.Append(gum::Intern(name));
        EXPECT_TRUE(m_gui->AddElement(p, wxString::FromUTF8(model::kDeviceModels[model].key)));
        return p;
    }

    static gum::Path At(const gum::Path& device, const char* element, const char* property)
    {
        return device + gum::Path(element, property);
    }

    // A change made by the GUI (level 5 unless given).
    template <class T>
    bool Set(const gum::Path& path, const T& value, int32_t level = gum::kLevelGui)
    {
        return gum::GuardedSet<T>(gum::Tree::Get(), level, m_gui.get(), path, &gum::Property::SetValue,
                                  value);
    }
    template <class T>
    T Get(const gum::Path& path)
    {
        T v{};
        EXPECT_TRUE(
            gum::GuardedGet<T>(gum::Tree::Get(), gum::kLevelInternal, path, &gum::Property::GetValue, v))
            << path.ToResolvedString();
        return v;
    }
    void SetGangs(const gum::Path& list, const wxString& text) { EXPECT_TRUE(Set(list, text)); }

    // The set-property requests the amplifier received, without the link's
    // retransmissions.
    static std::vector<SetRequest> Sets(const Unit& unit)
    {
        return SetRequests(*unit.amp, unit.device->Retransmissions());
    }
    // Waits until the amplifier has received n set-property requests, then
    // a moment longer so that an extra one would show.
    static std::vector<SetRequest> Await(const Unit& unit, size_t n)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(3);
        while (Sets(unit).size() < n && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        return Sets(unit);
    }
    // Every set-property request the amplifier received, but the Locate
    // markers: sends a marker (a Locate) first and waits for it, so that
    // whatever was queued before it has arrived.
    std::vector<SetRequest> Drain(const Unit& unit)
    {
        auto markers = [&] {
            size_t n = 0;
            for (const auto& r : Sets(unit))
                n += r.id == kIdLocate;
            return n;
        };
        const size_t before = markers();
        const bool locate = Get<bool>(At(unit.path, "About", "Locate"));
        EXPECT_TRUE(Set(At(unit.path, "About", "Locate"), !locate));
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(15);
        while (markers() <= before && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        EXPECT_EQ(markers(), before + 1);
        std::vector<SetRequest> all;
        for (auto& r : Sets(unit))
            if (r.id != kIdLocate)
                all.push_back(std::move(r));
        return all;
    }

    boost::asio::io_context m_io;
    boost::asio::ip::udp::socket m_sink;  // stands for the listener: beacons land here
    std::unique_ptr<ampsim::Simulator> m_sim;
    std::unique_ptr<gum::Proxy> m_gui;
    std::unique_ptr<CommClient> m_comm;
    std::unique_ptr<ChangeDispatcher> m_dispatcher;
    std::mutex m_mapMutex;
    std::map<uint64_t, Unit> m_active;
    uint64_t m_origin = 0;
    int64_t m_now = 1000;  // the record's clock: a tick per reading
    RecentChanges m_recent{[this] { return ++m_now; }};
    bool Recorded(uint32_t id, int32_t key) const
    {
        int64_t time = 0;
        return m_recent.Lookup(id, key, time);
    }
};

}  // namespace dispatchtest
