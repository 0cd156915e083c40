// A 32 MB update in the host's no-wait mode, as `Updater --root --nand` runs
// it: unpacking a 7z archive (LZMA2), erasing and programming the image with
// read-back verification, rewriting the boot record, while the display thread
// draws the front panel. "Time" is wall time and "CPU" the CPU time of the
// whole process (every thread); cpu/wall is their ratio. The update steps do
// not wait, so the main thread keeps one core busy; the display thread
// should add little to that.
#include <archive.h>
#include <archive_entry.h>
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <fcntl.h>
#include <unistd.h>
#include <zlib.h>

#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "updater/platform/ce.h"
#include "updater/runner.h"

namespace fs = std::filesystem;

namespace {

constexpr size_t kImageSize = 32'000'000;  // fits the 33,030,144-byte image region
constexpr uint32_t kRecordAddress = 0x60000;

// Bytes that compress about as well as an operating-system image (about 1:4):
// words of a small random vocabulary.
std::vector<uint8_t> ImageBytes()
{
    std::vector<uint8_t> out;
    out.reserve(kImageSize);
    uint32_t x = 12345;
    auto next = [&x] {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        return x;
    };
    std::vector<std::string> words(4096);
    for (auto& w : words) {
        w.resize(2 + next() % 12);
        for (auto& c : w)
            c = static_cast<char>(next());
    }
    while (out.size() < kImageSize) {
        const std::string& w = words[next() % words.size()];
        out.insert(out.end(), w.begin(), w.end());
    }
    out.resize(kImageSize);
    return out;
}

struct Device {
    fs::path dir, root, nand, seed;

    Device()
    {
        std::string pattern = (fs::temp_directory_path() / "update-bench-XXXXXX").string();
        if (!mkdtemp(pattern.data()))
            std::abort();
        dir = pattern;
        root = dir / "root";
        nand = dir / "nand.bin";
        seed = dir / "seed.bin";
        fs::create_directories(root / "33685504");
        const fs::path fonts = "/usr/share/fonts/truetype/liberation2";
        fs::copy_file(fonts / "LiberationSans-Regular.ttf", root / "33685504" / "arial.ttf");
        fs::copy_file(fonts / "LiberationSans-Bold.ttf", root / "33685504" / "arialblk.ttf");
        WriteArchive(root / "33685504" / "UpdateData.7z");
        // A flash with a valid boot record and nothing else.
        std::vector<uint8_t> flash(kRecordAddress + 2048, 0xFF);
        for (int i = 0; i < 66; ++i)
            flash[kRecordAddress + i] = static_cast<uint8_t>(0x30 + i);
        const uint32_t crc = crc32(0, flash.data() + kRecordAddress, 66);
        for (int i = 0; i < 4; ++i)
            flash[kRecordAddress + 66 + i] = static_cast<uint8_t>(crc >> (8 * i));
        std::ofstream(seed, std::ios::binary)
            .write(reinterpret_cast<const char*>(flash.data()), flash.size());
    }
    ~Device()
    {
        std::error_code ec;
        fs::remove_all(dir, ec);
    }

    static void WriteArchive(const fs::path& file)
    {
        const std::vector<uint8_t> image = ImageBytes();
        archive* a = archive_write_new();
        archive_write_set_format_7zip(a);
        archive_write_set_format_option(a, "7zip", "compression", "lzma2");
        archive_write_set_format_option(a, "7zip", "compression-level", "1");
        if (archive_write_open_filename(a, file.c_str()) != ARCHIVE_OK)
            std::abort();
        archive_entry* e = archive_entry_new();
        archive_entry_set_pathname(e, "NK.nb0");
        archive_entry_set_filetype(e, AE_IFREG);
        archive_entry_set_perm(e, 0644);
        archive_entry_set_size(e, static_cast<la_int64_t>(image.size()));
        archive_write_header(a, e);
        archive_write_data(a, image.data(), image.size());
        archive_entry_free(e);
        archive_write_close(a);
        archive_write_free(a);
    }
};

void BM_Update32MbNoWait(benchmark::State& state)
{
    static Device device;
    updater::RunnerOptions options;
    options.root = device.root;
    options.nand = device.nand;
    ce::SetDebugSink([](std::string_view) {});
    double wall = 0, cpu = 0;
    for (auto _ : state) {
        state.PauseTiming();
        fs::copy_file(device.seed, device.nand, fs::copy_options::overwrite_existing);
        // The banner goes to standard output; keep it out of the table.
        std::fflush(stdout);
        const int saved = dup(1);
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, 1);
        state.ResumeTiming();

        const auto wall0 = std::chrono::steady_clock::now();
        const std::clock_t cpu0 = std::clock();
        const int exit = updater::RunHost(options);
        cpu += static_cast<double>(std::clock() - cpu0) / CLOCKS_PER_SEC;
        wall += std::chrono::duration<double>(std::chrono::steady_clock::now() - wall0).count();

        state.PauseTiming();
        std::fflush(stdout);
        dup2(saved, 1);
        close(saved);
        close(null);
        if (exit != updater::kExitSucceeded)
            state.SkipWithError("the update failed");
        state.ResumeTiming();
    }
    ce::SetDebugSink(nullptr);
    state.counters["wall_s"] = wall / static_cast<double>(state.iterations());
    state.counters["cpu_s"] = cpu / static_cast<double>(state.iterations());
    state.counters["cpu/wall"] = wall > 0 ? cpu / wall : 0;
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kImageSize));
}
BENCHMARK(BM_Update32MbNoWait)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MeasureProcessCPUTime()
    ->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
