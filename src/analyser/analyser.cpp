/*
 * Owns at most one analyser bridge at a time and mirrors its state in a folder of tree properties.
 * Factories registered by type number live in a table outside the singleton, so they can be
 * registered before Init() and outlast Shutdown(). CreateAnalyser() looks the type up there,
 * builds the bridge and starts it. DestroyAnalyser() resets the properties and takes the bridge
 * down; it runs before each creation, after a failed one and at shutdown.
 */
#include "analyser/analyser.h"

#include "model/gui_paths.h"

#include "gum/guarded.h"
#include "gum/tree.h"
#include "gum/types.h"

#include <wx/debug.h>

#include <cstdint>
#include <initializer_list>
#include <map>

namespace analyser {

namespace {

// A function-local static is built on first use, so registration works even from another file's
// static initialiser.
std::map<int, AnalyserManager::Factory>& Factories()
{
    static std::map<int, AnalyserManager::Factory> factories;
    return factories;
}

// A guarded write through the manager's proxy; a property a neighbour
// removed or made read-only is skipped.
template <typename T>
void Write(gum::Proxy& proxy, const gum::Path& path, const T& value)
{
    gum::GuardedSet<T>(gum::Tree::Get(), proxy.GetLevel(), &proxy, path, &gum::Property::SetValue, value);
}

template <typename T>
void WriteDefault(gum::Proxy& proxy, const gum::Path& path, const T& value)
{
    gum::GuardedSet<T>(gum::Tree::Get(), proxy.GetLevel(), &proxy, path, &gum::Property::SetDefault, value);
}

// Adds one property of the settings folder: enums start at 0, bools false,
// texts empty. A property left by an earlier manager is kept with its value.
void Add(gum::Proxy& proxy, const gum::Path& path, int type, std::initializer_list<const char*> choices,
         const char* description)
{
    // Stopping here also keeps the existing choices, default and description, and avoids adding
    // the choices twice.
    if (!proxy.AddProperty(path, type))
        return;
    for (const char* choice : choices)
        proxy.AddPropertyChoice(path, wxString::FromUTF8(choice));
    if (type == gum::kTypeEnum) {
        Write<int32_t>(proxy, path, 0);
        WriteDefault<int32_t>(proxy, path, 0);
    } else if (type == gum::kTypeBool) {
        Write<bool>(proxy, path, false);
        WriteDefault<bool>(proxy, path, false);
    }
    proxy.SetPropertyDescription(path, wxString::FromUTF8(description));
}

}  // namespace

AnalyserManager* AnalyserManager::s_instance = nullptr;

bool AnalyserManager::Init()
{
    wxASSERT_MSG(!s_instance, "AnalyserManager::Init() called twice !");
    // The assertion can be compiled out or continued past, so this test is what keeps a second
    // call from replacing the instance.
    if (s_instance)
        return false;
    s_instance = new AnalyserManager();
    return true;
}

AnalyserManager* AnalyserManager::Get()
{
    wxASSERT_MSG(s_instance, "Call Init() first !");
    return s_instance;
}

void AnalyserManager::Shutdown()
{
    if (s_instance) {
        // The instance pointer stays set until the bridge is down and the manager deleted, so
        // Get() still works for code reached by these property writes.
        s_instance->DestroyAnalyser();
        delete s_instance;
    }
    s_instance = nullptr;
}

// A later registration for the same type replaces the earlier one, and an empty factory removes
// it. A bridge already created is not affected.
void AnalyserManager::RegisterBridge(int type, Factory factory)
{
    if (factory)
        Factories()[type] = std::move(factory);
    else
        Factories().erase(type);
}

bool AnalyserManager::HasBridge(int type)
{
    return Factories().count(type) != 0;
}

AnalyserManager::AnalyserManager()
{
    SetLevel(gum::kLevelGui);
    BuildTree();
}

AnalyserManager::~AnalyserManager() = default;

void AnalyserManager::BuildTree()
{
    const gum::Path& folder = PathAnalyser;
    if (AddElement(folder, wxS("Folder")))
        SetElementDescription(folder, wxS("Analyser bridge root element"));
    // The order of the choices must agree with the kType constants, because CreateAnalyser()
    // writes the type number straight into this enum.
    Add(*this, PathAnalyserType, gum::kTypeEnum, {"None", "LiveCapture", "Smaart"}, "Analyser bridge type");
    Add(*this, PathAnalyserName, gum::kTypeString, {}, "Analyser name");
    Add(*this, PathAnalyserVersion, gum::kTypeString, {}, "API/DLL version");
    Add(*this, PathAnalyserIpAddress, gum::kTypeString, {}, "Server IP address");
    Add(*this, PathAnalyserStatus, gum::kTypeEnum, {"Not connected", "Connected", "Ready"},
        "Analyser status");
    Add(*this, PathAnalyserSampleRate, gum::kTypeEnum, {"44.1 kHz", "48 kHz", "88.2 kHz", "96 kHz"},
        "Analyser sample rate");
    Add(*this, PathAnalyserMode, gum::kTypeEnum, {"Spectrum", "Transfer function"}, "Analyser mode");
    Add(*this, PathAnalyserRun, gum::kTypeBool, {}, "Start/stop the analyser");
    Add(*this, PathAnalyserFreeze, gum::kTypeBool, {}, "Freeze the analyser");
}

// Returns true only when a bridge was built and its Init() succeeded. The previous bridge is gone
// either way. For kTypeNone, an unknown type or one without a factory it returns false and leaves
// the failure text empty.
bool AnalyserManager::CreateAnalyser(int type, wxString* failure)
{
    if (failure)
        failure->clear();
    DestroyAnalyser();
    if (type == kTypeLiveCapture || type == kTypeSmaart) {
        const auto found = Factories().find(type);
        if (found != Factories().end() && found->second) {
            m_analyser = found->second();
            if (m_analyser)
                Write<int32_t>(*this, PathAnalyserType, type);
        }
    }
    if (m_analyser && m_analyser->Init())
        return true;
    // The text has to be fetched before DestroyAnalyser(), which deletes the bridge holding it and
    // sets the type back to kTypeNone.
    if (failure && m_analyser)
        *failure = m_analyser->InitFailure();
    DestroyAnalyser();
    return false;
}

void AnalyserManager::DestroyAnalyser()
{
    // The bridge still hears these writes: "Run" false stops a running
    // measurement before the bridge goes.
    Write<bool>(*this, PathAnalyserRun, false);
    Write<int32_t>(*this, PathAnalyserStatus, kStatusNotConnected);
    Write<wxString>(*this, PathAnalyserName, wxString());
    Write<wxString>(*this, PathAnalyserVersion, wxString());
    Write<wxString>(*this, PathAnalyserIpAddress, wxString());
    Write<int32_t>(*this, PathAnalyserType, kTypeNone);
    Write<bool>(*this, PathBodeAnalyserPanel, false);
    if (m_analyser) {
        // Taken out first, so that nothing reaches the bridge through the
        // manager while it shuts down.
        std::unique_ptr<Analyser> bridge = std::move(m_analyser);
        bridge->Shutdown();
    }
}

bool AnalyserManager::FindDelay()
{
    return m_analyser && m_analyser->FindDelay();
}

}  // namespace analyser
