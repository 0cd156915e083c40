/*
 * Turns a firmware zip archive into in-memory file lists and one send job per supported model.
 * Loading makes two passes, each over a freshly opened stream: the first clears the object, checks
 * the entry names and parses the version, the second reads the folder files and sorts them by the
 * folder table. The first must come before the second, which only appends to the lists. File data
 * is held by shared pointers, so the lists and jobs refer to the same bytes. Failures inside
 * either pass go through one function that empties the package and sets the error text.
 */
#include "preset/firmwarepackage.h"

#include "gum/utils.h"

#include <wx/convauto.h>
#include <wx/filefn.h>
#include <wx/log.h>
#include <wx/mstream.h>
#include <wx/strconv.h>
#include <wx/wfstream.h>
#include <wx/zipstrm.h>

#include <algorithm>
#include <string>

namespace {

// The model number indexes the per-model arrays directly, so it must stay below
// kFirmwareModelCount. Only a row with neither an executable nor the preset flag may use -1,
// because both of those index an array without testing for it.
constexpr FirmwareFolder kFolders[] = {
    {"common", -1, nullptr, false},          {"sk26", 0, "SorvaniK26.exe", false},
    {"sk48", 1, "SorvaniK48.exe", false},    {"sm48", 2, "SorvaniM48.exe", false},
    {"sk348", 3, "SorvaniK3_48.exe", false}, {"sn10", 4, "SorvaniT10.exe", false},
    {"w44", 5, "PellanW44.exe", false},      {"presets26", 0, nullptr, true},
    {"presets48", 1, nullptr, true},         {"presetsM48", 2, nullptr, true},
    {"presetsK348", 3, nullptr, true},       {"presetsT10", 4, nullptr, true},
    {"presetsW44", 5, nullptr, true},
};

const char* const kInfoEntry = "info";
const char* const kProcedureEntry = "procedure.html";

// The executables the devices expect as the last file of an update; those of
// the later models are sent in archive order like any other file.
bool IsSentLast(const wxString& fileName)
{
    return fileName == "SorvaniK26.exe" || fileName == "SorvaniK48.exe" || fileName == "SorvaniM48.exe";
}

// The match is exact and case-sensitive. The returned pointer refers to the static table, so it
// stays valid for the whole run.
const FirmwareFolder* FindFolder(const wxString& name)
{
    for (const FirmwareFolder& f : kFolders)
        if (name == f.folder)
            return &f;
    return nullptr;
}

// Entry names for messages: control characters shown as "?".
wxString Printable(const wxString& name)
{
    wxString out;
    for (wxUniChar c : name)
        out += (c.GetValue() < 0x20 || c.GetValue() == 0x7F) ? wxUniChar('?') : c;
    return out;
}

// Reads an entry to its end into `out` (nothing kept when out is null),
// which makes the zip stream check the entry's CRC. False when the entry is
// larger than allowed, shorter or longer than it declared, or damaged.
bool ReadEntry(wxZipInputStream& zip, const wxZipEntry& entry, std::uint64_t budget,
               std::vector<std::uint8_t>* out, std::uint64_t& used)
{
    const wxFileOffset declared = entry.GetSize();
    // An entry written as a stream may not know its size up front. It passes here, and the limits
    // are then enforced on the bytes that really arrive.
    if (declared != wxInvalidOffset &&
        (declared < 0 || static_cast<std::uint64_t>(declared) > std::min(kFirmwareMaxEntryBytes, budget)))
        return false;
    if (out) {
        out->clear();
        if (declared != wxInvalidOffset)
            out->reserve(static_cast<std::size_t>(declared));
    }
    std::uint8_t buffer[16384];
    std::uint64_t total = 0;
    for (;;) {
        zip.Read(buffer, sizeof buffer);
        const std::size_t n = zip.LastRead();
        total += n;
        // Tested before the bytes are stored, so `out` never grows past either limit even when the
        // size was undeclared or wrong.
        if (total > kFirmwareMaxEntryBytes || total > budget)
            return false;
        if (out)
            out->insert(out->end(), buffer, buffer + n);
        if (n == 0 || !zip.IsOk())
            break;
    }
    // The loop ends on any stream state other than good. Only EOF means the entry was read to its
    // end; another error, such as a CRC mismatch, is refused here.
    if (zip.GetLastError() != wxSTREAM_EOF)
        return false;
    if (declared != wxInvalidOffset && total != static_cast<std::uint64_t>(declared))
        return false;
    // Counted only on success. Since total is at most budget, the caller's "limit minus used"
    // cannot wrap below zero for the next entry.
    used += total;
    return true;
}

// Text of the "info" entry with its character encoding detected (byte-order
// marks of UTF-8, UTF-16 and UTF-32; UTF-8 or the 8-bit code page without).
wxString InfoText(const std::vector<std::uint8_t>& data)
{
    if (data.empty())
        return wxString();
    wxConvAuto conv;
    wxString text(reinterpret_cast<const char*>(data.data()), conv, data.size());
    // Empty text from non-empty data means the conversion failed. Latin-1 gives every byte a
    // character, so this second attempt has a result for any input.
    if (text.empty())
        text = wxString(reinterpret_cast<const char*>(data.data()), wxConvISO8859_1, data.size());
    return text;
}

// Windows-1252 from 0x80 to 0x9F; the rest of the code page is Latin-1. The
// five unassigned bytes keep their own value, as Windows decodes them.
constexpr wchar_t kWindows1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

// The update procedure's HTML, up to its first 0 byte: UTF-8 when the bytes
// are valid UTF-8, else Windows-1252, the code page the packages are made on.
wxString ProcedureText(const std::vector<std::uint8_t>& bytes)
{
    // Without a 0 byte, find returns the end and the length is that of the whole entry.
    const std::size_t length =
        static_cast<std::size_t>(std::find(bytes.begin(), bytes.end(), std::uint8_t{0}) - bytes.begin());
    if (length == 0)
        return wxString();
    // FromUTF8 returns an empty string for invalid input. The length is known to be non-zero here,
    // so empty can only mean that the bytes are not UTF-8.
    const wxString utf8 = wxString::FromUTF8(reinterpret_cast<const char*>(bytes.data()), length);
    if (!utf8.empty())
        return utf8;
    std::wstring text;
    text.reserve(length);
    for (std::size_t i = 0; i < length; ++i) {
        const std::uint8_t b = bytes[i];
        // Byte 0x80 becomes 0x20AC through the table, while 0xE9 lies outside its range and keeps
        // its value.
        text.push_back(b >= 0x80 && b <= 0x9F ? kWindows1252High[b - 0x80] : static_cast<wchar_t>(b));
    }
    return wxString(text);
}

// Splits on whitespace and 0 characters. A run of separators yields no empty words, so "2 \r\n 1A"
// gives exactly "2" and "1A".
std::vector<wxString> Words(const wxString& text)
{
    std::vector<wxString> words;
    wxString word;
    for (wxUniChar c : text) {
        const auto v = c.GetValue();
        if (v == ' ' || v == '\t' || v == '\r' || v == '\n' || v == '\v' || v == '\f' || v == 0) {
            if (!word.empty())
                words.push_back(word);
            word.clear();
        } else {
            word += c;
        }
    }
    if (!word.empty())
        words.push_back(word);
    return words;
}

int DigitValue(wxUniChar c, int base)
{
    const auto v = c.GetValue();
    // 99 is above both bases used here, so a character that is no digit fails the final
    // comparison. So does 'a' in base 10, whose value is 10.
    int d = 99;
    if (v >= '0' && v <= '9')
        d = static_cast<int>(v - '0');
    else if (v >= 'a' && v <= 'f')
        d = static_cast<int>(v - 'a' + 10);
    else if (v >= 'A' && v <= 'F')
        d = static_cast<int>(v - 'A' + 10);
    return d < base ? d : -1;
}

// The longest number at the start of the word; 0 when it does not start
// with a digit. False when the number does not fit 32 bits.
bool ReadNumber(const wxString& word, int base, std::uint32_t& value)
{
    std::size_t i = 0;
    // The prefix is skipped only when a hex digit follows. "0x1F" reads as 31, but "0xZ" stops at
    // the x and reads as 0.
    if (base == 16 && word.length() > 2 && word[0] == '0' && (word[1] == 'x' || word[1] == 'X') &&
        DigitValue(word[2], 16) >= 0)
        i = 2;
    std::uint64_t v = 0;
    for (; i < word.length(); ++i) {
        const int d = DigitValue(word[i], base);
        if (d < 0)
            break;
        v = v * static_cast<unsigned>(base) + static_cast<unsigned>(d);
        // Checked after each digit, so v is at most 32 bits wide before the next multiplication
        // and the 64-bit sum cannot overflow. On failure `value` is left untouched.
        if (v > 0xFFFFFFFFu)
            return false;
    }
    value = static_cast<std::uint32_t>(v);
    return true;
}

std::unique_ptr<wxInputStream> OpenFile(const wxString& path)
{
    auto in = std::make_unique<wxFFileInputStream>(path);
    if (!in->IsOk())
        return nullptr;
    return in;
}

}  // namespace

