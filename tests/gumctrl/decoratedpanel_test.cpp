#include "gumctrl/decoratedpanel.h"

#include <cmath>

#include <wx/app.h>
#include <wx/button.h>
#include <wx/sizer.h>

#include "support/guitest.h"
#include "widgets/resprov.h"

namespace {

using guitest::Capture;
using guitest::PixelAt;

// Distinct palette entries for the window background and the boxes, so that
// pixel samples can tell the gradient and the boxes apart. The theme's own
// roles come back in TearDown.
constexpr int kDark = 200, kMedium = 201, kLight = 202, kBox = 203;
const wxColour kMediumColour(0, 0, 0), kLightColour(240, 240, 240), kBoxColour(250, 0, 0);

// A sizer that lays out each child at the rectangle it was given.
class PlaceSizer : public wxSizer {
public:
    void Place(wxSizer* child, const wxRect& r)
    {
        Add(child);
        m_rects.push_back(r);
    }
    wxSize CalcMin() override { return wxSize(0, 0); }
    void RepositionChildren(const wxSize&) override
    {
        size_t i = 0;
        for (wxSizerItem* item : GetChildren()) {
            item->SetDimension(m_rects[i].GetPosition(), m_rects[i].GetSize());
            ++i;
        }
    }

private:
    std::vector<wxRect> m_rects;
};

class DecoratedPanelTest : public guitest::FrameTest {
protected:
    wxSize FrameSize() const override { return wxSize(640, 1000); }
    void SetUp() override
    {
        guitest::LoadTheme();
        ResProv::SetColour(kDark, "test dark", wxColour(10, 10, 10));
        ResProv::SetColour(kMedium, "test medium", kMediumColour);
        ResProv::SetColour(kLight, "test light", kLightColour);
        ResProv::SetColour(kBox, "test box", kBoxColour);
        ResProv::SetColourRole(kRoleWindowBackground, "Window background", kDark, kMedium, kLight);
        ResProv::SetColourRole(kRoleWidgetBackground, "Widget background", kBox, kBox, kBox);
        FrameTest::SetUp();
    }
    void TearDown() override
    {
        FrameTest::TearDown();
        ResProv::SetColourRole(kRoleWindowBackground, "Window background", 1, 2, 3);
        ResProv::SetColourRole(kRoleWidgetBackground, "Widget background", 6, 7, 8);
        for (int id : {kDark, kMedium, kLight, kBox})
            ResProv::RemoveColour(id);
    }

    DecoratedPanel* MakePanel(wxSize size)
    {
        auto* p = new DecoratedPanel(panel, wxID_ANY, "test", wxPoint(0, 0), size);
        return p;
    }

    // A registered group sizer laid out at a fixed place of `p`.
    wxSizer* AddBox(DecoratedPanel* p, wxPoint pos, wxSize size, int corners)
    {
        auto* top = dynamic_cast<PlaceSizer*>(p->GetSizer());
        if (!top) {
            top = new PlaceSizer;
            p->SetSizer(top);
        }
        auto* box = new wxBoxSizer(wxHORIZONTAL);
        box->Add(new wxWindow(p, wxID_ANY, wxDefaultPosition, wxSize(0, 0)));  // keeps the sizer shown
        top->Place(box, wxRect(pos, size));
        p->AddDecoration(box, corners);
        p->Layout();
        return box;
    }
};

bool IsBox(const wxColour& c)
{
    return guitest::Near(c, kBoxColour, 2);
}

// How much of a corner square of `r` pixels is left unfilled, in pixels
// (anti-aliased pixels count by their share), and the radius that leaves it:
// a quarter circle leaves r^2 (1 - pi/4) of its square.
double RadiusFromCorner(const wxImage& img, int x0, int y0, int side)
{
    double missing = 0;
    for (int y = y0; y < y0 + side; ++y)
        for (int x = x0; x < x0 + side; ++x) {
            const wxColour c = PixelAt(img, x, y);
            missing += 1.0 - double(c.Red() - kMediumColour.Red()) / (kBoxColour.Red() - kMediumColour.Red());
        }
    return std::sqrt(missing / (1.0 - M_PI / 4));
}

TEST_F(DecoratedPanelTest, GradientBandAtTheBottom)
{
    EXPECT_EQ(DecoratedPanel::GradientBand(600), 250);
    EXPECT_EQ(DecoratedPanel::GradientBand(1000), 320);
    EXPECT_EQ(DecoratedPanel::GradientBand(11), 4);

    struct Case {
        int height, band;
    } cases[] = {{600, 250}, {1000, 320}, {11, 4}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.height);
        DecoratedPanel* p = MakePanel(wxSize(40, c.height));
        const wxImage img = Capture(p);
        ASSERT_EQ(img.GetHeight(), c.height);
        const int top = c.height - c.band;
        // Solid medium above the band; its first row is at most one step lighter.
        for (int y : {0, top / 2, top - 1})
            EXPECT_EQ(PixelAt(img, 20, y), kMediumColour) << "row " << y;
        EXPECT_LE(PixelAt(img, 20, top).Red(), kLightColour.Red() / c.band + 1);
        // Inside the band the colour rises steadily to the light shade.
        EXPECT_GT(PixelAt(img, 20, top + c.band / 2).Red(), 60);
        EXPECT_LT(PixelAt(img, 20, top + c.band / 2).Red(), 180);
        EXPECT_GT(PixelAt(img, 20, c.height - 1).Red(), 170);
        EXPECT_LT(PixelAt(img, 20, top + 1).Red(), PixelAt(img, 20, c.height - 1).Red());
        p->Destroy();
    }
}

