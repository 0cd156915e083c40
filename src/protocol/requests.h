// The amplifier's requests other than set-property: network and clock
// settings, the SNMP trap host, heartbeat period, preset recall, save,
// delete and information, property reads, the firmware versions,
// registration for reports (with its id tables) and unregistration, and the
// FIR filter conversations.
//
// Commands that read a value hand it to a ResultSink for their target
// path; the listener's sink turns each result into a functor for the GUI
// thread. Nothing here touches the object tree.
#pragma once

#include "protocol/command.h"
#include "gum/path.h"

#include <wx/string.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace IComm {

// Command codes, (group << 24) | id.
enum : uint32_t {
    kCmdSetNetwork = 0x01000003,
    kCmdSetHeartbeat = 0x01000005,
    kCmdSetDateTime = 0x01000006,
    kCmdGetProperty = 0x02000003,
    kCmdSetSnmpHost = 0x03000001,
    kCmdRecallPreset = 0x07000001,
    kCmdPresetInfo = 0x07000002,
    kCmdSavePreset = 0x07000003,
    kCmdDeletePreset = 0x07000004,
    kCmdRecallMutePreset = 0x07000009,
    kCmdRegister = 0x08000001,
    kCmdUnregister = 0x08000002,
    kCmdFirStart = 0x80000001,
    kCmdFirBlock = 0x80000002,
    kCmdFirFinish = 0x80000003,
    kCmdFirInfo = 0x80000004,
    kCmdFirRead = 0x80000005,
};

// Device property ids that the reads ask for.
enum : uint32_t {
    kIdMacAddress = 6,
    kIdSubnetMask = 8,
    kIdAutoIp = 9,
    kIdGateway = 10,
    kIdPresetName = 32,
    kIdCategoryName = 39,  // + category 0..9
    kIdGangGroupFirst = 0x5000,
    kIdRegisterAll = 0xFFFFFFFF,
};

// Queue key of an unregistration: this base | the id's low 24 bits.
constexpr uint32_t kKeyUnregisterProp = 0x8B000000;

constexpr uint32_t kFirBlockCoefficients = 256;
constexpr uint32_t kFirBlockPacketSize = 1096;
// The most coefficients a FIR filter may announce; more is refused.
constexpr uint32_t kMaxFirCoefficients = 65536;
constexpr size_t kPresetInfoSize = 384;
constexpr size_t kPresetInfoSizePre15 = 1024;

// Receives what the reading commands read (device worker thread).
class ResultSink {
public:
    virtual ~ResultSink();
    virtual void SetText(const gum::Path& target, const wxString& text) = 0;
    virtual void SetBool(const gum::Path& target, bool value) = 0;
    virtual void SetFloat(const gum::Path& target, float value) = 0;
    virtual void SetFloats(const gum::Path& target, const std::vector<float>& values) = 0;
    virtual void SetCategoryName(const gum::Path& target, uint32_t category, const wxString& name) = 0;
    // The preset information record: 384 bytes, or 1024 for firmware
    // before 1.5 (`pre15`).
    virtual void SetPresetInfo(const gum::Path& target, uint32_t slot, const std::vector<uint8_t>& info,
                               bool pre15) = 0;
    virtual void ClearPresetInfo(const gum::Path& target, uint32_t slot) = 0;
};
using SinkPtr = std::shared_ptr<ResultSink>;

// ---- texts made from replies ----
// Six bytes printed last first: "06-05-04-03-02-01".
wxString MacText(const uint8_t* sixBytes);
// A u32 whose most significant byte is the first octet, dotted.
wxString DottedText(uint32_t v);
// The current preset's name from a property read: (value length) / 2
// units from byte 64, a leading "!" dropped; never past the datagram.
wxString PresetNameText(const Reply& reply);
// A category name: UTF-16 from byte 64 to its first NUL or the datagram's end.
wxString CategoryNameText(const Reply& reply);

