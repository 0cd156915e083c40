// The front-panel display: the update screen, the frames sent to the panel
// and the panel's set-up, against the simulated panel "FPB1:".
#include <algorithm>
#include <chrono>
#include <cstring>
#include <functional>

#include "helpers.h"
#include "updater/platform/fpb_sim.h"
#include "updater/update_display.h"

namespace updater_test {
namespace {

using updater::UpdateDisplay;

class DisplayTest : public DeviceTest {
protected:
    void SetUp() override
    {
        DeviceTest::SetUp();
        CopyFonts(Root());
        panel_ = std::make_shared<fpb::FrontPanelSim>();
        ce::RegisterDevice(u"FPB1:", panel_);
    }
    void TearDown() override
    {
        ce::UnregisterDevice(u"FPB1:");
        DeviceTest::TearDown();
    }
    uint8_t Pixel(UpdateDisplay& d, int x, int y) { return d.Canvas().Data()[y * 240 + x]; }
    // Waits (bounded) until the panel has taken n more frames.
    bool WaitFrames(uint64_t n)
    {
        const uint64_t target = panel_->FramesShown() + n;
        for (int i = 0; i < 5000 && panel_->FramesShown() < target; ++i)
            ce::RealSleep(1);
        return panel_->FramesShown() >= target;
    }

