// What the program's own controls would otherwise look up or measure again
// at every paint. A page of knobs, faders and buttons repaints all of them
// when another device is selected; measuring each label's text and looking
// up the toolkit's default font and colours (a style look-up on GTK) for
// every control made up a good part of that frame.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include <wx/bitmap.h>
#include <wx/brush.h>
#include <wx/colour.h>
#include <wx/dc.h>
#include <wx/dcmemory.h>
#include <wx/font.h>
#include <wx/string.h>
#include <wx/window.h>

// The extents of the texts a control draws (its label, its segments, its
// scale's marks), each measured once for the font it is drawn in. A text
// not measured yet (a changed label) is measured when first asked; another
// font, or another kind of DC, starts the measuring afresh.
class TextExtentCache {
public:
    // The extent of `text` in the DC's current font.
    wxSize Get(const wxDC& dc, const wxString& text);
    void Get(const wxDC& dc, const wxString& text, wxCoord* w, wxCoord* h)
    {
        const wxSize s = Get(dc, text);
        *w = s.x;
        *h = s.y;
    }
    void Clear() { m_texts.clear(); }
    // Measurements made so far (for tests).
    size_t Measured() const { return m_measured; }

private:
    // A control draws a handful of texts; a label changed again and again
    // would grow the list without end: past this many it starts over.
    static constexpr size_t kMaxTexts = 64;
    std::vector<std::pair<wxString, wxSize>> m_texts;
    wxFont m_font;
    const wxClassInfo* m_dcKind = nullptr;
    size_t m_measured = 0;
};

// Draws one line of text at (x, y) in the DC's font and text colour, as
// dc.DrawText does with a transparent background. A DC that draws through a
// graphics context (every paint DC on GTK 3) measures the text once more at
// each DrawText, only to grow its bounding box, which no paint reads: here
// the text goes to the context directly. Other DCs, and texts the DC itself
// would lay out (several lines, a filled background), draw as before.
void DrawLabelText(wxDC& dc, const wxString& text, wxCoord x, wxCoord y);

// The toolkit's default attributes of a control (the font and colours it
// shows where the program set none; every paint DC takes them from its
// window). wxControl looks them up in the toolkit's style at each call;
// this keeps them until the system's colours or theme change (the control
// forwards its wxEVT_SYS_COLOUR_CHANGED to Clear).
class DefaultAttributesCache {
public:
    // The attributes `control` has by default (wxControl's look-up, once).
    const wxVisualAttributes& Get(const wxControl& control);
    void Clear() { m_valid = false; }
    // Look-ups made so far (for tests).
    size_t LookUps() const { return m_lookUps; }

private:
    wxVisualAttributes m_attributes;
    bool m_valid = false;
    size_t m_lookUps = 0;
};

// Pictures of a control in the looks it showed last, each drawn once: a
// control that flips between a few looks (a selection moving between two
// segments as two devices are selected in turn) is then painted by copying
// a kept picture instead of drawing its shapes and shaping its texts again.
// `Look` holds everything the drawing reads (with operator==); a look not
// kept yet, or another size, is drawn into a new picture, which replaces
// the one used longest ago. On a display with more pixels than logical
// units the control draws straight to the DC (a kept picture would be
// drawn at the wrong scale). A picture is drawn by the toolkit's own
// renderer of images: where the window is drawn by the display server
// (X11), the edges of shapes may differ from a paint to the window by a
// shade of their anti-aliasing.
template <typename Look>
class PictureCache {
public:
    // Paints the picture of `look` at client `size` at (0, 0) on `dc`;
    // `draw(wxDC&)` draws the control (all of its client area, opaque).
    template <typename Draw>
    void Paint(wxDC& dc, const wxSize& size, const Look& look, Draw&& draw)
    {
        if (size.x <= 0 || size.y <= 0 || dc.GetContentScaleFactor() != 1.0) {
            draw(dc);
            return;
        }
        for (size_t i = 0; i < m_pictures.size(); ++i) {
            Picture& p = m_pictures[i];
            if (p.size == size && p.look == look) {
                dc.DrawBitmap(p.bitmap, 0, 0);
                p.used = ++m_clock;
                return;
            }
        }
        wxBitmap bitmap(size.x, size.y, 24);
        {
            wxMemoryDC memory(bitmap);
            memory.SetFont(dc.GetFont());
            draw(static_cast<wxDC&>(memory));
        }
        ++m_drawn;
        dc.DrawBitmap(bitmap, 0, 0);
        if (m_pictures.size() < kMaxPictures) {
            m_pictures.push_back({look, size, bitmap, ++m_clock});
            return;
        }
        Picture* oldest = &m_pictures[0];
        for (Picture& p : m_pictures)
            if (p.used < oldest->used)
                oldest = &p;
        *oldest = {look, size, bitmap, ++m_clock};
    }
    void Clear() { m_pictures.clear(); }
    // Pictures drawn so far (for tests).
    size_t Drawn() const { return m_drawn; }

private:
    static constexpr size_t kMaxPictures = 4;
    struct Picture {
        Look look;
        wxSize size;
        wxBitmap bitmap;
        uint64_t used = 0;
    };
    std::vector<Picture> m_pictures;
    uint64_t m_clock = 0;
    size_t m_drawn = 0;
};

