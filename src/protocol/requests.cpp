/*
 * Implements the amplifier commands for settings, presets, property reads, registration, firmware
 * versions and FIR filters. A command writes its payload in BuildRequest and reads the answer in
 * HandleReply; results go to a ResultSink, to a waiter or, for refused settings, to the status
 * line. Commands of several steps keep their position in members: HandleReply moves the position
 * on, then sets `next` to a newly built packet, and leaving `next` alone ends the exchange.
 * BuildRequest therefore depends on that position being updated first. Answers are length-checked
 * before values are taken from them.
 */
#include "protocol/requests.h"

#include "protocol/peer.h"
#include "gum/name.h"

#include <wx/log.h>

#include <algorithm>
#include <initializer_list>
#include <utility>

namespace IComm {

namespace {

// A command code holds its group in the top byte and its id in the lower 24 bits: 0x07000005 is
// group 7, id 5.
uint8_t Group(uint32_t code)
{
    return static_cast<uint8_t>(code >> 24);
}
uint32_t Id(uint32_t code)
{
    return code & 0xFFFFFF;
}

// UTF-16 units from `p`, at most `units`, stopping at a NUL when asked.
wxString TextFromUnits(const uint8_t* p, size_t units, bool stopAtNul)
{
    std::u16string s;
    s.reserve(units);
    // The units are gathered first, so that the loop below can look one unit ahead for the second
    // half of a pair.
    for (size_t i = 0; i < units; ++i) {
        const char16_t u = static_cast<char16_t>(LoadU16(p + 2 * i));
        if (stopAtNul && u == 0)
            break;
        s.push_back(u);
    }
    wxString out;
    for (size_t i = 0; i < s.size(); ++i) {
        char32_t c = s[i];
        // Combine surrogate pairs; a lone surrogate becomes U+FFFD.
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < s.size() && s[i + 1] >= 0xDC00 && s[i + 1] < 0xE000) {
            // The pair D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600. The extra step of i
            // keeps the second half from being read again as a lone surrogate.
            c = 0x10000 + ((c - 0xD800) << 10) + (s[i + 1] - 0xDC00);
            ++i;
        } else if (c >= 0xD800 && c < 0xE000) {
            c = 0xFFFD;
        }
        out += wxUniChar(static_cast<wxUint32>(c));
    }
    return out;
}

// Writes a text's UTF-16 units into a field of `units` units, cut to fit.
void StoreText(uint8_t* field, size_t units, const wxString& text)
{
    // Counts units written, not characters, as a character above 0xFFFF takes two. No NUL is added
    // and the rest of the field is not touched.
    size_t i = 0;
    for (wxString::const_iterator it = text.begin(); it != text.end() && i < units; ++it) {
        const wxUint32 c = (*it).GetValue();
        if (c >= 0x10000) {
            // With one unit left the character is dropped whole, so the field cannot end in half a
            // pair: at i = 31 of 32 the sum is 33 and the text stops.
            if (i + 2 > units)
                break;
            StoreU16(field + 2 * i++, static_cast<uint16_t>(0xD800 + ((c - 0x10000) >> 10)));
            StoreU16(field + 2 * i++, static_cast<uint16_t>(0xDC00 + ((c - 0x10000) & 0x3FF)));
        } else {
            StoreU16(field + 2 * i++, static_cast<uint16_t>(c));
        }
    }
}

// A setting the user asked for that did not reach the amplifier or that it
// refused: a status record, the line in the log and the same in the main
// window's status bar. Told from the device's worker thread, the toolkit
// hands it on to the GUI thread. A command replaced by a newer one of the
// same kind is not told: the newer one is.
void TellNotTaken(const char* what, const Reply* reply, int status)
{
    if (status == kCommIgnored)
        return;
    // The device's own status is the reason when an answer came; otherwise the reason lies in the
    // communication.
    const wxString why = status == kCommSuccess && reply != nullptr ? DeviceStatusText(reply->DeviceStatus())
                                                                    : CommStatusText(status);
    wxLogStatus("%s: %s", what, why);
}

// After a true result the reply may be dereferenced and is known to carry at least one byte of
// data.
bool HasData(const Reply* reply, int status)
{
    return status == kCommSuccess && reply != nullptr && reply->DeviceStatus() == kDeviceOk &&
           reply->DataLength() != 0;
}

}  // namespace

ResultSink::~ResultSink() = default;

// The six bytes arrive last first: 01 02 03 04 05 06 is shown as 06-05-04-03-02-01. The caller
// must have checked that six bytes are there.
wxString MacText(const uint8_t* b)
{
    return wxString::Format("%02X-%02X-%02X-%02X-%02X-%02X", b[5], b[4], b[3], b[2], b[1], b[0]);
}

// The top byte of the word comes first in the text.
wxString DottedText(uint32_t v)
{
    return wxString::Format("%u.%u.%u.%u", v >> 24, (v >> 16) & 255, (v >> 8) & 255, v & 255);
}

// The word at 60 gives the name's length in bytes, and the text starts at 64. The length is capped
// by what was received, so a wrong one cannot lead past the end. One leading '!' is dropped: a
// length of 10 with "!Main" is five units and gives "Main".
wxString PresetNameText(const Reply& reply)
{
    uint32_t length = 0;
    if (!reply.U32At(60, length) || reply.Size() < 64)
        return wxString();
    size_t units = std::min<size_t>(length / 2, (reply.Size() - 64) / 2);
    const uint8_t* p = reply.Bytes() + 64;
    if (units > 0 && LoadU16(p) == '!') {
        p += 2;
        --units;
    }
    return TextFromUnits(p, units, true);
}

