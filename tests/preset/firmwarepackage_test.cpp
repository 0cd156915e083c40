#include "preset/firmwarepackage.h"

#include "firmwaretesting.h"
#include "gum/utils.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace fwtest;

namespace {

std::vector<wxString> Names(const std::vector<FirmwareFilePtr>& files)
{
    std::vector<wxString> names;
    for (const auto& f : files)
        names.push_back(f->name);
    return names;
}
std::vector<wxString> Names(const std::deque<FirmwareFilePtr>& files)
{
    return Names(std::vector<FirmwareFilePtr>(files.begin(), files.end()));
}

class FirmwarePackageTest : public testing::Test {
protected:
    // Writes the entries as "firmware.svf" and loads it.
    bool Load(const std::vector<ZipEntry>& entries, bool stored = false)
    {
        WriteZip(PackagePath(), entries, stored);
        return package.Load(PackagePath().string());
    }
    fs::path PackagePath() const { return dir.path() / "firmware.svf"; }

    void ExpectRefusedAndEmpty()
    {
        EXPECT_EQ(package.version, kNoFirmwareVersion);
        EXPECT_FALSE(package.ErrorMessage().empty());
        EXPECT_TRUE(package.commonFiles.empty());
        for (int m = 0; m < kFirmwareModelCount; ++m) {
            EXPECT_FALSE(package.modelSupported[m]);
            EXPECT_TRUE(package.jobs[m].empty());
            EXPECT_TRUE(package.modelFiles[m].empty());
            EXPECT_TRUE(package.presetFiles[m].empty());
        }
    }

