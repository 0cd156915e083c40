// The binding of LiveCapture's client library: IAudioClient, one operation
// per library function (in the library's order, with its arguments and
// result), and CAudioClientCFn, the one object that loads the library
// "AudioClient.dll" from the program's own folder, resolves every function
// and registers the LiveCapture bridge's callback.
//
// A library that is missing, not loadable, or lacks any function is not
// loaded: Load returns null, says why, and nothing stays mapped. GUI thread
// only; the library calls the callback on a thread of its own.
#pragma once

#include <string>

#include "analyser/aciapi.h"

namespace platform {
class DynamicLibrary;
}

namespace analyser {

class IAudioClient {
public:
    virtual ~IAudioClient() = default;
#define SD_ACI_OPERATION(name, result, params, args) virtual result name params = 0;
    SD_ACI_FUNCTIONS(SD_ACI_OPERATION)
#undef SD_ACI_OPERATION
};

class CAudioClientCFn final : public IAudioClient {
public:
    // The loaded library, or null. While loaded, returns the same object at
    // once and does not register `callback` again. On failure `why` (when
    // given) tells the user what went wrong: the library is missing from
    // the program's folder, cannot be loaded, or lacks a function (named).
    static IAudioClient* Load(AciCallback callback, std::string* why = nullptr);
    // Terminates the library (only while loaded) and unloads it.
    static void Release();
    static bool IsLoaded();

    // At program exit: terminates a library still loaded (without
    // unloading it).
    ~CAudioClientCFn() override;

    // Each operation calls its library function; ACI_Terminate only while
    // the library is loaded.
#define SD_ACI_OPERATION(name, result, params, args) result name params override;
    SD_ACI_FUNCTIONS(SD_ACI_OPERATION)
#undef SD_ACI_OPERATION

private:
    CAudioClientCFn() = default;
    static CAudioClientCFn& Instance();
    void Clear();

    bool m_loaded = false;
#define SD_ACI_POINTER(name, result, params, args) name##_fn m_##name = nullptr;
    SD_ACI_FUNCTIONS(SD_ACI_POINTER)
#undef SD_ACI_POINTER
};

}  // namespace analyser
