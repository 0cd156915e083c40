// Unpacking the update archive into the flash file system.
#include <unistd.h>

#include <fstream>

#include "helpers.h"
#include "updater/extract.h"

namespace updater_test {
namespace {

// Device path of the archive. /NandFlash is the simulated flash whose host folder is Root(), so
// this names the same file that ArchiveFile() reaches from the host side.
const std::u16string kArchive = u"/NandFlash/33685504/UpdateData.7z";

// Fixture for the unpacking tests: archives are built on the host with Run7z or WriteLibarchive7z,
// unpacked through Extract(), then checked by the files under Root(), the log, the sleeps and the
// shared status_.
class ExtractTest : public DeviceTest {
protected:
    void SetUp() override
    {
        DeviceTest::SetUp();
        fs::create_directories(Src());
        fs::create_directories(Root() / "33685504");
        // The progress at each sleep: the sleep follows each written entry.
        OnSleep([this](uint32_t) { progressAtSleep_.push_back(status_.GetProgress()); });
    }
    // Source files for Run7z. The folder lies outside Root(), so a file found under Root() was put
    // there by unpacking, not by the preparation.
    fs::path Src() const { return tmp_.path() / "src"; }
    fs::path ArchiveFile() const { return Root() / "33685504" / "UpdateData.7z"; }
    bool Extract() { return updater::ExtractUpdateArchive(status_, kArchive); }

