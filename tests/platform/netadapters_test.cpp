// The adapter list of this host, and the texts made of an adapter.
#include "platform/netadapters.h"
#include "platform/netadapters_sysfs.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace {

TEST(NetAdapters, HardwareAddressText)
{
    EXPECT_EQ(platform::FormatHardwareAddress({0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0x5E}), "00-1A-2B-3C-4D-5E");
    EXPECT_EQ(platform::FormatHardwareAddress({0xFF}), "FF");
    EXPECT_EQ(platform::FormatHardwareAddress({}), "");
}

TEST(NetAdapters, OnlyNoAddressAndTheLoopbackAddressAreUnusable)
{
    struct Case {
        const char* address;
        bool comm;
    } cases[] = {
        {"0.0.0.0", false},      {"127.0.0.1", false},  {"127.0.0.2", true},
        {"169.254.10.20", true}, {"192.168.1.5", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(platform::IsCommAddress(c.address), c.comm) << c.address;
}

TEST(NetAdapters, ThisHostListsItsLoopbackAsNeitherEthernetNorWireless)
{
    std::vector<platform::NetAdapter> list;
    ASSERT_EQ(platform::ListNetAdapters(list), platform::AdapterListResult::Ok);
    const auto lo =
        std::find_if(list.begin(), list.end(), [](const auto& a) { return a.ipAddress == "127.0.0.1"; });
    ASSERT_NE(lo, list.end());
    EXPECT_EQ(lo->type, platform::AdapterType::Other);
    EXPECT_EQ(lo->subnetMask, "255.0.0.0");
    // Every adapter has a name and dotted texts, even without an address.
    for (const auto& a : list) {
        EXPECT_FALSE(a.name.empty());
        EXPECT_EQ(std::count(a.ipAddress.begin(), a.ipAddress.end(), '.'), 3) << a.name;
        EXPECT_EQ(std::count(a.gateway.begin(), a.gateway.end(), '.'), 3) << a.name;
    }
}

// The kernel's description of interfaces, as files below a folder of the
// test's own standing for /sys/class/net.
class FakeClassNet {
public:
    FakeClassNet()
    {
        m_dir = std::filesystem::temp_directory_path() /
                ("sd-classnet-" + std::to_string(::getpid()) + "-" + std::to_string(++s_count));
        std::filesystem::remove_all(m_dir);
        std::filesystem::create_directories(m_dir);
    }
    ~FakeClassNet()
    {
        std::error_code ec;
        std::filesystem::remove_all(m_dir, ec);
    }
    // An interface of kernel link type `type`; `devtype` is its uevent
    // DEVTYPE (none when empty); `entries` are further entries ("device",
    // "wireless", "bridge", ...); `lowers` the interfaces below it.
    void Add(const std::string& name, int type, const std::string& devtype = "",
             std::vector<std::string> entries = {}, std::vector<std::string> lowers = {})
    {
        const auto base = m_dir / name;
        std::filesystem::create_directories(base);
        std::ofstream(base / "type") << type << "\n";
        std::ofstream uevent(base / "uevent");
        uevent << "INTERFACE=" << name << "\n";
        if (!devtype.empty())
            uevent << "DEVTYPE=" << devtype << "\n";
        for (const auto& e : entries)
            std::filesystem::create_directories(base / e);
        for (const auto& l : lowers)
            std::filesystem::create_directory_symlink("../" + l, base / ("lower_" + l));
    }
    std::string Dir() const { return m_dir.string(); }

private:
    std::filesystem::path m_dir;
    static inline int s_count = 0;
};

// A PC's wired network is often a bridge (virtual machines sharing the
// card), a bond (two cards as one) or a VLAN: those count as wired when a
// network card lies below them. Loopback, wireless and purely virtual links
// stay as they were.
TEST(NetAdapters, BridgesBondsAndVlansOverACardAreWired)
{
    using T = platform::AdapterType;
    FakeClassNet net;
    net.Add("lo", 772);
    net.Add("eth0", 1, "", {"device"});
    net.Add("eth1", 1, "", {"device"});
    net.Add("wlan0", 1, "wlan", {"device", "wireless"});
    net.Add("veth1", 1);
    net.Add("tap0", 1);
    net.Add("br0", 1, "bridge", {"bridge"}, {"eth0", "tap0"});
    net.Add("bond0", 1, "bond", {"bonding"}, {"eth1"});
    net.Add("eth0.100", 1, "vlan", {}, {"eth0"});
    net.Add("bond0.7", 1, "vlan", {}, {"bond0"});
    net.Add("br1", 1, "bridge", {"bridge"}, {"bond0.7"});
    net.Add("docker0", 1, "bridge", {"bridge"}, {"veth1"});
    net.Add("br-empty", 1, "bridge", {"bridge"});
    net.Add("br-wifi", 1, "bridge", {"bridge"}, {"wlan0"});
    net.Add("tun0", 65534);
    const struct {
        const char* name;
        T type;
    } cases[] = {
        {"lo", T::Other},     {"eth0", T::Ethernet},  {"wlan0", T::Wireless},    {"veth1", T::Other},
        {"br0", T::Ethernet}, {"bond0", T::Ethernet}, {"eth0.100", T::Ethernet}, {"bond0.7", T::Ethernet},
        {"br1", T::Ethernet}, {"docker0", T::Other},  {"br-empty", T::Other},    {"br-wifi", T::Wireless},
        {"tun0", T::Other},   {"missing", T::Other},
    };
    for (const auto& c : cases)
        EXPECT_EQ(platform::SysfsAdapterType(net.Dir(), c.name), c.type) << c.name;
}

}  // namespace