// Takes no announced length into account: the text runs to its first NUL or to the end of the
// reply.
wxString CategoryNameText(const Reply& reply)
{
    if (reply.Size() < 64)
        return wxString();
    return TextFromUnits(reply.Bytes() + 64, (reply.Size() - 64) / 2, true);
}

// ---- settings ----

setnetwork::setnetwork(const NetworkConfig& config) : DeviceCommand(kKeyNetwork), m_config(config)
{
    m_replyTimeoutMs = 1000;
}

PacketPtr setnetwork::BuildRequest()
{
    // The 20 bytes are the address at 0, the port at 4, the automatic-address flag at 8, the mask
    // at 12 and the gateway at 16. The port fills only two bytes, and the two after it are not
    // written here.
    PacketPtr p = MakeRequest(Group(kCmdSetNetwork), Id(kCmdSetNetwork), kNoInstance, 20);
    uint8_t* a = p->data() + kRequestHeaderSize;
    StoreIPv4(a, m_config.address);
    StoreU16(a + 4, m_config.commandPort);
    StoreU32(a + 8, m_config.autoIp ? 1 : 0);
    StoreIPv4(a + 12, m_config.subnetMask);
    StoreIPv4(a + 16, m_config.gateway);
    return p;
}

void setnetwork::HandleReply(const Reply* reply, int status, PacketPtr&)
{
    // An amplifier that takes a new address or port may answer from it, or
    // not at all: a missing reply says nothing about the change.
    if (!Succeeded(reply, status) && status != kCommReplyTimeout)
        TellNotTaken("Network settings not set", reply, status);
}

sethbperiod::sethbperiod(uint32_t periodMs, bool endsBundle)
    : DeviceCommand(kKeyHeartbeatPeriod),
      m_period(periodMs),
      m_endsBundle(endsBundle)
{}

// Only the command marked as the end of a bundle notes the time, and only when an answer came. The
// device status is not tested, so a refusal counts as an answer too.
void sethbperiod::HandleReply(const Reply* reply, int status, PacketPtr&)
{
    if (m_endsBundle && status == kCommSuccess && reply != nullptr && m_device != nullptr)
        m_device->SetBundleAnsweredAt(m_device->NowMicros());
}

PacketPtr sethbperiod::BuildRequest()
{
    PacketPtr p = MakeRequest(Group(kCmdSetHeartbeat), Id(kCmdSetHeartbeat), kNoInstance, 4);
    StoreU32(p->data() + kRequestHeaderSize, m_period);
    return p;
}

wxString sethbperiod::Describe() const
{
    return wxString::Format("Set HB period to %d", static_cast<int>(m_period));
}

setdatetime::setdatetime(const DateTime& when) : DeviceCommand(kKeyDateTime), m_when(when)
{
    m_replyTimeoutMs = 1000;
}

PacketPtr setdatetime::BuildRequest()
{
    PacketPtr p = MakeRequest(Group(kCmdSetDateTime), Id(kCmdSetDateTime), kNoInstance, 12);
    uint8_t* a = p->data() + kRequestHeaderSize;
    // Six 16-bit fields in this order, day first and year third, fill the 12 bytes. Reordering the
    // list changes what the amplifier is sent.
    const uint16_t fields[6] = {m_when.day,  m_when.month,  m_when.year,
                                m_when.hour, m_when.minute, m_when.second};
    for (int i = 0; i < 6; ++i)
        StoreU16(a + 2 * i, fields[i]);
    return p;
}

void setdatetime::HandleReply(const Reply* reply, int status, PacketPtr&)
{
    if (!Succeeded(reply, status))
        TellNotTaken("Date and time not set", reply, status);
}

setsnmphost::setsnmphost(uint32_t address) : DeviceCommand(kKeySnmpHost), m_address(address) {}

PacketPtr setsnmphost::BuildRequest()
{
    PacketPtr p = MakeRequest(Group(kCmdSetSnmpHost), Id(kCmdSetSnmpHost), kNoInstance, 4);
    StoreIPv4(p->data() + kRequestHeaderSize, m_address);
    return p;
}

void setsnmphost::HandleReply(const Reply* reply, int status, PacketPtr&)
{
    if (!Succeeded(reply, status))
        TellNotTaken("SNMP host not set", reply, status);
}

// ---- presets ----

SlotCommand::SlotCommand(uint32_t keyBase, uint32_t code, uint32_t slot, const char* describeFormat,
                         const char* notTaken)
    : DeviceCommand(keyBase | slot),
      m_code(code),
      m_slot(slot),
      m_format(describeFormat),
      m_notTaken(notTaken)
{
    m_replyTimeoutMs = 1000;
}

PacketPtr SlotCommand::BuildRequest()
{
    PacketPtr p = MakeRequest(Group(m_code), Id(m_code), kNoInstance, 4);
    StoreU32(p->data() + kRequestHeaderSize, m_slot);
    return p;
}

wxString SlotCommand::Describe() const
{
    // The format given to the constructor must hold exactly one conversion, for an unsigned 32-bit
    // slot.
    return wxString::Format(m_format, m_slot);
}

// Reports failures only; a successful recall or deletion is not announced here.
void SlotCommand::HandleReply(const Reply* reply, int status, PacketPtr&)
{
    if (!Succeeded(reply, status))
        TellNotTaken(m_notTaken, reply, status);
}

