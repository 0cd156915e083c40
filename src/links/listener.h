// The listener: the one object through which the program meets the
// amplifiers. It owns every device link, runs the listener thread (one UDP
// socket receiving the beacons and data-change packets of all amplifiers,
// the 25 ms hand-over of results to the GUI thread and the one-second
// supervision) and brings discovered amplifiers up.
//
// It is made of parts with one job each, which it wires together and
// forwards to: the discovery socket (discovery_socket.h), the device
// registry with its element builder and supervision (device_registry.h),
// the access blocks (access_blocks.h), the change handling
// (change_dispatch.h) and the services of the panes (device_services.h).
// It keeps the listener thread, the datagram handling and the hand-over of
// results.
//
// Threads: the GUI thread makes and destroys the listener, executes the
// batches of results, hears the tree's changes and calls the services. The
// listener thread runs the socket, the datagram handling, the hand-over and
// the supervision, all on its one I/O service. Builder threads build the
// elements of devices found; each device link has its worker. Locks, in the
// order they may be taken: the registry's device-map mutex, the functor
// queue's mutex, then the recent-changes record's (protocol/recentchanges.h).
// Commands are queued on a device outside the functor queue's mutex (one
// that ends at once posts its result, which takes that mutex). The registry's
// ready queue and the socket's address lists have mutexes of their own,
// under which no other lock of the listener is taken.
//
// The listener is also a tree client at level 6 ("Communication"): it adds
// each device's element, subscribes to everything below it and to the
// inter-device gangs, and hears the changes other clients make there
// (DispatchChange turns them into device commands). Results are written
// into the tree in the GUI thread through a writer proxy: the listener
// itself at rest, or its CommProxy, whose writes the listener's own change
// handling then hears. Over a tree the listener installs the guarded tree
// writer (protocol/treewrite.h) unless one is installed already.
//
// Without a tree (or with the hooks of ListenerOptions) the network side
// runs, and is tested, alone and without a main frame.
//
// Its parts are listed at the top of listener.cpp.
#pragma once

#include "protocol/accessflags.h"
#include "links/adapterwatch.h"
#include "links/access_blocks.h"
#include "links/accessanswers.h"
#include "links/change_dispatch.h"
#include "protocol/decode.h"
#include "links/device.h"
#include "links/device_registry.h"
#include "links/device_services.h"
#include "links/discovery_socket.h"
#include "links/firmwareupdater.h"
#include "protocol/functor.h"
#include "protocol/packet.h"
#include "protocol/requests.h"
#include "protocol/recentchanges.h"
#include "gum/element.h"
#include "gum/path.h"
#include "gum/proxy.h"

#include <wx/event.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

