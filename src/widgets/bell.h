// The system bell (the toolkit's default beep), rung through a replaceable
// handler so that tests can count the rings instead of hearing them.
#pragma once

#include <functional>

using BellHandler = std::function<void()>;

// Rings the bell: the installed handler, or the toolkit's bell without one.
void RingBell();
// Installs `handler` (empty: the toolkit's bell again) and returns the one
// it replaces. GUI thread only.
BellHandler SetBellHandler(BellHandler handler);
