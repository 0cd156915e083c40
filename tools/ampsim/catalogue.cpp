// The simulated amplifier's settings and FIR filter requests: network
// configuration, clock, SNMP trap host, and the FIR filter load (start,
// blocks, finish) and read (information, blocks). What arrives is kept in
// the catalogue log.
#include "tools/ampsim/sim.h"

#include "protocol/command.h"

#include <algorithm>

namespace ampsim {

using namespace IComm;

namespace {

// The codes OnCatalogueRequest answers; for any other code it returns false and leaves status and
// reply as they were.
enum : uint32_t {
    kCmdSetNetwork = 0x01000003,
    kCmdSetDateTime = 0x01000006,
    kCmdSetSnmpHost = 0x03000001,
    kCmdFirStart = 0x80000001,
    kCmdFirBlock = 0x80000002,
    kCmdFirFinish = 0x80000003,
    kCmdFirInfo = 0x80000004,
    kCmdFirRead = 0x80000005,
};

constexpr uint32_t kMaxFirTaps = 65536;
constexpr uint32_t kFirChannels = 8;

}  // namespace

// The copy is made under the mutex, so the caller can go through it while new requests add to the
// log.
CatalogueLog Amplifier::Catalogue() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_catalogue;
}

// Stores a set directly, with no entry in firRequests. A load already begun in m_firLoad stays and
// replaces these coefficients when it is finished.
void Amplifier::SetFir(uint32_t channel, const std::vector<float>& coefficients, bool bypass)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_catalogue.fir[channel] = {coefficients, bypass};
}

// True means the code belongs here, even if the request was refused; the refusal is told by
// status, which is written only then.
bool Amplifier::OnCatalogueRequest(const Request& req, uint32_t& status, std::vector<uint8_t>& reply)
{
    const uint8_t* a = req.args;
    const uint32_t n = req.argLength;
    // Sets a minimum, so longer arguments pass. On a failure the case still returns true, with the
    // status set and nothing logged.
    auto need = [&](uint32_t bytes) {
        if (n >= bytes)
            return true;
        status = kDeviceBadArgCount;
        return false;
    };
    std::lock_guard<std::mutex> lock(m_mutex);
    CatalogueLog& log = m_catalogue;
    switch (req.code) {
    case kCmdSetNetwork:
        // Bytes 6 and 7 are skipped: the port takes bytes 4 and 5, and the next field starts at 8.
        if (need(20)) {
            NetworkReceived net;
            net.address = LoadIPv4(a);
            net.commandPort = LoadU16(a + 4);
            net.autoIp = LoadU32(a + 8) != 0;
            net.subnetMask = LoadIPv4(a + 12);
            net.gateway = LoadIPv4(a + 16);
            log.networks.push_back(net);
        }
        return true;
    case kCmdSetDateTime:
        if (need(12)) {
            std::array<uint16_t, 6> t{};
            for (int i = 0; i < 6; ++i)
                t[i] = LoadU16(a + 2 * i);
            log.dateTimes.push_back(t);
        }
        return true;
    case kCmdSetSnmpHost:
        if (need(4))
            log.snmpHosts.push_back(LoadIPv4(a));
        return true;
    case kCmdFirStart:
        if (need(8)) {
            const uint32_t channel = LoadU32(a), total = LoadU32(a + 4);
            // Refused before anything changes, so a load already running on the channel survives a
            // bad start.
            if (channel >= kFirChannels || total > kMaxFirTaps) {
                status = kDeviceBadArgValue;
                return true;
            }
            // A new start discards the channel's earlier load, and taps no block fills stay zero.
            // The stored set is untouched until the finish.
            m_firLoad[channel].assign(total, 0.0f);
            log.firRequests.push_back({req.code, channel, total, 0});
        }
        return true;
    case kCmdFirBlock:
        if (need(12)) {
            const uint32_t channel = LoadU32(a), start = LoadU32(a + 4), count = LoadU32(a + 8);
            auto it = m_firLoad.find(channel);
            // The missing load must be ruled out first, as the last test reads it->second. The
            // sums are 64-bit so that a start near the top of the range cannot wrap past the size
            // check. With 300 taps, start 256 takes a count of 44 (188 argument bytes) but not 45.
            if (it == m_firLoad.end() || count > 256 || n < 12 + 4ull * count ||
                uint64_t(start) + count > it->second.size()) {
                status = kDeviceBadArgValue;
                return true;
            }
            for (uint32_t i = 0; i < count; ++i)
                it->second[start + i] = LoadF32(a + 12 + 4 * i);
            log.firRequests.push_back({req.code, channel, start, count});
        }
        return true;
    case kCmdFirFinish:
        if (need(5)) {
            const uint32_t channel = LoadU32(a);
            if (channel >= kFirChannels) {
                status = kDeviceBadArgValue;
                return true;
            }
            // A finish after a load puts the loaded set in place; a finish
            // alone (switching the filter on or off) keeps the set there.
            auto it = m_firLoad.find(channel);
            FirStored& stored = log.fir[channel];
            if (it != m_firLoad.end())
                stored.coefficients = it->second;
            stored.bypass = a[4] != 0;
            // Without the load, later blocks are refused until a new start.
            if (it != m_firLoad.end())
                m_firLoad.erase(it);
            log.firRequests.push_back({req.code, channel, a[4], 0});
        }
        return true;
    case kCmdFirInfo:
        if (need(4)) {
            const uint32_t channel = LoadU32(a);
            const FirStored& stored = log.fir[channel];
            reply.assign(12, 0);
            StoreU32(&reply[0], channel);
            StoreU32(&reply[4], static_cast<uint32_t>(stored.coefficients.size()));
            reply[8] = stored.bypass ? 1 : 0;
            log.firRequests.push_back({req.code, channel, 0, 0});
        }
        return true;
    case kCmdFirRead:
        if (need(12)) {
            const uint32_t channel = LoadU32(a), start = LoadU32(a + 4), count = LoadU32(a + 8);
            const std::vector<float>& c = log.fir[channel].coefficients;
            // Short filters are addressed from 512 on.
            const uint32_t base = c.size() <= 512 ? 512 : 0;
            // Logged before the check, so refused reads show up too.
            log.firRequests.push_back({req.code, channel, start, count});
            // With 300 taps the base is 512: start 768 and count 44 read c[256] to c[299], and
            // start 0 is refused. Testing start < base first keeps the subtraction from wrapping.
            if (start < base || uint64_t(start - base) + count > c.size() || count > 256) {
                status = kDeviceBadArgValue;
                return true;
            }
            reply.assign(12 + 4 * count, 0);
            StoreU32(&reply[0], channel);
            StoreU32(&reply[4], start);
            StoreU32(&reply[8], count);
            for (uint32_t i = 0; i < count; ++i)
                StoreF32(&reply[12 + 4 * i], c[start - base + i]);
        }
        return true;
    default: return false;
    }
}

}  // namespace ampsim