    TempDir dir;
    FirmwarePackage package;
};

TEST_F(FirmwarePackageTest, JobsSendCommonFilesFirstAndTheOldExecutablesLast)
{
    ASSERT_TRUE(Load({
        {"info", "1 2040100\n"},
        {"procedure.html", "<html>Update steps</html>"},
        {"common/", ""},
        {"common/a", "AA"},
        {"common/b", "B"},
        {"sk26/c", "CCC"},
        {"sk26/SorvaniK26.exe", Bytes(1500)},
        {"sk26/d", ""},
        {"common/x/y.bin", "Y"},    // deeper folders count by their first folder
        {"readme.txt", "ignored"},  // other top-level entries are ignored
        {"misc/z", "ignored"},      // as are unknown folders
        {"sk348/SorvaniK3_48.exe", "E"},
        {"sk348/notes", "N"},
    }));
    EXPECT_TRUE(package.ErrorMessage().empty());
    EXPECT_EQ(package.infoFormat, 1);
    EXPECT_EQ(package.version, 0x02040100u);
    EXPECT_EQ(FormatFirmwareVersion(package.version), "2.4.1.0");
    EXPECT_EQ(package.procedure, "<html>Update steps</html>");

    EXPECT_EQ(package.modelSupported, (std::array<bool, 6>{true, false, false, true, false, false}));
    const FirmwareJob& job = package.jobs[0];
    EXPECT_EQ(Names(job.files), (std::vector<wxString>{"y.bin", "b", "a", "d", "c", "SorvaniK26.exe"}));
    EXPECT_EQ(job.fileCount, 6);
    EXPECT_EQ(job.generatedCount, 0);
    EXPECT_EQ(job.totalBytes, 1 + 1 + 2 + 0 + 3 + 1500);
    EXPECT_EQ(job.packetCount, 2 + 2 + 2 + 1 + 2 + 3);
    // The later models' executables are not held back to the end.
    EXPECT_EQ(Names(package.jobs[3].files),
              (std::vector<wxString>{"y.bin", "b", "a", "notes", "SorvaniK3_48.exe"}));
    for (int m : {1, 2, 4, 5})
        EXPECT_TRUE(package.jobs[m].empty()) << m;
    // Files are shared between the lists and the jobs, not copied.
    EXPECT_EQ(package.jobs[0].files[0], package.jobs[3].files[0]);
}

TEST_F(FirmwarePackageTest, AModelFolderWithoutItsExecutableDoesNotMakeTheModelSupported)
{
    ASSERT_TRUE(Load({
        {"info", "2 0x01060000"},
        {"common/SorvaniK26.exe", "X"},
        {"common/a", "A"},
        {"sk26/c", "C"},
    }));
    EXPECT_EQ(package.version, 0x01060000u);
    EXPECT_FALSE(package.modelSupported[0]);
    EXPECT_TRUE(package.jobs[0].files.empty());
    EXPECT_EQ(Names(package.commonFiles), (std::vector<wxString>{"a", "SorvaniK26.exe"}));
    EXPECT_EQ(Names(package.modelFiles[0]), (std::vector<wxString>{"c"}));
}

TEST_F(FirmwarePackageTest, FactoryPresetsGetTheirCrcStampedAndAreWhatTheJobSends)
{
    const std::string preset("\x12\x34\x00", 3);
    ASSERT_TRUE(Load({
        {"info", "1 2040100"},
        {"sk26/SorvaniK26.exe", "E"},
        {"presets26/Preset_00010002.dat", preset},
        {"presets26/Preset_00010003.dat", Bytes(1025, 5)},
        {"presetsT10/Preset_00000000.dat", Bytes(1024)},
    }));
    ASSERT_EQ(package.presetFiles[0].size(), 2u);
    const FirmwareFile& first = *package.presetFiles[0][0];
    EXPECT_EQ(first.name, "Preset_00010002.dat");
    const std::uint8_t crc = Crc8(preset.data(), 2);
    EXPECT_EQ(first.data, (std::vector<std::uint8_t>{0x12, 0x34, crc}));
    EXPECT_EQ(Crc8(package.presetFiles[0][1]->data.data(), 1025), 0);
    EXPECT_EQ(package.presetCount[0], 2);
    EXPECT_EQ(package.presetBytes[0], 3 + 1025);
    EXPECT_EQ(package.presetPackets[0], 2 + 3);
    EXPECT_EQ(package.presetPackets[4], 2);

    // The job of model 0 sends the very same stamped object.
    const auto& files = package.jobs[0].files;
    EXPECT_NE(std::find(files.begin(), files.end(), package.presetFiles[0][0]), files.end());
    // Model 4 has presets but no executable: nothing to update.
    EXPECT_FALSE(package.modelSupported[4]);
    EXPECT_TRUE(package.jobs[4].empty());
}

TEST(FirmwareJobTest, CountsPacketsPerStartedKilobyteAndSendsGeneratedFilesFirst)
{
    auto file = [](const char* name, std::size_t size) {
        auto f = std::make_shared<FirmwareFile>();
        f->name = name;
        f->data.assign(size, 1);
        return f;
    };
    FirmwareJob job;
    job.AddFile(file("f1", 1024));
    job.AddFile(file("f2", 1025));
    job.AddGeneratedFile(file("g1", 0));
    job.AddGeneratedFile(file("g2", 1));
    EXPECT_EQ(job.fileCount, 4);
    EXPECT_EQ(job.generatedCount, 2);
    EXPECT_EQ(job.packetCount, 2 + 3 + 1 + 2);
    EXPECT_EQ(job.totalBytes, 1024 + 1025 + 0 + 1);
    std::vector<wxString> order;
    for (int i = 0; i < job.fileCount; ++i)
        order.push_back(job.FileInSendOrder(i)->name);
    EXPECT_EQ(order, (std::vector<wxString>{"g1", "g2", "f1", "f2"}));
    EXPECT_EQ(job.FileInSendOrder(4), nullptr);
    EXPECT_EQ(job.FileInSendOrder(-1), nullptr);
}

std::string Utf16LeWithBom(std::u16string_view text)
{
    std::string bytes = "\xFF\xFE";
    for (char16_t c : text) {
        bytes += static_cast<char>(c & 0xFF);
        bytes += static_cast<char>(c >> 8);
    }
    return bytes;
}

struct InfoCase {
    const char* label;
    std::string info;
    bool accepted;
    std::uint32_t version;
    int format;
};
void PrintTo(const InfoCase& c, std::ostream* os)
{
    *os << c.label;
}

class FirmwareInfoTest : public FirmwarePackageTest, public testing::WithParamInterface<InfoCase> {};

TEST_P(FirmwareInfoTest, ReadsTheFormatAndTheVersionWords)
{
    const InfoCase& c = GetParam();
    const bool ok = Load({{"info", c.info}, {"sk26/SorvaniK26.exe", "E"}});
    EXPECT_EQ(ok, c.accepted);
    EXPECT_EQ(package.version, c.version);
    if (!ok) {
        ExpectRefusedAndEmpty();
        return;
    }
    EXPECT_EQ(package.infoFormat, c.format);
    EXPECT_TRUE(package.modelSupported[0]);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FirmwareInfoTest,
    testing::Values(InfoCase{"format1", "1 2040100", true, 0x02040100, 1},
                    InfoCase{"format3Refused", "3 2040100", false, kNoFirmwareVersion, 0},
                    InfoCase{"versionMissing", "2", true, 0, 2},
                    InfoCase{"tabsAndLineEnds", "\r\n\t2\r\n\t0x1060000x\r\n", true, 0x01060000, 2},
                    InfoCase{"wordNotANumber", "2 v1.6", true, 0, 2},
                    InfoCase{"utf8Bom",
                             "\xEF\xBB\xBF"
                             "1 2040100",
                             true, 0x02040100, 1},
                    InfoCase{"utf16Bom", Utf16LeWithBom(u"2 1060000\r\n"), true, 0x01060000, 2},
                    InfoCase{"emptyInfo", "", false, kNoFirmwareVersion, 0},
                    InfoCase{"formatNotANumber", "x 2040100", false, kNoFirmwareVersion, 0},
                    InfoCase{"versionBeyond32Bits", "1 102040100", false, kNoFirmwareVersion, 0},
                    InfoCase{"versionAllOnes", "1 FFFFFFFF", false, kNoFirmwareVersion, 0}),
    [](const testing::TestParamInfo<InfoCase>& i) { return std::string(i.param.label); });

TEST_F(FirmwarePackageTest, ReadInfoReadsOnlyTheInfoAndTheProcedure)
{
    WriteZip(PackagePath(),
             {{"sk26/SorvaniK26.exe", "E"}, {"procedure.html", "caf\xC3\xA9"}, {"info", "1 1020304"}});
    ASSERT_TRUE(package.ReadInfo(PackagePath().string()));
    EXPECT_EQ(package.version, 0x01020304u);
    EXPECT_EQ(package.procedure, wxString::FromUTF8("caf\xC3\xA9"));
    EXPECT_FALSE(package.modelSupported[0]);
    EXPECT_TRUE(package.modelFiles[0].empty());
}

// The procedure page is taken as UTF-8 when it is valid UTF-8, else as
// Windows-1252 (dashes, quotes and the euro sign included); it ends at a
// 0 byte.
TEST_F(FirmwarePackageTest, TheProcedureIsUtf8ElseWindows1252)
{
    const struct {
        std::string bytes;
        std::wstring text;
    } cases[] = {
        {"Step 1 \xE2\x80\x94 5 \xE2\x82\xAC, caf\xC3\xA9", L"Step 1 \u2014 5 \u20AC, caf\u00E9"},
        {"Step 1 \x97 5 \x80, caf\xE9", L"Step 1 \u2014 5 \u20AC, caf\u00E9"},
        {"\x93quoted\x94 \x85 \x99 \x9F", L"\u201Cquoted\u201D \u2026 \u2122 \u0178"},
        {"unassigned \x81\x8D\x8F\x90\x9D, Latin-1 \xA0\xFF",
         L"unassigned \u0081\u008D\u008F\u0090\u009D, Latin-1 \u00A0\u00FF"},
        {std::string("end\x97\0after", 10), L"end\u2014"},
        {"", L""},
    };
    for (const auto& c : cases) {
        WriteZip(PackagePath(), {{"procedure.html", c.bytes}, {"info", "1 1020304"}});
        ASSERT_TRUE(package.ReadInfo(PackagePath().string())) << c.bytes;
        EXPECT_EQ(package.procedure.ToStdWstring(), c.text) << c.bytes;
    }
}

struct RefusedCase {
    const char* label;
    std::vector<ZipEntry> entries;
};
void PrintTo(const RefusedCase& c, std::ostream* os)
{
    *os << c.label;
}

class FirmwareRefusalTest : public FirmwarePackageTest, public testing::WithParamInterface<RefusedCase> {};

TEST_P(FirmwareRefusalTest, RefusesThePackageAsAWhole)
{
    std::vector<ZipEntry> entries = {{"info", "1 2040100"}, {"common/a", "A"}, {"sk26/SorvaniK26.exe", "E"}};
    const auto& extra = GetParam().entries;
    entries.insert(entries.end(), extra.begin(), extra.end());
    EXPECT_FALSE(Load(entries));
    ExpectRefusedAndEmpty();
}

INSTANTIATE_TEST_SUITE_P(
    Names, FirmwareRefusalTest,
    testing::Values(RefusedCase{"backslash", {{"sk26\\evil.exe", "X"}}},
                    RefusedCase{"backslashInIgnoredFolder", {{"misc/a\\b", "X"}}},
                    RefusedCase{"parentFolder", {{"common/../../evil", "X"}}},
                    RefusedCase{"dotFolder", {{"common/./a", "X"}}},
                    RefusedCase{"colon", {{"common/C:evil", "X"}}},
                    RefusedCase{"controlCharacter", {{"common/a\nb", "X"}}},
                    RefusedCase{"emptyComponent", {{"common//a", "X"}}},
                    RefusedCase{"emptyFactoryPreset", {{"presets26/Preset_00010000.dat", ""}}}),
    [](const testing::TestParamInfo<RefusedCase>& i) { return std::string(i.param.label); });

TEST_F(FirmwarePackageTest, RefusesADamagedOrTruncatedArchive)
{
    const std::vector<ZipEntry> entries = {
        {"info", "1 2040100"}, {"common/a", Bytes(3000, 'a')}, {"sk26/SorvaniK26.exe", Bytes(3000, 'e')}};
    WriteZip(PackagePath(), entries, /*stored=*/true);
    const std::vector<std::uint8_t> good = ReadAll(PackagePath());
    ASSERT_TRUE(package.Load(PackagePath().string()));

    // One flipped byte in a file's data: its CRC no longer checks.
    std::vector<std::uint8_t> bytes = good;
    const std::string text = Bytes(3000, 'e').substr(0, 16);
    const std::vector<std::uint8_t> needle(text.begin(), text.end());
    const auto at = std::search(bytes.begin(), bytes.end(), needle.begin(), needle.end());
    ASSERT_NE(at, bytes.end());
    at[100] ^= 0x40;
    EXPECT_FALSE(package.LoadFromBytes(bytes));
    ExpectRefusedAndEmpty();

    // Cut anywhere: nothing of it is kept.
    for (std::size_t keep : {good.size() - 10, good.size() / 2, std::size_t{40}, std::size_t{0}}) {
        const std::vector<std::uint8_t> cut(good.begin(), good.begin() + static_cast<long>(keep));
        EXPECT_FALSE(package.LoadFromBytes(cut)) << keep;
        ExpectRefusedAndEmpty();
    }
}

TEST_F(FirmwarePackageTest, AMissingFileIsReported)
{
    EXPECT_FALSE(package.Load((dir.path() / "nothing.svf").string()));
    EXPECT_EQ(package.version, kNoFirmwareVersion);
    EXPECT_TRUE(package.ErrorMessage().Contains("not found"));
}

TEST(FactoryPresetSlotTest, AcceptsOnlyCategoriesAndPresetsZeroToNine)
{
    struct Case {
        const char* name;
        bool ok;
        std::uint32_t slot;
    };
    for (const Case& c :
         {Case{"Preset_00010002.dat", true, 0x00010002}, Case{"Preset_00090009.dat", true, 0x00090009},
          Case{"Preset_00000000.dat", true, 0}, Case{"Preset_000A0002.dat", false, 0},
          Case{"Preset_00010010.dat", false, 0}, Case{"Preset_FFFFFFFF.dat", false, 0}}) {
        std::uint32_t slot = 0xDEAD;
        EXPECT_EQ(FactoryPresetSlot(c.name, slot), c.ok) << c.name;
        EXPECT_EQ(slot, c.ok ? c.slot : 0xDEAD) << c.name;
    }
}

}  // namespace