int FirmwarePacketCount(std::uint32_t size)
{
    // The leading 1 is the create request. Subtracting before dividing avoids the 32-bit wrap that
    // rounding up by addition would have near the maximum. Sizes 0, 1, 1024 and 1025 give 1, 2, 2
    // and 3.
    return 1 + (size == 0 ? 0 : static_cast<int>((size - 1) / kFirmwareChunkBytes) + 1);
}

void FirmwareJob::AddFile(FirmwareFilePtr file)
{
    // The totals are taken first because the last statement moves the pointer away, after which
    // `file` is null. The pointer must not be null on entry.
    fileCount += 1;
    packetCount += FirmwarePacketCount(file->size());
    totalBytes += file->size();
    files.push_back(std::move(file));
}

void FirmwareJob::AddGeneratedFile(FirmwareFilePtr file)
{
    // Generated files count in fileCount as well, so fileCount stays the sum of both lists and
    // generatedCount tells how many of them come first.
    fileCount += 1;
    generatedCount += 1;
    packetCount += FirmwarePacketCount(file->size());
    totalBytes += file->size();
    generatedFiles.push_back(std::move(file));
}

const FirmwareFile* FirmwareJob::FileInSendOrder(int i) const
{
    if (i < 0)
        return nullptr;
    const auto index = static_cast<std::size_t>(i);
    if (index < generatedFiles.size())
        return generatedFiles[index].get();
    // The index is at least generatedFiles.size() here, so the subtraction cannot wrap. With 2
    // generated and 3 package files, i = 3 gives files[1] and i = 5 gives null.
    if (index - generatedFiles.size() < files.size())
        return files[index - generatedFiles.size()].get();
    return nullptr;
}

