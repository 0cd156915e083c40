// Geometry, layout and laziness of the scene toolkit's base layer.
#include <gtest/gtest.h>
#include <wx/bitmap.h>
#include <wx/dcmemory.h>
#include <wx/frame.h>

#include <cmath>

#include "korvel/container.h"
#include "korvel/grid.h"
#include "korvel/window.h"

using namespace korvel;

namespace {

// A leaf that records how often it is laid out and drawn.
struct Probe : korPrimitive {
    // The canvas may be null for tests that need just the geometry. deleted, if given, must
    // outlive the probe, because the destructor adds to it.
    explicit Probe(korCanvas* parent, int* deleted = nullptr) : korPrimitive(parent), m_deleted(deleted) {}
    ~Probe() override
    {
        if (m_deleted)
            ++*m_deleted;
    }
    // Counts the layout pass and then does it. Without Validate() the probe would still count as
    // changed, and the next paint would lay it out again and spoil the counts.
    void Update() override
    {
        ++updates;
        Layout();
        Validate();
    }
    void Draw(wxDC&) override { ++draws; }
    int updates = 0;
    int draws = 0;
    int* m_deleted;
};

// A canvas with a given size in scene units. The size in pixels is separate and is set by
// SetPixelSize.
struct TestCanvas : korCanvas {
    TestCanvas(double w, double h) { SetSize(w, h); }
};

// Holds scene units as doubles, before the canvas maps them to whole pixels.
struct Rect {
    double x, y, w, h;
};

// Reads position and size in scene units. These are current right after a setter, so no paint is
// needed first.
Rect Geometry(const korPrimitive& p)
{
    Rect r;
    p.GetPosition(&r.x, &r.y);
    p.GetSize(&r.w, &r.h);
    return r;
}

// Compares the result of the last layout, so call Paint first; a hidden primitive keeps its old
// pixels.
void ExpectPixels(const korPrimitive& p, int x, int y, int w, int h)
{
    int px, py, pw, ph;
    p.GetPixelPosition(&px, &py);
    p.GetPixelSize(&pw, &ph);
    EXPECT_EQ(px, x);
    EXPECT_EQ(py, y);
    EXPECT_EQ(pw, w);
    EXPECT_EQ(ph, h);
}

// Runs one paint cycle, which lays out whatever has changed and then draws. The bitmap just
// provides something to draw on: its 64 by 64 pixels play no part in the layout, which uses
// SetPixelSize. The dc is declared last and so goes before the bitmap it draws into.
void Paint(korCanvas& canvas)
{
    wxBitmap bmp(64, 64);
    wxMemoryDC dc(bmp);
    canvas.Draw(dc);
}

}  // namespace

