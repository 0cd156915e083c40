/*
 * Gives each updater test a simulated device and makes the files, test data and 7z archives it
 * works on. DeviceTest::SetUp points the file system at a root folder, installs a NAND simulator
 * and hooks debug output and sleeps; TearDown takes these down again. The hooks and the accessors
 * share the log and the list of sleeps under one mutex. Archives are made by the 7z program or by
 * libarchive, and ResealSevenZip renews the header checksums after a test has edited one.
 */
#include "helpers.h"

#include <archive.h>
#include <archive_entry.h>
#include <unistd.h>
#include <zlib.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace updater_test {

TempDir::TempDir()
{
    // mkdtemp replaces the XXXXXX in place, so the pattern has to be a modifiable string.
    std::string pattern = (fs::temp_directory_path() / "updater-test-XXXXXX").string();
    char* made = ::mkdtemp(pattern.data());
    if (!made)
        throw std::runtime_error("mkdtemp failed");
    path_ = made;
}

TempDir::~TempDir()
{
    // File system errors go into ec instead of being thrown, since this is a destructor.
    std::error_code ec;
    // Files made read-only by the extraction must be removable.
    for (auto it = fs::recursive_directory_iterator(path_, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec))
        fs::permissions(it->path(), fs::perms::owner_write, fs::perm_options::add, ec);
    fs::remove_all(path_, ec);
}

std::string ReadFile(const fs::path& file)
{
    // A file that cannot be opened gives an empty string, not an error.
    std::ifstream in(file, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

void WriteFile(const fs::path& file, const std::string& data)
{
    fs::create_directories(file.parent_path());
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(data.data(), static_cast<std::streamsize>(data.size()));
}

std::string PseudoRandom(size_t size, uint32_t seed)
{
    std::string s(size, '\0');
    // The product wraps at 32 bits. Adding 1 lets seed 0 start at 1, because xorshift would stay
    // at 0 forever. The same seed gives the same bytes, and a shorter result is the beginning of a
    // longer one.
    uint32_t x = seed * 2654435761u + 1;
    for (auto& c : s) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        c = static_cast<char>(x >> 24);
    }
    return s;
}

std::string Compressible(size_t size, uint32_t seed)
{
    // Eight noise bytes for each of the 4096 words: the first sets the length, the other seven the
    // letters.
    const std::string noise = PseudoRandom(4096 * 8, seed);
    std::vector<std::string> words;
    for (size_t i = 0; i < 4096; ++i) {
        std::string w;
        // Gives 2 to 10 letters: a noise byte of 255 leaves 255 % 9 = 3, so the word has 5.
        const size_t length = 2 + static_cast<uint8_t>(noise[i * 8]) % 9;
        for (size_t k = 0; k < length; ++k)
            w += static_cast<char>('a' + static_cast<uint8_t>(noise[i * 8 + 1 + k % 7] + k) % 26);
        words.push_back(w);
    }
    std::string out;
    // The last word and its space can overshoot size by up to 10 characters, which the extra 16
    // cover. The resize below cuts them off.
    out.reserve(size + 16);
    uint32_t x = seed * 2654435761u + 7;
    while (out.size() < size) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        out += words[x % words.size()];
        out += ' ';
    }
    out.resize(size);
    return out;
}

namespace {

uint64_t GetLe(const std::string& bytes, size_t at, int count)
{
    // Starts at the highest byte, so 88 13 becomes 0x1388. at() throws if the archive is too
    // short.
    uint64_t v = 0;
    for (int i = count - 1; i >= 0; --i)
        v = v << 8 | static_cast<uint8_t>(bytes.at(at + i));
    return v;
}

void PutCrc(std::string& bytes, size_t at, uint32_t crc)
{
    for (int i = 0; i < 4; ++i)
        bytes[at + i] = static_cast<char>(crc >> (8 * i));
}

}  // namespace

SevenZipLayout ReadSevenZipLayout(const std::string& archive)
{
    // The offset stored at byte 12 counts from the end of the 32-byte start header, hence the
    // added 32.
    return SevenZipLayout{32 + GetLe(archive, 12, 8), GetLe(archive, 20, 8)};
}

void ResealSevenZip(std::string& archive)
{
    const SevenZipLayout layout = ReadSevenZipLayout(archive);
    // This CRC has to come first: its bytes 28 to 31 lie within bytes 12 to 31, which the second
    // CRC covers.
    PutCrc(archive, 28,
           crc32(0, reinterpret_cast<const Bytef*>(archive.data() + layout.headerStart), layout.headerSize));
    PutCrc(archive, 8, crc32(0, reinterpret_cast<const Bytef*>(archive.data() + 12), 20));
}