namespace IComm {

class TreeWriter;

// The GUI thread's time for one batch of results: the rest of a larger
// batch follows once the GUI thread has handled its other events, so that
// a thousand amplifiers reporting at once never hold up its drawing and
// input for long.
constexpr int64_t kBatchBudgetMicros = 4'000;

struct ListenerOptions {
    uint16_t port = 50000;  // 0: an ephemeral port (tests)
    std::string bindAddress = "0.0.0.0";
    std::string multicastGroup = "239.128.0.0";
    // Read once, in the constructor (GUI thread): the adapters to talk on.
    // Default: those under /Local/Network/Adapters in the tree. The
    // listener thread works on that copy.
    std::function<std::vector<AdapterChoice>()> adapters;
    // Listener thread: the PC's adapters now (adapterwatch.h). When set, it
    // is asked in place of `adapters` as the thread starts and again every
    // `adapterPollMs`: the multicast group is joined on the adapters that
    // become usable and left on those that stop being usable, and while
    // none is usable the listener waits for one (State::Waiting, no
    // socket). Default: none; the adapters read at construction stay.
    std::function<AdapterSurvey()> watchAdapters;
    uint32_t adapterPollMs = kAdapterPollMs;
    // GUI thread, with a watch: the survey's notice when no adapter is
    // usable, and an empty text once one is usable again (only changes are
    // told). The notice is also logged as a warning.
    std::function<void(const wxString& notice)> adapterNotice;
    // The microsecond clock of last-heard times, the supervision, the echo
    // window and the thinning of meters; also given to every device.
    // Default: the steady clock (protocol/clock.h), which setting the system's
    // time does not move.
    std::function<int64_t()> clockMicros;
    DeviceOptions deviceOptions;  // for the devices created
    uint32_t flushPeriodMs = 25;
    // The time budget of one batch in the GUI thread (0: each batch is
    // executed whole).
    int64_t batchBudgetMicros = kBatchBudgetMicros;
    uint32_t supervisionPeriodMs = 1000;
    bool supervisionTimer = true;  // tests drive Supervise() themselves
    // See kSynchronisingBoundMicros; checked by the supervision.
    int64_t synchronisingBoundMicros = kSynchronisingBoundMicros;
    // Where flushed batches go; default: a NetworkEvent to the target
    // handler given to Create (none: batches are dropped unexecuted).
    FunctorQueue::Deliver deliver;
    std::function<bool()> targetGone;
    // GUI thread, when a device enters the active map: adds its element.
    // Default: the model's template through the listener, then the
    // listener subscribes to every property below it. False when the
    // element could not be added (nothing is written or subscribed then).
    std::function<bool(uint64_t id, const gum::Path& path, ModelType model)> addElement;
    // Listener thread, for tests: called once the device of a newly found
    // amplifier is made (its socket and worker started), before it waits
    // to be added; the device map is not locked then.
    std::function<void(uint64_t id)> deviceMade;
    // Listener thread, under the functor-queue mutex: decodes the property
    // records of a datagram into functors (group index, initial flag).
    std::function<void(const std::shared_ptr<Device>&, const gum::Path& devicePath, const uint8_t* records,
                       size_t length, uint16_t protocolWord, int group, bool initial)>
        decodeRecords;
    // The index of the device gang group holding a device path; -1 for none.
    std::function<int(const gum::Path& devicePath)> deviceGangGroup;
    // Makes a device's access block when its security flags change; by
    // default it is read from the tree.
    DeviceAccessBlockReader deviceAccessBlock;
    // GUI thread: runs a call once the event being handled is done (at the
    // next turn of the event loop). Lock changes made together are sent as
    // one access block per device this way. Default: through the
    // application object; without one, at once.
    std::function<void(std::function<void()>)> callAfter;
    // How long shutting down waits for the device workers and the thread.
    uint32_t shutdownTimeoutMs = 3000;
    // Devices waiting to be added, at most (see kMaxPendingDevices).
    size_t maxPendingDevices = kMaxPendingDevices;
};

// The adapters marked for communication under /Local/Network/Adapters, read
// through `reader` (GUI thread).
std::vector<AdapterChoice> AdaptersFromTree(const gum::Proxy& reader);

class Listener : public gum::Proxy {
public:
    // Waiting: no adapter was usable at the start, and the adapters are
    // watched; the socket is bound (Running) once one becomes usable.
    using State = DiscoverySocket::State;

    // The second writer: a tree client at the listener's level that
    // subscribes to nothing. What it writes reaches the listener's change
    // handling like any other client's change.
    class CommProxy : public gum::Proxy {
    public:
        CommProxy();
        ~CommProxy() override;
    };

    // Access level of the listener and its CommProxy.
    static constexpr int32_t kLevel = 6;

    explicit Listener(ListenerOptions options = {});
    ~Listener() override;
    Listener(const Listener&) = delete;
    Listener& operator=(const Listener&) = delete;

    // The process-wide instance. Create binds the NetworkEvent handler on
    // `target` (any event handler; the main frame in the program) and does
    // nothing when the instance exists. Destroy unbinds and destroys it.
    static void Create(wxEvtHandler* target, ListenerOptions options = {});
    static void Destroy();
    static Listener* Instance();

    // Waits until the listener thread has set up (Running), waits for an
    // adapter (Waiting) or has given up (Inert); the state reached.
    State WaitUntilStarted(uint32_t timeoutMs);
    State GetState() const { return m_discovery->GetState(); }
    // The port bound (useful with port 0); 0 when inert.
    uint16_t BoundPort() const { return m_discovery->BoundPort(); }
    // Addresses (host order) on which the multicast group was joined, and
    // every adapter address selected for communication.
    std::vector<uint32_t> MulticastAdapters() const;
    std::vector<uint32_t> OwnAddresses() const;

