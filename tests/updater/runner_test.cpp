// The Updater program end to end: archives made by the 7z program, a NAND
// image file and the PNG frames of the simulated panel.
#include <png.h>
#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "helpers.h"
#include "updater/update_display.h"

#ifndef UPDATER_EXE
#error "the tests need the Updater program"
#endif

namespace updater_test {
namespace {

constexpr uint32_t kRecordAddress = 0x60000;

// Returns one grey byte per pixel, or an empty vector if libpng cannot read the file. When the
// header cannot be read, width and height are left untouched, so the caller must initialise them.
std::vector<uint8_t> ReadGreyPng(const fs::path& file, int& width, int& height)
{
    std::vector<uint8_t> pixels;
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, file.c_str()))
        return pixels;
    // The format has to be set between the two libpng calls: PNG_IMAGE_SIZE computes the buffer
    // size from it, and the second call converts the pixels to it.
    image.format = PNG_FORMAT_GRAY;
    pixels.resize(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr))
        pixels.clear();
    width = static_cast<int>(image.width);
    height = static_cast<int>(image.height);
    return pixels;
}

class RunnerTest : public DeviceTest {
protected:
    void SetUp() override
    {
        DeviceTest::SetUp();
        // The simulator is uninstalled before it is destroyed, so the NAND functions are never
        // left with a dangling pointer.
        nand::Install(nullptr);
        nand_.reset();  // the program opens the image itself
        CopyFonts(Root());
        fs::create_directories(Src());
        // A flash whose boot record is valid, the rest erased.
        std::string image(kRecordAddress + 2048, '\xFF');
        for (int i = 0; i < 66; ++i)
            image[kRecordAddress + i] = static_cast<char>(0x40 + i);
        // record_ keeps the whole 2048-byte page with its checksum. The tests compare the flash
        // with it after a run, or derive the expected new record from it.
        record_ = image.substr(kRecordAddress, 2048);
        SetCrc(record_);
        image.replace(kRecordAddress, 2048, record_);
        WriteFile(NandImage(), image);
    }
    // Stores the CRC-32 of bytes 0 to 65 in bytes 66 to 69, lowest byte first. It must be called
    // again after any change to the first 66 bytes.
    static void SetCrc(std::string& page)
    {
        const uint32_t crc = crc32(0, reinterpret_cast<const Bytef*>(page.data()), 66);
        for (int i = 0; i < 4; ++i)
            page[66 + i] = static_cast<char>(crc >> (8 * i));
    }
    fs::path Src() const { return tmp_.path() / "src"; }
    fs::path Frames() const { return tmp_.path() / "frames"; }
    fs::path Archive() const { return Root() / "33685504" / "UpdateData.7z"; }

