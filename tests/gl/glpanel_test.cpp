// The panel's list of drawables, its frame, its fallbacks without
// multisampling or without OpenGL, and panels living side by side.
#include <functional>

#include <FTGL/ftgl.h>
#include <wx/log.h>

#include "gl_test_util.h"

using guitest::Capture;
using guitest::Near;
using guitest::PixelAt;
using namespace gltest;
using Log = std::vector<std::string>;

namespace {

// The visual probe belongs to the glPanel class, not to one panel, so the fixture clears it after
// each test; otherwise a test that fakes a display would decide the visual of panels made in later
// tests.
class GlPanelTest : public guitest::FrameTest {
protected:
    void SetUp() override
    {
        // Loaded ahead of the base set-up, so that the frame and panel are built with the theme in
        // place.
        guitest::LoadTheme();
        FrameTest::SetUp();
    }
    void TearDown() override
    {
        // An empty function takes out the probe of a test that set one; gtest runs this after a
        // failed ASSERT as well.
        glPanel::SetVisualProbe({});
        FrameTest::TearDown();
    }
    wxSize FrameSize() const override { return wxSize(440, 340); }
};

// Counts the errors logged while alive.
class ErrorCounter : public wxLog {
public:
    // SetActiveTarget hands back the previous target without deleting it. The destructor puts it
    // back, so two counters must end in the reverse order of their making.
    ErrorCounter() : m_old(wxLog::SetActiveTarget(this)) {}
    ~ErrorCounter() override { wxLog::SetActiveTarget(m_old); }
    int errors = 0;

protected:
    // Nothing is passed on to the old target: messages of other levels are dropped while the
    // counter is alive.
    void DoLogRecord(wxLogLevel level, const wxString&, const wxLogRecordInfo&) override
    {
        if (level == wxLOG_Error)
            ++errors;
    }

private:
    wxLog* m_old;
};

// Draws a filled square and a thick diagonal line: what a panel shows.
void AddScene(glPanel* p)
{
    // Drawables are drawn in the order they were added, so the clearing one has to come first or
    // it would wipe out the square and the line.
    p->AddDrawable(ClearTo(wxColour(20, 20, 60)));
    p->AddDrawable(new glCustomRenderer([] {
        glColor3ub(250, 200, 40);
        glRectd(40, 40, 160, 160);
    }));
    p->AddDrawable(new glLine(10, 250, 390, 180, 6.0, wxColour(80, 220, 255)));
}

}  // namespace

