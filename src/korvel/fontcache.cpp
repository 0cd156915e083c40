#include "korvel/fontcache.h"

#include <wx/bitmap.h>
#include <wx/dcmemory.h>

namespace korvel {

const wxFont& korFontCache::Get(const wxFont& base, int pixelHeight)
{
    if (pixelHeight < 1)
        pixelHeight = 1;
    if (!m_base.IsOk() || !(base == m_base)) {
        m_base = base;
        m_sized.clear();
    }
    auto it = m_sized.find(pixelHeight);
    if (it == m_sized.end()) {
        wxFont f(base.IsOk() ? base : *wxNORMAL_FONT);
        f.SetPixelSize(wxSize(0, pixelHeight));
        it = m_sized.emplace(pixelHeight, f).first;
    }
    return it->second;
}

wxDC& MeasuringDC()
{
    // Made on first use and kept for the whole process: text is measured at
    // every layout, and a new memory context each time would cost more than
    // the measuring itself.
    static wxBitmap* bitmap = nullptr;
    static wxMemoryDC* dc = nullptr;
    if (!dc) {
        bitmap = new wxBitmap(8, 8);
        dc = new wxMemoryDC(*bitmap);
    }
    return *dc;
}

}  // namespace korvel