recall_preset::recall_preset(uint32_t slot)
    : SlotCommand(kKeyRecallPreset, kCmdRecallPreset, slot, "Recall preset 0x%08x", "Preset not recalled")
{}

recall_mute_preset::recall_mute_preset(uint32_t slot)
    : SlotCommand(kKeyRecallMutePreset, kCmdRecallMutePreset, slot, "Recall preset 0x%08x and mute",
                  "Preset not recalled")
{}

delete_preset::delete_preset(uint32_t slot)
    : SlotCommand(kKeyDeletePreset, kCmdDeletePreset, slot, "Delete preset 0x%08x", "Preset not erased")
{}

save_preset::save_preset(uint32_t slot, const wxString& name, const wxString& description)
    : DeviceCommand(kKeySavePreset | slot),
      m_slot(slot),
      m_name(name),
      m_description(description)
{
    m_replyTimeoutMs = 1000;
}

PacketPtr save_preset::BuildRequest()
{
    const uint32_t version = m_device != nullptr ? m_device->FirmwareVersion() : 0;
    PacketPtr p;
    if (version > 0x0104FFFF) {
        p = MakeRequest(Group(kCmdSavePreset), Id(kCmdSavePreset), kNoInstance, 452 - 60);
        StoreText(p->data() + 68, 32, m_name);
        StoreText(p->data() + 132, 160, m_description);
    } else {
        p = MakeRequest(Group(kCmdSavePreset), Id(kCmdSavePreset), kNoInstance, 1088 - 60);
        StoreText(p->data() + 64, 256, m_name);
        StoreText(p->data() + 576, 256, m_description);
    }
    // The slot sits at 60 in both layouts, so it is written once, after the packet has been made.
    StoreU32(p->data() + 60, m_slot);
    return p;
}

void save_preset::HandleReply(const Reply* reply, int status, PacketPtr&)
{
    if (!Succeeded(reply, status))
        TellNotTaken("Preset not stored", reply, status);
}

wxString save_preset::Describe() const
{
    return wxString::Format("Save preset 0x%08x", m_slot);
}

get_preset_info::get_preset_info(uint32_t slot, const gum::Path& target, SinkPtr sink)
    : DeviceCommand(kKeyPresetInfo | slot),
      m_slot(slot),
      m_target(target),
      m_sink(std::move(sink))
{}

PacketPtr get_preset_info::BuildRequest()
{
    PacketPtr p = MakeRequest(Group(kCmdPresetInfo), Id(kCmdPresetInfo), kNoInstance, 4);
    StoreU32(p->data() + kRequestHeaderSize, m_slot);
    return p;
}

wxString get_preset_info::Describe() const
{
    return wxString::Format("Get preset info 0x%x", m_slot);
}

void get_preset_info::HandleReply(const Reply* reply, int status, PacketPtr&)
{
    if (!m_sink)
        return;
    // This one device status removes the information held for the slot. Other failures leave the
    // sink as it was.
    if (status == kCommSuccess && reply != nullptr && reply->DeviceStatus() == kDeviceSetupError) {
        m_sink->ClearPresetInfo(m_target, m_slot);
        return;
    }
    if (!HasData(reply, status))
        return;
    const uint32_t version = m_device != nullptr ? m_device->FirmwareVersion() : 0;
    // The mask takes out bit 31 and the lowest version byte. 0x01040300 counts as before 1.5 and
    // 0x01050000 does not; an unknown version, 0, counts as before 1.5, which sets the record size
    // expected below.
    const bool pre15 = (version & 0x7FFFFF00) <= 0x0104FFFF;
    const size_t size = pre15 ? kPresetInfoSizePre15 : kPresetInfoSize;
    // The record must have come whole; a short one is not read past its end.
    if (!reply->Has(kReplyDataOffset, size) || reply->DataLength() < size) {
        wxLogWarning("Preset information of 0x%x too short (%u bytes)", m_slot, reply->DataLength());
        return;
    }
    const uint8_t* d = reply->Data();
    // The sink gets a copy of exactly `size` bytes, so it does not depend on the reply's buffer,
    // and bytes beyond the record are left out. The flag tells it which layout the copy has.
    m_sink->SetPresetInfo(m_target, m_slot, std::vector<uint8_t>(d, d + size), pre15);
}

// ---- property reads ----

PropertyRead::PropertyRead(uint32_t queueKey, uint32_t propertyId, const gum::Path& target, SinkPtr sink)
    : DeviceCommand(queueKey),
      m_propertyId(propertyId),
      m_target(target),
      m_sink(std::move(sink))
{}

// Asks with instance 0, while get_firmware_version sends the same command with kNoInstance.
PacketPtr PropertyRead::BuildRequest()
{
    PacketPtr p = MakeRequest(Group(kCmdGetProperty), Id(kCmdGetProperty), 0, 4);
    StoreU32(p->data() + kRequestHeaderSize, m_propertyId);
    return p;
}

// The common path of the property reads: a usable value goes to Deliver, everything else to
// Failed, a timeout included. Because a missing sink is caught here, the overrides of both can use
// m_sink without a test. They must check the length of the value themselves.
void PropertyRead::HandleReply(const Reply* reply, int status, PacketPtr&)
{
    if (!m_sink)
        return;
    const uint8_t* value = nullptr;
    uint32_t length = 0;
    if (HasData(reply, status) && reply->PropertyValue(value, length))
        Deliver(*reply, value, length);
    else
        Failed();
}

