// The 7z reader over libarchive, which decodes 7z with LZMA, LZMA2 and the
// branch filters. libarchive reads the archive through callbacks on the
// caller's open file, so the archive is never loaded whole. One pass at open
// lists the entries (names, folder flags, attributes); a second handle then
// decodes the entries in order as they are asked for.
#include "updater/platform/sevenzip.h"

#include <archive.h>
#include <archive_entry.h>

#include <locale.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>

#include "updater/platform/ce.h"

namespace sz {

namespace {

// libarchive converts the archive's UTF-16 names to the current locale's
// character set; within our calls that is UTF-8, whatever the process uses.
class Utf8Locale {
public:
    Utf8Locale() {
        static const locale_t utf8 = [] {
            locale_t l = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(0));
            if (!l)
                l = newlocale(LC_CTYPE_MASK, "en_US.UTF-8", static_cast<locale_t>(0));
            return l;
        }();
        if (utf8)
            previous_ = uselocale(utf8);
    }
    ~Utf8Locale() {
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
    std::vector<uint8_t> buffer = std::vector<uint8_t>(64 * 1024);
};

int SourceOpen(archive*, void* data) {
    auto* s = static_cast<Source*>(data);
    s->position = 0;
    return s->file->Seek(0) ? ARCHIVE_OK : ARCHIVE_FATAL;
}

la_ssize_t SourceRead(archive* a, void* data, const void** block) {
    auto* s = static_cast<Source*>(data);
    uint32_t got = 0;
    if (!s->file->Read(s->buffer.data(), static_cast<uint32_t>(s->buffer.size()), &got)) {
        archive_set_error(a, EIO, "read error");
        return -1;
    }
    s->position += got;
    *block = s->buffer.data();
    return static_cast<la_ssize_t>(got);
}

la_int64_t SourceSeek(archive*, void* data, la_int64_t offset, int whence) {
    auto* s = static_cast<Source*>(data);
    int64_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? static_cast<int64_t>(s->position)
                                                               : static_cast<int64_t>(s->size);
    int64_t target = base + offset;
    if (target < 0 || !s->file->Seek(static_cast<uint64_t>(target)))
        return ARCHIVE_FATAL;
    s->position = static_cast<uint64_t>(target);
    return target;
}

la_int64_t SourceSkip(archive* a, void* data, la_int64_t request) {
    auto* s = static_cast<Source*>(data);
    const int64_t room = static_cast<int64_t>(s->size) - static_cast<int64_t>(s->position);
    const int64_t step = std::max<int64_t>(0, std::min<int64_t>(request, room));
    if (SourceSeek(a, data, step, SEEK_CUR) < 0)
        return 0;
    return step;
}

int MapError(archive* a) {
    if (archive_errno(a) == ENOMEM)
        return kErrorMem;
    const char* text = archive_error_string(a);
    if (text) {
        if (std::strstr(text, "CRC"))
            return kErrorCrc;
        if (std::strstr(text, "nsupported") || std::strstr(text, "ncrypt"))
            return kErrorUnsupported;
    }
    return kErrorFail;
}

std::u16string EntryName(archive_entry* e) {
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

    // A handle reading 7z from the source; null (with a result code) on failure.
    archive* Begin(int* result) {
        archive* a = archive_read_new();
        if (!a) {
            *result = kErrorMem;
            return nullptr;
        }
        archive_read_support_format_7zip(a);
        archive_read_set_open_callback(a, SourceOpen);
        archive_read_set_read_callback(a, SourceRead);
        archive_read_set_seek_callback(a, SourceSeek);
        archive_read_set_skip_callback(a, SourceSkip);
        archive_read_set_callback_data(a, &source);
        if (archive_read_open1(a) != ARCHIVE_OK) {
            *result = MapError(a);
            archive_read_free(a);
            return nullptr;
        }
        *result = kOk;
        return a;
    }

    void EndReader() {
        if (reader)
            archive_read_free(reader);
        reader = nullptr;
        next = 0;
    }
};

Archive::Archive() : impl_(std::make_unique<Impl>()) {}

Archive::~Archive() { Close(); }

void Archive::Close() {
    Utf8Locale utf8;
    impl_->EndReader();
    impl_->entries.clear();
    impl_->source.file = nullptr;
}

int Archive::Open(ce::File& file) {
    Close();
    Impl& m = *impl_;
    Utf8Locale utf8;
    m.source.file = &file;
    if (!file.Size(&m.source.size))
        return kErrorFail;
    try {
        int result = kOk;
        archive* a = m.Begin(&result);
        if (!a)
            return result;
        archive_entry* e = nullptr;
        while (true) {
            const int r = archive_read_next_header(a, &e);
            if (r == ARCHIVE_EOF)
                break;
            if (r != ARCHIVE_OK && r != ARCHIVE_WARN) {
                result = MapError(a);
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
        return kErrorMem;
    }
}

uint32_t Archive::NumFiles() const { return static_cast<uint32_t>(impl_->entries.size()); }

bool Archive::IsDir(uint32_t index) const {
    return index < impl_->entries.size() && impl_->entries[index].dir;
}

bool Archive::AttribDefined(uint32_t index) const { return index < impl_->entries.size(); }

uint32_t Archive::Attrib(uint32_t index) const {
    return index < impl_->entries.size() ? impl_->entries[index].attrib : 0;
}

size_t Archive::GetFileNameUtf16(uint32_t index, char16_t* dest) const {
    if (index >= impl_->entries.size())
        return 0;
    const std::u16string& name = impl_->entries[index].name;
    if (dest) {
        std::copy(name.begin(), name.end(), dest);
        dest[name.size()] = 0;
    }
    return name.size() + 1;
}

int Archive::Extract(uint32_t index, OutputCache& cache, size_t* offset, size_t* size) {
    Impl& m = *impl_;
    Utf8Locale utf8;
    *offset = 0;
    *size = 0;
    if (!m.source.file || index >= m.entries.size())
        return kErrorFail;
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
            const int r = archive_read_next_header(m.reader, &e);
            if (r != ARCHIVE_OK && r != ARCHIVE_WARN) {
                const int result = r == ARCHIVE_EOF ? kErrorFail : MapError(m.reader);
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
                const int result = MapError(m.reader);
                m.EndReader();
                cache.Free();
                return result;
            }
            if (cache.buffer.size() + static_cast<size_t>(n) > kMaxEntrySize) {
                m.EndReader();
                cache.Free();
                return kErrorMem;
            }
            cache.buffer.insert(cache.buffer.end(), chunk, chunk + n);
        }
        *size = cache.buffer.size();
        return kOk;
    } catch (const std::bad_alloc&) {
        m.EndReader();
        cache.Free();
        return kErrorMem;
    }
}

}  // namespace sz
