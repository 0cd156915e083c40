// The equaliser pages against a simulated "Sorvani-K² 48" on loopback: a
// graphic-equaliser band and a parametric entry the user sets reach the
// amplifier; a band type the amplifier reports shows in the selector and the
// curve.
#include <cstring>

#include "gui/filters/geqpanel.h"
#include "gui/filters/peqpanel.h"
#include "gui/filters/peqpages.h"
#include "gumctrl/boundcontrols.h"
#include "tests/gui/pane/pane_fixture.h"
#include "support/loopback.h"
#include "widgets/bandselector.h"

namespace {

constexpr uint64_t kId = 0x4E;
// Input A's graphic equaliser block, output 1's parametric equaliser block.
constexpr uint32_t kGeqInA = 0x208D, kPeqOut1 = 0x2095;

class EqOnAmplifier : public panetest::PaneTestBase<guitest::LoopbackTest> {
protected:
    wxSize FrameSize() const override { return wxSize(1180, 760); }
    void SetUp() override
    {
        PaneTestBase::SetUp();
        gum::Tree* tree = gum::Tree::Get();
        tree->SetVariable(gum::Intern("$SELECTED_CHN_IN"), gum::Intern("In A"));
        tree->SetVariable(gum::Intern("$SELECTED_CHN_OUT"), gum::Intern("Out 1"));
        amp = AddAmplifier(Amp(kId, 1));
        ASSERT_TRUE(amp);
        geq = Place(new GeqPanel(panel, wxID_ANY));
        out = new PEQpanel(panel, 1, nullptr);
        out->SetSize(panel->GetClientSize());
        out->LayoutAreas();
        Select(kId);
        ASSERT_TRUE(geq->ControlsEnabled());
        ASSERT_TRUE(out->Editor()->ControlsEnabled());
    }
    bool Block(uint32_t id, std::vector<uint8_t>& bytes) const { return amp->GetProperty(id, bytes); }

    std::shared_ptr<ampsim::Amplifier> amp;
    GeqPanel* geq = nullptr;
    PEQpanel* out = nullptr;
};

TEST_F(EqOnAmplifier, EditsReachTheAmplifierAndReportsShow)
{
    // Input A's band 7 to +6 dB: the seventh gain of its block.
    EXPECT_TRUE(geq->FaderPanel()->Faders()[6]->SetValueAndNotify(6.0));
    EXPECT_TRUE(WaitFor([&] {
        std::vector<uint8_t> b;
        float gain = 0;
        if (!Block(kGeqInA, b) || b.size() < 12 + 4 * 7)
            return false;
        std::memcpy(&gain, &b[12 + 4 * 6], 4);
        return gain == 6.0f;
    }));

    // Entry 3 of output 1 switched on: band 3 of its block is no longer
    // bypassed.
    BandSelectorEvent event(EVT_BANDSELECTOR, out->Editor()->Selector()->GetId(), 3, true);
    out->Editor()->Selector()->GetEventHandler()->ProcessEvent(event);
    EXPECT_TRUE(WaitFor([&] {
        std::vector<uint8_t> b;
        uint32_t bypass = 1;
        if (!Block(kPeqOut1, b) || b.size() < 8 + 24 * 3)
            return false;
        std::memcpy(&bypass, &b[8 + 24 * 2], 4);
        return bypass == 0;
    }));

    // The amplifier reports band 5 as a first-order low shelf.
    std::vector<uint8_t> b;
    ASSERT_TRUE(Block(kPeqOut1, b));
    ASSERT_GE(b.size(), 8u + 24 * 5);
    b[8 + 24 * 4 + 4] = 3;
    amp->SetProperty(kPeqOut1, b);
    EXPECT_TRUE(WaitFor([&] { return out->Editor()->Selector()->GetBandImage(5) == 33; }));
    EXPECT_EQ(out->System().GetFilter(4)->GetType(), 3);
}

}  // namespace
