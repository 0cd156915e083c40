#include "gum/utils.h"
#include "platform/filetime.h"
#include "platform/fonts.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <cmath>
#include <filesystem>
#include <limits>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "tests/gum/ipv4_reference.h"

namespace {

TEST(Crc8, KnownValuesAndSelfCheck)
{
    const uint8_t abc[] = {'a', 'b', 'c', 0x24};
    EXPECT_EQ(Crc8(abc, 3), 0x24);
    EXPECT_EQ(Crc8(abc, 4), 0);  // a buffer ending with its checksum checks to 0
    EXPECT_EQ(Crc8(nullptr, 10), 0);
    EXPECT_EQ(Crc8(abc, 0), 0);

    // The same self-check for buffers whose register passes through bit 7.
    std::vector<uint8_t> buf;
    for (int i = 0; i < 300; ++i) {
        buf.push_back(static_cast<uint8_t>(i * 37 + 11));
        std::vector<uint8_t> withCrc = buf;
        withCrc.push_back(Crc8(buf.data(), buf.size()));
        ASSERT_EQ(Crc8(withCrc.data(), withCrc.size()), 0) << "length " << buf.size();
    }
    // One shift per byte: 0x80 alone gives (0x80 << 1 ^ 0x31) & 0xFF.
    const uint8_t high = 0x80;
    EXPECT_EQ(Crc8(&high, 1), 0x31);
}

TEST(LevelToDbfs, Table)
{
    const float inf = std::numeric_limits<float>::infinity();
    const struct {
        float level;
        float dbfs;
    } cases[] = {
        {8388608.0f, 0.0f},                          // full scale
        {16777216.0f, 0.0f},                         // above full scale is held at 0
        {4194304.0f, -6.0206f},                      // half scale
        {838860.8f, -20.0f},    {1.0f, -138.4738f},  // one step of 24 bits
        {0.0f, -inf},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.level);
        if (std::isinf(c.dbfs))
            EXPECT_EQ(LevelToDbfs(c.level), c.dbfs);
        else
            EXPECT_NEAR(LevelToDbfs(c.level), c.dbfs, 1e-4);
    }
    EXPECT_TRUE(std::isnan(LevelToDbfs(std::numeric_limits<float>::quiet_NaN())));
}

TEST(SampleRate, TableBothWays)
{
    const int rates[] = {44100, 48000, 88200, 96000, 176400, 192000};
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(SampleRateFromIndex(i), rates[i]);
        EXPECT_EQ(SampleRateToIndex(rates[i]), i);
    }
    EXPECT_EQ(SampleRateFromIndex(6), 96000);
    EXPECT_EQ(SampleRateFromIndex(-1), 96000);
    EXPECT_EQ(SampleRateToIndex(32000), -1);
    EXPECT_EQ(SampleRateToIndex(0), -1);
}

TEST(IPv4, Format)
{
    EXPECT_EQ(FormatIPv4(0xC0A80001), "192.168.0.1");
    EXPECT_EQ(FormatIPv4(0x02040100), "2.4.1.0");
    EXPECT_EQ(FormatIPv4(0xFFFFFFFF), "255.255.255.255");
    EXPECT_EQ(FormatIPv4(0), "0.0.0.0");
}

TEST(IPv4, Parse)
{
    struct Case {
        const char* text;
        uint32_t expected;
    };
    const Case cases[] = {
        {"10.0.0.254", 0x0A0000FE},
        {"10-0-0-254", 0x0A0000FE},  // any one character separates
        {"192.168.0.1", 0xC0A80001},
        {"2.2.0.0", 0x02020000},
        {"2.4.1.0", 0x02040100},
        {"Version 1.5.0.3 beta", 0x01050003},  // first match anywhere
        {"10.0.0", 0},
        {"", 0},
        {"a.b.c.d", 0},
        {"10..0.0.1", 0},                   // no four runs one character apart
        {"256.1.1.1", 0x00010101},          // high bits shift out
        {"1.300.0.0", 0x012C0000},          // 300 spills into the byte above
        {"99999999999.0.0.1", 0xFF000001},  // saturates, then shifts
    };
    for (const Case& c : cases)
        EXPECT_EQ(ParseIPv4(c.text), c.expected) << c.text;
}

