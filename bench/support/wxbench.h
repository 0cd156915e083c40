// A benchmark program of windows, pictures or bound controls links the
// shared main (sd_wxbench_main, added with sd_add_wxbench), which starts the
// toolkit in the source folder, routes log records to standard error (no
// message boxes), loads the image handlers and the theme and activates an
// event loop; then it runs the program's setup, its benchmarks and its
// teardown, and closes the toolkit.
//
// A program with work of its own around the benchmarks registers it once:
//
//   SD_WXBENCH_HOOKS(MySetup, MyTeardown);
#pragma once

#include <functional>

class wxWindow;

namespace wxbench {

struct Hooks {
    void (*setup)() = nullptr;     // before the first benchmark
    void (*teardown)() = nullptr;  // after the last
};

// Keeps the program's hooks; returns true so that it can initialise a static.
bool Register(Hooks hooks);

// Runs queued events, pending native events (paints among them) and idle
// time until nothing is left, as the program's event loop would between
// two user actions.
void Pump();

// Shows `top` and runs the event loop until it is on the screen and its
// client size has stayed the same for a while (a window manager maps,
// places and sizes a frame some time after it is shown), at most a few
// seconds; then until `ready` says true, within the same bound. False when
// the bound passed first (the caller must not measure then).
bool ShowAndSettle(wxWindow* top, const std::function<bool()>& ready = nullptr);

}  // namespace wxbench

#define SD_WXBENCH_HOOKS(setup, teardown)                                                                    \
    [[maybe_unused]] static const bool sd_wxbench_hooks_registered =                                         \
        ::wxbench::Register({(setup), (teardown)})
