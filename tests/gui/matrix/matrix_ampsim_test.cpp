// The mix and routing pages against simulated amplifiers on loopback: a
// route switched in a grid reaches the amplifier's mix matrix, and what the
// amplifier reports (a level, a loudspeaker layout) shows in the pages.
#include <cstring>

#include "gui/matrix/mixmtxpanel.h"
#include "gui/matrix/routingpanel.h"
#include "gumctrl/boundcontrols.h"
#include "tests/gui/matrix/matrix_fixture.h"
#include "tests/gui/pane/pane_fixture.h"
#include "support/loopback.h"

namespace {

using matrixtest::CellCentre;

constexpr uint32_t kMixBlock = 0x20A5, kLayout = 0x6100;

class MatricesOnAmplifier : public panetest::PaneTestBase<guitest::LoopbackTest> {
protected:
    // The amplifier's mix block: routes as 32-bit words, then levels as
    // floats, input by input, eight outputs each.
    static size_t RouteAt(int input, int output) { return size_t(32 * input + 4 * output); }
    static size_t LevelAt(int input, int output) { return 128 + RouteAt(input, output); }

    bool AmplifierRoutes(const std::shared_ptr<ampsim::Amplifier>& amp, int input, int output, bool on)
    {
        std::vector<uint8_t> block;
        if (!amp->GetProperty(kMixBlock, block) || block.size() < 256)
            return false;
        uint32_t word = 0;
        std::memcpy(&word, block.data() + RouteAt(input, output), 4);
        return (word != 0) == on;
    }
};

TEST_F(MatricesOnAmplifier, MixGridRouteReachesTheAmplifierAndItsLevelShows)
{
    constexpr uint64_t kId = 0x4801;
    auto amp = AddAmplifier(Amp(kId, 1));  // "Sorvani-K² 48"
    ASSERT_TRUE(amp);
    auto* pane = Place(new MixMtxPanel(panel, wxID_ANY));
    Select(kId);
    ASSERT_TRUE(pane->ControlsEnabled());
    ASSERT_EQ(pane->Grid()->GetOutputCount(), 8);

    // In B to Out 3 by a double click.
    ASSERT_FALSE(pane->Grid()->GetCrosspoint(1, 2));
    guitest::LeftDClick(pane->Grid(), CellCentre(pane->Grid(), 1, 2));
    EXPECT_TRUE(WaitFor([&] { return AmplifierRoutes(amp, 1, 2, true); }));
    EXPECT_TRUE(AmplifierRoutes(amp, 0, 2, false));
    EXPECT_TRUE(pane->Grid()->GetCrosspoint(1, 2));

    // The amplifier's own change of that crosspoint's level.
    std::vector<uint8_t> block;
    ASSERT_TRUE(amp->GetProperty(kMixBlock, block));
    const float level = -7.5f;
    std::memcpy(block.data() + LevelAt(1, 2), &level, 4);
    amp->SetProperty(kMixBlock, block);
    EXPECT_TRUE(WaitFor([&] { return pane->Grid()->GetCrosspointText(1, 2) == "-7.5 dB"; }));
    EXPECT_DOUBLE_EQ(pane->Faders()[1]->GetValue(), -7.5);  // output 3 is the selected one
    EXPECT_TRUE(pane->Grid()->GetCrosspoint(1, 2));
}

TEST_F(MatricesOnAmplifier, RoutingChoiceReachesTheAmplifierAndItsLayoutShows)
{
    constexpr uint64_t kId = 0x4402;
    auto amp = AddAmplifier(Amp(kId, 5));  // "Pellan W44"
    ASSERT_TRUE(amp);
    auto* pane = Place(new RoutingPanel(panel, wxID_ANY));
    Select(kId);
    ASSERT_TRUE(pane->ControlsEnabled());

    amp->SetU32(kLayout, 1);  // "2 x 2-way", from the amplifier
    ASSERT_TRUE(WaitFor([&] { return pane->Grid()->GetOutputCount() == 2; }));

    guitest::LeftDClick(pane->Grid(), CellCentre(pane->Grid(), 1, 1));
    EXPECT_TRUE(WaitFor([&] {
        return AmplifierRoutes(amp, 1, 2, true) && AmplifierRoutes(amp, 1, 3, true) &&
               AmplifierRoutes(amp, 0, 2, false) && AmplifierRoutes(amp, 0, 3, false);
    }));
    EXPECT_TRUE(AmplifierRoutes(amp, 1, 0, false));  // the first loudspeaker keeps its input
    EXPECT_TRUE(AmplifierRoutes(amp, 1, 1, false));

    amp->SetU32(kLayout, 2);  // "1 x 4-way"
    EXPECT_TRUE(WaitFor([&] { return pane->Grid()->GetOutputCount() == 1; }));
}

}  // namespace
