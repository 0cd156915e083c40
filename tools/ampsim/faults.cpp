/*
 * Decides, from the faults set, what happens to a request and to its reply, and spends the faults
 * that are counted. NextReply gives the fate of one reply, and Damage applies the size and length
 * parts of it to the finished packet; dropping, delaying and shifting the sequence number are left
 * to the caller. While replies are held, Hold collects them until Release hands them over.
 */
#include "tools/ampsim/faults.h"

namespace ampsim {

using namespace IComm;

bool FaultInjector::ForcedStatus(uint32_t code, uint32_t& status)
{
    auto it = m_faults.statusByCode.find(code);
    if (it != m_faults.statusByCode.end()) {
        status = it->second;
        return true;
    }
    auto once = m_faults.statusesByCode.find(code);
    // A list used up stays in the map empty, so front() needs this test.
    if (once != m_faults.statusesByCode.end() && !once->second.empty()) {
        status = once->second.front();
        once->second.erase(once->second.begin());
        return true;
    }
    return false;
}

FaultInjector::ReplyFate FaultInjector::NextReply()
{
    ReplyFate fate;
    if (m_faults.silent) {
        fate.dropped = true;
        return fate;
    }
    // Returning here leaves the other counts alone: with one drop and one delay set, the first
    // reply is dropped and the second delayed.
    if (m_faults.dropReplies > 0) {
        --m_faults.dropReplies;
        fate.dropped = true;
        return fate;
    }
    if (m_faults.wrongSequenceReplies > 0) {
        --m_faults.wrongSequenceReplies;
        fate.sequenceShift = 0x10000;
    }
    if (m_faults.delayedReplies != 0) {
        // A negative count is never lowered, so -1 delays replies without end.
        if (m_faults.delayedReplies > 0)
            --m_faults.delayedReplies;
        fate.delayMs = m_faults.replyDelayMs;
    }
    fate.oversize = m_faults.oversizeReplies;
    fate.lyingLength = m_faults.lyingReplyLength;
    return fate;
}

void FaultInjector::Damage(Packet& reply, const ReplyFate& fate, size_t dataLength)
{
    if (fate.oversize)
        reply.resize(kMaxDatagram + 500, 0);
    if (fate.lyingLength)
        StoreU32(&reply[kReplyDataLengthOffset], static_cast<uint32_t>(dataLength + 100));
}

bool FaultInjector::Hold(Packet& reply, const boost::asio::ip::udp::endpoint& to)
{
    if (!m_faults.holdReplies)
        return false;
    m_heldReplies.emplace_back(std::move(reply), to);
    return true;
}

std::vector<std::pair<Packet, boost::asio::ip::udp::endpoint>> FaultInjector::Release()
{
    m_faults.holdReplies = false;
    std::vector<std::pair<Packet, boost::asio::ip::udp::endpoint>> held;
    held.swap(m_heldReplies);
    return held;
}

void FaultInjector::DamageBeacon(Packet& beacon, size_t recordsLength) const
{
    if (m_faults.lyingBeaconLength)
        StoreU32(&beacon[kBeaconRecordsLengthOffset], static_cast<uint32_t>(recordsLength + 64));
}

}  // namespace ampsim
