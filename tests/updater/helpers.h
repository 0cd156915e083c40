#pragma once
// Shared fixtures of the Updater tests: a temporary device (a root folder for
// "/NandFlash", a simulated NAND image, captured debug output, recorded
// sleeps) and makers of 7z archives with the real 7z program and libarchive.

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "updater/platform/ce.h"
#include "updater/platform/nand_sim.h"

namespace updater_test {

namespace fs = std::filesystem;

class TempDir {
public:
    TempDir();
    ~TempDir();
    const fs::path& path() const { return path_; }

private:
    fs::path path_;
};

std::string ReadFile(const fs::path& file);
void WriteFile(const fs::path& file, const std::string& data);
// Deterministic bytes that compress poorly.
std::string PseudoRandom(size_t size, uint32_t seed);
// Deterministic bytes that compress well (words of a small vocabulary), so
// that a 7z archive of them holds real compressed data.
std::string Compressible(size_t size, uint32_t seed);

// The parts of a 7z archive: the 32-byte start header, the packed data from
// byte 32, and the header at the end, where the start header says.
struct SevenZipLayout {
    uint64_t headerStart = 0;  // 32 + the start header's offset
    uint64_t headerSize = 0;
};
SevenZipLayout ReadSevenZipLayout(const std::string& archive);
// Recomputes both checksums of the start header after a test changed the header.
void ResealSevenZip(std::string& archive);

// Copies Liberation Sans under the names the display loads into <root>/33685504.
void CopyFonts(const fs::path& root);

// Runs the 7z program in folder: "7z a -bd -y <archive> <args>". True on success.
bool Run7z(const fs::path& folder, const fs::path& archive, const std::string& args);

// Writes a 7z archive with libarchive holding exactly these entries, in this
// order; an entry whose data is null is a folder.
struct ArchiveEntry {
    std::string name;
    std::unique_ptr<std::string> data;
};
ArchiveEntry FileEntry(std::string name, std::string data);
ArchiveEntry FolderEntry(std::string name);
void WriteLibarchive7z(const fs::path& archive, const std::vector<ArchiveEntry>& entries);

// A device environment: root folder, NAND image, captured output and sleeps.
class DeviceTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    fs::path Root() const { return tmp_.path() / "root"; }
    fs::path NandImage() const { return tmp_.path() / "nand.bin"; }
    std::string Log();
    std::vector<uint32_t> Sleeps();
    void ClearLog();
    // Called at every sleep (from the sleeping thread) before it returns.
    void OnSleep(std::function<void(uint32_t)> f) { onSleep_ = std::move(f); }

    TempDir tmp_;
    std::unique_ptr<nand::NandSim> nand_;

private:
    std::mutex mutex_;
    std::string log_;
    std::vector<uint32_t> sleeps_;
    std::function<void(uint32_t)> onSleep_;
};

}  // namespace updater_test
