#pragma once
// The front-panel display of the update: a thread that opens and configures
// the panel "FPB1:", then draws the update screen from the shared status into
// a 240 x 64 grey canvas and sends it as one frame whenever the status shows
// something new, and at least every 200 ms.

#include <array>
#include <atomic>
#include <cstdint>
#include <string>

#include "updater/canvas.h"
#include "updater/platform/ce.h"
#include "updater/thread.h"
#include "updater/update_status.h"

namespace updater {

inline constexpr std::u16string_view kPanelDevice = u"FPB1:";
inline constexpr std::u16string_view kFontPath = u"/NandFlash/33685504/arial.ttf";
inline constexpr std::u16string_view kBoldFontPath = u"/NandFlash/33685504/arialblk.ttf";

// The line under the bar for each result (running, succeeded, failed).
const char* StatusLineText(int result);

class UpdateDisplay : public Thread {
public:
    static constexpr int kWidth = 240;
    static constexpr int kHeight = 64;
    static constexpr uint32_t kFrameBytes = kWidth * kHeight;
    static constexpr uint8_t kPanelMode = 1;
    // The wait for a mode acknowledgement: this many status reads with a
    // pause between them (about a second in all).
    static constexpr int kModeAckReads = 100;
    static constexpr uint32_t kModeAckPauseMs = 10;
    // The longest time between two frames; a change of the status is drawn at once.
    static constexpr uint32_t kFramePeriodMs = 200;

    // Builds the canvas and loads the two fonts; the panel is opened by the thread.
    explicit UpdateDisplay(UpdateStatus& status);
    ~UpdateDisplay() override;

    bool ConnectFrontPanel();
    bool ResetLcd();
    // True when the panel acknowledged the mode within the wait.
    bool SetLcdMode(uint8_t mode);
    bool SendLcdConfig();
    bool ClosePanel();
    void DrawUpdateScreen();

    BitmapCanvas& Canvas() { return canvas_; }
    // Frames the panel accepted (for the host runner and tests).
    uint64_t FramesSent() const { return framesSent_.load(); }

protected:
    void Run() override;

private:
    // Complements the canvas (ink 255, paper 0) and sends it as one frame.
    bool SendFrame();

    UpdateStatus& status_;
    ce::DeviceHandle panel_;
    std::array<uint8_t, 63> command_{};
    BitmapCanvas canvas_;
    std::atomic<uint64_t> framesSent_{0};
    bool panelSilent_ = false;
};

}  // namespace updater
