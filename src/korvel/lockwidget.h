// A padlock cell of the security matrix: open and green when the block is
// free, closed and orange when it is read-only, closed and red when it is
// hidden; darker under the pointer.
#pragma once

#include <wx/colour.h>

#include "korvel/container.h"

// What a user at the lowest level may do with a protected block.
enum LockState : int {
  kLockFree = 0,
  kLockReadOnly = 1,
  kLockHidden = 2,
};

namespace korvel {

class LockWidget : public korPrimitive, public korWidget {
 public:
  explicit LockWidget(korCanvas* parent) : korPrimitive(parent) {}

  void Update() override;
  void Draw(wxDC& dc) override;

  // The fill colour for a state (hovered: each channel times 0.85).
  static wxColour FillColour(int state, bool hovered);

  int m_state = kLockFree;
  // The colour of the row the cell stands in; the padlock is cut out of it.
  wxColour m_background;
};

}  // namespace korvel
