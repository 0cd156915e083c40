#include "platform/system.h"

#include <cerrno>

#include <sys/resource.h>
#include <sys/utsname.h>

namespace platform {

OsVersion RunningOsVersion()
{
    OsVersion v;
    // Reported as a system the program accepts; the description is the
    // kernel's own.
    v.major = 6;
    v.minor = 0;
    utsname u{};
    if (uname(&u) == 0)
        v.description = std::string(u.sysname) + " " + u.release;
    else
        v.description = "an unknown system";
    return v;
}

void RaiseProcessAndThreadPriority()
{
    // A small step above the default niceness; only a privileged process
    // may take it, others keep running at normal priority. On Linux the
    // process setting covers the calling thread as well.
    errno = 0;
    const int current = getpriority(PRIO_PROCESS, 0);
    if (errno == 0 && current >= 0)
        (void)setpriority(PRIO_PROCESS, 0, current - 2);
}

}  // namespace platform