// Every step is one operation on a panel holding drawables a, b and c (made
// on demand); the log shows what the panel did with them.
TEST_F(GlPanelTest, DrawableLifecycle)
{
    // The steps get the panel, a maker of logging drawables and the log itself, so that they can
    // put marks such as "removed" between the panel's own entries.
    struct Case {
        const char* name;
        std::function<void(glPanel*, std::function<glDrawable*(const char*)>, Log&)> steps;
        Log expected;
        bool deletesPanel = false;  // the steps delete the panel themselves
    };
    const std::vector<Case> cases = {
        {"adding twice before a paint adds once",
         [](glPanel* p, auto d, Log&) {
             // The same pointer goes in twice while it is still waiting. A second entry would show
             // as another "I:a" and "D:a", and the object would be deleted twice in the end.
             glDrawable* a = d("a");
             p->AddDrawable(a);
             p->AddDrawable(a);
             Paint(p);
         },
         {"I:a", "D:a"}},
        {"adding a drawn drawable does nothing",
         [](glPanel* p, auto d, Log&) {
             glDrawable* a = d("a");
             p->AddDrawable(a);
             Paint(p);
             p->AddDrawable(a);
             Paint(p);
         },
         {"I:a", "D:a", "D:a"}},
        {"removing a waiting drawable deletes it at once without Release",
         [](glPanel* p, auto d, Log& log) {
             glDrawable* a = d("a");
             p->AddDrawable(a);
             // The drawable was never initialised, so there is nothing to release. It is gone
             // after this call, which is why "X:a" stands before the mark, and `a` must not be
             // used again.
             p->RemoveDrawable(a);
             log.push_back("removed");
             Paint(p);
         },
         {"X:a", "removed"}},
        {"removing a drawn drawable stops drawing it, release and delete at the next paint",
         [](glPanel* p, auto d, Log& log) {
             glDrawable* a = d("a");
             glDrawable* b = d("b");
             p->AddDrawable(a);
             p->AddDrawable(b);
             Paint(p);
             // Now Init has run, so Release is due and waits for the next paint. There "R:a" and
             // "X:a" come before "D:b", and "D:a" no longer appears.
             p->RemoveDrawable(a);
             log.push_back("removed");
             Paint(p);
         },
         {"I:a", "I:b", "D:a", "D:b", "removed", "R:a", "X:a", "D:b"}},
        {"a drawable added after the first paint is initialised before it is drawn",
         [](glPanel* p, auto d, Log&) {
             p->AddDrawable(d("a"));
             Paint(p);
             p->AddDrawable(d("b"));
             // Both waiting drawables get their Init before any drawing of that paint starts; then
             // the whole list is drawn in the order of adding, the old one first.
             p->AddDrawable(d("c"));
             Paint(p);
         },
         {"I:a", "D:a", "I:b", "I:c", "D:a", "D:b", "D:c"}},
        {"a disabled drawable is initialised but not drawn",
         [](glPanel* p, auto d, Log&) {
             glDrawable* a = d("a");
             a->enabled = false;
             p->AddDrawable(a);
             p->AddDrawable(d("b"));
             Paint(p);
         },
         {"I:a", "I:b", "D:b"}},
        {"removing an unknown drawable does nothing",
         [](glPanel* p, auto d, Log& log) {
             glDrawable* a = d("a");
             // The panel owns only what was added to it, so the step deletes this one itself; the
             // mark before "X:a" shows that the panel left it alone.
             p->RemoveDrawable(a);
             log.push_back("removed");
             delete a;
         },
         {"removed", "X:a"}},
        {"destroying a panel deletes every drawable without Release",
         [](glPanel* p, auto d, Log& log) {
             glDrawable* a = d("a");
             p->AddDrawable(a);
             p->AddDrawable(d("b"));
             Paint(p);
             p->RemoveDrawable(a);    // waiting for release
             p->AddDrawable(d("c"));  // waiting to be added
             log.push_back("destroy");
             // At this point a waits for release, c waits to be added and b is in the drawn list.
             // The expected log also fixes the order in which they are deleted: a, c, b.
             delete p;
         },
         {"I:a", "I:b", "D:a", "D:b", "destroy", "X:a", "X:c", "X:b"},
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The drawables keep a reference to this log and write to it when deleted, so it has to
        // outlive the panel.
        Log log;
        auto* p = new glPanel(panel, wxID_ANY, wxPoint(0, 0), wxSize(100, 100));
        Paint(p);  // the first exposures of a new window come and go here
        c.steps(
            p, [&log](const char* name) { return new LoggingDrawable(log, name); }, log);
        // Compared before the panel is deleted, so the "X:" entries of drawables still in the
        // panel are not part of the expected log. EXPECT rather than ASSERT lets the loop reach
        // the delete.
        EXPECT_EQ(log, c.expected);
        if (!c.deletesPanel)
            delete p;
    }
}

TEST_F(GlPanelTest, GraphRangeRaisesProjectionOnlyOnChange)
{
    auto* g = new glGraph(panel, wxID_ANY, wxPoint(0, 0), wxSize(100, 100));
    // The first paint uses up the dirty flag a new graph may start with, so that a flag seen later
    // can only come from SetRange.
    Paint(g);
    ASSERT_FALSE(g->IsProjectionDirty());
    // Four zeros are the range the graph already has, so this counts as no change.
    g->SetRange(0, 0, 0, 0);
    EXPECT_FALSE(g->IsProjectionDirty());
    g->SetRange(-60, -60, 0, 0);
    EXPECT_TRUE(g->IsProjectionDirty());
    Paint(g);
    EXPECT_FALSE(g->IsProjectionDirty());
    g->SetRange(-60, -60, 0, 0);
    EXPECT_FALSE(g->IsProjectionDirty());
}

TEST_F(GlPanelTest, AGlErrorIsNotLeftForTheNextFrame)
{
    auto* p = new glPanel(panel, wxID_ANY, wxPoint(0, 0), wxSize(100, 100));
    std::vector<GLenum> seenAtStart;
    // Being first in the list, it reads the error state at the start of each frame, before the
    // failing drawable runs. An error left over from the frame before would be recorded here.
    p->AddDrawable(new glCustomRenderer([&] { seenAtStart.push_back(glGetError()); }));
    p->AddDrawable(new glCustomRenderer([] {
        // Outside a glBegin pair this call is an error in itself.
        glEnd();                        // GL_INVALID_OPERATION
        glMatrixMode(GL_TEXTURE + 77);  // GL_INVALID_ENUM
    }));
    Paint(p);
    Paint(p);
    Paint(p);
    // The first reading comes before any error was made and proves little; the second is the one
    // that counts. Extra exposures may add more frames, hence at least two.
    ASSERT_GE(seenAtStart.size(), 2u);
    for (GLenum e : seenAtStart)
        EXPECT_EQ(e, static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(GlPanelTest, VisualChoiceFallsBackStepByStep)
{
    struct Case {
        bool multisample, plain;
        GLVisual expected;
    } cases[] = {{true, true, GLVisual::Multisample},
                 {false, true, GLVisual::Plain},
                 {true, false, GLVisual::Multisample},
                 {false, false, GLVisual::None}};
    // The probe is a plain function here, so each combination is tried without a window. In the
    // third case the multisample visual is taken although no plain one exists.
    for (const Case& c : cases) {
        std::vector<GLVisual> asked;
        const GLVisual got = ChooseGLVisual([&](GLVisual v) {
            asked.push_back(v);
            return v == GLVisual::Multisample ? c.multisample : c.plain;
        });
        EXPECT_EQ(got, c.expected);
        EXPECT_EQ(asked.front(), GLVisual::Multisample);
    }
}

TEST_F(GlPanelTest, WithoutMultisamplingTheColoursStayTheSame)
{
    auto* best = new glPanel(panel, wxID_ANY, wxPoint(0, 0), wxSize(200, 300));
    // Set after the first panel was made, so `best` has what the display offers and only the
    // second panel is held to the plain visual. If the display has no multisampling, both are
    // plain and the comparison still holds.
    glPanel::SetVisualProbe([](GLVisual v) { return v == GLVisual::Plain; });
    auto* plain = new glPanel(panel, wxID_ANY, wxPoint(210, 0), wxSize(200, 300));
    ASSERT_EQ(plain->Visual(), GLVisual::Plain);
    ASSERT_TRUE(plain->HasGL());
    std::printf("display visual: %s\n", best->Visual() == GLVisual::Multisample ? "multisample" : "plain");
    AddScene(best);
    AddScene(plain);
    const wxImage a = Capture(best);
    const wxImage b = Capture(plain);
    // Rows count from the top and the scene from the bottom: in a panel 300 high, row 200 is
    // height 99, inside the square from 40 to 160. Row 250 is height 49, also inside, and (5,5) is
    // background. None lies on an edge, where multisampling blends colours.
    for (wxPoint pt : {wxPoint(100, 200), wxPoint(5, 5), wxPoint(60, 250)})
        EXPECT_TRUE(Near(PixelAt(a, pt.x, pt.y), PixelAt(b, pt.x, pt.y), 4))
            << pt.x << "," << pt.y << ": " << guitest::Str(PixelAt(a, pt.x, pt.y)) << " vs "
            << guitest::Str(PixelAt(b, pt.x, pt.y));
    // Rules out that both panels show the same wrong colour.
    EXPECT_TRUE(Near(PixelAt(b, 100, 200), wxColour(250, 200, 40), 2));
}

TEST_F(GlPanelTest, WithoutOpenGLThePanelIsAPlainWindowThatStillOwnsItsDrawables)
{
    glPanel::SetVisualProbe([](GLVisual) { return false; });
    // Has to be active before the panel is made, because the error is logged during its
    // construction.
    ErrorCounter errors;
    Log log;
    auto* p = new glPanel(panel, wxID_ANY, wxPoint(0, 0), wxSize(200, 150));
    EXPECT_EQ(errors.errors, 1);
    EXPECT_FALSE(p->HasGL());
    EXPECT_EQ(p->Visual(), GLVisual::None);
    p->SetBackgroundColour(wxColour(90, 30, 120));
    auto* a = new LoggingDrawable(log, "a");
    auto* b = new LoggingDrawable(log, "b");
    p->AddDrawable(a);
    p->AddDrawable(b);
    p->AddDrawable(new LoggingDrawable(log, "c"));
    const wxImage img = Capture(p);
    EXPECT_TRUE(guitest::MatchesShot(img, "gl-no-opengl"));
    EXPECT_TRUE(Near(PixelAt(img, 100, 75), wxColour(90, 30, 120), 0)) << guitest::Str(PixelAt(img, 100, 75));
    EXPECT_EQ(p->DrawableCount(), 3u);
    // Without OpenGL no Init has run, so the drawable is deleted without Release; b and c follow
    // when the panel goes.
    p->RemoveDrawable(a);
    Paint(p);
    EXPECT_FALSE(p->MakeCurrent());
    delete p;
    EXPECT_EQ(log, (Log{"X:a", "X:b", "X:c"})) << "no Init, Draw or Release without OpenGL";
    // Painting, MakeCurrent and deletion added no further error: the user is told once for the
    // panel.
    EXPECT_EQ(errors.errors, 1);
}

TEST_F(GlPanelTest, DestroyingOnePanelLeavesTheOthersListsAndFontsIntact)
{
    auto makeGraph = [&](wxPoint pos, const char* text) {
        auto* g = new glGraph(panel, wxID_ANY, pos, wxSize(200, 150));
        AddScene(g);
        // The capture of `g` is sound because the graph owns the drawable, which therefore cannot
        // outlive it.
        g->AddDrawable(new glCustomRenderer([g, text] {
            glColor3ub(255, 255, 255);
            g->fonts.GetFont(20)->Render(text, -1, FTPoint(10, 110));
            g->fonts.GetFont(12)->Render(text, -1, FTPoint(10, 10));
        }));
        return g;
    };
    glGraph* first = makeGraph(wxPoint(0, 0), "First 123");
    glGraph* second = makeGraph(wxPoint(0, 160), "Second 456");
    Capture(first);
    const wxImage before = Capture(second);  // the second's context is current now
    // OpenGL numbers lists and textures per context, so both panels may use the same numbers. If
    // the first freed its own while the second's context is current, the second would lose its
    // text.
    delete first;
    guitest::Pump();
    const wxImage after = Capture(second);
    EXPECT_TRUE(guitest::MatchesShot(after, "gl-second-panel"));
    int differing = 0;
    // Compares all 200 by 150 pixels with no tolerance, so even one damaged glyph shows up in the
    // count.
    for (int y = 0; y < before.GetHeight(); ++y)
        for (int x = 0; x < before.GetWidth(); ++x)
            differing += !Near(PixelAt(before, x, y), PixelAt(after, x, y), 0);
    EXPECT_EQ(differing, 0);
}
