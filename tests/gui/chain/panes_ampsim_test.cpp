// The gain and delay pages against a simulated amplifier on loopback: what
// the user sets reaches the amplifier, what the amplifier reports shows, and
// a silent amplifier's pages disable their controls.
#include <cmath>
#include <cstring>

#include <wx/stattext.h>

#include "gui/chain/delaypanel.h"
#include "gui/chain/gainpanel.h"
#include "gumctrl/boundcontrols.h"
#include "gumctrl/boundmeters.h"
#include "tests/gui/pane/pane_fixture.h"
#include "support/loopback.h"

namespace {

constexpr uint64_t kId = 0x48;
constexpr uint32_t kInputMute = 0x2064, kOutputGain = 0x2074, kInputDelay = 0x20A6;

class PanesOnAmplifier : public panetest::PaneTestBase<guitest::LoopbackTest> {
protected:
    void SetUp() override
    {
        PaneTestBase::SetUp();
        amp = AddAmplifier(Amp(kId, 1, true));  // "Sorvani-K² 48", metering
        ASSERT_TRUE(amp);
        gainIn = Place(new GainInPanel(panel, wxID_ANY, 4));
        gainOut = Place(new GainOutPanel(panel, wxID_ANY, 8));
        delay = Place(new DelayPanel(panel, DelayPanelConfig::InputDelay()));
        Select(kId);
        ASSERT_TRUE(gainOut->ControlsEnabled());
        ASSERT_TRUE(delay->ControlsEnabled());
    }

    // Whether the amplifier's stored block holds a float near `value`.
    bool AmplifierHolds(uint32_t id, float value, float tolerance)
    {
        std::vector<uint8_t> bytes;
        if (!amp->GetProperty(id, bytes))
            return false;
        for (size_t at = 0; at + 4 <= bytes.size(); at += 4) {
            float f;
            std::memcpy(&f, bytes.data() + at, 4);
            if (std::fabs(f - value) <= tolerance)
                return true;
        }
        return false;
    }

    std::shared_ptr<ampsim::Amplifier> amp;
    GainInPanel* gainIn = nullptr;
    GainOutPanel* gainOut = nullptr;
    DelayPanel* delay = nullptr;
};

TEST_F(PanesOnAmplifier, EditsReachTheAmplifierAndReportsShow)
{
    // Output 2's fader moved to -6 dB: the amplifier's gain factor follows.
    EXPECT_TRUE(gainOut->GainFaders()[1]->SetValueAndNotify(-6.0));
    const float factor = float(std::pow(10.0, -6.0 / 20));
    EXPECT_TRUE(WaitFor([&] {
        float f = 0;
        return amp->GetFloat(kOutputGain + 1, f) && std::fabs(f - factor) < 1e-4f;
    }));

    // 10 ms on input A (21.5 °C, 40 % as the amplifier reports): its delay
    // block carries the distance.
    wxString speed = delay->SpeedMetresLabel()->GetLabel();
    const double c = delay->SpeedOfSound();
    EXPECT_NE(speed, "344.30 m/s");  // the amplifier's own environment
    delay->TimeFields()[0]->GetText()->SetValue("10");
    guitest::Char(delay->TimeFields()[0]->GetText(), WXK_RETURN);
    EXPECT_TRUE(WaitFor([&] { return AmplifierHolds(kInputDelay, float(0.010 * c), 1e-4f); }));

    // Input B muted on the amplifier: that "Mute" lights.
    EXPECT_FALSE(gainIn->MuteButtons()[1]->GetValue());
    amp->SetU32(kInputMute + 1, 1);
    EXPECT_TRUE(WaitFor([&] { return gainIn->MuteButtons()[1]->GetValue(); }));
    EXPECT_FALSE(gainIn->MuteButtons()[0]->GetValue());

    // Its meter reports move the input meters by themselves.
    std::vector<double> seen;
    EXPECT_TRUE(WaitFor([&] {
        const double level = gainIn->Meters()[0]->GetLevel();
        if (seen.empty() || seen.back() != level)
            seen.push_back(level);
        return seen.size() >= 3;
    }));

    // Its temperature at 30 °C: the speed of sound follows.
    amp->SetFloat(ampsim::kPropTemperature, 30.0f);
    amp->SetFloat(ampsim::kPropHumidity, 50.0f);
    EXPECT_TRUE(WaitFor([&] { return delay->SpeedMetresLabel()->GetLabel() == "350.01 m/s"; }));
    EXPECT_EQ(delay->SpeedFeetLabel()->GetLabel(), "1148.32 ft/s");
}

TEST_F(PanesOnAmplifier, ASilentAmplifiersPagesDisableTheirControls)
{
    ASSERT_TRUE(TakeOffline(amp));
    guitest::Pump();
    for (GainPanel* pane : {static_cast<GainPanel*>(gainIn), static_cast<GainPanel*>(gainOut)}) {
        EXPECT_FALSE(pane->ControlsEnabled());
        for (int c = 0; c < pane->ChannelCount(); ++c) {
            EXPECT_FALSE(pane->GainFaders()[c]->IsEnabled());
            EXPECT_FALSE(pane->MuteButtons()[c]->IsEnabled());
            EXPECT_FALSE(pane->PolarityButtons()[c]->IsEnabled());
            EXPECT_TRUE(pane->Labels()[c]->IsEnabled());
            EXPECT_TRUE(pane->Meters()[c]->IsEnabled());
        }
    }
    EXPECT_FALSE(delay->ControlsEnabled());
    EXPECT_FALSE(delay->Faders()[0]->IsEnabled());
    EXPECT_FALSE(delay->CelsiusField()->IsEnabled());
    EXPECT_TRUE(delay->Labels()[0]->IsEnabled());
}

}  // namespace
