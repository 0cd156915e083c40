// The tree the pages' benchmarks draw from: the device models, a user
// manager (nobody logged in), the /Local/GUI settings and one online
// "Sorvani-K² 48" named "DEV" under /Global/Project/Devices, written by
// `writer` as the device link writes (level 7). A benchmark's set-up
// derives from it: the tree is made before the set-up's pages and goes
// after them.
#pragma once

#include <memory>

#include "gum/proxy.h"

struct OnlineDevice {
    OnlineDevice();
    ~OnlineDevice();
    OnlineDevice(const OnlineDevice&) = delete;
    OnlineDevice& operator=(const OnlineDevice&) = delete;

    std::unique_ptr<gum::Proxy> writer;  // the device link
};
