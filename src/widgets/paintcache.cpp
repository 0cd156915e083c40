#include "widgets/paintcache.h"

#include <wx/control.h>
#include <wx/graphics.h>

wxSize TextExtentCache::Get(const wxDC& dc, const wxString& text)
{
    const wxFont& font = dc.GetFont();
    const wxClassInfo* kind = dc.GetImpl() ? dc.GetImpl()->GetClassInfo() : nullptr;
    // The same font object is a pointer comparison; another one is compared
    // by what it describes.
    if (kind != m_dcKind || !(font.GetRefData() == m_font.GetRefData() || font == m_font)) {
        m_texts.clear();
        m_font = font;
        m_dcKind = kind;
    }
    for (const auto& [t, size] : m_texts)
        if (t == text)
            return size;
    if (m_texts.size() >= kMaxTexts)
        m_texts.clear();
    wxCoord w = 0, h = 0;
    dc.GetTextExtent(text, &w, &h);
    ++m_measured;
    m_texts.emplace_back(text, wxSize(w, h));
    return m_texts.back().second;
}

const wxVisualAttributes& DefaultAttributesCache::Get(const wxControl& control)
{
    if (!m_valid) {
        m_attributes = control.wxControl::GetDefaultAttributes();
        ++m_lookUps;
        // Before the native control exists the look-up gives only the
        // toolkit's general defaults: asked again once it does.
        m_valid = control.GetHandle() != nullptr;
    }
    return m_attributes;
}

void DrawLabelText(wxDC& dc, const wxString& text, wxCoord x, wxCoord y)
{
    wxGraphicsContext* gc = dc.GetGraphicsContext();
    if (gc == nullptr || text.empty() || text.find('\n') != wxString::npos ||
        dc.GetBackgroundMode() != wxBRUSHSTYLE_TRANSPARENT || dc.GetLogicalFunction() != wxCOPY) {
        dc.DrawText(text, x, y);
        return;
    }
    // The context holds the DC's font and text colour and maps its logical
    // coordinates, exactly as the DC's own DrawText uses it.
    gc->DrawText(text, x, y);
}
