/*
 * Builds the adapter list from getifaddrs and completes each entry from sysfs, the routing table
 * and DHCP lease files. ListNetAdapters drives the rest: the first entry of a name creates the
 * adapter with its type, hardware address, gateway and DHCP flag, and later entries of that name
 * can only supply its IPv4 address and mask. Details that cannot be read mostly fall back to
 * defaults, so one missing file does not drop an adapter.
 */
#include "platform/netadapters.h"
#include "platform/netadapters_sysfs.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

namespace platform {

namespace {

std::string Dotted(const sockaddr* sa)
{
    if (!sa || sa->sa_family != AF_INET)
        return "0.0.0.0";
    char text[INET_ADDRSTRLEN] = {};
    const auto* in = reinterpret_cast<const sockaddr_in*>(sa);
    if (!inet_ntop(AF_INET, &in->sin_addr, text, sizeof text))
        return "0.0.0.0";
    return text;
}

// A file that cannot be opened gives an empty line, which the callers treat as no match or no
// value.
std::string ReadLine(const std::string& path)
{
    std::ifstream in(path);
    std::string line;
    std::getline(in, line);
    return line;
}

bool Exists(const std::string& path)
{
    struct stat st;
    return ::stat(path.c_str(), &st) == 0;
}

// Bridges and bonds show by their own sysfs entries or by DEVTYPE; a VLAN is recognised by DEVTYPE
// alone.
bool IsAggregate(const std::string& base)
{
    if (Exists(base + "/bridge") || Exists(base + "/bonding"))
        return true;
    std::ifstream in(base + "/uevent");
    std::string line;
    while (std::getline(in, line))
        if (line == "DEVTYPE=bridge" || line == "DEVTYPE=bond" || line == "DEVTYPE=vlan")
            return true;
    return false;
}

// Kernel link types: ARPHRD_ETHER is 1. `depth` bounds the walk down
// through stacked bridges, bonds and VLANs.
AdapterType TypeBelow(const std::string& dir, const std::string& name, int depth)
{
    const std::string base = dir + "/" + name;
    if (Exists(base + "/wireless") || Exists(base + "/phy80211"))
        return AdapterType::Wireless;
    if (ReadLine(base + "/type") != "1")
        return AdapterType::Other;
    // Tested before the stacked kinds, so a link with a hardware device behind it is settled
    // without looking below it.
    if (Exists(base + "/device"))
        return AdapterType::Ethernet;
    // The starting interface has depth 0. A card four links down is still recognised, but a bridge
    // at that depth is not opened any further.
    if (depth >= 4 || !IsAggregate(base))
        return AdapterType::Other;  // veth, tap, dummy...
    // A bridge, bond or VLAN is what the links below it are.
    AdapterType found = AdapterType::Other;
    // Errors end the walk quietly, and whatever was found until then is the answer.
    std::error_code ec;
    for (std::filesystem::directory_iterator it(base, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string entryName = it->path().filename().string();
        if (entryName.rfind("lower_", 0) != 0)
            continue;
        // Cuts off the six characters of "lower_": "lower_eth0" leads to "eth0", which is looked
        // up in the class folder again, not below this link.
        const AdapterType lower = TypeBelow(dir, entryName.substr(6), depth + 1);
        // Wired wins at once, while wireless is only remembered, because a later lower link may
        // still be wired. The result thus does not depend on the folder's order.
        if (lower == AdapterType::Ethernet)
            return lower;
        if (lower == AdapterType::Wireless)
            found = lower;
    }
    return found;
}

}  // namespace

AdapterType SysfsAdapterType(const std::string& classNetDir, const std::string& name)
{
    return TypeBelow(classNetDir, name, 0);
}

namespace {

AdapterType TypeOf(const std::string& name)
{
    return SysfsAdapterType("/sys/class/net", name);
}

std::vector<uint8_t> HardwareAddressOf(const std::string& name)
{
    std::vector<uint8_t> bytes;
    std::istringstream in(ReadLine("/sys/class/net/" + name + "/address"));
    std::string part;
    while (std::getline(in, part, ':')) {
        // One malformed part discards the whole address, so a partial one is never returned.
        if (part.empty() || part.size() > 2)
            return {};
        bytes.push_back(static_cast<uint8_t>(std::stoul(part, nullptr, 16)));
    }
    return bytes;
}

// Default gateways from the kernel's routing table, by interface.
std::map<std::string, std::string> Gateways()
{
    std::map<std::string, std::string> out;
    std::ifstream in("/proc/net/route");
    std::string line;
    std::getline(in, line);  // column titles
    while (std::getline(in, line)) {
        std::istringstream row(line);
        std::string iface, dest, gateway;
        // An all-zero destination is the default route. The first such row of an interface wins,
        // and later ones are skipped.
        if (!(row >> iface >> dest >> gateway) || dest != "00000000" || out.count(iface))
            continue;
        // The table shows the address word as a host integer. On a little-endian machine 0101A8C0
        // is stored as the bytes C0 A8 01 01, which reads 192.168.1.1.
        in_addr addr{};
        addr.s_addr = static_cast<in_addr_t>(std::stoul(gateway, nullptr, 16));  // already network order
        char text[INET_ADDRSTRLEN] = {};
        if (inet_ntop(AF_INET, &addr, text, sizeof text))
            out[iface] = text;
    }
    return out;
}

// An adapter counts as DHCP-configured when a DHCP client keeps a lease
// for it in one of the usual places.
bool HasDhcpLease(const std::string& name)
{
    const char* candidates[] = {"/run/systemd/netif/leases/", "/var/lib/dhcp/dhclient.",
                                "/var/lib/dhclient/dhclient-"};
    if (Exists(std::string(candidates[1]) + name + ".leases") ||
        Exists(std::string(candidates[2]) + name + ".leases"))
        return true;
    // The first candidate folder names its leases by interface index, not by name: index 2 means a
    // file called "2". An empty index must be ruled out, or the folder itself would be taken for a
    // lease.
    const std::string index = ReadLine("/sys/class/net/" + name + "/ifindex");
    return !index.empty() && Exists(std::string(candidates[0]) + index);
}

}  // namespace

AdapterListResult ListNetAdapters(std::vector<NetAdapter>& out)
{
    out.clear();
    ifaddrs* list = nullptr;
    if (::getifaddrs(&list) != 0)
        return AdapterListResult::NotSupported;
    const auto gateways = Gateways();
    // getifaddrs gives one entry per address, so a name can come up several times. The map holds
    // positions, not pointers, because push_back may move the adapters.
    std::map<std::string, size_t> byName;
    for (const ifaddrs* it = list; it; it = it->ifa_next) {
        if (!it->ifa_name)
            continue;
        const std::string name = it->ifa_name;
        auto found = byName.find(name);
        if (found == byName.end()) {
            NetAdapter a;
            a.name = name;
            a.description = name;
            a.loopback = (it->ifa_flags & IFF_LOOPBACK) != 0;
            a.type = a.loopback ? AdapterType::Other : TypeOf(name);
            a.hardwareAddress = HardwareAddressOf(name);
            const auto gw = gateways.find(name);
            if (gw != gateways.end())
                a.gateway = gw->second;
            a.dhcp = HasDhcpLease(name);
            // The size before push_back is the position the new adapter is about to take.
            found = byName.emplace(name, out.size()).first;
            out.push_back(std::move(a));
        }
        NetAdapter& a = out[found->second];
        // The first IPv4 address of the adapter wins.
        if (it->ifa_addr && it->ifa_addr->sa_family == AF_INET && a.ipAddress == "0.0.0.0") {
            // Address and mask come from the same entry, so they belong together.
            a.ipAddress = Dotted(it->ifa_addr);
            a.subnetMask = Dotted(it->ifa_netmask);
        }
    }
    ::freeifaddrs(list);
    return out.empty() ? AdapterListResult::NoData : AdapterListResult::Ok;
}

}  // namespace platform
