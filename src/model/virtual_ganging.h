// Channel ganging inside virtual (offline) devices.
//
// For every device node whose name starts with "Virtual", a change to any
// property below one of its input or output channels is copied to the same
// property of every other channel of the first gang group (Audio/Ganging
// "In group g" / "Out group g" bit masks) that holds the changed channel.
// Mute is never ganged here; nothing is copied between devices. The copies
// are made with this proxy as originator, so they do not come back to it and
// each change causes exactly one pass. GUI thread only.
#pragma once

#include "gum/path.h"
#include "gum/proxy.h"

class VirtualDeviceGanging : private gum::Proxy {
public:
    VirtualDeviceGanging();
    ~VirtualDeviceGanging() override;

    // Number of watched filters: the device list plus two per virtual device.
    using gum::Proxy::SubscriptionCount;

private:
    void OnElementAdded(const gum::Path& path) override;
    void OnElementRemoved(const gum::Path& path) override;
    void OnPropertyChanged(const gum::Path& path) override;
};
