// The firmware package "firmware.svf": a zip archive that holds the package
// version ("info"), the update procedure ("procedure.html"), the files every
// amplifier model receives ("common"), one folder per model with the model's
// own files and executable, and one folder per model with its factory
// presets. The whole package is read into memory; a firmware update sends a
// model's job from it.
//
// A package that cannot be read completely (damaged or truncated archive,
// short entry, entry beyond the size limits) or that holds an entry whose
// name is not a plain file name is refused as a whole: nothing of it is kept
// and the error text says why.
#pragma once

#include <wx/string.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <span>
#include <vector>

class wxInputStream;

inline constexpr int kFirmwareModelCount = 6;
inline constexpr std::uint32_t kNoFirmwareVersion = 0xFFFFFFFF;
// Files are sent in chunks of this many bytes.
inline constexpr std::uint32_t kFirmwareChunkBytes = 1024;
// Bounds on what a package may declare, checked before anything is read:
// no real package comes near them.
inline constexpr std::uint64_t kFirmwareMaxEntryBytes = 256ull << 20;
inline constexpr std::uint64_t kFirmwareMaxPackageBytes = 1ull << 30;

// One file to send, shared by pointer between the package's lists, its jobs
// and the updaters, never copied.
struct FirmwareFile {
    wxString name;  // plain file name, without any folder
    std::vector<std::uint8_t> data;

    std::uint32_t size() const { return static_cast<std::uint32_t>(data.size()); }
};
using FirmwareFilePtr = std::shared_ptr<const FirmwareFile>;

// The create and chunk requests a file of this size needs: one create, and
// one chunk per started 1024 bytes (none for an empty file).
int FirmwarePacketCount(std::uint32_t size);

// What one update of one model sends: generated files (presets backed up
// during the update) first, in the order they were added, then the package
// files in job order.
struct FirmwareJob {
    int fileCount = 0;
    int generatedCount = 0;
    std::int64_t totalBytes = 0;
    int packetCount = 0;
    std::vector<FirmwareFilePtr> files;
    std::vector<FirmwareFilePtr> generatedFiles;

    void AddFile(FirmwareFilePtr file);
    void AddGeneratedFile(FirmwareFilePtr file);
    // File number i of the send order (0 to fileCount - 1); null outside.
    const FirmwareFile* FileInSendOrder(int i) const;
    bool empty() const { return fileCount == 0; }
};

// Folder table of the archive.
struct FirmwareFolder {
    const char* folder;
    int model;               // -1: every model ("common")
    const char* executable;  // model executable that marks the model as supported, or null
    bool factoryPresets;
};
std::span<const FirmwareFolder> FirmwareFolders();

// The preset slot (category << 16 | preset) a factory preset file names, as
// in "Preset_00010002.dat"; false unless the category and the preset are
// both 0 to 9.
bool FactoryPresetSlot(const wxString& fileName, std::uint32_t& slot);

// Whether an archive entry's path (folders separated by "/") is made of
// plain names only: no empty component, no "." or "..", no backslash, colon
// or control character. Directory entries are checked without their final
// slash.
bool IsPlainEntryPath(const wxString& internalName);

// The version word as the four bytes in decimal joined by dots.
wxString FormatFirmwareVersion(std::uint32_t version);

class FirmwarePackage {
public:
    // Opens a fresh stream over the whole archive; null when it cannot.
    using StreamSource = std::function<std::unique_ptr<wxInputStream>()>;

    FirmwarePackage() = default;
    FirmwarePackage(const FirmwarePackage&) = delete;
    FirmwarePackage& operator=(const FirmwarePackage&) = delete;

    // Reads the package file. True when it exists, can be read completely,
    // holds only plain entry names and a valid "info". On false the package
    // stays empty (`version` kNoFirmwareVersion) and ErrorMessage says why.
    bool Load(const wxString& path);
    // The same for a package held in memory.
    bool LoadFromBytes(std::span<const std::uint8_t> bytes);
    // Reads only "info" and "procedure.html" (Load calls it first).
    bool ReadInfo(const wxString& path);

    // Why the last Load or ReadInfo failed; empty after a success.
    const wxString& ErrorMessage() const { return error_; }

    std::array<bool, kFirmwareModelCount> modelSupported{};
    int infoFormat = 0;
    std::uint32_t version = kNoFirmwareVersion;
    wxString procedure;
    std::vector<std::uint8_t> infoData;
    std::deque<FirmwareFilePtr> commonFiles;
    std::array<std::deque<FirmwareFilePtr>, kFirmwareModelCount> modelFiles;
    std::array<FirmwareJob, kFirmwareModelCount> jobs;
    std::array<int, kFirmwareModelCount> presetCount{};
    std::array<std::int64_t, kFirmwareModelCount> presetBytes{};
    std::array<int, kFirmwareModelCount> presetPackets{};
    std::array<std::vector<FirmwareFilePtr>, kFirmwareModelCount> presetFiles;

private:
    bool ReadInfoFrom(const StreamSource& open);
    bool LoadFrom(const StreamSource& open);
    bool ReadContents(const StreamSource& open);
    bool Fail(const wxString& message);
    void Clear();

    wxString error_;
};
