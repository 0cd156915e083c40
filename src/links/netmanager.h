// Lists the PC's network adapters once, at start-up, under
// /Local/Network/Adapters, where the listener later picks the adapters it
// talks on. Lives only while the start-up runs; the elements stay.
#pragma once

#include "gum/path.h"
#include "gum/proxy.h"
#include "platform/netadapters.h"

#include <functional>
#include <vector>

class NetManager : public gum::Proxy {
public:
    using Lister = std::function<platform::AdapterListResult(std::vector<platform::NetAdapter>&)>;

    // Adds /Local/Network and /Local/Network/Adapters (an existing one is
    // kept). `lister` stands for the system's adapter list in tests.
    explicit NetManager(Lister lister = platform::ListNetAdapters);
    ~NetManager() override;

    // One element of type "Network adapter" per wired or wireless adapter,
    // named by the adapter, with its addresses and "Comm" (usable for
    // talking to amplifiers).
    void EnumNetAdapters();

private:
    gum::Path m_adapters;
    Lister m_lister;
};
