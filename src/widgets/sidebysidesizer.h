// A box sizer that lays its items side by side when the width it is given
// holds them so, and one under the other when it does not: a page keeps a
// box beside its main content in a wide window and moves it below in a
// narrow one instead of needing more width than the window has.
#pragma once

#include <wx/sizer.h>

class SideBySideSizer : public wxBoxSizer {
public:
    SideBySideSizer() : wxBoxSizer(wxHORIZONTAL) {}

    // Told the width first (by the sizer above it, or by whoever sizes the
    // window that holds it), it picks its orientation for that width. The
    // items after the first have their border facing the item before them
    // taken away: the left one side by side, the top one below.
    bool InformFirstDirection(int direction, int size, int availableOtherDir) override;

    // Whether the items stand side by side now.
    bool IsSideBySide() const { return GetOrientation() == wxHORIZONTAL; }

private:
    void Arrange(int orientation);
};