TEST_F(DecoratedPanelTest, BoxRadiusFollowsTheWidthOnly)
{
    struct Case {
        int w, h, radius;
    } cases[] = {{10, 20, 5}, {12, 20, 6}, {13, 20, 6}, {200, 20, 6}};
    for (const Case& c : cases)
        EXPECT_EQ(DecoratedPanel::BoxRadius(c.w), c.radius) << c.w;

    DecoratedPanel* p = MakePanel(wxSize(600, 200));
    const wxPoint at[] = {{20, 20}, {60, 20}, {100, 20}, {140, 20}};
    for (int i = 0; i < 4; ++i)
        AddBox(p, at[i], wxSize(cases[i].w, cases[i].h), DecoratedPanel::kCornersAll);
    const wxImage img = Capture(p);
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(cases[i].w);
        const int x = at[i].x, y = at[i].y, w = cases[i].w, h = cases[i].h;
        // The middle of the box is filled; the outer corner pixels are not.
        EXPECT_TRUE(IsBox(PixelAt(img, x + w / 2, y + h / 2)));
        EXPECT_FALSE(IsBox(PixelAt(img, x, y)));
        EXPECT_FALSE(IsBox(PixelAt(img, x + w - 1, y + h - 1)));
        // Just outside, the panel background.
        EXPECT_EQ(PixelAt(img, x - 1, y + h / 2), kMediumColour);
        EXPECT_EQ(PixelAt(img, x + w, y + h / 2), kMediumColour);
        const int side = std::min(w / 2, 6);
        EXPECT_NEAR(RadiusFromCorner(img, x, y, side), cases[i].radius, 0.6);
        EXPECT_NEAR(RadiusFromCorner(img, x + w - side, y + h - side, side), cases[i].radius, 0.6);
    }
}

TEST_F(DecoratedPanelTest, OnlyTheChosenCornersAreRound)
{
    DecoratedPanel* p = MakePanel(wxSize(300, 200));
    const int x = 30, y = 30, w = 100, h = 60;
    AddBox(p, wxPoint(x, y), wxSize(w, h),
           DecoratedPanel::kCornerTopLeft | DecoratedPanel::kCornerBottomLeft |
               DecoratedPanel::kCornerBottomRight);
    const wxImage img = Capture(p);
    EXPECT_TRUE(IsBox(PixelAt(img, x + w - 1, y)));  // top right square
    EXPECT_FALSE(IsBox(PixelAt(img, x, y)));
    EXPECT_FALSE(IsBox(PixelAt(img, x, y + h - 1)));
    EXPECT_FALSE(IsBox(PixelAt(img, x + w - 1, y + h - 1)));
    // The pieces cover the whole box between the corners.
    for (wxPoint pt : {wxPoint(x + w / 2, y), wxPoint(x, y + h / 2), wxPoint(x + w - 1, y + h / 2),
                       wxPoint(x + w / 2, y + h - 1), wxPoint(x + w / 2, y + h / 2)})
        EXPECT_TRUE(IsBox(PixelAt(img, pt.x, pt.y))) << pt.x << "," << pt.y;
    EXPECT_EQ(PixelAt(img, x + w, y), kMediumColour);
    EXPECT_EQ(PixelAt(img, x + w - 1, y - 1), kMediumColour);
}

