// The operating system's request that the program end (SIGTERM on POSIX:
// a session's logout, a service manager, `kill`), handled in every state of
// the program: before its event loop runs, while it runs, and while the GUI
// thread is too busy to look.
#pragma once

#include <functional>

namespace platform {

// Starts watching for the request. Call it once, from the main thread,
// before any other thread is started: the request is then taken even where
// the program's starter left it blocked or ignored (both are inherited).
// At the first request `request` runs on the watcher's own thread (it must
// only hand the ending to the GUI thread); when the process still runs
// `graceMs` milliseconds later, or at a second request, the process ends at
// once, as the request ends a program that does not handle it.
void WatchTerminationRequests(std::function<void()> request, int graceMs);

// Whether a request came since watching began (any thread).
bool TerminationRequested();

// Stops watching and joins the watcher's thread; a request then ends the
// process at once again. Nothing when not watching.
void StopWatchingTerminationRequests();

}  // namespace platform
