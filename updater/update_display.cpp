#include "updater/update_display.h"

#include <cstring>
#include <vector>

#include "updater/utf.h"

namespace updater {

namespace {

constexpr uint32_t kIoShowFrame = 1;
constexpr uint32_t kIoReadStatus = 2;
constexpr uint32_t kIoCommand = 3;
constexpr uint8_t kCmdConfig = 0;
constexpr uint8_t kCmdReset = 1;
constexpr uint8_t kCmdSetMode = 2;

constexpr Colour kWhite{255, 255, 255};
constexpr Colour kBlack{0, 0, 0};
constexpr Colour kGrey{160, 160, 160};

uint32_t ModeAckWord(uint8_t mode)
{
    switch (mode) {
    case 0: return 0xEFBEADDEu;
    case 1: return 0xADBEB2CAu;
    default: return 0;
    }
}

// The host path of a font file under the mount point (empty when refused).
std::string FontFile(std::u16string_view devicePath)
{
    auto host = ce::HostPath(devicePath);
    return host ? host->string() : std::string();
}

}  // namespace

const char* StatusLineText(int result)
{
    switch (result) {
    case kSucceeded: return "Update succeeded, please power-cycle the unit";
    case kFailed: return "Update failed, please contact your reseller !";
    default: return "Do NOT turn off the device !";
    }
}

UpdateDisplay::UpdateDisplay(UpdateStatus& status) : status_(status), canvas_(kWidth, kHeight)
{
    // A font that fails to load stays registered and draws nothing.
    canvas_.SetFont(0, std::make_unique<Font>(FontFile(kFontPath), 10));
    canvas_.SetFont(1, std::make_unique<Font>(FontFile(kBoldFontPath), 10));
}

UpdateDisplay::~UpdateDisplay()
{
    if (!Stop(5000))
        ce::DebugPrint("Display thread did not stop\r\n");
    ClosePanel();
}

bool UpdateDisplay::ConnectFrontPanel()
{
    if (!panel_.Open(kPanelDevice)) {
        ce::DebugPrint("Failed to connect to FFB\r\n");
        return false;
    }
    ResetLcd();
    if (!SetLcdMode(kPanelMode)) {
        ce::DebugPrint("Front panel did not acknowledge mode %u, running without display\r\n", kPanelMode);
        panelSilent_ = true;
        ClosePanel();
        return false;
    }
    ce::DebugPrint("FFB connected\r\n");
    return true;
}

bool UpdateDisplay::ResetLcd()
{
    if (!panel_.IsOpen())
        return false;
    command_.fill(0);
    command_[0] = kCmdReset;
    if (!panel_.IoControl(kIoCommand, command_.data(), 1, nullptr, 0, nullptr)) {
        ce::DebugPrint("LCD reset error: %i\r\n", static_cast<int>(ce::GetLastError()));
        return false;
    }
    Sleep(10);
    return true;
}

bool UpdateDisplay::SetLcdMode(uint8_t mode)
{
    if (!panel_.IsOpen())
        return false;
    command_.fill(0);
    command_[0] = kCmdSetMode;
    command_[1] = mode;
    panel_.IoControl(kIoCommand, command_.data(), 2, nullptr, 0, nullptr);
    const uint32_t ack = ModeAckWord(mode);
    uint8_t reply[63];
    for (int read = 0; read < kModeAckReads; ++read) {
        if (read > 0)
            Sleep(kModeAckPauseMs);
        std::memset(reply, 0, sizeof reply);
        if (!panel_.IoControl(kIoReadStatus, nullptr, 0, reply, sizeof reply, nullptr))
            continue;
        const uint32_t word = uint32_t(reply[0]) | uint32_t(reply[1]) << 8 | uint32_t(reply[2]) << 16 |
                              uint32_t(reply[3]) << 24;
        if (word == ack)
            return true;
    }
    return false;
}

bool UpdateDisplay::SendLcdConfig()
{
    command_.fill(0);
    // Bits 0, 2 and 4 set, 1, 3 and 5 clear; bits 6 and 7 stay as they are (0).
    command_[21] = static_cast<uint8_t>((command_[21] & 0xC0) | 0x15);
    command_[22] = static_cast<uint8_t>((command_[22] & 0xC0) | 0x15);
    command_[26] = 0xFF;
    command_[0] = kCmdConfig;
    return panel_.IoControl(kIoCommand, command_.data(), static_cast<uint32_t>(command_.size()), nullptr, 0,
                            nullptr);
}

bool UpdateDisplay::ClosePanel()
{
    return panel_.Close();
}

void UpdateDisplay::DrawUpdateScreen()
{
    canvas_.Clear(kWhite);
    canvas_.FillRect(0, 0, 240, 12, kBlack);
    canvas_.DrawText("First stage OS updater", 5, 1, 1, kWhite);

    std::u16string step;
    status_.GetStepText(step);
    std::vector<char> utf8(4 * CodePointCount(step.c_str()) + 1);
    Utf16ToUtf8(step.c_str(), utf8.data(), utf8.size(), true);
    canvas_.DrawTextInRect(utf8.data(), Rect{0, 15, 240, 10}, kAlignCentre, 0, kBlack);

    Rect bar{50, 30, 140, 8};
    canvas_.FrameRect(bar, kBlack);
    RectDeflate(bar, 1);
    const float progress = status_.GetProgress();
    const float product = 138.0f * progress;  // 32-bit floats, as the panel always showed
    bar.width = static_cast<int>(product * 0.01f);
    canvas_.FillRect(bar, kGrey);

    canvas_.DrawTextInRect(StatusLineText(status_.GetResult()), Rect{0, 50, 240, 10}, kAlignCentre, 0,
                           kBlack);
}

bool UpdateDisplay::SendFrame()
{
    uint8_t* pixels = canvas_.Data();
    for (uint32_t i = 0; i < kFrameBytes; ++i)
        pixels[i] = static_cast<uint8_t>(~pixels[i]);
    if (!panel_.IoControl(kIoShowFrame, pixels, kFrameBytes, nullptr, 0, nullptr)) {
        ce::DebugPrint("Failed to update LCD\r\n");
        return false;
    }
    framesSent_.fetch_add(1);
    return true;
}

void UpdateDisplay::Run()
{
    // Connecting comes before the stop check, so that a stop asked for while
    // the panel was being set up still gets the final frame.
    while (!panel_.IsOpen()) {
        if (ConnectFrontPanel())
            break;
        if (panelSilent_)
            return;  // a panel that never answers is left alone; the update goes on
        if (!KeepRunning())
            return;
        Sleep(500);
    }
    SendLcdConfig();
    while (KeepRunning()) {
        // Reset before reading: a change made while this frame is drawn wakes the next wait.
        status_.ResetChanged();
        DrawUpdateScreen();
        SendFrame();
        // A real wait, also when the update's own sleeps are skipped: the
        // display never redraws an unchanged screen without pause.
        WaitForStopOr(status_.Changed(), kFramePeriodMs);
    }
    // Asked to stop (the host runner at the end of the update): show the final state.
    DrawUpdateScreen();
    SendFrame();
}

}  // namespace updater
