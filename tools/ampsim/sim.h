// A simulated amplifier that speaks the device protocol over real UDP
// sockets, for tests and for load runs. One Simulator runs any number of
// amplifiers on one I/O thread; each amplifier has its own command socket
// and sends its beacons and data-change packets to the listener's address.
//
// The Amplifier is the one object its users know; its parts each do one
// job: sim.cpp starts and stops it and holds what the tests read and set,
// protocol.cpp receives and answers requests and sends beacons and data
// changes, model.{h,cpp} is the amplifier model (start values, generation
// layouts, meter readings, channel groups), faults.{h,cpp} the fault
// injection and requestlog.{h,cpp} the record of every request. The
// storage, preset and settings conversations are in storage.cpp,
// presets.cpp and catalogue.cpp, the preset formats in presets.h.
#pragma once

#include "protocol/packet.h"
#include "tools/ampsim/faults.h"
#include "tools/ampsim/requestlog.h"

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/udp.hpp>
#include <boost/asio/steady_timer.hpp>

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

struct PresetImage;

namespace ampsim {

// Device property ids the simulator gives a meaning to.
enum : uint32_t {
    kPropFirmwareArm = 0,
    kPropMac = 6,
    kPropSubnetMask = 8,
    kPropAutoIp = 9,
    kPropGateway = 10,
    kPropSnmp = 27,
    kPropDataChangePeriod = 29,
    kPropCurrentPreset = 0x1E,  // i32 slot, -1: the settings are no stored preset
    kPropPresetName = 32,
    kPropCategoryName = 39,  // + category 0..9
    kPropLocate = 0xF6,
    kPropFirmwareDsp0 = 0x1003,
    kPropFirmwareDsp1 = 0x1004,
    kPropFirmwareFpga = 0x1005,
    kPropFirmwareFront = 0x1006,
    kPropTemperature = 0x207C,
    kPropHumidity = 0x207D,
    kPropDeviceAccess = 0x3000,  // 72-byte device access block
    kPropPresetAccess = 0x3002,  // 104-byte preset access block
    kRegisterAll = 0xFFFFFFFF,
};

// Command codes the simulator answers.
enum : uint32_t {
    kCmdHeartbeatPeriod = 0x01000005,
    kCmdSetProperty = 0x02000002,
    kCmdGetProperty = 0x02000003,
    kCmdRegister = 0x08000001,
    kCmdUnregister = 0x08000002,
};

struct Config {
    uint64_t deviceId = 1;
    int model = 1;      // model index 0..5
    int typeCode = -1;  // beacon model code; -1: the model's own
    uint8_t format = 1;
    uint8_t generation = 9;
    bool reversedMagic = false;  // sends its magic as "MLOT"
    std::string bindAddress = "127.0.0.1";
    uint16_t commandPort = 0;       // 0: an ephemeral port
    uint32_t announcedAddress = 0;  // address in the beacon; 0: the bound address
    // Firmware versions of ARM, DSP 0, DSP 1, FPGA and front panel.
    std::array<uint32_t, 5> firmware{{0x02040100, 0x01020304, 0x01020305, 0x00010002, 0x01020000}};
    std::array<uint8_t, 6> mac{{0x00, 0x1B, 0x2C, 0x3D, 0x4E, 0x5F}};
    uint32_t subnetMask = 0xFFFFFF00;
    uint32_t gateway = 0x7F000001;
    bool autoIp = false;
    float temperature = 21.5f;
    float humidity = 40.0f;
    // Beacons: sent every period (0: only when asked); with
    // followHeartbeat the heartbeat command changes the period.
    uint32_t beaconPeriodMs = 0;
    bool followHeartbeat = false;
    // Data changes: sent every period while changes wait (0: only when
    // asked); with followDataChangePeriod the set-property of id 29 sets it.
    uint32_t dataChangePeriodMs = 0;
    bool followDataChangePeriod = false;
    // Live metering: registered meter ids get new values every period, in
    // the layout of the protocol generation (see MeterRecordBytes).
    bool metering = false;
    // Stored presets, as the device's own bytes in the preset format of its
    // main firmware (see presets.h), by slot (category << 16 | preset):
    // recalled, described to preset-info requests and served to preset
    // downloads. A save stores the image of the settings, an upload the
    // bytes sent.
    std::map<uint32_t, std::vector<uint8_t>> presets;
    uint32_t presetChunkBytes = 1024;  // bytes per preset download chunk
    // What preset-info requests report of a stored slot (by slot); a stored
    // slot without an entry reports the texts and time stamp of its image
    // (empty ones when its bytes do not decode). A save sets the entry, an
    // upload or a delete forgets it.
    struct PresetInfo {
        std::u16string name, description, owner, password;
        uint64_t timestamp = 0;  // Windows file time
    };
    std::map<uint32_t, PresetInfo> presetInfo;
    // Access blocks at start: recall and mute allowed, category 0 locked
    // for changes, no preset-wide lock.
    std::vector<uint8_t> deviceAccess;  // empty: that default
    std::vector<uint8_t> presetAccess;  // empty: 104 zero bytes
};

// What a firmware update and a factory-preset upload left on the amplifier.
struct FirmwareFileReceived {
    std::u16string name;
    uint32_t declaredSize = 0;
    uint32_t version = 0;
    std::vector<uint8_t> data;
    bool complete = false;
};
struct FirmwareFinishReceived {
    uint32_t version = 0;
    uint32_t checksum = 0;
    uint32_t abort = 0;
};
struct FirmwareLog {
    std::vector<uint32_t> starts;             // versions of the start requests
    std::vector<FirmwareFileReceived> files;  // every created file, in order
    std::vector<FirmwareFinishReceived> finishes;
    std::map<uint32_t, std::vector<uint8_t>> factoryPresets;  // closed uploads by slot
    // Preset uploads that ended, in order: the checksum and abort flag of
    // the closing request (uploads of either kind).
    struct UploadEnd {
        uint32_t slot = 0;
        uint32_t checksum = 0;
        uint32_t abort = 0;
        bool stored = false;
    };
    std::vector<UploadEnd> uploadEnds;
};

// What the settings, preset and FIR filter requests left on the amplifier.
struct NetworkReceived {
    uint32_t address = 0;  // host order, first octet most significant
    uint16_t commandPort = 0;
    bool autoIp = false;
    uint32_t subnetMask = 0;
    uint32_t gateway = 0;
};
struct PresetSaveReceived {
    uint32_t slot = 0;
    std::u16string name;
    std::u16string description;
    uint32_t requestSize = 0;  // 452 or 1088 bytes by layout
};
struct PresetRecallReceived {
    uint32_t slot = 0;
    bool mute = false;
};
struct FirStored {
    std::vector<float> coefficients;  // in the order they travel
    bool bypass = false;
};
struct FirRequestReceived {
    uint32_t code = 0;
    uint32_t channel = 0;
    uint32_t a = 0;  // start: tap count; block and read: start; finish: bypass
    uint32_t b = 0;  // block and read: count
};
struct CatalogueLog {
    std::vector<NetworkReceived> networks;
    std::vector<std::array<uint16_t, 6>> dateTimes;  // day, month, year, hour, minute, second
    std::vector<uint32_t> snmpHosts;
    std::vector<PresetSaveReceived> saves;
    std::vector<PresetRecallReceived> recalls;  // those carried out
    std::vector<uint32_t> deletes;
    std::map<uint32_t, FirStored> fir;  // by output channel
    std::vector<FirRequestReceived> firRequests;
};

// How many beacons after a registration show a new configuration counter:
// the amplifier's controller takes the new registration on over several
// beacon periods, each raising the counter. Any other change of the
// configuration (a heartbeat or data-change period, an accepted property
// change, a new address) shows in the next beacon.
constexpr uint32_t kRegistrationBeacons = 3;

// The value bytes of a metering record in the layout of a protocol
// generation; 0 when that generation does not send the id.
size_t MeterRecordBytes(uint32_t id, uint8_t generation);

class Simulator;

class Amplifier : public std::enable_shared_from_this<Amplifier> {
public:
    ~Amplifier();

