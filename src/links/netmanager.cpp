/*
 * Copies the system's adapter list into the object tree. The constructor prepares the parent
 * elements, and EnumNetAdapters must come after it, since it appends each adapter's name to
 * m_adapters. The list comes from the lister handed in, and every property is then written by path
 * through gum::GuardedSet.
 */
#include "links/netmanager.h"

#include "gum/guarded.h"
#include "gum/tree.h"

#include <wx/log.h>

NetManager::NetManager(Lister lister) : m_adapters("/Local/Network/Adapters"), m_lister(std::move(lister))
{
    const gum::Path network("/Local/Network");
    AddElement(network, wxString());
    SetElementDescription(network, "Network settings");
    AddElement(m_adapters, wxString());
    SetElementDescription(m_adapters, "All network adapters present in the system");
}

NetManager::~NetManager() = default;

void NetManager::EnumNetAdapters()
{
    std::vector<platform::NetAdapter> list;
    // Both early returns leave the tree as the constructor made it; only the unsupported case is
    // logged.
    switch (m_lister(list)) {
    case platform::AdapterListResult::NoData: return;
    case platform::AdapterListResult::NotSupported:
        wxLogError("GetAdaptersInfo() not supported by OS");
        return;
    case platform::AdapterListResult::Ok: break;
    }
    gum::Tree* tree = gum::Tree::Get();
    for (const platform::NetAdapter& a : list) {
        if (a.type != platform::AdapterType::Ethernet && a.type != platform::AdapterType::Wireless)
            continue;
        // A fresh copy for each adapter, because Append changes the path in place and m_adapters
        // must stay the common parent.
        gum::Path element = m_adapters;
        element.Append(gum::Intern(wxString::FromUTF8(a.name)));
        // Failures (name rules, access) skip the write; the rest goes on.
        AddElement(element, "Network adapter");
        auto text = [&](const char* property, const std::string& value) {
            gum::GuardedSet<wxString>(tree, GetLevel(), this, element.WithProperty(gum::Intern(property)),
                                      &gum::Property::SetValue, wxString::FromUTF8(value));
        };
        auto flag = [&](const char* property, bool value) {
            gum::GuardedSet<bool>(tree, GetLevel(), this, element.WithProperty(gum::Intern(property)),
                                  &gum::Property::SetValue, value);
        };
        text("Description", a.description);
        text("MAC address", platform::FormatHardwareAddress(a.hardwareAddress));
        text("IP address", a.ipAddress);
        // Derived from the IP address alone: an adapter that fails this test is still listed, with
        // Comm set to false.
        const bool comm = platform::IsCommAddress(a.ipAddress);
        text("Subnet mask", a.subnetMask);
        text("Gateway", a.gateway);
        flag("DHCP", a.dhcp);
        flag("Comm", comm);
    }
}
