#pragma once
// A FreeType face that measures and renders text with kerning. One process-
// wide FreeType library is shared by all fonts: the first font initialises
// it, the last closed font releases it. Messages go to standard output.

#include <ft2build.h>
#include FT_FREETYPE_H

#include <string>

namespace updater {

class Font {
public:
    // Opens the face of the font file at the pixel size (see Load).
    Font(const std::string& path, int size);
    ~Font();
    Font(const Font&) = delete;
    Font& operator=(const Font&) = delete;

    // True when the face was opened and sized.
    bool Load(const std::string& path, int size);
    void Close();

    bool IsLoaded() const { return loaded_; }
    bool HasKerning() const { return kerning_; }
    int Size() const { return size_; }
    FT_Face Face() const { return face_; }

    // From the top of a text line to its baseline: size + descender.
    int BaselineOffset() const;
    // The face's descender in whole pixels (negative); 0 when not loaded.
    int Descender() const;
    // Width of the text in pixels (bytes below 32 skipped); height = size.
    void TextWidth(const char* text, int& width, int& height) const;

private:
    FT_Face face_ = nullptr;
    int size_ = 0;
    bool loaded_ = false;
    bool kerning_ = false;
    bool closed_ = false;
};

}  // namespace updater
