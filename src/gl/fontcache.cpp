#include "gl/fontcache.h"

#include <FTGL/ftgl.h>

#include "gl/panel.h"
#include "gum/utils.h"

namespace {

// A texture font that draws, measures and sizes nothing once its file failed
// to load: FTGL itself dereferences missing glyph data when asked to render
// or measure with such a font.
class CachedTextureFont final : public FTTextureFont {
public:
    explicit CachedTextureFont(const char* path) : FTTextureFont(path), silent(Error() != 0) {}

    using FTFont::BBox;
    FTBBox BBox(const char* s, const int len, FTPoint position, FTPoint spacing) override
    {
        return silent ? FTBBox() : FTTextureFont::BBox(s, len, position, spacing);
    }
    FTBBox BBox(const wchar_t* s, const int len, FTPoint position, FTPoint spacing) override
    {
        return silent ? FTBBox() : FTTextureFont::BBox(s, len, position, spacing);
    }
    float Advance(const char* s, const int len, FTPoint spacing) override
    {
        return silent ? 0.0f : FTTextureFont::Advance(s, len, spacing);
    }
    float Advance(const wchar_t* s, const int len, FTPoint spacing) override
    {
        return silent ? 0.0f : FTTextureFont::Advance(s, len, spacing);
    }
    FTPoint Render(const char* s, const int len, FTPoint position, FTPoint spacing, int mode) override
    {
        return silent ? position : FTTextureFont::Render(s, len, position, spacing, mode);
    }
    FTPoint Render(const wchar_t* s, const int len, FTPoint position, FTPoint spacing, int mode) override
    {
        return silent ? position : FTTextureFont::Render(s, len, position, spacing, mode);
    }
    bool FaceSize(const unsigned int size, const unsigned int res) override
    {
        return silent ? false : FTTextureFont::FaceSize(size, res);
    }
    unsigned int FaceSize() const override { return silent ? 0 : FTTextureFont::FaceSize(); }
    float Ascender() const override { return silent ? 0.0f : FTTextureFont::Ascender(); }
    float Descender() const override { return silent ? 0.0f : FTTextureFont::Descender(); }
    float LineHeight() const override { return silent ? 0.0f : FTTextureFont::LineHeight(); }

private:
    const bool silent;
};

}  // namespace

glFontCache::glFontCache(const wxString& fileName, glPanel* owner_)
    : fontFile(GetFontFilePath(fileName)),
      owner(owner_)
{}

glFontCache::~glFontCache()
{
    Clear();
}

FTFont* glFontCache::GetFont(int size)
{
    auto found = fontsBySize.find(size);
    if (found != fontsBySize.end())
        return found->second.get();

    // The path in the file system's own encoding; an empty name when it
    // cannot be converted (the font then fails to load).
    const wxCharBuffer path = fontFile.fn_str();
    auto font = std::make_unique<CachedTextureFont>(path.data() ? path.data() : "");
    if (font->Error() == 0 && size > 0) {
        font->UseDisplayList(true);
        font->FaceSize(static_cast<unsigned>(size), 72);
    }
    // A font that failed to load is kept too: it draws nothing, and asking
    // again for its size returns it instead of reading the file again.
    FTFont* result = font.get();
    fontsBySize.emplace(size, std::move(font));
    return result;
}

void glFontCache::RemoveFont(int size)
{
    auto found = fontsBySize.find(size);
    if (found == fontsBySize.end())
        return;
    PrepareDelete();
    fontsBySize.erase(found);
}

void glFontCache::Clear()
{
    if (fontsBySize.empty())
        return;
    PrepareDelete();
    fontsBySize.clear();
}

void glFontCache::PrepareDelete()
{
    // A font's textures and glyph lists belong to the context it was drawn
    // in. Fonts of a panel that never painted were never drawn and hold no
    // GL objects, so deleting them makes no GL call.
    if (owner)
        owner->MakeCurrent();
}
