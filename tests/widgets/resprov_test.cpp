/*
 * Exercises a store of colours, colour roles, fonts and pictures that the whole program shares
 * through static calls. Roles refer to palette entries by id, so a role look-up passes through the
 * palette and ends in a system colour when either step finds nothing. Pictures are loaded by id
 * from files, replaced by a placeholder when that fails, and drawn scaled to the size asked for.
 * Because the store outlives each test, the fixture loads the theme before a test and rebuilds it
 * afterwards.
 */
#include <wx/filename.h>
#include <wx/settings.h>

#include "widgets_test_util.h"

namespace {

using guitest::Near;
using guitest::PixelAt;
using guitest::Str;

class ResProvTest : public ::testing::Test {
protected:
    void SetUp() override { guitest::LoadTheme(); }
    // Tests that change the store put the real theme back.
    void TearDown() override
    {
        // The reset has to come first: loading into a store that is already loaded keeps its
        // changes, so a test's altered entries would reach the next test.
        ResProv::Reset();
        guitest::LoadTheme();
    }
    static wxColour SysWindow() { return wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOW); }
};

TEST_F(ResProvTest, PaletteAndRoles)
{
    // Ids 0 and 1 share one colour, so only the name check tells those two entries apart.
    struct Row {
        int id;
        const char* name;
        wxColour colour;
    } rows[] = {{0, "Black", {0, 0, 0}},
                {1, "Night sky dark", {0, 0, 0}},
                {3, "Night sky light", {12, 30, 46}},
                {11, "White", {255, 255, 255}},
                {26, "Yellow medium", {255, 229, 127}},
                {31, "Tolm dark", {156, 143, 201}},
                {33, "Tolm light", {238, 233, 244}}};
    for (const Row& r : rows) {
        EXPECT_EQ(ResProv::GetColour(r.id), r.colour) << r.id;
        EXPECT_EQ(ResProv::GetColourName(r.id), r.name);
        EXPECT_EQ(ResProv::GetColour(r.id).Alpha(), 255);
    }
    // Roles name palette shades: "Text" is black / grey very dark / grey very light.
    EXPECT_EQ(ResProv::GetColourRoleName(kRoleText), "Text");
    EXPECT_EQ(ResProv::GetDarkColour(kRoleText), wxColour(0, 0, 0));
    EXPECT_EQ(ResProv::GetMediumColour(kRoleText), wxColour(75, 75, 85));
    EXPECT_EQ(ResProv::GetLightColour(kRoleText), wxColour(235, 237, 237));
    EXPECT_EQ(ResProv::GetColourRoleName(kRoleMeterRms), "Meter RMS");
    EXPECT_EQ(ResProv::GetMediumColour(kRoleMeterGood), wxColour(100, 255, 0));

    // Ids the store does not hold.
    EXPECT_EQ(ResProv::GetColour(34), SysWindow());
    // A missing id still yields a usable colour, but its name is empty, which is how a caller can
    // tell the fallback from a stored entry.
    EXPECT_EQ(ResProv::GetColourName(34), "");
    EXPECT_EQ(ResProv::GetDarkColour(15), SysWindow());
    EXPECT_EQ(ResProv::GetColourRoleName(15), "");
}

TEST_F(ResProvTest, RolesLookUpThePaletteOnEveryCall)
{
    // Entry 7 is the medium shade of the widget background role. The role holds the id and not the
    // colour, so replacing the entry shows at the next look-up without touching the role.
    ResProv::SetColour(7, "Grey dark", wxColour(1, 2, 3));
    EXPECT_EQ(ResProv::GetMediumColour(kRoleWidgetBackground), wxColour(1, 2, 3));
    EXPECT_TRUE(ResProv::RemoveColour(7));
    EXPECT_FALSE(ResProv::RemoveColour(7));
    // A role naming a missing palette id ends in the system window colour.
    EXPECT_EQ(ResProv::GetMediumColour(kRoleWidgetBackground), SysWindow());
    // With the role itself gone, its dark shade falls back as well, not just the medium one whose
    // palette entry was removed.
    EXPECT_TRUE(ResProv::RemoveColourRole(kRoleWidgetBackground));
    EXPECT_EQ(ResProv::GetDarkColour(kRoleWidgetBackground), SysWindow());
}

