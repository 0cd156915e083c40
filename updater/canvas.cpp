/*
 * Draws lines, shapes, gradients, text and pictures into a bitmap of one grey byte per pixel.
 * Callers give coordinates relative to a stack of origins; a drawing method translates them once
 * into bitmap coordinates, and overloads that merely pass them on must leave them untranslated.
 * Lines and shapes end in Plot, which checks the bitmap's bounds and the current clip, while text
 * and pictures write their pixels themselves. Clips are stored in bitmap coordinates and combined
 * only when next asked for.
 */
#include "updater/canvas.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "updater/utf.h"

namespace updater {

// Each axis is handled on its own, and one too small to lose n on both sides stays as it is: 10 x
// 2 at (0, 0) deflated by 1 becomes 8 x 2 at (1, 0).
void RectDeflate(Rect& rect, int n)
{
    if (rect.width > 2 * n) {
        rect.x += n;
        rect.width -= 2 * n;
    }
    if (rect.height > 2 * n) {
        rect.y += n;
        rect.height -= 2 * n;
    }
}

// ---------------------------------------------------------------- Bitmap8

Bitmap8::Bitmap8(int width, int height) : width_(std::max(width, 0)), height_(std::max(height, 0))
{
    // If either side is zero or negative, both become 0 and there is no buffer, so users of data_
    // must check it or stay within the bounds. The pixels have no defined value until something is
    // drawn or Clear is called.
    if (width_ > 0 && height_ > 0)
        data_.reset(new uint8_t[size_t(width_) * size_t(height_)]);
    else
        width_ = height_ = 0;
}

Bitmap8::~Bitmap8() = default;

// ---------------------------------------------------------------- Canvas: origin and clip

void Canvas::PushOrigin(Point p)
{
    origins_.push_back(p);
}
void Canvas::PushOrigin(int x, int y)
{
    origins_.push_back(Point{x, y});
}

// Popping an empty stack does nothing.
void Canvas::PopOrigin()
{
    if (!origins_.empty())
        origins_.pop_back();
}

void Canvas::ClearOrigins()
{
    origins_.clear();
}

// Each origin is relative to the ones below it: pushing (10, 5) and then (3, 2) gives (13, 7).
Point Canvas::GetOrigin() const
{
    Point sum;
    for (const Point& p : origins_) {
        sum.x += p.x;
        sum.y += p.y;
    }
    return sum;
}

void Canvas::GetOrigin(Point& p) const
{
    p = GetOrigin();
}

void Canvas::GetOrigin(int& x, int& y) const
{
    const Point o = GetOrigin();
    x = o.x;
    y = o.y;
}

void Canvas::Translate(Point& p) const
{
    Translate(p.x, p.y);
}

// Changes the coordinates in place, so a second call on the same point would add the origin twice.
void Canvas::Translate(int& x, int& y) const
{
    const Point o = GetOrigin();
    x += o.x;
    y += o.y;
}

void Canvas::Translate(Point* p) const
{
    if (p)
        Translate(p->x, p->y);
}

// The origin is applied when the clip is pushed; pushing or popping origins later does not move
// it.
void Canvas::PushClip(int x, int y, int width, int height)
{
    Translate(x, y);
    clips_.push_back(Rect{x, y, width, height});
    clipStale_ = true;
}

void Canvas::PushClip(const Rect& rect)
{
    // Passed on untranslated, because the other overload adds the origin.
    PushClip(rect.x, rect.y, rect.width, rect.height);
}

void Canvas::PopClip()
{
    if (!clips_.empty())
        clips_.pop_back();
    clipStale_ = true;
}

void Canvas::ClearClips()
{
    clips_.clear();
    clipStale_ = true;
}

// Recomputed only after the clip stack has changed, which matters because Plot asks for it at each
// pixel inside the bitmap. The reference is to the cached rectangle, whose contents change with
// the next recomputation.
const Rect& Canvas::Clip()
{
    if (!clipStale_)
        return clip_;
    clipStale_ = false;
    if (clips_.empty()) {
        clip_ = Rect{0, 0, canvasWidth_, canvasHeight_};
        return clip_;
    }
    // Starts with the first clip and narrows it by each later one that overlaps: {0, 0, 100, 50}
    // and {80, 40, 50, 50} leave {80, 40, 20, 10}. The result is not cut to the canvas, so it may
    // reach outside the bitmap.
    Rect c = clips_.front();
    for (size_t i = 1; i < clips_.size(); ++i) {
        const Rect& r = clips_[i];
        const int left = std::max(c.x, r.x), top = std::max(c.y, r.y);
        const int right = std::min(c.x + c.width, r.x + r.width);
        const int bottom = std::min(c.y + c.height, r.y + r.height);
        if (left < right && top < bottom)
            c = Rect{left, top, right - left, bottom - top};  // overlapping: narrow to the overlap
    }
    // A single clip pushed with a negative size gets this far unchanged and becomes empty here.
    c.width = std::max(c.width, 0);
    c.height = std::max(c.height, 0);
    clip_ = c;
    return clip_;
}

// The result is in bitmap coordinates, not relative to the current origin.
void Canvas::GetClip(Rect& rect)
{
    rect = Clip();
}

void Canvas::GetClip(int& x, int& y, int& width, int& height)
{
    const Rect& c = Clip();
    x = c.x;
    y = c.y;
    width = c.width;
    height = c.height;
}

// ---------------------------------------------------------------- BitmapCanvas

BitmapCanvas::BitmapCanvas(int width, int height) : Canvas(width, height), Bitmap8(width, height)
{
    // Taken from the bitmap rather than from the arguments, since its constructor turns unusable
    // sizes into 0 x 0.
    canvasWidth_ = Bitmap8::width_;
    canvasHeight_ = Bitmap8::height_;
}

BitmapCanvas::~BitmapCanvas()
{
    // SetFont lets no null pointer into the map, so none is checked for here.
    for (auto& [id, font] : fonts_)
        font->Close();
    fonts_.clear();
    pictures_.clear();
}

// Takes ownership in any case: a font refused because its id is taken is destroyed on return. An
// id keeps its first font, so a pointer from GetFont is not invalidated by a later SetFont.
bool BitmapCanvas::SetFont(int id, std::unique_ptr<Font> font)
{
    if (!font || fonts_.count(id))
        return false;
    fonts_[id] = std::move(font);
    return true;
}

Font* BitmapCanvas::GetFont(int id)
{
    auto it = fonts_.find(id);
    return it == fonts_.end() ? nullptr : it->second.get();
}

// Follows the same rules as SetFont: no null, and the first picture of an id stays.
bool BitmapCanvas::SetPicture(int id, std::unique_ptr<Bitmap8> picture)
{
    if (!picture || pictures_.count(id))
        return false;
    pictures_[id] = std::move(picture);
    return true;
}

// Takes bitmap coordinates. The bounds check is needed besides the clip, which may reach outside
// the bitmap, and it must come before the casts, which would turn a negative coordinate into a
// huge index.
void BitmapCanvas::Plot(int x, int y, uint8_t grey)
{
    if (x < 0 || y < 0 || x >= width_ || y >= height_ || !Clip().Contains(x, y))
        return;
    data_[size_t(y) * size_t(width_) + size_t(x)] = grey;
}

// Fills the whole bitmap, regardless of clip and origin.
void BitmapCanvas::Clear(Colour colour)
{
    if (data_)
        std::memset(data_.get(), colour.Grey(), size_t(width_) * size_t(height_));
}

void BitmapCanvas::SetPixel(Point p, Colour colour)
{
    SetPixel(p.x, p.y, colour);
}

void BitmapCanvas::SetPixel(int x, int y, Colour colour)
{
    Translate(x, y);
    Plot(x, y, colour.Grey());
}

namespace {

// Hands `step` each point of the line from (x1, y1) to (x2, y2), both ends
// included, in order (Bresenham's walk).
template <class Step>
void WalkLine(int x1, int y1, int x2, int y2, Step step)
{
    // dy is kept negative so that a single err serves both axes. From (0, 0) to (4, 2) err starts
    // at 4 - 2 = 2, and the points are (0, 0), (1, 1), (2, 1), (3, 2) and (4, 2).
    const int dx = std::abs(x2 - x1), sx = x1 < x2 ? 1 : -1;
    const int dy = -std::abs(y2 - y1), sy = y1 < y2 ? 1 : -1;
    int err = dx + dy;
    while (true) {
        step(x1, y1);
        // Tested after the step, so a line whose ends coincide still gives one point.
        if (x1 == x2 && y1 == y2)
            break;
        const int e2 = 2 * err;
        if (e2 >= dy) {
            err += dy;
            x1 += sx;
        }
        if (e2 <= dx) {
            err += dx;
            y1 += sy;
        }
    }
}

}  // namespace

// Takes bitmap coordinates, unlike DrawLine; FillPolygon uses it for points it has already
// translated.
void BitmapCanvas::Line(int x1, int y1, int x2, int y2, uint8_t grey)
{
    WalkLine(x1, y1, x2, y2, [&](int x, int y) { Plot(x, y, grey); });
}

void BitmapCanvas::DrawLine(Point a, Point b, Colour colour, int width)
{
    DrawLine(a.x, a.y, b.x, b.y, colour, width);
}

void BitmapCanvas::DrawLine(int x1, int y1, int x2, int y2, Colour colour, int width)
{
    if (width < 1)
        return;
    Translate(x1, y1);
    Translate(x2, y2);
    const uint8_t grey = colour.Grey();
    if (width == 1) {
        Line(x1, y1, x2, y2, grey);
        return;
    }
    // An odd width is centred on the line, an even one has its extra pixel on the lower-numbered
    // side: width 3 covers y - 1 to y + 1, width 4 covers y - 2 to y + 1.
    const int half = width / 2;
    // A flat line needs its own case: the horizontal runs used for slopes would lie on top of each
    // other and leave it one pixel high.
    if (y1 == y2) {
        for (int y = y1 - half; y < y1 - half + width; ++y)
            for (int x = std::min(x1, x2); x <= std::max(x1, x2); ++x)
                Plot(x, y, grey);
        return;
    }
    if (x1 == x2) {
        for (int x = x1 - half; x < x1 - half + width; ++x)
            for (int y = std::min(y1, y2); y <= std::max(y1, y2); ++y)
                Plot(x, y, grey);
        return;
    }
    // Another slope: a horizontal run of width pixels at each step.
    WalkLine(x1, y1, x2, y2, [&](int x, int y) {
        for (int px = x - half; px < x - half + width; ++px)
            Plot(px, y, grey);
    });
}

void BitmapCanvas::DrawPolyline(const std::vector<Point>& points, Colour colour, bool closed)
{
    DrawPolyline(points.data(), static_cast<int>(points.size()), colour, closed);
}

// The points go to DrawLine as they are, which adds the origin. Neighbouring segments share an end
// point, and drawing it twice does no harm because pixels are overwritten, not blended.
void BitmapCanvas::DrawPolyline(const Point* points, int count, Colour colour, bool closed)
{
    if (!points || count < 2)
        return;
    for (int i = 1; i < count; ++i)
        DrawLine(points[i - 1], points[i], colour, 1);
    if (closed)
        DrawLine(points[count - 1], points[0], colour, 1);
}

void BitmapCanvas::FillRect(const Rect& rect, Colour colour)
{
    FillRect(rect.x, rect.y, rect.width, rect.height, colour);
}

void BitmapCanvas::FillRect(int x, int y, int width, int height, Colour colour)
{
    if (width <= 0 || height <= 0)
        return;
    Translate(x, y);
    const uint8_t grey = colour.Grey();
    // Cutting to the bitmap first keeps the loops short for rectangles that reach far outside; the
    // clip is still applied by Plot.
    const int left = std::max(x, 0), top = std::max(y, 0);
    const int right = std::min(x + width, width_), bottom = std::min(y + height, height_);
    for (int row = top; row < bottom; ++row)
        for (int col = left; col < right; ++col)
            Plot(col, row, grey);
}

void BitmapCanvas::FrameRect(const Rect& rect, Colour colour)
{
    FrameRect(rect.x, rect.y, rect.width, rect.height, colour);
}

void BitmapCanvas::FrameRect(int x, int y, int width, int height, Colour colour)
{
    // Lines include both ends, hence the - 1: a width of 10 at x = 0 covers columns 0 to 9.
    const Point corners[4] = {
        {x, y}, {x + width - 1, y}, {x + width - 1, y + height - 1}, {x, y + height - 1}};
    DrawPolyline(corners, 4, colour, true);
}

void BitmapCanvas::FrameAndFill(const Rect& rect, Colour frame, Colour fill)
{
    FrameRect(rect, frame);
    Rect inside = rect;
    RectDeflate(inside, 1);
    FillRect(inside, fill);
}

void BitmapCanvas::FrameAndFill(int x, int y, int width, int height, Colour frame, Colour fill)
{
    FrameAndFill(Rect{x, y, width, height}, frame, fill);
}

// Works row by row: collects where the edges cross the row, sorts the crossings and fills between
// the first and second, the third and fourth, and so on. Overlapping parts of the outline
// therefore cancel out.
void BitmapCanvas::FillPolygon(const Point* points, int count, Colour colour)
{
    if (!points || count < 2)
        return;
    // A copy, so that adding the origin leaves the caller's points alone.
    std::vector<Point> p(points, points + count);
    for (Point& q : p)
        Translate(q);
    const uint8_t grey = colour.Grey();
    constexpr int kMaxCrossings = 19;
    uint16_t crossings[kMaxCrossings];
    for (int y = 0; y < height_; ++y) {
        int n = 0;
        for (int k = 0; k < count; ++k) {
            // For k = 0 this is the last point, which closes the outline.
            const Point& a = p[(k + count - 1) % count];
            const Point& b = p[k];
            // The upper end of an edge is left out and the lower one counts: an edge from y = 2 to
            // y = 5 is crossed on rows 3, 4 and 5. A corner where the outline runs on downwards is
            // thus counted once, and a horizontal edge never matches, which keeps the divisor
            // below from being zero.
            if ((a.y < y && y <= b.y) || (b.y < y && y <= a.y)) {
                if (n == kMaxCrossings)
                    return;  // the 20th crossing ends the whole fill
                // The product is formed in 64 bits and the division drops the fraction: the edge
                // from (0, 0) to (10, 4) crosses row 1 at 10 / 4 = 2.
                const int64_t x = a.x + int64_t(y - a.y) * (b.x - a.x) / (b.y - a.y);
                // Stored unsigned: a crossing left of column 0 sorts after the others.
                crossings[n++] = static_cast<uint16_t>(x);
            }
        }
        std::sort(crossings, crossings + n);
        for (int i = 0; i + 1 < n; i += 2) {
            if (crossings[i] >= width_ || crossings[i + 1] >= width_)
                break;
            Line(crossings[i], y, crossings[i + 1], y, grey);
        }
    }
}

// A pixel belongs to the circle if its squared distance from the centre is at most the squared
// radius. With radius 2 the middle row is 5 pixels wide, the next 3 and the outermost 1; radius 0
// gives a single pixel.
void BitmapCanvas::FillCircle(int cx, int cy, int radius, Colour colour)
{
    Translate(cx, cy);
    if (radius < 0)
        return;
    const uint8_t grey = colour.Grey();
    const int64_t r2 = int64_t(radius) * radius;
    // Only the part that can land in the bitmap is walked.
    const int64_t iFrom = std::max<int64_t>(-radius, -int64_t(cy)),
                  iTo = std::min<int64_t>(radius, int64_t(height_) - 1 - cy);
    // With cx = 3 and radius 10 the columns start at -3, which is column 0 of the bitmap.
    const int64_t jFrom = std::max<int64_t>(-radius, -int64_t(cx)),
                  jTo = std::min<int64_t>(radius, int64_t(width_) - 1 - cx);
    for (int64_t i = iFrom; i <= iTo; ++i)
        for (int64_t j = jFrom; j <= jTo; ++j)
            if (i * i + j * j <= r2)
                Plot(static_cast<int>(cx + j), static_cast<int>(cy + i), grey);
}

namespace {

// The running colour of a gradient: one step per column or row, each channel
// wrapping at 8 bits.
struct GradientStep {
    // Signed, as a channel may fall as well as rise.
    int red, green, blue;
    // steps must not be 0; both callers return early for such sizes. The division drops the
    // fraction, so 0 to 255 over 100 steps moves by 2 each time.
    GradientStep(Colour from, Colour to, int steps)
        : red((to.red - from.red) / steps),
          green((to.green - from.green) / steps),
          blue((to.blue - from.blue) / steps)
    {}
    void Advance(Colour& c) const
    {
        c.red = static_cast<uint8_t>(c.red + red);
        c.green = static_cast<uint8_t>(c.green + green);
        c.blue = static_cast<uint8_t>(c.blue + blue);
    }
};

}  // namespace

// Draws one-pixel columns through FillRect, which adds the origin and rejects a height below 1.
void BitmapCanvas::FillGradientH(int x, int y, int width, int height, Colour from, Colour to)
{
    if (width <= 0)
        return;
    const GradientStep step(from, to, width);
    Colour c = from;
    for (int i = 0; i < width - 1; ++i) {
        FillRect(x + i, y, 1, height, c);
        step.Advance(c);
    }
    // The last column gets the end colour directly, because the rounded steps may fall short of
    // it: 0 to 255 over 100 columns has only reached 196 in the column before.
    FillRect(x + width - 1, y, 1, height, to);
}

// The same as FillGradientH with rows in place of columns.
void BitmapCanvas::FillGradientV(int x, int y, int width, int height, Colour from, Colour to)
{
    if (height <= 0)
        return;
    const GradientStep step(from, to, height);
    Colour c = from;
    for (int i = 0; i < height - 1; ++i) {
        FillRect(x, y + i, width, 1, c);
        step.Advance(c);
    }
    FillRect(x, y + height - 1, width, 1, to);
}

// An unknown font measures as 0 x 0, so the outputs are set in either case.
void BitmapCanvas::MeasureText(const char* text, int fontId, int& width, int& height)
{
    Font* font = GetFont(fontId);
    if (!font) {
        width = 0;
        height = 0;
        return;
    }
    font->TextWidth(text, width, height);
}

// y is the top of the text, while RenderText wants the baseline, hence the offset.
void BitmapCanvas::DrawText(const char* text, int x, int y, int fontId, Colour colour)
{
    Font* font = GetFont(fontId);
    if (!font)
        return;
    Translate(x, y);
    RenderText(*font, text, x, y + font->BaselineOffset(), colour.Grey());
}

void BitmapCanvas::DrawTextInRect(const char* text, const Rect& rect, int alignment, int fontId,
                                  Colour colour)
{
    Font* font = GetFont(fontId);
    if (!font)
        return;
    int x = rect.x, y = rect.y;
    Translate(x, y);
    int textWidth = 0, textHeight = 0;
    font->TextWidth(text, textWidth, textHeight);
    // Replaces the measured height by one that depends on the font alone, so different texts in
    // the same rectangle share a baseline.
    textHeight = font->Size() + font->Descender();
    // The low two bits choose the horizontal place and the next two the vertical one; other values
    // mean left and top. A text 40 wide in a rectangle 100 wide moves by 30 when centred and by 60
    // when set right. One wider than the rectangle gets a negative shift and sticks out.
    switch (alignment & 3) {
    case kAlignHCentre: x += (rect.width - textWidth) / 2; break;
    case kAlignRight: x += rect.width - textWidth; break;
    default: break;
    }
    switch (alignment & 12) {
    case kAlignVCentre: y += (rect.height - textHeight) / 2; break;
    case kAlignBottom: y += rect.height - textHeight; break;
    default: break;
    }
    RenderText(*font, text, x, y + font->BaselineOffset(), colour.Grey());
}

// x and baseline are bitmap coordinates, already translated by the callers. x serves as the pen
// and moves on with each glyph.
void BitmapCanvas::RenderText(Font& font, const char* text, int x, int baseline, uint8_t grey)
{
    FT_Face face = font.Face();
    if (!face || !text || !data_)
        return;
    // Fetched once for the whole text. Plot cannot be used below, since blending needs the old
    // pixel.
    const Rect clip = Clip();
    FT_UInt previous = 0;
    // The texts are UTF-8: one glyph per code point.
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p;) {
        // This moves p on, so the continues below go to the next character. Control characters are
        // dropped, which means a line feed does not start a new line.
        const uint32_t code = NextCodePoint(p);
        if (code < 32)
            continue;
        const FT_UInt glyph = FT_Get_Char_Index(face, code);
        // A character the font lacks leaves no box and no gap, and previous stays at the last
        // glyph drawn.
        if (glyph == 0)
            continue;
        if (font.HasKerning() && previous) {
            FT_Vector delta;
            // FreeType gives distances in 64ths of a pixel, so >> 6 turns 128 into 2.
            if (FT_Get_Kerning(face, previous, glyph, FT_KERNING_DEFAULT, &delta) == 0)
                x += static_cast<int>(delta.x >> 6);
        }
        if (FT_Load_Glyph(face, glyph, FT_LOAD_RENDER) != 0)
            continue;  // skipped without advancing
        const FT_GlyphSlot slot = face->glyph;
        const FT_Bitmap& bitmap = slot->bitmap;
        // bitmap_left counts from the pen to the right and bitmap_top from the baseline upwards;
        // rows grow downwards, so the latter is subtracted.
        const int left = x + slot->bitmap_left;
        const int top = baseline - slot->bitmap_top;
        // A glyph without a grey bitmap, such as a space, draws nothing but still moves the pen
        // below.
        if (bitmap.pixel_mode == FT_PIXEL_MODE_GRAY && bitmap.buffer) {
            for (unsigned row = 0; row < bitmap.rows; ++row) {
                const int py = top + static_cast<int>(row);
                if (py < 0 || py >= height_)
                    continue;
                // Rows lie pitch bytes apart, which may be more than the glyph's width.
                const unsigned char* src = bitmap.buffer + static_cast<ptrdiff_t>(row) * bitmap.pitch;
                for (unsigned col = 0; col < bitmap.width; ++col) {
                    const int px = left + static_cast<int>(col);
                    const unsigned a = src[col];
                    if (a == 0 || px < 0 || px >= width_ || !clip.Contains(px, py))
                        continue;
                    uint8_t& old = data_[size_t(py) * size_t(width_) + size_t(px)];
                    // Mixes by coverage a: 255 gives the text's grey, and a = 128 with grey 50
                    // over 200 gives 99 + 25 = 124. Both parts are rounded down, so the sum stays
                    // within 255.
                    old = static_cast<uint8_t>((255 - a) * old / 255 + grey * a / 255);
                }
            }
        }
        x += static_cast<int>(slot->advance.x >> 6);
        previous = glyph;
    }
}

// Copies the picture's grey values over the old pixels without blending; an unknown id draws
// nothing.
void BitmapCanvas::DrawPicture(int pictureId, int x, int y)
{
    auto it = pictures_.find(pictureId);
    if (it == pictures_.end() || !data_)
        return;
    const Bitmap8& picture = *it->second;
    Translate(x, y);
    for (int row = 0; row < picture.Height(); ++row) {
        const int py = y + row;
        // Parts of the picture outside the bitmap are skipped, so it may be placed partly off any
        // edge.
        if (py < 0 || py >= height_)
            continue;
        for (int col = 0; col < picture.Width(); ++col) {
            const int px = x + col;
            if (px >= 0 && px < width_)
                data_[size_t(py) * size_t(width_) + size_t(px)] =
                    picture.Data()[size_t(row) * picture.Width() + col];
        }
    }
}

}  // namespace updater
