// FTGL texture fonts of one font file, by point size.
//
// Fonts hold GL textures and display lists of the context they were drawn
// in, so the cache deletes them with its owner panel's context current
// (panels do not share contexts: the same ids name other objects elsewhere).
// A font file that cannot be loaded still gives one font per size, kept and
// returned on every ask, that draws nothing: the file is not reopened on
// every paint.
#pragma once

#include <map>
#include <memory>

#include <wx/string.h>

class FTFont;
class glPanel;

class glFontCache {
public:
    // `fileName` is a font file name such as "arial.ttf", looked up in the
    // system's fonts folder. `owner` is the panel whose context the fonts
    // are drawn in (null: fonts are deleted in whatever context is current).
    explicit glFontCache(const wxString& fileName, glPanel* owner = nullptr);
    ~glFontCache();
    glFontCache(const glFontCache&) = delete;
    glFontCache& operator=(const glFontCache&) = delete;

    // The font of that point size, made on the first ask.
    FTFont* GetFont(int size);
    // Deletes the font of that size, if there is one.
    void RemoveFont(int size);
    // Deletes every font.
    void Clear();

    std::size_t Count() const { return fontsBySize.size(); }
    const wxString& FontFile() const { return fontFile; }

private:
    void PrepareDelete();

    std::map<int, std::unique_ptr<FTFont>> fontsBySize;
    wxString fontFile;
    glPanel* owner;
};