// Bitmaps shared by all controls of one kind, each drawn once over a
// background colour and copied at later paints: the parts that look the
// same on every control of a page (a button's lit body, a check box's box).
// `Key` holds everything the drawing reads (with operator==); a display
// scaled up keeps its own bitmaps, drawn at its resolution. The bitmap used
// longest ago goes once `most` are kept, and the toolkit's shut-down
// empties every store. GUI thread only.
class SharedPicturesBase {
public:
    SharedPicturesBase(const SharedPicturesBase&) = delete;
    SharedPicturesBase& operator=(const SharedPicturesBase&) = delete;
    virtual void Clear() = 0;
    // Empties every store (the kept bitmaps must go before the toolkit).
    static void ClearAll();

protected:
    SharedPicturesBase();
    virtual ~SharedPicturesBase();
};

template <typename Key>
class SharedPictures : public SharedPicturesBase {
public:
    explicit SharedPictures(size_t most) : m_most(most) {}
    ~SharedPictures() override = default;

    // Copies the picture of `key` to (x, y) on `dc`; when none is kept, the
    // picture (`size` logical units) is filled with `background` and
    // `draw(wxDC&)` draws on it first.
    template <typename Draw>
    void Paint(wxDC& dc, wxCoord x, wxCoord y, const Key& key, const wxSize& size, const wxColour& background,
               Draw&& draw)
    {
        const double scale = dc.GetContentScaleFactor();
        const wxBitmap& bitmap = Find(key, scale, [&] {
            wxBitmap made;
            made.CreateWithDIPSize(size, scale, 24);
            {
                wxMemoryDC memory(made);
                memory.SetBackground(wxBrush(background));
                memory.Clear();
                draw(static_cast<wxDC&>(memory));
            }
            return made;
        });
        dc.DrawBitmap(bitmap, x, y, false);
    }
    // The bitmap kept for `key`; when none is, `make()` makes it (one the
    // caller draws itself, a masked one for instance, at its own
    // resolution). A store serves either Paint or Get, not both.
    template <typename Make>
    const wxBitmap& Get(const Key& key, Make&& make)
    {
        return Find(key, 1.0, make);
    }
    // Pictures drawn so far, and kept (for tests).
    size_t Drawn() const { return m_drawn; }
    size_t Kept() const { return m_kept.size(); }
    void Clear() override { m_kept.clear(); }

private:
    struct Entry {
        Key key;
        double scale = 1.0;
        wxBitmap bitmap;
    };
    // The bitmap of `key` at `scale`, made by `make()` when none is kept,
    // now the most recently used.
    template <typename Make>
    const wxBitmap& Find(const Key& key, double scale, Make&& make)
    {
        auto it = std::find_if(m_kept.begin(), m_kept.end(),
                               [&](const Entry& k) { return k.scale == scale && k.key == key; });
        if (it == m_kept.end()) {
            if (m_kept.size() >= m_most)
                m_kept.erase(m_kept.begin());
            m_kept.push_back(Entry{key, scale, make()});
            ++m_drawn;
        } else if (it + 1 != m_kept.end()) {
            std::rotate(it, it + 1, m_kept.end());  // the most recently used last
        }
        return m_kept.back().bitmap;
    }
    std::vector<Entry> m_kept;
    size_t m_most;
    size_t m_drawn = 0;
};

// The lit bodies of buttons (DrawWidgetBody over the control's background
// colour, at the control's whole size), each drawn once into a bitmap and
// copied at later paints. A page of buttons shown again (another device
// selected) otherwise fills and strokes three rounded shapes and a gradient
// on the display for every button, two thirds of a button's paint. The
// bitmaps are shared by all buttons: a page holds a few kinds (size,
// colours, focus), and the least recently used kind goes first once
// kMaxBodies are kept; the toolkit's shut-down empties the cache. GUI
// thread only.
class WidgetBodyCache {
public:
    // Paints the w x h area at (0, 0) as dc.Clear() with `background`
    // followed by DrawWidgetBody(dc, 0, 0, w, h, top, bottom, frame,
    // focused) would; nothing for an empty size.
    static void Draw(wxDC& dc, int w, int h, const wxColour& background, const wxColour& top,
                     const wxColour& bottom, const wxColour& frame, bool focused);
    // Bodies drawn into a bitmap so far, and bitmaps kept (for tests).
    static size_t Drawn();
    static size_t Kept();
    static void Clear();

    static constexpr size_t kMaxBodies = 32;
};
