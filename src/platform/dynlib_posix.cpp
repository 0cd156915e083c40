/*
 * Finds the executable's folder and loads shared libraries through dlopen. Opening by plain name
 * joins that folder and the name, then goes through OpenPath, where the actual load happens. The
 * object handed back owns the handle and closes it on destruction, so an address taken from Symbol
 * must not be used after that.
 */
#include "platform/dynlib.h"

#include <dlfcn.h>
#include <limits.h>
#include <unistd.h>

#include <vector>

namespace platform {

std::string ProgramFolder()
{
    // The link's target can be longer than any fixed buffer: grow until it
    // fits.
    std::vector<char> buffer(256);
    for (;;) {
        const ssize_t n = readlink("/proc/self/exe", buffer.data(), buffer.size());
        if (n < 0)
            return std::string();
        // readlink cuts a long target without an error and adds no terminator, so only a result
        // shorter than the buffer is known to be whole. 256 bytes in the first buffer therefore
        // lead to another try with 512.
        if (std::size_t(n) < buffer.size()) {
            std::string path(buffer.data(), std::size_t(n));
            const std::size_t slash = path.rfind('/');
            return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
        }
        // Doubling from 256, the last attempt uses 2 MiB; after that the folder counts as unknown.
        if (buffer.size() > (1u << 20))
            return std::string();
        buffer.resize(buffer.size() * 2);
    }
}

std::unique_ptr<DynamicLibrary> DynamicLibrary::OpenBesideProgram(const std::string& fileName,
                                                                  std::string* error)
{
    if (fileName.empty() || fileName.find('/') != std::string::npos || fileName == "." || fileName == "..") {
        if (error)
            *error = "not a plain file name: " + fileName;
        return nullptr;
    }
    const std::string folder = ProgramFolder();
    if (folder.empty()) {
        if (error)
            *error = "the program's folder is unknown";
        return nullptr;
    }
    return OpenPath(folder + fileName, error);
}

std::unique_ptr<DynamicLibrary> DynamicLibrary::OpenPath(const std::string& path, std::string* error)
{
    // A path with a slash is never looked up along any search path.
    if (path.empty() || path[0] != '/') {
        if (error)
            *error = "not a full path: " + path;
        return nullptr;
    }
    // Drops any message left by an earlier call, so that the text read below belongs to this
    // dlopen.
    dlerror();
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        if (error) {
            const char* why = dlerror();
            *error = why ? why : "cannot load " + path;
        }
        return nullptr;
    }
    return std::unique_ptr<DynamicLibrary>(new DynamicLibrary(handle, path));
}

DynamicLibrary::~DynamicLibrary()
{
    if (m_handle)
        dlclose(m_handle);
}

void* DynamicLibrary::Symbol(const char* name) const
{
    return m_handle && name ? dlsym(m_handle, name) : nullptr;
}

}  // namespace platform
