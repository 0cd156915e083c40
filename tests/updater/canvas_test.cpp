// The display's drawing library: primitives, origin and clip, fonts and the
// UTF-16 to UTF-8 conversion.
#include <algorithm>
#include <cstring>

#include "helpers.h"
#include "updater/canvas.h"
#include "updater/utf.h"

namespace updater_test {
namespace {

using updater::BitmapCanvas;
using updater::Colour;
using updater::Point;
using updater::Rect;

constexpr Colour kWhite{255, 255, 255};
constexpr Colour kBlack{0, 0, 0};

const std::string kRegular = "/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf";
const std::string kBold = "/usr/share/fonts/truetype/liberation2/LiberationSans-Bold.ttf";

uint8_t At(BitmapCanvas& c, int x, int y)
{
    return c.Data()[y * c.Width() + x];
}

int CountValue(BitmapCanvas& c, uint8_t v)
{
    return static_cast<int>(std::count(c.Data(), c.Data() + c.Width() * c.Height(), v));
}

// The bounding box of every pixel that differs from paper.
Rect InkBox(BitmapCanvas& c, uint8_t paper, Rect area)
{
    int left = 1 << 20, top = 1 << 20, right = -1, bottom = -1;
    for (int y = area.y; y < area.y + area.height; ++y)
        for (int x = area.x; x < area.x + area.width; ++x)
            if (At(c, x, y) != paper) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
    return right < 0 ? Rect{} : Rect{left, top, right - left + 1, bottom - top + 1};
}

TEST(Canvas, ClearFillAndGradients)
{
    BitmapCanvas c(20, 10);
    c.Clear(Colour{255, 255, 0});
    EXPECT_EQ(CountValue(c, 170), 200);

    c.Clear(kWhite);
    c.FillRect(-5, -5, 10, 10, kBlack);  // only the part inside: 5 x 5
    EXPECT_EQ(CountValue(c, 0), 25);
    EXPECT_EQ(InkBox(c, 255, Rect{0, 0, 20, 10}).width, 5);
    c.FillRect(0, 0, 0, 5, Colour{1, 1, 1});
    c.FillRect(0, 0, 5, -1, Colour{1, 1, 1});
    EXPECT_EQ(CountValue(c, 1), 0);

    c.Clear(kWhite);
    c.FillGradientH(2, 0, 4, 3, Colour{0, 0, 0}, Colour{255, 255, 255});
    const uint8_t expected[4] = {0, 63, 126, 255};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(At(c, 2 + i, 2), expected[i]) << i;
    EXPECT_EQ(At(c, 2, 3), 255);  // below the rectangle

    c.FillGradientV(10, 0, 2, 4, Colour{200, 200, 200}, Colour{0, 0, 0});  // step -50
    const uint8_t vertical[4] = {200, 150, 100, 0};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(At(c, 11, i), vertical[i]) << i;
}

TEST(Canvas, RectDeflateOnlyWhereLargeEnough)
{
    struct Case {
        Rect in;
        int n;
        Rect out;
    };
    const Case cases[] = {
        {{50, 30, 140, 8}, 1, {51, 31, 138, 6}}, {{5, 5, 2, 10}, 1, {5, 6, 2, 8}},
        {{5, 5, 10, 2}, 1, {6, 5, 8, 2}},        {{0, 0, 3, 3}, 1, {1, 1, 1, 1}},
        {{0, 0, 4, 4}, 2, {0, 0, 4, 4}},
    };
    for (const Case& k : cases) {
        Rect r = k.in;
        updater::RectDeflate(r, k.n);
        EXPECT_EQ(std::tie(r.x, r.y, r.width, r.height),
                  std::tie(k.out.x, k.out.y, k.out.width, k.out.height))
            << k.in.x << "," << k.in.y << "," << k.in.width << "," << k.in.height;
    }
}

TEST(Canvas, LinesFramesAndCircles)
{
    BitmapCanvas c(30, 20);
    c.Clear(kWhite);
    c.DrawLine(0, 0, 5, 2, kBlack, 1);
    EXPECT_EQ(CountValue(c, 0), 6);  // one pixel a step, both ends
    EXPECT_EQ(At(c, 0, 0), 0);
    EXPECT_EQ(At(c, 5, 2), 0);

    c.Clear(kWhite);
    c.DrawLine(2, 5, 6, 5, kBlack, 3);  // rows 4 .. 6
    EXPECT_EQ(CountValue(c, 0), 15);
    EXPECT_EQ(InkBox(c, 255, Rect{0, 0, 30, 20}).y, 4);
    c.DrawLine(0, 0, 9, 9, kBlack, 0);  // no width: nothing
    EXPECT_EQ(CountValue(c, 0), 15);

    c.Clear(kWhite);
    c.FrameAndFill(0, 0, 4, 4, kBlack, Colour{100, 100, 100});
    EXPECT_EQ(CountValue(c, 0), 12);
    EXPECT_EQ(CountValue(c, 100), 4);
    EXPECT_EQ(At(c, 1, 1), 100);

    c.Clear(kWhite);
    c.FillCircle(10, 10, 2, kBlack);
    EXPECT_EQ(CountValue(c, 0), 13);
    c.FillCircle(0, 0, 1000000, kBlack);  // clipped to the bitmap, not walked whole
    EXPECT_EQ(CountValue(c, 0), 600);
}

// A comb: a bar over rows 1 .. 10 with `teeth` teeth hanging from it to row 29.
std::vector<Point> Comb(int teeth)
{
    std::vector<Point> p = {{0, 0}, {20 * teeth - 1, 0}};
    for (int k = teeth - 1; k >= 0; --k) {
        p.push_back({20 * k + 19, 10});
        p.push_back({20 * k + 19, 29});
        p.push_back({20 * k + 10, 29});
        p.push_back({20 * k + 10, 10});
    }
    p.push_back({0, 10});
    return p;
}

TEST(Canvas, PolygonFillStopsAtTwentyCrossings)
{
    for (int teeth : {9, 10}) {
        SCOPED_TRACE(teeth);
        BitmapCanvas c(240, 40);
        c.Clear(kWhite);
        const auto comb = Comb(teeth);
        c.FillPolygon(comb.data(), static_cast<int>(comb.size()), kBlack);
        EXPECT_EQ(At(c, 5, 5), 0);  // the bar is filled either way
        EXPECT_EQ(At(c, 5, 10), 0);
        // 2 x teeth crossings on the rows of the teeth: 18 are filled, 20 end the fill.
        EXPECT_EQ(At(c, 15, 20), teeth == 9 ? 0 : 255);
        if (teeth == 10) {
            for (int y = 11; y < 40; ++y)
                for (int x = 0; x < 240; ++x)
                    ASSERT_EQ(At(c, x, y), 255) << x << "," << y;
        }
    }
}

TEST(Canvas, OriginAndClipStacks)
{
    BitmapCanvas c(40, 30);
    c.Clear(kWhite);
    c.PushOrigin(10, 10);
    c.PushOrigin(Point{2, 3});
    EXPECT_EQ(c.GetOrigin().x, 12);
    EXPECT_EQ(c.GetOrigin().y, 13);
    c.SetPixel(0, 0, kBlack);
    EXPECT_EQ(At(c, 12, 13), 0);

    // A clip pushed under an origin is translated when pushed.
    c.PushClip(0, 0, 5, 5);
    c.PopOrigin();
    c.PopOrigin();
    Rect clip;
    c.GetClip(clip);
    EXPECT_EQ(std::tie(clip.x, clip.y, clip.width, clip.height), std::make_tuple(12, 13, 5, 5));
    c.PushClip(14, 14, 100, 100);  // narrows to the overlap
    c.PushClip(0, 0, 2, 2);        // no overlap: skipped
    c.GetClip(clip);
    EXPECT_EQ(std::tie(clip.x, clip.y, clip.width, clip.height), std::make_tuple(14, 14, 3, 4));
    c.Clear(kWhite);  // Clear ignores the clip
    c.FillRect(0, 0, 40, 30, kBlack);
    EXPECT_EQ(CountValue(c, 0), 12);
    c.ClearClips();
    c.GetClip(clip);
    EXPECT_EQ(std::tie(clip.x, clip.y, clip.width, clip.height), std::make_tuple(0, 0, 40, 30));
}

TEST(Canvas, PicturesAreCutToTheBitmapOnly)
{
    BitmapCanvas c(10, 10);
    c.Clear(kWhite);
    auto picture = std::make_unique<updater::Bitmap8>(4, 4);
    std::memset(picture->Data(), 7, 16);
    ASSERT_TRUE(c.SetPicture(3, std::move(picture)));
    c.PushClip(0, 0, 1, 1);
    c.DrawPicture(3, 8, -1);
    c.DrawPicture(99, 0, 0);
    EXPECT_EQ(CountValue(c, 7), 6);  // 2 columns x 3 rows inside the bitmap
}

TEST(Fonts, RegistrationMeasuringAndMissingFiles)
{
    BitmapCanvas c(240, 64);
    ASSERT_TRUE(c.SetFont(0, std::make_unique<updater::Font>(kRegular, 10)));
    EXPECT_FALSE(c.SetFont(0, std::make_unique<updater::Font>(kBold, 20)));
    EXPECT_FALSE(c.SetFont(1, nullptr));
    int w = 0, h = 0;
    c.MeasureText("Update", 0, w, h);
    EXPECT_EQ(h, 10);  // the first font stayed
    EXPECT_GT(w, 20);
    EXPECT_LT(w, 60);
    int w2 = 0;
    c.MeasureText("Up\x01"
                  "date",
                  0, w2, h);  // control bytes are skipped
    EXPECT_EQ(w2, w);
    c.MeasureText("Update", 7, w, h);
    EXPECT_EQ(w, 0);

    testing::internal::CaptureStdout();
    {
        updater::Font missing("/no/such/font.ttf", 10);
        EXPECT_FALSE(missing.IsLoaded());
        missing.TextWidth("abc", w, h);
        EXPECT_EQ(w, 0);
        EXPECT_EQ(missing.BaselineOffset(), 0);
    }
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Failed to load the font file\n");

    updater::Font font(kRegular, 10);
    ASSERT_TRUE(font.IsLoaded());
    EXPECT_LT(font.Descender(), 0);
    EXPECT_EQ(font.BaselineOffset(), 10 + font.Descender());
    // Kerning pairs come closer (large enough for the kerning to reach a whole pixel).
    updater::Font large(kRegular, 48);
    ASSERT_TRUE(large.HasKerning());
    int av = 0, a = 0, v = 0;
    large.TextWidth("AV", av, h);
    large.TextWidth("A", a, h);
    large.TextWidth("V", v, h);
    EXPECT_LT(av, a + v);
}

TEST(Fonts, TextLandsInsideItsRectangleAndIsCentred)
{
    // The line is centred on its part above the baseline; descenders hang
    // below it by up to one row (descent 2, one row of margin).
    struct Case {
        const char* text;
        Rect rect;
        int below;  // rows the ink may reach below the rectangle
    };
    const Case cases[] = {
        {"Do NOT turn off the device !", {0, 50, 240, 10}, 0},
        {"Over-writing WinCE", {0, 15, 240, 10}, 1},
        {"Update failed, please contact your reseller !", {0, 50, 240, 10}, 1},
        {"x", {100, 20, 40, 30}, 0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.text);
        BitmapCanvas c(240, 64);
        ASSERT_TRUE(c.SetFont(0, std::make_unique<updater::Font>(kRegular, 10)));
        c.Clear(kWhite);
        c.DrawTextInRect(k.text, k.rect, updater::kAlignCentre, 0, kBlack);
        const Rect ink = InkBox(c, 255, Rect{0, 0, 240, 64});
        ASSERT_GT(ink.width, 0);
        EXPECT_GE(ink.x, k.rect.x);
        EXPECT_GE(ink.y, k.rect.y);
        EXPECT_LE(ink.x + ink.width, k.rect.x + k.rect.width);
        EXPECT_LE(ink.y + ink.height, k.rect.y + k.rect.height + k.below);
        const int leftMargin = ink.x - k.rect.x, rightMargin = k.rect.x + k.rect.width - ink.x - ink.width;
        EXPECT_LE(std::abs(leftMargin - rightMargin), 3);
    }
    // Under a clip only the clipped part is inked.
    BitmapCanvas c(240, 64);
    ASSERT_TRUE(c.SetFont(0, std::make_unique<updater::Font>(kRegular, 10)));
    c.Clear(kWhite);
    c.PushClip(0, 0, 120, 64);
    c.DrawText("MMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMM", 0, 0, 0, kBlack);
    const Rect ink = InkBox(c, 255, Rect{0, 0, 240, 64});
    EXPECT_LE(ink.x + ink.width, 120);
    EXPECT_GE(ink.x + ink.width, 112);
}

TEST(Utf, Utf16ToUtf8Cases)
{
    struct Case {
        std::u16string in;
        bool replace;
        size_t capacity;
        std::string out;
    };
    const std::u16string lowAlone(1, char16_t(0xDC00)), highAlone(1, char16_t(0xD800));
    const Case cases[] = {
        {u"\u00E9", true, 16, "\xC3\xA9"},
        {u"A\u20AC", true, 16, "A\xE2\x82\xAC"},
        {u"\U0001F50A", true, 16, "\xF0\x9F\x94\x8A"},
        {lowAlone, true, 16, "\xEF\xBF\xBD"},
        {u"ab" + lowAlone + u"c", false, 16, "ab"},
        {u"x" + highAlone, true, 16, "x\xEF\xBF\xBD"},  // a high unit last: no read past the end
        {highAlone + u"A", true, 16,
         "\xEF\xBF\xBD"
         "A"},  // a high unit without its low one
        {u"\uFFFE\uFFFF", true, 16, "\xEF\xBF\xBD\xEF\xBF\xBD"},
        {u"\U0001FFFE", true, 16, "\xEF\xBF\xBD"},
        {u"\u00E9\u00E9", true, 3, "\xC3\xA9"},  // the second does not fit whole
        {u"\u00E9", true, 2, ""},
        {u"abc", true, 1, ""},
    };
    for (const Case& k : cases) {
        std::vector<char> buffer(k.capacity + 4, '#');
        const size_t n = updater::Utf16ToUtf8(k.in.c_str(), buffer.data(), k.capacity, k.replace);
        EXPECT_EQ(n, k.out.size()) << k.out;
        EXPECT_EQ(std::string(buffer.data()), k.out);
        EXPECT_EQ(buffer[k.capacity], '#');  // nothing beyond the capacity
    }
    char one = 'z';
    EXPECT_EQ(updater::Utf16ToUtf8(u"abc", nullptr, 10, true), 0u);
    EXPECT_EQ(updater::Utf16ToUtf8(u"abc", &one, 0, true), 0u);
    EXPECT_EQ(one, 'z');

    EXPECT_EQ(updater::CodePointCount(u"a\U0001F50Ab"), 3u);
    EXPECT_EQ(updater::CodePointCount((highAlone + u"A").c_str()), 2u);
}

TEST(Utf, Utf8DecodingForTheFonts)
{
    // Each text decodes to these code points; a malformed byte stands for
    // U+FFFD alone and never swallows the bytes after it or the end.
    struct Case {
        const char* what;
        std::string in;
        std::vector<uint32_t> out;
    };
    const Case cases[] = {
        {"every length", "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x94\x8A", {'a', 0xE9, 0x20AC, 0x1F50A}},
        {"lone continuation",
         "\x80"
         "b",
         {0xFFFD, 'b'}},
        {"cut at the end", "c\xE2\x82", {'c', 0xFFFD, 0xFFFD}},
        {"cut by a letter",
         "\xC3"
         "d",
         {0xFFFD, 'd'}},
        {"overlong", "\xC0\xAF\xE0\x80\xAF", {0xFFFD, 0xFFFD, 0xFFFD, 0xFFFD, 0xFFFD}},
        {"surrogate and beyond U+10FFFF",
         "\xED\xA0\x80\xF4\x90\x80\x80",
         {0xFFFD, 0xFFFD, 0xFFFD, 0xFFFD, 0xFFFD, 0xFFFD, 0xFFFD}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        std::vector<uint32_t> got;
        for (const unsigned char* p = reinterpret_cast<const unsigned char*>(k.in.c_str()); *p;)
            got.push_back(updater::NextCodePoint(p));
        EXPECT_EQ(got, k.out);
    }
}

}  // namespace
}  // namespace updater_test