// The property id doubles as the queue key, so reads of different properties have different keys
// and two reads of the same one share theirs.
get_prop<float>::get_prop(uint32_t propertyId, const gum::Path& target, SinkPtr sink)
    : PropertyRead(propertyId, propertyId, target, std::move(sink))
{}

wxString get_prop<float>::Describe() const
{
    return wxString::Format("Get property #%u", m_propertyId);
}

void get_prop<float>::Deliver(const Reply&, const uint8_t* value, uint32_t length)
{
    // A value too short for a float leaves the sink as it was.
    if (length >= 4)
        m_sink->SetFloat(m_target, LoadF32(value));
}

get_mac_address::get_mac_address(const gum::Path& target, SinkPtr sink)
    : PropertyRead(kKeyMacAddress, kIdMacAddress, target, std::move(sink))
{}

void get_mac_address::Deliver(const Reply&, const uint8_t* value, uint32_t length)
{
    if (length >= 6)
        m_sink->SetText(m_target, MacText(value));
}

// Shared by the subnet mask and gateway reads. A short value is treated like a failed read, so the
// text becomes empty and does not keep an older address.
void DottedRead::Deliver(const Reply&, const uint8_t* value, uint32_t length)
{
    if (length >= 4)
        m_sink->SetText(m_target, DottedText(LoadU32(value)));
    else
        Failed();
}

void DottedRead::Failed()
{
    m_sink->SetText(m_target, wxString());
}

get_ip_mask::get_ip_mask(const gum::Path& target, SinkPtr sink)
    : DottedRead(kKeyIpMask, kIdSubnetMask, target, std::move(sink))
{}

get_gateway::get_gateway(const gum::Path& target, SinkPtr sink)
    : DottedRead(kKeyGateway, kIdGateway, target, std::move(sink))
{}

get_auto_ip::get_auto_ip(const gum::Path& target, SinkPtr sink)
    : PropertyRead(kKeyAutoIp, kIdAutoIp, target, std::move(sink))
{}

void get_auto_ip::Deliver(const Reply&, const uint8_t* value, uint32_t length)
{
    // The flag is a 16-bit word, and anything but 0 means on.
    if (length >= 2)
        m_sink->SetBool(m_target, LoadU16(value) != 0);
    else
        Failed();
}

// When the setting cannot be read, it is shown as on.
void get_auto_ip::Failed()
{
    m_sink->SetBool(m_target, true);
}

get_preset_name::get_preset_name(const gum::Path& target, SinkPtr sink)
    : PropertyRead(kKeyPresetName, kIdPresetName, target, std::move(sink))
{}

// Works on the whole reply, not on the value found by PropertyRead, because PresetNameText needs
// the length word at 60 as well as the text.
void get_preset_name::Deliver(const Reply& reply, const uint8_t*, uint32_t)
{
    m_sink->SetText(m_target, PresetNameText(reply));
}

void get_preset_name::Failed()
{
    m_sink->SetText(m_target, wxString());
}

// The category goes into both the queue key and the property id, so reads of several categories
// have their own keys and can wait side by side.
get_preset_category::get_preset_category(uint32_t category, const gum::Path& target, SinkPtr sink)
    : PropertyRead(kKeyPresetCategory | category, kIdCategoryName + category, target, std::move(sink)),
      m_category(category)
{}

wxString get_preset_category::Describe() const
{
    return wxString::Format("Get category name #%d", static_cast<int>(m_category));
}

void get_preset_category::Deliver(const Reply& reply, const uint8_t*, uint32_t)
{
    m_sink->SetCategoryName(m_target, m_category, CategoryNameText(reply));
}

// ---- registration ----

registerprops::registerprops(const uint32_t* table, uint32_t n, uint32_t g)
    : DeviceCommand(kKeyRegisterProps),
      m_table(table),
      m_count(table != nullptr ? n : 0),
      m_extra(g)
{}

// Positions below m_count come from the table; those after it count up from kIdGangGroupFirst.
// With one table entry and m_extra = 6, position 0 is the table's id and positions 1 to 6 are the
// first gang id plus 0 to 5. The table is used through a raw pointer, so it must outlive the
// command.
uint32_t registerprops::CurrentId() const
{
    return m_index < m_count ? m_table[m_index] : kIdGangGroupFirst + (m_index - m_count);
}

// Registers one id per packet. With neither table entries nor gang ids there is nothing to send
// and the result is null, which also keeps CurrentId from being asked for a position that does not
// exist.
PacketPtr registerprops::BuildRequest()
{
    if (m_count + m_extra == 0)
        return nullptr;
    const uint32_t id = CurrentId();
    // Set anew for each packet, because the same command can send the wildcard id first and single
    // gang ids after it, and the wildcard is given longer to answer.
    m_replyTimeoutMs = id == kIdRegisterAll ? 1000 : 300;
    PacketPtr p = MakeRequest(Group(kCmdRegister), Id(kCmdRegister), kNoInstance, 4);
    StoreU32(p->data() + kRequestHeaderSize, id);
    return p;
}

wxString registerprops::Describe() const
{
    return wxString::Format("Register property #%d", static_cast<int>(CurrentId()));
}