    updater::UpdateStatus status_;
    // Holds one value per sleep, so its length also tells how many entries were written.
    std::vector<float> progressAtSleep_;
};

TEST_F(ExtractTest, ArchiveMadeBy7zLandsUnderTheRoot)
{
    // The same size and seed give the same bytes again, which lets other tests rebuild the
    // expected content instead of keeping it.
    const std::string image = PseudoRandom(300000, 1);
    WriteFile(Src() / "NK.nb0", image);
    WriteFile(Src() / "release.txt", "Release notes\n");
    WriteFile(Src() / "sub" / "deep.cfg", "x=1\n");
    fs::create_directories(Src() / "empty");
    ASSERT_TRUE(Run7z(Src(), ArchiveFile(), "NK.nb0 release.txt sub empty"));

    ASSERT_TRUE(Extract()) << Log();
    EXPECT_EQ(ReadFile(Root() / "NK.nb0"), image);
    EXPECT_EQ(ReadFile(Root() / "release.txt"), "Release notes\n");
    EXPECT_EQ(ReadFile(Root() / "sub" / "deep.cfg"), "x=1\n");
    // Folder entries are skipped: no step text, no sleep, and the one whose
    // folder holds no file is not created.
    EXPECT_FALSE(fs::exists(Root() / "empty"));
    EXPECT_EQ(Log().find("Unpacking empty"), std::string::npos);
    EXPECT_NE(Log().find("  Unpacking NK.nb0\r\n"), std::string::npos);
    EXPECT_NE(Log().find("  Unpacking sub/deep.cfg\r\n"), std::string::npos);
    // Three files give three sleeps of 500 ms; the folders sub and empty add none.
    EXPECT_EQ(Sleeps(), std::vector<uint32_t>(3, 500));
    std::u16string step;
    status_.GetStepText(step);
    // rfind from position 0 can match only at the start. The name after the prefix stays open, so
    // the test doesn't depend on the order in which 7z stored the files.
    EXPECT_EQ(step.rfind(u"Unpacking ", 0), 0u);
}

TEST_F(ExtractTest, ProgressCountsFolderEntriesButSkipsThem)
{
    std::vector<ArchiveEntry> entries;
    entries.push_back(FileEntry("NK.nb0", "image"));
    entries.push_back(FolderEntry("boot"));
    WriteLibarchive7z(ArchiveFile(), entries);
    // A start value that unpacking cannot give here, so the 50 below must have been set by
    // Extract().
    status_.SetProgress(77.0f);
    ASSERT_TRUE(Extract()) << Log();
    // Two entries, one of them a file: after the file 1 of 2 is done, 50 %. The skipped folder
    // stays in the total but adds no step, so the progress ends at 50 and not at 100.
    EXPECT_EQ(progressAtSleep_, std::vector<float>{50.0f});
    EXPECT_FLOAT_EQ(status_.GetProgress(), 50.0f);
    EXPECT_FALSE(fs::exists(Root() / "boot"));
    EXPECT_EQ(ReadFile(Root() / "NK.nb0"), "image");
    EXPECT_EQ(Log(), "  Unpacking NK.nb0\r\n");
}

TEST_F(ExtractTest, OneEntryEndsAtHundredAndReplacesTheOldFile)
{
    // Longer than the new content, so a file that was overwritten but not cut to length would show
    // its old tail.
    WriteFile(Root() / "NK.nb0", std::string(1000, 'o'));
    WriteFile(Src() / "NK.nb0", "new");
    ASSERT_TRUE(Run7z(Src(), ArchiveFile(), "NK.nb0"));
    ASSERT_TRUE(Extract()) << Log();
    EXPECT_EQ(progressAtSleep_, std::vector<float>{100.0f});
    EXPECT_EQ(ReadFile(Root() / "NK.nb0"), "new");
}

// An archive may carry its image read-only; the device then refuses to
// replace that file, and the next update must still unpack over it.
TEST_F(ExtractTest, ReadOnlyFileOfAnEarlierUpdateIsReplaced)
{
    WriteFile(Src() / "NK.nb0", "first");
    fs::permissions(Src() / "NK.nb0", fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    ASSERT_TRUE(Run7z(Src(), ArchiveFile(), "NK.nb0"));
    ASSERT_TRUE(Extract()) << Log();
    // Makes sure the attribute travelled through the archive to the device file; without it the
    // second unpacking would prove nothing.
    ASSERT_TRUE(ce::GetFileAttributes(u"/NandFlash/NK.nb0") & ce::kAttrReadOnly);
    ce::File direct;
    // Opening the file directly is refused, so the second Extract() can only succeed by dealing
    // with the attribute first.
    EXPECT_FALSE(direct.Open(u"/NandFlash/NK.nb0", ce::File::Mode::CreateAlways));

    fs::remove(Src() / "NK.nb0");
    WriteFile(Src() / "NK.nb0", "second");
    // Removed so that the second archive is built afresh and holds only the new image.
    fs::remove(ArchiveFile());
    ASSERT_TRUE(Run7z(Src(), ArchiveFile(), "NK.nb0"));
    ClearLog();
    ASSERT_TRUE(Extract()) << Log();
    EXPECT_EQ(ReadFile(Root() / "NK.nb0"), "second");
}

TEST_F(ExtractTest, Utf16NamesAreKept)
{
    WriteFile(Src() / "caf\xC3\xA9 \xF0\x9F\x94\x8A.txt", "x");
    // The inner quotes keep the name together, since Run7z takes all its names in one string
    // separated by spaces.
    ASSERT_TRUE(Run7z(Src(), ArchiveFile(), "'caf\xC3\xA9 \xF0\x9F\x94\x8A.txt'"));
    ASSERT_TRUE(Extract()) << Log();
    EXPECT_TRUE(fs::exists(Root() / "caf\xC3\xA9 \xF0\x9F\x94\x8A.txt"));
    std::u16string step;
    status_.GetStepText(step);
    // The accented letter is one UTF-16 unit, the speaker sign a surrogate pair (D83D DD0A); both
    // halves must survive into the step text as well as the file name.
    EXPECT_EQ(step, u"Unpacking caf\u00E9 \U0001F50A.txt");
}

// The refused name stands between two good ones: the entry before it is unpacked and stays, and
// the one after it is never reached.
TEST_F(ExtractTest, NamesLeavingTheRootAreRefused)
{
    const char* names[] = {"../evil.txt", "sub/../../evil.txt", "/tmp/evil.txt", "a\\..\\evil.txt",
                           "C:evil.txt"};
    for (const char* name : names) {
        SCOPED_TRACE(name);
        std::vector<ArchiveEntry> entries;
        entries.push_back(FileEntry("first.txt", "1"));
        entries.push_back(FileEntry(name, "evil"));
        entries.push_back(FileEntry("last.txt", "3"));
        WriteLibarchive7z(ArchiveFile(), entries);
        // Takes away the result of the previous round, so the check below sees only what this
        // round wrote.
        fs::remove(Root() / "first.txt");
        ClearLog();

        EXPECT_FALSE(Extract());
        EXPECT_EQ(ReadFile(Root() / "first.txt"), "1");
        EXPECT_FALSE(fs::exists(Root() / "last.txt"));
        EXPECT_NE(Log().find("  Error: can not open output file /NandFlash/"), std::string::npos) << Log();
        EXPECT_NE(Log().find("  Error: decompressor error 11\r\n"), std::string::npos);
        EXPECT_FALSE(fs::exists(tmp_.path() / "evil.txt"));
        // /tmp is shared with the rest of the machine, so a file of that name counts only if it
        // has this test's content.
        EXPECT_FALSE(fs::exists("/tmp/evil.txt") && ReadFile("/tmp/evil.txt") == "evil");
    }
    // Whatever the names were, nothing but the first entry appeared anywhere.
    size_t files = 0;
    // Searches by content and not by name, which also finds an entry written under a changed name.
    // The archive contains the word too, but is not equal to it.
    for (auto& e : fs::recursive_directory_iterator(tmp_.path()))
        files += e.is_regular_file() && ReadFile(e.path()) == "evil";
    EXPECT_EQ(files, 0u);
}

// The rule applies to each part between slashes: none may be empty or "..", and no backslash or
// colon may occur. Dots within a longer part are fine, so "a..b" and "..x/y" pass while "a/../b"
// does not.
TEST(EntryNames, SafeNames)
{
    struct Case {
        const char16_t* name;
        bool safe;
    };
    const Case cases[] = {
        {u"NK.nb0", true}, {u"sub/file.bin", true}, {u"a..b", true},    {u"..x/y", true}, {u"", false},
        {u"..", false},    {u"../x", false},        {u"a/../b", false}, {u"/abs", false}, {u"a//b", false},
        {u"a/", false},    {u"a\\b", false},        {u"C:x", false},    {u"c:/x", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(updater::IsSafeEntryName(c.name), c.safe) << ce::ToUtf8(c.name);
}

TEST_F(ExtractTest, CorruptedEntryGivesTheCrcMessage)
{
    WriteFile(Src() / "a.bin", PseudoRandom(4000, 1));
    WriteFile(Src() / "b.bin", PseudoRandom(4000, 2));
    // Stored without compression, so one damaged byte damages only b.bin.
    ASSERT_TRUE(Run7z(Src(), ArchiveFile(), "-m0=Copy a.bin b.bin"));
    std::string bytes = ReadFile(ArchiveFile());
    const std::string b = PseudoRandom(4000, 2);
    // The first 64 bytes of b.bin are enough to find its data in the archive; offset 1000 from
    // there is still well within its 4000 bytes.
    const size_t at = bytes.find(b.substr(0, 64));
    ASSERT_NE(at, std::string::npos);
    bytes[at + 1000] = static_cast<char>(bytes[at + 1000] ^ 0x5A);
    WriteFile(ArchiveFile(), bytes);

    EXPECT_FALSE(Extract());
    EXPECT_NE(Log().find("  Error: CRC error\r\n"), std::string::npos) << Log();
    // The intact entry stays although the run failed; of the damaged one no partial file is left.
    EXPECT_EQ(ReadFile(Root() / "a.bin"), PseudoRandom(4000, 1));
    EXPECT_FALSE(fs::exists(Root() / "b.bin"));
}

TEST_F(ExtractTest, MissingArchiveChangesNothing)
{
    status_.SetProgress(42.0f);
    EXPECT_FALSE(Extract());
    EXPECT_EQ(Log(), "  Error: failed to open /NandFlash/33685504/UpdateData.7z\r\n");
    EXPECT_FLOAT_EQ(status_.GetProgress(), 42.0f);
    std::u16string step;
    status_.GetStepText(step);
    EXPECT_EQ(step, u"Starting");
    // The one entry is the folder 33685504 that SetUp made.
    EXPECT_EQ(std::distance(fs::directory_iterator(Root()), fs::directory_iterator()), 1);
}

// Damage of every kind to archives made by the 7z program: the message of
// the result code, then what the decoder found.
TEST_F(ExtractTest, DamagedArchivesSayWhatIsWrong)
{
    WriteFile(Src() / "NK.nb0", Compressible(200000, 7));
    ASSERT_TRUE(Run7z(Src(), tmp_.path() / "good.7z", "NK.nb0"));
    const std::string good = ReadFile(tmp_.path() / "good.7z");
    const SevenZipLayout layout = ReadSevenZipLayout(good);
    ASSERT_GT(layout.headerStart, 1000u);  // the packed data is real LZMA data, not stored bytes
    // The header is the last thing in the file, so cutting even a few bytes off the end always
    // cuts into it.
    ASSERT_EQ(layout.headerStart + layout.headerSize, good.size());
    // Copies the good archive and turns over one bit of the byte at the given offset.
    auto flipped = [&](uint64_t at) {
        std::string bytes = good;
        bytes[at] = static_cast<char>(bytes[at] ^ 0x40);
        return bytes;
    };
    // A header that parses as nothing the format knows, with both checksums right.
    std::string unreadable = good;
    unreadable[layout.headerStart] = '\x42';
    // Recomputes the checksums after the change; otherwise the checksum message would come first
    // and the header would never be parsed.
    ResealSevenZip(unreadable);
    WriteFile(Src() / "a.txt", "secret contents\n");
    ASSERT_TRUE(Run7z(Src(), tmp_.path() / "enc.7z", "-pLetMeIn a.txt"));
    // Both numbers follow from the layout: an archive of 5000 bytes cut by 100 holds 4900, while
    // its header still ends at byte 5000.
    const std::string cut = "  Detail: the archive is cut short: it holds " +
                            std::to_string(good.size() - 100) + " bytes, its header ends at byte " +
                            std::to_string(good.size()) + "\r\n";

    struct Case {
        const char* name;
        std::string bytes;
        std::string message;
    };
    // Each message is searched for as a part of the log, so those that end early leave the
    // decoder's own wording open. The offsets pick the region: half of headerStart falls in the
    // packed data, byte 20 in the start header.
    const Case cases[] = {
        {"flipped byte in the compressed data", flipped(layout.headerStart / 2),
         "  Error: CRC error\r\n  Detail: NK.nb0: "},
        {"truncated by 100 bytes", good.substr(0, good.size() - 100), "  Error: CRC error\r\n" + cut},
        {"truncated to half", good.substr(0, good.size() / 2),
         "  Error: CRC error\r\n  Detail: the archive is cut short"},
        {"flipped byte in the header", flipped(layout.headerStart + layout.headerSize / 2),
         "  Error: CRC error\r\n  Detail: the header's checksum does not match\r\n"},
        {"flipped byte in the start header", flipped(20),
         "  Error: CRC error\r\n  Detail: the start header's checksum does not match\r\n"},
        {"unreadable header", unreadable, "  Error: decompressor error 16\r\n  Detail: header: "},
        {"not an archive", PseudoRandom(3000, 5),
         "  Error: decompressor error 17\r\n  Detail: not a 7z archive\r\n"},
        {"empty file", "", "  Error: decompressor error 17\r\n  Detail: not a 7z archive\r\n"},
        {"encrypted", ReadFile(tmp_.path() / "enc.7z"), "  Error: doesn't support this archive\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteFile(ArchiveFile(), c.bytes);
        ClearLog();
        EXPECT_FALSE(Extract());
        EXPECT_NE(Log().find(c.message), std::string::npos) << Log();
        // Holds also for the damaged data, where the fault shows only once decoding has begun.
        EXPECT_FALSE(fs::exists(Root() / "NK.nb0"));
        EXPECT_FALSE(fs::exists(Root() / "a.txt"));
    }
    // The undamaged archive still unpacks.
    WriteFile(ArchiveFile(), good);
    EXPECT_TRUE(Extract()) << Log();
    EXPECT_EQ(ReadFile(Root() / "NK.nb0"), Compressible(200000, 7));
}

TEST_F(ExtractTest, OutputFileErrors)
{
    WriteFile(Src() / "NK.nb0", "image bytes");
    ASSERT_TRUE(Run7z(Src(), ArchiveFile(), "NK.nb0"));
    // A full device: every write fails.
    if (fs::exists("/dev/full")) {
        // The link opens normally and fails only on writing, which separates the write error from
        // the open error tested below.
        fs::create_symlink("/dev/full", Root() / "NK.nb0");
        EXPECT_FALSE(Extract());
        EXPECT_NE(Log().find("  Error: can not write output file\r\n  Error: decompressor error 11\r\n"),
                  std::string::npos)
            << Log();
        fs::remove(Root() / "NK.nb0");
    }
    // A folder in the way cannot be opened as the output file.
    fs::create_directories(Root() / "NK.nb0");
    // Drops the messages of the first part, so the open error must come from this run.
    ClearLog();
    EXPECT_FALSE(Extract());
    EXPECT_NE(Log().find("  Error: can not open output file /NandFlash/NK.nb0\r\n"), std::string::npos)
        << Log();
}

}  // namespace
}  // namespace updater_test