TEST_F(ResProvTest, Fonts)
{
    const wxFont f0 = ResProv::GetFont(0), f1 = ResProv::GetFont(1), f2 = ResProv::GetFont(2);
    const wxFont f3 = ResProv::GetFont(3), f4 = ResProv::GetFont(4);
    // The toolkit turns pixel heights into point sizes (GTK), so the sizes
    // are checked by order: font 0 keeps its 8 px when font 1 is made from it.
    EXPECT_LT(f0.GetFractionalPointSize(), f1.GetFractionalPointSize());
    // Fonts 1 and 2 have the same size and differ in weight: normal against bold.
    EXPECT_EQ(f1.GetFractionalPointSize(), f2.GetFractionalPointSize());
    EXPECT_LT(f3.GetFractionalPointSize(), f4.GetFractionalPointSize());
    EXPECT_EQ(f2.GetWeight(), wxFONTWEIGHT_BOLD);
    EXPECT_EQ(f1.GetWeight(), wxFONTWEIGHT_NORMAL);
    EXPECT_EQ(f3.GetWeight(), wxFONTWEIGHT_BOLD);
    EXPECT_EQ(f4.GetWeight(), wxFONTWEIGHT_BOLD);
    EXPECT_EQ(f0.GetFaceName(), "Tahoma");
    EXPECT_EQ(f4.GetFaceName(), "Arial");
    EXPECT_EQ(ResProv::GetFont(5), wxSystemSettings::GetFont(wxSYS_SYSTEM_FONT));
    EXPECT_TRUE(ResProv::RemoveFont(4));
    EXPECT_FALSE(ResProv::RemoveFont(4));
}

TEST_F(ResProvTest, BeforeLoadingEveryGetterFallsBackAndLoadingTwiceChangesNothing)
{
    // SetUp has already loaded the theme, so the store is emptied to see the getters with nothing
    // behind them.
    ResProv::Reset();
    EXPECT_EQ(ResProv::GetFont(0), wxSystemSettings::GetFont(wxSYS_SYSTEM_FONT));
    EXPECT_EQ(ResProv::GetColour(0), SysWindow());
    const wxImage before = ResProv::GetImage(5);
    EXPECT_EQ(before.GetSize(), wxSize(48, 48));
    EXPECT_TRUE(before.HasAlpha());

    guitest::LoadTheme();
    ResProv::SetColour(2, "changed", wxColour(9, 9, 9));
    // The call is made on a temporary object, yet it acts on the shared store. A real second load
    // would put the theme's own name back over "changed".
    ResProv().LoadResources();  // already loaded: keeps the change
    EXPECT_EQ(ResProv::GetColourName(2), "changed");
}

TEST_F(ResProvTest, EveryCommittedPictureLoadsFromItsFile)
{
    const wxString dir = wxString::FromUTF8(guitest::SourceDir()) + "/resources/";
    const wxImage placeholder = ResProv::Placeholder();
    for (int id = 0; id < kImageCount; ++id) {
        const wxString file = dir + ResProv::ImageFileName(id);
        EXPECT_TRUE(ResProv::LoadImage(id, file)) << file;
        const wxImage img = ResProv::GetImage(id);
        ASSERT_TRUE(img.IsOk()) << file;
        EXPECT_TRUE(img.HasAlpha()) << file;
        // The six ids from kImageModelFirst on are wide pictures without a fixed size: one 100
        // pixels high must be at least 201 wide. The others are 48 pixel squares.
        if (id < kImageModelFirst || id > kImageModelFirst + 5)
            EXPECT_EQ(img.GetSize(), wxSize(48, 48)) << file;
        else
            EXPECT_GT(img.GetWidth(), 2 * img.GetHeight()) << file;  // a rack front
    }
    EXPECT_EQ(ResProv::ImageFileName(19), "Gain.png");
    EXPECT_EQ(ResProv::ImageFileName(65), "PadLockGray.png");
    EXPECT_EQ(ResProv::ImageFileName(66), "");
}