// The parser against the regular-expression search it replaces (four digit
// runs, one character of any kind between them, leftmost-longest), over
// short random texts that are mostly digits and separators: digits as
// separators, runs of every length and near-misses all come up.
TEST(IPv4, ParseAgreesWithTheRegularExpressionSearch)
{
    std::mt19937 rng(20261217);
    const std::wstring alphabet = L"0123456789012345..-x \u00e9";
    for (int round = 0; round < 3000; ++round) {
        std::wstring s(rng() % 15, L' ');
        for (wchar_t& ch : s)
            ch = alphabet[rng() % alphabet.size()];
        ASSERT_EQ(ParseIPv4(wxString(s)), ReferenceIPv4(s)) << wxString(s);
    }
}

// Long texts cost time in proportion to their length, never stack depth.
TEST(IPv4, ParseLongTexts)
{
    struct Case {
        std::wstring text;
        uint32_t expected;
    };
    std::wstring noMatch;
    for (int i = 0; i < 8000; ++i)
        noMatch += L"1.1.1ab";
    const Case cases[] = {
        // The first run takes all but the six characters the others need;
        // it saturates and only its low byte is kept.
        {std::wstring(40000, L'1'), 0xFF010101},
        {std::wstring(40000, L'1') + L".2.3.4", 0xFF020304},
        {std::wstring(20000, L'x') + L"10.0.0.254" + std::wstring(20000, L'.'), 0x0A0000FE},
        {noMatch, 0},
        {std::wstring(40000, L'.'), 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ParseIPv4(wxString(c.text)), c.expected) << c.text.substr(0, 20);
}

TEST(IPv4, ParseFromManyThreads)
{
    std::vector<std::thread> threads;
    std::atomic<int> wrong{0};
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < 200; ++i) {
                const uint32_t v = 0x0A000000u | static_cast<uint32_t>(t << 8) | static_cast<uint32_t>(i);
                if (ParseIPv4(FormatIPv4(v)) != v)
                    ++wrong;
            }
        });
    for (auto& th : threads)
        th.join();
    EXPECT_EQ(wrong.load(), 0);
}

TEST(FileTime, FormatTable)
{
    struct Case {
        uint32_t low, high;
        const char* expected;
    };
    const Case cases[] = {
        {0, 0, ""},
        {855950464u, 30344941u, "01/01/2014 12:30:05"},
        {362654080u, 29328145u, "29/02/2000 23:59:59"},
        {3327760000u, 36736875u, "31/12/2100 00:00:01"},
        {1, 0, "01/01/1601 00:00:00"},
        {0, 0x80000000u, ""},  // at or above 2^63: not convertible
    };
    for (const Case& c : cases)
        EXPECT_EQ(FormatFileTime(c.low, c.high), c.expected) << c.low << "/" << c.high;
}

TEST(FileTime, CalendarRoundTrip)
{
    platform::CalendarTime t;
    t.year = 2024;
    t.month = 2;
    t.day = 29;
    t.hour = 7;
    t.minute = 8;
    t.second = 9;
    t.millisecond = 123;
    uint64_t ft = 0;
    ASSERT_TRUE(platform::CalendarToFileTime(t, ft));
    platform::CalendarTime back;
    ASSERT_TRUE(platform::FileTimeToCalendar(ft, back));
    EXPECT_EQ(back.year, 2024);
    EXPECT_EQ(back.month, 2);
    EXPECT_EQ(back.day, 29);
    EXPECT_EQ(back.hour, 7);
    EXPECT_EQ(back.minute, 8);
    EXPECT_EQ(back.second, 9);
    EXPECT_EQ(back.millisecond, 123);

    t.year = 2023;  // no 29 February
    EXPECT_FALSE(platform::CalendarToFileTime(t, ft));
    t.year = 1600;
    t.month = 1;
    EXPECT_FALSE(platform::CalendarToFileTime(t, ft));
}

