#include "logic/network.h"

#include "model/registry.h"

IComm::Listener* StartNetwork(wxEvtHandler* target, NetworkStart start)
{
    if (IComm::Listener* running = IComm::Listener::Instance())
        return running;
    // The adapters and the amplifiers found are built from the element
    // templates; registering them is idempotent.
    model::RegisterTemplates();
    {
        // Lives only while the adapters are listed; the elements stay.
        NetManager adapters(std::move(start.listAdapters));
        adapters.EnumNetAdapters();
    }
    IComm::Listener::Create(target, std::move(start.listener));
    return IComm::Listener::Instance();
}

void StopNetwork() { IComm::Listener::Destroy(); }
