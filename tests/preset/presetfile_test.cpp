/*
 * Runs the preset file reader and writers against real files in a temporary folder. A scripted
 * dialog feeds a path to OpenPresetFile and records what is shown, so a test can compare the
 * returned data, the message and the status for one file. Input files are assembled in steps: an
 * image, a 12-byte container header in front of it, then zlib compression. The writer tests look
 * at what is left on disk afterwards, by content, permissions and number of folder entries. The
 * tests for read-only files, symbolic links and a full disk need POSIX calls and are left out on
 * Windows.
 */
#include "preset/presetfile.h"

#include "preset/presetconvert.h"
#include "preset/presetformat.h"
#include "gum/utils.h"
#include "presettesting.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#ifndef _WIN32
#include <csignal>
#include <sys/resource.h>
#endif

using namespace presettest;
namespace fs = std::filesystem;

namespace {

// Answers the open dialog with a path (or cancels it) and records messages.
class ScriptedUi : public PresetFileUi {
public:
    explicit ScriptedUi(wxString path, bool confirm = true) : path_(std::move(path)), confirm_(confirm) {}
    // On a cancel `path` is left as it came in, which lets CancelAndMissingFile check that the
    // caller's string survives. On a confirm it is overwritten with the scripted path.
    bool ChooseFileToOpen(wxString& path) override
    {
        ++dialogs;
        if (confirm_)
            path = path_;
        return confirm_;
    }
    void ShowMessage(const wxString& text, const wxString& caption, Icon icon) override
    {
        messages.push_back({text, caption, icon});
    }
    int dialogs = 0;
    // Stays empty when a file opens without complaint; a refusal must add exactly one entry, which
    // ExpectRefused compares with MessageForPresetFileStatus.
    std::vector<PresetFileMessage> messages;

private:
    wxString path_;
    bool confirm_;
};

class PresetFileTest : public testing::Test {
protected:
    // The test name in the folder name keeps the tests of one run apart. Leftovers of a run that
    // ended before TearDown are removed first, because several tests count the entries of the
    // folder and a stale file would make them fail.
    void SetUp() override
    {
        dir_ = fs::temp_directory_path() /
               ("presetfile_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    // An empty name yields the folder itself, which CancelAndMissingFile uses as a path that opens
    // but has no readable content.
    wxString Path(const char* name) const { return wxString((dir_ / name).string()); }

    // Replaces an existing file, since an ofstream opened this way truncates. The stream is a
    // temporary, so it is flushed and closed at the end of the statement and the file is complete
    // when this returns.
    static void WriteBytes(const wxString& path, const std::vector<std::uint8_t>& bytes)
    {
        std::ofstream(path.ToStdString(), std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    // Reads through stream buffer iterators, which skip no whitespace bytes. A file that cannot be
    // opened gives an empty vector, not an error, so callers compare the content.
    static std::vector<std::uint8_t> ReadBytes(const wxString& path)
    {
        std::ifstream f(path.ToStdString(), std::ios::binary);
        return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
    }

    // The inflated content of a preset file, put together here rather than by
    // the writer under test.
    static std::vector<std::uint8_t> Container(std::uint32_t magic, std::uint32_t version,
                                               const std::vector<std::uint8_t>& image)
    {
        // Three little-endian 32-bit fields: magic at 0, version at 4, image size at 8. The
        // version carries the model in its high half and the format in its low half, so 0x00030009
        // is model 3 in format 9.
        std::vector<std::uint8_t> c(12);
        Poke32(c, 0, magic);
        Poke32(c, 4, version);
        Poke32(c, 8, static_cast<std::uint32_t>(image.size()));
        c.insert(c.end(), image.begin(), image.end());
        return c;
    }
    // Deflates with zlib directly: 15 window bits for a zlib header, 31 for gzip.
    static std::vector<std::uint8_t> Deflate(const std::vector<std::uint8_t>& content, int windowBits,
                                             int level = 6)
    {
        // Zeroing the struct matters: null allocator fields make zlib use its default allocators,
        // and deflateInit2 reads them.
        z_stream z{};
        EXPECT_EQ(deflateInit2(&z, level, Z_DEFLATED, windowBits, 8, Z_DEFAULT_STRATEGY), Z_OK);
        // Everything is compressed by a single deflate call with Z_FINISH, which returns
        // Z_STREAM_END only if the output fits. deflateBound gives an upper limit for that, and
        // the buffer is cut to the real length afterwards.
        std::vector<std::uint8_t> out(deflateBound(&z, content.size()) + 64);
        z.next_in = const_cast<Bytef*>(content.data());
        z.avail_in = static_cast<uInt>(content.size());
        z.next_out = out.data();
        z.avail_out = static_cast<uInt>(out.size());
        EXPECT_EQ(deflate(&z, Z_FINISH), Z_STREAM_END);
        out.resize(z.total_out);
        deflateEnd(&z);
        return out;
    }

    // The bytes end with their CRC, so a test that changes one of them without updating the last
    // byte gets an image that fails the check.
    static std::vector<std::uint8_t> Image(int model, unsigned seed = 1)
    {
        auto image = BusyImage(model, seed);
        return BuildPresetFileData(*image, model).bytes;
    }

    // Checks on the way that the chosen path is handed back to the caller, also when the file is
    // then refused. EXPECT is used because a function returning a value cannot hold an ASSERT.
    PresetFileData Open(const wxString& path, ScriptedUi& ui)
    {
        wxString chosen = "untouched";
        PresetFileData data = OpenPresetFile(ui, chosen);
        EXPECT_EQ(chosen, path);
        return data;
    }

    // Opens a file that must be refused with the message of `status`.
    void ExpectRefused(const wxString& path, PresetFileStatus status, std::uint32_t format, int model)
    {
        ScriptedUi ui(path);
        const PresetFileData data = Open(path, ui);
        EXPECT_TRUE(data.empty());
        EXPECT_EQ(data.format, format);
        EXPECT_EQ(data.model, model);
        // Stops before messages[0] is read from an empty list. The ASSERT leaves only this helper;
        // the calling test goes on with its next step.
        ASSERT_EQ(ui.messages.size(), 1u);
        const PresetFileMessage expected = MessageForPresetFileStatus(status);
        EXPECT_EQ(ui.messages[0].text, expected.text);
        EXPECT_EQ(ui.messages[0].caption, expected.caption);
        EXPECT_EQ(ui.messages[0].icon, expected.icon);
        // Reads the file a second time without the dialog, since two statuses could share a
        // caption and icon and the status itself is not part of the returned data.
        EXPECT_EQ(ReadPresetFile(path).status, status);
    }

    fs::path dir_;
};

TEST_F(PresetFileTest, WriteAndOpenEveryModel)
{
    for (int model = 0; model < 6; ++model) {
        SCOPED_TRACE(model);
        auto image = BusyImage(model, 20 + model);
        const PresetFileData written = BuildPresetFileData(*image, model);
        // The name is the same for each model, so from the second pass on the writer has to
        // replace the file of the pass before.
        const wxString path = Path("model.svp");
        ASSERT_TRUE(WritePresetFile(written, path));

        ScriptedUi ui(path);
        const PresetFileData read = Open(path, ui);
        EXPECT_TRUE(ui.messages.empty());
        EXPECT_EQ(read.bytes, written.bytes);
        EXPECT_EQ(read.format, 9u);
        EXPECT_EQ(read.model, model);
        // The last byte is the CRC of those before it, and running the CRC over data plus checksum
        // gives 0.
        EXPECT_EQ(Crc8(read.bytes.data(), read.size()), 0);

        // The file is a plain zlib stream at level 9 holding the container.
        const auto file = ReadBytes(path);
        ASSERT_GE(file.size(), 2u);
        // 0x78 stands for deflate with a 32 KB window, and 0xDA marks the highest compression
        // level. A default-level stream would have 0x9C here.
        EXPECT_EQ(file[0], 0x78);
        EXPECT_EQ(file[1], 0xDA);
        std::vector<std::uint8_t> content(12 + written.size());
        uLongf n = content.size();
        // The buffer has exactly the expected size, so a longer stream fails with Z_BUF_ERROR, and
        // a shorter one shows in `n`.
        ASSERT_EQ(uncompress(content.data(), &n, file.data(), file.size()), Z_OK);
        EXPECT_EQ(n, content.size());
        EXPECT_EQ(content, Container(0x53565000, static_cast<std::uint32_t>(model) << 16 | 9, written.bytes));
    }
}

TEST_F(PresetFileTest, FilesFromOtherZlibWritersOpen)
{
    const auto image = Image(3);
    const auto content = Container(0x53565000, 0x00030009, image);
    const wxString gzipPath = Path("gzip.svp");
    // 31 is 15 window bits plus 16, which asks zlib for a gzip wrapper. The reader therefore has
    // to accept both wrappers.
    WriteBytes(gzipPath, Deflate(content, 31));
    const wxString fastPath = Path("fast.svp");
    // Level 1 gives a different second header byte than the 0xDA of our own writer, so the reader
    // must not insist on that value.
    WriteBytes(fastPath, Deflate(content, 15, 1));

    // Python's zlib, with the container packed by struct.
    const wxString pythonPath = Path("python.svp");
    const wxString rawPath = Path("image.bin");
    WriteBytes(rawPath, image);
    const std::string script =
        "import struct,sys,zlib\n"
        "img=open(sys.argv[1],'rb').read()\n"
        "open(sys.argv[2],'wb').write(zlib.compress(struct.pack('<III',0x53565000,0x00030009,"
        "len(img))+img,9))\n";
    const wxString scriptPath = Path("write.py");
    WriteBytes(scriptPath, std::vector<std::uint8_t>(script.begin(), script.end()));
    // The quotes keep a path with spaces as one argument. The test needs an interpreter at this
    // location; without it the ASSERT on the exit code ends the test.
    const wxString command = "/usr/bin/python3 '" + scriptPath + "' '" + rawPath + "' '" + pythonPath + "'";
    ASSERT_EQ(std::system(command.ToStdString().c_str()), 0);

    for (const wxString& path : {gzipPath, fastPath, pythonPath}) {
        SCOPED_TRACE(path.ToStdString());
        ScriptedUi ui(path);
        const PresetFileData read = Open(path, ui);
        EXPECT_TRUE(ui.messages.empty());
        EXPECT_EQ(read.bytes, image);
        EXPECT_EQ(read.format, 9u);
        EXPECT_EQ(read.model, 3);
    }
}

TEST_F(PresetFileTest, RefusalsOfTheHeader)
{
    const auto image = Image(1);
    struct Case {
        const char* what;
        std::vector<std::uint8_t> file;
        PresetFileStatus status;
        std::uint32_t format;
        int model;
    };
    // The cases pin the order of the checks. The first has both a wrong magic and format 10 and
    // must be reported as newer, so the version is judged before the magic. Format and model are
    // returned as soon as the header could be read, even for a refusal: 0x0001000B gives format 11
    // and model 1. Without a readable header they stay 0 and -1.
    const Case cases[] = {
        {"newer version even with a wrong magic", Deflate(Container(0x12345678, 0x0000000A, image), 15),
         PresetFileStatus::NewerVersion, 10, 0},
        {"newer version", Deflate(Container(0x53565000, 0x0001000B, image), 15),
         PresetFileStatus::NewerVersion, 11, 1},
        {"wrong magic", Deflate(Container(0x53565001, 0x00010009, image), 15),
         PresetFileStatus::NotPresetFile, 9, 1},
        {"not compressed", Container(0x53565000, 0x00010009, image), PresetFileStatus::NotPresetFile, 0, -1},
        {"empty file", {}, PresetFileStatus::NotPresetFile, 0, -1},
        {"stream shorter than the header", Deflate({0x00, 0x50, 0x56, 0x53, 9}, 15),
         PresetFileStatus::NotPresetFile, 0, -1},
        {"format 0", Deflate(Container(0x53565000, 0x00010000, image), 15), PresetFileStatus::UnknownFormat,
         0, 1},
        {"model 6", Deflate(Container(0x53565000, 0x00060009, image), 15), PresetFileStatus::UnknownFormat, 9,
         6},
        {"model 3 header on a model 4 image", Deflate(Container(0x53565000, 0x00030009, Image(4)), 15),
         PresetFileStatus::SizeMismatch, 9, 3},
        {"size far beyond the data", Deflate(Container(0x53565000, 0x00010009, {1, 2, 3}), 15),
         PresetFileStatus::SizeMismatch, 9, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const wxString path = Path("refused.svp");
        WriteBytes(path, c.file);
        ExpectRefused(path, c.status, c.format, c.model);
    }
    // A lying size is refused before anything of that size is allocated.
    auto lying = Container(0x53565000, 0x00010009, image);
    // Offset 8 is the size field; the stream around it stays valid, so nothing but this number can
    // cause the refusal.
    Poke32(lying, 8, 0xFFFFFFF0);
    EXPECT_EQ(ParsePresetFile(Deflate(lying, 15)).status, PresetFileStatus::SizeMismatch);
}

TEST_F(PresetFileTest, DamagedAndTruncatedFilesAreRefused)
{
    auto image = Image(2);
    const wxString path = Path("damaged.svp");

    auto flipped = image;
    // The last image byte is the CRC. The stream is compressed after the change, so zlib's own
    // checksum is right and only the CRC check can find the damage.
    flipped.back() ^= 0x01;
    WriteBytes(path, Deflate(Container(0x53565000, 0x00020009, flipped), 15));
    ExpectRefused(path, PresetFileStatus::Damaged, 9, 2);

    const auto good = Deflate(Container(0x53565000, 0x00020009, image), 15);
    // A zlib stream ends with a 4-byte Adler-32. Cutting 1 byte leaves it incomplete, cutting 4
    // removes it although the data is all there, and half the file loses data as well. The header
    // can still be inflated in each case, so format 9 and model 2 are reported.
    for (std::size_t cut : {good.size() - 1, good.size() - 4, good.size() / 2}) {
        SCOPED_TRACE(cut);
        WriteBytes(path, std::vector<std::uint8_t>(good.begin(), good.begin() + cut));
        ExpectRefused(path, PresetFileStatus::Damaged, 9, 2);
    }
    // Cut before the header could be inflated: damaged, not "no preset file".
    WriteBytes(path, std::vector<std::uint8_t>(good.begin(), good.begin() + 8));
    ExpectRefused(path, PresetFileStatus::Damaged, 0, -1);

    auto corrupt = good;
    // Here the length is right and the content wrong: first a byte within the compressed data,
    // then below only the stored checksum.
    corrupt[good.size() / 2] ^= 0xFF;
    EXPECT_EQ(ParsePresetFile(corrupt).status, PresetFileStatus::Damaged);
    auto badAdler = good;
    badAdler.back() ^= 0x01;
    EXPECT_EQ(ParsePresetFile(badAdler).status, PresetFileStatus::Damaged);
}

TEST_F(PresetFileTest, OlderFormatsAreReturnedForTheirConsumer)
{
    // One byte more than the format's own count, for the CRC. It is computed over the rest and put
    // last, so the zero-filled image passes the same check as a current one. The opener returns
    // these bytes undecoded, with format 5 telling the caller how to read them.
    std::vector<std::uint8_t> bytes(PresetFormatByteCount(5, 4) + 1, 0);
    bytes.back() = Crc8(bytes.data(), bytes.size() - 1);
    const wxString path = Path("format5.svp");
    WriteBytes(path, Deflate(Container(0x53565000, 0x00040005, bytes), 15));
    ScriptedUi ui(path);
    const PresetFileData read = Open(path, ui);
    EXPECT_TRUE(ui.messages.empty());
    EXPECT_EQ(read.bytes, bytes);
    EXPECT_EQ(read.format, 5u);
    EXPECT_EQ(read.model, 4);
}

TEST_F(PresetFileTest, CancelAndMissingFile)
{
    // A cancel is no error: the result is empty with format 0 and model -1, and no message
    // appears.
    ScriptedUi cancel("ignored", false);
    wxString chosen = "untouched";
    const PresetFileData none = OpenPresetFile(cancel, chosen);
    EXPECT_EQ(cancel.dialogs, 1);
    EXPECT_TRUE(none.empty());
    EXPECT_EQ(none.format, 0u);
    EXPECT_EQ(none.model, -1);
    EXPECT_TRUE(cancel.messages.empty());
    EXPECT_EQ(chosen, "untouched");

    ExpectRefused(Path("missing.svp"), PresetFileStatus::OpenFailed, 0, -1);
    ExpectRefused(Path(""), PresetFileStatus::ReadFailed, 0, -1);  // a folder opens but cannot be read
}

TEST_F(PresetFileTest, MessagesOfTheRefusals)
{
    using Icon = PresetFileUi::Icon;
    struct Case {
        PresetFileStatus status;
        const char* text;
        const char* caption;
        Icon icon;
    };
    const Case cases[] = {
        {PresetFileStatus::OpenFailed, "  Error opening the preset file.", "Error", Icon::Error},
        {PresetFileStatus::NewerVersion,
         "This preset file is created with a newer version\nof Sorvani-Desk.\n\nPlease update your "
         "Sorvani-Desk.",
         "Info", Icon::Information},
        {PresetFileStatus::NotPresetFile, "  Not a valid Sorvani-K\xC2\xB2 preset file.", "Info",
         Icon::Information},
        {PresetFileStatus::ReadFailed, "  Error reading the preset file.", "Error", Icon::Error},
        {PresetFileStatus::Damaged, "  File has been damaged, unable to open the preset.", "Error",
         Icon::Error},
    };
    for (const Case& c : cases) {
        const PresetFileMessage m = MessageForPresetFileStatus(c.status);
        // The text contains a superscript two as UTF-8 bytes, so it is converted explicitly and
        // does not depend on the locale.
        EXPECT_EQ(m.text, wxString::FromUTF8(c.text));
        EXPECT_EQ(m.caption, c.caption);
        EXPECT_EQ(m.icon, c.icon);
    }
    // For these two the wording is left open; only the leading two spaces, the caption and the
    // icon are fixed.
    for (PresetFileStatus s : {PresetFileStatus::UnknownFormat, PresetFileStatus::SizeMismatch}) {
        const PresetFileMessage m = MessageForPresetFileStatus(s);
        EXPECT_TRUE(m.text.StartsWith("  "));
        EXPECT_EQ(m.caption, "Error");
        EXPECT_EQ(m.icon, Icon::Error);
    }
}

TEST_F(PresetFileTest, WritersReplaceFilesAndReportFailures)
{
    auto image = BusyImage(5, 3);
    const PresetFileData data = BuildPresetFileData(*image, 5);

    const wxString raw = Path("raw.bin");
    WriteBytes(raw, std::vector<std::uint8_t>(100000, 0x42));  // longer than the new content
    // The raw writer stores the image bytes without container or compression, so the file must
    // equal data.bytes. A writer that did not shorten the file would leave a tail of 0x42.
    ASSERT_TRUE(WriteRawPresetFile(data, raw));
    EXPECT_EQ(ReadBytes(raw), data.bytes);

    const wxString missingFolder = Path("no/such/folder/x.svp");
    EXPECT_FALSE(WritePresetFile(data, missingFolder));
    EXPECT_FALSE(WriteRawPresetFile(data, missingFolder));
    // Empty data, as a refused open returns it, is not written and creates no file.
    EXPECT_FALSE(WritePresetFile(PresetFileData{}, Path("empty.svp")));
    EXPECT_FALSE(WriteRawPresetFile(PresetFileData{}, Path("empty.bin")));
    EXPECT_FALSE(fs::exists(dir_ / "empty.svp"));
    // Nothing is left behind next to the files.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 1);
}

#ifndef _WIN32
// A file marked read-only is not replaced, through a link neither: both
// writers refuse and the file keeps its content and its permissions.
TEST_F(PresetFileTest, WriteProtectedFilesAreRefusedAndKept)
{
    auto image = BusyImage(4, 1);
    const PresetFileData data = BuildPresetFileData(*image, 4);
    const wxString path = Path("locked.svp");
    const std::vector<std::uint8_t> before(64, 0x5A);
    WriteBytes(path, before);
    // Replacing a file by renaming another over it needs write access to the folder only, not to
    // the file. So the permissions have to be looked at for the old content to stay.
    fs::permissions(dir_ / "locked.svp",
                    fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    fs::create_symlink("locked.svp", dir_ / "link.svp");

    for (const wxString& target : {path, Path("link.svp")}) {
        EXPECT_FALSE(WritePresetFile(data, target)) << target;
        EXPECT_FALSE(WriteRawPresetFile(data, target)) << target;
    }
    EXPECT_EQ(ReadBytes(path), before);
    EXPECT_TRUE(fs::is_symlink(dir_ / "link.svp"));
    EXPECT_EQ(fs::status(dir_ / "locked.svp").permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 2);
}

// A symbolic link is written through: the file it leads to (relative to the
// link's folder, through a chain of links, or not yet existing) gets the new
// content and keeps its permissions; the links stay links. A link loop is a
// failure.
TEST_F(PresetFileTest, SymbolicLinksAreWrittenThrough)
{
    auto image = BusyImage(5, 3);
    const PresetFileData data = BuildPresetFileData(*image, 5);
    fs::create_directories(dir_ / "store");
    WriteBytes(Path("store/show.svp"), std::vector<std::uint8_t>(100000, 0x42));
    // Differs from the usual permissions of a new file, so a replacement that does not carry them
    // over is noticed.
    fs::permissions(dir_ / "store/show.svp", fs::perms::owner_read | fs::perms::owner_write);
    fs::create_symlink("store/show.svp", dir_ / "show.svp");
    fs::create_symlink(dir_ / "show.svp", dir_ / "chain.svp");  // absolute, to the link
    fs::create_symlink("store/new.svp", dir_ / "new.svp");      // target not there yet

    ASSERT_TRUE(WritePresetFile(data, Path("chain.svp")));
    EXPECT_TRUE(fs::is_symlink(dir_ / "chain.svp"));
    EXPECT_TRUE(fs::is_symlink(dir_ / "show.svp"));
    const PresetFileReadResult read = ReadPresetFile(Path("store/show.svp"));
    ASSERT_EQ(read.status, PresetFileStatus::Ok);
    EXPECT_EQ(read.data.bytes, data.bytes);
    EXPECT_EQ(fs::status(dir_ / "store/show.svp").permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);

    ASSERT_TRUE(WriteRawPresetFile(data, Path("new.svp")));
    EXPECT_TRUE(fs::is_symlink(dir_ / "new.svp"));
    EXPECT_EQ(ReadBytes(Path("store/new.svp")), data.bytes);

    // The two links point at each other, so following them never reaches a file and the writer has
    // to give up.
    fs::create_symlink("loop-b.svp", dir_ / "loop-a.svp");
    fs::create_symlink("loop-a.svp", dir_ / "loop-b.svp");
    EXPECT_FALSE(WritePresetFile(data, Path("loop-a.svp")));
    // Nothing is left behind: the three links, two loop links, the folder.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 6);
    // show.svp and new.svp; a temporary file forgotten beside the link's target would be a third
    // entry.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir_ / "store"), fs::directory_iterator()), 2);
}

// A disk that fills up while the file is written: the writer says so and the
// file that was there before is kept whole.
TEST_F(PresetFileTest, AFullDiskIsAFailureAndKeepsTheOldFile)
{
    const wxString path = Path("kept.svp");
    auto small = BusyImage(4, 1);
    ASSERT_TRUE(WritePresetFile(BuildPresetFileData(*small, 4), path));
    const auto before = ReadBytes(path);

    // Random content does not compress: the file would be far above the limit.
    PresetFileData big;
    big.model = 1;
    big.format = 9;
    big.bytes.resize(200000);
    // The fixed seed gives the same bytes in each run.
    std::mt19937 rng(5);
    for (auto& b : big.bytes)
        b = static_cast<std::uint8_t>(rng());

    // Runs in the child process of EXPECT_EXIT, because a lowered hard limit cannot be raised
    // again by an ordinary process and would hit the tests that follow.
    const auto writeWithLimit = [&] {
        // By default this signal kills a process that exceeds the limit. Ignored, it lets the
        // write fail with an error that the writer can report.
        std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit{};
        // Leaves room for a file slightly larger than the old one, while the 200000 random bytes
        // run into the limit part way.
        limit.rlim_cur = limit.rlim_max = before.size() + 1000;
        setrlimit(RLIMIT_FSIZE, &limit);
        const bool written = WritePresetFile(big, path);
        const bool rawWritten = WriteRawPresetFile(big, path);
        // Exit code 0 means that both writers reported failure. _Exit skips destructors and
        // TearDown, so the folder is still there for the parent to inspect.
        std::_Exit(!written && !rawWritten ? 0 : 1);
    };
    EXPECT_EXIT(writeWithLimit(), testing::ExitedWithCode(0), "");
    EXPECT_EQ(ReadBytes(path), before);
    EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 1);
}
#endif

}  // namespace