// Each accepted id triggers the next one. A refusal or a missing answer ends the chain, so the ids
// after it are not registered by this command.
void registerprops::HandleReply(const Reply* reply, int status, PacketPtr& next)
{
    if (!Succeeded(reply, status))
        return;
    if (m_index + 1 < m_count + m_extra) {
        // The step has to come before BuildRequest, which reads the id at the new position;
        // otherwise the same id would be sent again.
        ++m_index;
        next = BuildRequest();
    }
}

// Registration id tables, ranges inclusive and ascending, in sending order.
namespace {
using IdRange = std::pair<uint32_t, uint32_t>;

// Both ends of a range are included, so {0x2060, 0x2061} gives two ids. A range must end below
// 0xFFFFFFFF, or the loop counter would wrap and never pass the end.
std::vector<uint32_t> Expand(std::initializer_list<IdRange> ranges)
{
    std::vector<uint32_t> ids;
    for (const IdRange& r : ranges)
        for (uint32_t id = r.first; id <= r.second; ++id)
            ids.push_back(id);
    return ids;
}

IdRange One(uint32_t id)
{
    return {id, id};
}
}  // namespace

// Like the other tables, this is built on the first call and kept for the life of the program.
// That matters because TableFor hands out its address.
const std::vector<uint32_t>& EarlyTable2x6()
{
    static const std::vector<uint32_t> t =
        Expand({{0x20D2, 0x20D3}, {0x20DE, 0x20E3}, {0x20D6, 0x20D7}, {0x20DA, 0x20DB}, One(0x20B2),
                {0x2060, 0x2061}, {0x2064, 0x2065}, {0x2074, 0x2079}, {0x2068, 0x206D}, {0x20BE, 0x20BF},
                {0x20C2, 0x20C7}, {0x20A6, 0x20A7}, {0x20AA, 0x20AF}, One(0x20A5),      {0x208D, 0x208E},
                {0x2091, 0x2092}, {0x2095, 0x209A}, {0x209D, 0x20A2}, {0x1000, 0x1001}, One(0x207E),
                One(0x001E),      One(0x208B),      {0x207C, 0x207D}, One(0x204D),      One(0x205A),
                {0x204F, 0x2051}, {0x2054, 0x2056}, One(0x2053),      {0x2057, 0x2059}, One(0x0002),
                {0x207F, 0x2080}, {0x2083, 0x2088}});
    return t;
}

// Compared with the early table, this one adds 0x215B to 0x2160, 0x2163, 0x0003 and 0x3000 to
// 0x3004, and leaves out 0x20DA and 0x20DB.
const std::vector<uint32_t>& LateTable2x6()
{
    static const std::vector<uint32_t> t =
        Expand({{0x20D2, 0x20D3}, {0x20D6, 0x20D7}, {0x20DE, 0x20E3}, One(0x20B2),      {0x2060, 0x2061},
                {0x2064, 0x2065}, {0x2074, 0x2079}, {0x2068, 0x206D}, {0x20BE, 0x20BF}, {0x20C2, 0x20C7},
                {0x20A6, 0x20A7}, {0x20AA, 0x20AF}, {0x215B, 0x2160}, One(0x20A5),      {0x208D, 0x208E},
                {0x2091, 0x2092}, {0x2095, 0x209A}, {0x209D, 0x20A2}, {0x1000, 0x1001}, One(0x207E),
                One(0x2163),      One(0x001E),      One(0x208B),      {0x207C, 0x207D}, One(0x204D),
                One(0x205A),      {0x204F, 0x2051}, {0x2054, 0x2056}, One(0x2053),      {0x2057, 0x2059},
                One(0x0002),      {0x207F, 0x2080}, {0x2083, 0x2088}, One(0x0003),      {0x3000, 0x3004}});
    return t;
}

// Id 0x207E must stay last, because TableFor drops the final entry for model 2.
const std::vector<uint32_t>& EarlyTable4x8()
{
    static const std::vector<uint32_t> t =
        Expand({{0x20D2, 0x20D5}, {0x20DE, 0x20E5}, {0x20D6, 0x20DD}, One(0x20B2),      {0x2060, 0x2067},
                {0x2074, 0x207B}, {0x2068, 0x206F}, {0x20BE, 0x20C9}, {0x20A6, 0x20B1}, One(0x20A5),
                {0x208D, 0x20A4}, {0x1000, 0x1001}, One(0x001E),      One(0x208B),      {0x207C, 0x207D},
                {0x204D, 0x204E}, {0x205A, 0x205B}, {0x204F, 0x2052}, {0x2054, 0x2056}, One(0x2053),
                {0x2057, 0x2059}, One(0x0002),      {0x207F, 0x208A}, One(0x207E)});
    return t;
}

// Ids 0x207E and 0x2163 must stay the last two, because TableFor cuts two entries off the end for
// model 2. New ids belong before them.
const std::vector<uint32_t>& LateTable4x8()
{
    static const std::vector<uint32_t> t =
        Expand({{0x20D2, 0x20D9}, {0x20DE, 0x20E5}, One(0x20B2),      {0x2060, 0x2067}, {0x2074, 0x207B},
                {0x2068, 0x206F}, {0x20BE, 0x20C9}, {0x20A6, 0x20B1}, {0x215B, 0x2162}, One(0x20A5),
                {0x208D, 0x20A4}, {0x1000, 0x1001}, One(0x001E),      One(0x208B),      {0x207C, 0x207D},
                {0x204D, 0x204E}, {0x205A, 0x205B}, {0x204F, 0x2052}, {0x2054, 0x2056}, One(0x2053),
                {0x2057, 0x2059}, One(0x0002),      {0x207F, 0x208A}, One(0x0003),      {0x3000, 0x3004},
                One(0x207E),      One(0x2163)});
    return t;
}