void CopyFonts(const fs::path& root)
{
    const fs::path folder = root / "33685504";
    fs::create_directories(folder);
    const fs::path fonts = "/usr/share/fonts/truetype/liberation2";
    fs::copy_file(fonts / "LiberationSans-Regular.ttf", folder / "arial.ttf",
                  fs::copy_options::overwrite_existing);
    fs::copy_file(fonts / "LiberationSans-Bold.ttf", folder / "arialblk.ttf",
                  fs::copy_options::overwrite_existing);
}

bool Run7z(const fs::path& folder, const fs::path& archive, const std::string& args)
{
    // The paths are quoted, but args is not, so that the shell splits it into several file names.
    const std::string cmd =
        "cd '" + folder.string() + "' && 7z a -bd -y '" + archive.string() + "' " + args + " >/dev/null 2>&1";
    return std::system(cmd.c_str()) == 0;
}

ArchiveEntry FileEntry(std::string name, std::string data)
{
    // A non-null data pointer marks a file, even an empty one. FolderEntry leaves it null.
    return ArchiveEntry{std::move(name), std::make_unique<std::string>(std::move(data))};
}

ArchiveEntry FolderEntry(std::string name)
{
    return ArchiveEntry{std::move(name), nullptr};
}

void WriteLibarchive7z(const fs::path& path, const std::vector<ArchiveEntry>& entries)
{
    archive* a = archive_write_new();
    ASSERT_EQ(archive_write_set_format_7zip(a), ARCHIVE_OK);
    ASSERT_EQ(archive_write_open_filename(a, path.c_str()), ARCHIVE_OK);
    for (const auto& e : entries) {
        archive_entry* entry = archive_entry_new();
        archive_entry_set_pathname(entry, e.name.c_str());
        if (e.data) {
            archive_entry_set_filetype(entry, AE_IFREG);
            archive_entry_set_perm(entry, 0644);
            archive_entry_set_size(entry, static_cast<la_int64_t>(e.data->size()));
        } else {
            archive_entry_set_filetype(entry, AE_IFDIR);
            archive_entry_set_perm(entry, 0755);
        }
        ASSERT_EQ(archive_write_header(a, entry), ARCHIVE_OK) << archive_error_string(a);
        if (e.data && !e.data->empty()) {
            ASSERT_EQ(archive_write_data(a, e.data->data(), e.data->size()),
                      static_cast<la_ssize_t>(e.data->size()));
        }
        archive_entry_free(entry);
    }
    // The 7z header is written at the end of the archive on closing, so an error may show up only
    // here.
    ASSERT_EQ(archive_write_close(a), ARCHIVE_OK);
    archive_write_free(a);
}

void DeviceTest::SetUp()
{
    fs::create_directories(Root());
    ce::SetRoot(Root());
    nand_ = std::make_unique<nand::NandSim>(NandImage());
    ASSERT_TRUE(nand_->Ok());
    nand::Install(nand_.get());
    ce::SetDebugSink([this](std::string_view text) {
        std::lock_guard<std::mutex> lock(mutex_);
        log_.append(text);
    });
    ce::SetSleepHook([this](uint32_t ms) {
        {
            // The lock ends before onSleep_ runs. A test's callback can therefore call Log() or
            // Sleeps(), which take the same non-recursive mutex.
            std::lock_guard<std::mutex> lock(mutex_);
            sleeps_.push_back(ms);
        }
        if (onSleep_)
            onSleep_(ms);
        ce::RealSleep(0);
    });
}

void DeviceTest::TearDown()
{
    // The hooks capture this, so they are removed first. The simulator is uninstalled before it is
    // destroyed, so that no pointer to it remains installed.
    ce::SetSleepHook(nullptr);
    ce::SetDebugSink(nullptr);
    nand::Install(nullptr);
    nand_.reset();
    ce::SetRoot(".");
}

std::string DeviceTest::Log()
{
    std::lock_guard<std::mutex> lock(mutex_);
    return log_;
}

std::vector<uint32_t> DeviceTest::Sleeps()
{
    std::lock_guard<std::mutex> lock(mutex_);
    return sleeps_;
}

void DeviceTest::ClearLog()
{
    // Clears the text only; the recorded sleeps stay.
    std::lock_guard<std::mutex> lock(mutex_);
    log_.clear();
}

}  // namespace updater_test
