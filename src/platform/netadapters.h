// The list of the PC's network adapters, as the start-up lists them into
// the object tree and the listener picks the ones it talks on.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace platform {

enum class AdapterType {
    Ethernet,  // wired
    Wireless,  // IEEE 802.11
    Other,     // loopback, PPP, tunnels, bridges of virtual machines...
};

struct NetAdapter {
    std::string name;  // the system's name of the adapter
    std::string description;
    AdapterType type = AdapterType::Other;
    std::vector<uint8_t> hardwareAddress;
    std::string ipAddress = "0.0.0.0";  // first IPv4 address, dotted text
    std::string subnetMask = "0.0.0.0";
    std::string gateway = "0.0.0.0";  // first default gateway through it
    bool dhcp = false;
    bool loopback = false;  // the host's own loopback interface
};

enum class AdapterListResult {
    Ok,
    NoData,        // the system has no adapter
    NotSupported,  // the system cannot list its adapters
};

// Lists the adapters in the system's order. On POSIX: getifaddrs for the
// names and IPv4 addresses, sysfs (/sys/class/net) for the type and the
// hardware address, the routing table for the gateway and the DHCP
// client's lease files for the DHCP flag.
AdapterListResult ListNetAdapters(std::vector<NetAdapter>& out);

// The hardware address as upper-case hexadecimal bytes joined by "-";
// empty for an address of length 0.
std::string FormatHardwareAddress(const std::vector<uint8_t>& bytes);

// Whether the program may talk to amplifiers through an adapter with this
// address text: false for no address ("0.0.0.0") and for "127.0.0.1".
bool IsCommAddress(const std::string& ipAddress);

}  // namespace platform
