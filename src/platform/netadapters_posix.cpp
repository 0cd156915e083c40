#include "platform/netadapters.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sys/stat.h>

#include <cstdio>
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

// Kernel link types: ARPHRD_ETHER is 1; a wireless device has a
// "wireless" or "phy80211" entry beside it.
AdapterType TypeOf(const std::string& name)
{
    const std::string base = "/sys/class/net/" + name;
    if (Exists(base + "/wireless") || Exists(base + "/phy80211"))
        return AdapterType::Wireless;
    if (ReadLine(base + "/type") != "1")
        return AdapterType::Other;
    // Virtual Ethernet-like links (bridges, veth, tunnels) have no device.
    return Exists(base + "/device") ? AdapterType::Ethernet : AdapterType::Other;
}

std::vector<uint8_t> HardwareAddressOf(const std::string& name)
{
    std::vector<uint8_t> bytes;
    std::istringstream in(ReadLine("/sys/class/net/" + name + "/address"));
    std::string part;
    while (std::getline(in, part, ':')) {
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
        if (!(row >> iface >> dest >> gateway) || dest != "00000000" || out.count(iface))
            continue;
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
    const char* candidates[] = {"/run/systemd/netif/leases/", "/var/lib/dhcp/dhclient.", "/var/lib/dhclient/dhclient-"};
    if (Exists(std::string(candidates[1]) + name + ".leases") ||
        Exists(std::string(candidates[2]) + name + ".leases"))
        return true;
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
            a.type = (it->ifa_flags & IFF_LOOPBACK) ? AdapterType::Other : TypeOf(name);
            a.hardwareAddress = HardwareAddressOf(name);
            const auto gw = gateways.find(name);
            if (gw != gateways.end())
                a.gateway = gw->second;
            a.dhcp = HasDhcpLease(name);
            found = byName.emplace(name, out.size()).first;
            out.push_back(std::move(a));
        }
        NetAdapter& a = out[found->second];
        // The first IPv4 address of the adapter wins.
        if (it->ifa_addr && it->ifa_addr->sa_family == AF_INET && a.ipAddress == "0.0.0.0") {
            a.ipAddress = Dotted(it->ifa_addr);
            a.subnetMask = Dotted(it->ifa_netmask);
        }
    }
    ::freeifaddrs(list);
    return out.empty() ? AdapterListResult::NoData : AdapterListResult::Ok;
}

}  // namespace platform
