// Loading a shared library that ships beside the program.
//
// Only the running program's own folder is searched (the folder of the
// executable as the system reports it): never the working directory, the
// search path or LD_LIBRARY_PATH. Every symbol is bound at load, so a
// library that cannot be linked fails then rather than at a call.
#pragma once

#include <memory>
#include <string>

namespace platform {

// The folder of the running program's executable, with a trailing
// separator; empty when it cannot be found.
std::string ProgramFolder();

class DynamicLibrary {
public:
    // Opens `fileName` (a plain file name) from the program's folder; null
    // when the name is not plain, the folder cannot be found, or the file is
    // missing or no loadable library (`error` tells why).
    static std::unique_ptr<DynamicLibrary> OpenBesideProgram(const std::string& fileName,
                                                             std::string* error = nullptr);
    // Opens a library by its full path (the same binding rules).
    static std::unique_ptr<DynamicLibrary> OpenPath(const std::string& path, std::string* error = nullptr);
    // Unloads it.
    ~DynamicLibrary();
    DynamicLibrary(const DynamicLibrary&) = delete;
    DynamicLibrary& operator=(const DynamicLibrary&) = delete;

    // The address of an exported function or object; null when absent.
    void* Symbol(const char* name) const;
    const std::string& Path() const { return m_path; }

private:
    DynamicLibrary(void* handle, std::string path) : m_handle(handle), m_path(std::move(path)) {}
    void* m_handle;
    std::string m_path;
};

}  // namespace platform
