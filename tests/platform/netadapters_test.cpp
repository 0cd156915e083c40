// The adapter list of this host, and the texts made of an adapter.
#include "platform/netadapters.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

TEST(NetAdapters, HardwareAddressText)
{
    EXPECT_EQ(platform::FormatHardwareAddress({0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0x5E}),
              "00-1A-2B-3C-4D-5E");
    EXPECT_EQ(platform::FormatHardwareAddress({0xFF}), "FF");
    EXPECT_EQ(platform::FormatHardwareAddress({}), "");
}

TEST(NetAdapters, OnlyNoAddressAndTheLoopbackAddressAreUnusable)
{
    struct Case {
        const char* address;
        bool comm;
    } cases[] = {
        {"0.0.0.0", false},     {"127.0.0.1", false}, {"127.0.0.2", true},
        {"169.254.10.20", true}, {"192.168.1.5", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(platform::IsCommAddress(c.address), c.comm) << c.address;
}

TEST(NetAdapters, ThisHostListsItsLoopbackAsNeitherEthernetNorWireless)
{
    std::vector<platform::NetAdapter> list;
    ASSERT_EQ(platform::ListNetAdapters(list), platform::AdapterListResult::Ok);
    const auto lo = std::find_if(list.begin(), list.end(),
                                 [](const auto& a) { return a.ipAddress == "127.0.0.1"; });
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

}  // namespace
