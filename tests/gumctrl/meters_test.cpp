// Bound meters, lamp and padlocks.
#include <cmath>

#include "bound_fixture.h"

namespace {

using gctest::BoundTest;
using gctest::Dev;
using gctest::kGainEl;
using gctest::kMuteEl;
using gctest::Sel;

const wxString kMeterEl = "Audio/Outputs/Out 1/Meter";
const wxString kLimiterEl = "Audio/Outputs/Out 1/Limiter";

TEST_F(BoundTest, OutputMeterShowsLevelsRelativeToTheReference)
{
    auto* m = new GumOutputMeter(panel, wxID_ANY, wxPoint(0, 0), wxSize(44, 160));
    Set(Sel(kMeterEl, "Peak"), -10.0);
    Set(Sel(kMeterEl, "Peak hold"), -3.0);
    Set(Sel(kMeterEl, "RMS"), -16.0);
    Set(Sel(kLimiterEl, "Peak Threshold"), -6.0);
    m->SetPath(Sel(kMeterEl, "Peak"));
    m->SetPeakHoldPath(Sel(kMeterEl, "Peak hold"));
    m->SetRmsPath(Sel(kMeterEl, "RMS"));
    // Reference still missing: the plain values.
    EXPECT_DOUBLE_EQ(m->GetLevel(), -10.0);
    m->SetReferencePath(Sel(kLimiterEl, "Peak Threshold"));
    EXPECT_DOUBLE_EQ(m->GetLevel(), -4.0);
    EXPECT_DOUBLE_EQ(m->GetPeakHold(), 3.0);
    EXPECT_DOUBLE_EQ(m->GetRms(), -10.0);
    // A change of any bound path refreshes all of them.
    Set(Sel(kLimiterEl, "Peak Threshold"), -12.0);
    EXPECT_DOUBLE_EQ(m->GetLevel(), 2.0);
    EXPECT_DOUBLE_EQ(m->GetRms(), -4.0);
    // Moving the reference to a missing property counts it as 0 dB.
    m->SetReferencePath(Sel(kLimiterEl, "Missing"));
    EXPECT_DOUBLE_EQ(m->GetLevel(), -10.0);
}

TEST_F(BoundTest, MeterFallbacksAndPeakHoldWaitingForTheLevel)
{
    auto* normal = new GumMeter(panel, wxID_ANY, wxPoint(0, 0), wxSize(44, 160));
    auto* reduction = new GumMeter(panel, wxID_ANY, wxPoint(50, 0), wxSize(44, 160));
    reduction->style |= 1;  // drawn from the top
    normal->SetPath(Sel(kMeterEl, "Missing"));
    reduction->SetPath(Sel(kMeterEl, "Missing"));
    EXPECT_TRUE(std::isinf(normal->GetLevel()) && normal->GetLevel() < 0);
    EXPECT_EQ(reduction->GetLevel(), 0.0);

    // The hold value is stored at once but drawn with the next level change.
    normal->SetPath(Sel(kMeterEl, "Peak"));
    normal->SetPeakHoldPath(Sel(kMeterEl, "Peak hold"));
    Set(Sel(kMeterEl, "Peak"), -20.0);
    guitest::Capture(normal);
    const unsigned frames = normal->FramesDrawn();
    Set(Sel(kMeterEl, "Peak hold"), -5.0);
    guitest::Pump();
    EXPECT_EQ(normal->GetPeakHold(), -5.0);
    EXPECT_EQ(normal->FramesDrawn(), frames);
    // A new level is painted with the toolkit's next frame, hold included.
    Set(Sel(kMeterEl, "Peak"), -19.0);
    EXPECT_EQ(normal->FramesDrawn(), frames);
    for (int i = 0; i < 200 && normal->FramesDrawn() == frames; ++i) {
        guitest::Pump();
        wxMilliSleep(5);
    }
    EXPECT_GT(normal->FramesDrawn(), frames);
}

TEST_F(BoundTest, IndicatorFollowsItsBoolean)
{
    auto* lamp = new GumIndicator(panel, wxID_ANY, wxPoint(0, 0), wxSize(12, 12));
    lamp->SetPath(Sel(kMuteEl, "Mute"));
    EXPECT_FALSE(lamp->GetState());
    Set(Sel(kMuteEl, "Mute"), true);
    EXPECT_TRUE(lamp->GetState());
    Select("DEV2");
    EXPECT_FALSE(lamp->GetState());
}

// A padlock of mode 1 on the gain, with a check box and a rotary of that
// property: its clicks set the levels (write level first) and the controls
// lock and hide.
TEST_F(BoundTest, PadlockClickedThroughItsStates)
{
    const gum::Path gain = Sel(kGainEl, "Gain");
    Set(gain, -7.0);
    auto* lock = new GumPadlock(panel, "", 1, wxID_ANY, wxPoint(0, 0), wxSize(22, 22));
    auto* knob =
        new GumRotary(panel, wxID_ANY, -80, 0, 15, Law::kLinear, "Gain", wxPoint(40, 0), wxSize(120, 100));
    auto* spin = new GumSpinCtrlDouble(panel, wxID_ANY, "", wxPoint(170, 0), wxSize(120, -1), wxSP_ARROW_KEYS,
                                       -80, 15);
    lock->SetPath(gain);
    knob->SetPath(gain);
    spin->SetPath(gain);
    ASSERT_EQ(lock->state, 0);

    // Seen by a third client: the order of the level changes.
    struct Watcher : gum::Proxy {
        std::vector<std::pair<uint32_t, uint32_t>> seen;  // (read, write) at each change
        void OnAccessChanged(const gum::Path& p) override
        {
            uint32_t r = 0, w = 0;
            GetPropertyReadLevel(p, r);
            GetPropertyWriteLevel(p, w);
            seen.emplace_back(r, w);
        }
    } watcher;
    watcher.Subscribe(gain);

    guitest::Click(lock, wxPoint(11, 11));  // free -> read-only
    EXPECT_EQ(lock->state, 1);
    uint32_t r = 9, w = 9;
    writer->GetPropertyReadLevel(gain, r);
    writer->GetPropertyWriteLevel(gain, w);
    EXPECT_EQ(r, 0u);
    EXPECT_EQ(w, 3u);
    EXPECT_TRUE(knob->IsLocked());
    EXPECT_TRUE(knob->IsValueShown());
    EXPECT_EQ(knob->GetValue(), -7.0);
    EXPECT_FALSE(spin->IsEnabled());
    EXPECT_EQ(spin->GetValue(), -7.0);

    // Mode 1 steps back to free; a padlock of mode 3 goes on to hidden.
    lock->SetMode(3);
    EXPECT_EQ(lock->state, 1);
    guitest::Click(lock, wxPoint(11, 11));  // read-only -> hidden
    EXPECT_EQ(lock->state, 2);
    writer->GetPropertyReadLevel(gain, r);
    writer->GetPropertyWriteLevel(gain, w);
    EXPECT_EQ(r, 3u);
    EXPECT_EQ(w, 3u);
    EXPECT_FALSE(knob->IsValueShown());
    EXPECT_TRUE(spin->IsHiddenByAccess());
    EXPECT_EQ(spin->GetTextValue(), "");

    guitest::Click(lock, wxPoint(11, 11));  // hidden -> free
    EXPECT_EQ(lock->state, 0);
    writer->GetPropertyReadLevel(gain, r);
    writer->GetPropertyWriteLevel(gain, w);
    EXPECT_EQ(r, 0u);
    EXPECT_EQ(w, 0u);
    EXPECT_FALSE(knob->IsLocked());
    EXPECT_TRUE(spin->IsEnabled());
    EXPECT_EQ(spin->GetValue(), -7.0);

    // Write level first each time: (0,3), then (3,3); back: (3,0), then (0,0).
    const std::vector<std::pair<uint32_t, uint32_t>> order = {{0, 3}, {3, 3}, {3, 0}, {0, 0}};
    EXPECT_EQ(watcher.seen, order);

    // Levels changed elsewhere move the padlock; so does a login.
    Levels(gain, 0, 3);
    EXPECT_EQ(lock->state, 1);
    LoginAt(3);
    EXPECT_EQ(lock->state, 0);
}

TEST_F(BoundTest, ElementPadlockActsOnTheSubtree)
{
    const gum::Path channel("/Global/Project/Devices/$SELECTED_DEVICE/Audio/Inputs/In A");
    auto* lock = new GumPadlock(panel, "", 3, wxID_ANY, wxPoint(0, 0), wxSize(22, 22));
    auto* mute = new GumCheckBox(panel, wxID_ANY, "Mute", wxPoint(40, 0));
    auto* knob =
        new GumRotary(panel, wxID_ANY, -80, 0, 15, Law::kLinear, "Gain", wxPoint(40, 30), wxSize(120, 100));
    lock->SetPath(channel);
    mute->SetPath(Sel(kMuteEl, "Mute"));
    knob->SetPath(Sel(kGainEl, "Gain"));

    guitest::Click(lock, wxPoint(11, 11));
    guitest::Click(lock, wxPoint(11, 11));
    ASSERT_EQ(lock->state, 2);
    uint32_t r = 0;
    writer->GetPropertyReadLevel(Dev("DEV1", kMuteEl, "Mute"), r);
    EXPECT_EQ(r, 3u);
    writer->GetElementReadLevel(Dev("DEV1", "Audio/Inputs/In A/Gain", ""), r);
    EXPECT_EQ(r, 3u);
    EXPECT_TRUE(mute->IsHiddenByAccess());
    EXPECT_FALSE(knob->IsValueShown());
    // Other devices are untouched.
    writer->GetPropertyReadLevel(Dev("DEV2", kMuteEl, "Mute"), r);
    EXPECT_EQ(r, 0u);

    // Later changes of the element's levels, made elsewhere, show.
    writer->SetElementWriteLevel(Dev("DEV1", "Audio/Inputs/In A", ""), 0);
    writer->SetElementReadLevel(Dev("DEV1", "Audio/Inputs/In A", ""), 0);
    EXPECT_EQ(lock->state, 0);
    writer->SetElementWriteLevel(Dev("DEV1", "Audio/Inputs/In A", ""), 3);
    EXPECT_EQ(lock->state, 1);
    // And the selection: DEV2's channel is free.
    Select("DEV2");
    EXPECT_EQ(lock->state, 0);
}

TEST_F(BoundTest, BooleanPadlock)
{
    auto* lock = new GumPadlockBool(panel, "", 0, wxID_ANY, wxPoint(0, 0), wxSize(22, 22));
    lock->SetPath(Sel(kMuteEl, "Mute"));
    EXPECT_EQ(lock->state, 0);
    EXPECT_FALSE(lock->IsReadOnly());
    guitest::Click(lock, wxPoint(11, 11));
    EXPECT_EQ(lock->state, 2);
    EXPECT_TRUE(Get<bool>(Sel(kMuteEl, "Mute")));
    Set(Sel(kMuteEl, "Mute"), false);
    EXPECT_EQ(lock->state, 0);
    // A user who may not write it gets a read-only padlock, whatever the
    // pane asks for.
    Levels(Sel(kMuteEl, "Mute"), 0, 3);
    lock->SetReadOnly(false);
    EXPECT_TRUE(lock->IsReadOnly());
    guitest::Click(lock, wxPoint(11, 11));
    EXPECT_FALSE(Get<bool>(Sel(kMuteEl, "Mute")));
    Levels(Sel(kMuteEl, "Mute"), 0, 0);
    EXPECT_FALSE(lock->IsReadOnly());
    lock->SetReadOnly(true);
    EXPECT_TRUE(lock->IsReadOnly());
}

}  // namespace