    FunctorQueue& Results() { return m_results; }
    // Values recently sent through gangs: written by the change dispatch,
    // read by the record decoding to drop their echoes. Uses the listener's clock.
    RecentChanges& RecentLocalChanges() { return m_recentChanges; }
    // Whether a change sent to the device waits for its answer to be taken
    // in; until then the device's reports of what it changes are not applied.
    bool ChangesOpen(uint64_t id) const { return m_sentChanges->AnyOpen(id); }

    // The proxy stamped into functors queued from now on: the listener at
    // rest; the CommProxy while a decoding wants its results to be heard by
    // the change handling (for example gang copies). The caller holds
    // Results().Mutex(), as the datagram handling does.
    void WriteThroughCommProxy(bool on)
    {
        m_results.SetWriter(on ? static_cast<gum::Proxy*>(&m_commProxy) : this);
    }
    gum::Proxy* WriterProxy() const { return m_results.Writer(); }
    CommProxy& GetCommProxy() { return m_commProxy; }
    // GUI thread: the origin of the result being executed (0 between
    // batches); the change handling never sends a value back there.
    uint64_t ExecutingOrigin() const { return m_results.ExecutingOrigin(); }

    // GUI thread: the selected device ($SELECTED_DEVICE) changed. The
    // result queue hands its results over first and never sheds its
    // meters; the decoding queues every one of its meter readings instead
    // of the thinned stream of the other devices.
    void OnVariableChanged(gum::PathName variable) override;

    // Tree notifications (GUI thread): a value change below a device
    // element or of an inter-device gang goes to DispatchChange.
    void OnPropertyChanged(const gum::Path& path) override;
    // An access change of a "Sample rate" property is handled as a change
    // of its element (the access flags travel per element); others are not
    // sent from here.
    void OnAccessChanged(const gum::Path& path) override;
    // GUI thread: takes a device (element name or $SELECTED_DEVICE) out of
    // every inter-device gang, writes the gang lists back, clears its gang
    // state and has the ganging pane refreshed. Called when a device takes
    // a lock.
    void RemoveFromInterDeviceGanging(const wxString& deviceName);
    // The change handling, with its copies of the inter-device gangs.
    ChangeDispatcher& Dispatcher() { return *m_dispatch; }
    // Listener thread (public for the fuzz target and tests): handles one
    // received datagram.
    void ParseDatagram(const uint8_t* data, size_t size);
    // GUI thread: adds the devices found that are ready (their elements
    // built), in the order found: each moves from the pending into the
    // active map and its element into the tree. Within a batch's part, a
    // bounded number (see kMaxNewDevicesPerBatch); the rest by the next
    // parts and batches.
    void AddReadyDevices();
    // One supervision scan (the timer calls it every second).
    void Supervise();
    // GUI thread: executes a batch handed over by the listener thread.
    void OnNetworkEvent(NetworkEvent& event);

    std::shared_ptr<Device> FindDevice(uint64_t id) const;
    bool IsPending(uint64_t id) const;
    // Datagrams dropped by the datagram handling (malformed, from a device
    // that is not known or not yet added, beacons that create no device),
    // and among them the beacons of new devices refused because too many
    // were waiting to be added. Counted, not logged: any sender can make
    // them.
    uint64_t DroppedDatagrams() const { return m_droppedDatagrams.load(); }
    // Datagrams read and handled so far (dropped ones included).
    uint64_t ReceivedDatagrams() const { return m_receivedDatagrams.load(); }
    uint64_t RefusedNewDevices() const { return m_registry->RefusedNewDevices(); }
    size_t ActiveCount() const;
    size_t PendingCount() const;
    // Ticks of the result hand-over and of the supervision so far. Both run
    // only while there is something to do: the hand-over while results
    // wait, are being executed or the load wears off; the supervision
    // while devices are active.
    uint64_t FlushTicks() const { return m_flushTicks.load(); }
    uint64_t SupervisionTicks() const { return m_registry->SupervisionTicks(); }

    // /Global/Project/Devices/0x<id>
    static gum::Path DevicePath(uint64_t id);
    static wxString DeviceName(uint64_t id);    // "0x1f"
    static wxString DeviceIdText(uint64_t id);  // "1F"

    int64_t NowMicros() const;

