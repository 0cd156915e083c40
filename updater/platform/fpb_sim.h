#pragma once
// A simulated front-panel board, the stream device "FPB1:": it takes 240 x 64
// frames of 8-bit pixels (I/O control 1), answers status reads with the
// acknowledgement word of the last mode set (I/O control 2) and takes command
// packets (I/O control 3). It records the frames it is sent (a run of equal
// frames is kept once, up to a bound) and the commands, and can write the
// frames as PNG pictures.

#include <cstdint>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include "updater/platform/ce.h"

namespace fpb {

inline constexpr int kWidth = 240;
inline constexpr int kHeight = 64;
inline constexpr uint32_t kFrameBytes = kWidth * kHeight;
inline constexpr uint32_t kStatusBytes = 63;

inline constexpr uint32_t kIoShowFrame = 1;
inline constexpr uint32_t kIoReadStatus = 2;
inline constexpr uint32_t kIoCommand = 3;

inline constexpr uint8_t kCmdConfig = 0;
inline constexpr uint8_t kCmdReset = 1;
inline constexpr uint8_t kCmdSetMode = 2;

// The status word that shows the panel has taken a mode (0 for other modes).
uint32_t ModeAckWord(uint8_t mode);

// Writes an 8-bit grey picture as PNG.
bool WriteGreyPng(const std::filesystem::path& file, const uint8_t* pixels, int width, int height);

class FrontPanelSim final : public ce::StreamDevice {
public:
    static constexpr size_t kMaxStoredFrames = 4096;

    // The mode is acknowledged on the n-th status read after it was set
    // (1: the first read); a negative n never acknowledges.
    void SetAckAfterReads(int n);
    void SetFailFrames(bool fail);
    // Command packets whose first byte is this command fail (-1: none).
    void SetFailCommand(int command);

    bool IoControl(uint32_t code, const void* in, uint32_t inSize, void* out, uint32_t outSize,
                   uint32_t* returned) override;

    std::vector<std::vector<uint8_t>> Frames() const;  // distinct runs, in order
    uint64_t FramesShown() const;                      // every frame accepted
    std::vector<std::vector<uint8_t>> Commands() const;
    uint32_t StatusReads() const;

    // Writes frame_0000.png, frame_0001.png, ... into the folder (created if
    // missing); the number written, or -1 on an error.
    int WritePngs(const std::filesystem::path& folder) const;

private:
    mutable std::mutex mutex_;
    int ackAfter_ = 1;
    bool failFrames_ = false;
    int failCommand_ = -1;
    bool modeSet_ = false;
    uint8_t mode_ = 0;
    int readsSinceMode_ = 0;
    uint32_t statusReads_ = 0;
    uint64_t framesShown_ = 0;
    std::vector<std::vector<uint8_t>> frames_;
    std::vector<std::vector<uint8_t>> commands_;
};

}  // namespace fpb
