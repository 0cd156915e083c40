// Drawn items of the scene toolkit, painted on a memory context and sampled.
#include <gtest/gtest.h>
#include <wx/bitmap.h>
#include <wx/dcmemory.h>

#include <memory>

#include "support/guitest.h"
#include "korvel/images.h"
#include "korvel/meter.h"
#include "korvel/scale.h"
#include "korvel/shapes.h"
#include "korvel/text.h"
#include "widgets/law.h"
#include "widgets/resprov.h"

using namespace korvel;

namespace {

// Loads the theme store from the source tree's resources folder.
class ItemsTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { guitest::LoadTheme(); }

    // A canvas of w x h units shown at pw x ph pixels.
    struct Canvas : korCanvas {
        Canvas(double w, double h, int pw, int ph)
        {
            SetSize(w, h);
            SetPixelSize(pw, ph);
        }
    };

    // Paints the canvas on a white picture of its pixel size.
    static wxImage Paint(korCanvas& canvas)
    {
        int pw, ph;
        canvas.GetPixelSize(&pw, &ph);
        wxBitmap bmp(pw, ph, 24);
        {
            wxMemoryDC dc(bmp);
            dc.SetBackground(*wxWHITE_BRUSH);
            dc.Clear();
            canvas.Draw(dc);
        }
        return bmp.ConvertToImage();
    }
};

wxColour At(const wxImage& img, int x, int y)
{
    return guitest::PixelAt(img, x, y);
}

}  // namespace

TEST_F(ItemsTest, MeterLawAndBands)
{
    struct Row {
        double db;
        double fraction;
    } law[] = {{-90, 1},   {-70, 1},   {-65, 0.9875}, {-60, 0.975},   {-50, 0.925}, {-40, 0.85}, {-30, 0.7},
               {-25, 0.6}, {-20, 0.5}, {-3, 0.075},   {-0.5, 0.0125}, {0, 0},       {6, 0}};
    for (const Row& r : law) {
        SCOPED_TRACE(r.db);
        EXPECT_NEAR(korVertMeter::DbFraction(r.db), r.fraction, 1e-12);
    }
    // The pieces meet without jumps.
    for (double edge : {-70.0, -60.0, -50.0, -40.0, -30.0, -20.0, 0.0})
        EXPECT_NEAR(korVertMeter::DbFraction(edge - 1e-9), korVertMeter::DbFraction(edge), 1e-6) << edge;

    Canvas canvas(20, 140, 20, 140);
    auto* meter = new korVertMeter(&canvas);
    meter->SetSize(20, 140);
    canvas.Add(meter);

    // -3 dB: lit from 10 pixels below the top.
    meter->m_level = -3;
    wxImage img = Paint(canvas);
    EXPECT_EQ(meter->DbToPosition(-3), 10);
    const wxColour background = ResProv::GetLightColour(0);
    EXPECT_TRUE(guitest::Near(At(img, 0, 9), background)) << guitest::Str(At(img, 0, 9));
    EXPECT_FALSE(guitest::Near(At(img, 0, 10), background, 8));

    // The bands sit where the law puts the thresholds: red above -5 dB
    // (17 rows), orange above -15 dB (to row 52), green below. Their left
    // edge is the light shade of each band's role.
    EXPECT_TRUE(guitest::Near(At(img, 0, 16), ResProv::GetLightColour(11), 12))
        << guitest::Str(At(img, 0, 16));
    EXPECT_TRUE(guitest::Near(At(img, 0, 18), ResProv::GetLightColour(12), 12))
        << guitest::Str(At(img, 0, 18));
    EXPECT_TRUE(guitest::Near(At(img, 0, 51), ResProv::GetLightColour(12), 12))
        << guitest::Str(At(img, 0, 51));
    EXPECT_TRUE(guitest::Near(At(img, 0, 53), ResProv::GetLightColour(13), 12))
        << guitest::Str(At(img, 0, 53));

    // At the top or above, the whole bar; at the floor or below, background.
    meter->m_level = 0;
    img = Paint(canvas);
    EXPECT_TRUE(guitest::Near(At(img, 0, 0), ResProv::GetLightColour(11), 12));
    for (double level : {-70.0, -100.0}) {
        meter->m_level = level;
        img = Paint(canvas);
        EXPECT_TRUE(guitest::Near(At(img, 0, 139), background)) << level;
    }

    // A new level needs no new layout; only a resize renders a new bar.
    const wxBitmap* bar = meter->GetBar();
    meter->m_level = -10;
    Paint(canvas);
    EXPECT_EQ(meter->GetBar(), bar);
}

