#include "korvel/lockwidget.h"

#include "korvel/look.h"

namespace korvel {

wxColour LockWidget::FillColour(int state, bool hovered) {
  const int role = state == kLockHidden ? kRoleMeterOver : state == kLockReadOnly ? kRoleMeterWarning : kRoleMeterGood;
  const wxColour c = ResProv::GetMediumColour(role);
  if (!hovered) return c;
  auto dark = [](unsigned char v) { return static_cast<unsigned char>(v * 0.85); };
  return wxColour(dark(c.Red()), dark(c.Green()), dark(c.Blue()));
}

void LockWidget::Update() {
  Layout();
  Validate();
}

void LockWidget::Draw(wxDC& dc) {
  if (m_pw <= 0 || m_ph <= 0) return;
  DrawPadlockShape(dc, m_px, m_py, m_pw, m_ph, m_state != kLockFree, FillColour(m_state, IsHovered()),
                   m_background);
}

}  // namespace korvel
