#include "widgets/paintcache.h"

#include <algorithm>

#include <wx/control.h>
#include <wx/dcmemory.h>
#include <wx/graphics.h>
#include <wx/module.h>

#include "widgets/drawing.h"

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

namespace {

std::vector<SharedPicturesBase*>& Stores()
{
    static std::vector<SharedPicturesBase*> stores;
    return stores;
}

struct Body {
    wxSize size;
    bool focused = false;
    wxColour background, top, bottom, frame;
    bool operator==(const Body&) const = default;
};

SharedPictures<Body>& Bodies()
{
    static SharedPictures<Body> bodies(WidgetBodyCache::kMaxBodies);
    return bodies;
}

}  // namespace

SharedPicturesBase::SharedPicturesBase()
{
    Stores().push_back(this);
}

SharedPicturesBase::~SharedPicturesBase()
{
    auto& stores = Stores();
    stores.erase(std::remove(stores.begin(), stores.end(), this), stores.end());
}

void SharedPicturesBase::ClearAll()
{
    for (SharedPicturesBase* store : Stores())
        store->Clear();
}

void WidgetBodyCache::Draw(wxDC& dc, int w, int h, const wxColour& background, const wxColour& top,
                           const wxColour& bottom, const wxColour& frame, bool focused)
{
    if (w <= 0 || h <= 0)
        return;
    Bodies().Paint(dc, 0, 0, Body{wxSize(w, h), focused, background, top, bottom, frame}, wxSize(w, h),
                   background,
                   [&](wxDC& memory) { DrawWidgetBody(memory, 0, 0, w, h, top, bottom, frame, focused); });
}

size_t WidgetBodyCache::Drawn()
{
    return Bodies().Drawn();
}

size_t WidgetBodyCache::Kept()
{
    return Bodies().Kept();
}

void WidgetBodyCache::Clear()
{
    Bodies().Clear();
}

// The kept bitmaps must go before the toolkit does.
class SharedPicturesModule : public wxModule {
public:
    bool OnInit() override { return true; }
    void OnExit() override { SharedPicturesBase::ClearAll(); }

private:
    wxDECLARE_DYNAMIC_CLASS(SharedPicturesModule);
};
wxIMPLEMENT_DYNAMIC_CLASS(SharedPicturesModule, wxModule);
