// How the POSIX adapter list tells wired and wireless adapters from the
// others, from the kernel's description of each network interface below
// /sys/class/net. Linux only; used by netadapters_posix.cpp and its tests.
#pragma once

#include "platform/netadapters.h"

#include <string>

namespace platform {

// The type of interface `name` as described below `classNetDir` (the
// system's is "/sys/class/net"):
// - Wireless: it has a "wireless" or "phy80211" entry;
// - Ethernet: an Ethernet link (type 1) of a network card (a "device"
//   entry), or a bridge, a bond or a VLAN (its "uevent" DEVTYPE) over such
//   an adapter, directly or through further bridges, bonds or VLANs (its
//   "lower_<name>" entries): the wired network of a PC is often one of
//   these;
// - a bridge, bond or VLAN over wireless adapters only: Wireless;
// - anything else: Other (loopback, tunnels, virtual Ethernet pairs, and
//   the bridges of virtual machines and containers, which join only such
//   virtual links).
AdapterType SysfsAdapterType(const std::string& classNetDir, const std::string& name);

}  // namespace platform
