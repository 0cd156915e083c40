#include "preset/presetfile.h"

#include "preset/presetbytes.h"
#include "preset/presetconvert.h"
#include "preset/presetformat.h"
#include "gum/utils.h"
#include "platform/savefile.h"

#include <wx/ffile.h>
#include <wx/filefn.h>
#include <wx/log.h>

#include <zlib.h>

#include <algorithm>
#include <array>
#include <functional>
#include <vector>

namespace {

constexpr std::uint32_t kFirstNewerFormat = 10;
constexpr std::size_t kContainerHeaderBytes = 12;
// What a stream may still hold after the image bytes before the file is taken
// as damaged; the program's own files hold nothing there.
constexpr std::size_t kMaxTrailingBytes = 64 * 1024;

// Inflates a zlib or gzip stream (the wrapper is detected from its header)
// pulled from a source in chunks, so that no more than the expected image is
// ever held in memory whatever the file holds.
class Inflater {
public:
    enum class Result {
        Ok,
        Ended,      // the stream ended properly before the bytes asked for
        Truncated,  // the input ran out in the middle of the stream
        Corrupt,    // not a zlib or gzip stream, or its data or checksum is wrong
        IoError,
    };
    // Reads up to `capacity` bytes into the buffer; returns the count, 0 at the
    // end. Sets ioError when the underlying read failed.
    using Source = std::function<std::size_t(std::uint8_t* buffer, std::size_t capacity, bool& ioError)>;

    explicit Inflater(Source source) : source_(std::move(source))
    {
        ready_ = inflateInit2(&z_, 15 + 32) == Z_OK;
    }
    ~Inflater()
    {
        if (ready_)
            inflateEnd(&z_);
    }
    Inflater(const Inflater&) = delete;
    Inflater& operator=(const Inflater&) = delete;

    // Fills exactly n bytes.
    Result Read(std::uint8_t* out, std::size_t n)
    {
        if (!ready_)
            return Result::Corrupt;
        std::size_t done = 0;
        while (done < n) {
            if (ended_)
                return Result::Ended;
            if (!Refill())
                return Result::IoError;
            const std::size_t chunk = std::min<std::size_t>(n - done, 1u << 30);
            z_.next_out = out + done;
            z_.avail_out = static_cast<uInt>(chunk);
            const int rc = inflate(&z_, Z_NO_FLUSH);
            done += chunk - z_.avail_out;
            if (rc == Z_STREAM_END) {
                ended_ = true;
            } else if (rc == Z_BUF_ERROR) {
                // No progress was possible: the input has run out.
                if (eof_ && z_.avail_in == 0)
                    return Result::Truncated;
            } else if (rc != Z_OK) {
                return Result::Corrupt;
            }
        }
        return Result::Ok;
    }

    // Inflates what is left of the stream, which must end properly and hold
    // at most kMaxTrailingBytes more.
    Result Finish()
    {
        std::array<std::uint8_t, 4096> scratch{};
        std::size_t trailing = 0;
        while (!ended_) {
            if (trailing > kMaxTrailingBytes)
                return Result::Corrupt;
            const std::size_t before = z_.total_out;
            const Result r = ReadSome(scratch.data(), scratch.size());
            if (r != Result::Ok)
                return r;
            trailing += z_.total_out - before;
        }
        return Result::Ok;
    }

    // Whether any input has been taken in: an empty file is no stream at all.
    bool SawInput() const { return z_.total_in > 0; }

private:
    // Takes in the next input from the source when the last is used up and
    // the source has not ended; false on an input error.
    bool Refill()
    {
        if (z_.avail_in != 0 || eof_)
            return true;
        bool ioError = false;
        const std::size_t got = source_(input_.data(), input_.size(), ioError);
        if (ioError)
            return false;
        if (got == 0)
            eof_ = true;
        z_.next_in = input_.data();
        z_.avail_in = static_cast<uInt>(got);
        return true;
    }

    // Like Read, but content shorter than n is fine when the stream ends.
    Result ReadSome(std::uint8_t* out, std::size_t n)
    {
        if (!Refill())
            return Result::IoError;
        z_.next_out = out;
        z_.avail_out = static_cast<uInt>(n);
        const int rc = inflate(&z_, Z_NO_FLUSH);
        if (rc == Z_STREAM_END) {
            ended_ = true;
            return Result::Ok;
        }
        if (rc == Z_BUF_ERROR)
            return eof_ && z_.avail_in == 0 ? Result::Truncated : Result::Ok;
        return rc == Z_OK ? Result::Ok : Result::Corrupt;
    }

