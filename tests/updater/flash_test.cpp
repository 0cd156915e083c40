// NAND erase, programming with read-back and the boot configuration record.
#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <fstream>

#include "helpers.h"
#include "updater/flash.h"

namespace updater_test {
namespace {

using updater::kBlockSize;
using updater::kPageSize;
using Fault = nand::NandSim::Fault;
using Op = nand::NandSim::Op;

// Blocks 4 to 255 hold the image, so the region ends at 0x80000 + 33 030 144 = 0x2000000. Block 3,
// just below it, holds the boot record.
constexpr uint32_t kImageStart = 4 * kBlockSize;    // 0x80000
// A length in bytes counted from the start address, not an end address.
constexpr uint32_t kImageLimit = 252 * kBlockSize;  // 33 030 144 bytes

class FlashTest : public DeviceTest {
protected:
    // Fills a whole block with a byte so an erase shows.
    void FillBlock(uint32_t block, uint8_t value)
    {
        // One page buffer serves all 64 pages of the block. A failed ASSERT leaves this helper but
        // not the calling test.
        std::vector<uint8_t> page(kPageSize, value);
        for (uint32_t a = block * kBlockSize; a < (block + 1) * kBlockSize; a += kPageSize)
            ASSERT_TRUE(nand_->Write(a, page.data(), kPageSize));
    }
    bool BlockIs(uint32_t block, uint8_t value)
    {
        auto bytes = nand_->Peek(block * kBlockSize, kBlockSize);
        return std::all_of(bytes.begin(), bytes.end(), [&](uint8_t b) { return b == value; });
    }
    updater::UpdateStatus status_;
};

// Blocks 2045 to 2047 are the last three of the device, which puts the upper bound of the range
// check within reach. Each gets its own byte, so a wrongly erased neighbour can be told apart.
TEST_F(FlashTest, EraseRangeIsCheckedAndEveryBlockErased)
{
    FillBlock(2045, 0x11);
    FillBlock(2046, 0x22);
    FillBlock(2047, 0x33);

    EXPECT_FALSE(updater::EraseBlocks(status_, 4, 0));
    EXPECT_NE(Log().find("  Error: nothing to erase\r\n"), std::string::npos);
    // 2047 + 2 = 2049 goes one block past the end at 2048.
    EXPECT_FALSE(updater::EraseBlocks(status_, 2047, 2));
    EXPECT_NE(Log().find("  Error: erase range out of bound\r\n"), std::string::npos);
    // In 32 bits 0xFFFFFFFF + 2 wraps to 1, so a check that simply added start and count would
    // accept this range.
    EXPECT_FALSE(updater::EraseBlocks(status_, 0xFFFFFFFFu, 2));  // no wrap-around
    // Block 2047 itself was inside the device, yet it keeps its bytes: a range is refused as a
    // whole, before the first erase.
    EXPECT_TRUE(BlockIs(2047, 0x33));

    // 2046 + 2 = 2048 ends exactly at the last block and must be accepted. Block 2045 proves that
    // the erase does not begin one block early.
    EXPECT_TRUE(updater::EraseBlocks(status_, 2046, 2));
    EXPECT_TRUE(BlockIs(2045, 0x11));
    EXPECT_TRUE(BlockIs(2046, 0xFF));
    EXPECT_TRUE(BlockIs(2047, 0xFF));
}

TEST_F(FlashTest, EraseStopsAtTheFirstFailingBlock)
{
    FillBlock(6, 0x44);
    // Only block 5, the middle one of the three requested, refuses to erase.
    nand_->SetFaultHook([](Op op, uint32_t address) {
        return op == Op::Erase && address == 5 * kBlockSize ? Fault::Fail : Fault::None;
    });
    ClearLog();
    EXPECT_FALSE(updater::EraseBlocks(status_, 4, 3));
    EXPECT_TRUE(BlockIs(6, 0x44));
    // Block 4 and the failed try at block 5: the simulator counts failed operations too. A count
    // of 3 would mean that the loop went on after the failure.
    EXPECT_EQ(nand_->GetCounts().erases, 2u);
    EXPECT_EQ(Log(), "");  // the caller reports
}

TEST_F(FlashTest, FileIsWrittenPageByPageWithProgress)
{
    // 5000 = 2048 + 2048 + 904, so the file takes three pages, the last one partly filled.
    const std::string data = PseudoRandom(5000, 1);
    WriteFile(Root() / "NK.nb0", data);
    // The progress as each page is written: the value left by the page before.
    std::vector<float> seen;
    nand_->SetFaultHook([&](Op op, uint32_t) {
        if (op == Op::Write)
            seen.push_back(status_.GetProgress());
        return Fault::None;
    });
    // A leftover value from an earlier step. The first entry in seen is 0 only if ProgramFile
    // resets the progress before its first page.
    status_.SetProgress(55.0f);

    ASSERT_TRUE(updater::ProgramFile(status_, u"/NandFlash/NK.nb0", kImageStart, kImageLimit, false));
    EXPECT_EQ(nand_->GetCounts().writes, 3u);
    // ASSERT rather than EXPECT, because the lines below index three elements.
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_FLOAT_EQ(seen[0], 0.0f);
    // Progress is the share of file bytes done: 2048 / 5000 = 40.96 %, then 4096 / 5000 = 81.92 %.
    EXPECT_FLOAT_EQ(seen[1], 40.96f);
    EXPECT_FLOAT_EQ(seen[2], 81.92f);
    EXPECT_FLOAT_EQ(status_.GetProgress(), 100.0f);

    // Four pages are read although three are written, so that a stray fourth page would show.
    auto flash = nand_->Peek(kImageStart, 4 * kPageSize);
    EXPECT_EQ(std::memcmp(flash.data(), data.data(), data.size()), 0);
    // The third page: 904 file bytes then 1144 bytes 0xFF; nothing after it.
    EXPECT_EQ(5000 - 2 * kPageSize, 904u);
    EXPECT_TRUE(std::all_of(flash.begin() + 5000, flash.end(), [](uint8_t b) { return b == 0xFF; }));
    EXPECT_EQ(Log(), "");
}

TEST_F(FlashTest, ImageOfExactlyTheRegionSizeFitsAndOneByteMoreDoesNot)
{
    std::filesystem::path image = Root() / "NK.nb0";
    {
        // The same page is repeated 252 * 64 = 16128 times. The inner scope closes the stream, so
        // all bytes are in the file before its size is taken.
        std::string page = PseudoRandom(kPageSize, 7);
        std::ofstream out(image, std::ios::binary);
        for (uint32_t i = 0; i < kImageLimit / kPageSize; ++i)
            out.write(page.data(), kPageSize);
    }
    ASSERT_EQ(std::filesystem::file_size(image), 33030144u);
    ASSERT_TRUE(updater::ProgramFile(status_, u"/NandFlash/NK.nb0", kImageStart, kImageLimit, false));
    EXPECT_EQ(nand_->GetCounts().writes, 16128u);
    // The last page of the region: 0x2000000 - 0x800 = 0x1FFF800.
    auto last = nand_->Peek(0x1FFF800, kPageSize);
    EXPECT_EQ(std::memcmp(last.data(), PseudoRandom(kPageSize, 7).data(), kPageSize), 0);
    EXPECT_EQ(nand_->Peek(0x2000000, 1)[0], 0xFF);  // block 256 untouched

    {
        std::ofstream out(image, std::ios::binary | std::ios::app);
        out.put('x');
    }
    // The counter still holds the 16128 writes of the first run, so the refused run is judged by
    // the difference. No new write means that the size is checked before the first page is
    // programmed.
    const uint32_t writes = nand_->GetCounts().writes;
    EXPECT_FALSE(updater::ProgramFile(status_, u"/NandFlash/NK.nb0", kImageStart, kImageLimit, false));
    EXPECT_NE(Log().find("  File /NandFlash/NK.nb0 too large to fit on flash\r\n"), std::string::npos);
    EXPECT_EQ(nand_->GetCounts().writes, writes);
}

TEST_F(FlashTest, FlashFaultsFailWithTheirMessage)
{
    // Three pages with the fault on the second: one page succeeds before it, and one after it must
    // stay unwritten.
    WriteFile(Root() / "NK.nb0", PseudoRandom(3 * kPageSize, 3));
    struct Case {
        Op op;
        Fault fault;
        const char* message;
    };
    // Address 0x80800 is the image start plus one page. Both Corrupt cases share a message because
    // comparing the read-back with the file cannot tell a bad write from a bad read.
    const Case cases[] = {
        {Op::Write, Fault::Fail, "  Failed to write 2048 bytes at address 0x00080800\r\n"},
        {Op::Read, Fault::Fail, "  Failed to read 2048 bytes at address 0x00080800\r\n"},
        {Op::Read, Fault::Corrupt, "  Error: check failed at address 0x00080800\r\n"},
        {Op::Write, Fault::Corrupt, "  Error: check failed at address 0x00080800\r\n"},
    };
    for (const Case& c : cases) {
        ClearLog();
        nand_->SetFaultHook([&](Op op, uint32_t address) {
            return op == c.op && address == kImageStart + kPageSize ? c.fault : Fault::None;
        });
        const uint32_t writes = nand_->GetCounts().writes;
        EXPECT_FALSE(updater::ProgramFile(status_, u"/NandFlash/NK.nb0", kImageStart, kImageLimit, false))
            << c.message;
        EXPECT_EQ(Log(), c.message);
        // The good first page plus the second one, whose write counts even when it fails.
        EXPECT_EQ(nand_->GetCounts().writes - writes, 2u) << c.message;  // stops at the second page
        // The next case programs the same pages, so they have to be blank again. The hook is still
        // installed but reacts to Write or Read here, so this erase goes through.
        updater::EraseBlocks(status_, 4, 1);
    }
}

TEST_F(FlashTest, MissingEmptyAndFolderFiles)
{
    EXPECT_FALSE(updater::ProgramFile(status_, u"/NandFlash/NK.nb0", kImageStart, kImageLimit, false));
    EXPECT_EQ(Log(), "  Could not open file /NandFlash/NK.nb0\r\n");

    // A folder that exists under the requested name has to give the same message as a missing
    // file.
    std::filesystem::create_directories(Root() / "dir");
    ClearLog();
    EXPECT_FALSE(updater::ProgramFile(status_, u"/NandFlash/dir", kImageStart, kImageLimit, false));
    EXPECT_EQ(Log(), "  Could not open file /NandFlash/dir\r\n");

    WriteFile(Root() / "empty.nb0", "");
    ClearLog();
    // An empty file counts as success with nothing programmed. Refusing an empty image is left to
    // the update flow, which does it before erasing.
    EXPECT_TRUE(updater::ProgramFile(status_, u"/NandFlash/empty.nb0", kImageStart, kImageLimit, false));
    EXPECT_EQ(nand_->GetCounts().writes, 0u);
}

TEST_F(FlashTest, Vector6PatchOnlyForThePageAtAddressZero)
{
    const std::string data = PseudoRandom(5000, 9);
    WriteFile(Root() / "boot.bin", data);
    // The file size 5000 is 0x1388, stored little-endian in bytes 20 to 23 as 88 13 00 00. The
    // read-back check has to expect the patched bytes, or this page would fail it.
    ASSERT_TRUE(updater::ProgramFile(status_, u"/NandFlash/boot.bin", 0, kImageLimit, true));
    EXPECT_EQ(Log(), "  Updating vector 6 with 0x1388\r\n");
    auto flash = nand_->Peek(0, 5000);
    const uint8_t size[4] = {0x88, 0x13, 0, 0};
    EXPECT_EQ(std::memcmp(flash.data() + 20, size, 4), 0);
    EXPECT_EQ(std::memcmp(flash.data(), data.data(), 20), 0);
    EXPECT_EQ(std::memcmp(flash.data() + 24, data.data() + 24, 5000 - 24), 0);

    ClearLog();
    // The flag is still true, but the start address is not zero: no patch, no log line, and the
    // file arrives unchanged.
    ASSERT_TRUE(updater::ProgramFile(status_, u"/NandFlash/boot.bin", kImageStart, kImageLimit, true));
    EXPECT_EQ(Log(), "");
    EXPECT_EQ(nand_->Peek(kImageStart, 5000), std::vector<uint8_t>(data.begin(), data.end()));
}

// A record as the boot loader left it: recognisable bytes and a valid CRC.
updater::EbootConfig SampleRecord()
{
    updater::EbootConfig c;
    // Each byte differs from the others, so one that was moved or overwritten shows up in a
    // comparison.
    for (size_t i = 0; i < c.bytes.size(); ++i)
        c.bytes[i] = static_cast<uint8_t>(0xA0 ^ i);
    // The CRC covers bytes 0 to 65 and is stored little-endian in bytes 66 to 69, which makes a
    // record of 70 bytes.
    const uint32_t crc = crc32(0, c.bytes.data(), 66);
    for (int i = 0; i < 4; ++i)
        c.bytes[66 + i] = static_cast<uint8_t>(crc >> (8 * i));
    return c;
}

TEST_F(FlashTest, BootRecordGetsItsFieldsAndCrc)
{
    // The CRC is the standard CRC-32 (known check value of "123456789").
    updater::EbootConfig check;
    std::memcpy(check.bytes.data(), "123456789", 9);
    std::memset(check.bytes.data() + 9, 0, 66 - 9);
    EXPECT_EQ(updater::EbootConfigCrc(check), crc32(0, check.bytes.data(), 66));
    // This anchors zlib's crc32 to a published check value. With the comparison above,
    // EbootConfigCrc is then tied to the standard too, over all 66 bytes.
    uint32_t nine = crc32(0, reinterpret_cast<const Bytef*>("123456789"), 9);
    EXPECT_EQ(nine, 0xCBF43926u);

    const updater::EbootConfig before = SampleRecord();
    updater::EbootConfig c = before;
    updater::PrepareEbootConfig(c);
    // Little-endian 32-bit values: 95 at offset 20, 1 at offset 24 and 0x00AD8CFC at offset 50.
    const uint8_t f20[4] = {95, 0, 0, 0}, f24[4] = {1, 0, 0, 0}, f50[4] = {0xFC, 0x8C, 0xAD, 0x00};
    EXPECT_EQ(std::memcmp(c.bytes.data() + 20, f20, 4), 0);
    EXPECT_EQ(std::memcmp(c.bytes.data() + 24, f24, 4), 0);
    EXPECT_EQ(std::memcmp(c.bytes.data() + 50, f50, 4), 0);
    for (size_t i = 0; i < 66; ++i) {
        if ((i >= 20 && i < 28) || (i >= 50 && i < 54))
            continue;
        EXPECT_EQ(c.bytes[i], before.bytes[i]) << "byte " << i << " belongs to the boot loader";
    }
    // Taken after the fields were changed. A CRC computed before the change, or left from the old
    // record, would not match.
    const uint32_t crc = crc32(0, c.bytes.data(), 66);
    const uint8_t crcBytes[4] = {uint8_t(crc), uint8_t(crc >> 8), uint8_t(crc >> 16), uint8_t(crc >> 24)};
    EXPECT_EQ(std::memcmp(c.bytes.data() + 66, crcBytes, 4), 0);
}

TEST_F(FlashTest, BootRecordSaveAndLoad)
{
    // Old contents of block 3 beyond the record must not survive.
    FillBlock(3, 0x00);
    updater::EbootConfig c = SampleRecord();
    updater::PrepareEbootConfig(c);
    ASSERT_TRUE(updater::SaveEbootConfig(status_, c));
    // The order matters: the block is erased before the page is programmed, and the record is
    // 0x60000 / 0x20000 = block 3.
    EXPECT_EQ(Log(), "  Erasing block 3\r\n  Writing Eboot configuration\r\n");
    auto page = nand_->Peek(0x60000, kPageSize);
    EXPECT_EQ(std::memcmp(page.data(), c.bytes.data(), 70), 0);
    EXPECT_TRUE(std::all_of(page.begin() + 70, page.end(), [](uint8_t b) { return b == 0xFF; }));
    auto rest = nand_->Peek(0x60000 + kPageSize, kBlockSize - kPageSize);
    EXPECT_TRUE(std::all_of(rest.begin(), rest.end(), [](uint8_t b) { return b == 0xFF; }));

    updater::EbootConfig loaded;
    ClearLog();
    ASSERT_TRUE(updater::LoadEbootConfig(status_, loaded));
    EXPECT_EQ(loaded.bytes, c.bytes);
    EXPECT_EQ(Log(), "  Loading Eboot configuration\r\n");

    // One flipped bit of the stored CRC: the record no longer loads, but its bytes are returned.
    std::vector<uint8_t> damaged(page);
    damaged[68] &= 0xFE;
    if (damaged[68] == page[68])
        damaged[68] = 0;
    // The good record is still in this page, so the block is erased before the damaged copy is
    // programmed.
    ASSERT_TRUE(updater::EraseBlocks(status_, 3, 1));
    ASSERT_TRUE(nand_->Write(0x60000, damaged.data(), kPageSize));
    ClearLog();
    EXPECT_FALSE(updater::LoadEbootConfig(status_, loaded));
    EXPECT_EQ(Log(), "  Loading Eboot configuration\r\n  Error: failed to load Eboot config, wrong CRC\r\n");
    EXPECT_EQ(std::memcmp(loaded.bytes.data(), damaged.data(), 70), 0);

    // An erased page (no record at all) does not load either.
    ASSERT_TRUE(updater::EraseBlocks(status_, 3, 1));
    EXPECT_FALSE(updater::LoadEbootConfig(status_, loaded));
}

TEST_F(FlashTest, BootRecordFaults)
{
    updater::EbootConfig c = SampleRecord();
    updater::PrepareEbootConfig(c);
    struct Case {
        Op op;
        Fault fault;
        const char* message;
    };
    // Each log ends at the step that failed: after a failed erase there is no writing line. A
    // verify read that fails is reported like one that returns different bytes.
    const Case cases[] = {
        {Op::Erase, Fault::Fail, "  Erasing block 3\r\n  Error: failed to erase Eboot config\r\n"},
        {Op::Write, Fault::Fail,
         "  Erasing block 3\r\n  Writing Eboot configuration\r\n  Error: failed to write Eboot config\r\n"},
        // A page that reads back differently is not taken as written.
        {Op::Write, Fault::Corrupt,
         "  Erasing block 3\r\n  Writing Eboot configuration\r\n  Error: failed to verify Eboot config\r\n"},
        {Op::Read, Fault::Fail,
         "  Erasing block 3\r\n  Writing Eboot configuration\r\n  Error: failed to verify Eboot config\r\n"},
    };
    for (const Case& k : cases) {
        // No address is checked here, so the fault hits every operation of the chosen kind.
        nand_->SetFaultHook([&](Op op, uint32_t) { return op == k.op ? k.fault : Fault::None; });
        ClearLog();
        EXPECT_FALSE(updater::SaveEbootConfig(status_, c)) << k.message;
        EXPECT_EQ(Log(), k.message);
    }
    nand_->SetFaultHook(nullptr);
    updater::EbootConfig loaded;
    // A page that cannot be read has its own message, distinct from the wrong CRC of a page that
    // was read.
    nand_->SetFaultHook([](Op op, uint32_t) { return op == Op::Read ? Fault::Fail : Fault::None; });
    ClearLog();
    EXPECT_FALSE(updater::LoadEbootConfig(status_, loaded));
    EXPECT_EQ(Log(), "  Loading Eboot configuration\r\n  Error: failed to read Eboot config\r\n");
}

}  // namespace
}  // namespace updater_test
