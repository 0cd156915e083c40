// Fault injection of the simulated amplifier: the faults a test tells it to
// show, and what they do to the requests that come in and to the replies,
// beacons and reports that go out. The storage and preset conversations
// (storage.cpp) act on the faults of their own chunks themselves.
#pragma once

#include "protocol/packet.h"

#include <boost/asio/ip/udp.hpp>

#include <cstdint>
#include <map>
#include <utility>
#include <vector>

namespace ampsim {

struct Faults {
    int dropReplies = 0;           // the next N replies are not sent
    int wrongSequenceReplies = 0;  // the next N replies carry another sequence number
    int delayedReplies = 0;        // the next N replies (-1: all) are sent late
    uint32_t replyDelayMs = 0;
    std::map<uint32_t, uint32_t> statusByCode;  // device status per command code
    bool silent = false;                        // no beacons, replies or data changes
    bool oversizeReplies = false;               // replies longer than a receive buffer
    bool lyingReplyLength = false;              // data length field beyond the bytes sent
    bool lyingBeaconLength = false;             // records length beyond the bytes sent
    double requestLoss = 0.0;                   // share of requests lost on the way in
    double replyLoss = 0.0;                     // share of replies and reports lost on the way out
    // Device statuses for the next requests of a code, in order (then the
    // requests are handled again); such a request is not carried out.
    std::map<uint32_t, std::vector<uint32_t>> statusesByCode;
    uint32_t firmwareWrongEchoAtChunk = 0;  // the reply to that file chunk echoes the number before it
    // The largest update file the amplifier takes (0: its flash's 64 MiB): a
    // create request for a larger one is refused with "Bad argument value".
    uint32_t firmwareMaxFileBytes = 0;
    // The file chunk of that number, counted over the whole update from 1,
    // is refused with "Bad argument value" each time it comes.
    uint32_t firmwareRefuseChunk = 0;
    // When the file chunk of that number (counted as above) arrives the
    // amplifier stops answering altogether, as a controller that hangs:
    // no replies, beacons or reports until it is made to speak again.
    uint32_t firmwareSilentAtChunk = 0;
    uint32_t presetWrongCountAtChunk =
        0;  // the reply to that download chunk (1-based) repeats the count before it
    uint32_t presetErrorAtChunk = 0;           // that download chunk (1-based) is answered "Busy"
    uint32_t presetUploadWrongSumAtChunk = 0;  // the reply to that upload chunk (1-based) echoes a wrong sum
    int presetUploadRefusals = 0;  // the next N upload chunks are not taken (the reply asks for them again)
    // The configuration counter never moves: registrations and changes are
    // carried out, but the beacons keep announcing the same counter.
    bool fixedCounter = false;
    // Replies wait (requests are carried out) until ReleaseReplies: a reply
    // still on its way while the amplifier's next datagrams go out.
    bool holdReplies = false;
};

// The faults an amplifier shows, and the decisions they make. It keeps no
// lock of its own: the amplifier calls it under its mutex.
class FaultInjector {
public:
    // The faults as set; the storage and preset handlers read and count
    // down the faults of their own conversations here.
    Faults& Settings() { return m_faults; }
    const Faults& Settings() const { return m_faults; }

    // A request of `code` that parsed: true, with the status it is
    // answered with instead of being carried out, when a fault forces one
    // (a status for every request of the code first, then the next of the
    // code's statuses, which is used up).
    bool ForcedStatus(uint32_t code, uint32_t& status);

    // What the faults do to the next reply; the faults that last for a
    // number of replies are counted down.
    struct ReplyFate {
        bool dropped = false;        // not sent (also while silent)
        uint32_t sequenceShift = 0;  // added to the sequence number
        uint32_t delayMs = 0;        // 0: sent at once
        bool oversize = false;       // longer than a receive buffer
        bool lyingLength = false;    // data length beyond the bytes sent
    };
    ReplyFate NextReply();
    // The damage of a fate to the reply built for it (of `dataLength` data
    // bytes).
    static void Damage(IComm::Packet& reply, const ReplyFate& fate, size_t dataLength);

    // While replies are held: keeps the reply (moved from) and its
    // destination, and returns true.
    bool Hold(IComm::Packet& reply, const boost::asio::ip::udp::endpoint& to);
    // Ends holding; the replies held, in order.
    std::vector<std::pair<IComm::Packet, boost::asio::ip::udp::endpoint>> Release();

    bool Silent() const { return m_faults.silent; }
    // A configuration counter that never moves.
    bool FixedCounter() const { return m_faults.fixedCounter; }
    // The damage to a beacon built with `recordsLength` bytes of records.
    void DamageBeacon(IComm::Packet& beacon, size_t recordsLength) const;

private:
    Faults m_faults;
    std::vector<std::pair<IComm::Packet, boost::asio::ip::udp::endpoint>> m_heldReplies;
};

}  // namespace ampsim