// ---- settings ----
// The settings and preset commands below that the user asks for tell when
// the amplifier refused them or their request was lost, as a status record
// ("Network settings not set: Access denied").
struct NetworkConfig {
    uint32_t address = 0;  // host order, first octet most significant
    uint16_t commandPort = 0;
    bool autoIp = false;
    uint32_t subnetMask = 0;
    uint32_t gateway = 0;
};

class setnetwork : public DeviceCommand {
public:
    explicit setnetwork(const NetworkConfig& config);
    PacketPtr BuildRequest() override;
    wxString Describe() const override { return "Set network configuration"; }

protected:
    void HandleReply(const Reply* reply, int status, PacketPtr& next) override;

private:
    NetworkConfig m_config;
};

class sethbperiod : public DeviceCommand {
public:
    // With `endsBundle` the command is the last request of a registration
    // bundle: its answer, whatever the device status, is noted in the
    // device (Device::BundleAnsweredAt).
    explicit sethbperiod(uint32_t periodMs, bool endsBundle = false);
    PacketPtr BuildRequest() override;
    wxString Describe() const override;

protected:
    void HandleReply(const Reply* reply, int status, PacketPtr& next) override;

private:
    uint32_t m_period;
    bool m_endsBundle;
};

struct DateTime {
    uint16_t day = 1, month = 1, year = 2000, hour = 0, minute = 0, second = 0;
};

class setdatetime : public DeviceCommand {
public:
    explicit setdatetime(const DateTime& when);
    PacketPtr BuildRequest() override;
    wxString Describe() const override { return "Set date and time"; }

protected:
    void HandleReply(const Reply* reply, int status, PacketPtr& next) override;

private:
    DateTime m_when;
};

class setsnmphost : public DeviceCommand {
public:
    explicit setsnmphost(uint32_t address);  // host order
    PacketPtr BuildRequest() override;
    wxString Describe() const override { return "Set SNMP host address"; }

protected:
    void HandleReply(const Reply* reply, int status, PacketPtr& next) override;

private:
    uint32_t m_address;
};

// ---- presets ----
// One request carrying a slot (category << 16 | preset).
// A command on one preset slot; `notTaken` leads the status record told
// when the amplifier refuses it or its request is lost.
class SlotCommand : public DeviceCommand {
public:
    SlotCommand(uint32_t keyBase, uint32_t code, uint32_t slot, const char* describeFormat,
                const char* notTaken);
    PacketPtr BuildRequest() override;
    wxString Describe() const override;
    uint32_t Slot() const { return m_slot; }

protected:
    void HandleReply(const Reply* reply, int status, PacketPtr& next) override;

private:
    uint32_t m_code;
    uint32_t m_slot;
    const char* m_format;
    const char* m_notTaken;
};

class recall_preset : public SlotCommand {
public:
    explicit recall_preset(uint32_t slot);
};
class recall_mute_preset : public SlotCommand {
public:
    explicit recall_mute_preset(uint32_t slot);
};
class delete_preset : public SlotCommand {
public:
    explicit delete_preset(uint32_t slot);
};

// Stores the current settings as a preset. Firmware from 1.5 takes a
// 32-unit name and a 160-unit description, older firmware 256 units each;
// longer texts are cut to their field.
class save_preset : public DeviceCommand {
public:
    save_preset(uint32_t slot, const wxString& name, const wxString& description);
    PacketPtr BuildRequest() override;
    wxString Describe() const override;

protected:
    void HandleReply(const Reply* reply, int status, PacketPtr& next) override;

private:
    uint32_t m_slot;
    wxString m_name;
    wxString m_description;
};

class get_preset_info : public DeviceCommand {
public:
    get_preset_info(uint32_t slot, const gum::Path& target, SinkPtr sink);
    PacketPtr BuildRequest() override;
    wxString Describe() const override;

protected:
    void HandleReply(const Reply* reply, int status, PacketPtr& next) override;

private:
    uint32_t m_slot;
    gum::Path m_target;
    SinkPtr m_sink;
};