TEST_F(ItemsTest, ButtonColoursPerState)
{
    struct Case {
        const char* what;
        bool enabled, pressed, hovered;
        wxColour upper, lower;
    };
    const wxColour l2 = ResProv::GetLightColour(2), m2 = ResProv::GetMediumColour(2);
    const Case cases[] = {
        {"enabled", true, false, false, l2, m2},
        {"pressed", true, true, false, m2, l2},
        {"disabled: lower 20% darker than upper", false, false, false, m2, m2.ChangeLightness(80)},
        {"disabled and hovered", false, false, true, m2.ChangeLightness(85),
         m2.ChangeLightness(80).ChangeLightness(85)},
        {"hovered", true, false, true, l2.ChangeLightness(85), m2.ChangeLightness(85)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Canvas canvas(40, 40, 40, 40);
        auto* button = new korButton(&canvas);
        button->SetSize(40, 40);
        button->m_colourRole = 2;
        button->SetEnabled(c.enabled);
        button->SetHovered(c.hovered);
        button->m_pressed = c.pressed;
        canvas.Add(button);
        wxImage img = Paint(canvas);
        // Upper half in the upper colour, the last rows in the lower one.
        EXPECT_TRUE(guitest::Near(At(img, 20, 4), c.upper, 2)) << guitest::Str(At(img, 20, 4));
        EXPECT_TRUE(guitest::Near(At(img, 20, 36), c.lower, 2)) << guitest::Str(At(img, 20, 36));
        // No icon: the body alone, so the centre row is the gradient between.
        EXPECT_FALSE(button->GetCachedIcon().IsOk());
    }
}

TEST_F(ItemsTest, ButtonOutlineFollowsFocusAndIconIsKeptBelowTwoPixels)
{
    Canvas canvas(40, 40, 40, 40);
    auto* button = new korButton(&canvas);
    button->SetSize(40, 40);
    button->SetImage(kImageRight);
    canvas.Add(button);
    wxImage img = Paint(canvas);
    EXPECT_TRUE(guitest::Near(At(img, 20, 0), ResProv::GetDarkColour(4), 2)) << guitest::Str(At(img, 20, 0));
    ASSERT_TRUE(button->GetCachedIcon().IsOk());
    EXPECT_EQ(button->GetCachedIcon().GetSize(), wxSize(20, 20));

    button->SetFocused(true);
    img = Paint(canvas);
    EXPECT_TRUE(guitest::Near(At(img, 20, 0), ResProv::GetMediumColour(6), 2))
        << guitest::Str(At(img, 20, 0));

    // Squashed to one pixel: the icon of the last usable size stays.
    canvas.SetPixelSize(40, 1);
    Paint(canvas);
    EXPECT_EQ(button->GetCachedIcon().GetSize(), wxSize(20, 20));
}

TEST_F(ItemsTest, TextEllipsizesAndClips)
{
    const wxString label = "A label far too long for its little box";
    Canvas canvas(200, 40, 200, 40);
    auto* text = new korText(&canvas);
    text->SetPosition(20, 10);
    text->SetSize(60, 14);
    text->m_label = label;
    canvas.Add(text);
    wxImage img = Paint(canvas);
    EXPECT_NE(text->m_shownText, label);
    EXPECT_TRUE(text->m_shownText.EndsWith("...")) << text->m_shownText;
    {
        wxBitmap bmp(8, 8);
        wxMemoryDC dc(bmp);
        dc.SetFont(text->GetDrawFont());
        EXPECT_LE(dc.GetTextExtent(text->m_shownText).x, 60);
    }

    // Drawn whole but clipped to the box widened by one pixel.
    text->m_ellipsize = false;
    text->Invalidate();
    img = Paint(canvas);
    EXPECT_EQ(text->m_shownText, label);
    EXPECT_TRUE(text->m_clip);
    bool inside = false, outside = false;
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 200; ++x) {
            const bool ink = !guitest::Near(At(img, x, y), *wxWHITE, 40);
            if (x >= 19 && x <= 80 && y >= 9 && y <= 24)
                inside |= ink;
            else
                outside |= ink;
        }
    EXPECT_TRUE(inside);
    EXPECT_FALSE(outside);
}