    // ---- access flags (access_blocks.h) and the services for the panes and
    // dialogs (device_services.h), which the listener forwards to; GUI
    // thread unless said otherwise ----
    // The access blocks of a device element as the tree describes them
    // (72 and 104 bytes), read at the listener's level.
    std::vector<uint8_t> GetDeviceAccessFlags(const gum::Path& device);
    std::vector<uint8_t> GetPresetAccessFlags(const gum::Path& device);
    // A lock changed below a device: a change under "Audio" sends the preset
    // block, under "Security" the device block; the "Sample rate" levels
    // (routed here by OnAccessChanged) send both, preset block first. Only
    // to a device that accepts commands. The blocks go once the event being
    // handled is done, one of each kind per device, holding the locks the
    // tree has then: a change of hundreds of locks sends one block.
    void OnElementChanged(const gum::Path& path) override;
    // GUI thread: sends the access blocks waiting for the end of the turn
    // now (the call scheduled through ListenerOptions::callAfter does it).
    void SendPendingAccessBlocks();

    // The device of an element name: "$SELECTED_DEVICE" and other variables
    // are resolved first; the name is read as a hexadecimal id (optional
    // "0x", leading hexadecimal digits only, 0 when there are none). Only
    // active devices are found.
    std::shared_ptr<Device> FindDevice(const wxString& name) const;

    // Queueing operations: each finds the device and queues its commands;
    // nothing happens for a device that is not found.
    void SetDateTime(const wxString& device, const DateTime& when);
    // `host` in host order (first octet most significant).
    void SetSnmpHost(const wxString& device, uint32_t host, bool enable);
    void SetNetwork(const wxString& device, const NetworkConfig& config);
    void SetCategoryName(const wxString& device, uint32_t category, const wxString& text);
    void DeletePreset(const wxString& device, uint32_t category, uint32_t preset);
    void SavePreset(const wxString& device, uint32_t category, uint32_t preset, const wxString& name,
                    const wxString& description);
    // One FIR read per output of the device named by the path's last element.
    void RequestFirCoefficients(const gum::Path& devicePath);
    // Every category name and preset slot: 110 reads, which give way to
    // the changes queued after them (DeviceCommand::GivesWay).
    void RequestAllPresetInfo(const wxString& device);
    void RequestPresetInfo(const wxString& device, uint32_t category, uint32_t preset);
    // Clears the ganging first. With `mute`, firmware above 1.3.1.1 recalls
    // and mutes in one request; older firmware gets a recall followed by
    // the eight output mutes.
    void RecallPreset(const wxString& device, uint32_t category, uint32_t preset, bool mute);
    // Queues the firmware update; progress arrives through `progress` in
    // the GUI thread. False, with nothing queued and nothing reported, when
    // there is no device of that name or it takes no command.
    bool StartFirmwareUpdate(const wxString& device, FirmwareJobDescription job, ProgressCallback progress,
                             bool factoryMode);

    // Clears the gang state of the device and of every device of its
    // inter-device gang, then tells the ganging pane.
    void ClearGanging(const std::shared_ptr<Device>& device);
    // Stops and forgets the device of the element at the path (if it has
    // one: virtual devices have none), then removes the element.
    void RemoveDevice(const gum::Path& devicePath);

    // Blocking preset transfers, one chunk of at most 1024 bytes at a time.
    // A download returns the preset's bytes, or nothing when any part of it
    // failed (never a partly filled preset). An upload returns true when the
    // device confirmed the whole preset; `progress` gets thousandths (0 to
    // 1000) after every chunk reply. A chunk the device does not take is
    // sent again at most twice more.
    std::vector<uint8_t> GetPresetFile(const wxString& device, uint32_t category, uint32_t preset);
    bool PutPresetFile(const wxString& device, uint32_t category, uint32_t preset, const uint8_t* bytes,
                       size_t count, const std::function<void(int)>& progress);

    // Queues a shutdown on every active device (ascending id), each counting
    // `latch` down when its worker has stopped.
    void ShutdownAllDevices(const std::shared_ptr<StopLatch>& latch);

private:
    struct Pending {
        std::shared_ptr<Device> device;
        CommandPtr command;
    };