    // Runs the program; its standard output and error land in out_ and err_.
    int Run(const std::string& args)
    {
        const fs::path out = tmp_.path() / "stdout.txt", err = tmp_.path() / "stderr.txt";
        // The paths are put in single quotes for the shell, so they may contain spaces. Callers
        // have to quote the paths inside args themselves.
        const std::string cmd = std::string("'") + UPDATER_EXE + "' " + args + " >'" + out.string() +
                                "' 2>'" + err.string() + "'";
        const int status = std::system(cmd.c_str());
        out_ = ReadFile(out);
        err_ = ReadFile(err);
        // A program ended by a signal gives -1, so a crash cannot pass for one of the exit codes
        // the tests expect.
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    std::string StandardArgs()
    {
        return "--root '" + Root().string() + "' --nand '" + NandImage().string() + "' --frames '" +
               Frames().string() + "'";
    }
    // The image file may end before the requested range. The missing part is filled with 0xFF, as
    // erased flash reads, and std::max keeps the resize from cutting the file shorter.
    std::string Flash(uint32_t address, size_t length)
    {
        std::string image = ReadFile(NandImage());
        image.resize(std::max(image.size(), size_t(address) + length), '\xFF');
        return image.substr(address, length);
    }
    // The last frame the panel was sent.
    std::vector<uint8_t> LastFrame()
    {
        std::vector<fs::path> files;
        for (auto& e : fs::directory_iterator(Frames()))
            files.push_back(e.path());
        // A directory is listed in no particular order, so the names are sorted. This relies on
        // frame names that sort in the order they were written.
        std::sort(files.begin(), files.end());
        if (files.empty())
            return {};
        int w = 0, h = 0;
        auto pixels = ReadGreyPng(files.back(), w, h);
        EXPECT_EQ(w, 240);
        EXPECT_EQ(h, 64);
        return pixels;
    }
    // The frame the panel shows for a final state, drawn here.
    std::vector<uint8_t> ExpectedFinalFrame(int result)
    {
        // The expected picture comes from the display class itself, given the final state, so the
        // test checks that the program reached and sent that state. It does not check the drawing
        // on its own.
        updater::UpdateStatus status;
        status.SetResult(result);
        status.SetProgress(100.0f);
        status.SetStepText(u"Update complete");
        updater::UpdateDisplay display(status);
        display.DrawUpdateScreen();
        std::vector<uint8_t> frame(display.Canvas().Data(), display.Canvas().Data() + 240 * 64);
        // The canvas holds the complement of the grey values in the PNG frames, so each byte is
        // inverted before the comparison.
        for (auto& b : frame)
            b = static_cast<uint8_t>(~b);
        return frame;
    }

    std::string record_;
    std::string out_, err_;
};

// Standard output must equal this text exactly, in success and in failure. The progress and error
// lines are looked for in standard error instead.
const char kBanner[] = "\n-------------------------------------------------------------------------------\n"
                       "  First stage OS updater v1.0.0.0"
                       "\n-------------------------------------------------------------------------------\n";

// Follows one successful update through all its results: log, flash contents, boot record,
// extracted files and last frame.
TEST_F(RunnerTest, UpdateFromAnArchiveMadeBy7z)
{
    // 700000 bytes fill 341 pages of 2048 and 1632 bytes of another, so the image ends inside a
    // page. The 416 bytes left there must read 0xFF, and the check after the image looks at the
    // first 100 of them.
    const std::string image = PseudoRandom(700000, 21);
    WriteFile(Src() / "NK.nb0", image);
    WriteFile(Src() / "boot" / "logo.bmp", "BM logo");
    WriteFile(Src() / "readme.txt", "Read me\n");
    // Chains the BCJ filter with LZMA2, so the extraction has to undo two coders, and adds a
    // folder and a second file to the archive.
    ASSERT_TRUE(Run7z(Src(), Archive(), "-m0=BCJ -m1=LZMA2 NK.nb0 boot readme.txt"));

    ASSERT_EQ(Run(StandardArgs()), 0) << err_;
    EXPECT_EQ(out_, kBanner);
    EXPECT_NE(err_.find("\r\nUpdate succeeded, please power-cycle the unit\r\n"), std::string::npos) << err_;
    EXPECT_NE(err_.find("FFB connected\r\n"), std::string::npos);

    EXPECT_EQ(Flash(0x80000, image.size()), image);
    EXPECT_EQ(Flash(0x80000 + image.size(), 100), std::string(100, '\xFF'));
    std::string record = Flash(kRecordAddress, 2048);
    std::string expected = record_;
    // The expected record differs from the old one in three little-endian fields, at bytes 20, 24
    // and 50. They lie within the first 66 bytes, so the checksum has to be computed again before
    // the pages are compared.
    expected[20] = 95, expected[21] = expected[22] = expected[23] = 0;
    expected[24] = 1, expected[25] = expected[26] = expected[27] = 0;
    expected[50] = '\xFC', expected[51] = '\x8C', expected[52] = '\xAD', expected[53] = 0;
    SetCrc(expected);
    EXPECT_EQ(record, expected);

    EXPECT_EQ(ReadFile(Root() / "NK.nb0"), image);
    EXPECT_EQ(ReadFile(Root() / "boot" / "logo.bmp"), "BM logo");
    EXPECT_EQ(ReadFile(Root() / "readme.txt"), "Read me\n");

    EXPECT_EQ(LastFrame(), ExpectedFinalFrame(updater::kSucceeded));
}

// Runs three updates that fail at different stages: after extraction, during it and while
// programming. Each must exit with 1, show the failure screen and leave the boot record as it was.
TEST_F(RunnerTest, FailuresEndWithTheFailureStateAndAValidBootRecord)
{
    WriteFile(Src() / "NK.nb0", PseudoRandom(9000, 22));
    WriteFile(Src() / "other.bin", "other");
    struct Case {
        const char* name;
        std::function<void()> prepare;
        const char* extraArgs;
        const char* message;
    };
    const Case cases[] = {
        {"missing image", [&] { ASSERT_TRUE(Run7z(Src(), Archive(), "other.bin")); }, "",
         "  File /NandFlash/NK.nb0 not found\r\n"},
        {"extraction error",
         [&] {
             // The Copy method stores the file uncompressed from byte 32 of the archive, so byte
             // 100 is byte 68 of NK.nb0. Flipping a bit there leaves the archive readable and
             // makes just the file's checksum wrong.
             ASSERT_TRUE(Run7z(Src(), Archive(), "-m0=Copy NK.nb0"));
             std::string bytes = ReadFile(Archive());
             bytes[100] = static_cast<char>(bytes[100] ^ 0x40);
             WriteFile(Archive(), bytes);
         },
         "", "  Error: CRC error\r\n"},
        {"program fault three times", [&] { ASSERT_TRUE(Run7z(Src(), Archive(), "NK.nb0")); },
         " --nand-fault write@0x80800",
         "  Failed to write 2048 bytes at address 0x00080800\r\n  Failed to over-write WinCE, retrying\r\n"},
    };
    // The NAND image is not rewritten between these cases, so each one starts from the flash the
    // previous one left. The faulty address of the last case, 0x80800, is the second page of the
    // image, so programming starts before it fails.
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        // Removes what the previous case left: an extracted NK.nb0 could stand in for one missing
        // from the archive, and old frames could be taken for the last frame of this run.
        fs::remove_all(Root() / "NK.nb0");
        fs::remove(Archive());
        fs::remove_all(Frames());
        k.prepare();
        EXPECT_EQ(Run(StandardArgs() + k.extraArgs), 1) << err_;
        EXPECT_EQ(out_, kBanner);
        EXPECT_NE(err_.find(k.message), std::string::npos) << err_;
        EXPECT_NE(err_.find("\r\nUpdate failed, please contact your reseller\r\n"), std::string::npos);
        // The record is compared as a whole page, so a failed update may change neither its fields
        // nor its checksum.
        EXPECT_EQ(Flash(kRecordAddress, 2048), record_);
        EXPECT_EQ(LastFrame(), ExpectedFinalFrame(updater::kFailed));
    }
    // The three attempts of the last case.
    size_t retries = 0;
    // err_ still holds the output of the last run, the one with the write fault. The search
    // resumes one character after each hit, so each retry line is counted once.
    for (size_t at = err_.find("retrying"); at != std::string::npos; at = err_.find("retrying", at + 1))
        ++retries;
    EXPECT_EQ(retries, 3u);
}

