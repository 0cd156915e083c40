// A padlock cell of the security matrix: open and green when the block is
// free, closed and orange when it is read-only, closed and red when it is
// hidden; darker under the pointer.
#pragma once

#include <map>
#include <tuple>

#include <wx/bitmap.h>
#include <wx/colour.h>

#include "korvel/container.h"

// What a user at the lowest level may do with a protected block.
enum LockState : int {
    kLockFree = 0,
    kLockReadOnly = 1,
    kLockHidden = 2,
};

namespace korvel {

// Padlocks drawn once for each state, hover, background and pixel size and
// then only copied: a matrix shows hundreds of cells in a handful of looks,
// and drawing the vector padlock is the dearest part of its repaint.
class LockPictures {
public:
    const wxBitmap& Get(int state, bool hovered, const wxColour& background, int w, int h);
    size_t Size() const { return m_pictures.size(); }

private:
    std::map<std::tuple<int, bool, unsigned long, int, int>, wxBitmap> m_pictures;
};

class LockWidget : public korPrimitive, public korWidget {
public:
    explicit LockWidget(korCanvas* parent) : korPrimitive(parent) {}

    void Update() override;
    // Fills the cell with its background colour and draws the padlock on it
    // (copied from the shared pictures when there are some).
    void Draw(wxDC& dc) override;

    // The fill colour for a state (hovered: each channel times 0.85).
    static wxColour FillColour(int state, bool hovered);

    int m_state = kLockFree;
    // The colour of the row the cell stands in; the padlock is cut out of it.
    wxColour m_background;
    // Shared pictures (not owned; null: drawn at every paint).
    LockPictures* m_pictures = nullptr;
};

}  // namespace korvel
