// The update flow in one process: extraction, image programming with its
// attempts, the boot record and the final state.
#include <zlib.h>

#include <cstring>

#include "helpers.h"
#include "updater/flash.h"
#include "updater/update_flow.h"

namespace updater_test {
namespace {

using Fault = nand::NandSim::Fault;
using Op = nand::NandSim::Op;

// Block 4, where the image begins. The record at 0x60000 is in block 3, outside the range erased
// for the image.
constexpr uint32_t kImageStart = 0x80000;
constexpr uint32_t kRecordAddress = 0x60000;

// A valid record as the boot loader keeps it.
std::vector<uint8_t> BootLoaderRecord()
{
    // A full page with 0xFF behind the 70 record bytes, as an erased page would have it. Tests can
    // thus compare the whole page with what Peek returns.
    std::vector<uint8_t> page(2048, 0xFF);
    for (int i = 0; i < 66; ++i)
        page[i] = static_cast<uint8_t>(0x30 + i);
    const uint32_t crc = crc32(0, page.data(), 66);
    for (int i = 0; i < 4; ++i)
        page[66 + i] = static_cast<uint8_t>(crc >> (8 * i));
    return page;
}

bool RecordValid(const std::vector<uint8_t>& page)
{
    // Recomputes the CRC over bytes 0 to 65 and compares it with the little-endian copy in bytes
    // 66 to 69. The page must hold at least 70 bytes.
    const uint32_t crc = crc32(0, page.data(), 66);
    return page[66] == uint8_t(crc) && page[67] == uint8_t(crc >> 8) && page[68] == uint8_t(crc >> 16) &&
           page[69] == uint8_t(crc >> 24);
}

class FlowTest : public DeviceTest {
protected:
    void SetUp() override
    {
        // The base class has to run first: it creates nand_ and the root folder that the lines
        // below use.
        DeviceTest::SetUp();
        const auto record = BootLoaderRecord();
        // This write goes through the simulator and is counted, so a test starts with one write
        // and no erase.
        ASSERT_TRUE(nand_->Write(kRecordAddress, record.data(), 2048));
        fs::create_directories(tmp_.path() / "src");
        fs::create_directories(Root() / "33685504");
    }
    void MakeArchive(const std::string& files)
    {
        // The names in files are relative to src and separated by spaces. The 7z command "a" adds
        // to an archive that already exists and replaces entries of the same name, so a test may
        // call this repeatedly.
        ASSERT_TRUE(Run7z(tmp_.path() / "src", Root() / "33685504" / "UpdateData.7z", files));
    }
    void AddSource(const std::string& name, const std::string& data)
    {
        // Puts the file into src only. It reaches the device when MakeArchive names it and the
        // update unpacks it.
        WriteFile(tmp_.path() / "src" / name, data);
    }
    std::u16string Step()
    {
        std::u16string s;
        status_.GetStepText(s);
        return s;
    }
    void ExpectFailedEnd()
    {
        // A failed update also ends at 100 % with the step "Update complete". Only the result and
        // the closing log message tell it from a successful one.
        EXPECT_EQ(status_.GetResult(), updater::kFailed);
        EXPECT_FLOAT_EQ(status_.GetProgress(), 100.0f);
        EXPECT_EQ(Step(), u"Update complete");
        EXPECT_NE(Log().find("\r\nUpdate failed, please contact your reseller\r\n\r\n"), std::string::npos);
    }

