// The 7z reader over libarchive, which decodes 7z with LZMA, LZMA2 and the
// branch filters. libarchive reads the archive through callbacks on the
// caller's open file, so the archive is never loaded whole. One pass at open
// lists the entries (names, folder flags, attributes); a second handle then
// decodes the entries in order as they are asked for.
//
// libarchive's failures carry a text but no kind. The kind comes from where
// they happen: the archive's signature header is checked here first (the
// signature, both checksums and that the file holds the whole header), so a
// header that libarchive then fails to read is unreadable (kErrorArchive),
// and a failure while decoding an entry is damaged data (kErrorCrc). The
// text goes into the error detail.
#include "updater/platform/sevenzip.h"

#include <archive.h>
#include <archive_entry.h>
#include <zlib.h>

#include <locale.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <new>

#include "updater/platform/ce.h"

namespace sz {

namespace {

// libarchive converts the archive's UTF-16 names to the current locale's
// character set; within our calls that is UTF-8, whatever the process uses.
class Utf8Locale {
public:
    Utf8Locale()
    {
        static const locale_t utf8 = [] {
            locale_t l = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(0));
            if (!l)
                l = newlocale(LC_CTYPE_MASK, "en_US.UTF-8", static_cast<locale_t>(0));
            return l;
        }();
        if (utf8)
            previous_ = uselocale(utf8);
    }
    ~Utf8Locale()
    {
        if (previous_)
            uselocale(previous_);
    }
    Utf8Locale(const Utf8Locale&) = delete;
    Utf8Locale& operator=(const Utf8Locale&) = delete;

private:
    locale_t previous_ = static_cast<locale_t>(0);
};

struct Entry {
    std::u16string name;
    bool dir = false;
    bool encrypted = false;
    uint32_t attrib = 0;
};

// libarchive's view of the open file.
struct Source {
    ce::File* file = nullptr;
    uint64_t position = 0;
    uint64_t size = 0;
    bool readFailed = false;  // the file itself could not be read
    std::vector<uint8_t> buffer = std::vector<uint8_t>(64 * 1024);
};

int SourceOpen(archive*, void* data)
{
    auto* s = static_cast<Source*>(data);
    s->position = 0;
    return s->file->Seek(0) ? ARCHIVE_OK : ARCHIVE_FATAL;
}

la_ssize_t SourceRead(archive* a, void* data, const void** block)
{
    auto* s = static_cast<Source*>(data);
    uint32_t got = 0;
    if (!s->file->Read(s->buffer.data(), static_cast<uint32_t>(s->buffer.size()), &got)) {
        s->readFailed = true;
        archive_set_error(a, EIO, "read error");
        return -1;
    }
    s->position += got;
    *block = s->buffer.data();
    return static_cast<la_ssize_t>(got);
}

la_int64_t SourceSeek(archive*, void* data, la_int64_t offset, int whence)
{
    auto* s = static_cast<Source*>(data);
    int64_t base = whence == SEEK_SET   ? 0
                   : whence == SEEK_CUR ? static_cast<int64_t>(s->position)
                                        : static_cast<int64_t>(s->size);
    int64_t target = base + offset;
    if (target < 0 || !s->file->Seek(static_cast<uint64_t>(target)))
        return ARCHIVE_FATAL;
    s->position = static_cast<uint64_t>(target);
    return target;
}

la_int64_t SourceSkip(archive* a, void* data, la_int64_t request)
{
    auto* s = static_cast<Source*>(data);
    const int64_t room = static_cast<int64_t>(s->size) - static_cast<int64_t>(s->position);
    const int64_t step = std::max<int64_t>(0, std::min<int64_t>(request, room));
    if (SourceSeek(a, data, step, SEEK_CUR) < 0)
        return 0;
    return step;
}

std::string Format(const char* format, unsigned long long a, unsigned long long b)
{
    char text[160];
    std::snprintf(text, sizeof text, format, a, b);
    return text;
}

uint64_t GetU64(const uint8_t* p)
{
    uint64_t v = 0;
    for (int i = 7; i >= 0; --i)
        v = v << 8 | p[i];
    return v;
}

uint32_t GetU32(const uint8_t* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// Checks the 32-byte signature header at the start of a 7z archive and the
// header it points to (read in pieces, never whole). A result code.
int CheckSignatureHeader(ce::File& file, uint64_t size, std::string& detail)
{
    static const uint8_t kSignature[6] = {'7', 'z', 0xBC, 0xAF, 0x27, 0x1C};
    constexpr uint64_t kStartHeaderSize = 32;
    uint8_t start[kStartHeaderSize];
    uint32_t got = 0;
    if (!file.Seek(0) || !file.Read(start, sizeof start, &got)) {
        detail = "reading the archive file failed";
        return kErrorFail;
    }
    if (got < sizeof start || std::memcmp(start, kSignature, sizeof kSignature) != 0) {
        detail = "not a 7z archive";
        return kErrorNoArchive;
    }
    if (static_cast<uint32_t>(crc32(0, start + 12, 20)) != GetU32(start + 8)) {
        detail = "the start header's checksum does not match";
        return kErrorCrc;
    }
    const uint64_t headerOffset = GetU64(start + 12);
    const uint64_t headerSize = GetU64(start + 20);
    const uint32_t headerCrc = GetU32(start + 28);
    if (headerSize == 0)
        return kOk;  // an archive without entries
    const uint64_t room = size - kStartHeaderSize;
    if (headerOffset > room || headerSize > room - headerOffset) {
        auto add = [](uint64_t a, uint64_t b) { return a > UINT64_MAX - b ? UINT64_MAX : a + b; };
        detail =
            Format("the archive is cut short: it holds %llu bytes, its header ends at byte %llu",
                   static_cast<unsigned long long>(size),
                   static_cast<unsigned long long>(add(add(kStartHeaderSize, headerOffset), headerSize)));
        return kErrorCrc;
    }
    if (!file.Seek(kStartHeaderSize + headerOffset)) {
        detail = "reading the archive file failed";
        return kErrorFail;
    }
    uLong crc = crc32(0, Z_NULL, 0);
    uint8_t chunk[16 * 1024];
    for (uint64_t left = headerSize; left > 0;) {
        const uint32_t want = static_cast<uint32_t>(std::min<uint64_t>(left, sizeof chunk));
        if (!file.Read(chunk, want, &got) || got != want) {
            detail = "reading the archive file failed";
            return kErrorFail;
        }
        crc = crc32(crc, chunk, want);
        left -= want;
    }
    if (static_cast<uint32_t>(crc) != headerCrc) {
        detail = "the header's checksum does not match";
        return kErrorCrc;
    }
    return kOk;
}

// Where a libarchive call failed: reading the archive's header, or decoding
// an entry's data.
enum class Stage { kHeader, kData };

// The result code of a failed libarchive call, with its detail.
int MapError(archive* a, const Source& source, Stage stage, const std::u16string& entry, std::string& detail)
{
    const char* text = archive_error_string(a);
    const std::string reason = text ? text : "no reason given";
    detail = stage == Stage::kHeader ? "header: " + reason : ce::ToUtf8(entry) + ": " + reason;
    if (source.readFailed) {
        detail = "reading the archive file failed";
        return kErrorFail;
    }
    if (archive_errno(a) == ENOMEM)
        return kErrorMem;
    if (reason.find("nsupported") != std::string::npos || reason.find("ncrypt") != std::string::npos ||
        reason.find("codec") != std::string::npos)
        return kErrorUnsupported;
    return stage == Stage::kHeader ? kErrorArchive : kErrorCrc;
}

std::u16string EntryName(archive_entry* e)
{
    if (const char* utf8 = archive_entry_pathname_utf8(e))
        return ce::FromUtf8(utf8);
    if (const char* raw = archive_entry_pathname(e))
        return ce::FromUtf8(raw);
    return std::u16string();
}

}  // namespace

struct Archive::Impl {
    Source source;
    std::vector<Entry> entries;
    archive* reader = nullptr;  // the decoding handle, positioned after entry next - 1
    uint32_t next = 0;
    std::string detail;

