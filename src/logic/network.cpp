#include "logic/network.h"

IComm::Listener* StartNetwork(wxEvtHandler* target, NetworkStart start)
{
    if (IComm::Listener* running = IComm::Listener::Instance())
        return running;
    {
        // Lives only while the adapters are listed; the elements stay.
        NetManager adapters(std::move(start.listAdapters));
        adapters.EnumNetAdapters();
    }
    IComm::Listener::Create(target, std::move(start.listener));
    return IComm::Listener::Instance();
}

void StopNetwork() { IComm::Listener::Destroy(); }
