// Paint of a 520 x 270 scene holding a grid of 239 cells (texts, rounded
// rectangles and pictures, as in the matrix controls): steady repaints,
// repaints after one cell changed, and repaints after a resize (which lays
// out every cell again).
//
// Run under a display:  xvfb-run -a build/<dir>/bench/korvel/korvel_bench
#include <benchmark/benchmark.h>
#include <wx/app.h>
#include <wx/bitmap.h>
#include <wx/dcmemory.h>
#include <wx/image.h>

#include "korvel/grid.h"
#include "korvel/images.h"
#include "korvel/shapes.h"
#include "korvel/text.h"
#include "widgets/resprov.h"

using namespace korvel;

namespace {

constexpr int kColumns = 20, kRows = 12, kCells = 239;

struct Scene : korCanvas {
    korGrid* grid = nullptr;
    korText* firstText = nullptr;
    Scene()
    {
        SetSize(520, 270);
        grid = new korGrid(this, 0, 0, 520, 270, kColumns, kRows);
        grid->SetSpacing(2);
        for (int i = 0; i < kCells; ++i) {
            const unsigned col = i % kColumns, row = i / kColumns;
            korPrimitive* item;
            switch (i % 3) {
            case 0: {
                auto* t = new korText(this);
                t->m_label = wxString::Format("Out %d", i);
                t->m_alignment = korANCHOR_CENTRE;
                if (!firstText)
                    firstText = t;
                item = t;
                break;
            }
            case 1: {
                auto* r = new korRectangle(this);
                r->m_cornerFactor = 3;
                r->m_brush = wxBrush(ResProv::GetMediumColour(2));
                item = r;
                break;
            }
            default: {
                auto* b = new korBitmap(this);
                b->SetKeepAspect(true);
                b->SetImage(kImagePadlockRed);
                item = b;
                break;
            }
            }
            grid->AddCell(item, col, row);
        }
        Add(grid);
    }
};

struct Target {
    wxBitmap bitmap{520, 270};
    wxMemoryDC dc{bitmap};
    void Paint(korCanvas& canvas)
    {
        dc.SetBackground(*wxWHITE_BRUSH);
        dc.Clear();
        canvas.Draw(dc);
    }
};

void BM_PaintUnchanged(benchmark::State& state)
{
    Scene scene;
    scene.SetPixelSize(520, 270);
    Target target;
    target.Paint(scene);
    for (auto _ : state)
        target.Paint(scene);
}
BENCHMARK(BM_PaintUnchanged)->Unit(benchmark::kMicrosecond);

void BM_PaintAfterOneLabelChanged(benchmark::State& state)
{
    Scene scene;
    scene.SetPixelSize(520, 270);
    Target target;
    target.Paint(scene);
    int n = 0;
    for (auto _ : state) {
        scene.firstText->m_label = wxString::Format("In %d", ++n % 100);
        scene.firstText->Invalidate();
        target.Paint(scene);
    }
}
BENCHMARK(BM_PaintAfterOneLabelChanged)->Unit(benchmark::kMicrosecond);

void BM_PaintAfterResize(benchmark::State& state)
{
    Scene scene;
    Target target;
    int n = 0;
    for (auto _ : state) {
        // Alternate two sizes so every paint lays out every cell again, as a
        // paint did before layouts were kept between changes.
        scene.SetPixelSize(520 - (n & 1), 270);
        ++n;
        target.Paint(scene);
    }
}
BENCHMARK(BM_PaintAfterResize)->Unit(benchmark::kMicrosecond);

}  // namespace
