// The security matrix as an owner uses it: editable, 4 x 8, 1040 x 540
// pixels, in a shown frame.
//
//   BM_SecurityRepaint        a full repaint of the scene into an off-screen
//                             bitmap (the GUI thread's drawing)
//   BM_SecurityRepaintWindow  the same through the window: Redraw (a paint
//                             requested and flushed) under the display
//   BM_SecurityHover          a mouse move onto another cell: the hit test of
//                             every cell, the hover bits and the repaint the
//                             window makes at once
//   BM_SecuritySwitchDevice   a change between two 4 x 8 devices: the levels
//                             of the 239 path cells read again and one
//                             repaint into the bitmap (the scene is kept)
//   BM_SecurityMirror         the owner sets every lock while a read-only
//                             matrix (the security pane's) mirrors the tree:
//                             the writes, the notifications and the mirror's
//                             refresh until the event queue is empty
//
// Run under a display:  xvfb-run -a build/<dir>/bench/korvel/security_bench
#include <benchmark/benchmark.h>

#include <wx/app.h>
#include <wx/bitmap.h>
#include <wx/dcmemory.h>
#include <wx/frame.h>
#include <wx/utils.h>

#include "gum/tree.h"
#include "gumctrl/securitymatrix.h"
#include "model/registry.h"
#include "widgets/resprov.h"

namespace {

constexpr int kW = 1040, kH = 540;

bool AddDevice(const wxString& name)
{
    gum::Tree* tree = gum::Tree::Get();
    const gum::ElementPtr device = gum::Tree::CreateElement(name, wxString::FromUTF8("Sorvani-K\u00b2 48"));
    const gum::ElementPtr devices = tree->GetElement(gum::DevicesPath);
    if (!device || !devices || !gum::Tree::InsertElement(*devices, device))
        return false;
    tree->NotifyProxies(nullptr, gum::DevicesPath + gum::Path(name), &gum::Proxy::OnElementAdded);
    return true;
}

void Select(const wxString& name)
{
    gum::Tree::Get()->SetVariable(gum::Intern("$SELECTED_DEVICE"), gum::Intern(name));
}

// Two devices whose levels differ, the matrix in a shown frame.
struct Fixture {
    wxFrame* frame = nullptr;
    SecurityMatrix* matrix = nullptr;
    wxBitmap bitmap{kW, kH, 24};
    wxMemoryDC dc{bitmap};

    Fixture()
    {
        gum::Init();
        model::RegisterTemplates();
        AddDevice("DEV1");
        AddDevice("DEV2");
        Select("DEV1");
        frame = new wxFrame(nullptr, wxID_ANY, "bench", wxDefaultPosition, wxSize(kW + 40, kH + 60));
        matrix = new SecurityMatrix(frame, true, wxID_ANY, wxPoint(0, 0), wxSize(kW, kH));
        matrix->wxWindow::SetSize(kW, kH);
        frame->Show();
        Settle();
        // Some of everything on the first device, the opposite on the second.
        matrix->SetInputLocks(1, kLockReadOnly);
        matrix->SetOutputLocks(2, kLockHidden);
        Select("DEV2");
        matrix->SetAllLocks(kLockReadOnly);
        Select("DEV1");
        Paint();
    }
    ~Fixture()
    {
        delete frame;  // the matrix, a client of the tree, goes before the tree
        gum::Shutdown();
    }
    // Lets the display map and paint the frame.
    static void Settle()
    {
        for (int i = 0; i < 20; ++i) {
            wxTheApp->ProcessPendingEvents();
            wxYield();
            wxMilliSleep(5);
        }
    }
    void Paint()
    {
        dc.SetBackground(*wxWHITE_BRUSH);
        dc.Clear();
        matrix->korCanvas::Draw(dc);
    }
    // The window pixel at the centre of a path cell.
    wxPoint CellCentre(const gum::Path& path)
    {
        matrix->UpdateLayout();
        korvel::LockWidget* cell = matrix->FindCell(path);
        int x, y, w, h;
        cell->GetPixelPosition(&x, &y);
        cell->GetPixelSize(&w, &h);
        return wxPoint(x + w / 2, y + h / 2);
    }
};

void BM_SecurityRepaint(benchmark::State& state)
{
    state.SetLabel("target: one frame, 16 ms");
    Fixture f;
    for (auto _ : state)
        f.Paint();
}
BENCHMARK(BM_SecurityRepaint)->Unit(benchmark::kMillisecond);

void BM_SecurityRepaintWindow(benchmark::State& state)
{
    state.SetLabel("target: one frame, 16 ms");
    Fixture f;
    for (auto _ : state)
        f.matrix->Redraw();
}
BENCHMARK(BM_SecurityRepaintWindow)->Unit(benchmark::kMillisecond);

void BM_SecurityHover(benchmark::State& state)
{
    state.SetLabel("target: one frame, 16 ms");
    Fixture f;
    const wxPoint a = f.CellCentre(SecurityMatrix::BlockPath(SecurityMatrix::kOutFir, 3));
    const wxPoint b = f.CellCentre(SecurityMatrix::BlockPath(SecurityMatrix::kInPeqBand, 2, 7));
    int n = 0;
    for (auto _ : state) {
        wxMouseEvent move(wxEVT_MOTION);
        const wxPoint p = (n++ & 1) ? a : b;
        move.m_x = p.x;
        move.m_y = p.y;
        move.SetEventObject(f.matrix);
        f.matrix->GetEventHandler()->ProcessEvent(move);
    }
}
BENCHMARK(BM_SecurityHover)->Unit(benchmark::kMillisecond);

void BM_SecuritySwitchDevice(benchmark::State& state)
{
    state.SetLabel("target: one frame, 16 ms");
    Fixture f;
    const int builds = f.matrix->GetBuildCount();
    int n = 0;
    for (auto _ : state) {
        Select((n++ & 1) ? "DEV1" : "DEV2");
        f.Paint();
    }
    // The same layout: the scene was never rebuilt.
    if (f.matrix->GetBuildCount() != builds)
        state.SkipWithError("the scene was rebuilt");
    int cells = 0;
    for (const auto& [cell, info] : f.matrix->GetCells())
        cells += info.IsPathCell();
    state.counters["path_cells"] = cells;
}
BENCHMARK(BM_SecuritySwitchDevice)->Unit(benchmark::kMillisecond);

void BM_SecurityMirror(benchmark::State& state)
{
    state.SetLabel("target: one frame, 16 ms");
    Fixture f;
    auto* mirror = new SecurityMatrix(f.frame, false, wxID_ANY, wxPoint(0, 0), wxSize(kW / 2, kH / 2));
    Fixture::Settle();
    int n = 0;
    for (auto _ : state) {
        f.matrix->SetAllLocks((n++ & 1) ? kLockFree : kLockReadOnly);
        wxTheApp->ProcessPendingEvents();
    }
    mirror->Destroy();
}
BENCHMARK(BM_SecurityMirror)->Unit(benchmark::kMillisecond);

}  // namespace
