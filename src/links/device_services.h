// The services the panes and dialogs call on a device, through the
// listener: the operations that queue commands on a device (clock, SNMP,
// network, preset names, recall, FIR reads, firmware) and the blocking
// chunked preset transfers. They know the devices only through the
// lookup the listener gives them; each does nothing for a device that is
// not found.
#pragma once

#include "links/device.h"
#include "links/firmwareupdater.h"
#include "protocol/functor.h"
#include "protocol/requests.h"
#include "gum/path.h"
#include "gum/proxy.h"

#include <wx/string.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace IComm {

class DeviceServices {
public:
    struct Hooks {
        // The active device of an element name (Listener::FindDevice).
        std::function<std::shared_ptr<Device>(const wxString& name)> findDevice;
        // Clears the gang state of a device and of its inter-device gang.
        std::function<void(const std::shared_ptr<Device>&)> clearGanging;
        // The requests of a change this program makes are about to be
        // queued on a device, `last` the last of them (see
        // DispatchHooks::changeSent). None: they are not followed.
        std::function<void(uint64_t device, std::vector<uint32_t> reportIds, DeviceCommand& last)> changeSent;
    };

    // `results` takes the reads' results; `writer` is the proxy through
    // which the tree is told of the output mutes of an older recall (the
    // listener, whose own change handling does not send them again).
    DeviceServices(FunctorQueue& results, gum::Proxy& writer, Hooks hooks);
    DeviceServices(const DeviceServices&) = delete;
    DeviceServices& operator=(const DeviceServices&) = delete;

    // The operations, as Listener describes them.
    void SetDateTime(const wxString& device, const DateTime& when);
    void SetSnmpHost(const wxString& device, uint32_t host, bool enable);
    void SetNetwork(const wxString& device, const NetworkConfig& config);
    void SetCategoryName(const wxString& device, uint32_t category, const wxString& text);
    void DeletePreset(const wxString& device, uint32_t category, uint32_t preset);
    void SavePreset(const wxString& device, uint32_t category, uint32_t preset, const wxString& name,
                    const wxString& description);
    void RequestFirCoefficients(const gum::Path& devicePath);
    void RequestAllPresetInfo(const wxString& device);
    void RequestPresetInfo(const wxString& device, uint32_t category, uint32_t preset);
    void RecallPreset(const wxString& device, uint32_t category, uint32_t preset, bool mute);
    bool StartFirmwareUpdate(const wxString& device, FirmwareJobDescription job, ProgressCallback progress,
                             bool factoryMode);

    // Blocking, one transfer at a time (Listener::GetPresetFile and
    // Listener::PutPresetFile).
    std::vector<uint8_t> GetPresetFile(const wxString& device, uint32_t category, uint32_t preset);
    bool PutPresetFile(const wxString& device, uint32_t category, uint32_t preset, const uint8_t* bytes,
                       size_t count, const std::function<void(int)>& progress);

private:
    FunctorQueue& m_results;
    gum::Proxy& m_writer;
    Hooks m_hooks;
    std::mutex m_transferMutex;  // one preset transfer at a time
};

}  // namespace IComm
