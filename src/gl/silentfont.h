// An FTGL font that draws, measures and sizes nothing once its file failed
// to load: FTGL itself dereferences missing glyph data when asked to render
// or measure with such a font. `Font` is the FTGL font class (texture,
// pixmap, ...); a font that loaded behaves as that class does.
#pragma once

#include <FTGL/ftgl.h>

template <class Font>
class SilentFont final : public Font {
public:
    explicit SilentFont(const char* path) : Font(path), silent(this->Error() != 0) {}

    using FTFont::BBox;
    FTBBox BBox(const char* s, const int len, FTPoint position, FTPoint spacing) override
    {
        return silent ? FTBBox() : Font::BBox(s, len, position, spacing);
    }
    FTBBox BBox(const wchar_t* s, const int len, FTPoint position, FTPoint spacing) override
    {
        return silent ? FTBBox() : Font::BBox(s, len, position, spacing);
    }
    float Advance(const char* s, const int len, FTPoint spacing) override
    {
        return silent ? 0.0f : Font::Advance(s, len, spacing);
    }
    float Advance(const wchar_t* s, const int len, FTPoint spacing) override
    {
        return silent ? 0.0f : Font::Advance(s, len, spacing);
    }
    FTPoint Render(const char* s, const int len, FTPoint position, FTPoint spacing, int mode) override
    {
        return silent ? position : Font::Render(s, len, position, spacing, mode);
    }
    FTPoint Render(const wchar_t* s, const int len, FTPoint position, FTPoint spacing, int mode) override
    {
        return silent ? position : Font::Render(s, len, position, spacing, mode);
    }
    bool FaceSize(const unsigned int size, const unsigned int res) override
    {
        return silent ? false : Font::FaceSize(size, res);
    }
    unsigned int FaceSize() const override { return silent ? 0 : Font::FaceSize(); }
    float Ascender() const override { return silent ? 0.0f : Font::Ascender(); }
    float Descender() const override { return silent ? 0.0f : Font::Descender(); }
    float LineHeight() const override { return silent ? 0.0f : Font::LineHeight(); }

private:
    const bool silent;
};