    // The listener thread: the socket starts, then its I/O service runs.
    void Run();
    // The discovery socket is open: the access answers follow it, the
    // hand-over and the supervision start.
    void SocketOpened();
    // Arms the next tick of the result hand-over.
    void ArmFlush();
    void Shutdown();
    void HandleKnown(const std::shared_ptr<Device>& device, const Header& header, const uint8_t* data,
                     size_t size, const gum::Path& path, std::vector<Pending>& commands);
    // False when the datagram creates no device.
    bool HandleNew(const Header& header, const uint8_t* data, size_t size);
    // GUI thread: a device entered the active map; adds its element to the
    // tree (built beforehand, or made now), writes its id and address and
    // subscribes below it.
    void AddToTree(uint64_t id, const gum::Path& path, const std::shared_ptr<Device>& device,
                   const gum::ElementPtr& element);
    void QueueBundle(const std::shared_ptr<Device>& device, const gum::Path& path, uint8_t generation,
                     std::vector<Pending>& commands);
    void QueueAddressWrites(const gum::Path& path, uint32_t address, uint16_t port);
    // The change handling: turns a value another client changed below a
    // device element, or an inter-device gang, into device commands.
    void DispatchChange(const gum::Path& path);
    void InitDispatch();
    // Adds the device element from the model's template and subscribes.
    bool AddDeviceElement(const gum::Path& path, ModelType model);
    // Decodes a record area; device commands it makes are appended to
    // `commands` (queued once the functor-queue mutex is released).
    void Decode(uint64_t id, const std::shared_ptr<Device>& device, const gum::Path& path,
                const uint8_t* records, size_t length, uint16_t protocolWord, int group, bool initial,
                std::vector<Pending>& commands);
    int GangGroupOf(const gum::Path& path) const;

    struct Io;
    CommProxy m_commProxy;
    ListenerOptions m_options;
    FunctorQueue m_results;
    SinkPtr m_sink;  // the reads' results, as functors on m_results
    RecentChanges m_recentChanges;
    RecordDecoder m_decoder{m_results, m_recentChanges, nullptr};
    // The amplifiers' answers to access blocks sent from here, taken into
    // the decoding once the reports sent before them are decoded.
    std::shared_ptr<AccessAnswers> m_accessAnswers = std::make_shared<AccessAnswers>();
    // Changes sent and not yet taken by their amplifiers (shared with the
    // commands, which settle them when they end).
    std::shared_ptr<SentChanges> m_sentChanges = std::make_shared<SentChanges>();
    // The access blocks sent when locks change, and the notices of blocks
    // and changes that did not arrive (access_blocks.h).
    std::unique_ptr<AccessBlocks> m_access;
    void TakeInAccessAnswers();  // listener thread
    std::atomic<uint64_t> m_receivedDatagrams{0};
    std::atomic<bool> m_shuttingDown{false};
    std::atomic<uint64_t> m_droppedDatagrams{0};
    // The datagram handling's copy of the own addresses, refreshed when the
    // socket's have changed (listener thread only).
    std::vector<uint32_t> m_decodingAddresses;
    uint64_t m_decodingAddressesVersion = 0;

    // Ticks of the flush timer so far (diagnostics).
    std::atomic<uint64_t> m_flushTicks{0};
    // Element paths of the devices that have sent datagrams since they
    // were added (listener thread only).
    std::unordered_map<uint64_t, gum::Path> m_knownPaths;

    // The operations and preset transfers the panes call (forwarded).
    std::unique_ptr<DeviceServices> m_services;

    std::unique_ptr<ChangeDispatcher> m_dispatch;
    std::unique_ptr<Io> m_io;  // the listener thread's I/O service and flush timer
    // The socket, its multicast group and the adapters (discovery_socket.h).
    std::unique_ptr<DiscoverySocket> m_discovery;
    // The devices found, added and supervised (device_registry.h); its
    // supervision runs on m_io.
    std::unique_ptr<DeviceRegistry> m_registry;
    std::thread m_thread;
    wxEvtHandler* m_target = nullptr;
    std::unique_ptr<TreeWriter> m_installedWriter;  // ours, while installed
};

// The dotted text of an address given as its four bytes in memory order.
wxString FormatIPv4Bytes(const uint8_t bytes[4]);

}  // namespace IComm