std::span<const FirmwareFolder> FirmwareFolders()
{
    return kFolders;
}

bool FactoryPresetSlot(const wxString& fileName, std::uint32_t& slot)
{
    const std::uint32_t s = ParseHex(fileName);
    // The upper 16 bits are the category and the lower 16 the preset: 0x00010002 passes as 1 and
    // 2, 0x000A0000 fails with category 10. `slot` is written only on success.
    if ((s >> 16) > 9 || (s & 0xFFFF) > 9)
        return false;
    slot = s;
    return true;
}

bool IsPlainEntryPath(const wxString& internalName)
{
    if (internalName.empty())
        return false;
    wxString component;
    auto plain = [](const wxString& c) { return !c.empty() && c != "." && c != ".."; };
    for (wxUniChar ch : internalName) {
        const auto v = ch.GetValue();
        if (v == '/') {
            // A leading slash or two slashes in a row leave an empty component and are refused
            // here, as "." and ".." are.
            if (!plain(component))
                return false;
            component.clear();
            continue;
        }
        if (v < 0x20 || v == 0x7F || v == '\\' || v == ':')
            return false;
        component += ch;
    }
    // The last component has no slash after it, so it is checked here. A path ending in a slash
    // fails, its last component being empty.
    return plain(component);
}

wxString FormatFirmwareVersion(std::uint32_t version)
{
    return FormatIPv4(version);
}

// Leaves error_ alone, so each caller decides about the text. Files still held through a pointer
// elsewhere survive, as only this object's references are dropped.
void FirmwarePackage::Clear()
{
    modelSupported = {};
    infoFormat = 0;
    version = kNoFirmwareVersion;
    procedure.clear();
    infoData.clear();
    commonFiles.clear();
    for (auto& l : modelFiles)
        l.clear();
    jobs = {};
    presetCount = {};
    presetBytes = {};
    presetPackets = {};
    for (auto& v : presetFiles)
        v.clear();
}

