/*
 * Unpacks a 7z archive below the mount point, one file at a time. ExtractUpdateArchive walks the
 * entries in order, decodes each file into a shared output cache and hands the bytes to
 * WriteEntry. That tests the name with IsSafeEntryName before touching the file system, then
 * creates the parent folders and writes the file. One result code carries the first failure out of
 * the loop to be reported; files written before it stay in place.
 */
#include "updater/extract.h"

#include <new>
#include <vector>

#include "updater/platform/sevenzip.h"

namespace updater {

// Checks the name one component at a time. For "a/b.bin" the parts are "a" and "b.bin", and
// finding no second slash ends the walk with true.
bool IsSafeEntryName(std::u16string_view name)
{
    if (name.empty())
        return false;
    size_t start = 0;
    while (true) {
        const size_t slash = name.find(u'/', start);
        const std::u16string_view part = name.substr(
            start, slash == std::u16string_view::npos ? std::u16string_view::npos : slash - start);
        if (part.empty() || part == u"..")
            return false;
        for (char16_t c : part)
            if (c == u'\\' || c == u':' || c == 0)
                return false;
        if (slash == std::u16string_view::npos)
            return true;
        // After a trailing slash the next part is empty and is refused: for "a/" start becomes 2,
        // the length of the name.
        start = slash + 1;
    }
}

namespace {

// Creates the folders of a relative entry name below the mount point, so
// that entries of sub-folders can be written.
void CreateParentFolders(std::u16string_view name)
{
    // Works from the outermost folder inwards, since each needs its parent: "a/b/c.bin" creates
    // "a", then "a/b". The text after the last slash gets no folder.
    for (size_t slash = name.find(u'/'); slash != std::u16string_view::npos;
         slash = name.find(u'/', slash + 1)) {
        std::u16string folder(ce::kMountPoint);
        folder += u'/';
        folder += name.substr(0, slash);
        ce::CreateDirectory(folder);
    }
}

// Writes one entry's bytes to its output file; a result code.
int WriteEntry(const std::u16string& outputPath, const std::u16string& name, const uint8_t* data, size_t size)
{
    // A name that would lead outside the mount point is never opened.
    const bool refused = !IsSafeEntryName(name) || outputPath.size() >= ce::kMaxPath;
    if (!refused) {
        CreateParentFolders(name);
        // The entry replaces the file: one an earlier archive left read-only
        // would otherwise refuse every later update. Its own attributes are
        // set once it is written.
        const uint32_t attributes = ce::GetFileAttributes(outputPath);
        if (attributes != ce::kInvalidAttributes && !(attributes & ce::kAttrDirectory) &&
            (attributes & ce::kAttrReadOnly)) {
            // Only the read-only bit is dropped. If no other bit was set, 0 would remain, and
            // kAttrNormal is passed instead.
            const uint32_t rest = attributes & ~ce::kAttrReadOnly;
            ce::SetFileAttributes(outputPath, rest != 0 ? rest : ce::kAttrNormal);
        }
    }
    ce::File out;
    if (refused || !out.Open(outputPath, ce::File::Mode::CreateAlways)) {
        ce::DebugPrint("  Error: can not open output file %s\r\n", ce::ToUtf8(outputPath).c_str());
        return sz::kErrorFail;
    }
    uint32_t written = 0;
    if (!out.Write(data, static_cast<uint32_t>(size), &written) || written != size) {
        ce::DebugPrint("  Error: can not write output file\r\n");
        return sz::kErrorFail;
    }
    // Closed explicitly so that a failure at this point fails the entry instead of going unnoticed
    // on return.
    if (!out.Close()) {
        ce::DebugPrint("  Error: can not close output file\r\n");
        return sz::kErrorFail;
    }
    return sz::kOk;
}

}  // namespace

bool ExtractUpdateArchive(UpdateStatus& status, const std::u16string& archivePath,
                          std::vector<std::u16string>* written)
{
    ce::File file;
    if (!file.Open(archivePath, ce::File::Mode::ReadExisting)) {
        ce::DebugPrint("  Error: failed to open %s\r\n", ce::ToUtf8(archivePath).c_str());
        return false;
    }
    sz::Archive db;
    int result = db.Open(file);
    if (result == sz::kOk) {
        status.SetProgress(0.0f);
        sz::OutputCache cache;
        std::vector<char16_t> nameBuffer;
        const uint32_t count = db.NumFiles();
        for (uint32_t i = 0; i < count; ++i) {
            if (db.IsDir(i))
                continue;
            const size_t length = db.GetFileNameUtf16(i, nullptr);
            if (length > nameBuffer.size()) {
                try {
                    // The old buffer is released before the larger one is allocated, so the two
                    // are not held together.
                    std::vector<char16_t>().swap(nameBuffer);
                    nameBuffer.resize(length);
                } catch (const std::bad_alloc&) {
                    // result is still kOk from the step before; without this the break would end
                    // in success.
                    result = sz::kErrorMem;
                    break;
                }
            }
            db.GetFileNameUtf16(i, nameBuffer.data());
            // The string ends at the first zero unit, not at the buffer's end, which may hold the
            // tail of a longer earlier name.
            const std::u16string name(nameBuffer.data());

            const std::u16string step = u"Unpacking " + name;
            status.SetStepText(step);
            ce::DebugPrint("  %s\r\n", ce::ToUtf8(step).c_str());

            size_t offset = 0, size = 0;
            result = db.Extract(i, cache, &offset, &size);
            if (result != sz::kOk)
                break;

            std::u16string outputPath(ce::kMountPoint);
            outputPath += u'/';
            outputPath += name;
            // The entry is the size bytes at offset inside the cache, written out before the next
            // Extract call uses the cache again.
            result = WriteEntry(outputPath, name, cache.buffer.data() + offset, size);
            if (result != sz::kOk)
                break;
            if (written)
                written->push_back(outputPath);
            if (db.AttribDefined(i))
                ce::SetFileAttributes(outputPath, db.Attrib(i));

            // count includes directories: of 4 entries, the file at index 1 shows 50.
            status.SetProgress(static_cast<float>(i + 1) / static_cast<float>(count) * 100.0f);
            ce::Sleep(500);
        }
        cache.Free();
    }
    switch (result) {
    case sz::kOk: break;
    case sz::kErrorUnsupported: ce::DebugPrint("  Error: doesn't support this archive\r\n"); break;
    case sz::kErrorMem: ce::DebugPrint("  Error: can not allocate memory\r\n"); break;
    case sz::kErrorCrc: ce::DebugPrint("  Error: CRC error\r\n"); break;
    // A kErrorFail from WriteEntry also lands here, after the more specific line printed there.
    default: ce::DebugPrint("  Error: decompressor error %i\r\n", result); break;
    }
    // What the decoder found, for whoever reads the log; empty after a file error.
    if (result != sz::kOk && !db.ErrorDetail().empty())
        ce::DebugPrint("  Detail: %s\r\n", db.ErrorDetail().c_str());
    db.Close();
    file.Close();
    return result == sz::kOk;
}

}  // namespace updater
