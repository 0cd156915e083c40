// Fonts of one face at several pixel heights, made once each. Creating a
// font of a new size is costly on every platform, and scene items ask for
// the same few heights at every layout.
#pragma once

#include <map>

#include <wx/dc.h>
#include <wx/font.h>

namespace korvel {

class korFontCache {
public:
    // The face of `base` at `pixelHeight` (at least 1). The cache starts over
    // when the base face changes.
    const wxFont& Get(const wxFont& base, int pixelHeight);

private:
    wxFont m_base;
    std::map<int, wxFont> m_sized;
};

// A device context for measuring text outside of painting (GUI thread only).
wxDC& MeasuringDC();

}  // namespace korvel