// ---- property reads ----
// One get-property request for a fixed id; the reply goes to Deliver or,
// when it failed, to Failed.
class PropertyRead : public DeviceCommand {
public:
    PropertyRead(uint32_t queueKey, uint32_t propertyId, const gum::Path& target, SinkPtr sink);
    PacketPtr BuildRequest() override;
    const gum::Path& Target() const { return m_target; }

protected:
    void HandleReply(const Reply* reply, int status, PacketPtr& next) override;
    // A successful reply with data; `value`/`length` lie inside it.
    virtual void Deliver(const Reply& reply, const uint8_t* value, uint32_t length) = 0;
    virtual void Failed() {}

    uint32_t m_propertyId;
    gum::Path m_target;
    SinkPtr m_sink;
};

template <class T>
class get_prop;

// Reads one float (temperature, humidity).
template <>
class get_prop<float> : public PropertyRead {
public:
    get_prop(uint32_t propertyId, const gum::Path& target, SinkPtr sink);
    wxString Describe() const override;

protected:
    void Deliver(const Reply& reply, const uint8_t* value, uint32_t length) override;
};

class get_mac_address : public PropertyRead {
public:
    get_mac_address(const gum::Path& target, SinkPtr sink);
    wxString Describe() const override { return "Get mac address"; }

protected:
    void Deliver(const Reply& reply, const uint8_t* value, uint32_t length) override;
};

// Subnet mask and gateway: dotted text, the empty text when the read fails.
class DottedRead : public PropertyRead {
public:
    using PropertyRead::PropertyRead;

protected:
    void Deliver(const Reply& reply, const uint8_t* value, uint32_t length) override;
    void Failed() override;
};

class get_ip_mask : public DottedRead {
public:
    get_ip_mask(const gum::Path& target, SinkPtr sink);
    wxString Describe() const override { return "Get ip mask"; }
};

class get_gateway : public DottedRead {
public:
    get_gateway(const gum::Path& target, SinkPtr sink);
    wxString Describe() const override { return "Get gateway"; }
};

// Auto-IP: true when the read fails.
class get_auto_ip : public PropertyRead {
public:
    get_auto_ip(const gum::Path& target, SinkPtr sink);
    wxString Describe() const override { return "Get Auto-IP setting"; }

protected:
    void Deliver(const Reply& reply, const uint8_t* value, uint32_t length) override;
    void Failed() override;
};

// The current preset's name: the empty text when the read fails.
class get_preset_name : public PropertyRead {
public:
    get_preset_name(const gum::Path& target, SinkPtr sink);
    wxString Describe() const override { return "Get current preset name"; }

protected:
    void Deliver(const Reply& reply, const uint8_t* value, uint32_t length) override;
    void Failed() override;
};

class get_preset_category : public PropertyRead {
public:
    get_preset_category(uint32_t category, const gum::Path& target, SinkPtr sink);
    wxString Describe() const override;

protected:
    void Deliver(const Reply& reply, const uint8_t* value, uint32_t length) override;

private:
    uint32_t m_category;
};

// ---- registration ----
// Registers, one request each, the n ids of `table` and then the g gang
// group ids 0x5000 onwards; stops at the first failure. The table is not
// owned and must outlive the command (the registration tables are static).
class registerprops : public DeviceCommand {
public:
    registerprops(const uint32_t* table, uint32_t n, uint32_t g);
    PacketPtr BuildRequest() override;
    wxString Describe() const override;

protected:
    void HandleReply(const Reply* reply, int status, PacketPtr& next) override;

private:
    uint32_t CurrentId() const;

    const uint32_t* m_table;
    uint32_t m_count;
    uint32_t m_extra;
    uint32_t m_index = 0;
};

