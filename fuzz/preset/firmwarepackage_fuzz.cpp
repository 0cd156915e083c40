// Firmware package reader on arbitrary bytes taken as the whole package.
//
// An accepted package must be consistent: every job counts exactly the files
// it holds, and every factory preset carries a CRC-8 that checks.
#include "preset/firmwarepackage.h"
#include "gum/utils.h"

#include <wx/log.h>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const bool quiet = [] {
        wxLog::EnableLogging(false);
        return true;
    }();
    (void)quiet;

    FirmwarePackage package;
    if (!package.LoadFromBytes({data, size})) {
        if (package.version != kNoFirmwareVersion || package.ErrorMessage().empty())
            std::abort();
        return 0;
    }
    if (package.infoFormat != 1 && package.infoFormat != 2)
        std::abort();
    for (int m = 0; m < kFirmwareModelCount; ++m) {
        const FirmwareJob& job = package.jobs[m];
        if (!package.modelSupported[m] && !job.empty())
            std::abort();
        int packets = 0;
        std::int64_t bytes = 0;
        for (int i = 0; i < job.fileCount; ++i) {
            const FirmwareFile* f = job.FileInSendOrder(i);
            if (!f || f->name.empty() || f->name.Contains("/"))
                std::abort();
            packets += FirmwarePacketCount(f->size());
            bytes += f->size();
        }
        if (job.FileInSendOrder(job.fileCount) || packets != job.packetCount || bytes != job.totalBytes)
            std::abort();
        for (const FirmwareFilePtr& p : package.presetFiles[m])
            if (p->data.empty() || Crc8(p->data.data(), p->data.size()) != 0)
                std::abort();
    }
    return 0;
}
