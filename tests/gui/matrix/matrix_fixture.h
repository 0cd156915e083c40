// Shared pieces of the mix and routing page tests: where a grid's cells are
// on screen, and a proxy that records the values other clients write below
// the mix matrix (as the device link would hear them).
#pragma once

#include <vector>

#include "gum/proxy.h"
#include "korvel/matrixctrl.h"
#include "korvel/images.h"

namespace matrixtest {

// The centre of a grid's cell, in the grid's client pixels.
inline wxPoint CellCentre(MatrixCtrlBase* grid, int input, int output)
{
    grid->UpdateLayout();
    const korvel::korPrimitive* cell = grid->GetCellButton(input, output);
    if (!cell)
        return wxPoint(-1, -1);
    int x = 0, y = 0, w = 0, h = 0;
    cell->GetPixelPosition(&x, &y);
    cell->GetPixelSize(&w, &h);
    return wxPoint(x + w / 2, y + h / 2);
}

// Records every "Route" and "Level" change below the mix matrix of any
// device, in order.
class MatrixWrites : public gum::Proxy {
public:
    MatrixWrites()
    {
        SetLevel(7);
        Subscribe(gum::Path("/Global/Project/Devices/*/Audio/Mix Mtx/*", "*", true));
    }
    void OnPropertyChanged(const gum::Path& path) override { paths.push_back(path); }
    // Whether the n-th write went to `expected` (an absolute path).
    bool Was(std::size_t n, const gum::Path& expected) const
    {
        return n < paths.size() && paths[n].Matches(expected);
    }

    std::vector<gum::Path> paths;
};

}  // namespace matrixtest

// GoogleTest prints texts as text.
inline void PrintTo(const wxString& s, std::ostream* os)
{
    *os << '"' << s.utf8_string() << '"';
}
