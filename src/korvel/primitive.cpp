/*
 * Keeps a box in canvas units and turns it into a pixel rectangle on demand. Setters store their
 * value and mark the layout dirty; Layout later applies the parent's matrix and writes the pixel
 * fields. Those fields, and with them HitTest, keep the previous result until Layout runs again.
 * Layout itself leaves the dirty flag set: Validate clears it once the cached drawing data is
 * rebuilt.
 */
#include "korvel/primitive.h"

#include <algorithm>

#include "korvel/container.h"

namespace korvel {

korPrimitive::korPrimitive(korCanvas* parent) : m_parent(parent) {}

korPrimitive::~korPrimitive() = default;

void korPrimitive::GetPosition(double* x, double* y) const
{
    if (x)
        *x = m_x;
    if (y)
        *y = m_y;
}

void korPrimitive::SetPosition(double x, double y)
{
    m_x = x;
    m_y = y;
    Invalidate();
}

void korPrimitive::GetSize(double* w, double* h) const
{
    if (w)
        *w = m_w;
    if (h)
        *h = m_h;
}

void korPrimitive::ApplyBounds(double* w, double* h) const
{
    if (m_minW > 0 && *w < m_minW)
        *w = m_minW;
    else if (m_maxW > 0 && *w > m_maxW)
        *w = m_maxW;
    if (m_minH > 0 && *h < m_minH)
        *h = m_minH;
    else if (m_maxH > 0 && *h > m_maxH)
        *h = m_maxH;
}

void korPrimitive::SetSize(double w, double h)
{
    if (w < 0)
        w = 0;
    if (h < 0)
        h = 0;
    // The ratio is width over height. With ratio 2, 100 x 30 becomes 60 x 30 and 100 x 80 becomes
    // 100 x 50. The bounds come afterwards and may break the ratio again.
    if (m_keepAspect && m_aspectRatio > 0) {
        const double q = w / m_aspectRatio;
        if (h < q)
            w = h * m_aspectRatio;
        else if (q < h)
            h = q;
    }
    ApplyBounds(&w, &h);
    m_w = w;
    m_h = h;
    Invalidate();
}

void korPrimitive::Move(double dx, double dy)
{
    m_x += dx;
    m_y += dy;
    Invalidate();
}

void korPrimitive::Scale(double fx, double fy, korAnchor anchor)
{
    const double nw = m_w * fx, nh = m_h * fy;
    const double dw = m_w - nw, dh = m_h - nh;
    int a = static_cast<int>(anchor);
    if (a < 0 || a > 8)
        a = korANCHOR_CENTRE;
    // Column and row of the anchor: 5 (middle right) gives 2 and 1, so x moves by the whole width
    // lost and y by half the height lost.
    switch (a % 3) {
    case 1: m_x += dw / 2; break;
    case 2: m_x += dw; break;
    default: break;
    }
    switch (a / 3) {
    case 1: m_y += dh / 2; break;
    case 2: m_y += dh; break;
    default: break;
    }
    m_w = nw;
    m_h = nh;
    Invalidate();
}

void korPrimitive::Map(const korMatrix& m)
{
    m_x = m_x * m.sx + m.tx;
    m_y = m_y * m.sy + m.ty;
    m_w = m_w * m.sx;
    m_h = m_h * m.sy;
    Invalidate();
}

void korPrimitive::GetMinSize(double* w, double* h) const
{
    if (w)
        *w = m_minW;
    if (h)
        *h = m_minH;
}

void korPrimitive::SetMinSize(double w, double h)
{
    // Each axis is judged alone, and a refused bound leaves the old one in force.
    if (w <= m_w)
        m_minW = w;
    if (h <= m_h)
        m_minH = h;
    Invalidate();
}

void korPrimitive::GetMaxSize(double* w, double* h) const
{
    if (w)
        *w = m_maxW;
    if (h)
        *h = m_maxH;
}

void korPrimitive::SetMaxSize(double w, double h)
{
    if (w < 0 || w >= m_w)
        m_maxW = w;
    if (h < 0 || h >= m_h)
        m_maxH = h;
    Invalidate();
}

bool korPrimitive::GetKeepAspect() const
{
    return m_keepAspect;
}

void korPrimitive::SetKeepAspect(bool keep)
{
    m_keepAspect = keep;
    Invalidate();
}

double korPrimitive::GetAspectRatio() const
{
    return m_aspectRatio;
}

void korPrimitive::SetAspectRatio(double ratio)
{
    // Passing the current size through SetSize applies the new ratio at once if aspect is kept;
    // SetKeepAspect alone leaves the stored size as it is.
    m_aspectRatio = ratio;
    double w, h;
    GetSize(&w, &h);
    SetSize(w, h);
}

bool korPrimitive::Contains(double x, double y) const
{
    return m_x <= x && x <= m_x + m_w && m_y <= y && y <= m_y + m_h;
}

void korPrimitive::GetPixelSize(int* w, int* h) const
{
    if (w)
        *w = m_pw;
    if (h)
        *h = m_ph;
}

void korPrimitive::GetPixelPosition(int* x, int* y) const
{
    if (x)
        *x = m_px;
    if (y)
        *y = m_py;
}

bool korPrimitive::HitTest(int x, int y) const
{
    return m_px <= x && x <= m_px + m_pw && m_py <= y && y <= m_py + m_ph;
}

bool korPrimitive::IsLayoutValid() const
{
    return !m_layoutDirty;
}

void korPrimitive::Invalidate()
{
    m_layoutDirty = true;
}

void korPrimitive::Validate()
{
    m_layoutDirty = false;
}

void korPrimitive::Layout()
{
    if (!m_parent)
        return;
    const korMatrix& m = m_parent->GetMatrix();
    double x, y, w, h;
    GetPosition(&x, &y);
    GetSize(&w, &h);
    const double bw = w * m.sx, bh = h * m.sy;
    double pw = bw, ph = bh;
    // One common scale avoids distortion: 10 x 10 units at scales 3 and 2 give 20 x 20 pixels,
    // centred in a box of 30 x 20.
    if (m_keepAspect) {
        const double s = std::min(m.sx, m.sy);
        pw = w * s;
        ph = h * s;
    }
    // Here the bounds count as pixels: 60 units at scale 0.5 with a minimum of 50 become 50
    // pixels, reaching 10 beyond the 30 pixel box on either side.
    ApplyBounds(&pw, &ph);
    // Centred in the box it would fill without aspect or bounds.
    m_px = ToPixel((bw - pw) / 2 + x * m.sx + m.tx);
    m_py = ToPixel((bh - ph) / 2 + y * m.sy + m.ty);
    m_pw = ToPixel(pw);
    m_ph = ToPixel(ph);
}

}  // namespace korvel
