#include "logic/network.h"

#include "model/registry.h"

IComm::Listener* StartNetwork(wxEvtHandler* target, NetworkStart start)
{
    if (IComm::Listener* running = IComm::Listener::Instance())
        return running;
    // The adapters and the amplifiers found are built from the element
    // templates; registering them is idempotent.
    model::RegisterTemplates();
    // Adapters read from the tree were listed once; the listener looks at
    // the system's list again while it runs, so that an adapter that gets
    // its address late (or comes later) is used without a restart.
    if (!start.listener.adapters && !start.listener.watchAdapters && start.listAdapters)
        start.listener.watchAdapters = [lister = start.listAdapters] {
            return IComm::SurveySystemAdapters(lister);
        };
    {
        // Lives only while the adapters are listed; the elements stay.
        NetManager adapters(std::move(start.listAdapters));
        adapters.EnumNetAdapters();
    }
    IComm::Listener::Create(target, std::move(start.listener));
    return IComm::Listener::Instance();
}

void StopNetwork()
{
    IComm::Listener::Destroy();
}
