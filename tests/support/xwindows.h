// A program's windows on an X display, found by the process id the toolkit
// puts on them (_NET_WM_PID), for the tests and the benchmark of the built
// program's start-up and end.
//
// Include it after the test framework's headers: the X headers' macros
// would spoil their names.
#pragma once

#include <X11/Xlib.h>

#include <sys/types.h>

namespace xdisplay {

// The window at or below `w` (a window manager's frame holds a client
// window) whose _NET_WM_PID, the atom `pidAtom`, is `pid`; 0 when there is
// none.
Window WindowOfProcess(::Display* dpy, Window w, pid_t pid, Atom pidAtom);

// An X error handler that ignores every error: a window may be gone by the
// time it is asked about.
int IgnoreErrors(::Display*, XErrorEvent*);

}  // namespace xdisplay