// Updates that cannot succeed, against a flash holding a valid boot record
// and the image the unit boots from now: the program fails, and the flash is
// byte for byte what it was (nothing was erased or programmed).
TEST_F(RunnerTest, UpdatesThatCannotSucceedLeaveTheEarlierImage)
{
    // At least 6244 bytes, which is three full pages and the start of a fourth. The numbered lines
    // make the pages differ from one another.
    std::string earlier;
    for (int line = 0; earlier.size() < 3 * 2048 + 100; ++line)
        earlier += "EARLIER IMAGE line " + std::to_string(line) + "\n";
    std::string flash = ReadFile(NandImage());
    // SetUp's image ends at 0x60800, right after the record. The gap up to 0x80000 is filled as
    // erased, so the earlier image lands where the updater writes a new one.
    flash.resize(0x80000, '\xFF');
    flash += earlier;
    WriteFile(NandImage(), flash);
    std::string badRecordFlash = flash;
    // Byte 30 is covered by the record's checksum, which is left as it was and so no longer
    // matches.
    badRecordFlash[kRecordAddress + 30] ^= 0x01;

    WriteFile(Src() / "NK.nb0", Compressible(300000, 9));
    ASSERT_TRUE(Run7z(Src(), tmp_.path() / "good.7z", "NK.nb0"));
    const std::string good = ReadFile(tmp_.path() / "good.7z");
    std::string flipped = good;
    // The packed data runs from byte 32 to headerStart, so the middle of that range is inside it
    // and both headers stay intact.
    flipped[ReadSevenZipLayout(good).headerStart / 2] ^= 0x10;  // inside the compressed data
    WriteFile(Src() / "big" / "NK.nb0", "");
    // The region is 252 blocks of 131072 bytes, 33030144 bytes in total, and this file has
    // 33030145. resize_file extends it with zeros, which compress to a small archive.
    fs::resize_file(Src() / "big" / "NK.nb0", 252u * 131072u + 1);  // one byte larger than the region
    ASSERT_TRUE(Run7z(Src() / "big", tmp_.path() / "big.7z", "-mx=1 NK.nb0"));

    // The lines each case logs (the display thread's lines may come between them).
    struct Case {
        const char* name;
        // The flash contents written before the run, and also what the image file must still hold
        // after it.
        const std::string* flash;
        const char* archive;  // a file in the test folder, or null for none
        // Used when archive is null. If this is empty too, the case runs without an archive.
        std::string archiveBytes;
        const char* extraArgs;
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        {"boot record with a wrong CRC",
         &badRecordFlash,
         "good.7z",
         "",
         "",
         {"\r\nChecking Eboot configuration\r\n", "  Error: failed to load Eboot config, wrong CRC\r\n"}},
        {"boot record unreadable",
         &flash,
         "good.7z",
         "",
         " --nand-fault read@0x60000",
         {"\r\nChecking Eboot configuration\r\n", "  Error: failed to read Eboot config\r\n"}},
        {"image one byte larger than its region",
         &flash,
         "big.7z",
         "",
         "",
         {"\r\nOver-writing WinCE\r\n", "  File /NandFlash/NK.nb0 too large to fit on flash\r\n"}},
        {"missing archive",
         &flash,
         nullptr,
         "",
         "",
         {"  Error: failed to open /NandFlash/33685504/UpdateData.7z\r\n"}},
        {"byte flipped in the compressed data",
         &flash,
         nullptr,
         flipped,
         "",
         {"  Error: CRC error\r\n", "  Detail: NK.nb0: "}},
        {"truncated by 100 bytes",
         &flash,
         nullptr,
         good.substr(0, good.size() - 100),
         "",
         {"  Error: CRC error\r\n", "  Detail: the archive is cut short"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Restores the flash for each case, so a change made by one case cannot hide or cause a
        // failure in the next.
        WriteFile(NandImage(), *c.flash);
        fs::remove(Root() / "NK.nb0");
        fs::remove(Archive());
        if (c.archive)
            fs::copy_file(tmp_.path() / c.archive, Archive());
        else if (!c.archiveBytes.empty())
            WriteFile(Archive(), c.archiveBytes);
        // For the damaged archives: an image left from an earlier update must not be flashed either.
        if (!c.archive)
            WriteFile(Root() / "NK.nb0", Compressible(5000, 10));

        EXPECT_EQ(Run(StandardArgs() + c.extraArgs), 1) << err_;
        for (const std::string& line : c.lines)
            EXPECT_NE(err_.find(line), std::string::npos) << line << " in\n" << err_;
        EXPECT_NE(err_.find("\r\nUpdate failed, please contact your reseller\r\n"), std::string::npos);
        // Erasing blocks that already read 0xFF would not show in the file comparison below, so
        // the log must show no erase either.
        EXPECT_EQ(err_.find("Erasing"), std::string::npos) << err_;
        // Compared inside EXPECT_TRUE so that a mismatch does not print two binary images of more
        // than 512 KB each.
        EXPECT_TRUE(ReadFile(NandImage()) == *c.flash) << "the flash was changed";
    }
}

// Bad command lines must exit with 2, which keeps them apart from an update that failed with 1.
TEST_F(RunnerTest, UsageErrors)
{
    const std::string root = "'" + Root().string() + "'", nand = "'" + NandImage().string() + "'";
    // Covers missing options, an option without its value, an unknown option, a root that does not
    // exist, a malformed fault specification, and an image file whose folder does not exist.
    const std::string cases[] = {
        "",
        "--root " + root,
        "--nand " + nand,
        "--root " + root + " --nand",
        "--root " + root + " --nand " + nand + " --bogus",
        "--root '" + (Root() / "missing").string() + "' --nand " + nand,
        "--root " + root + " --nand " + nand + " --nand-fault jump@0x10",
        "--root " + root + " --nand " + nand + " --nand-fault write@",
        "--root " + root + " --nand '" + (tmp_.path() / "no" / "dir" / "nand.bin").string() + "'",
    };
    for (const std::string& args : cases) {
        EXPECT_EQ(Run(args), 2) << args;
        EXPECT_NE(err_.find("Updater: "), std::string::npos) << args;
    }
    // Asking for help is not an error: it exits with 0 and prints the usage to standard output,
    // while the errors above go to standard error.
    EXPECT_EQ(Run("--help"), 0);
    EXPECT_NE(out_.find("usage: Updater --root DIR --nand FILE"), std::string::npos);
}

}  // namespace
}  // namespace updater_test
