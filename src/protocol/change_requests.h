// The requests that carry one change of the object tree to one amplifier.
//
// A change is known by the leader id of its property (the id of the lowest
// channel ganged with the changed one, or the property's own id), the first
// id of its per-channel block and the channels that must receive it. The
// table here turns that into set-property requests: single values, or the
// whole parameter block of the function, read from the device's own part of
// the tree at the dispatch's access level. Every value is read before
// anything is built: when one cannot be read, nothing at all is sent for the
// change and an error is logged (a block with zeros in it could bypass a
// function on the amplifier).
#pragma once

#include "protocol/command.h"
#include "protocol/setproperty.h"
#include "gum/path.h"

#include <cstdint>
#include <functional>
#include <vector>

namespace IComm {

class Peer;

// Fills the 72-byte access block of a device from its element; false when
// it cannot be made.
using DeviceAccessBlockReader = std::function<bool(const gum::Path& deviceElement, Block& block)>;
// Has the access block of a device element sent later, once, holding the
// state the tree has then (many flags changed together send one block).
using DeviceAccessBlockDeferral = std::function<void(const gum::Path& deviceElement)>;

struct ChangeRequestInput {
    uint32_t leader = 0;      // leader id L
    uint32_t first = 0;       // first id F of the block (L itself outside blocks)
    uint32_t targetMask = 0;  // channels c (bits) that receive the change, key F + c
    // The changed property on this device (resolved, with property name):
    // the values are read at its element and around it.
    gum::Path changed;
    int32_t level = 6;  // access level of the reads
    // For the security flags (id 0x3000); null for none. With a deferral
    // the block is not built here but left to it.
    const DeviceAccessBlockReader* deviceAccessBlock = nullptr;
    const DeviceAccessBlockDeferral* deferDeviceAccess = nullptr;
};

enum class ChangeRequestResult {
    Built,          // `out` holds the requests, in the order they must be queued
    NothingToSend,  // the id carries nothing, or this firmware lacks the setting
    Unreadable,     // a value could not be read: nothing is sent (logged)
};

// Builds the requests for one device. Gang group words also update the
// device's own gang state (before their request is built). `out` is left
// empty unless the result is Built.
ChangeRequestResult BuildChangeRequests(Peer& device, const ChangeRequestInput& input,
                                        std::vector<CommandPtr>& out);

// The id under which a firmware reports output delays and driver
// alignments: from 1.5 on they have ids of their own; older firmware keeps
// the combined pseudo ids.
uint32_t FirmwareId(uint32_t id, uint32_t firmwareVersion);

// Whether an id is one of the mix matrix's pseudo ids.
inline bool IsMixId(uint32_t id)
{
    return id >= 0x10000000 && id <= 0x10000007;
}

}  // namespace IComm
