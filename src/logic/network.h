// Starting and stopping the program's network side, in the order the
// program needs: the network adapters are listed into the object tree,
// then the listener is created for the window that takes its results; the
// window stops it again before it goes.
#pragma once

#include "links/listener.h"
#include "links/netmanager.h"

class wxEvtHandler;

struct NetworkStart {
    // The system's adapter list (injectable for tests). Unless the
    // listener's adapters are given, it is also the listener's adapter
    // watch (ListenerOptions::watchAdapters), asked in the listener thread.
    NetManager::Lister listAdapters = platform::ListNetAdapters;
    // The listener's settings; the defaults are the program's own (port
    // 50000, the adapters marked for communication in the tree). A main
    // window sets `targetGone` so that no batch is posted to it while it is
    // being deleted.
    IComm::ListenerOptions listener;
};

// GUI thread, once the object tree exists and `target` (the main window,
// or any event handler) can take events: registers the element templates
// (model::RegisterTemplates), lists the adapters under
// /Local/Network/Adapters, then creates the listener, whose results arrive
// at `target` as network events. Nothing happens when the listener exists
// already. Returns the listener.
IComm::Listener* StartNetwork(wxEvtHandler* target, NetworkStart start = {});

// GUI thread, before `target` goes: stops every device link and the
// listener thread (with a bounded wait) and unbinds the target. Batches
// still waiting in the target's queue then execute nothing.
void StopNetwork();