    const Config& GetConfig() const { return m_config; }
    uint64_t DeviceId() const { return m_config.deviceId; }
    uint32_t Address() const;  // the bound address (host order)
    uint16_t CommandPort() const;

    void SetFaults(const Faults& faults);
    Faults GetFaults() const;
    void SetSilent(bool silent);

    // Every request received (also those answered late or not at all).
    std::vector<ReceivedRequest> Requests() const;
    size_t RequestCount() const;
    void ClearRequests();
    // Waits until at least n requests have been received.
    bool WaitForRequests(size_t n, uint32_t timeoutMs) const;

    // The property store.
    void SetProperty(uint32_t id, const std::vector<uint8_t>& value);  // a local change, reported
    // A change made by the client at `source` (host order; 0 for none):
    // reported with that source address in its record.
    void SetPropertyFrom(uint32_t id, const std::vector<uint8_t>& value, uint32_t source);
    bool GetProperty(uint32_t id, std::vector<uint8_t>& value) const;
    void SetU32(uint32_t id, uint32_t v);
    void SetFloat(uint32_t id, float v);
    void SetText(uint32_t id, const std::u16string& text);
    bool GetU32(uint32_t id, uint32_t& v) const;
    bool GetFloat(uint32_t id, float& v) const;

    std::set<uint32_t> Registered() const;
    uint32_t ConfigCounter() const;
    uint32_t HeartbeatPeriod() const;
    uint32_t DataChangePeriod() const;
    bool Locate() const;
    void SetLocate(bool on);

