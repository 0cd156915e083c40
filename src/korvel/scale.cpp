#include "korvel/scale.h"

#include <wx/dc.h>

#include "korvel/container.h"

namespace korvel {

korHorizScale::korHorizScale(korCanvas* parent) : korPrimitive(parent), m_font(ResProv::GetFont(1)) {}

void korHorizScale::Update() {
  Layout();
  if (!m_parent) {
    Validate();
    return;
  }
  const korMatrix& m = m_parent->GetMatrix();
  const double X = m_x * m.sx + m.tx, Y = m_y * m.sy + m.ty;
  const double W = m_w * m.sx, H = m_h * m.sy;
  m_px = ToPixel(X);
  m_py = ToPixel(Y);
  m_pw = ToPixel(W);
  m_ph = ToPixel(H);

  m_labelHeight = m_labelPart > 0 ? ToPixel(m_labelPart * H / (m_labelPart + m_tickPart)) : 0;
  int L = m_labelHeight;
  wxDC& dc = MeasuringDC();
  bool measured = false;
  wxCoord lastDescent = 0, lastLeading = 0;

  // Fit the labels into the width: a colliding minor label is hidden, a
  // colliding major label shrinks every label by a pixel and starts over.
  if (m_labelHeight > 1 && m_marks.size() >= 2 && m_law) {
    bool again = true;
    while (again) {
      again = false;
      dc.SetFont(m_fonts.Get(m_font, L));
      int right = 0;
      for (size_t i = 0; i < m_marks.size(); ++i) {
        ScaleMark& mark = m_marks[i];
        mark.flags &= ~LABEL_HIDDEN;
        // An empty label takes no room and cannot collide.
        if (mark.label.empty()) continue;
        wxCoord tw = 0, th = 0;
        dc.GetTextExtent(mark.label, &tw, &th, &lastDescent, &lastLeading);
        measured = true;
        const double x = m_law->ToPosition(mark.value) * m_pw + m_px - tw / 2;
        if (x < right && i > 0) {
          if (mark.flags & MAJOR) {
            if (L - 1 > 1) {
              --L;
              again = true;
            }
            break;
          }
          mark.flags |= LABEL_HIDDEN;
        } else {
          right = ToPixel(x + tw);
        }
      }
    }
  }

  m_fontHeight = L > 0 ? L : 1;
  m_drawFont = m_fonts.Get(m_font, m_fontHeight);
  m_labelWidths.assign(m_marks.size(), 0);
  if (m_labelPart > 0) {
    dc.SetFont(m_drawFont);
    for (size_t i = 0; i < m_marks.size(); ++i)
      if (!m_marks[i].label.empty()) m_labelWidths[i] = dc.GetTextExtent(m_marks[i].label).x;
  }

  m_tickHeight = m_ph - m_labelHeight;
  m_tickY = m_py + m_labelHeight;
  if (measured) m_py = m_py + 2 * lastLeading - lastDescent;
  Validate();
}

void korHorizScale::Draw(wxDC& dc) {
  if (!m_law) return;
  dc.SetBrush(*wxTRANSPARENT_BRUSH);
  dc.SetPen(wxPen(m_colour));
  dc.SetFont(m_drawFont.IsOk() ? m_drawFont : m_font);
  dc.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
  dc.SetTextForeground(m_colour);
  for (size_t i = 0; i < m_marks.size(); ++i) {
    const ScaleMark& mark = m_marks[i];
    const int x = ToPixel(m_law->ToPosition(mark.value) * m_pw + m_px);
    dc.DrawRectangle(x, m_tickY, (mark.flags & MAJOR) ? 2 : 1, m_tickHeight);
    if (!(mark.flags & LABEL_HIDDEN) && !mark.label.empty() && m_labelPart > 0) {
      const int tw = i < m_labelWidths.size() ? m_labelWidths[i] : dc.GetTextExtent(mark.label).x;
      dc.DrawText(mark.label, x - tw / 2, m_py);
    }
  }
}

}  // namespace korvel