// A table of one entry, so that registering everything runs through the same code as the long
// lists.
const std::vector<uint32_t>& WildcardTable()
{
    static const std::vector<uint32_t> t{kIdRegisterAll};
    return t;
}

// Chooses the table and how much of it to use. Models outside 0 to 5 get an empty result. Models 3
// to 5, and any model from generation 9 on, use the wildcard; below that, generations up to 6 take
// the early tables and 7 and 8 the late ones. Model 0 takes the 2x6 tables, models 1 and 2 the 4x8
// ones. The count can be smaller than the vector, so callers must go by the count.
RegistrationTable TableFor(int model, uint8_t generation)
{
    const std::vector<uint32_t>& wild = WildcardTable();
    if (model < 0 || model > 5)
        return {};
    if (generation >= 9 || model >= 3)
        return {&wild, wild.size()};
    const bool early = generation <= 6;
    if (model == 0) {
        const auto& t = early ? EarlyTable2x6() : LateTable2x6();
        return {&t, t.size()};
    }
    const auto& t = early ? EarlyTable4x8() : LateTable4x8();
    if (model == 1)
        return {&t, t.size()};
    // The M² has no display contrast and registers without the display ids.
    return {&t, t.size() - (early ? 1 : 2)};
}

// Models 0, 4 and 5 have 4 groups. Every other number gives 6, even one that TableFor rejects.
int GangGroupCount(int model)
{
    return model == 0 || model == 4 || model == 5 ? 4 : 6;
}

// The id is cut to 24 bits for the queue key, so it cannot alter the key's top byte. The request
// itself carries the full id.
unregisterprop::unregisterprop(uint32_t propertyId, std::shared_ptr<SyncWaiter> waiter)
    : SynchronousCommand(kKeyUnregisterProp | (propertyId & 0xFFFFFF), std::move(waiter)),
      m_id(propertyId)
{}

PacketPtr unregisterprop::BuildRequest()
{
    PacketPtr p = MakeRequest(Group(kCmdUnregister), Id(kCmdUnregister), kNoInstance, 4);
    StoreU32(p->data() + kRequestHeaderSize, m_id);
    return p;
}

wxString unregisterprop::Describe() const
{
    return wxString::Format("Unregister prop #%d", static_cast<int>(m_id));
}

void unregisterprop::HandleReply(const Reply* reply, int status, PacketPtr&)
{
    const uint32_t device = status == kCommSuccess && reply != nullptr ? reply->DeviceStatus() : 0;
    // The waiter gets the two statuses and no further result, hence the empty callback.
    Complete(status, device, [] {});
}

// ---- firmware versions ----

const uint32_t kFirmwareComponentIds[5] = {0, 0x1003, 0x1004, 0x1005, 0x1006};
// Runs parallel to the id list above: m_component indexes both. ARM must stay first, as its
// version decides whether the other four are asked for at all.
const char* const kFirmwareComponentNames[5] = {"ARM", "DSP 0", "DSP 1", "FPGA", "Front"};

namespace {
// An amplifier reporting firmware 2.4.0.0 runs 2.4.1.0: it is shown and compared as that.
uint32_t CorrectedFirmwareVersion(uint32_t v)
{
    return v == 0x02040000 ? 0x02040100 : v;
}
}  // namespace

// One number per byte, the top byte first: 0x01030102 is shown as 1.3.1.2.
wxString FirmwareVersionText(uint32_t v)
{
    v = CorrectedFirmwareVersion(v);
    return wxString::Format("%d.%d.%d.%d", int(v >> 24 & 0xFF), int(v >> 16 & 0xFF), int(v >> 8 & 0xFF),
                            int(v & 0xFF));
}

get_firmware_version::get_firmware_version(const gum::Path& deviceElement, SinkPtr sink)
    : DeviceCommand(kKeyFirmwareVersion),
      m_deviceElement(deviceElement),
      m_sink(std::move(sink))
{}

gum::Path get_firmware_version::At(const char* element, const char* property) const
{
    return m_deviceElement + gum::Path(element, property);
}

PacketPtr get_firmware_version::BuildRequest()
{
    PacketPtr p = MakeRequest(Group(kCmdGetProperty), Id(kCmdGetProperty), kNoInstance, 4);
    StoreU32(p->data() + kRequestHeaderSize, kFirmwareComponentIds[m_component]);
    return p;
}

