// What the program asks of the operating system at start-up: whether the
// system is one it runs on, its description, and a raised priority for the
// process and the GUI thread.
#pragma once

#include <string>

namespace platform {

struct OsVersion {
    int major = 0;
    int minor = 0;
    std::string description;  // the system's own name and version text
};

// The running system's version. On systems other than Windows the version
// reported always passes IsSupportedOs (the program has no older releases of
// them to refuse).
OsVersion RunningOsVersion();

// Windows 2000 (5.0) and later.
inline bool IsSupportedOs(int major, int minor)
{
    return major > 5 || (major == 5 && minor >= 0);
}

// Raises the priority of the process and of the calling thread above normal
// where the system allows it; best effort, failures are ignored.
void RaiseProcessAndThreadPriority();

}  // namespace platform
