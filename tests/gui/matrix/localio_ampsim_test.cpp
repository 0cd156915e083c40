// The local I/O pages against simulated amplifiers on loopback: a new
// maximum output level and the shifted limiter thresholds reach the
// amplifier, its input pair reports show the SRC box, and the amplifiers'
// output layout goes both ways.
#include <cstring>

#include "gui/matrix/localiopanel.h"
#include "gumctrl/boundcontrols.h"
#include "tests/gui/pane/pane_fixture.h"
#include "support/loopback.h"

namespace {

constexpr uint64_t kK48 = 0x4D, kW44 = 0x4E;
constexpr uint32_t kOutMaxLevel = 0x2056, kInABMode = 0x204D, kLayout = 0x6100;
constexpr uint32_t kLimiterOut1 = 0x20C2;

class LocalIOOnAmplifier : public panetest::PaneTestBase<guitest::LoopbackTest> {
protected:
    bool BlockFloat(const std::shared_ptr<ampsim::Amplifier>& amp, uint32_t id, size_t offset,
                    float expected) const
    {
        std::vector<uint8_t> bytes;
        if (!amp->GetProperty(id, bytes) || bytes.size() < offset + 4)
            return false;
        float f;
        std::memcpy(&f, bytes.data() + offset, 4);
        return f == expected;
    }
    static bool FirstByte(const std::shared_ptr<ampsim::Amplifier>& amp, uint32_t id, uint8_t expected)
    {
        std::vector<uint8_t> bytes;
        return amp->GetProperty(id, bytes) && !bytes.empty() && bytes[0] == expected;
    }
    void Turn(GumSegmentedButtons* b, int index)
    {
        const int w = b->SegmentWidth();
        guitest::Click(b, wxPoint(w * index + w / 2, b->GetClientSize().y / 2));
    }
};

TEST_F(LocalIOOnAmplifier, ProcessorLevelThresholdsAndSrc)
{
    auto amp = AddAmplifier(Amp(kK48, 1));  // "Sorvani-K² 48"
    ASSERT_TRUE(amp);
    auto* page = Place(new LocalIO(panel));
    Select(kK48);
    ASSERT_TRUE(page->ControlsEnabled());
    auto lim = [](int o, const char* p) {
        return Pane::DevicePath(wxString::Format("Audio/Outputs/Out %d/Limiter", o), p);
    };
    // Pair 3/4 analog at "21 dBu", thresholds at -20 and -5 dBFS.
    ASSERT_EQ(Read<int32_t>(Pane::DevicePath("Audio/Local IO/Outputs", "Out 34 mode")), 0);
    ASSERT_EQ(Read<int32_t>(Pane::DevicePath("Audio/Local IO/Outputs", "Max level")), 2);
    for (int o : {3, 4}) {
        ASSERT_TRUE(Set(lim(o, "RMS Threshold"), -20.0));
        ASSERT_TRUE(Set(lim(o, "Peak Threshold"), -5.0));
    }
    // "15 dBu": the amplifier gets the level (its own code 3 for the bottom
    // one) and outputs 3 and 4 their thresholds 6 dB higher.
    Turn(page->OutputLevelButtons(), 0);
    EXPECT_TRUE(WaitFor([&] { return FirstByte(amp, kOutMaxLevel, 3); }));
    for (uint32_t o : {2u, 3u}) {
        SCOPED_TRACE(o + 1);
        EXPECT_TRUE(WaitFor([&] {
            return BlockFloat(amp, kLimiterOut1 + o, 4, -14.0f) && BlockFloat(amp, kLimiterOut1 + o, 8, 0.0f);
        }));
    }
    // Its report of pair A/B as AES-3 shows that pair's SRC box.
    EXPECT_FALSE(page->SrcBoxes()[0]->IsShown());
    amp->SetU32(kInABMode, 1);
    EXPECT_TRUE(WaitFor([&] { return page->SrcBoxes()[0]->IsShown(); }));
    EXPECT_FALSE(page->SrcBoxes()[1]->IsShown());
}

TEST_F(LocalIOOnAmplifier, AmplifierLayoutBothWays)
{
    auto amp = AddAmplifier(Amp(kW44, 5));  // "Pellan W44"
    ASSERT_TRUE(amp);
    auto* page = Place(new AmpIO(panel));
    Select(kW44);
    ASSERT_TRUE(page->ControlsEnabled());
    GumComboBox* layout = page->LayoutBox();
    layout->SetSelection(1);  // "2 x 2-way", as the user picks it
    wxCommandEvent pick(wxEVT_COMBOBOX, layout->GetId());
    pick.SetEventObject(layout);
    pick.SetInt(1);
    layout->ProcessWindowEvent(pick);
    EXPECT_TRUE(WaitFor([&] { return FirstByte(amp, kLayout, 1); }));
    amp->SetU32(kLayout, 2);
    EXPECT_TRUE(WaitFor([&] { return layout->GetValue() == "1 x 4-way"; }));
}

}  // namespace
