// What the running process uses: the processor time of the calling thread
// and the resident memory of the whole process. For load measurements.
#pragma once

#include <cstdint>

namespace platform {

// Processor time the calling thread has used, in microseconds; -1 when
// the system cannot tell.
int64_t ThreadCpuMicros();

// Resident memory of this process in bytes; 0 when the system cannot tell.
uint64_t ResidentBytes();

}  // namespace platform
