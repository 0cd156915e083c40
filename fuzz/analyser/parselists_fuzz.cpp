// The measurement lists text built from the analyser's group and
// measurement names, with a previous selection: the selection chosen must
// always name an existing group and measurement.
#include "analyser/measurementmanager.h"
#include "analyser/smaartwire.h"

#include "gum/tree.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool tree = (gum::Init(), true);
    (void)tree;
    // text NUL previous group NUL previous measurement
    std::string_view in(reinterpret_cast<const char*>(data), size);
    std::string_view parts[3];
    for (int i = 0; i < 3; ++i) {
        const size_t nul = in.find('\0');
        parts[i] = in.substr(0, nul);
        in = nul == std::string_view::npos ? std::string_view() : in.substr(nul + 1);
    }
    analyser::MeasurementManager lists(gum::Path("/Local/GUI/Analyser/Spectrum"));
    using analyser::smaart::FromCp1252;
    lists.ParseLists(FromCp1252(parts[0]), FromCp1252(parts[1]), FromCp1252(parts[2]));
    const int g = lists.SelectedGroup();
    if (g >= int(lists.Groups().size()) || g < -1)
        __builtin_trap();
    if (g >= 0) {
        const auto& group = lists.Groups()[g];
        if (group.selected >= int(group.measurements.size()) || group.selected < -1)
            __builtin_trap();
    }
    // The same text again changes nothing.
    const int again = (lists.ParseLists(FromCp1252(parts[0]), wxString(), wxString()), lists.SelectedGroup());
    if (again != g)
        __builtin_trap();
    return 0;
}
