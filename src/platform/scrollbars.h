// Scroll bars that stay on screen.
//
// Some toolkits draw a scrolled window's bars over its content, thin, and
// only while the pointer is near them or it scrolls: nothing tells the user
// that there is more below. A window given to KeepScrollBarsShown keeps
// classic bars beside its content wherever it scrolls.
#pragma once

namespace platform {

// `nativeWindow` is the native handle of a scrolled window (the toolkit's
// window handle). A handle of another kind, or a toolkit that has only
// classic bars, changes nothing. Returns whether the bars were changed.
bool KeepScrollBarsShown(void* nativeWindow);

}  // namespace platform
