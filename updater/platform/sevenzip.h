#pragma once
// The 7z archive reader Updater uses, with the result codes and UTF-16 entry
// names of the LZMA SDK's decoder: an archive database opened from a file,
// entries listed in archive order with their folder flag and attributes, and
// an extract operation that decodes one entry into an output cache that is
// kept between calls.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace ce {
class File;
}

namespace sz {

// Result codes, the LZMA SDK's numbers. Damaged archive contents (a checksum
// that does not match, compressed data that does not decode, an archive cut
// short) are all kErrorCrc; a header that cannot be read although its
// checksum is right is kErrorArchive.
inline constexpr int kOk = 0;
inline constexpr int kErrorMem = 2;
inline constexpr int kErrorCrc = 3;
inline constexpr int kErrorUnsupported = 4;
inline constexpr int kErrorFail = 11;  // reading the archive file failed, or a caller's error
inline constexpr int kErrorArchive = 16;
inline constexpr int kErrorNoArchive = 17;  // not a 7z archive

// No entry may decode to more than this (the whole flash holds no more).
inline constexpr uint64_t kMaxEntrySize = uint64_t(256) << 20;

// The decoded bytes of the last extracted entry, kept by the caller between
// calls and freed at the end.
struct OutputCache {
    uint32_t blockIndex = 0xFFFFFFFFu;
    std::vector<uint8_t> buffer;
    void Free()
    {
        blockIndex = 0xFFFFFFFFu;
        std::vector<uint8_t>().swap(buffer);
    }
};

class Archive {
public:
    Archive();
    ~Archive();
    Archive(const Archive&) = delete;
    Archive& operator=(const Archive&) = delete;

    // Reads the archive database from an open file, which must stay open
    // until the archive is closed. Result code.
    int Open(ce::File& file);
    void Close();

    uint32_t NumFiles() const;
    bool IsDir(uint32_t index) const;
    bool AttribDefined(uint32_t index) const;
    uint32_t Attrib(uint32_t index) const;
    // Copies the entry's UTF-16 name with a terminating zero into dest (when
    // not null) and returns its length in units, the zero included.
    size_t GetFileNameUtf16(uint32_t index, char16_t* dest) const;

    // Decodes entry index into the cache; its bytes are then
    // cache.buffer[*offset .. *offset + *size). Result code.
    int Extract(uint32_t index, OutputCache& cache, size_t* offset, size_t* size);

    // What the last failing Open or Extract found, in words (the decoder's
    // own text where it gave one); empty after a success.
    const std::string& ErrorDetail() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace sz
