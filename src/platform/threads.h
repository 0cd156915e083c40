// Thread names, as debuggers, profilers and the system's process views show
// them: the network threads name themselves so that a hang or a hot thread
// at a show can be told apart from the toolkit's own.
#pragma once

#include <string>
#include <vector>

namespace platform {

// Names the calling thread; the system keeps at most 15 characters.
void SetCurrentThreadName(const char* name);

// The names of the process's running threads, in no particular order; empty
// where the system cannot list them.
std::vector<std::string> ThreadNames();

}  // namespace platform