TEST_F(ResProvTest, MissingPictureIsThePlaceholderAndSaysSo)
{
    // A failed load returns false but still leaves a picture to draw under the id, so painting
    // code needs no special case.
    EXPECT_FALSE(ResProv::LoadImage(19, "no/such/folder/Gain.png"));
    const wxImage img = ResProv::GetImage(19);
    ASSERT_EQ(img.GetSize(), wxSize(48, 48));
    // Red ring on a transparent field: the centre line crosses the ring, the
    // corner stays transparent.
    EXPECT_EQ(img.GetAlpha(0, 0), 0);
    EXPECT_EQ(img.GetAlpha(2, 24), 255);
    EXPECT_EQ(wxColour(img.GetRed(2, 24), img.GetGreen(2, 24), img.GetBlue(2, 24)), wxColour(255, 0, 0));
    EXPECT_EQ(img.GetAlpha(24, 24), 255);  // centre of the cross

    wtest::Canvas c(40, 40, wxColour(0, 0, 255));
    // The 48 pixel picture is halved to 24 and placed at 8, 8, so the ring point at 2, 24 lands on
    // 8 + 1, 8 + 12, which is 9, 20. Scaling blends edge pixels, hence the tolerance of 60 there.
    ResProv::DrawImage(19, c.dc, 8, 8, 24, 24);
    const wxImage out = c.Image();
    EXPECT_TRUE(Near(PixelAt(out, 9, 20), wxColour(255, 0, 0), 60)) << Str(PixelAt(out, 9, 20));
    EXPECT_EQ(PixelAt(out, 7, 20), wxColour(0, 0, 255));   // left of the picture: untouched
    EXPECT_EQ(PixelAt(out, 10, 10), wxColour(0, 0, 255));  // transparent corner of it
}

TEST_F(ResProvTest, NoPictureAndEmptySizesDrawNothing)
{
    // Id -1 stands for no picture and gives a valid, fully transparent image of one pixel instead
    // of the red placeholder.
    const wxImage none = ResProv::GetImage(-1);
    ASSERT_EQ(none.GetSize(), wxSize(1, 1));
    EXPECT_EQ(none.GetAlpha(0, 0), 0);

    wtest::Canvas c(30, 30, wxColour(10, 20, 30));
    ResProv::DrawImage(-1, c.dc, 0, 0, 30, 30);
    ResProv::DrawImage(60, c.dc, 0, 0, 0, 30);
    ResProv::DrawImage(60, c.dc, 0, 0, 30, 0);
    const wxImage out = c.Image();
    // The canvas starts in one colour, so a mark left by one of the three calls would differ from
    // it. Every third pixel each way is sampled, 100 points in all.
    for (int y = 0; y < 30; y += 3)
        for (int x = 0; x < 30; x += 3)
            ASSERT_EQ(PixelAt(out, x, y), wxColour(10, 20, 30)) << x << "," << y;
}

TEST_F(ResProvTest, RedrawAfterReloadShowsTheNewPicture)
{
    // Scaled copies are kept per size; loading a picture again must not leave
    // the old one on screen.
    const wxString base = wxFileName::CreateTempFileName("sdpic");
    // Making the temporary name also creates an empty file, so the picture gets a second file
    // beside it and both are removed at the end.
    const wxString path = base + ".png";
    wxImage green(8, 8);
    green.SetRGB(wxRect(0, 0, 8, 8), 0, 200, 0);
    ASSERT_TRUE(green.SaveFile(path, wxBITMAP_TYPE_PNG));
    ASSERT_TRUE(ResProv::LoadImage(10, path));

    wtest::Canvas a(20, 20);
    ResProv::DrawImage(10, a.dc, 0, 0, 20, 20);
    EXPECT_EQ(PixelAt(a.Image(), 10, 10), wxColour(0, 200, 0));

    wxImage blue(8, 8);
    blue.SetRGB(wxRect(0, 0, 8, 8), 0, 0, 200);
    ASSERT_TRUE(blue.SaveFile(path, wxBITMAP_TYPE_PNG));
    ASSERT_TRUE(ResProv::LoadImage(10, path));
    wtest::Canvas b(20, 20);
    // The size must match the first drawing: another size would be scaled afresh and could not
    // reveal an old 20 by 20 copy still in use.
    ResProv::DrawImage(10, b.dc, 0, 0, 20, 20);
    EXPECT_EQ(PixelAt(b.Image(), 10, 10), wxColour(0, 0, 200));
    wxRemoveFile(path);
    wxRemoveFile(base);
}

}  // namespace