// SetSize rules: negatives, keep-aspect, and bounds.
TEST(ScenePrimitive, SizeRules)
{
    // A bound of -1 means there is none. The ratio is width to height: at ratio 2 a request for 50
    // by 10 keeps the height and cuts the width to 20.
    struct Case {
        const char* what;
        bool keepAspect;
        double ratio;
        double minW, minH, maxW, maxH;
        double w, h;
        double expW, expH;
    } cases[] = {
        {"negative width becomes 0", false, 1, -1, -1, -1, -1, -3, 5, 0, 5},
        {"aspect 1 shrinks the wider side", true, 1, -1, -1, -1, -1, 26, 21, 21, 21},
        {"aspect 1 shrinks the taller side", true, 1, -1, -1, -1, -1, 21, 26, 21, 21},
        {"aspect 2", true, 2, -1, -1, -1, -1, 50, 10, 20, 10},
        {"lower bound", false, 1, 8, 8, -1, -1, 4, 20, 8, 20},
        {"upper bound", false, 1, -1, -1, 30, 10, 50, 50, 30, 10},
        {"lower bound wins over a smaller upper bound", false, 1, 40, -1, 20, -1, 10, 10, 40, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Upper bounds are accepted on a small primitive, lower ones on a large
        // one; scaling changes the size without applying bounds.
        Probe p(nullptr);
        // The order matters, since a bound that does not fit the current size is not stored. At 1
        // by 1 the upper bounds fit, and after scaling to 1000 by 1000 the lower ones do.
        p.SetSize(1, 1);
        p.SetMaxSize(c.maxW, c.maxH);
        p.Scale(1000, 1000, korANCHOR_TOP_LEFT);
        p.SetMinSize(c.minW, c.minH);
        p.SetAspectRatio(c.ratio);
        p.SetKeepAspect(c.keepAspect);
        // The call under test; it applies the bounds and the aspect to the requested size.
        p.SetSize(c.w, c.h);
        Rect r = Geometry(p);
        EXPECT_DOUBLE_EQ(r.w, c.expW);
        EXPECT_DOUBLE_EQ(r.h, c.expH);
    }
}

TEST(ScenePrimitive, BoundsAreStoredOnlyWhenCompatibleWithTheSize)
{
    Probe p(nullptr);
    p.SetSize(30, 30);
    p.SetMinSize(50, 50);  // larger than the size: no bound
    double w, h;
    p.GetMinSize(&w, &h);
    EXPECT_EQ(w, -1);
    EXPECT_EQ(h, -1);

    // The height is now 8, so the upper bound of 10 fits and is stored, while -1 leaves the width
    // without one.
    p.SetSize(30, 8);
    p.SetMaxSize(-1, 10);
    p.GetMaxSize(&w, &h);
    EXPECT_EQ(w, -1);
    EXPECT_EQ(h, 10);
    // 20 is below the width of 30 and 5 is below the height of 8. The refusal also keeps the
    // earlier bound of 10 instead of clearing it.
    p.SetMaxSize(20, 5);  // smaller than the size: neither stored
    p.GetMaxSize(&w, &h);
    EXPECT_EQ(w, -1);
    EXPECT_EQ(h, 10);
}

TEST(ScenePrimitive, ScaleAboutAnchors)
{
    // Halving a 10 by 10 primitive frees 5 units per axis, and the anchor decides how much of that
    // goes before it: 0, 2.5 or 5. Anchors 0 to 8 run row by row from the top left; 9 acts like
    // the centre here, unlike in a grid cell, where it means the top left.
    struct Case {
        int anchor;
        double x, y;
    } cases[] = {{0, 0, 0},   {1, 2.5, 0}, {2, 5, 0},   {3, 0, 2.5}, {4, 2.5, 2.5},
                 {5, 5, 2.5}, {6, 0, 5},   {7, 2.5, 5}, {8, 5, 5},   {9, 2.5, 2.5}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.anchor);
        Probe p(nullptr);
        p.SetSize(10, 10);
        p.Scale(0.5, 0.5, static_cast<korAnchor>(c.anchor));
        Rect r = Geometry(p);
        EXPECT_DOUBLE_EQ(r.x, c.x);
        EXPECT_DOUBLE_EQ(r.y, c.y);
        EXPECT_DOUBLE_EQ(r.w, 5);
        EXPECT_DOUBLE_EQ(r.h, 5);
    }
}

TEST(ScenePrimitive, MapMoveAndContains)
{
    Probe p(nullptr);
    p.SetPosition(1, 2);
    p.SetSize(3, 4);
    // Scales by 2 and 3, then shifts by 10 and 20: x is 1 * 2 + 10 = 12 and y is 2 * 3 + 20 = 26.
    // The size is scaled but not shifted, giving 6 by 12.
    p.Map(korMatrix(2, 3, 10, 20));
    Rect r = Geometry(p);
    EXPECT_DOUBLE_EQ(r.x, 12);
    EXPECT_DOUBLE_EQ(r.y, 26);
    EXPECT_DOUBLE_EQ(r.w, 6);
    EXPECT_DOUBLE_EQ(r.h, 12);
    // Moves the corner to the origin, so the edges lie at 0, 6 and 12. Points on an edge count as
    // inside; 0.01 beyond it does not.
    p.Move(-12, -26);
    EXPECT_TRUE(p.Contains(0, 0));
    EXPECT_TRUE(p.Contains(6, 12));
    EXPECT_FALSE(p.Contains(6.01, 12));
    EXPECT_FALSE(p.Contains(-0.01, 0));
}