bool FirmwarePackage::Fail(const wxString& message)
{
    // Also drops what the first pass stored, so a failure in the second pass leaves no version or
    // procedure behind. The constant false lets callers return the call directly.
    Clear();
    error_ = message;
    return false;
}

bool FirmwarePackage::ReadInfo(const wxString& path)
{
    // Replaces any package loaded before: afterwards the file lists and jobs are empty, even on
    // success.
    return ReadInfoFrom([path] { return OpenFile(path); });
}

bool FirmwarePackage::Load(const wxString& path)
{
    if (!wxFileExists(path))
        return Fail(wxString::Format("The firmware package \"%s\" was not found.", path));
    return LoadFrom([path] { return OpenFile(path); });
}

bool FirmwarePackage::LoadFromBytes(std::span<const std::uint8_t> bytes)
{
    // The lambda holds only a view, so the caller's bytes must stay alive during the call. Each
    // pass gets its own stream, starting at the first byte.
    return LoadFrom([bytes]() -> std::unique_ptr<wxInputStream> {
        return std::make_unique<wxMemoryInputStream>(bytes.data(), bytes.size());
    });
}

bool FirmwarePackage::LoadFrom(const StreamSource& open)
{
    if (!ReadInfoFrom(open))
        return false;
    if (!ReadContents(open))
        return false;
    error_.clear();
    return true;
}

bool FirmwarePackage::ReadInfoFrom(const StreamSource& open)
{
    wxLogNull quiet;  // the zip stream logs its own errors: the caller reports ours
    Clear();
    error_.clear();
    const wxString damaged = "The firmware package is damaged and cannot be read completely.";
    std::unique_ptr<wxInputStream> in = open();
    if (!in)
        return Fail("The firmware package cannot be opened.");
    // The zip stream only refers to `in`, which is declared before it and so destroyed after it.
    wxZipInputStream zip(*in, wxConvWhateverWorks);
    std::uint64_t used = 0;
    for (std::unique_ptr<wxZipEntry> entry(zip.GetNextEntry()); entry; entry.reset(zip.GetNextEntry())) {
        const wxString name = entry->GetInternalName();
        if (!IsPlainEntryPath(name))
            return Fail(
                wxString::Format("The firmware package holds an entry whose name is not a plain file name: "
                                 "\"%s\".",
                                 Printable(name)));
        // The whole path is compared, so "common/info" is not taken for the info entry. Other
        // entries are only checked by name here; the second pass reads their data.
        if (entry->IsDir() || (name != kInfoEntry && name != kProcedureEntry))
            continue;
        std::vector<std::uint8_t> bytes;
        if (!ReadEntry(zip, *entry, kFirmwareMaxPackageBytes - used, &bytes, used))
            return Fail(damaged);
        // If the archive holds the same name twice, the later entry replaces the earlier one.
        if (name == kInfoEntry) {
            infoData = std::move(bytes);
        } else {
            procedure = ProcedureText(bytes);
        }
    }
    // A null entry ends the loop both at the end of the archive and on an error. Only the stream
    // state tells them apart.
    if (zip.GetLastError() != wxSTREAM_EOF)
        return Fail(damaged);

    const wxString invalid = "The firmware package has no valid \"info\" entry.";
    if (infoData.empty())
        return Fail(invalid);
    const std::vector<wxString> words = Words(InfoText(infoData));
    // The zeros matter: info without words leaves format 0, which the format check refuses, while
    // info with only a format word is accepted with version 0.
    std::uint32_t format = 0, packageVersion = 0;
    if (!words.empty() && !ReadNumber(words[0], 10, format))
        return Fail(invalid);
    if (format != 1 && format != 2)
        return Fail(invalid);
    // The all-ones word means "no package" to every caller.
    if (words.size() > 1 &&
        (!ReadNumber(words[1], 16, packageVersion) || packageVersion == kNoFirmwareVersion))
        return Fail(invalid);
    // Stored only once both words have passed. The text "2 0A000001" gives format 2 and version
    // 0x0A000001.
    infoFormat = static_cast<int>(format);
    version = packageVersion;
    return true;
}

