// Where the program finds font files. The program asks for the Windows
// font files by name ("arial.ttf", "arialbd.ttf", "arialblk.ttf"); no
// proprietary font ships here, so on POSIX those names map to the
// Liberation Sans files (metric-compatible) in the system's font folder.
#pragma once

#include <string>

namespace platform {

// The folder the system keeps its fonts in, ending with a separator.
// On POSIX: the Liberation 2 folder (or the older Liberation folder when
// only that exists); the first candidate when none exists.
std::string SystemFontsFolder();

// The file name to open for a requested font file name (compared without
// regard to case); names without a stand-in are returned unchanged.
std::string FontFileNameFor(const std::string& requested);

}  // namespace platform