TEST_F(ItemsTest, TextAlignmentAndTinyBoxes)
{
    Canvas canvas(300, 40, 300, 40);
    auto* left = new korText(&canvas);
    auto* centre = new korText(&canvas);
    auto* right = new korText(&canvas);
    int i = 0;
    for (korText* t : {left, centre, right}) {
        t->SetPosition(0, 12 * i++);
        t->SetSize(300, 12);
        t->m_label = "Gain";
        canvas.Add(t);
    }
    centre->m_alignment = korANCHOR_CENTRE;
    right->m_alignment = korANCHOR_MIDDLE_RIGHT;
    Paint(canvas);
    EXPECT_EQ(left->m_textX, 0);
    const int tw = 300 - right->m_textX;
    EXPECT_GT(tw, 0);
    EXPECT_NEAR(centre->m_textX, (300 - tw) / 2, 1);

    // A box less than a pixel high still measures with a one-pixel font.
    left->SetSize(300, 0.4);
    Paint(canvas);
    int pw, ph;
    left->GetPixelSize(&pw, &ph);
    EXPECT_EQ(ph, 0);
    EXPECT_TRUE(left->GetDrawFont().IsOk());
    EXPECT_LE(left->GetDrawFont().GetPixelSize().y, 2);
}

TEST_F(ItemsTest, ScaleHidesMinorLabelsFirstThenShrinksMajorOnes)
{
    std::unique_ptr<Law> law(Law::Create(0, 0, 50, 100));
    auto makeScale = [&](korCanvas* canvas) {
        auto* scale = new korHorizScale(canvas);
        scale->SetSize(200, 40);
        scale->m_law = law.get();
        scale->m_labelPart = 18;
        scale->m_tickPart = 50;
        canvas->Add(scale);
        return scale;
    };

    {
        // Minor labels one unit apart collide; the major ones at the ends fit.
        Canvas canvas(200, 40, 200, 40);
        korHorizScale* scale = makeScale(&canvas);
        scale->m_marks.push_back({0.0, korHorizScale::MAJOR, "0"});
        for (int v = 1; v <= 9; ++v)
            scale->m_marks.push_back({double(v), 0, wxString::Format("%d", v)});
        scale->m_marks.push_back({100.0, korHorizScale::MAJOR, "100"});
        Paint(canvas);
        EXPECT_EQ(scale->m_labelHeight, 18 * 40 / 68);
        EXPECT_EQ(scale->GetLabelFontHeight(), scale->m_labelHeight);
        int hidden = 0;
        for (const ScaleMark& m : scale->m_marks) {
            if (m.flags & korHorizScale::MAJOR) {
                EXPECT_FALSE(m.flags & korHorizScale::LABEL_HIDDEN) << m.value;
            }
            hidden += (m.flags & korHorizScale::LABEL_HIDDEN) ? 1 : 0;
        }
        EXPECT_GT(hidden, 0);
        EXPECT_EQ(scale->m_tickHeight, 40 - scale->m_labelHeight);
    }
    {
        // Two major labels that collide shrink the font one pixel at a time;
        // labels that can never fit stop the shrinking at 2 pixels.
        Canvas canvas(200, 40, 200, 40);
        korHorizScale* scale = makeScale(&canvas);
        scale->m_marks.push_back({0.0, korHorizScale::MAJOR, "-100000000000"});
        scale->m_marks.push_back({1.0, korHorizScale::MAJOR, "+100000000000"});
        Paint(canvas);
        EXPECT_EQ(scale->GetLabelFontHeight(), 2);
    }
    {
        // Without labels no fitting happens and the ticks take the height.
        Canvas canvas(200, 40, 200, 40);
        korHorizScale* scale = makeScale(&canvas);
        scale->m_labelPart = 0;
        scale->m_marks.push_back({0.0, korHorizScale::MAJOR, "0"});
        scale->m_marks.push_back({100.0, korHorizScale::MAJOR, "100"});
        Paint(canvas);
        EXPECT_EQ(scale->m_labelHeight, 0);
        EXPECT_EQ(scale->m_tickHeight, 40);
    }
}