    // Firmware update and factory presets received so far.
    FirmwareLog Firmware() const;
    // The stored presets by slot (downloads serve them, uploads add to them).
    std::map<uint32_t, std::vector<uint8_t>> StoredPresets() const;
    // The access blocks as last set (or their start values).
    std::vector<uint8_t> DeviceAccess() const;
    std::vector<uint8_t> PresetAccess() const;
    // Settings, presets and FIR filters received so far.
    CatalogueLog Catalogue() const;
    // Stores an output's FIR filter as if it had been loaded.
    void SetFir(uint32_t channel, const std::vector<float>& coefficients, bool bypass);

    // Sends a beacon now / the waiting data changes now (returns when sent).
    void SendBeacon();
    // The beacon the amplifier sends now, handed to the caller instead of
    // the network: one still on its way, which SendRaw delivers later (after
    // replies the amplifier sent since, as a listener that lags behind its
    // socket would read it).
    IComm::Packet TakeBeacon();
    void SendDataChanges();
    // Sends raw bytes to the listener from the amplifier's socket.
    void SendRaw(const IComm::Packet& datagram);
    // Ends holdReplies and sends the replies held, in order (returns when
    // sent); the number sent.
    size_t ReleaseReplies();
    // Moves the command socket to another port (0: a new ephemeral one);
    // the next beacons announce it.
    void ChangeCommandPort(uint16_t port = 0);
    // Moves the command socket to another local address (and port); the
    // beacons announce the new address unless one is configured.
    void ChangeAddress(const std::string& bindAddress, uint16_t port = 0);

private:
    friend class Simulator;
    Amplifier(Simulator& sim, const Config& config);
    void Start();
    void Stop();
    void Receive();
    void OnRequest(const uint8_t* data, size_t size, const boost::asio::ip::udp::endpoint& from);
    void Answer(const IComm::Request& req, uint32_t status, const std::vector<uint8_t>& data,
                const boost::asio::ip::udp::endpoint& to);
    void SendTo(IComm::Packet datagram, const boost::asio::ip::udp::endpoint& to, bool isReply);
    void SendToListener(IComm::Packet datagram);
    void ScheduleBeacon();
    void ScheduleDataChange();
    void DoSendBeacon();
    // The next beacon, as the amplifier's state gives it now; empty while
    // silent.
    IComm::Packet NextBeacon();
    void DoSendDataChanges();
    void MarkChanged(uint32_t id, uint32_t source);  // under m_mutex
    // The configuration changed: the next `beacons` beacons (at least)
    // each raise the counter. Under m_mutex.
    void ConfigurationChanged(uint32_t beacons = 1);
    // Under m_mutex: a set-property whose value the amplifier keeps in its
    // own form (limiter and delay blocks in its generation's layout, the
    // humidity as a float; see model.h), each id it sets marked changed;
    // false for any other, which is kept as sent.
    bool StoreSetting(uint32_t id, uint32_t type, const std::vector<uint8_t>& value, uint32_t source);
    // Under m_mutex: the value bytes of a report of the id, in the
    // generation's layout (`scratch` holds them where they differ from the
    // stored ones).
    const std::vector<uint8_t>& ReportBytes(uint32_t id, std::vector<uint8_t>& scratch);
    bool IsRegistered(uint32_t id) const;  // under m_mutex
    IComm::Header ReportHeader() const;    // under m_mutex
    uint32_t Magic() const;
    void RunOnIo(std::function<void()> fn);
    bool Lost(double share);
    // Preset storage, firmware update and factory-preset requests; false
    // for any other command code.
    bool OnStorageRequest(const IComm::Request& req, uint32_t& status, std::vector<uint8_t>& reply);
    // Preset recall (with or without mute), store, delete and preset
    // information (presets.cpp); false for any other command code.
    bool OnPresetRequest(const IComm::Request& req, uint32_t& status, std::vector<uint8_t>& reply);
    // Under m_mutex: the stored preset of the slot decoded into the image;
    // false when the slot is empty or its bytes do not decode.
    bool DecodeStoredPreset(uint32_t slot, PresetImage& image) const;
    // Under m_mutex: the present settings become the slot's preset, and the
    // slot the current preset.
    void StoreSettingsAsPreset(uint32_t slot, const std::u16string& name, const std::u16string& description);
    // Under m_mutex: the image's settings become the present ones (every
    // output muted as well with `muteOutputs`); each value that changes is
    // reported.
    void ApplyPresetSettings(const PresetImage& image, bool muteOutputs);
    // Under m_mutex: the current preset and its name, reported.
    void SetCurrentPreset(uint32_t slot, const std::u16string& name);
    // Under m_mutex: the information of a stored slot in the layout of the
    // amplifier's firmware.
    std::vector<uint8_t> PresetInfoReply(uint32_t slot) const;
    // Network, clock, SNMP host and FIR filter requests; false for any
    // other command code.
    bool OnCatalogueRequest(const IComm::Request& req, uint32_t& status, std::vector<uint8_t>& reply);

