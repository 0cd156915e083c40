// Feeds arbitrary bytes as the update archive to the whole extraction, with a
// temporary folder standing for the flash file system.
#include <stdlib.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>

#include "updater/extract.h"
#include "updater/platform/ce.h"

namespace fs = std::filesystem;

// libarchive asks for whatever sizes a damaged archive header claims (up to
// gigabytes) and handles a refused allocation as an error. The controller
// has far less memory than that, so such requests fail there: let them fail
// here too (above 1 GiB) instead of aborting.
extern "C" const char* __asan_default_options()
{
    return "allocator_may_return_null=1:max_allocation_size_mb=1024";
}

namespace {

const fs::path& Root()
{
    static const fs::path root = [] {
        std::string pattern = (fs::temp_directory_path() / "updater-fuzz-XXXXXX").string();
        if (!mkdtemp(pattern.data()))
            abort();
        fs::create_directories(fs::path(pattern) / "33685504");
        ce::SetRoot(pattern);
        ce::SetSleepHook([](uint32_t) {});
        ce::SetDebugSink([](std::string_view) {});
        return fs::path(pattern);
    }();
    return root;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const fs::path& root = Root();
    {
        const fs::path archive = root / "33685504" / "UpdateData.7z";
        std::error_code ec;
        fs::permissions(archive, fs::perms::owner_write, fs::perm_options::add, ec);
        std::FILE* f = std::fopen(archive.c_str(), "wb");
        if (!f)
            abort();
        std::fwrite(data, 1, size, f);
        std::fclose(f);
    }
    updater::UpdateStatus status;
    updater::ExtractUpdateArchive(status, u"/NandFlash/33685504/UpdateData.7z");
    // Whatever was written must be inside the root; clear it for the next input.
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(root, ec)) {
        if (entry.path().filename() != "33685504") {
            fs::permissions(entry.path(), fs::perms::owner_all, fs::perm_options::add, ec);
            fs::remove_all(entry.path(), ec);
        }
    }
    return 0;
}