    Source source_;
    z_stream z_{};
    std::array<std::uint8_t, 16384> input_{};
    bool ready_ = false;
    bool eof_ = false;
    bool ended_ = false;
};

// The number of image bytes a file of this format and model must hold: the
// packed image for format 9; for the older formats what their decoder reads
// and the CRC byte, with room for one padding byte before it.
bool ImageSizeFits(std::uint32_t size, std::uint32_t format, int model)
{
    if (format == kPresetFormatWritten)
        return size == PresetImageSize(model);
    const std::size_t needed = PresetFormatByteCount(format, model) + 1;
    return size >= needed && size <= needed + 1;
}

PresetFileReadResult Parse(Inflater& inflater)
{
    PresetFileReadResult result;
    auto fail = [&result](PresetFileStatus status) {
        result.status = status;
        result.data.bytes.clear();
        return std::move(result);
    };
    auto failRead = [&fail](Inflater::Result r, PresetFileStatus otherwise) {
        return fail(r == Inflater::Result::IoError ? PresetFileStatus::ReadFailed : otherwise);
    };

    std::array<std::uint8_t, kContainerHeaderBytes> header{};
    Inflater::Result r = inflater.Read(header.data(), 8);
    if (r == Inflater::Result::Truncated && inflater.SawInput())
        return fail(PresetFileStatus::Damaged);
    if (r != Inflater::Result::Ok)
        return failRead(r, PresetFileStatus::NotPresetFile);
    PresetReader fields(header);
    const std::uint32_t magic = fields.U32();
    const std::uint32_t version = fields.U32();
    result.data.format = version & 0xFFFF;
    result.data.model = static_cast<std::int32_t>(version >> 16);

    // A newer program may have changed anything, the magic included.
    if (result.data.format >= kFirstNewerFormat)
        return fail(PresetFileStatus::NewerVersion);
    if (magic != kPresetFileMagic)
        return fail(PresetFileStatus::NotPresetFile);

    r = inflater.Read(header.data() + 8, 4);
    if (r != Inflater::Result::Ok)
        return failRead(r, PresetFileStatus::Damaged);
    const std::uint32_t size = fields.U32();

    if (result.data.format == 0 || PresetImageSize(result.data.model) == 0)
        return fail(PresetFileStatus::UnknownFormat);
    // Checked before anything is allocated: the size comes from the file.
    if (!ImageSizeFits(size, result.data.format, result.data.model))
        return fail(PresetFileStatus::SizeMismatch);

    result.data.bytes.assign(size, 0);
    r = inflater.Read(result.data.bytes.data(), size);
    if (r != Inflater::Result::Ok)
        return failRead(r, PresetFileStatus::Damaged);
    r = inflater.Finish();
    if (r != Inflater::Result::Ok)
        return failRead(r, PresetFileStatus::Damaged);
    if (Crc8(result.data.bytes.data(), result.data.bytes.size()) != 0)
        return fail(PresetFileStatus::Damaged);

    result.status = PresetFileStatus::Ok;
    return result;
}

// Writes the bytes to a file next to the one path names and moves it over
// that file once it has been written, flushed and closed without error. A
// symbolic link at path is written through: its target gets the new
// content and the link stays. A file marked read-only, or one the user may
// not write, is left alone.
bool WriteFileReplacing(const wxString& path, std::span<const std::uint8_t> bytes)
{
    wxLogNull quiet;  // failures are reported to the caller, who tells the user
    wxString target;
    if (!platform::ResolveSaveTarget(path, target) || platform::IsWriteProtected(target))
        return false;
    const bool replacing = wxFileExists(target);
    const wxString temp = target + ".tmp";
    wxFFile file;
    if (!file.Open(temp, "wb"))
        return false;
    bool ok = file.Write(bytes.data(), bytes.size()) == bytes.size();
    ok = file.Flush() && ok;
    ok = file.Close() && ok;
    // The new content keeps who may read and write the file it replaces.
    if (ok && replacing)
        ok = platform::CopyFilePermissions(target, temp);
    if (ok)
        ok = wxRenameFile(temp, target, true);
    if (!ok)
        wxRemoveFile(temp);
    return ok;
}

}  // namespace

