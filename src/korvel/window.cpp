#include "korvel/window.h"

namespace korvel {

korWindow::korWindow(korCanvas* parent, wxWindow* window) : korPrimitive(parent), m_window(window) {}

korWindow::~korWindow()
{
    if (wxWindow* w = m_window.get())
        w->Destroy();
}

void korWindow::SetWindow(wxWindow* window)
{
    if (wxWindow* w = m_window.get(); w && w != window)
        w->Destroy();
    m_window = window;
    m_placedW = m_placedH = -1;
    Invalidate();
}

void korWindow::Update()
{
    Layout();
    Validate();
}

void korWindow::Draw(wxDC&)
{
    wxWindow* w = m_window.get();
    if (!w)
        return;
    // Only move the window when its rectangle changed: moving a child window
    // from inside a paint would otherwise queue another paint every time.
    if (m_px == m_placedX && m_py == m_placedY && m_pw == m_placedW && m_ph == m_placedH)
        return;
    m_placedX = m_px;
    m_placedY = m_py;
    m_placedW = m_pw;
    m_placedH = m_ph;
    w->SetSize(m_px, m_py, m_pw, m_ph, wxSIZE_AUTO);
}

}  // namespace korvel
