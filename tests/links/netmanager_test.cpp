// The adapter list written into the object tree at start-up.
#include "links/netmanager.h"

#include "gum/guarded.h"
#include "gum/tree.h"
#include "model/registry.h"

#include <gtest/gtest.h>

namespace {

// Checks what NetManager leaves in the object tree for a made-up adapter list. The test sets up
// the tree and templates, lets a manager enumerate four adapters supplied by a lambda, and
// destroys the manager. A Reader, a proxy with its own access level, then reads the entries back
// by adapter name before the tree is shut down.
class Reader : public gum::Proxy {
public:
    wxString Text(const char* adapter, const char* property)
    {
        wxString v;
        gum::GuardedGet<wxString>(gum::Tree::Get(), GetLevel(), At(adapter, property),
                                  &gum::Property::GetValue, v);
        // The result of the read is dropped, so a property that cannot be read gives an empty
        // string; Flag reports that case through its return value.
        return v;
    }
    bool Flag(const char* adapter, const char* property, bool& v)
    {
        return gum::GuardedGet<bool>(gum::Tree::Get(), GetLevel(), At(adapter, property),
                                     &gum::Property::GetValue, v);
    }
    static gum::Path At(const char* adapter, const char* property)
    {
        // "eth0" and "Comm" give property Comm of element /Local/Network/Adapters/eth0.
        return gum::Path(wxString("/Local/Network/Adapters/") + adapter, property);
    }
};

TEST(NetManager, ListsWiredAndWirelessAdaptersWithTheirCommFlag)
{
    gum::Init();
    model::RegisterTemplates();
    {
        NetManager manager([](std::vector<platform::NetAdapter>& out) {
            using platform::AdapterType;
            platform::NetAdapter a;
            a.name = "eth0";
            a.description = "Wired";
            a.type = AdapterType::Ethernet;
            a.hardwareAddress = {0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0x5E};
            out.push_back(a);  // no IPv4 address: 0.0.0.0
            // Clears every field, or eth0's hardware address would carry over to wlan0, whose MAC
            // address is expected empty.
            a = {};
            a.name = "wlan0";
            a.type = AdapterType::Wireless;
            a.ipAddress = "127.0.0.1";
            out.push_back(a);
            a = {};
            a.name = "eth1";
            a.type = AdapterType::Ethernet;
            a.ipAddress = "169.254.1.2";
            a.subnetMask = "255.255.0.0";
            a.gateway = "169.254.0.1";
            a.dhcp = true;
            out.push_back(a);
            a = {};
            a.name = "lo";
            a.type = AdapterType::Other;
            a.ipAddress = "127.0.0.2";
            out.push_back(a);
            return platform::AdapterListResult::Ok;
        });
        manager.EnumNetAdapters();
    }
    {
        Reader r;
        // Each flag starts opposite to its first expected value, so a read that left it untouched
        // would fail the test.
        bool comm = true, dhcp = false;
        ASSERT_TRUE(r.Flag("eth0", "Comm", comm));
        EXPECT_FALSE(comm);
        EXPECT_EQ(r.Text("eth0", "MAC address"), "00-1A-2B-3C-4D-5E");
        EXPECT_EQ(r.Text("eth0", "Description"), "Wired");
        ASSERT_TRUE(r.Flag("wlan0", "Comm", comm));
        EXPECT_FALSE(comm);
        EXPECT_EQ(r.Text("wlan0", "MAC address"), "");
        ASSERT_TRUE(r.Flag("eth1", "Comm", comm));
        EXPECT_TRUE(comm);
        ASSERT_TRUE(r.Flag("eth1", "DHCP", dhcp));
        EXPECT_TRUE(dhcp);
        EXPECT_EQ(r.Text("eth1", "IP address"), "169.254.1.2");
        EXPECT_EQ(r.Text("eth1", "Subnet mask"), "255.255.0.0");
        EXPECT_EQ(r.Text("eth1", "Gateway"), "169.254.0.1");
        EXPECT_FALSE(r.Flag("lo", "Comm", comm));  // other types are not listed
    }
    // The block above has ended, so the Reader is gone before its tree.
    gum::Shutdown();
}

}  // namespace