    // A handle reading 7z from the source; null (with a result code) on failure.
    archive* Begin(int* result)
    {
        archive* a = archive_read_new();
        if (!a) {
            *result = kErrorMem;
            detail = "out of memory";
            return nullptr;
        }
        archive_read_support_format_7zip(a);
        archive_read_set_open_callback(a, SourceOpen);
        archive_read_set_read_callback(a, SourceRead);
        archive_read_set_seek_callback(a, SourceSeek);
        archive_read_set_skip_callback(a, SourceSkip);
        archive_read_set_callback_data(a, &source);
        if (archive_read_open1(a) != ARCHIVE_OK) {
            *result = MapError(a, source, Stage::kHeader, std::u16string(), detail);
            archive_read_free(a);
            return nullptr;
        }
        *result = kOk;
        return a;
    }

    void EndReader()
    {
        if (reader)
            archive_read_free(reader);
        reader = nullptr;
        next = 0;
    }
};

Archive::Archive() : impl_(std::make_unique<Impl>()) {}

Archive::~Archive()
{
    Close();
}

void Archive::Close()
{
    Utf8Locale utf8;
    impl_->EndReader();
    impl_->entries.clear();
    impl_->source.file = nullptr;
    impl_->source.readFailed = false;
}

const std::string& Archive::ErrorDetail() const
{
    return impl_->detail;
}

int Archive::Open(ce::File& file)
{
    Close();
    Impl& m = *impl_;
    Utf8Locale utf8;
    m.detail.clear();
    m.source.file = &file;
    if (!file.Size(&m.source.size)) {
        m.detail = "reading the archive file failed";
        return kErrorFail;
    }
    try {
        int result = CheckSignatureHeader(file, m.source.size, m.detail);
        if (result != kOk)
            return result;
        archive* a = m.Begin(&result);
        if (!a)
            return result;
        archive_entry* e = nullptr;
        while (true) {
            const int r = archive_read_next_header(a, &e);
            if (r == ARCHIVE_EOF)
                break;
            if (r != ARCHIVE_OK && r != ARCHIVE_WARN) {
                result = MapError(a, m.source, Stage::kHeader, std::u16string(), m.detail);
                m.entries.clear();
                break;
            }
            Entry entry;
            entry.name = EntryName(e);
            entry.dir = archive_entry_filetype(e) == AE_IFDIR;
            entry.encrypted = archive_entry_is_encrypted(e) != 0;
            const mode_t mode = archive_entry_mode(e);
            entry.attrib = entry.dir ? ce::kAttrDirectory : ce::kAttrArchive;
            if ((mode & 0222) == 0)
                entry.attrib |= ce::kAttrReadOnly;
            m.entries.push_back(std::move(entry));
        }
        archive_read_free(a);
        return result;
    } catch (const std::bad_alloc&) {
        m.entries.clear();
        m.detail = "out of memory";
        return kErrorMem;
    }
}

uint32_t Archive::NumFiles() const
{
    return static_cast<uint32_t>(impl_->entries.size());
}

bool Archive::IsDir(uint32_t index) const
{
    return index < impl_->entries.size() && impl_->entries[index].dir;
}

bool Archive::AttribDefined(uint32_t index) const
{
    return index < impl_->entries.size();
}

uint32_t Archive::Attrib(uint32_t index) const
{
    return index < impl_->entries.size() ? impl_->entries[index].attrib : 0;
}

size_t Archive::GetFileNameUtf16(uint32_t index, char16_t* dest) const
{
    if (index >= impl_->entries.size())
        return 0;
    const std::u16string& name = impl_->entries[index].name;
    if (dest) {
        std::copy(name.begin(), name.end(), dest);
        dest[name.size()] = 0;
    }
    return name.size() + 1;
}

int Archive::Extract(uint32_t index, OutputCache& cache, size_t* offset, size_t* size)
{
    Impl& m = *impl_;
    Utf8Locale utf8;
    *offset = 0;
    *size = 0;
    m.detail.clear();
    if (!m.source.file || index >= m.entries.size()) {
        m.detail = "no such entry";
        return kErrorFail;
    }
    const std::u16string& name = m.entries[index].name;
    try {
        if (m.reader && index < m.next)
            m.EndReader();  // going back: decode from the start again
        if (!m.reader) {
            int result = kOk;
            m.reader = m.Begin(&result);
            if (!m.reader)
                return result;
        }
        archive_entry* e = nullptr;
        while (m.next <= index) {
            // Reaching an entry of a solid block decodes the entries before it.
            const int r = archive_read_next_header(m.reader, &e);
            if (r != ARCHIVE_OK && r != ARCHIVE_WARN) {
                int result = kErrorFail;
                if (r == ARCHIVE_EOF)
                    m.detail = "the archive ended before " + ce::ToUtf8(name);
                else
                    result = MapError(m.reader, m.source, Stage::kData, name, m.detail);
                m.EndReader();
                return result;
            }
            ++m.next;
        }
        cache.buffer.clear();
        cache.blockIndex = index;
        if (m.entries[index].dir)
            return kOk;
        if (m.entries[index].encrypted) {
            m.detail = ce::ToUtf8(name) + ": encrypted";
            m.EndReader();
            return kErrorUnsupported;
        }
        // The declared size only guides the first allocation, within the bound.
        const la_int64_t declared = archive_entry_size_is_set(e) ? archive_entry_size(e) : 0;
        if (declared > 0)
            cache.buffer.reserve(static_cast<size_t>(std::min<uint64_t>(declared, 64u << 20)));
        uint8_t chunk[64 * 1024];
        while (true) {
            const la_ssize_t n = archive_read_data(m.reader, chunk, sizeof chunk);
            if (n == 0)
                break;
            if (n < 0) {
                const int result = MapError(m.reader, m.source, Stage::kData, name, m.detail);
                m.EndReader();
                cache.Free();
                return result;
            }
            if (cache.buffer.size() + static_cast<size_t>(n) > kMaxEntrySize) {
                m.detail = ce::ToUtf8(name) + ": larger than the whole flash";
                m.EndReader();
                cache.Free();
                return kErrorMem;
            }
            cache.buffer.insert(cache.buffer.end(), chunk, chunk + n);
        }
        *size = cache.buffer.size();
        return kOk;
    } catch (const std::bad_alloc&) {
        m.detail = ce::ToUtf8(name) + ": out of memory";
        m.EndReader();
        cache.Free();
        return kErrorMem;
    }
}

}  // namespace sz
