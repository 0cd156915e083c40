#include "widgets/drawing.h"

#include "widgets_test_util.h"

namespace {

using guitest::Near;
using guitest::PixelAt;
using guitest::Str;

const wxColour kBg(255, 0, 255);
const wxColour kTop(200, 210, 220), kBottom(40, 50, 60), kFrame(0, 100, 200);

class Drawing : public ::testing::Test {
protected:
    void SetUp() override { guitest::LoadTheme(); }
};

TEST_F(Drawing, WidgetBodyUnfocusedHasOutlineAndTwoTones)
{
    wtest::Canvas c(60, 40, kBg);
    DrawWidgetBody(c.dc, 5, 5, 50, 30, kTop, kBottom, kFrame, false);
    const wxImage img = c.Image();
    EXPECT_EQ(PixelAt(img, 30, 5), kFrame);    // outline, top edge
    EXPECT_EQ(PixelAt(img, 5, 20), kFrame);    // outline, left edge
    EXPECT_EQ(PixelAt(img, 30, 8), kTop);      // top half
    EXPECT_EQ(PixelAt(img, 30, 32), kBottom);  // bottom third
    EXPECT_EQ(PixelAt(img, 4, 20), kBg);       // outside
    EXPECT_EQ(PixelAt(img, 5, 5), kBg);        // corner cut by the radius 5
    // No lightened frame inside the outline.
    EXPECT_FALSE(Near(PixelAt(img, 6, 20), Lightened(kFrame), 3));
}

TEST_F(Drawing, WidgetBodyFocusedHasTwoPixelFrameAndShrunkBody)
{
    wtest::Canvas c(60, 40, kBg);
    DrawWidgetBody(c.dc, 5, 5, 50, 30, kTop, kBottom, kFrame, true);
    const wxImage img = c.Image();
    EXPECT_EQ(PixelAt(img, 5, 20), kFrame);             // outer pixel
    EXPECT_EQ(PixelAt(img, 6, 20), Lightened(kFrame));  // inner pixel
    EXPECT_EQ(PixelAt(img, 30, 6), Lightened(kFrame));
    // The body starts at x + 2, y + 2 and is 26 high: no outline pixel there.
    EXPECT_EQ(PixelAt(img, 7, 10), kTop);
    EXPECT_EQ(PixelAt(img, 30, 7), kTop);
    EXPECT_EQ(PixelAt(img, 30, 32), kBottom);
    EXPECT_EQ(Lightened(kFrame), wxColour(102, 162, 222));  // 255 - 0.6 (255 - c)
}

TEST_F(Drawing, FaderKnobRowsAt30PixelsHigh)
{
    const wxColour bandBottom(60, 60, 60), bandTop(220, 220, 220), foot(0, 0, 0);
    const wxColour line(200, 40, 40), outline(30, 30, 120);
    wtest::Canvas c(40, 40, kBg);
    DrawFaderKnob(c.dc, 5, 5, 30, 30, bandBottom, bandTop, foot, line, outline, false);
    const wxImage img = c.Image();
    const int x = 20;  // a column in the middle, y relative to the cap's top 5
    EXPECT_EQ(PixelAt(img, x, 5 + 0), outline);
    EXPECT_EQ(PixelAt(img, x, 5 + 14), Lightened(line));  // grip: 4 high from y + 14
    EXPECT_EQ(PixelAt(img, x, 5 + 15), line);             // grip: 2 high from y + 15
    EXPECT_EQ(PixelAt(img, x, 5 + 16), line);
    EXPECT_EQ(PixelAt(img, x, 5 + 17), Lightened(line));
    EXPECT_EQ(PixelAt(img, x, 5 + 29), outline);
    // Band from y + 1 (6 high) starts at bandTop; the foot band (y + 23,
    // 6 high) fades towards footBottom.
    EXPECT_TRUE(Near(PixelAt(img, x, 5 + 1), bandTop, 30)) << Str(PixelAt(img, x, 6));
    EXPECT_TRUE(Near(PixelAt(img, x, 5 + 23), bandTop, 40)) << Str(PixelAt(img, x, 28));
    EXPECT_TRUE(Near(PixelAt(img, x, 5 + 28), foot, 40)) << Str(PixelAt(img, x, 33));
}

TEST_F(Drawing, FaderSlot)
{
    wtest::Canvas c(20, 120, kBg);
    DrawFaderSlot(c.dc, 4, 5, 6, 100);   // rounded rectangle (4, 8, 6, 94), radius 3
    DrawFaderSlot(c.dc, 15, 5, 1, 100);  // a line
    const wxImage img = c.Image();
    EXPECT_EQ(PixelAt(img, 7, 50), ResProv::GetLightColour(kRoleWindowBackground));
    EXPECT_EQ(PixelAt(img, 4, 50), ResProv::GetMediumColour(kRoleWindowBackground));
    EXPECT_EQ(PixelAt(img, 7, 6), kBg);  // the round end stays inside y + w/2
    EXPECT_EQ(PixelAt(img, 15, 50), ResProv::GetMediumColour(kRoleWindowBackground));
    EXPECT_EQ(PixelAt(img, 16, 50), kBg);
}

TEST_F(Drawing, ShadedDiskAndRotaryKnob)
{
    wtest::Canvas c(60, 60, kBg);
    DrawShadedDisk(c.dc, 10, 10, 0, *wxRED, *wxRED, 0, 0);  // r 0: nothing
    DrawShadedDisk(c.dc, 30, 30, 10, wxColour(250, 250, 250), wxColour(0, 0, 80), 10, 10);
    wxImage img = c.Image();
    EXPECT_EQ(PixelAt(img, 10, 10), kBg);
    EXPECT_TRUE(Near(PixelAt(img, 30, 30), wxColour(250, 250, 250), 20)) << Str(PixelAt(img, 30, 30));
    EXPECT_EQ(PixelAt(img, 21, 21), kBg);  // bounding-square corner is masked
    EXPECT_EQ(PixelAt(img, 19, 30), kBg);  // left of the 21 x 21 square

    wtest::Canvas k(60, 60, kBg);
    DrawRotaryKnob(k.dc, 30, 30, 20, wxColour(240, 240, 240), wxColour(20, 20, 20), kFrame, true);
    img = k.Image();
    // Circles are anti-aliased: compare with a tolerance.
    EXPECT_TRUE(Near(PixelAt(img, 30, 10), kFrame, 12)) << Str(PixelAt(img, 30, 10));  // outer ring
    EXPECT_TRUE(Near(PixelAt(img, 30, 11), Lightened(kFrame), 12))
        << Str(PixelAt(img, 30, 11));  // focus ring
    // Highlight a quarter radius below the inner disk's top.
    EXPECT_TRUE(Near(PixelAt(img, 30, 16), wxColour(240, 240, 240), 40)) << Str(PixelAt(img, 30, 16));
}

TEST(PolarPoint, RoundsHalvesAwayFromZero)
{
    struct Case {
        double angle;
        int x, y;
    } cases[] = {{0, 111, 100}, {90, 100, 89}, {180, 89, 100}, {270, 100, 111}, {45, 107, 93}};
    for (const Case& c : cases) {
        int x = 0, y = 0;
        PolarPoint(100, 100, 10, c.angle, x, y);
        EXPECT_EQ(x, c.x) << c.angle;
        EXPECT_EQ(y, c.y) << c.angle;
    }
}

TEST_F(Drawing, PadlockShapeLockedAndOpen)
{
    const wxColour back(250, 250, 250), body(0, 180, 0);
    const wxColour shackle = ResProv::GetColour(kColourGreyVeryDark);
    for (bool locked : {true, false}) {
        wtest::Canvas c(30, 40, back);
        DrawPadlockShape(c.dc, 5, 5, 20, 30, locked, body, back);
        const wxImage img = c.Image();
        // Left leg (x + 2, 2 wide, from y + 6, 10 high) in both shapes.
        EXPECT_EQ(PixelAt(img, 5 + 3, 5 + 9), shackle) << locked;
        // Right leg at x + 16 only when locked.
        EXPECT_EQ(PixelAt(img, 5 + 16, 5 + 9), locked ? shackle : back) << locked;
        // Hollow inside the shackle.
        EXPECT_EQ(PixelAt(img, 5 + 10, 5 + 8), back);
        // Body from y + 12 (18 high): gradient from body (left) to darkened (right).
        EXPECT_TRUE(Near(PixelAt(img, 5, 5 + 25), body, 8)) << Str(PixelAt(img, 5, 30));
        EXPECT_TRUE(Near(PixelAt(img, 24, 5 + 25), Darkened(body), 12)) << Str(PixelAt(img, 24, 30));
        EXPECT_EQ(PixelAt(img, 15, 5 + 11), back);
    }
}

}  // namespace
