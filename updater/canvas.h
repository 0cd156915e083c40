#pragma once
// A small 2D drawing library for the front-panel screen: the abstract Canvas
// with its origin and clip stacks, the 8-bit grey pixel buffer Bitmap8 and
// BitmapCanvas, which draws into such a buffer. Colours are given as RGB and
// stored as one grey byte a pixel.

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "updater/font.h"

namespace updater {

struct Colour {
    uint8_t red = 0, green = 0, blue = 0;
    uint8_t Grey() const { return static_cast<uint8_t>((red + green + blue) / 3); }
};

struct Point {
    int x = 0, y = 0;
};

struct Rect {
    int x = 0, y = 0, width = 0, height = 0;
    bool Contains(int px, int py) const { return x <= px && px < x + width && y <= py && py < y + height; }
};

// Shrinks the rectangle by n on each side, in each direction only where its
// size exceeds 2 n.
void RectDeflate(Rect& rect, int n);

// Text alignment in a rectangle: bits 0-1 horizontal, bits 2-3 vertical.
enum Align : int {
    kAlignLeft = 0,
    kAlignHCentre = 1,
    kAlignRight = 2,
    kAlignTop = 0,
    kAlignVCentre = 4,
    kAlignBottom = 8,
    kAlignCentre = kAlignHCentre | kAlignVCentre,
};

class Bitmap8 {
public:
    // Negative sizes become 0; the contents are not initialised.
    Bitmap8(int width, int height);
    virtual ~Bitmap8();
    Bitmap8(const Bitmap8&) = delete;
    Bitmap8& operator=(const Bitmap8&) = delete;

    int Width() const { return width_; }
    int Height() const { return height_; }
    uint8_t* Data() { return data_.get(); }
    const uint8_t* Data() const { return data_.get(); }

protected:
    int width_;
    int height_;
    std::unique_ptr<uint8_t[]> data_;
};

class Canvas {
public:
    Canvas(int width, int height) : canvasWidth_(width), canvasHeight_(height) {}
    virtual ~Canvas() = default;

    virtual int ColourDepth() const = 0;
    virtual void Clear(Colour colour) = 0;
    virtual void SetPixel(Point p, Colour colour) = 0;
    virtual void SetPixel(int x, int y, Colour colour) = 0;
    virtual void DrawLine(Point a, Point b, Colour colour, int width) = 0;
    virtual void DrawLine(int x1, int y1, int x2, int y2, Colour colour, int width) = 0;
    virtual void DrawPolyline(const std::vector<Point>& points, Colour colour, bool closed) = 0;
    virtual void DrawPolyline(const Point* points, int count, Colour colour, bool closed) = 0;
    virtual void FillRect(const Rect& rect, Colour colour) = 0;
    virtual void FillRect(int x, int y, int width, int height, Colour colour) = 0;
    virtual void FrameRect(const Rect& rect, Colour colour) = 0;
    virtual void FrameRect(int x, int y, int width, int height, Colour colour) = 0;
    virtual void FrameAndFill(const Rect& rect, Colour frame, Colour fill) = 0;
    virtual void FrameAndFill(int x, int y, int width, int height, Colour frame, Colour fill) = 0;
    virtual void FillPolygon(const Point* points, int count, Colour colour) = 0;
    virtual void FillCircle(int cx, int cy, int radius, Colour colour) = 0;
    virtual void FillGradientH(int x, int y, int width, int height, Colour from, Colour to) = 0;
    virtual void FillGradientV(int x, int y, int width, int height, Colour from, Colour to) = 0;
    virtual void MeasureText(const char* text, int fontId, int& width, int& height) = 0;
    virtual void DrawText(const char* text, int x, int y, int fontId, Colour colour) = 0;
    virtual void DrawTextInRect(const char* text, const Rect& rect, int alignment, int fontId,
                                Colour colour) = 0;
    virtual void DrawPicture(int pictureId, int x, int y) = 0;

    virtual void PushOrigin(Point p);
    virtual void PushOrigin(int x, int y);
    virtual void PopOrigin();
    virtual void ClearOrigins();
    virtual Point GetOrigin() const;
    virtual void GetOrigin(Point& p) const;
    virtual void GetOrigin(int& x, int& y) const;
    virtual void Translate(Point& p) const;
    virtual void Translate(int& x, int& y) const;
    virtual void Translate(Point* p) const;
    virtual void PushClip(int x, int y, int width, int height);
    virtual void PushClip(const Rect& rect);
    virtual void PopClip();
    virtual void ClearClips();
    virtual void GetClip(Rect& rect);
    virtual void GetClip(int& x, int& y, int& width, int& height);

    int GetWidth() const { return canvasWidth_; }
    int GetHeight() const { return canvasHeight_; }

protected:
    // The clip rectangle, recomputed when the stack has changed.
    const Rect& Clip();

    int canvasWidth_;
    int canvasHeight_;

private:
    std::vector<Point> origins_;
    std::vector<Rect> clips_;
    Rect clip_;
    bool clipStale_ = true;
};

class BitmapCanvas : public Canvas, public Bitmap8 {
public:
    BitmapCanvas(int width, int height);
    ~BitmapCanvas() override;

    // Stores the font under the id and takes it; false (the font is then
    // dropped) when it is null or the id is in use.
    bool SetFont(int id, std::unique_ptr<Font> font);
    Font* GetFont(int id);
    // Stores a picture (an 8-bit bitmap) under the id; false when in use.
    bool SetPicture(int id, std::unique_ptr<Bitmap8> picture);

    int ColourDepth() const override { return 24; }
    void Clear(Colour colour) override;
    void SetPixel(Point p, Colour colour) override;
    void SetPixel(int x, int y, Colour colour) override;
    void DrawLine(Point a, Point b, Colour colour, int width) override;
    void DrawLine(int x1, int y1, int x2, int y2, Colour colour, int width) override;
    void DrawPolyline(const std::vector<Point>& points, Colour colour, bool closed) override;
    void DrawPolyline(const Point* points, int count, Colour colour, bool closed) override;
    void FillRect(const Rect& rect, Colour colour) override;
    void FillRect(int x, int y, int width, int height, Colour colour) override;
    void FrameRect(const Rect& rect, Colour colour) override;
    void FrameRect(int x, int y, int width, int height, Colour colour) override;
    void FrameAndFill(const Rect& rect, Colour frame, Colour fill) override;
    void FrameAndFill(int x, int y, int width, int height, Colour frame, Colour fill) override;
    void FillPolygon(const Point* points, int count, Colour colour) override;
    void FillCircle(int cx, int cy, int radius, Colour colour) override;
    void FillGradientH(int x, int y, int width, int height, Colour from, Colour to) override;
    void FillGradientV(int x, int y, int width, int height, Colour from, Colour to) override;
    void MeasureText(const char* text, int fontId, int& width, int& height) override;
    void DrawText(const char* text, int x, int y, int fontId, Colour colour) override;
    void DrawTextInRect(const char* text, const Rect& rect, int alignment, int fontId,
                        Colour colour) override;
    void DrawPicture(int pictureId, int x, int y) override;

private:
    // Writes one pixel (already translated) when it lies in the clip and the bitmap.
    void Plot(int x, int y, uint8_t grey);
    // A 1-pixel line between translated points.
    void Line(int x1, int y1, int x2, int y2, uint8_t grey);
    void RenderText(Font& font, const char* text, int x, int baseline, uint8_t grey);

    std::map<int, std::unique_ptr<Font>> fonts_;
    std::map<int, std::unique_ptr<Bitmap8>> pictures_;
};

}  // namespace updater
