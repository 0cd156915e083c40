/*
 * Reads the calling thread's processor clock and the process's resident memory afresh on each
 * call. Differences of ThreadCpuMicros mean something only between calls on the same thread.
 */
#include "platform/resources.h"

#include <cstdio>
#include <ctime>
#include <unistd.h>

namespace platform {

int64_t ThreadCpuMicros()
{
    timespec ts{};
    if (clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts) != 0)
        return -1;
    return static_cast<int64_t>(ts.tv_sec) * 1'000'000 + ts.tv_nsec / 1000;
}

uint64_t ResidentBytes()
{
    // The second field of /proc/self/statm: resident pages.
    std::FILE* f = std::fopen("/proc/self/statm", "r");
    if (!f)
        return 0;
    unsigned long long size = 0, resident = 0;
    // The first field is read only to get to the second.
    const int n = std::fscanf(f, "%llu %llu", &size, &resident);
    std::fclose(f);
    if (n != 2)
        return 0;
    const long page = sysconf(_SC_PAGESIZE);
    return page > 0 ? resident * static_cast<uint64_t>(page) : 0;
}

}  // namespace platform