TEST_F(ItemsTest, ScaleTicksFollowTheLaw)
{
    std::unique_ptr<Law> law(Law::Create(0, 0, 50, 100));
    Canvas canvas(100, 20, 200, 20);
    auto* scale = new korHorizScale(&canvas);
    scale->SetSize(100, 20);
    scale->m_labelPart = 0;
    scale->m_law = law.get();
    scale->m_marks.push_back({25.0, 0, ""});
    scale->m_marks.push_back({75.0, korHorizScale::MAJOR, ""});
    canvas.Add(scale);
    wxImage img = Paint(canvas);
    EXPECT_TRUE(guitest::Near(At(img, 50, 10), *wxBLACK, 60)) << guitest::Str(At(img, 50, 10));
    EXPECT_TRUE(guitest::Near(At(img, 151, 10), *wxBLACK, 60)) << guitest::Str(At(img, 151, 10));
    EXPECT_TRUE(guitest::Near(At(img, 100, 10), *wxWHITE));
}

TEST_F(ItemsTest, RectangleRadiusBitmapCacheAndKnob)
{
    Canvas canvas(100, 100, 200, 150);  // sx = 2, sy = 1.5
    auto* rect = new korRectangle(&canvas);
    rect->m_cornerFactor = 5;
    rect->SetSize(50, 50);
    auto* bitmap = new korBitmap(&canvas);
    bitmap->SetPosition(50, 0);
    bitmap->SetSize(20, 20);
    bitmap->SetImage(kImagePadlockRed);
    auto* none = new korBitmap(&canvas);
    none->SetPosition(50, 50);
    none->SetSize(20, 20);
    auto* knob = new korHorizFdrKnob(&canvas);
    knob->SetPosition(0, 60);
    knob->SetSize(60, 30);
    canvas.Add(rect);
    canvas.Add(bitmap);
    canvas.Add(none);
    canvas.Add(knob);

    wxImage img = Paint(canvas);
    EXPECT_EQ(rect->m_cornerRadius, 7);
    EXPECT_EQ(bitmap->GetCached().GetSize(), wxSize(40, 30));
    EXPECT_FALSE(none->GetCached().IsOk());
    // The knob's centre line in the indicator colour.
    int kx, ky, kw, kh;
    knob->GetPixelPosition(&kx, &ky);
    knob->GetPixelSize(&kw, &kh);
    EXPECT_TRUE(guitest::Near(At(img, kx + kw / 2, ky + kh / 2), ResProv::GetMediumColour(5), 2))
        << guitest::Str(At(img, kx + kw / 2, ky + kh / 2));

    // The picture is scaled once per layout: a repaint reuses it, a resize
    // makes a new one.
    const wxBitmap before = bitmap->GetCached();
    Paint(canvas);
    EXPECT_TRUE(bitmap->GetCached().IsSameAs(before));
    canvas.SetPixelSize(100, 100);
    Paint(canvas);
    EXPECT_EQ(bitmap->GetCached().GetSize(), wxSize(20, 20));
}
