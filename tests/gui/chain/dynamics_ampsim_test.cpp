// The compressor and limiter pages against a simulated amplifier on
// loopback: settings reach the amplifier, its metering moves the meters and
// the lit curve, and its reports switch the limiter's unit without a write.
#include <cmath>
#include <cstring>
#include <set>

#include "gui/chain/compgraph.h"
#include "gui/chain/comppanel.h"
#include "gui/chain/limiterpanel.h"
#include "gumctrl/boundcontrols.h"
#include "gumctrl/boundmeters.h"
#include "tests/gui/pane/pane_fixture.h"
#include "support/loopback.h"

namespace {

constexpr uint64_t kId = 0x4C;
constexpr uint32_t kCompressorInA = 0x20BE, kLimiterOut3 = 0x20C4, kOut34Mode = 0x2050;

class DynamicsOnAmplifier : public panetest::PaneTestBase<guitest::LoopbackTest> {
protected:
    void SetUp() override
    {
        PaneTestBase::SetUp();
        amp = AddAmplifier(Amp(kId, 1, true));  // "Sorvani-K² 48", metering
        ASSERT_TRUE(amp);
        comp = Place(new CompPanel(panel));
        limiter = Place(new LimiterPanel(panel));
        Select(kId);
        gum::Tree::Get()->SetVariable(gum::Intern("$SELECTED_CHN_IN"), gum::Intern("In A"));
        gum::Tree::Get()->SetVariable(gum::Intern("$SELECTED_CHN_OUT"), gum::Intern("Out 3"));
        guitest::Pump();
        ASSERT_TRUE(comp->ControlsEnabled());
        ASSERT_TRUE(limiter->ControlsEnabled());
    }

    // The float at `offset` of the amplifier's stored block.
    bool BlockFloat(uint32_t id, size_t offset, float& value) const
    {
        std::vector<uint8_t> bytes;
        if (!amp->GetProperty(id, bytes) || bytes.size() < offset + 4)
            return false;
        std::memcpy(&value, bytes.data() + offset, 4);
        return true;
    }
    bool BlockHolds(uint32_t id, size_t offset, float expected) const
    {
        float f = 0;
        return BlockFloat(id, offset, f) && std::fabs(f - expected) < 1e-4f;
    }
    // Ids of the property sets the amplifier received.
    std::set<uint32_t> SetIds() const
    {
        std::set<uint32_t> ids;
        for (const auto& r : amp->Requests())
            if (r.code == ampsim::kCmdSetProperty && r.args.size() >= 4) {
                uint32_t id;
                std::memcpy(&id, r.args.data(), 4);
                ids.insert(id);
            }
        return ids;
    }

    std::shared_ptr<ampsim::Amplifier> amp;
    CompPanel* comp = nullptr;
    LimiterPanel* limiter = nullptr;
};

TEST_F(DynamicsOnAmplifier, CompressorSettingsAndMetering)
{
    // The threshold knob reaches input A's compressor settings.
    comp->ThresholdKnob()->SetValue(-30.0);
    EXPECT_TRUE(WaitFor([&] { return BlockHolds(kCompressorInA, 8, -30.0f); }));
    EXPECT_EQ(comp->Graph()->threshold, -30.0);

    // Its metering moves the three meters and the lit part of the curve.
    const int computed = comp->Graph()->ComputeCount();
    std::set<double> in, gr, out, lit;
    EXPECT_TRUE(WaitFor([&] {
        in.insert(comp->InputMeter()->GetLevel());
        gr.insert(comp->ReductionMeter()->GetLevel());
        out.insert(comp->OutputMeter()->GetLevel());
        if (comp->Graph()->Curve().InMarkerMode())
            lit.insert(comp->Graph()->inputLevel);
        return in.size() >= 3 && gr.size() >= 3 && out.size() >= 3 && lit.size() >= 3;
    })) << in.size()
        << " " << gr.size() << " " << out.size() << " " << lit.size();
    // Each new level lit is one recomputation.
    EXPECT_GE(comp->Graph()->ComputeCount(), computed + int(lit.size()) - 1);
}

TEST_F(DynamicsOnAmplifier, LimiterUnitFollowsTheAmplifierAndThresholdsReachIt)
{
    // Output 3 of this model is analog at "21 dBu": dBu.
    ASSERT_EQ(limiter->ShownUnit(), LimiterPanel::Unit::kDbu);
    amp->ClearRequests();
    // The amplifier reports pair 3/4 as AES-3: dBFS, nothing sent back.
    amp->SetU32(kOut34Mode, 1);
    EXPECT_TRUE(WaitFor([&] { return limiter->ShownUnit() == LimiterPanel::Unit::kDbfs; }));
    // A later write that arrives shows that everything before it has.
    comp->RatioKnob()->SetValue(3.0);
    EXPECT_TRUE(WaitFor([&] { return BlockHolds(kCompressorInA, 16, 3.0f); }));
    EXPECT_EQ(SetIds().count(kLimiterOut3), 0u);

    // The peak lowered below the RMS: the amplifier gets both thresholds.
    panetest::TurnKnob(limiter->RmsThresholdKnob(), -10.0);
    EXPECT_TRUE(WaitFor([&] { return BlockHolds(kLimiterOut3, 4, -10.0f); }));
    panetest::TurnKnob(limiter->PeakThresholdKnob(), -20.0);
    float rms = 0, peak = 0;
    EXPECT_TRUE(WaitFor([&] {
        return BlockFloat(kLimiterOut3, 4, rms) && BlockFloat(kLimiterOut3, 8, peak) && rms == -20.0f &&
               peak == -20.0f;
    })) << rms
        << " " << peak << " " << limiter->RmsThresholdKnob()->GetValue() << " "
        << limiter->PeakThresholdKnob()->GetValue();
}

}  // namespace
