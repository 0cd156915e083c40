// The host platform layer: paths under the mount point, UTF conversions and
// the file-backed NAND simulator.
#include <algorithm>

#include "helpers.h"
#include "updater/platform/ce.h"
#include "updater/platform/nand_sim.h"
#include "updater/platform/nandflash.h"

namespace updater_test {
namespace {

// Each case is checked in both directions: an accepted path must give the expected host path, a
// refused one must give no value at all. The root is set through a free function and outlives the
// test, so the last line puts "." back.
TEST(HostPaths, MountPointMapsToTheRootAndNothingLeavesIt)
{
    ce::SetRoot("/r");
    struct Case {
        const char16_t* path;
        const char* host;  // null: refused
    };
    // The mount point matches without regard to case and must be a whole component, so
    // "/NandFlashX/a" is refused. In std::filesystem, joining an absolute path replaces the left
    // side, which is why "//etc/passwd" must not get through. Backslashes and drive colons are
    // refused as well as "..".
    const Case cases[] = {
        {u"/NandFlash/NK.nb0", "/r/NK.nb0"},
        {u"/NandFlash/33685504/arial.ttf", "/r/33685504/arial.ttf"},
        {u"/nandflash/a", "/r/a"},
        {u"/NandFlash", "/r"},
        {u"/NandFlash/", "/r"},
        {u"/NandFlashX/a", nullptr},
        {u"/Windows/a", nullptr},
        {u"NandFlash/a", nullptr},
        {u"/NandFlash/../x", nullptr},
        {u"/NandFlash/a/../../x", nullptr},
        {u"/NandFlash//etc/passwd", nullptr},
        {u"/NandFlash/a\\..\\x", nullptr},
        {u"/NandFlash/C:x", nullptr},
    };
    for (const Case& c : cases) {
        auto host = ce::HostPath(c.path);
        if (c.host) {
            ASSERT_TRUE(host.has_value()) << ce::ToUtf8(c.path);
            EXPECT_EQ(host->lexically_normal().string(), fs::path(c.host).lexically_normal().string());
        } else {
            EXPECT_FALSE(host.has_value()) << ce::ToUtf8(c.path);
        }
    }
    // "/NandFlash/" is 11 units, and 11 + 248 = 259 is the longest path accepted. One more unit
    // makes 260, which leaves no room for the terminating null within the Windows MAX_PATH.
    std::u16string longPath = u"/NandFlash/" + std::u16string(248, u'a');
    EXPECT_TRUE(ce::HostPath(longPath).has_value());  // 259 units
    EXPECT_FALSE(ce::HostPath(longPath + u"a").has_value());
    ce::SetRoot(".");
}

TEST(Utf, ConversionsRoundTripAndReplaceBadUnits)
{
    EXPECT_EQ(ce::ToUtf8(u"caf\u00E9 \U0001F50A"), "caf\xC3\xA9 \xF0\x9F\x94\x8A");
    EXPECT_EQ(ce::FromUtf8("caf\xC3\xA9 \xF0\x9F\x94\x8A"), u"caf\u00E9 \U0001F50A");
    // A low surrogate without its high half becomes U+FFFD (EF BF BD), and the "x" after it must
    // survive. The next check has a high surrogate as the last unit, where there is no partner to
    // read.
    EXPECT_EQ(ce::ToUtf8(std::u16string(1, char16_t(0xDC00)) + u"x"), "\xEF\xBF\xBDx");
    EXPECT_EQ(ce::ToUtf8(std::u16string(1, char16_t(0xD800))), "\xEF\xBF\xBD");
    // The literal is split because a hex escape would otherwise swallow the "b" that follows it.
    EXPECT_EQ(ce::FromUtf8("a\xFF"
                           "b\xC3"),
              u"a\uFFFDb\uFFFD");
    EXPECT_EQ(ce::FromUtf8("\xC0\xAF"), u"\uFFFD\uFFFD");  // overlong '/'
}

class NandSimTest : public ::testing::Test {
protected:
    TempDir tmp_;
    fs::path Image() const { return tmp_.path() / "nand.bin"; }
};

TEST_F(NandSimTest, FileIsTheFlatImageAndErasedReadsFF)
{
    nand::NandSim sim(Image());
    ASSERT_TRUE(sim.Ok());
    nand::Install(&sim);
    std::vector<uint8_t> page(2048, 0xFF);
    uint32_t next = 0;
    // Nothing has been written yet, so this page must read as erased. The last argument receives
    // the address after the page: 0x80000 + 0x800 = 0x80800.
    ASSERT_TRUE(NANDFlash_DirectRead(0x80000, page.data(), 2048, &next));
    EXPECT_EQ(next, 0x80800u);
    EXPECT_TRUE(std::all_of(page.begin(), page.end(), [](uint8_t b) { return b == 0xFF; }));

    std::vector<uint8_t> data(2048);
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<uint8_t>(i);
    uint32_t address = 0x80800;
    ASSERT_TRUE(NANDFlash_DirectWrite(address, data.data(), 2048, &address));
    EXPECT_EQ(address, 0x81000u);
    nand::Install(nullptr);

    // Byte address = file offset; the gap before the page reads erased.
    const std::string file = ReadFile(Image());
    ASSERT_EQ(file.size(), 0x81000u);
    EXPECT_EQ(file.substr(0x80800), std::string(data.begin(), data.end()));
    // The page's first byte is 0, so the first byte other than 0xFF must sit exactly at the page's
    // address.
    EXPECT_EQ(file.find_first_not_of('\xFF'), 0x80800u);
}

TEST_F(NandSimTest, ProgrammingOnlyClearsBitsAndEraseSetsThem)
{
    nand::NandSim sim(Image());
    std::vector<uint8_t> a(2048, 0xF0), b(2048, 0x3C);
    ASSERT_TRUE(sim.Write(0x60000, a.data(), 2048));
    ASSERT_TRUE(sim.Write(0x60000, b.data(), 2048));
    // The second write can clear bits but not set them: 0xF0 AND 0x3C = 0x30.
    EXPECT_EQ(sim.Peek(0x60000, 1)[0], 0x30);
    ASSERT_TRUE(sim.Erase(0x60000, 131072));
    EXPECT_EQ(sim.Peek(0x60000, 1)[0], 0xFF);

    // Misaligned or out-of-range calls are refused.
    EXPECT_FALSE(sim.Erase(0x60800, 131072));
    EXPECT_FALSE(sim.Erase(0x10000000, 131072));
    EXPECT_FALSE(sim.Write(0x60001, a.data(), 2048));
    // This address is half a page before the end, so the write would be both misaligned and 1024
    // bytes too long.
    EXPECT_FALSE(sim.Write(0x10000000 - 1024, a.data(), 2048));
    EXPECT_TRUE(sim.Write(0x10000000 - 2048, a.data(), 2048));  // the last page
    EXPECT_FALSE(sim.Read(0x10000000 - 1024, a.data(), 2048));

    // Without a backend every call fails.
    uint32_t next = 0;
    EXPECT_EQ(NANDFlash_DirectRead(0, a.data(), 2048, &next), 0);
}

TEST_F(NandSimTest, ContentsSurviveReopening)
{
    std::vector<uint8_t> a(2048, 0x5A);
    {
        // The inner scope destroys the first simulator before the second one opens the same file.
        nand::NandSim sim(Image());
        ASSERT_TRUE(sim.Write(0x100000, a.data(), 2048));
    }
    nand::NandSim sim(Image());
    EXPECT_EQ(sim.Peek(0x100000, 2048), a);
    EXPECT_EQ(sim.Peek(0x100800, 1)[0], 0xFF);
    nand::NandSim missing(tmp_.path() / "no" / "such" / "dir.bin");
    EXPECT_FALSE(missing.Ok());
}

}  // namespace
}  // namespace updater_test
