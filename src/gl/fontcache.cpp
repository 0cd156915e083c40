#include "gl/fontcache.h"

#include "gl/panel.h"
#include "gl/silentfont.h"
#include "gum/utils.h"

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
    auto font = std::make_unique<SilentFont<FTTextureFont>>(path.data() ? path.data() : "");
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