    Simulator& m_sim;
    Config m_config;
    boost::asio::ip::udp::socket m_socket;
    boost::asio::steady_timer m_beaconTimer;
    boost::asio::steady_timer m_dataTimer;
    std::vector<uint8_t> m_buffer;
    boost::asio::ip::udp::endpoint m_from;

    mutable std::mutex m_mutex;
    // Under m_mutex: the faults and what they do, and every request received.
    FaultInjector m_faults;
    RequestLog m_requestLog;
    std::map<uint32_t, std::vector<uint8_t>> m_props;
    std::map<uint32_t, uint32_t> m_pending;  // changed id -> source address
    // The source address of each id's last change (0: none, or the
    // amplifier itself): its records in the beacons carry it, as those of
    // the data changes do.
    std::map<uint32_t, uint32_t> m_sources;
    std::set<uint32_t> m_registered;
    uint32_t m_configCounter = 1;
    uint32_t m_counterSteps = 0;  // beacons still to raise the counter
    uint32_t m_heartbeatPeriod = 0;
    uint32_t m_dataChangePeriod = 0;
    bool m_locate = false;
    uint16_t m_port = 0;
    uint32_t m_address = 0;  // bound address
    size_t m_beaconCursor = 0;
    // Storage conversations (under m_mutex).
    FirmwareLog m_firmware;
    uint32_t m_fileChunk = 0;     // last chunk number taken into the file being received
    uint32_t m_updateChunks = 0;  // file chunks taken since the update started
    uint32_t m_fileSum = 0;
    uint32_t m_downloadSlot = 0xFFFFFFFF;
    uint32_t m_factorySlot = 0;
    uint32_t m_factorySize = 0;
    uint32_t m_factoryChunk = 0;
    uint32_t m_factorySum = 0;
    std::vector<uint8_t> m_factoryData;
    CatalogueLog m_catalogue;                          // under m_mutex
    std::map<uint32_t, std::vector<float>> m_firLoad;  // FIR filters being loaded, by channel
    std::mt19937 m_rng;
    std::atomic<bool> m_running{false};
};

class Simulator {
public:
    // Beacons and data changes go to `listenerAddress`:`listenerPort`.
    Simulator(const std::string& listenerAddress, uint16_t listenerPort);
    ~Simulator();
    Simulator(const Simulator&) = delete;
    Simulator& operator=(const Simulator&) = delete;

    std::shared_ptr<Amplifier> Add(const Config& config);
    void Remove(uint64_t deviceId);
    std::shared_ptr<Amplifier> Find(uint64_t deviceId) const;
    std::vector<std::shared_ptr<Amplifier>> All() const;

    void SetListener(const std::string& address, uint16_t port);
    boost::asio::ip::udp::endpoint Listener() const;

    boost::asio::io_context& Io() { return m_io; }
    bool InIoThread() const { return std::this_thread::get_id() == m_thread.get_id(); }

private:
    boost::asio::io_context m_io;
    std::unique_ptr<boost::asio::executor_work_guard<boost::asio::io_context::executor_type>> m_work;
    std::thread m_thread;
    mutable std::mutex m_mutex;
    boost::asio::ip::udp::endpoint m_listener;
    std::map<uint64_t, std::shared_ptr<Amplifier>> m_amps;
};

}  // namespace ampsim