// The canvas stretches each axis by its own factor; keep-aspect primitives
// stay centred in their boxes; bounds limit pixels; every conversion
// truncates toward zero.
TEST(SceneCanvas, MapsUnitsToPixels)
{
    TestCanvas canvas(520, 235);
    auto* square = new Probe(&canvas);
    square->SetPosition(10, 10);
    square->SetSize(21, 21);
    square->SetKeepAspect(true);
    auto* bar = new Probe(&canvas);
    bar->SetPosition(89, 63);
    bar->SetSize(262, 8);
    // Accepted because the height of 8 units is below 10. The same number then limits the height
    // in pixels after mapping.
    bar->SetMaxSize(-1, 10);
    auto* plain = new Probe(&canvas);
    plain->SetPosition(0.3, 0.1);
    plain->SetSize(10.45, 10);
    canvas.Add(square);
    canvas.Add(bar);
    canvas.Add(plain);

    // Gives unequal factors, 1040 / 520 = 2 across and 705 / 235 = 3 down, so a square item gets a
    // box that is not square.
    canvas.SetPixelSize(1040, 705);
    EXPECT_DOUBLE_EQ(canvas.GetMatrix().sx, 2);
    EXPECT_DOUBLE_EQ(canvas.GetMatrix().sy, 3);
    Paint(canvas);
    ExpectPixels(*square, 20, 40, 42, 42);  // box 42 x 63: y = 30 + 10.5 -> 40
    ExpectPixels(*bar, 178, 196, 524, 10);  // 24 px high capped at 10, centred: 189 + 7
    ExpectPixels(*plain, 0, 0, 20, 30);     // 0.6 and 0.3 truncate to 0, 20.9 to 20

    double x, y;
    // Inverts the canvas mapping alone: 178 / 2 is 89 and 196 / 3 is about 65.33. The bar's own y
    // of 63 does not come back, because its pixels were centred in a taller box.
    canvas.PixelToRelative(178, 196, &x, &y);
    EXPECT_DOUBLE_EQ(x, 89);
    EXPECT_NEAR(y, 65.3333, 1e-3);
}

TEST(SceneCanvas, OffsetCanvasAndNegativeTruncation)
{
    // A canvas region starting at (5, 30), as a fitted scene without plates.
    TestCanvas canvas(0, 0);
    auto* p = new Probe(&canvas);
    p->SetPosition(5, 30);
    p->SetSize(430, 62);
    auto* q = new Probe(&canvas);
    q->SetPosition(4.75, 40);
    q->SetSize(1, 1);
    canvas.Add(p);
    canvas.Add(q);
    // q is taken out during the fit so that the canvas takes p's rectangle exactly. Put back
    // afterwards, q starts 0.25 units left of the canvas and gets a negative pixel position.
    canvas.Remove(q);
    canvas.FitToChildren();
    canvas.Add(q);
    Rect r = Geometry(canvas);
    EXPECT_DOUBLE_EQ(r.x, 5);
    EXPECT_DOUBLE_EQ(r.y, 30);
    // The factors are 860 / 430 = 2 and 62 / 62 = 1. The canvas origin is subtracted first, so p
    // starts at pixel 0 and q at (4.75 - 5) * 2 = -0.5.
    canvas.SetPixelSize(860, 62);
    Paint(canvas);
    ExpectPixels(*p, 0, 0, 860, 62);
    ExpectPixels(*q, 0, 10, 2, 1);  // x = -0.5 truncates to 0, not -1
    double x, y;
    // The way back adds the origin again: 860 / 2 + 5 = 435 and 62 + 30 = 92.
    canvas.PixelToRelative(860, 62, &x, &y);
    EXPECT_DOUBLE_EQ(x, 435);
    EXPECT_DOUBLE_EQ(y, 92);
}