    updater::UpdateStatus status_;
    std::shared_ptr<fpb::FrontPanelSim> panel_;
};

TEST_F(DisplayTest, ProgressBarWidths)
{
    UpdateDisplay display(status_);
    struct Case {
        float progress;
        int width;
    };
    const Case cases[] = {{0.0f, 0},        {33.333332f, 46}, {50.0f, 69},
                          {66.666664f, 92}, {100.0f, 138},    {0.5f, 0}};
    for (const Case& k : cases) {
        status_.SetProgress(k.progress);
        display.DrawUpdateScreen();
        for (int y = 31; y <= 36; ++y) {
            for (int x = 51; x <= 188; ++x)
                ASSERT_EQ(Pixel(display, x, y), x < 51 + k.width ? 160 : 255)
                    << k.progress << " at " << x << "," << y;
            ASSERT_EQ(Pixel(display, 50, y), 0);  // the frame
            ASSERT_EQ(Pixel(display, 189, y), 0);
        }
        for (int x = 50; x <= 189; ++x) {
            ASSERT_EQ(Pixel(display, x, 30), 0);
            ASSERT_EQ(Pixel(display, x, 37), 0);
        }
    }
}

// Renders the text as the screen would, to compare regions.
std::vector<uint8_t> RenderLine(const fs::path& root, const char* text, updater::Rect rect)
{
    updater::BitmapCanvas c(240, 64);
    c.SetFont(0, std::make_unique<updater::Font>((root / "33685504" / "arial.ttf").string(), 10));
    c.Clear(updater::Colour{255, 255, 255});
    c.DrawTextInRect(text, rect, updater::kAlignCentre, 0, updater::Colour{0, 0, 0});
    std::vector<uint8_t> rows(c.Data() + rect.y * 240, c.Data() + (rect.y + rect.height + 2) * 240);
    return rows;
}

TEST_F(DisplayTest, TextsFollowTheStatus)
{
    UpdateDisplay display(status_);
    struct Case {
        int result;
        const char16_t* step;
        const char* stepUtf8;  // as drawn
        const char* statusLine;
    };
    const Case cases[] = {
        {0, u"Unpacking NK.nb0", "Unpacking NK.nb0", "Do NOT turn off the device !"},
        {1, u"Update complete", "Update complete", "Update succeeded, please power-cycle the unit"},
        {2, u"Update complete", "Update complete", "Update failed, please contact your reseller !"},
        {0, u"Bad \xDC00 unit", "Bad \xEF\xBF\xBD unit", "Do NOT turn off the device !"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.statusLine);
        status_.SetResult(k.result);
        status_.SetStepText(k.step);
        display.DrawUpdateScreen();
        const uint8_t* d = display.Canvas().Data();
        EXPECT_EQ(std::vector<uint8_t>(d + 50 * 240, d + 62 * 240),
                  RenderLine(Root(), k.statusLine, {0, 50, 240, 10}));
        EXPECT_EQ(std::vector<uint8_t>(d + 15 * 240, d + 27 * 240),
                  RenderLine(Root(), k.stepUtf8, {0, 15, 240, 10}));
    }
    // The title bar: black with white text from x 5.
    EXPECT_EQ(Pixel(display, 0, 0), 0);
    EXPECT_EQ(Pixel(display, 239, 11), 0);
    int white = 0;
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 240; ++x)
            white += Pixel(display, x, y) > 128;
    EXPECT_GT(white, 100);
}

// The step line is UTF-8: a letter with an accent is one glyph, as wide as
// the letter without it, never the two glyphs of its two bytes ("\u00C3\u00BC"
// for "\u00FC").
TEST_F(DisplayTest, AccentedNamesShowAsTheirOwnLetters)
{
    UpdateDisplay display(status_);
    auto stepInk = [&](const char16_t* step) {
        status_.SetStepText(step);
        display.DrawUpdateScreen();
        int left = 240, right = -1;
        for (int y = 15; y < 27; ++y)
            for (int x = 0; x < 240; ++x)
                if (Pixel(display, x, y) != 255) {
                    left = std::min(left, x);
                    right = std::max(right, x);
                }
        return std::make_pair(left, right);
    };
    const auto plain = stepInk(u"Unpacking Mulle.bin");
    const auto accented = stepInk(u"Unpacking M\u00FCll\u00E9.bin");
    ASSERT_GE(plain.second, plain.first);
    EXPECT_NEAR(accented.first, plain.first, 2);
    EXPECT_NEAR(accented.second, plain.second, 2);
}

TEST_F(DisplayTest, PanelIsSetUpAndGetsInvertedFrames)
{
    status_.SetProgress(50.0f);
    status_.SetStepText(u"Over-writing WinCE");
    UpdateDisplay display(status_);
    ASSERT_TRUE(display.Start());
    ASSERT_TRUE(WaitFrames(1));
    status_.SetStepText(u"Updating Eboot configuration");  // drawn without waiting for the period
    ASSERT_TRUE(WaitFrames(1));
    status_.SetResult(updater::kFailed);
    status_.SetStepText(u"Update complete");
    status_.SetProgress(100.0f);
    ASSERT_TRUE(display.Stop(5000));

    const auto commands = panel_->Commands();
    ASSERT_GE(commands.size(), 3u);
    EXPECT_EQ(commands[0], std::vector<uint8_t>{1});
    EXPECT_EQ(commands[1], (std::vector<uint8_t>{2, 1}));
    std::vector<uint8_t> config(63, 0);
    config[21] = config[22] = 0x15;
    config[26] = 0xFF;
    EXPECT_EQ(commands[2], config);
    EXPECT_GE(panel_->StatusReads(), 1u);
    EXPECT_NE(Log().find("FFB connected\r\n"), std::string::npos);

    // The last frame shows the final state, complemented (ink 255, paper 0).
    const auto frames = panel_->Frames();
    ASSERT_GE(frames.size(), 2u);
    display.DrawUpdateScreen();
    std::vector<uint8_t> expected(display.Canvas().Data(), display.Canvas().Data() + 240 * 64);
    for (auto& b : expected)
        b = static_cast<uint8_t>(~b);
    EXPECT_EQ(frames.back(), expected);
    EXPECT_EQ(frames.back()[120 + 40 * 240], 0);  // white paper
    EXPECT_EQ(frames.back()[60 + 33 * 240], 95);  // grey bar (160)
    EXPECT_NE(frames.front(), frames.back());
}

TEST_F(DisplayTest, StatusChangesTheDisplayCanShow)
{
    status_.SetStepText(u"Unpacking NK.nb0");
    status_.SetProgress(10.2f);
    status_.SetResult(updater::kRunning);
    struct Case {
        const char* name;
        std::function<void()> change;
        bool shown;
    };
    const Case cases[] = {
        {"same step text", [&] { status_.SetStepText(u"Unpacking NK.nb0"); }, false},
        {"new step text", [&] { status_.SetStepText(u"Over-writing WinCE"); }, true},
        {"progress within the percent", [&] { status_.SetProgress(10.9f); }, false},
        {"progress to the next percent", [&] { status_.SetProgress(11.0f); }, true},
        {"progress back to 0", [&] { status_.SetProgress(0.0f); }, true},
        {"same result", [&] { status_.SetResult(updater::kRunning); }, false},
        {"new result", [&] { status_.SetResult(updater::kFailed); }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        status_.ResetChanged();
        c.change();
        EXPECT_EQ(status_.Changed().IsSet(), c.shown);
    }
}

// The screen is drawn again for a change of the status or after the 200 ms
// period, never without pause: also when the update's sleeps are skipped.
TEST_F(DisplayTest, UnchangedScreenWaitsForAChangeOrThePeriod)
{
    status_.SetStepText(u"Over-writing WinCE");
    UpdateDisplay display(status_);
    ASSERT_TRUE(display.Start());
    ASSERT_TRUE(WaitFrames(1));
    const auto start = std::chrono::steady_clock::now();
    const uint64_t first = panel_->FramesShown();
    // Programming a page at a time: progress that stays within one percent.
    for (int page = 0; page < 2000; ++page) {
        status_.SetProgress(40.0f + page * 0.0004f);
        ce::RealSleep(0);
    }
    for (int i = 0; i < 20; ++i)
        ce::RealSleep(1);
    const auto periods =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start)
            .count() /
        UpdateDisplay::kFramePeriodMs;
    // The change to 40 % and one frame for each period that passed.
    EXPECT_LE(panel_->FramesShown() - first, 2u + periods);
    ASSERT_TRUE(display.Stop(5000));
    const auto sleeps = Sleeps();
    EXPECT_EQ(std::count(sleeps.begin(), sleeps.end(), 200u),
              0);  // its pause is not the update's skipped sleep
}

TEST_F(DisplayTest, StopRightAfterStartStillShowsTheFinalState)
{
    // A failed update can end before the display thread has set the panel up.
    status_.SetResult(updater::kFailed);
    status_.SetStepText(u"Update complete");
    status_.SetProgress(100.0f);
    UpdateDisplay display(status_);
    ASSERT_TRUE(display.Start());
    ASSERT_TRUE(display.Stop(5000));
    const auto frames = panel_->Frames();
    ASSERT_EQ(frames.size(), 1u);
    display.DrawUpdateScreen();
    for (int i = 0; i < 240 * 64; ++i)
        ASSERT_EQ(frames[0][i], static_cast<uint8_t>(~display.Canvas().Data()[i])) << i;
}

TEST_F(DisplayTest, MissingOrSilentPanelLeavesTheUpdateAlone)
{
    ce::UnregisterDevice(u"FPB1:");
    {
        UpdateDisplay display(status_);
        ASSERT_TRUE(display.Start());
        for (int i = 0; i < 5000 && Log().find("Failed to connect to FFB\r\nFailed to connect to FFB\r\n") ==
                                        std::string::npos;
             ++i)
            ce::RealSleep(1);
        EXPECT_TRUE(display.Stop(5000));
    }
    EXPECT_NE(Log().find("Failed to connect to FFB\r\nFailed to connect to FFB\r\n"), std::string::npos);
    auto sleeps = Sleeps();
    EXPECT_GE(std::count(sleeps.begin(), sleeps.end(), 500u), 1);

    // A panel that never acknowledges the mode: bounded wait, then no display.
    ce::RegisterDevice(u"FPB1:", panel_);
    panel_->SetAckAfterReads(-1);
    ClearLog();
    UpdateDisplay display(status_);
    ASSERT_TRUE(display.Start());
    for (int i = 0; i < 5000 && display.IsRunning(); ++i)
        ce::RealSleep(1);
    EXPECT_FALSE(display.IsRunning());  // ended by itself
    EXPECT_EQ(panel_->StatusReads(), static_cast<uint32_t>(UpdateDisplay::kModeAckReads));
    EXPECT_EQ(panel_->FramesShown(), 0u);
    EXPECT_EQ(Log(), "Front panel did not acknowledge mode 1, running without display\r\n");
    // The panel was closed: it can be opened again.
    ce::DeviceHandle h;
    EXPECT_TRUE(h.Open(u"FPB1:"));
}

TEST_F(DisplayTest, SlowAcknowledgementResetErrorAndFailedFrames)
{
    panel_->SetAckAfterReads(5);
    panel_->SetFailCommand(1);  // the display reset
    panel_->SetFailFrames(true);
    UpdateDisplay display(status_);
    ASSERT_TRUE(display.Start());
    for (int i = 0;
         i < 5000 && Log().find("Failed to update LCD\r\nFailed to update LCD\r\n") == std::string::npos;
         ++i) {
        status_.SetProgress(static_cast<float>(i % 100));  // a change: the next frame follows at once
        ce::RealSleep(1);
    }
    // A failed reset is reported, and the connection still counts as made.
    EXPECT_EQ(Log().find("LCD reset error: 5\r\nFFB connected\r\n"), 0u) << Log();
    EXPECT_NE(Log().find("Failed to update LCD\r\nFailed to update LCD\r\n"),
              std::string::npos);  // tried again
    EXPECT_EQ(panel_->StatusReads(), 5u);
    panel_->SetFailFrames(false);
    status_.SetStepText(u"Over-writing WinCE");
    ASSERT_TRUE(WaitFrames(1));
    EXPECT_TRUE(display.Stop(5000));
}

}  // namespace
}  // namespace updater_test
