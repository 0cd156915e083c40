// Simulated front-panel board and its PNG frame dump.
#include "updater/platform/fpb_sim.h"

#include <png.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace fpb {

// Stands in for the panel's driver: IoControl takes frames, status reads and command packets and
// records what it accepts. A set-mode command stores the mode and restarts a read counter; later
// status reads return that mode's word once the counter reaches the configured threshold.
// Settings, counters and recordings share one mutex. WritePngs passes a copy of the recorded
// frames one by one to WriteGreyPng.
uint32_t ModeAckWord(uint8_t mode)
{
    switch (mode) {
    case 0: return 0xEFBEADDEu;
    case 1: return 0xADBEB2CAu;
    default: return 0;
    }
}

bool WriteGreyPng(const std::filesystem::path& file, const uint8_t* pixels, int width, int height)
{
    std::FILE* f = std::fopen(file.c_str(), "wb");
    if (!f)
        return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    // libpng reports an error by longjmp to the setjmp below, after which a changed plain local
    // would have an indeterminate value.
    volatile bool ok = false;
    if (png && info && setjmp(png_jmpbuf(png)) == 0) {
        png_init_io(png, f);
        png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
                     PNG_COLOR_TYPE_GRAY, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                     PNG_FILTER_TYPE_DEFAULT);
        png_write_info(png, info);
        for (int y = 0; y < height; ++y)
            png_write_row(png, const_cast<png_bytep>(pixels + size_t(y) * size_t(width)));
        png_write_end(png, nullptr);
        ok = true;
    }
    png_destroy_write_struct(png ? &png : nullptr, info ? &info : nullptr);
    // fclose is evaluated first, so the file is closed even when ok is false; its result counts
    // because buffered bytes may fail to be written only here.
    return std::fclose(f) == 0 && ok;
}

void FrontPanelSim::SetAckAfterReads(int n)
{
    std::lock_guard<std::mutex> lock(mutex_);
    ackAfter_ = n;
}

void FrontPanelSim::SetFailFrames(bool fail)
{
    std::lock_guard<std::mutex> lock(mutex_);
    failFrames_ = fail;
}

void FrontPanelSim::SetFailCommand(int command)
{
    std::lock_guard<std::mutex> lock(mutex_);
    failCommand_ = command;
}

bool FrontPanelSim::IoControl(uint32_t code, const void* in, uint32_t inSize, void* out, uint32_t outSize,
                              uint32_t* returned)
{
    std::lock_guard<std::mutex> lock(mutex_);
    const auto* bytes = static_cast<const uint8_t*>(in);
    switch (code) {
    case kIoShowFrame: {
        if (failFrames_ || !bytes || inSize != kFrameBytes) {
            ce::SetLastError(EIO);
            return false;
        }
        ++framesShown_;
        // Only the last stored frame is compared: A, A, B, A is kept as A, B, A while framesShown_
        // rises by 4. Once the store is full, new frames are still accepted and counted.
        if (frames_.empty() || std::memcmp(frames_.back().data(), bytes, kFrameBytes) != 0) {
            if (frames_.size() < kMaxStoredFrames)
                frames_.emplace_back(bytes, bytes + kFrameBytes);
        }
        return true;
    }
    case kIoReadStatus: {
        if (!out || outSize < kStatusBytes) {
            ce::SetLastError(EINVAL);
            return false;
        }
        ++statusReads_;
        ++readsSinceMode_;
        uint32_t word = 0;
        // The counter was raised just above, so a threshold of 3 gives zero on two reads and the
        // word from the third on.
        if (modeSet_ && ackAfter_ >= 0 && readsSinceMode_ >= ackAfter_)
            word = ModeAckWord(mode_);
        auto* o = static_cast<uint8_t*>(out);
        std::memset(o, 0, kStatusBytes);
        // Low byte first on any host: 0xEFBEADDE goes out as DE AD BE EF.
        for (int i = 0; i < 4; ++i)
            o[i] = static_cast<uint8_t>(word >> (8 * i));
        if (returned)
            *returned = kStatusBytes;
        return true;
    }
    case kIoCommand: {
        if (!bytes || inSize == 0 || inSize > kStatusBytes || bytes[0] == failCommand_) {
            ce::SetLastError(EIO);
            return false;
        }
        commands_.emplace_back(bytes, bytes + inSize);
        // A one-byte set-mode packet is recorded and succeeds but leaves the mode and the counter
        // alone.
        if (bytes[0] == kCmdSetMode && inSize >= 2) {
            modeSet_ = true;
            mode_ = bytes[1];
            readsSinceMode_ = 0;
        }
        return true;
    }
    default: ce::SetLastError(EINVAL); return false;
    }
}

std::vector<std::vector<uint8_t>> FrontPanelSim::Frames() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return frames_;
}

uint64_t FrontPanelSim::FramesShown() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return framesShown_;
}

std::vector<std::vector<uint8_t>> FrontPanelSim::Commands() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return commands_;
}

uint32_t FrontPanelSim::StatusReads() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return statusReads_;
}

int FrontPanelSim::WritePngs(const std::filesystem::path& folder) const
{
    // Frames() takes the mutex itself, so it must not be held here; the copy lets I/O controls go
    // on during the file writes.
    const auto frames = Frames();
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    int written = 0;
    for (const auto& frame : frames) {
        char name[32];
        std::snprintf(name, sizeof name, "frame_%04d.png", written);
        if (!WriteGreyPng(folder / name, frame.data(), kWidth, kHeight))
            return -1;
        ++written;
    }
    return written;
}

}  // namespace fpb