TEST_F(DecoratedPanelTest, RegistrationKeepsTheFirstAndColoursChangeAtTheNextPaint)
{
    DecoratedPanel* p = MakePanel(wxSize(200, 100));
    wxSizer* box = AddBox(p, wxPoint(20, 20), wxSize(60, 40), DecoratedPanel::kCornersAll);
    p->AddDecoration(box, 0);  // ignored: the box stays rounded
    p->AddDecoration(nullptr, 15);
    EXPECT_FALSE(p->SetDecorationColour(nullptr, *wxBLUE));
    wxBoxSizer stranger(wxVERTICAL);
    EXPECT_FALSE(p->SetDecorationColour(&stranger, *wxBLUE));
    EXPECT_FALSE(p->RemoveDecoration(&stranger));
    EXPECT_FALSE(p->RemoveDecoration(nullptr));

    wxImage img = Capture(p);
    EXPECT_FALSE(IsBox(PixelAt(img, 20, 20)));
    EXPECT_TRUE(IsBox(PixelAt(img, 50, 40)));

    EXPECT_TRUE(p->SetDecorationColour(box, wxColour(0, 0, 250)));
    img = Capture(p);
    EXPECT_EQ(PixelAt(img, 50, 40), wxColour(0, 0, 250));

    EXPECT_TRUE(p->RemoveDecoration(box));
    img = Capture(p);
    EXPECT_EQ(PixelAt(img, 50, 40), kMediumColour);
}

TEST_F(DecoratedPanelTest, HiddenAndDetachedSizersDrawNoBox)
{
    DecoratedPanel* p = MakePanel(wxSize(300, 200));
    auto* top = new wxBoxSizer(wxVERTICAL);
    p->SetSizer(top);
    // An outer group holding an inner registered group.
    auto* outer = new wxBoxSizer(wxVERTICAL);
    auto* inner = new wxBoxSizer(wxVERTICAL);
    inner->Add(new wxWindow(p, wxID_ANY, wxDefaultPosition, wxSize(80, 40)), 0, wxALL, 10);
    outer->Add(inner, 0, wxALL, 10);
    top->Add(outer, 0, wxALL, 20);
    p->AddDecoration(inner, DecoratedPanel::kCornersAll);
    // A registered sizer that is not in the panel's sizer tree.
    wxBoxSizer detached(wxVERTICAL);
    detached.SetDimension(wxPoint(180, 20), wxSize(80, 80));
    p->AddDecoration(&detached, DecoratedPanel::kCornersAll);
    p->Layout();

    const wxRect r(inner->GetPosition(), inner->GetSize());
    ASSERT_EQ(r, wxRect(30, 30, 100, 60));
    wxImage img = Capture(p);
    EXPECT_TRUE(IsBox(PixelAt(img, r.x + 5, r.y + r.height / 2)));  // beside the child window
    EXPECT_EQ(PixelAt(img, 220, 60), kMediumColour);

    top->Show(outer, false);
    img = Capture(p);
    EXPECT_EQ(PixelAt(img, r.x + 5, r.y + r.height / 2), kMediumColour);
    EXPECT_EQ(PixelAt(img, 220, 60), kMediumColour);
    p->RemoveDecoration(&detached);

    // A group hidden with its space kept draws no box either.
    top->Show(outer, true);
    top->Detach(outer);
    top->Add(outer, 0, wxALL | wxRESERVE_SPACE_EVEN_IF_HIDDEN, 20);
    for (wxSizer* s : {static_cast<wxSizer*>(outer), static_cast<wxSizer*>(inner)})
        for (wxSizerItem* item : s->GetChildren())
            item->SetFlag(item->GetFlag() | wxRESERVE_SPACE_EVEN_IF_HIDDEN);
    p->Layout();
    ASSERT_EQ(wxRect(inner->GetPosition(), inner->GetSize()), r);
    EXPECT_TRUE(IsBox(PixelAt(Capture(p), r.x + 5, r.y + r.height / 2)));
    top->Show(outer, false);
    p->Layout();
    EXPECT_EQ(wxRect(inner->GetPosition(), inner->GetSize()), r);
    EXPECT_EQ(PixelAt(Capture(p), r.x + 5, r.y + r.height / 2), kMediumColour);
}

TEST_F(DecoratedPanelTest, NestedBoxesAreDrawnAboveTheirGroup)
{
    DecoratedPanel* p = MakePanel(wxSize(300, 200));
    auto* top = new wxBoxSizer(wxVERTICAL);
    p->SetSizer(top);
    auto* outer = new wxBoxSizer(wxVERTICAL);
    auto* inner = new wxBoxSizer(wxVERTICAL);
    inner->Add(new wxWindow(p, wxID_ANY, wxDefaultPosition, wxSize(60, 30)), 0, wxALL, 10);
    outer->Add(inner, 0, wxALL, 10);
    top->Add(outer, 0, wxALL, 20);
    p->AddDecoration(outer, DecoratedPanel::kCornersAll);
    p->AddDecoration(inner, DecoratedPanel::kCornersAll);
    p->SetDecorationColour(inner, wxColour(0, 200, 0));
    p->Layout();
    const wxImage img = Capture(p);
    EXPECT_TRUE(IsBox(PixelAt(img, 25, 60)));  // the outer box's margin
    EXPECT_EQ(PixelAt(img, 35, 60), wxColour(0, 200, 0));
}

