// The bridge to one outside acoustic analyser, and the process-wide manager
// that owns the current bridge and the settings tree /Local/GUI/Analyser.
//
// A bridge writes its state and measurement data into the tree and reacts to
// the settings written there; the Bode pane and the settings dialog only read
// and write the tree. The one direct call is the delay finder, reached
// through AnalyserManager::FindDelay.
//
// Each bridge kind registers a factory for its "Type" index; the manager
// makes the bridge from it. A type without a registered factory ends as
// "None". GUI thread only.
#pragma once

#include "gum/proxy.h"

#include <functional>
#include <memory>

#include <wx/string.h>

namespace analyser {

// "Type" of /Local/GUI/Analyser.
enum AnalyserType : int { kTypeNone = 0, kTypeLiveCapture = 1, kTypeSmaart = 2 };
// "Status" of /Local/GUI/Analyser.
enum AnalyserStatus : int { kStatusNotConnected = 0, kStatusConnected = 1, kStatusReady = 2 };
// "Mode" of /Local/GUI/Analyser.
enum AnalyserMode : int { kModeSpectrum = 0, kModeTransfer = 1 };

class Analyser : public gum::Proxy {
public:
    ~Analyser() override = default;

    // Starts the bridge: (re)creates its two folders below /Local/GUI/Analyser,
    // subscribes its settings and opens its connection. False when it cannot
    // start.
    virtual bool Init() = 0;
    // Stops the bridge: removes its folders and releases the connection.
    // Called exactly once, right before the bridge is deleted.
    virtual void Shutdown() = 0;
    // Asks the outside analyser to measure the delay of the transfer
    // function now shown; true when the request went out.
    virtual bool FindDelay() { return false; }
    // After Init failed: why, in words for the user; empty when the bridge
    // has nothing to add.
    virtual wxString InitFailure() const { return wxString(); }
};

class AnalyserManager : public gum::Proxy {
public:
    using Factory = std::function<std::unique_ptr<Analyser>()>;

    // Creates the manager and the settings tree. A second call while a
    // manager exists asserts and returns false, changing nothing.
    static bool Init();
    // The manager; asserts when Init has not run.
    static AnalyserManager* Get();
    // Removes the current bridge (resetting the tree) and deletes the
    // manager. The tree itself stays.
    static void Shutdown();

    // Makes `factory` the maker of bridges of `type` (replacing an earlier
    // one); an empty factory removes the registration.
    static void RegisterBridge(int type, Factory factory);
    static bool HasBridge(int type);

    // Replaces the current bridge with a new one of `type` (1 LiveCapture,
    // 2 Smaart); true when it started. Any other type, a type without a
    // registered bridge and a bridge that fails to start end with the tree
    // reset, "Type" "None" and false; `failure` (when given) then gets the
    // bridge's reason, or an empty text.
    bool CreateAnalyser(int type, wxString* failure = nullptr);
    // Resets "Run", "Status", "Name", "Version", "IP address", "Type" and the
    // Bode pane's "Analyser panel", then shuts down and deletes the bridge.
    void DestroyAnalyser();
    // The current bridge's delay finder; false without a bridge.
    bool FindDelay();

    Analyser* GetAnalyser() const { return m_analyser.get(); }

    AnalyserManager(const AnalyserManager&) = delete;
    AnalyserManager& operator=(const AnalyserManager&) = delete;

private:
    AnalyserManager();
    ~AnalyserManager() override;

    void BuildTree();

    std::unique_ptr<Analyser> m_analyser;
    static AnalyserManager* s_instance;
};

}  // namespace analyser
