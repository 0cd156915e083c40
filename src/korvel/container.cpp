/*
 * Keeps a scene's children in an owning list and walks that list to invalidate, lay out and draw
 * them, with a root canvas that turns scene units into window pixels. Layout is lazy: Update and
 * Draw bring up to date only the children that are shown and dirty. The canvas matrix is derived
 * from both the region and the pixel size, so SetPixelSize has to run again after FitToChildren
 * has changed the region.
 */
#include "korvel/container.h"

#include <algorithm>
#include <limits>

namespace korvel {

korContainer::korContainer(korCanvas* parent) : korPrimitive(parent) {}

korContainer::~korContainer()
{
    for (korPrimitive* child : m_children)
        delete child;
}

void korContainer::Invalidate()
{
    for (korPrimitive* child : m_children)
        child->Invalidate();
    korPrimitive::Invalidate();
}

void korContainer::Update()
{
    // A hidden child stays dirty here; Draw or a later Update catches up with it once it is shown.
    for (korPrimitive* child : m_children)
        if (child->IsShown() && !child->IsLayoutValid())
            child->Update();
    Validate();
}

void korContainer::Draw(wxDC& dc)
{
    for (korPrimitive* child : m_children) {
        if (!child->IsShown())
            continue;
        if (!child->IsLayoutValid())
            child->Update();
        child->Draw(dc);
    }
}

bool korContainer::Add(korPrimitive* child)
{
    // The duplicate check protects ownership: a child held twice would be deleted twice.
    if (!child || std::find(m_children.begin(), m_children.end(), child) != m_children.end())
        return false;
    m_children.push_back(child);
    return true;
}

bool korContainer::Remove(korPrimitive* child)
{
    auto it = std::find(m_children.begin(), m_children.end(), child);
    if (it == m_children.end())
        return false;
    m_children.erase(it);
    return true;
}

void korContainer::DeleteAll()
{
    // Detach first, so a child's destructor never sees a half-deleted list.
    std::vector<korPrimitive*> children;
    children.swap(m_children);
    for (korPrimitive* child : children)
        delete child;
}

void korContainer::FitToChildren()
{
    if (m_children.empty()) {
        m_x = m_y = m_w = m_h = 0;
        return;
    }
    double x0 = std::numeric_limits<double>::max(), y0 = x0;
    // lowest() and not min(), which is the smallest positive double: with that, children wholly at
    // negative coordinates would get a far edge near 0.
    double x1 = std::numeric_limits<double>::lowest(), y1 = x1;
    for (const korPrimitive* child : m_children) {
        double x, y, w, h;
        child->GetPosition(&x, &y);
        child->GetSize(&w, &h);
        x0 = std::min(x0, x);
        y0 = std::min(y0, y);
        x1 = std::max(x1, x + w);
        y1 = std::max(y1, y + h);
    }
    m_x = x0;
    m_y = y0;
    m_w = x1 - x0;
    m_h = y1 - y0;
}

korCanvas::korCanvas() : korContainer(nullptr) {}

korCanvas::~korCanvas() = default;

void korCanvas::SetPixelSize(int pw, int ph)
{
    m_pw = pw;
    m_ph = ph;
    if (m_w > 0 && m_h > 0 && pw > 0 && ph > 0) {
        m_matrix.sx = pw / m_w;
        m_matrix.sy = ph / m_h;
        // A region that starts at x 5 and is 440 wide, in a window of 880 pixels, gives sx 2 and
        // tx -10, so canvas x 5 falls on pixel 0.
        m_matrix.tx = -m_x * pw / m_w;
        m_matrix.ty = -m_y * ph / m_h;
    } else {
        m_matrix = korMatrix(0, 0, 0, 0);
    }
    Invalidate();
}

void korCanvas::PixelToRelative(int px, int py, double* x, double* y) const
{
    if (x)
        *x = m_matrix.sx != 0 ? px / m_matrix.sx - m_matrix.tx / m_matrix.sx : m_x;
    if (y)
        *y = m_matrix.sy != 0 ? py / m_matrix.sy - m_matrix.ty / m_matrix.sy : m_y;
}

}  // namespace korvel
