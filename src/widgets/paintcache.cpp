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

struct Body {
    wxSize size;
    double scale = 1.0;
    bool focused = false;
    wxColour background, top, bottom, frame;
    wxBitmap bitmap;
};

struct BodyStore {
    std::vector<Body> bodies;  // the most recently used last
    size_t drawn = 0;
};

BodyStore& Bodies()
{
    static BodyStore store;
    return store;
}

}  // namespace

void WidgetBodyCache::Draw(wxDC& dc, int w, int h, const wxColour& background, const wxColour& top,
                           const wxColour& bottom, const wxColour& frame, bool focused)
{
    if (w <= 0 || h <= 0)
        return;
    BodyStore& store = Bodies();
    const wxSize size(w, h);
    // A display scaled up keeps its own bitmaps, drawn at its resolution.
    const double scale = dc.GetContentScaleFactor();
    auto same = [&](const Body& b) {
        return b.size == size && b.scale == scale && b.focused == focused && b.background == background &&
               b.top == top && b.bottom == bottom && b.frame == frame;
    };
    auto it = std::find_if(store.bodies.begin(), store.bodies.end(), same);
    if (it == store.bodies.end()) {
        if (store.bodies.size() >= kMaxBodies)
            store.bodies.erase(store.bodies.begin());
        Body body{size, scale, focused, background, top, bottom, frame, wxBitmap()};
        body.bitmap.CreateWithDIPSize(size, scale, 24);
        {
            wxMemoryDC mem(body.bitmap);
            mem.SetBackground(wxBrush(background));
            mem.Clear();
            DrawWidgetBody(mem, 0, 0, w, h, top, bottom, frame, focused);
        }
        ++store.drawn;
        store.bodies.push_back(std::move(body));
    } else if (it + 1 != store.bodies.end()) {
        std::rotate(it, it + 1, store.bodies.end());
    }
    dc.DrawBitmap(store.bodies.back().bitmap, 0, 0, false);
}

size_t WidgetBodyCache::Drawn() { return Bodies().drawn; }

size_t WidgetBodyCache::Kept() { return Bodies().bodies.size(); }

void WidgetBodyCache::Clear() { Bodies().bodies.clear(); }

// The kept bitmaps must go before the toolkit does.
class WidgetBodyCacheModule : public wxModule {
public:
    bool OnInit() override { return true; }
    void OnExit() override { WidgetBodyCache::Clear(); }

private:
    wxDECLARE_DYNAMIC_CLASS(WidgetBodyCacheModule);
};
wxIMPLEMENT_DYNAMIC_CLASS(WidgetBodyCacheModule, wxModule);
