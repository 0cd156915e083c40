#include "updater/update_flow.h"

#include <algorithm>
#include <cstdio>
#include <string_view>

#include "updater/extract.h"
#include "updater/flash.h"
#include "updater/update_display.h"

namespace updater {

const std::vector<ImageEntry>& ImageTable()
{
    static const std::vector<ImageEntry> table = {
        {4, 252, u"WinCE", u"/NandFlash/NK.nb0", false},
    };
    return table;
}

namespace {

bool Finish(UpdateStatus& status, bool succeeded)
{
    status.SetProgress(100.0f);
    status.SetResult(succeeded ? kSucceeded : kFailed);
    status.SetStepText(u"Update complete");
    if (succeeded)
        ce::DebugPrint("\r\nUpdate succeeded, please power-cycle the unit\r\n\r\n");
    else
        ce::DebugPrint("\r\nUpdate failed, please contact your reseller\r\n\r\n");
    return succeeded;
}

// The device's file system does not tell upper from lower case in names.
bool SameFileName(std::u16string_view a, std::u16string_view b)
{
    auto lower = [](char16_t c) {
        return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c - u'A' + u'a') : c;
    };
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                              [&](char16_t x, char16_t y) { return lower(x) == lower(y); });
}

bool ProgramImage(UpdateStatus& status, const ImageEntry& image, const std::vector<std::u16string>& unpacked)
{
    const std::u16string step = u"Over-writing " + image.name;
    status.SetStepText(step);
    ce::DebugPrint("\r\n%s\r\n", ce::ToUtf8(step).c_str());

    const std::string file = ce::ToUtf8(image.file);
    const uint32_t attributes = ce::GetFileAttributes(image.file);
    if (attributes == ce::kInvalidAttributes || (attributes & ce::kAttrDirectory)) {
        ce::DebugPrint("  File %s not found\r\n", file.c_str());
        return false;
    }
    // Only an image this archive brought is programmed: a file left from an
    // earlier update would be flashed and reported as the new one.
    if (std::none_of(unpacked.begin(), unpacked.end(),
                     [&](const std::u16string& path) { return SameFileName(path, image.file); })) {
        ce::DebugPrint("  File %s is not in the update archive\r\n", file.c_str());
        return false;
    }
    // An image that cannot replace the one on the flash is refused before
    // its region is erased: the unit keeps the image it boots from.
    const uint32_t regionSize = image.blockCount * kBlockSize;
    if (!CheckImageFile(image.file, regionSize))
        return false;
    const std::string name = ce::ToUtf8(image.name);
    for (int attempt = 0; attempt < kProgramAttempts; ++attempt) {
        ce::DebugPrint("  Erasing block %u to %u\r\n", image.firstBlock,
                       image.firstBlock + image.blockCount - 1);
        bool ok = EraseBlocks(status, image.firstBlock, image.blockCount);
        if (ok) {
            ce::DebugPrint("  Programming file %s\r\n", file.c_str());
            ok = ProgramFile(status, image.file, image.firstBlock * kBlockSize, regionSize,
                             image.patchVector6);
        }
        if (ok)
            return true;
        ce::DebugPrint("  Failed to over-write %s, retrying\r\n", name.c_str());
    }
    return false;
}

}  // namespace

bool RunUpdate(UpdateStatus& status)
{
    // The update ends by rewriting the boot record, which needs a readable,
    // valid record to start from: without one nothing is changed at all. The
    // record is read again when it is rewritten.
    {
        EbootConfig current;
        const EbootConfigState state = ReadEbootConfig(current);
        if (state != EbootConfigState::kValid) {
            ce::DebugPrint("\r\nChecking Eboot configuration\r\n");
            ReportEbootConfigError(state);
            return Finish(status, false);
        }
    }

    ce::DebugPrint("\r\nUncompressing %s\r\n", ce::ToUtf8(kArchivePath).c_str());
    // Nothing is flashed from an archive that did not unpack completely: an
    // image left from an earlier update, or a part of this one, must not be
    // taken for the new one.
    std::vector<std::u16string> unpacked;
    if (!ExtractUpdateArchive(status, std::u16string(kArchivePath), &unpacked))
        return Finish(status, false);
    status.SetProgress(0.0f);

    for (const ImageEntry& image : ImageTable()) {
        if (!ProgramImage(status, image, unpacked))
            return Finish(status, false);
        ce::Sleep(500);
    }

    const std::u16string step = u"Updating Eboot configuration";
    status.SetStepText(step);
    status.SetProgress(0.0f);
    ce::DebugPrint("\r\n%s\r\n", ce::ToUtf8(step).c_str());
    EbootConfig config;
    if (!LoadEbootConfig(status, config))
        return Finish(status, false);
    status.SetProgress(33.333332f);
    ce::Sleep(500);
    PrepareEbootConfig(config);
    status.SetProgress(66.666664f);
    ce::Sleep(500);
    if (!SaveEbootConfig(status, config))
        return Finish(status, false);
    ce::Sleep(500);
    return Finish(status, true);
}

void PrintBanner()
{
    static const char kLine[] =
        "\n-------------------------------------------------------------------------------\n";
    std::printf("%s", kLine);
    std::printf("  First stage OS updater v1.0.0.0");
    std::printf("%s", kLine);
    std::fflush(stdout);
}

bool UpdaterMain(bool untilPowerOff)
{
    PrintBanner();
    UpdateStatus status;
    UpdateDisplay display(status);
    if (!display.Start())
        ce::DebugPrint("Failed to start the display thread\r\n");
    RunUpdate(status);
    if (untilPowerOff) {
        for (;;)
            ce::Sleep(1000);
    }
    if (!display.Stop(5000))
        ce::DebugPrint("Display thread did not stop\r\n");
    return status.GetResult() == kSucceeded;
}

}  // namespace updater
