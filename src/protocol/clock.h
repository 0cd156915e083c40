// The clock of the communication's time-outs: the echo window of gang
// changes, the last-heard times and the supervision, and the thinning of
// meter readings. It is the steady clock, in microseconds from an arbitrary
// start: a user or a time service setting the system's date and time must
// neither take every amplifier offline at once nor make every report look
// like the echo of a change. Tests inject clocks of their own.
#pragma once

#include <chrono>
#include <cstdint>

namespace IComm {

inline int64_t SteadyMicros()
{
    using namespace std::chrono;
    return duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count();
}

}  // namespace IComm