    // Tests that run the update in a loop reuse this object, so a later run starts with the result
    // and progress of the one before.
    updater::UpdateStatus status_;
};

TEST_F(FlowTest, SuccessfulUpdate)
{
    const std::string image = PseudoRandom(5000, 11);
    AddSource("NK.nb0", image);
    // A second entry next to the image, so that unpacking more than one file is covered.
    AddSource("notes.txt", "notes");
    MakeArchive("NK.nb0 notes.txt");

    ASSERT_TRUE(updater::RunUpdate(status_)) << Log();
    EXPECT_EQ(status_.GetResult(), updater::kSucceeded);
    EXPECT_FLOAT_EQ(status_.GetProgress(), 100.0f);
    EXPECT_EQ(Step(), u"Update complete");

    // Three pages are 6144 bytes. The image fills the first 5000, and the rest is not compared
    // here.
    auto flash = nand_->Peek(kImageStart, 3 * 2048);
    EXPECT_EQ(std::string(flash.begin(), flash.begin() + 5000), image);
    auto record = nand_->Peek(kRecordAddress, 2048);
    EXPECT_TRUE(RecordValid(record));
    const auto old = BootLoaderRecord();
    // f20 checks two neighbouring 32-bit fields in one go: 95 at offset 20 and 1 at offset 24.
    const uint8_t f20[8] = {95, 0, 0, 0, 1, 0, 0, 0}, f50[4] = {0xFC, 0x8C, 0xAD, 0x00};
    EXPECT_EQ(std::memcmp(record.data() + 20, f20, 8), 0);
    EXPECT_EQ(std::memcmp(record.data() + 50, f50, 4), 0);
    // Bytes 0 to 19, 28 to 49 and 54 to 65 must still be the boot loader's. With the 12 bytes of
    // new fields they make up all 66 bytes under the CRC.
    EXPECT_EQ(std::memcmp(record.data(), old.data(), 20), 0);
    EXPECT_EQ(std::memcmp(record.data() + 28, old.data() + 28, 22), 0);
    EXPECT_EQ(std::memcmp(record.data() + 54, old.data() + 54, 12), 0);

    const std::string log = Log();
    // The whole log is compared, so an extra line fails the test too. The check of the record at
    // the start leaves no trace here: its heading is logged when that check fails.
    const std::string expected = "\r\nUncompressing /NandFlash/33685504/UpdateData.7z\r\n"
                                 "  Unpacking NK.nb0\r\n"
                                 "  Unpacking notes.txt\r\n"
                                 "\r\nOver-writing WinCE\r\n"
                                 "  Erasing block 4 to 255\r\n"
                                 "  Programming file /NandFlash/NK.nb0\r\n"
                                 "\r\nUpdating Eboot configuration\r\n"
                                 "  Loading Eboot configuration\r\n"
                                 "  Erasing block 3\r\n"
                                 "  Writing Eboot configuration\r\n"
                                 "\r\nUpdate succeeded, please power-cycle the unit\r\n\r\n";
    EXPECT_EQ(log, expected);
    // One sleep after each entry, after the image and three in the boot configuration.
    EXPECT_EQ(Sleeps(), std::vector<uint32_t>(6, 500));
}

TEST_F(FlowTest, MissingImageFailsWithoutErasing)
{
    // The second pass puts a folder where the image should be. Its mere existence must not count
    // as having found the file.
    for (bool folder : {false, true}) {
        SCOPED_TRACE(folder ? "folder named NK.nb0" : "no NK.nb0");
        AddSource("other.bin", "x");
        MakeArchive("other.bin");
        if (folder)
            fs::create_directories(Root() / "NK.nb0");
        ClearLog();
        EXPECT_FALSE(updater::RunUpdate(status_));
        EXPECT_NE(Log().find("\r\nOver-writing WinCE\r\n  File /NandFlash/NK.nb0 not found\r\n"),
                  std::string::npos)
            << Log();
        // Holds over both passes, as the set-up writes but does not erase. A missing image thus
        // leaves the old one on the flash.
        EXPECT_EQ(nand_->GetCounts().erases, 0u);
        EXPECT_EQ(nand_->Peek(kRecordAddress, 2048), BootLoaderRecord());
        ExpectFailedEnd();
    }
}

TEST_F(FlowTest, FailedExtractionFlashesNothing)
{
    // An image from an earlier update is present, but this archive is broken.
    WriteFile(Root() / "NK.nb0", "old image");
    // Random bytes instead of an archive, so the extraction fails at once.
    WriteFile(Root() / "33685504" / "UpdateData.7z", PseudoRandom(1000, 3));
    EXPECT_FALSE(updater::RunUpdate(status_));
    EXPECT_EQ(nand_->GetCounts().erases, 0u);
    EXPECT_EQ(nand_->GetCounts().writes, 1u);  // only the record set up by the test
    // The image step is not even entered, although a file with the right name is waiting on the
    // file system.
    EXPECT_EQ(Log().find("Over-writing"), std::string::npos);
    EXPECT_EQ(nand_->Peek(kRecordAddress, 2048), BootLoaderRecord());
    ExpectFailedEnd();
}

TEST_F(FlowTest, ImageLeftFromAnEarlierUpdateIsNotFlashed)
{
    // The archive unpacks completely but brings no image; the one on the
    // file system is an earlier update's.
    WriteFile(Root() / "NK.nb0", PseudoRandom(3000, 8));
    AddSource("notes.txt", "notes");
    MakeArchive("notes.txt");
    EXPECT_FALSE(updater::RunUpdate(status_));
    // The file exists, so the message differs from "not found": what counts is whether this run's
    // archive delivered it.
    EXPECT_NE(
        Log().find("\r\nOver-writing WinCE\r\n  File /NandFlash/NK.nb0 is not in the update archive\r\n"),
        std::string::npos)
        << Log();
    EXPECT_EQ(nand_->GetCounts().erases, 0u);
    EXPECT_EQ(nand_->Peek(kRecordAddress, 2048), BootLoaderRecord());
    ExpectFailedEnd();
}

TEST_F(FlowTest, EraseFailureIsRetried)
{
    AddSource("NK.nb0", PseudoRandom(3000, 5));
    MakeArchive("NK.nb0");
    // The hook counts this down to zero, so the fault strikes once and the second attempt gets
    // through.
    int failures = 1;
    nand_->SetFaultHook([&](Op op, uint32_t address) {
        // Block 100 lies inside the range 4 to 255, so the first attempt has already erased blocks
        // 4 to 99 when it fails.
        if (op == Op::Erase && address == 100 * 131072 && failures > 0) {
            --failures;
            return Fault::Fail;
        }
        return Fault::None;
    });
    EXPECT_TRUE(updater::RunUpdate(status_)) << Log();
    const std::string log = Log();
    // The retry erases from block 4 again instead of going on at block 100, and programming starts
    // only after a complete erase.
    EXPECT_NE(log.find("  Erasing block 4 to 255\r\n  Failed to over-write WinCE, retrying\r\n  Erasing "
                       "block 4 to 255\r\n"
                       "  Programming file /NandFlash/NK.nb0\r\n"),
              std::string::npos)
        << log;
    EXPECT_EQ(status_.GetResult(), updater::kSucceeded);
}

TEST_F(FlowTest, ThreeFailedAttemptsLeaveTheBootRecord)
{
    AddSource("NK.nb0", PseudoRandom(5000, 6));
    MakeArchive("NK.nb0");
    // The second image page reads back wrong every time, so each attempt fails its check at
    // 0x80000 + 0x800 = 0x80800.
    nand_->SetFaultHook([](Op op, uint32_t address) {
        return op == Op::Read && address == kImageStart + 2048 ? Fault::Corrupt : Fault::None;
    });
    EXPECT_FALSE(updater::RunUpdate(status_));
    const std::string log = Log();
    size_t retries = 0;
    for (size_t at = log.find("  Failed to over-write WinCE, retrying\r\n"); at != std::string::npos;
         at = log.find("  Failed to over-write WinCE, retrying\r\n", at + 1))
        ++retries;
    // The retry message follows each failed attempt, the last one included. The three check errors
    // counted below show that no fourth attempt is made.
    EXPECT_EQ(retries, 3u);
    size_t checks = 0;
    for (size_t at = log.find("  Error: check failed at address 0x00080800\r\n"); at != std::string::npos;
         at = log.find("  Error: check failed at address 0x00080800\r\n", at + 1))
        ++checks;
    EXPECT_EQ(checks, 3u);
    // No line about the boot record at all: it is rewritten only after the image has been
    // programmed.
    EXPECT_EQ(log.find("Eboot"), std::string::npos);
    EXPECT_EQ(nand_->Peek(kRecordAddress, 2048), BootLoaderRecord());
    ExpectFailedEnd();
}

// An update whose boot record cannot be rewritten changes nothing: the
// record is checked before the archive is unpacked or the image erased.
TEST_F(FlowTest, BootRecordIsCheckedBeforeAnythingChanges)
{
    AddSource("NK.nb0", PseudoRandom(2048, 8));
    MakeArchive("NK.nb0");
    auto badRecord = BootLoaderRecord();
    // One changed bit in the stored CRC is enough to make the record invalid, while its 66 data
    // bytes stay intact.
    badRecord[66] ^= 0x01;
    struct Case {
        const char* name;
        bool wrongCrc;  // else the record's page cannot be read
        const char* message;
    };
    const Case cases[] = {
        {"wrong CRC", true, "  Error: failed to load Eboot config, wrong CRC\r\n"},
        {"unreadable page", false, "  Error: failed to read Eboot config\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The page was written by SetUp or by the previous case, so its block is erased before the
        // next record is programmed.
        ASSERT_TRUE(nand_->Erase(kRecordAddress, 131072));
        // The conditional yields a temporary vector, which lives until the end of this full
        // expression and so outlasts the Write call.
        ASSERT_TRUE(nand_->Write(kRecordAddress, (c.wrongCrc ? badRecord : BootLoaderRecord()).data(), 2048));
        nand_->SetFaultHook([&](Op op, uint32_t address) {
            return !c.wrongCrc && op == Op::Read && address == kRecordAddress ? Fault::Fail : Fault::None;
        });
        // Taken after the test's own erase and write, so that any difference later comes from the
        // update.
        const auto before = nand_->GetCounts();
        ClearLog();
        EXPECT_FALSE(updater::RunUpdate(status_));
        EXPECT_EQ(Log(), std::string("\r\nChecking Eboot configuration\r\n") + c.message +
                             "\r\nUpdate failed, please contact your reseller\r\n\r\n");
        EXPECT_EQ(nand_->GetCounts().erases, before.erases);
        EXPECT_EQ(nand_->GetCounts().writes, before.writes);
        EXPECT_FALSE(fs::exists(Root() / "NK.nb0"));  // not even unpacked
        // The flow sleeps after each unpacked entry, so an empty list is further evidence that
        // extraction did not begin. ClearLog keeps the sleeps, so this covers both cases.
        EXPECT_TRUE(Sleeps().empty());
        ExpectFailedEnd();
    }
}

// The record is read again when it is rewritten: one that fails only then
// still ends the update as failed, after the image was programmed.
TEST_F(FlowTest, BootRecordFailingOnlyWhenRewrittenFailsTheUpdate)
{
    const std::string image = PseudoRandom(2048, 8);
    AddSource("NK.nb0", image);
    MakeArchive("NK.nb0");
    int recordReads = 0;
    nand_->SetFaultHook([&](Op op, uint32_t address) {
        // The counter comes last in the condition, so only reads of the record's page are counted.
        // Read 1 is the check at the start and succeeds; read 2 is the load before the rewrite and
        // fails.
        if (op == Op::Read && address == kRecordAddress && ++recordReads == 2)
            return Fault::Fail;
        return Fault::None;
    });
    EXPECT_FALSE(updater::RunUpdate(status_));
    EXPECT_NE(Log().find("\r\nUpdating Eboot configuration\r\n  Loading Eboot configuration\r\n"
                         "  Error: failed to read Eboot config\r\n"),
              std::string::npos)
        << Log();
    // The image was complete by then and stays on the flash, although the update is reported as
    // failed.
    auto flash = nand_->Peek(kImageStart, 2048);
    EXPECT_EQ(std::string(flash.begin(), flash.end()), image);
    EXPECT_EQ(nand_->Peek(kRecordAddress, 2048), BootLoaderRecord());  // not rewritten
    ExpectFailedEnd();
}

// An image file that cannot replace the image on the flash is refused before
// its region is erased, without the attempts that could not help.
TEST_F(FlowTest, ImageThatCannotReplaceTheOldOneIsRefusedBeforeErasing)
{
    AddSource("notes.txt", "notes");
    const std::vector<uint8_t> earlier(2048, 0x5A);
    // Stands for the image of an earlier update, which has to survive both refusals.
    ASSERT_TRUE(nand_->Write(kImageStart, earlier.data(), 2048));
    struct Case {
        const char* name;
        uintmax_t size;
        const char* message;
    };
    // The limit is 252 * 131072 = 33 030 144 bytes, so the first case has 33 030 145. The empty
    // file is refused here, although ProgramFile alone would accept it.
    const Case cases[] = {
        {"one byte larger than its region", 252u * 131072u + 1,
         "  File /NandFlash/NK.nb0 too large to fit on flash\r\n"},
        {"empty", 0, "  File /NandFlash/NK.nb0 is empty\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The archive's image (a sparse file of zeros: its size is what counts).
        AddSource("NK.nb0", "");
        // Sets the size without writing the data: the file grows with zero bytes, or stays empty
        // in the second case.
        fs::resize_file(tmp_.path() / "src" / "NK.nb0", c.size);
        MakeArchive("NK.nb0 notes.txt");
        const auto before = nand_->GetCounts();
        ClearLog();
        EXPECT_FALSE(updater::RunUpdate(status_));
        // The failure text follows the reason directly. A retry line between them would break this
        // match.
        EXPECT_NE(Log().find(std::string("\r\nOver-writing WinCE\r\n") + c.message +
                             "\r\nUpdate failed, please contact your reseller\r\n\r\n"),
                  std::string::npos)
            << Log();
        EXPECT_EQ(nand_->GetCounts().erases, before.erases);
        EXPECT_EQ(nand_->GetCounts().writes, before.writes);
        EXPECT_EQ(nand_->Peek(kImageStart, 2048), std::vector<uint8_t>(2048, 0x5A));
        EXPECT_EQ(nand_->Peek(kRecordAddress, 2048), BootLoaderRecord());
        ExpectFailedEnd();
    }
}

}  // namespace
}  // namespace updater_test