// Asks for the five components one after another, starting with ARM. Each answer is shown at once;
// the ARM answer also sets the version and feature flags that other commands go by, such as the
// layout chosen in save_preset.
void get_firmware_version::HandleReply(const Reply* reply, int status, PacketPtr& next)
{
    constexpr uint32_t kMask = 0x7FFFFFFF;  // bit 31 is not compared
    const uint8_t* value = nullptr;
    uint32_t length = 0;
    // PropertyValue may have set the pointer to a value of under four bytes, so it is cleared here
    // and the test below covers every kind of missing version.
    if (!HasData(reply, status) || !reply->PropertyValue(value, length) || length < 4)
        value = nullptr;
    if (!value) {
        // A replaced command or a missing answer says nothing about the firmware, so the version
        // already known stays. Other failures reset it to 0 and show "-" for ARM.
        if (status == kCommIgnored || status == kCommReplyTimeout)
            return;
        if (Peer* d = GetDevice()) {
            d->SetFirmwareVersion(0);
            d->SetFirmware13(false);
        }
        if (m_sink)
            m_sink->SetText(At("About/Version", "ARM"), "-");
        return;
    }
    const uint32_t v = LoadU32(value);
    if (m_sink)
        m_sink->SetText(At("About/Version", kFirmwareComponentNames[m_component]), FirmwareVersionText(v));
    if (m_component == 0) {
        // The corrected version is stored, so comparisons elsewhere agree with the text shown.
        const uint32_t stored = CorrectedFirmwareVersion(v);
        const uint32_t masked = stored & kMask;
        if (Peer* d = GetDevice()) {
            d->SetFirmwareVersion(stored);
            d->SetFirmware13(masked > 0x0102FFFF);
        }
        if (m_sink)
            m_sink->SetBool(At("About", "Advanced ganging"), masked > 0x01030102);
        if (masked < 0x01050000) {
            for (int i = 1; i < 5; ++i)
                if (m_sink)
                    m_sink->SetText(At("About/Version", kFirmwareComponentNames[i]), "0.0.0.0");
            return;
        }
    }
    // Stepping first makes BuildRequest ask for the next component. After the fifth, index 4, the
    // value becomes 5 and nothing more is built, which keeps it from indexing past the arrays.
    if (++m_component <= 4)
        next = BuildRequest();
}

// ---- FIR filters ----

get_fir::get_fir(const gum::Path& deviceElement, uint32_t channel, SinkPtr sink)
    : DeviceCommand(kKeyFir),
      m_deviceElement(deviceElement),
      m_channel(channel),
      m_sink(std::move(sink))
{
    m_replyTimeoutMs = 1000;
    m_keep = true;
}

// Has two phases: first the filter's size and state, then its coefficients block by block. The
// number received so far is the read position, so no other counter is kept. HandleReply asks for
// another block only while fewer than m_total have come, so the subtraction below cannot wrap.
PacketPtr get_fir::BuildRequest()
{
    if (!m_phase) {
        PacketPtr p = MakeRequest(Group(kCmdFirInfo), Id(kCmdFirInfo), kNoInstance, 4);
        StoreU32(p->data() + kRequestHeaderSize, m_channel);
        return p;
    }
    const uint32_t r = static_cast<uint32_t>(m_received.size());
    const uint32_t count = std::min(m_total - r, kFirBlockCoefficients);
    // Filters of up to 512 coefficients are read from index 512 on, longer ones from 0. With 400
    // coefficients and 100 received, the next block starts at 612.
    const uint32_t start = r + (m_total <= 512 ? 512 : 0);
    PacketPtr p = MakeRequest(Group(kCmdFirRead), Id(kCmdFirRead), kNoInstance, 12);
    uint8_t* a = p->data() + kRequestHeaderSize;
    StoreU32(a, m_channel);
    StoreU32(a + 4, start);
    StoreU32(a + 8, count);
    return p;
}

wxString get_fir::Describe() const
{
    if (!m_phase)
        return wxString::Format("Request FIR filter info for channel %i", static_cast<int>(m_channel + 1));
    const uint32_t r = static_cast<uint32_t>(m_received.size());
    // Unlike BuildRequest, this can be called after all coefficients have come, so the test keeps
    // the subtraction from wrapping.
    const uint32_t count = m_total > r ? std::min(m_total - r, kFirBlockCoefficients) : 0;
    const uint32_t start = r + (m_total <= 512 ? 512 : 0);
    return wxString::Format("Request %i FIR coefficients, starting at %i for channel %i",
                            static_cast<int>(count), static_cast<int>(start),
                            static_cast<int>(m_channel + 1));
}

void get_fir::Deliver(bool enable, const std::vector<float>& coefficients)
{
    if (!m_sink)
        return;
    // Channels count from 0 in the command and from 1 in the tree: channel 2 is written to "Out
    // 3".
    const wxString element = wxString::Format("Audio/Outputs/Out %u/FIR filter", m_channel + 1);
    const gum::Path enablePath = m_deviceElement + gum::Path(element, "Enable");
    const gum::Path coefficientsPath = m_deviceElement + gum::Path(element, "Coefficients");
    m_sink->SetBool(enablePath, enable);
    m_sink->SetFloats(coefficientsPath, coefficients);
}