TEST(ParseHex, PresetFileNames)
{
    struct Case {
        const char* text;
        uint32_t expected;
    };
    const Case cases[] = {
        {"Preset_00010002.dat", 0x00010002},
        {"Preset_00090009.dat", 0x00090009},
        {"Preset_abcdef12", 0xABCDEF12},
        {"Preset_12", 0x12},      // shorter piece
        {"Preset_12zz34", 0x12},  // leading digits only
        {"Preset_", 0},           // seven characters
        {"Preset", 0},
        {"Preset_x1", 0},                  // no leading digit
        {"Preset_123456789", 0x12345678},  // at most eight characters
    };
    for (const Case& c : cases)
        EXPECT_EQ(ParseHex(c.text), c.expected) << c.text;
}

TEST(Utf16Fields, FixedBufferWriters)
{
    const wxString thirty("abcdefghijklmnopqrstuvwxyz0123");
    std::array<char16_t, 32> field;

    field.fill(u'#');
    StringToFixedBuffer(thirty, field.data(), 24, true);
    EXPECT_EQ(std::u16string(field.data(), 24), u"abcdefghijklmnopqrstuvwx");
    EXPECT_EQ(field[24], 0);
    EXPECT_EQ(field[25], u'#');  // nothing written beyond n + 1

    field.fill(u'#');
    StringToFixedBuffer("abc", field.data(), 24, true);
    EXPECT_EQ(std::u16string(field.data(), 3), u"abc");
    for (size_t i = 3; i < 25; ++i)
        EXPECT_EQ(field[i], 0) << i;
    EXPECT_EQ(field[25], u'#');

    field.fill(u'#');
    StringToFixedBufferRaw("12345678", field.data(), 8);  // full, no terminator
    EXPECT_EQ(std::u16string(field.data(), 8), u"12345678");
    EXPECT_EQ(field[8], u'#');
    EXPECT_EQ(StringFromWideN(field.data(), 8), "12345678");

    field.fill(u'#');
    StringToFixedBuffer("ab", field.data(), 8, false);
    EXPECT_EQ(field[7], 0);
    EXPECT_EQ(field[8], u'#');

    // A character outside the basic plane is two units and is never cut.
    const wxString clef = wxString::FromUTF8("1234567\xF0\x9D\x84\x9E");
    field.fill(u'#');
    StringToFixedBufferRaw(clef, field.data(), 8);
    EXPECT_EQ(field[7], 0);
    StringToFixedBufferRaw(clef, field.data(), 9);
    EXPECT_EQ(field[7], 0xD834);
    EXPECT_EQ(field[8], 0xDD1E);
    EXPECT_EQ(StringFromWideN(field.data(), 9), clef);
}

TEST(Utf16Fields, Readers)
{
    EXPECT_EQ(StringFromWide(nullptr), "");
    EXPECT_EQ(StringFromWideN(nullptr, 4), "");
    const char16_t text[] = u"Stage left\0junk";
    EXPECT_EQ(StringFromWide(text), "Stage left");
    EXPECT_EQ(StringFromWideN(text, 5), "Stage");
    EXPECT_EQ(StringFromWideN(text, 15), "Stage left");  // stops at the zero unit

    const wxString degrees = wxString::FromUTF8("Sorvani-K\xC2\xB2 26 \xC2\xB0");
    const std::u16string units = ToUtf16(degrees);
    EXPECT_EQ(units, u"Sorvani-K\u00B2 26 \u00B0");
    EXPECT_EQ(FromUtf16(units), degrees);

    const char16_t lone[] = {u'a', 0xD800, u'b', 0};
    EXPECT_EQ(StringFromWide(lone), wxString::FromUTF8("a\xEF\xBF\xBD"
                                                       "b"));
}

