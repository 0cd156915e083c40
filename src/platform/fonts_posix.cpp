/*
 * Picks the system's font folder and maps the Arial file names to Liberation Sans files. The two
 * functions are independent: neither checks that the mapped file exists in the chosen folder.
 */
#include "platform/fonts.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <system_error>

namespace platform {

std::string SystemFontsFolder()
{
    static const char* const kCandidates[] = {
        "/usr/share/fonts/truetype/liberation2/",
        "/usr/share/fonts/truetype/liberation/",
        "/usr/share/fonts/liberation-sans/",
        "/usr/local/share/fonts/",
    };
    for (const char* folder : kCandidates) {
        // With an error code, a folder that cannot be examined counts as absent instead of
        // throwing.
        std::error_code ec;
        if (std::filesystem::is_directory(folder, ec))
            return folder;
    }
    return kCandidates[0];
}

std::string FontFileNameFor(const std::string& requested)
{
    std::string lower = requested;
    // std::tolower is undefined for negative values, hence the unsigned char parameter.
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    // Liberation Sans has no black weight: the bold face stands in for it.
    if (lower == "arial.ttf")
        return "LiberationSans-Regular.ttf";
    if (lower == "arialbd.ttf" || lower == "arialblk.ttf")
        return "LiberationSans-Bold.ttf";
    if (lower == "ariali.ttf")
        return "LiberationSans-Italic.ttf";
    if (lower == "arialbi.ttf")
        return "LiberationSans-BoldItalic.ttf";
    // Returns the caller's spelling, not the lower-case copy, since file names here are usually
    // case-sensitive.
    return requested;
}

}  // namespace platform