PresetFileReadResult ParsePresetFile(std::span<const std::uint8_t> fileBytes)
{
    std::size_t offset = 0;
    Inflater inflater([&](std::uint8_t* buffer, std::size_t capacity, bool&) {
        const std::size_t n = std::min(capacity, fileBytes.size() - offset);
        std::copy_n(fileBytes.data() + offset, n, buffer);
        offset += n;
        return n;
    });
    return Parse(inflater);
}

PresetFileReadResult ReadPresetFile(const wxString& path)
{
    wxFFile file;
    {
        wxLogNull quiet;  // the caller shows its own message
        if (!file.Open(path, "rb"))
            return {PresetFileStatus::OpenFailed, {}};
    }
    Inflater inflater([&](std::uint8_t* buffer, std::size_t capacity, bool& ioError) {
        wxLogNull quiet;
        const std::size_t n = file.Read(buffer, capacity);
        if (n < capacity && file.Error())
            ioError = true;
        return n;
    });
    return Parse(inflater);
}

PresetFileMessage MessageForPresetFileStatus(PresetFileStatus status)
{
    using Icon = PresetFileUi::Icon;
    const wxString error = "Error", info = "Info";
    switch (status) {
    case PresetFileStatus::Ok: return {wxString(), wxString(), Icon::Information};
    case PresetFileStatus::OpenFailed: return {"  Error opening the preset file.", error, Icon::Error};
    case PresetFileStatus::NewerVersion:
        return {"This preset file is created with a newer version\nof Sorvani-Desk.\n\n"
                "Please update your Sorvani-Desk.",
                info, Icon::Information};
    case PresetFileStatus::NotPresetFile:
        return {wxString::FromUTF8("  Not a valid Sorvani-K\xC2\xB2 preset file."), info, Icon::Information};
    case PresetFileStatus::UnknownFormat:
        return {"  Unknown preset format or amplifier model, unable to open the preset.", error, Icon::Error};
    case PresetFileStatus::SizeMismatch:
        return {"  The preset does not fit its amplifier model, unable to open the preset.", error,
                Icon::Error};
    case PresetFileStatus::ReadFailed: return {"  Error reading the preset file.", error, Icon::Error};
    case PresetFileStatus::Damaged:
        return {"  File has been damaged, unable to open the preset.", error, Icon::Error};
    }
    return {"  Error reading the preset file.", error, Icon::Error};
}

PresetFileData OpenPresetFile(PresetFileUi& ui, wxString& chosenPath)
{
    wxString path;
    if (!ui.ChooseFileToOpen(path))
        return {};
    chosenPath = path;
    PresetFileReadResult result = ReadPresetFile(path);
    if (result.status != PresetFileStatus::Ok) {
        const PresetFileMessage m = MessageForPresetFileStatus(result.status);
        ui.ShowMessage(m.text, m.caption, m.icon);
    }
    return std::move(result.data);
}

bool WritePresetFile(const PresetFileData& data, const wxString& path)
{
    if (data.empty() || data.model < 0 || data.model > 0xFFFF || data.format > 0xFFFF)
        return false;

    std::vector<std::uint8_t> content(kContainerHeaderBytes + data.bytes.size());
    PresetWriter header(std::span<std::uint8_t>(content).first(kContainerHeaderBytes));
    header.U32(kPresetFileMagic);
    header.U32(static_cast<std::uint32_t>(data.model) << 16 | data.format);
    header.U32(data.size());
    std::copy(data.bytes.begin(), data.bytes.end(), content.begin() + kContainerHeaderBytes);

    uLongf packedSize = compressBound(static_cast<uLong>(content.size()));
    std::vector<std::uint8_t> packed(packedSize);
    if (compress2(packed.data(), &packedSize, content.data(), static_cast<uLong>(content.size()), 9) != Z_OK)
        return false;
    packed.resize(packedSize);
    return WriteFileReplacing(path, packed);
}

bool WriteRawPresetFile(const PresetFileData& data, const wxString& path)
{
    if (data.empty())
        return false;
    return WriteFileReplacing(path, data.bytes);
}