TEST(Fonts, WindowsNamesMapToLiberationSans)
{
    struct Case {
        const char* requested;
        const char* file;
    };
    const Case cases[] = {
        {"arial.ttf", "LiberationSans-Regular.ttf"},
        {"ARIAL.TTF", "LiberationSans-Regular.ttf"},
        {"arialbd.ttf", "LiberationSans-Bold.ttf"},
        {"arialblk.ttf", "LiberationSans-Bold.ttf"},
        {"other.ttf", "other.ttf"},
    };
    for (const Case& c : cases) {
        const wxString path = GetFontFilePath(c.requested);
        EXPECT_TRUE(path.EndsWith(wxString("/") + c.file)) << path;
        EXPECT_TRUE(path.StartsWith(wxString::FromUTF8(platform::SystemFontsFolder())));
    }
    // The stand-ins are installed with the program's dependencies.
    for (const char* name : {"arial.ttf", "arialbd.ttf", "arialblk.ttf"})
        EXPECT_TRUE(std::filesystem::exists(GetFontFilePath(name).ToStdString(wxConvUTF8))) << name;
}

std::vector<float> Parse(const std::u16string& text, bool& ok)
{
    std::vector<float> list{42.0f};  // what was there before is kept
    ok = ParseFloatList(std::u16string_view(text), list);
    EXPECT_EQ(list.front(), 42.0f);
    list.erase(list.begin());
    return list;
}

TEST(ParseFloatList, Table)
{
    struct Case {
        std::u16string text;
        bool ok;
        std::vector<float> values;
    };
    const float inf = std::numeric_limits<float>::infinity();
    const Case cases[] = {
        {u"1.5\n-2\r\n3e-2", true, {1.5f, -2.0f, 0.03f}},
        {u"", false, {}},
        {u"   \t", false, {}},
        {u"abc", false, {}},
        {u"1\n\n2", true, {1.0f}},                      // an empty line ends the list
        {u"  \t1 \v\n\f 2  \r 3 \r", true, {1, 2, 3}},  // blanks around numbers
        {u"1 2\n3", true, {1.0f}},                      // second number on a line ends it
        {u"1\nword\n2", true, {1.0f}},
        {u".5\n5.\n+4\n-.25E+1", true, {0.5f, 5.0f, 4.0f, -2.5f}},
        {u"inf\n-Infinity\n+INF", true, {inf, -inf, inf}},
        {u"1e50\n-1e50\n1e-50", true, {inf, -inf, 0.0f}},  // out of range as strtof
        {u"1.5abc\n2", true, {1.5f}},                      // text after the number ends the list
        {u"--1", false, {}},
        {u"1e\n2", true, {1.0f}},  // "1" read; "e" left on the line
        {u"\n1", false, {}},       // nothing before the first line end
    };
    for (const Case& c : cases) {
        bool ok = false;
        const std::vector<float> got = Parse(c.text, ok);
        EXPECT_EQ(ok, c.ok) << std::string(c.text.begin(), c.text.end());
        EXPECT_EQ(got, c.values) << std::string(c.text.begin(), c.text.end());
    }
    bool ok = false;
    const std::vector<float> nans = Parse(u"nan\n-NaN", ok);
    ASSERT_TRUE(ok);
    ASSERT_EQ(nans.size(), 2u);
    EXPECT_TRUE(std::isnan(nans[0]) && std::isnan(nans[1]));

    std::vector<float> fromToolkit;
    EXPECT_TRUE(ParseFloatList(wxString("0.25\r\n0.75\r\n"), fromToolkit));
    EXPECT_EQ(fromToolkit, (std::vector<float>{0.25f, 0.75f}));
}

}  // namespace
