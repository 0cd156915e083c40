/*
 * Scales theme pictures to the pixel size of their box and paints them. SetImage stores an id and
 * invalidates; Update computes the layout, rebuilds the cached bitmap from it and validates; Draw
 * paints from that cache.
 */
#include "korvel/images.h"

#include <wx/dc.h>
#include <wx/image.h>

#include "korvel/look.h"

namespace korvel {

namespace {
wxBitmap ScaledPicture(int id, int w, int h)
{
    wxImage img = ResProv::GetImage(id);
    // A picture that cannot be loaded gives an invalid bitmap, which both Draw methods test with
    // IsOk and leave out.
    if (!img.IsOk())
        return wxBitmap();
    return wxBitmap(img.Scale(w, h, wxIMAGE_QUALITY_BICUBIC));
}
}  // namespace

void korBitmap::SetImage(int id)
{
    m_imageId = id;
    Invalidate();
}

void korBitmap::Update()
{
    Layout();
    // Scaled once per layout, not at every paint.
    if (m_imageId != -1 && m_pw > 0 && m_ph > 0)
        m_cached = ScaledPicture(m_imageId, m_pw, m_ph);
    Validate();
}

void korBitmap::Draw(wxDC& dc)
{
    if (m_imageId == -1 || !m_cached.IsOk() || m_pw <= 0 || m_ph <= 0)
        return;
    dc.DrawBitmap(m_cached, m_px, m_py, true);
}

void korButton::SetImage(int id)
{
    m_iconId = id;
    Invalidate();
}

void korButton::Update()
{
    Layout();
    // A button of one pixel or less keeps the icon it had.
    if (m_iconId != -1 && m_pw > 1 && m_ph > 1)
        m_cachedIcon = ScaledPicture(m_iconId, m_pw / 2, m_ph / 2);
    Validate();
}

void korButton::Draw(wxDC& dc)
{
    wxColour c1, c2;
    if (!IsEnabled()) {
        c1 = ResProv::GetMediumColour(m_colourRole);
        c2 = c1.ChangeLightness(80);
    } else if (!m_pressed) {
        // The raised body runs from light to medium; pressed swaps the two, so the shading turns
        // over.
        c1 = ResProv::GetLightColour(m_colourRole);
        c2 = ResProv::GetMediumColour(m_colourRole);
    } else {
        c1 = ResProv::GetMediumColour(m_colourRole);
        c2 = ResProv::GetLightColour(m_colourRole);
    }
    if (IsHovered()) {
        c1 = c1.ChangeLightness(85);
        c2 = c2.ChangeLightness(85);
    }
    const wxColour c3 = IsFocused() ? ResProv::GetMediumColour(6) : ResProv::GetDarkColour(4);
    DrawWidgetBody(dc, m_px, m_py, m_pw, m_ph, c1, c2, c3, IsFocused());
    // Half the size at a quarter's offset centres the icon: a 40 pixel wide button gets a 20 pixel
    // icon 10 pixels in. Pressed moves it down one pixel.
    if (m_iconId != -1 && m_cachedIcon.IsOk())
        dc.DrawBitmap(m_cachedIcon, m_px + m_pw / 4, m_py + m_ph / 4 + (m_pressed ? 1 : 0), true);
}

}  // namespace korvel