// In the first phase the answer gives the channel at 56, the number of coefficients at 60 and a
// bypass byte at 64. In the second it gives the channel at 56, the block's count at 64 and the
// floats from 68. An answer for another channel ends the read, and nothing reaches the sink until
// every coefficient is there.
void get_fir::HandleReply(const Reply* reply, int status, PacketPtr& next)
{
    if (!Succeeded(reply, status))
        return;
    uint32_t channel = 0;
    if (!m_phase) {
        uint8_t bypass = 0;
        if (reply->DataLength() < 12 || !reply->Has(kReplyDataOffset, 12) || !reply->U32At(56, channel) ||
            channel != m_channel)
            return;
        reply->U32At(60, m_total);
        bypass = reply->Bytes()[64];
        // The amplifier reports bypass, the tree holds enable, so the value is turned round.
        m_enable = bypass == 0;
        // Must be set before BuildRequest is called below, or the filter information would be
        // asked for again.
        m_phase = true;
        // A filter without coefficients is shown as disabled and empty, whatever its bypass byte
        // says.
        if (m_total == 0) {
            Deliver(false, {});
            return;
        }
        // Limits the announced number before memory is reserved for it.
        if (m_total > kMaxFirCoefficients) {
            wxLogWarning("FIR filter of channel %u announces %u coefficients; not read", m_channel + 1,
                         m_total);
            return;
        }
        m_received.reserve(m_total);
        next = BuildRequest();
        return;
    }
    uint32_t n = 0;
    // A length of 12 is a block's header with no coefficients, which ends the read.
    if (reply->DataLength() <= 12 || !reply->U32At(56, channel) || channel != m_channel ||
        !reply->U32At(64, n))
        return;
    // The announced count must fit both the data length and the bytes received.
    if (uint64_t(reply->DataLength()) < 4ull * n + 12 || !reply->Has(68, 4ull * n))
        return;
    if (m_received.size() + n > m_total)
        return;  // more than announced: nothing is posted
    for (uint32_t i = 0; i < n; ++i)
        m_received.push_back(LoadF32(reply->Bytes() + 68 + 4 * i));
    if (m_received.size() == m_total) {
        // The sink gets the coefficients in the reverse of the order in which they were read. The
        // turn has to wait for the last block. set_fir does no such turn and sends its vector in
        // the order given.
        std::reverse(m_received.begin(), m_received.end());
        Deliver(m_enable && m_total != 0, m_received);
        return;
    }
    if (n == 0)
        return;  // no progress: the amplifier would be asked the same forever
    next = BuildRequest();
}

// The block count is rounded up: if a block held 300 coefficients, 1000 would need (1000 + 299) /
// 300 = 4. It is computed from the parameter, so m_blocks must be initialised before
// m_coefficients takes the vector by move; the order of declaration in the class decides that. The
// queue key is the same as for get_fir and does not contain the channel.
set_fir::set_fir(uint32_t channel, bool enable, std::vector<float> coefficients)
    : DeviceCommand(kKeyFir),
      m_channel(channel),
      m_blocks(
          static_cast<uint32_t>((coefficients.size() + kFirBlockCoefficients - 1) / kFirBlockCoefficients)),
      m_enable(enable),
      m_coefficients(std::move(coefficients))
{
    m_replyTimeoutMs = 1000;
    m_keep = true;
}

// The step runs from -1 for the start request over the blocks, 0 to m_blocks - 1, to m_blocks for
// the finish. The position is moved on in HandleReply only, so building the same step again gives
// the same packet.
PacketPtr set_fir::BuildRequest()
{
    // Tested first, so that an empty filter skips the start request and the blocks and sends just
    // the finish with its bypass byte.
    if (m_step == static_cast<int>(m_blocks) || m_coefficients.empty()) {
        m_finishSent = true;
        m_last = 0;
        PacketPtr p = MakeRequest(Group(kCmdFirFinish), Id(kCmdFirFinish), kNoInstance, 8);
        StoreU32(p->data() + 60, m_channel);
        // The packet carries bypass, the opposite of m_enable.
        p->at(64) = m_enable ? 0 : 1;
        return p;
    }
    if (m_step == -1) {
        PacketPtr p = MakeRequest(Group(kCmdFirStart), Id(kCmdFirStart), kNoInstance, 8);
        StoreU32(p->data() + 60, m_channel);
        StoreU32(p->data() + 64, static_cast<uint32_t>(m_coefficients.size()));
        return p;
    }
    const size_t total = m_coefficients.size();
    const uint32_t count =
        m_start < total ? static_cast<uint32_t>(std::min<size_t>(total - m_start, kFirBlockCoefficients)) : 0;
    // The packet has the full block size even when the last block holds fewer coefficients; the
    // count at offset 8 tells how many are meant.
    PacketPtr p = MakeRequest(Group(kCmdFirBlock), Id(kCmdFirBlock), kNoInstance, kFirBlockPacketSize - 60);
    uint8_t* a = p->data() + 60;
    StoreU32(a, m_channel);
    StoreU32(a + 4, m_start);
    StoreU32(a + 8, count);
    for (uint32_t i = 0; i < count; ++i)
        StoreF32(a + 12 + 4 * i, m_coefficients[m_start + i]);
    // Remembered for HandleReply, which moves the start on by this many once the block is
    // accepted.
    m_last = count;
    return p;
}

wxString set_fir::Describe() const
{
    if (m_finishSent || m_step == static_cast<int>(m_blocks) || m_coefficients.empty())
        return wxString::Format("Finish FIR config for channel %d, bypass %d",
                                static_cast<int>(m_channel + 1), m_enable ? 0 : 1);
    if (m_step == -1)
        return wxString::Format("Start FIR config for channel %d", static_cast<int>(m_channel + 1));
    return wxString::Format("Sending FIR #%d, block #%d with %d source coefficients",
                            static_cast<int>(m_channel + 1), m_step, static_cast<int>(m_last));
}

// An accepted step leads to the next. A failure ends the chain without a finish request, and the
// answer to the finish request ends it normally.
void set_fir::HandleReply(const Reply* reply, int status, PacketPtr& next)
{
    if (!Succeeded(reply, status) || m_finishSent)
        return;
    ++m_step;
    // The start request does not set m_last, which has to be 0 at that point for the first block
    // to begin at 0. If blocks held 300 of 1000 coefficients, they would start at 0, 300, 600 and
    // 900, the last with 100.
    m_start += m_last;
    next = BuildRequest();
}

}  // namespace IComm
