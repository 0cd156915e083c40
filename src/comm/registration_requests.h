// The requests that bring a discovered amplifier up: its firmware
// versions, network and environment settings, and the registration of the
// property ids it must report, with the data-change and heartbeat periods.
//
// Kept in a namespace of their own until the request catalogue takes them
// over; their results reach the GUI thread as tree writes through the
// listener's functor queue.
#pragma once

#include "comm/command.h"
#include "comm/functor.h"
#include "gum/path.h"

#include <cstdint>
#include <vector>

namespace IComm {
namespace registration {

// Device property ids of the firmware components ARM, DSP 0, DSP 1, FPGA
// and front panel, and the About/Version property names showing them.
extern const uint32_t kFirmwareComponentIds[5];
extern const char* const kFirmwareComponentNames[5];

// Text of a component version word "A.B.C.D" (0x02040000 reads 2.4.1.0).
wxString FirmwareVersionText(uint32_t v);

// A registration id table and how many of its ids are sent.
struct Table {
    const std::vector<uint32_t>* ids = nullptr;
    size_t count = 0;
};
const std::vector<uint32_t>& EarlyTable2x6();
const std::vector<uint32_t>& LateTable2x6();
const std::vector<uint32_t>& EarlyTable4x8();
const std::vector<uint32_t>& LateTable4x8();
const std::vector<uint32_t>& WildcardTable();
// The table for a model index and the generation byte of the datagram
// that starts the registration; count 0 for an unknown model.
Table TableFor(int model, uint8_t generation);
// Gang-group ids sent after the table: 4 for models 0, 4 and 5, else 6.
int GangGroupCount(int model);

// Base of the bring-up commands: posts results through the queue.
class PostingCommand : public DeviceCommand {
public:
    PostingCommand(uint32_t key, FunctorQueue* results, const gum::Path& devicePath)
        : DeviceCommand(key), m_results(results), m_devicePath(devicePath) {}

protected:
    void Post(FunctorPtr functor) const
    {
        if (m_results)
            m_results->PostFunctor(std::move(functor));
    }
    gum::Path At(const char* element, const char* property) const;

    FunctorQueue* m_results;
    gum::Path m_devicePath;
};

// Reads the firmware components one by one (ARM first; all five from
// 1.5.0.0 on) and stores the main version in the device.
class get_firmware_version : public PostingCommand {
public:
    get_firmware_version(FunctorQueue* results, const gum::Path& devicePath);
    PacketPtr BuildRequest() override;
    wxString Describe() const override { return "Get firmware version(s)"; }
    int Component() const { return m_component; }

protected:
    void HandleReply(const Reply* reply, int status, PacketPtr& next) override;

private:
    int m_component = 0;
};

// One get-property request whose value is written as text or a flag.
class get_setting : public PostingCommand {
public:
    enum class Kind { Mac, SubnetMask, AutoIp, Gateway, Float };
    // `propertyId` is used for Kind::Float only (the others have fixed ids).
    get_setting(Kind kind, FunctorQueue* results, const gum::Path& devicePath,
                const gum::Path& target, uint32_t propertyId = 0);
    PacketPtr BuildRequest() override;
    wxString Describe() const override;

protected:
    void HandleReply(const Reply* reply, int status, PacketPtr& next) override;

private:
    Kind m_kind;
    gum::Path m_target;
    uint32_t m_id;
};

}  // namespace registration
}  // namespace IComm
