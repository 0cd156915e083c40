/*
 * Names the calling thread through pthread and lists thread names from /proc on Linux; elsewhere
 * the list is empty.
 */
#include "platform/threads.h"

#include <filesystem>
#include <fstream>
#include <system_error>

#include <pthread.h>

namespace platform {

void SetCurrentThreadName(const char* name)
{
    // Linux refuses a longer name outright instead of shortening it, so the cut has to come first.
    const std::string shortName = std::string(name).substr(0, 15);
#if defined(__APPLE__)
    pthread_setname_np(shortName.c_str());
#else
    pthread_setname_np(pthread_self(), shortName.c_str());
#endif
}

std::vector<std::string> ThreadNames()
{
    std::vector<std::string> names;
#if defined(__linux__)
    std::error_code ec;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task", ec)) {
        std::ifstream comm(task.path() / "comm");
        std::string name;
        if (comm && std::getline(comm, name))
            names.push_back(name);
    }
#endif
    return names;
}

}  // namespace platform
