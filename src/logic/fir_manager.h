// Keeps the tree's copy of the amplifiers' FIR filters in step with the
// amplifiers, whether or not a pane shows them:
// - when a connected amplifier reports a change of its status counters (a
//   preset recalled, a FIR filter loaded from its front panel, ...), the
//   FIR coefficients of all its outputs are read again;
// - when the sample rate of a virtual device changes, its FIR filters are
//   switched off: their taps were made for the old rate.
//
// The main window owns one instance. It has no window; it listens to the
// device nodes under /Global/Project/Devices as they come and go. GUI
// thread only. Of a device link it reads only atomic fields (responding
// flag, firmware version), which the network threads write.
#pragma once

#include "gum/path.h"
#include "gum/proxy.h"

#include <cstdint>

namespace IComm {
class Listener;
}

class FirManager : public gum::Proxy {
public:
    // Amplifiers whose firmware (top bit masked off) is at or below this
    // version cannot report their FIR filters and are not asked.
    static constexpr uint32_t kLastFirmwareWithoutFirRead = 0x0200FFFF;

    // `listener`: the device links to ask; null for the process-wide
    // listener, looked up at each use (it is created after this manager and
    // destroyed before it).
    explicit FirManager(IComm::Listener* listener = nullptr);
    ~FirManager() override;

    void OnElementAdded(const gum::Path& path) override;
    void OnElementRemoved(const gum::Path& path) override;
    void OnPropertyChanged(const gum::Path& path) override;

private:
    void RefreshCoefficients(const gum::Path& deviceNode);
    void DisableFirFilters(const gum::Path& deviceNode);
    IComm::Listener* Listener() const;

    IComm::Listener* m_listener;
};
