// The change handling of the listener: values that other tree clients
// change below a device element, and the inter-device gangs, become device
// commands.
#include "comm/listener.h"

namespace IComm {

void Listener::DispatchChange(const gum::Path&) {}

}  // namespace IComm