bool FirmwarePackage::ReadContents(const StreamSource& open)
{
    wxLogNull quiet;
    const wxString damaged = "The firmware package is damaged and cannot be read completely.";
    std::unique_ptr<wxInputStream> in = open();
    if (!in)
        return Fail("The firmware package cannot be opened.");
    wxZipInputStream zip(*in, wxConvWhateverWorks);
    for (auto& v : presetFiles)
        v.reserve(10);

    // Starts again from zero for this pass; the info and procedure entries skipped below are not
    // counted in it.
    std::uint64_t used = 0;
    for (std::unique_ptr<wxZipEntry> entry(zip.GetNextEntry()); entry; entry.reset(zip.GetNextEntry())) {
        if (entry->IsDir())
            continue;
        const wxString name = entry->GetInternalName();
        // The first pass saw the same names; a different archive now means
        // the file changed under us.
        if (!IsPlainEntryPath(name))
            return Fail(damaged);
        if (name == kInfoEntry || name == kProcedureEntry)
            continue;

        // The first slash ends the folder and the last one starts the file name, so "sk26/a/b.bin"
        // belongs to "sk26" as "b.bin". An entry without a slash has no folder and is ignored.
        const int slash = name.Find('/');
        const wxString folderName = slash == wxNOT_FOUND ? wxString() : name.Left(slash);
        const wxString fileName = name.AfterLast('/');
        const FirmwareFolder* folder = slash == wxNOT_FOUND ? nullptr : FindFolder(folderName);
        if (!folder) {
            // Ignored, but read through so that damage anywhere is found.
            if (!ReadEntry(zip, *entry, kFirmwareMaxPackageBytes - used, nullptr, used))
                return Fail(damaged);
            continue;
        }

        auto file = std::make_shared<FirmwareFile>();
        file->name = fileName;
        if (!ReadEntry(zip, *entry, kFirmwareMaxPackageBytes - used, &file->data, used))
            return Fail(damaged);
        if (folder->factoryPresets) {
            // A factory preset carries its CRC-8 in its last byte, stamped
            // here into the one copy in memory, which is also what an update
            // sends. An empty file has no room for it.
            if (file->data.empty())
                return Fail(wxString::Format("The firmware package holds an empty factory preset: \"%s\".",
                                             Printable(name)));
            // The CRC covers all bytes but the last, which it overwrites. This must follow the
            // read and precede the listing, since the lists hold the file as const.
            file->data.back() = Crc8(file->data.data(), file->data.size() - 1);
        }
        // A model counts as supported only when its own folder holds its executable; its other
        // files alone are not enough.
        if (folder->executable && fileName == folder->executable)
            modelSupported[folder->model] = true;

        std::deque<FirmwareFilePtr>& list = folder->model < 0 ? commonFiles : modelFiles[folder->model];
        // Pushing to the front reverses the archive order, while the names sent last gather at the
        // back. In "sk26", the entries A, SorvaniK26.exe, B end up as B, A, SorvaniK26.exe.
        if (IsSentLast(fileName))
            list.push_back(file);
        else
            list.push_front(file);
        // Presets are thus in two lists: modelFiles, from which the job sends them, and
        // presetFiles, which keeps archive order and feeds the preset totals.
        if (folder->factoryPresets)
            presetFiles[folder->model].push_back(file);
    }
    if (zip.GetLastError() != wxSTREAM_EOF)
        return Fail(damaged);

    for (int m = 0; m < kFirmwareModelCount; ++m) {
        for (const FirmwareFilePtr& f : presetFiles[m]) {
            presetCount[m] += 1;
            presetBytes[m] += f->size();
            presetPackets[m] += FirmwarePacketCount(f->size());
        }
    }
    for (int m = 0; m < kFirmwareModelCount; ++m) {
        // An unsupported model keeps its file lists and preset totals, but its job stays empty.
        if (!modelSupported[m])
            continue;
        FirmwareJob& job = jobs[m];
        job.files.reserve(commonFiles.size() + modelFiles[m].size());
        // Common files go first, so an executable at the back of the model's list is also the last
        // package file of the job.
        for (const FirmwareFilePtr& f : commonFiles)
            job.AddFile(f);
        for (const FirmwareFilePtr& f : modelFiles[m])
            job.AddFile(f);
    }
    return true;
}