// A zero canvas side would be divided by when mapping to pixels, and a zero window side when
// mapping back. Both directions must stay finite, and items get a size of 0 by 0 even if just one
// axis is zero.
TEST(SceneCanvas, ZeroAreaMapsNothing)
{
    struct Case {
        const char* what;
        double w, h;
        int pw, ph;
    } cases[] = {{"no canvas width", 0, 100, 200, 200},
                 {"no canvas height", 100, 0, 200, 200},
                 {"no window width", 100, 100, 0, 200},
                 {"no window height", 100, 100, 200, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TestCanvas canvas(c.w, c.h);
        auto* p = new Probe(&canvas);
        p->SetPosition(10, 10);
        p->SetSize(20, 20);
        p->SetKeepAspect(true);
        canvas.Add(p);
        canvas.SetPixelSize(c.pw, c.ph);
        const korMatrix& m = canvas.GetMatrix();
        EXPECT_TRUE(std::isfinite(m.sx) && std::isfinite(m.sy) && std::isfinite(m.tx) && std::isfinite(m.ty));
        Paint(canvas);
        int pw, ph;
        p->GetPixelSize(&pw, &ph);
        EXPECT_EQ(pw, 0);
        EXPECT_EQ(ph, 0);
        double x, y;
        canvas.PixelToRelative(50, 50, &x, &y);
        EXPECT_TRUE(std::isfinite(x) && std::isfinite(y));
    }
}

// At 1:1 the item covers 10 to 40 across and 20 to 60 down with both ends included, so x = 40 and
// y = 60 still hit and one pixel further misses.
TEST(ScenePrimitive, HitTestIncludesFarEdges)
{
    TestCanvas canvas(100, 100);
    auto* p = new Probe(&canvas);
    p->SetPosition(10, 20);
    p->SetSize(30, 40);
    canvas.Add(p);
    canvas.SetPixelSize(100, 100);
    Paint(canvas);
    EXPECT_TRUE(p->HitTest(10, 20));
    EXPECT_TRUE(p->HitTest(40, 60));
    EXPECT_FALSE(p->HitTest(41, 60));
    EXPECT_FALSE(p->HitTest(40, 61));
    EXPECT_FALSE(p->HitTest(9, 20));
}

TEST(SceneGrid, ColumnWidths)
{
    TestCanvas canvas(520, 270);
    // Starts with equal columns: 510 / 6 = 85 units each.
    korGrid grid(&canvas, 5, 5, 510, 200, 6, 1);
    double w;
    ASSERT_TRUE(grid.GetColumnWidth(5, &w));
    EXPECT_DOUBLE_EQ(w, 85);

    // Fixes column 0 at 30; the other five share what is left, (510 - 30) / 5 = 96 each.
    ASSERT_TRUE(grid.SetColumnWidth(0, 30));
    grid.GetColumnWidth(0, &w);
    EXPECT_DOUBLE_EQ(w, 30);
    for (unsigned c = 1; c < 6; ++c) {
        grid.GetColumnWidth(c, &w);
        EXPECT_DOUBLE_EQ(w, 96);
    }
    double x, y;
    ASSERT_TRUE(grid.GetCellPosition(2, 0, &x, &y));
    EXPECT_DOUBLE_EQ(x, 5 + 30 + 96);
    EXPECT_DOUBLE_EQ(y, 5);

    // A width above the grid's own is cut to 510, which leaves the other columns 0 and not a
    // negative width.
    ASSERT_TRUE(grid.SetColumnWidth(0, 600));
    grid.GetColumnWidth(0, &w);
    EXPECT_DOUBLE_EQ(w, 510);
    grid.GetColumnWidth(3, &w);
    EXPECT_DOUBLE_EQ(w, 0);

    // Out-of-range indices fail and leave the outputs untouched.
    w = -7;
    double h = -7;
    EXPECT_FALSE(grid.SetColumnWidth(6, 10));
    EXPECT_FALSE(grid.GetColumnWidth(6, &w));
    EXPECT_FALSE(grid.GetRowHeight(1, &h));
    EXPECT_FALSE(grid.GetCellSize(0, 1, &w, &h));
    EXPECT_FALSE(grid.GetCellPosition(6, 0, &w, &h));
    EXPECT_EQ(w, -7);
    EXPECT_EQ(h, -7);
}

TEST(SceneGrid, CellPlacement)
{
    TestCanvas canvas(600, 600);
    // 4 columns of 100 and 2 rows of 100, starting at (10, 20).
    korGrid grid(&canvas, 10, 20, 400, 200, 4, 2);

    // The last four numbers of a spec are the left, right, top and bottom margins. On a span of
    // 200 by 200, 0.1 and 0.2 take 20 and 40 off the width, and 0.25 twice takes 50 off the top
    // and the bottom, which leaves 140 by 100 at (30, 70).
    struct Case {
        const char* what;
        korCellSpec spec;
        bool square;  // the item keeps a 1:1 aspect
        Rect expected;
    } cases[] = {
        {"plain cell", {1, 0, 1, 1, korANCHOR_CENTRE, 0, 0, 0, 0}, false, {110, 20, 100, 100}},
        {"span 2 from the last column is one column wide",
         {3, 1, 2, 1, korANCHOR_CENTRE, 0, 0, 0, 0},
         false,
         {310, 120, 100, 100}},
        {"row that does not exist is placed at 0, 0",
         {1, 5, 1, 1, korANCHOR_TOP_LEFT, 0, 0, 0, 0},
         false,
         {0, 0, 100, 0}},
        {"margins are fractions of the span",
         {0, 0, 2, 2, korANCHOR_CENTRE, 0.1, 0.2, 0.25, 0.25},
         false,
         {30, 70, 140, 100}},
        {"square item centred", {0, 0, 2, 1, korANCHOR_CENTRE, 0, 0, 0, 0}, true, {60, 20, 100, 100}},
        {"square item bottom right",
         {0, 0, 2, 2, korANCHOR_BOTTOM_RIGHT, 0, 0, 0, 0.5},
         true,
         {110, 20, 100, 100}},
        {"square item top centre", {0, 0, 1, 2, korANCHOR_TOP_CENTRE, 0, 0, 0, 0}, true, {10, 20, 100, 100}},
        {"square item bottom left",
         {0, 0, 1, 2, korANCHOR_BOTTOM_LEFT, 0, 0, 0, 0},
         true,
         {10, 120, 100, 100}},
        {"anchor above 8 places at the top left",
         {0, 0, 2, 1, static_cast<korAnchor>(9), 0, 0, 0, 0},
         true,
         {10, 20, 100, 100}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto* item = new Probe(&canvas);
        // Set before AddCell, which places the item at once; the geometry is read straight
        // afterwards without a paint.
        item->SetKeepAspect(c.square);
        ASSERT_TRUE(grid.AddCell(item, c.spec));
        Rect r = Geometry(*item);
        EXPECT_DOUBLE_EQ(r.x, c.expected.x);
        EXPECT_DOUBLE_EQ(r.y, c.expected.y);
        EXPECT_DOUBLE_EQ(r.w, c.expected.w);
        EXPECT_DOUBLE_EQ(r.h, c.expected.h);
    }

    // Spacing is split half on each side of every cell.
    auto* spaced = new Probe(&canvas);
    // Column 2 of row 1 starts at (210, 120) and is 100 by 100. A spacing of 10 takes 5 off each
    // side, giving (215, 125) and 90 by 90, and it also applies to cells added earlier.
    ASSERT_TRUE(grid.AddCell(spaced, 2, 1));
    grid.SetSpacing(10);
    Rect r = Geometry(*spaced);
    EXPECT_DOUBLE_EQ(r.x, 215);
    EXPECT_DOUBLE_EQ(r.y, 125);
    EXPECT_DOUBLE_EQ(r.w, 90);
    EXPECT_DOUBLE_EQ(r.h, 90);

    // Moving and resizing the grid moves and stretches its cells.
    grid.SetPosition(0, 0);
    // Columns and rows are now 200 wide and high, so the cell starts at (400, 200). The spacing is
    // not stretched with the grid: still 5 on each side, so 405, 205 and 190 by 190.
    grid.SetSize(800, 400);
    r = Geometry(*spaced);
    EXPECT_DOUBLE_EQ(r.x, 405);
    EXPECT_DOUBLE_EQ(r.y, 205);
    EXPECT_DOUBLE_EQ(r.w, 190);
    EXPECT_DOUBLE_EQ(r.h, 190);
}

TEST(SceneGrid, OwnershipAndRefusals)
{
    TestCanvas canvas(100, 100);
    int deleted = 0;
    {
        korGrid grid(&canvas, 2, 2, 100, 100);
        auto* a = new Probe(&canvas, &deleted);
        EXPECT_TRUE(grid.AddCell(a, 0, 0));
        // An item may have one cell at most, because the grid deletes the items of its cells and a
        // second entry would delete it twice.
        EXPECT_FALSE(grid.AddCell(a, 1, 1));
        EXPECT_FALSE(grid.AddCell(nullptr, 1, 1));
        Probe loose(&canvas);
        // Items enter a grid through AddCell alone. The refusal also matters here because loose
        // lives on the stack and must not be owned by the grid.
        EXPECT_FALSE(grid.Add(&loose));
        EXPECT_FALSE(grid.Remove(a));
        EXPECT_EQ(grid.GetCells().size(), 1u);
        grid.DeleteAll();
        EXPECT_EQ(deleted, 1);
        EXPECT_TRUE(grid.GetCells().empty());
        // Left in the grid on purpose, so that the end of the block shows the grid's destructor
        // deleting it.
        grid.AddCell(new Probe(&canvas, &deleted), 1, 1);
    }
    EXPECT_EQ(deleted, 2);  // the grid deletes its cells' items
}

TEST(SceneContainer, OwnershipAndFit)
{
    int deleted = 0;
    // On the heap, so that the test can delete the canvas itself and then count what went with it.
    auto* canvas = new TestCanvas(10, 10);
    auto* a = new Probe(canvas, &deleted);
    auto* b = new Probe(canvas, &deleted);
    EXPECT_TRUE(canvas->Add(a));
    EXPECT_FALSE(canvas->Add(a));
    EXPECT_TRUE(canvas->Add(b));
    EXPECT_TRUE(canvas->Remove(b));  // handed back, not deleted
    EXPECT_FALSE(canvas->Remove(b));
    EXPECT_EQ(deleted, 0);
    // After Remove the caller owns the item again and has to delete it.
    delete b;
    EXPECT_EQ(deleted, 1);
    canvas->DeleteAll();
    EXPECT_EQ(deleted, 2);
    // With no children left there is nothing to enclose, and the canvas shrinks to an empty
    // rectangle at the origin.
    canvas->FitToChildren();
    Rect r = Geometry(*canvas);
    EXPECT_EQ(r.x + r.y + r.w + r.h, 0);
    canvas->Add(new Probe(canvas, &deleted));
    delete canvas;
    EXPECT_EQ(deleted, 3);
}

// Layout is lazy: a paint with nothing changed lays nothing out again, a
// change lays out only what it touched, a resize lays out everything.
TEST(SceneCanvas, LayoutOnlyWhenSomethingChanged)
{
    // The tree has a probe directly on the canvas and two inside a grid, so the counts show
    // whether a change in one cell spreads to its neighbour or out of the grid.
    TestCanvas canvas(100, 100);
    auto* loose = new Probe(&canvas);
    auto* grid = new korGrid(&canvas, 0, 0, 100, 100, 2, 2);
    auto* cell = new Probe(&canvas);
    auto* other = new Probe(&canvas);
    grid->AddCell(cell, 0, 0);
    grid->AddCell(other, 1, 1);
    canvas.Add(loose);
    canvas.Add(grid);
    canvas.SetPixelSize(200, 200);

    Paint(canvas);
    EXPECT_EQ(loose->updates, 1);
    EXPECT_EQ(cell->updates, 1);
    EXPECT_EQ(cell->draws, 1);

    Paint(canvas);
    EXPECT_EQ(loose->updates, 1);
    EXPECT_EQ(cell->updates, 1);
    // Drawing happens on every paint even when no layout is needed.
    EXPECT_EQ(cell->draws, 2);

    // The change has to be noticed through the grid, so that the canvas lays out this cell again
    // while other and loose keep their counts.
    cell->Invalidate();
    Paint(canvas);
    EXPECT_EQ(cell->updates, 2);
    EXPECT_EQ(other->updates, 1);
    EXPECT_EQ(loose->updates, 1);

    canvas.SetPixelSize(300, 300);
    Paint(canvas);
    EXPECT_EQ(cell->updates, 3);
    EXPECT_EQ(other->updates, 2);
    EXPECT_EQ(loose->updates, 2);
    // other sits in the second column and row, at (50, 50) with 50 by 50 units; the factor of 3
    // makes that 150 throughout.
    ExpectPixels(*other, 150, 150, 150, 150);
}

TEST(SceneCanvas, HiddenChildIsNeitherUpdatedNorDrawn)
{
    TestCanvas canvas(100, 100);
    auto* p = new Probe(&canvas);
    p->SetSize(10, 10);
    canvas.Add(p);
    canvas.SetPixelSize(100, 100);
    Paint(canvas);
    ExpectPixels(*p, 0, 0, 10, 10);

    p->Hide();
    // Resizing would normally lay out every item again; the hidden one misses it and keeps the
    // pixels from the factor of 1.
    canvas.SetPixelSize(200, 200);
    Paint(canvas);
    EXPECT_EQ(p->updates, 1);
    EXPECT_EQ(p->draws, 1);
    ExpectPixels(*p, 0, 0, 10, 10);  // stale until shown again

    // Showing it must bring the missed layout back: the next paint maps 10 units with the factor
    // of 2 and gives 20 pixels.
    p->Show();
    Paint(canvas);
    EXPECT_EQ(p->updates, 2);
    ExpectPixels(*p, 0, 0, 20, 20);
}

TEST(SceneWindow, HostedWindowFollowsItsRectangleAndDiesWithIt)
{
    auto* frame = new wxFrame(nullptr, wxID_ANY, "scene");
    TestCanvas canvas(440, 97);
    auto* text = new wxWindow(frame, wxID_ANY);
    // Becomes null when the window is destroyed, so the test can check that without touching a
    // dangling pointer.
    wxWeakRef<wxWindow> watch(text);
    auto* box = new korWindow(&canvas, text);
    box->SetPosition(265, 5);
    box->SetSize(80, 21);
    // Equal to the current height, which still counts as compatible, so the bound is stored.
    box->SetMaxSize(-1, 21);
    canvas.Add(box);
    canvas.SetPixelSize(880, 194);
    Paint(canvas);
    // Both factors are 2, so x is 530 and y starts at 10. Centring 21 pixels in 42 adds 10.5, and
    // 20.5 is truncated to 20.
    EXPECT_EQ(text->GetPosition(), wxPoint(530, 20));
    EXPECT_EQ(text->GetSize(), wxSize(160, 21));  // 42 px capped at 21, centred
    // Deleting the scene item destroys the hosted window as well, although its wx parent, the
    // frame, is still alive.
    canvas.DeleteAll();
    EXPECT_FALSE(watch);
    frame->Destroy();
}