// Registration id tables: the ids an amplifier must report, by model and
// by the generation byte of the datagram that starts the registration.
struct RegistrationTable {
    const std::vector<uint32_t>* ids = nullptr;
    size_t count = 0;  // how many of `ids` are sent
};
const std::vector<uint32_t>& EarlyTable2x6();
const std::vector<uint32_t>& LateTable2x6();
const std::vector<uint32_t>& EarlyTable4x8();
const std::vector<uint32_t>& LateTable4x8();
const std::vector<uint32_t>& WildcardTable();
// Count 0 for an unknown model.
RegistrationTable TableFor(int model, uint8_t generation);
// Gang-group ids sent after the table: 4 for models 0, 4 and 5, else 6.
int GangGroupCount(int model);

// Takes one property id off the amplifier's report list. Synchronous: the
// waiter gets the communication status and the device status (0 when the
// exchange failed). Nothing in the program sends one yet.
class unregisterprop : public SynchronousCommand {
public:
    unregisterprop(uint32_t propertyId, std::shared_ptr<SyncWaiter> waiter);
    PacketPtr BuildRequest() override;
    wxString Describe() const override;

protected:
    void HandleReply(const Reply* reply, int status, PacketPtr& next) override;

private:
    uint32_t m_id;
};

// ---- firmware versions ----
// Device property ids of the firmware components ARM, DSP 0, DSP 1, FPGA
// and front panel, and the About/Version property names showing them.
extern const uint32_t kFirmwareComponentIds[5];
extern const char* const kFirmwareComponentNames[5];
// Text of a component version word "A.B.C.D" (0x02040000 reads 2.4.1.0).
wxString FirmwareVersionText(uint32_t v);

// Reads the firmware components one by one (ARM first; all five from
// 1.5.0.0 on), stores the main version and the 1.3 flag in the device and
// delivers the texts to About/Version and "Advanced ganging" below
// `deviceElement`. A failure other than an ignored request or a reply
// time-out clears the version and shows "-" for ARM.
class get_firmware_version : public DeviceCommand {
public:
    get_firmware_version(const gum::Path& deviceElement, SinkPtr sink);
    PacketPtr BuildRequest() override;
    wxString Describe() const override { return "Get firmware version(s)"; }
    int Component() const { return m_component; }

protected:
    void HandleReply(const Reply* reply, int status, PacketPtr& next) override;

private:
    gum::Path At(const char* element, const char* property) const;

    gum::Path m_deviceElement;
    SinkPtr m_sink;
    int m_component = 0;
};

// ---- FIR filters ----
// Reads an output's FIR filter: its information, then its coefficients in
// blocks of at most 256; delivers "Enable" and "Coefficients" of the
// output's "FIR filter" element below `deviceElement`.
class get_fir : public DeviceCommand {
public:
    get_fir(const gum::Path& deviceElement, uint32_t channel, SinkPtr sink);
    PacketPtr BuildRequest() override;
    wxString Describe() const override;

protected:
    void HandleReply(const Reply* reply, int status, PacketPtr& next) override;

private:
    void Deliver(bool enable, const std::vector<float>& coefficients);

    gum::Path m_deviceElement;
    uint32_t m_channel;
    SinkPtr m_sink;
    uint32_t m_total = 0;
    bool m_enable = false;
    std::vector<float> m_received;
    bool m_phase = false;
};

// Loads an output's FIR filter: start, blocks of at most 256 coefficients,
// finish with the bypass. `coefficients` are in the order they travel (the
// tree's order reversed).
class set_fir : public DeviceCommand {
public:
    set_fir(uint32_t channel, bool enable, std::vector<float> coefficients);
    PacketPtr BuildRequest() override;
    wxString Describe() const override;

protected:
    void HandleReply(const Reply* reply, int status, PacketPtr& next) override;

private:
    uint32_t m_channel;
    uint32_t m_blocks;
    bool m_enable;
    std::vector<float> m_coefficients;
    int m_step = -1;
    uint32_t m_last = 0;
    uint32_t m_start = 0;
    bool m_finishSent = false;
};

}  // namespace IComm
