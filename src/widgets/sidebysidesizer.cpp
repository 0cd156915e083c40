#include "widgets/sidebysidesizer.h"

bool SideBySideSizer::InformFirstDirection(int direction, int size, int availableOtherDir)
{
    bool changed = false;
    if (direction == wxHORIZONTAL && size > 0) {
        const int before = GetOrientation();
        Arrange(wxHORIZONTAL);
        const int wanted = CalcMin().x <= size ? wxHORIZONTAL : wxVERTICAL;
        Arrange(wanted);
        changed = wanted != before;
    }
    return wxBoxSizer::InformFirstDirection(direction, size, availableOtherDir) || changed;
}

void SideBySideSizer::Arrange(int orientation)
{
    if (GetOrientation() == orientation)
        return;
    SetOrientation(orientation);
    // The border between two items faces left side by side and up below:
    // swap the two sides on every item after the first.
    bool first = true;
    for (wxSizerItem* item : GetChildren()) {
        if (first) {
            first = false;
            continue;
        }
        int flag = item->GetFlag();
        const bool left = flag & wxLEFT, top = flag & wxTOP;
        flag &= ~(wxLEFT | wxTOP);
        if (left)
            flag |= wxTOP;
        if (top)
            flag |= wxLEFT;
        item->SetFlag(flag);
    }
}
