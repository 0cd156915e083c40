/*
 * Loads the client library once, fills one function pointer per entry of SD_ACI_FUNCTIONS and
 * forwards the interface's operations through those pointers. The same list generates the
 * forwarding, clearing and resolving code, so a function added there gets all three. Load either
 * leaves everything resolved and m_loaded set, or undoes its work and returns null. The module
 * handle and the single client object are process-wide state, and Release must be the last use of
 * a pointer that Load returned.
 */
#include "analyser/audioclient.h"

#include "platform/dynlib.h"

#include <filesystem>
#include <memory>
#include <string_view>

namespace analyser {

namespace {

constexpr const char* kLibraryName = "AudioClient.dll";

// The module outlives the object below (constructed first, destroyed
// last), so the exit-time termination still finds the library mapped.
std::unique_ptr<platform::DynamicLibrary> s_module;

// constexpr, because the macro below tests it with "if constexpr" on the function's name.
constexpr bool IsTerminate(std::string_view name)
{
    return name == "ACI_Terminate";
}

}  // namespace

CAudioClientCFn& CAudioClientCFn::Instance()
{
    static CAudioClientCFn instance;
    return instance;
}

CAudioClientCFn::~CAudioClientCFn()
{
    if (m_loaded)
        ACI_Terminate();
}

// Only ACI_Terminate tests m_loaded; the other operations go straight through their pointer and
// need a loaded library. "return result()" compiles for void as well as for value types.
#define SD_ACI_OPERATION(name, result, params, args)                                                         \
    result CAudioClientCFn::name params                                                                      \
    {                                                                                                        \
        if constexpr (IsTerminate(#name)) {                                                                  \
            if (!m_loaded)                                                                                   \
                return result();                                                                             \
        }                                                                                                    \
        return m_##name args;                                                                                \
    }
SD_ACI_FUNCTIONS(SD_ACI_OPERATION)
#undef SD_ACI_OPERATION

void CAudioClientCFn::Clear()
{
    // Pointers go along with the flag, since after a partly failed Load some of them already point
    // into the module about to be unmapped.
    m_loaded = false;
#define SD_ACI_CLEAR(name, result, params, args) m_##name = nullptr;
    SD_ACI_FUNCTIONS(SD_ACI_CLEAR)
#undef SD_ACI_CLEAR
}

bool CAudioClientCFn::IsLoaded()
{
    return Instance().m_loaded;
}

IAudioClient* CAudioClientCFn::Load(AciCallback callback, std::string* why)
{
    CAudioClientCFn& client = Instance();
    if (client.m_loaded)
        return &client;
    if (!callback) {
        if (why)
            *why = "No callback was given for the library.";
        return nullptr;
    }
    std::string error;
    s_module = platform::DynamicLibrary::OpenBesideProgram(kLibraryName, &error);
    // A missing file gets its own message. The error_code overload of exists keeps a file system
    // error from throwing.
    if (!s_module && why) {
        const std::string folder = platform::ProgramFolder();
        std::error_code ignored;
        if (!folder.empty() &&
            !std::filesystem::exists(std::filesystem::path(folder) / kLibraryName, ignored))
            *why = "LiveCapture's client library " + std::string(kLibraryName) +
                   " is missing: it is looked for only in the program's folder, " + folder;
        else
            *why = std::string(kLibraryName) + " could not be loaded: " + error;
    }
    // Turns false at the first function not found; the remaining lookups are then skipped, so
    // `why` names that one.
    bool complete = s_module != nullptr;
#define SD_ACI_RESOLVE(name, result, params, args)                                                           \
    if (complete) {                                                                                          \
        client.m_##name = reinterpret_cast<name##_fn>(s_module->Symbol(#name));                              \
        complete = client.m_##name != nullptr;                                                               \
        if (!complete && why)                                                                                \
            *why = std::string(kLibraryName) + " lacks the function " #name;                                 \
    }
    SD_ACI_FUNCTIONS(SD_ACI_RESOLVE)
#undef SD_ACI_RESOLVE
    if (!complete) {
        client.Clear();
        s_module.reset();
        return nullptr;
    }
    client.m_loaded = true;
    // Registered last, when all pointers are resolved, because the library may call back from its
    // own thread from here on.
    client.ACI_SetCallbackFunction(callback);
    return &client;
}

void CAudioClientCFn::Release()
{
    CAudioClientCFn& client = Instance();
    // Terminate needs the pointers and the mapped module, so it comes before Clear and the
    // unmapping. Without a loaded library all three steps do nothing.
    client.ACI_Terminate();
    client.Clear();
    s_module.reset();
}

}  // namespace analyser
