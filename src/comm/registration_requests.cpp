/*
 * Builds the requests that read a device's firmware versions and settings, and supplies the
 * property id tables for registration. Each command makes a get-property packet, and its
 * HandleReply turns the answer into a tree write that is posted to the results queue. The firmware
 * command also asks for its own follow-up: it keeps the current component between replies and
 * hands back the next request until the list ends. TableFor picks an id table by model and
 * firmware generation.
 */
#include "comm/registration_requests.h"

#include "comm/device.h"
#include "comm/treewrite.h"
#include "gum/utils.h"

#include <initializer_list>
#include <utility>

namespace IComm {
namespace registration {

// This array and the names below share one index, which is also m_component. Entry 0 must stay the
// ARM, because its version decides whether the others are asked.
const uint32_t kFirmwareComponentIds[5] = {0, 0x1003, 0x1004, 0x1005, 0x1006};
const char* const kFirmwareComponentNames[5] = {"ARM", "DSP 0", "DSP 1", "FPGA", "Front"};

namespace {

constexpr uint8_t kGroupProperty = 2;
constexpr uint32_t kGetProperty = 3;
constexpr uint32_t kSetProperty = 2;
constexpr uint8_t kGroupRegister = 8;
constexpr uint32_t kRegister = 1;
constexpr uint8_t kGroupDevice = 1;
constexpr uint32_t kHeartbeat = 5;
constexpr uint32_t kDataChangePeriodId = 29;
// Clears the top bit before versions are compared; with it set, a version would count as newer
// than every limit.
constexpr uint32_t kFirmwareMask = 0x7FFFFFFF;

using Range = std::pair<uint32_t, uint32_t>;

// Both ends of a range are included, and the order of the list is kept: {0x2060, 0x2061} gives two
// ids. A range must not end at 0xFFFFFFFF, as the counter would wrap to 0 and the loop never end.
std::vector<uint32_t> Expand(std::initializer_list<Range> ranges)
{
    std::vector<uint32_t> ids;
    for (const Range& r : ranges)
        for (uint32_t id = r.first; id <= r.second; ++id)
            ids.push_back(id);
    return ids;
}

Range One(uint32_t id) { return {id, id}; }

// A get-property request for one id: instance 0, or 255 for firmware.
PacketPtr GetPropertyRequest(const DeviceCommand& c, uint32_t id, uint8_t instance)
{
    // The 4 bytes after the header carry the property id.
    PacketPtr p = c.MakeRequest(kGroupProperty, kGetProperty, instance, 4);
    StoreU32(p->data() + kRequestHeaderSize, id);
    return p;
}

// The value of a get-property reply: the length at 60 and the bytes from
// 64, bounded by what arrived. Null when there is none.
const uint8_t* ReplyValue(const Reply& reply, uint32_t need)
{
    // A 4-byte value needs at least 68 bytes. The pointer leads into the reply itself and is valid
    // only as long as the reply is.
    if (reply.Size() < kReplyValueOffset + need)
        return nullptr;
    return reply.Bytes() + kReplyValueOffset;
}

}  // namespace

wxString FirmwareVersionText(uint32_t v)
{
    if (v == 0x02040000)
        v = 0x02040100;
    return wxString::Format("%d.%d.%d.%d", int(v >> 24 & 0xFF), int(v >> 16 & 0xFF),
                            int(v >> 8 & 0xFF), int(v & 0xFF));
}

const std::vector<uint32_t>& EarlyTable2x6()
{
    static const std::vector<uint32_t> t = Expand({
        {0x20D2, 0x20D3}, {0x20DE, 0x20E3}, {0x20D6, 0x20D7}, {0x20DA, 0x20DB}, One(0x20B2),
        {0x2060, 0x2061}, {0x2064, 0x2065}, {0x2074, 0x2079}, {0x2068, 0x206D}, {0x20BE, 0x20BF},
        {0x20C2, 0x20C7}, {0x20A6, 0x20A7}, {0x20AA, 0x20AF}, One(0x20A5), {0x208D, 0x208E},
        {0x2091, 0x2092}, {0x2095, 0x209A}, {0x209D, 0x20A2}, {0x1000, 0x1001}, One(0x207E),
        One(0x001E), One(0x208B), {0x207C, 0x207D}, One(0x204D), One(0x205A), {0x204F, 0x2051},
        {0x2054, 0x2056}, One(0x2053), {0x2057, 0x2059}, One(0x0002), {0x207F, 0x2080},
        {0x2083, 0x2088}});
    return t;
}

const std::vector<uint32_t>& LateTable2x6()
{
    static const std::vector<uint32_t> t = Expand({
        {0x20D2, 0x20D3}, {0x20D6, 0x20D7}, {0x20DE, 0x20E3}, One(0x20B2), {0x2060, 0x2061},
        {0x2064, 0x2065}, {0x2074, 0x2079}, {0x2068, 0x206D}, {0x20BE, 0x20BF}, {0x20C2, 0x20C7},
        {0x20A6, 0x20A7}, {0x20AA, 0x20AF}, {0x215B, 0x2160}, One(0x20A5), {0x208D, 0x208E},
        {0x2091, 0x2092}, {0x2095, 0x209A}, {0x209D, 0x20A2}, {0x1000, 0x1001}, One(0x207E),
        One(0x2163), One(0x001E), One(0x208B), {0x207C, 0x207D}, One(0x204D), One(0x205A),
        {0x204F, 0x2051}, {0x2054, 0x2056}, One(0x2053), {0x2057, 0x2059}, One(0x0002),
        {0x207F, 0x2080}, {0x2083, 0x2088}, One(0x0003), {0x3000, 0x3004}});
    return t;
}

// The last entry must stay last, because TableFor drops it for model 2 by shortening the count.
const std::vector<uint32_t>& EarlyTable4x8()
{
    static const std::vector<uint32_t> t = Expand({
        {0x20D2, 0x20D5}, {0x20DE, 0x20E5}, {0x20D6, 0x20DD}, One(0x20B2), {0x2060, 0x2067},
        {0x2074, 0x207B}, {0x2068, 0x206F}, {0x20BE, 0x20C9}, {0x20A6, 0x20B1}, One(0x20A5),
        {0x208D, 0x20A4}, {0x1000, 0x1001}, One(0x001E), One(0x208B), {0x207C, 0x207D},
        {0x204D, 0x204E}, {0x205A, 0x205B}, {0x204F, 0x2052}, {0x2054, 0x2056}, One(0x2053),
        {0x2057, 0x2059}, One(0x0002), {0x207F, 0x208A}, One(0x207E)});
    return t;
}

// The last two entries must stay at the end, as TableFor cuts them off for model 2.
const std::vector<uint32_t>& LateTable4x8()
{
    static const std::vector<uint32_t> t = Expand({
        {0x20D2, 0x20D9}, {0x20DE, 0x20E5}, One(0x20B2), {0x2060, 0x2067}, {0x2074, 0x207B},
        {0x2068, 0x206F}, {0x20BE, 0x20C9}, {0x20A6, 0x20B1}, {0x215B, 0x2162}, One(0x20A5),
        {0x208D, 0x20A4}, {0x1000, 0x1001}, One(0x001E), One(0x208B), {0x207C, 0x207D},
        {0x204D, 0x204E}, {0x205A, 0x205B}, {0x204F, 0x2052}, {0x2054, 0x2056}, One(0x2053),
        {0x2057, 0x2059}, One(0x0002), {0x207F, 0x208A}, One(0x0003), {0x3000, 0x3004},
        One(0x207E), One(0x2163)});
    return t;
}

const std::vector<uint32_t>& WildcardTable()
{
    static const std::vector<uint32_t> t{0xFFFFFFFF};
    return t;
}

// Returns a pointer to a static table and the number of ids to use from it, which may be less than
// the table's size. An unknown model gets an empty result. Generation 9 and up, and models 3 to 5
// in any generation, get the single wildcard id.
Table TableFor(int model, uint8_t generation)
{
    const std::vector<uint32_t>& wild = WildcardTable();
    if (model < 0 || model > 5)
        return {};
    if (generation >= 9 || model >= 3)
        return {&wild, wild.size()};
    // Generations up to 6 use the early tables; 7 and 8 are left for the late ones.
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

// Models 0, 4 and 5 have 4 groups; any other number, known or not, gives 6.
int GangGroupCount(int model) { return model == 0 || model == 4 || model == 5 ? 4 : 6; }

gum::Path PostingCommand::At(const char* element, const char* property) const
{
    return m_devicePath + gum::Path(element, property);
}

// ---------------------------------------------------------------- firmware

get_firmware_version::get_firmware_version(FunctorQueue* results, const gum::Path& devicePath)
    : PostingCommand(kKeyFirmwareVersion, results, devicePath)
{
}

PacketPtr get_firmware_version::BuildRequest()
{
    return GetPropertyRequest(*this, kFirmwareComponentIds[m_component], kNoInstance);
}

// Handles one component per reply. The chain goes on only if next is set, so each early return
// ends it.
void get_firmware_version::HandleReply(const Reply* reply, int status, PacketPtr& next)
{
    const uint8_t* value = nullptr;
    if (Succeeded(reply, status) && reply->DataLength() != 0)
        value = ReplyValue(*reply, 4);
    if (!value) {
        // An ignored request or a timeout says nothing about the version, so the device and the
        // tree keep what they have. Other failures, and a success without a value, reset both.
        if (status == kCommIgnored || status == kCommReplyTimeout)
            return;
        if (Device* d = GetDevice()) {
            d->SetFirmwareVersion(0);
            d->SetFirmware13(false);
        }
        Post(MakeTreeWrite(At("About/Version", "ARM"), wxString("-"), TreeWriteMode::Force));
        return;
    }
    const uint32_t v = LoadU32(value);
    Post(MakeTreeWrite(At("About/Version", kFirmwareComponentNames[m_component]),
                       FirmwareVersionText(v), TreeWriteMode::Force));
    if (m_component == 0) {
        // Makes the same replacement as FirmwareVersionText, so the number kept in the device
        // agrees with the text in the tree.
        const uint32_t stored = v == 0x02040000 ? 0x02040100 : v;
        const uint32_t masked = stored & kFirmwareMask;
        if (Device* d = GetDevice()) {
            d->SetFirmwareVersion(stored);
            d->SetFirmware13(masked > 0x0102FFFF);
        }
        Post(MakeTreeWrite(At("About", "Advanced ganging"), masked > 0x01030102,
                           TreeWriteMode::Force));
        if (masked < 0x01050000) {
            for (int i = 1; i < 5; ++i)
                Post(MakeTreeWrite(At("About/Version", kFirmwareComponentNames[i]),
                                   wxString("0.0.0.0"), TreeWriteMode::Force));
            return;
        }
    }
    // After component 4 the index is 5, past both arrays, so no further request may be built.
    if (++m_component <= 4)
        next = BuildRequest();
}

// ---------------------------------------------------------------- settings

namespace {
// Gives the key under which the command is filed, as opposed to SettingId, which gives the
// property number sent to the device. Only for Float are the two the same, namely the caller's id.
uint32_t SettingKey(get_setting::Kind kind, uint32_t id)
{
    switch (kind) {
    case get_setting::Kind::Mac: return kKeyMacAddress;
    case get_setting::Kind::SubnetMask: return kKeyIpMask;
    case get_setting::Kind::AutoIp: return kKeyAutoIp;
    case get_setting::Kind::Gateway: return kKeyGateway;
    case get_setting::Kind::Float: break;
    }
    return id;
}

uint32_t SettingId(get_setting::Kind kind, uint32_t id)
{
    switch (kind) {
    case get_setting::Kind::Mac: return 6;
    case get_setting::Kind::SubnetMask: return 8;
    case get_setting::Kind::AutoIp: return 9;
    case get_setting::Kind::Gateway: return 10;
    case get_setting::Kind::Float: break;
    }
    return id;
}
}  // namespace

// propertyId matters only for Float; the other kinds replace it with their fixed numbers.
get_setting::get_setting(Kind kind, FunctorQueue* results, const gum::Path& devicePath,
                         const gum::Path& target, uint32_t propertyId)
    : PostingCommand(SettingKey(kind, propertyId), results, devicePath),
      m_kind(kind),
      m_target(target),
      m_id(SettingId(kind, propertyId))
{
}

PacketPtr get_setting::BuildRequest() { return GetPropertyRequest(*this, m_id, 0); }

wxString get_setting::Describe() const
{
    switch (m_kind) {
    case Kind::Mac: return "Get mac address";
    case Kind::SubnetMask: return "Get ip mask";
    case Kind::AutoIp: return "Get Auto-IP setting";
    case Kind::Gateway: return "Get gateway";
    case Kind::Float: break;
    }
    return wxString::Format("Get property #%u", m_id);
}

// A failed or short reply is treated differently by kind: the MAC address and Float leave the tree
// alone, mask and gateway write an empty text, and Auto-IP writes true.
void get_setting::HandleReply(const Reply* reply, int status, PacketPtr&)
{
    const bool ok = Succeeded(reply, status);
    switch (m_kind) {
    case Kind::Mac:
        // The address arrives with its last byte first: the bytes 01 02 03 04 05 06 are shown as
        // "06-05-04-03-02-01".
        if (const uint8_t* v = ok ? ReplyValue(*reply, 6) : nullptr)
            Post(MakeTreeWrite(m_target,
                               wxString::Format("%02X-%02X-%02X-%02X-%02X-%02X", v[5], v[4], v[3],
                                                v[2], v[1], v[0]),
                               TreeWriteMode::Force));
        break;
    case Kind::SubnetMask:
    case Kind::Gateway: {
        const uint8_t* v = ok ? ReplyValue(*reply, 4) : nullptr;
        Post(MakeTreeWrite(m_target, v ? FormatIPv4(LoadU32(v)) : wxString(), TreeWriteMode::Force));
        break;
    }
    case Kind::AutoIp: {
        // The switch is a 2-byte value, and anything but 0 means on.
        const uint8_t* v = ok ? ReplyValue(*reply, 2) : nullptr;
        Post(MakeTreeWrite(m_target, v ? LoadU16(v) != 0 : true, TreeWriteMode::Force));
        break;
    }
    case Kind::Float:
        if (const uint8_t* v = ok ? ReplyValue(*reply, 4) : nullptr)
            Post(MakeTreeWrite(m_target, LoadF32(v), TreeWriteMode::Force));
        break;
    }
}

}  // namespace registration
}  // namespace IComm