// A hidden panel gets its own idle time, the windows in it only once it is
// shown again; in both of the toolkit's idle modes (every window, or those
// that ask), and a request for more idle time still counts while hidden.
TEST_F(DecoratedPanelTest, HiddenPanelsWindowsWaitForIdleTimeUntilShown)
{
    DecoratedPanel* p = MakePanel(wxSize(100, 100));
    auto* inner = new wxPanel(p);
    auto* child = new wxWindow(inner, wxID_ANY);
    int panelIdle = 0, childIdle = 0;
    bool wantMore = false;
    p->Bind(wxEVT_IDLE, [&](wxIdleEvent& e) {
        ++panelIdle;
        if (wantMore)
            e.RequestMore();
        e.Skip();
    });
    child->Bind(wxEVT_IDLE, [&](wxIdleEvent& e) {
        ++childIdle;
        e.Skip();
    });
    for (wxIdleMode mode : {wxIDLE_PROCESS_ALL, wxIDLE_PROCESS_SPECIFIED}) {
        SCOPED_TRACE(mode);
        wxIdleEvent::SetMode(mode);
        p->SetExtraStyle(p->GetExtraStyle() | wxWS_EX_PROCESS_IDLE);
        child->SetExtraStyle(child->GetExtraStyle() | wxWS_EX_PROCESS_IDLE);
        p->Hide();
        panelIdle = childIdle = 0;
        wxTheApp->ProcessIdle();
        EXPECT_EQ(panelIdle, 1);
        EXPECT_EQ(childIdle, 0);
        wantMore = true;
        EXPECT_TRUE(wxTheApp->ProcessIdle());
        wantMore = false;
        p->Show();
        panelIdle = childIdle = 0;
        wxTheApp->ProcessIdle();
        EXPECT_EQ(panelIdle, 1);
        EXPECT_EQ(childIdle, 1);
    }
    wxIdleEvent::SetMode(wxIDLE_PROCESS_ALL);
}

// The panel in the theme's own colours, with a framed group holding a
// nested one and a group with its top-right corner square.
class DecoratedPanelLook : public guitest::FrameTest {
protected:
    wxSize FrameSize() const override { return wxSize(420, 300); }
    void SetUp() override
    {
        guitest::LoadTheme();
        FrameTest::SetUp();
    }
};

TEST_F(DecoratedPanelLook, Screenshot)
{
    auto* p = new DecoratedPanel(panel, wxID_ANY, "look", wxPoint(0, 0), FrameSize());
    auto* top = new wxBoxSizer(wxHORIZONTAL);
    auto* left = new wxBoxSizer(wxVERTICAL);
    auto* nested = new wxBoxSizer(wxVERTICAL);
    nested->Add(new wxButton(p, wxID_ANY, "Nested"), 0, wxALL, 8);
    left->Add(new wxButton(p, wxID_ANY, "Group"), 0, wxALL, 8);
    left->Add(nested, 0, wxALL, 8);
    auto* right = new wxBoxSizer(wxVERTICAL);
    right->Add(new wxButton(p, wxID_ANY, "Square corner"), 0, wxALL, 8);
    top->Add(left, 1, wxALL | wxEXPAND, 10);
    top->Add(right, 1, wxALL | wxEXPAND, 10);
    p->SetSizer(top);
    p->AddDecoration(left, DecoratedPanel::kCornersAll);
    p->AddDecoration(nested, DecoratedPanel::kCornersAll);
    p->SetDecorationColour(nested, ResProv::GetMediumColour(kRoleWidgetBackground));
    p->AddDecoration(right, 13);
    p->Layout();
    const wxImage img = Capture(p);
    ASSERT_TRUE(img.IsOk());
    EXPECT_TRUE(guitest::MatchesShot(img, "decorated-panel"));
    const wxRect r(right->GetPosition(), right->GetSize());
    EXPECT_EQ(PixelAt(img, r.GetRight(), r.y), ResProv::GetDarkColour(kRoleWidgetBackground));
    EXPECT_EQ(PixelAt(img, 2, 2), ResProv::GetMediumColour(kRoleWindowBackground));
}

}  // namespace
