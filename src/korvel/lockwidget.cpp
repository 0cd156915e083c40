/*
 * Paints a padlock cell whose colour and shape follow its lock state. Draw copies a picture from
 * the shared cache when one is set and otherwise paints directly; both ways go through Paint, so
 * they look alike.
 */
#include "korvel/lockwidget.h"

#include <wx/dcmemory.h>

#include "korvel/look.h"

namespace korvel {

namespace {
// Enough for every size a matrix shows between two resizes.
constexpr size_t kMaxPictures = 256;

void Paint(wxDC& dc, int x, int y, int w, int h, int state, bool hovered, const wxColour& background)
{
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.SetBrush(wxBrush(background));
    dc.DrawRectangle(x, y, w, h);
    DrawPadlockShape(dc, x, y, w, h, state != kLockFree, LockWidget::FillColour(state, hovered), background);
}
}  // namespace

const wxBitmap& LockPictures::Get(int state, bool hovered, const wxColour& background, int w, int h)
{
    // The key holds everything Paint depends on; an input added there must be added here too, or
    // stale pictures would be returned.
    const auto key = std::make_tuple(state, hovered, static_cast<unsigned long>(background.GetRGB()), w, h);
    auto it = m_pictures.find(key);
    if (it != m_pictures.end())
        return it->second;
    // Clearing ends every reference returned before, so callers must use a picture before they ask
    // for the next, as Draw does.
    if (m_pictures.size() >= kMaxPictures)
        m_pictures.clear();
    wxBitmap picture(w, h, 24);
    {
        // The inner scope releases the bitmap from the memory DC before it is stored and drawn.
        wxMemoryDC dc(picture);
        Paint(dc, 0, 0, w, h, state, hovered, background);
    }
    return m_pictures.emplace(key, picture).first->second;
}

wxColour LockWidget::FillColour(int state, bool hovered)
{
    const int role = state == kLockHidden     ? kRoleMeterOver
                     : state == kLockReadOnly ? kRoleMeterWarning
                                              : kRoleMeterGood;
    const wxColour c = ResProv::GetMediumColour(role);
    if (!hovered)
        return c;
    // The cast cuts off the fraction: 255 becomes 216.
    auto dark = [](unsigned char v) { return static_cast<unsigned char>(v * 0.85); };
    return wxColour(dark(c.Red()), dark(c.Green()), dark(c.Blue()));
}

void LockWidget::Update()
{
    Layout();
    Validate();
}

void LockWidget::Draw(wxDC& dc)
{
    if (m_pw <= 0 || m_ph <= 0)
        return;
    if (m_pictures)
        dc.DrawBitmap(m_pictures->Get(m_state, IsHovered(), m_background, m_pw, m_ph), m_px, m_py, false);
    else
        Paint(dc, m_px, m_py, m_pw, m_ph, m_state, IsHovered(), m_background);
}

}  // namespace korvel
