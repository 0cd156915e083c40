/*
 * Measures text with a FreeType face and keeps the shared FreeType library alive while fonts need
 * it. The constructor counts the font and then loads its face; Close releases the face, lowers the
 * count and drops the library at zero. The measuring methods read the face and flags that Load
 * leaves behind.
 */
#include "updater/font.h"

#include <cstdio>
#include <mutex>

#include "updater/utf.h"

#include FT_ADVANCES_H

namespace updater {

namespace {

std::mutex g_libraryMutex;
FT_Library g_library = nullptr;
int g_fontCount = 0;

void Say(const char* message)
{
    std::printf("%s\n", message);
    std::fflush(stdout);
}

}  // namespace

Font::Font(const std::string& path, int size)
{
    {
        std::lock_guard<std::mutex> lock(g_libraryMutex);
        // The count rises even when initialising fails, so the decrement in Close has its match; a
        // new try comes only once the count is back at 0.
        if (g_fontCount == 0 && FT_Init_FreeType(&g_library) != 0) {
            g_library = nullptr;
            Say("Failed to initialise FreeType !");
        }
        ++g_fontCount;
    }
    Load(path, size);
}

Font::~Font()
{
    Close();
}

bool Font::Load(const std::string& path, int size)
{
    if (face_) {
        FT_Done_Face(face_);
        face_ = nullptr;
    }
    size_ = size;
    loaded_ = false;
    kerning_ = false;
    FT_Library library;
    {
        std::lock_guard<std::mutex> lock(g_libraryMutex);
        library = g_library;
    }
    if (!library || FT_New_Face(library, path.c_str(), 0, &face_) != 0) {
        face_ = nullptr;
        Say("Failed to load the font file");
        return false;
    }
    if (FT_Select_Charmap(face_, FT_ENCODING_UNICODE) != 0)
        Say("No unicode character map available");
    // The face is set one pixel smaller than asked: 20 gives 19, while size_ stays 20. A size of 1
    // or less is refused.
    if (size - 1 <= 0 || FT_Set_Pixel_Sizes(face_, 0, static_cast<FT_UInt>(size - 1)) != 0) {
        Say("Failed to resize the font");
        return false;
    }
    loaded_ = true;
    kerning_ = FT_HAS_KERNING(face_);
    return true;
}

void Font::Close()
{
    // The destructor calls this again after an explicit Close; a second pass would lower the
    // shared count twice.
    if (closed_)
        return;
    closed_ = true;
    if (face_ && FT_Done_Face(face_) != 0)
        Say("Failed to close the font file");
    face_ = nullptr;
    loaded_ = false;
    std::lock_guard<std::mutex> lock(g_libraryMutex);
    if (--g_fontCount == 0 && g_library) {
        if (FT_Done_FreeType(g_library) != 0)
            Say("Failed to un-initialise FreeType !");
        g_library = nullptr;
    }
}

int Font::Descender() const
{
    if (!loaded_ || !face_ || !face_->size)
        return 0;
    // FreeType gives 26.6 fixed point: -256 becomes -4, so a size of 20 puts the baseline at 16.
    return static_cast<int>(face_->size->metrics.descender >> 6);
}

int Font::BaselineOffset() const
{
    return loaded_ ? size_ + Descender() : 0;
}

void Font::TextWidth(const char* text, int& width, int& height) const
{
    width = 0;
    height = size_;
    if (!face_ || !text)
        return;
    FT_UInt previous = 0;
    // The texts are UTF-8: one glyph per code point.
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p;) {
        const uint32_t code = NextCodePoint(p);
        if (code < 32)
            continue;
        const FT_UInt glyph = FT_Get_Char_Index(face_, code);
        if (glyph == 0)
            continue;
        // previous is the last glyph measured, so skipped characters do not break a pair.
        if (kerning_ && previous) {
            FT_Vector delta;
            if (FT_Get_Kerning(face_, previous, glyph, FT_KERNING_DEFAULT, &delta) == 0)
                width += static_cast<int>(delta.x >> 6);
        }
        FT_Fixed advance = 0;
        if (FT_Get_Advance(face_, glyph, FT_LOAD_DEFAULT, &advance) == 0) {
            width += static_cast<int>(advance >> 16);
            previous = glyph;
        }
    }
}

}  // namespace updater
