// Fast edits on the output equaliser page of a channel ganged with others,
// against two simulated "Sorvani-K² 48" on loopback that lose a fifth of
// the datagrams each way: output 1 and output 2 of the first amplifier in
// one channel group, output 1 linked with output 1 of the second. A band's
// gain and frequency turned quickly end where the user left them on every
// member, in the tree and on the amplifiers, and no member shows an older
// value meanwhile.
#include <cmath>
#include <cstring>

#include "gui/filters/peqpanel.h"
#include "gui/filters/peqpages.h"
#include "gumctrl/boundcontrols.h"
#include "model/gui_paths.h"
#include "support/loopback.h"
#include "tests/gui/pane/pane_fixture.h"

namespace {

constexpr uint64_t kIdA = 0x4A, kIdB = 0x4B;
// Output 1's and output 2's parametric equaliser blocks; band 4 starts at
// 8 + 24 * 3, its frequency 8 and its gain 12 bytes further.
constexpr uint32_t kPeqOut1 = 0x2095, kPeqOut2 = 0x2096;
constexpr size_t kBand4 = 8 + 24 * 3, kFrequency = 8, kGain = 12;

class PeqGangOnAmplifiers : public panetest::PaneTestBase<guitest::LoopbackTest> {
protected:
    wxSize FrameSize() const override { return wxSize(1180, 760); }
    void SetUp() override
    {
        PaneTestBase::SetUp();
        gum::Tree* tree = gum::Tree::Get();
        tree->SetVariable(gum::Intern("$SELECTED_CHN_OUT"), gum::Intern("Out 1"));
        a = AddAmplifier(Amp(kIdA, 1));
        b = AddAmplifier(Amp(kIdB, 1));
        ASSERT_TRUE(a && b);
        page = new PEQpanel(panel, 1, nullptr);
        page->SetSize(panel->GetClientSize());
        page->LayoutAreas();
        Select(kIdA);
        tree->SetVariable(gum::Intern("$SELECTED_PEQ_BAND_OUT"), gum::Intern("Band 4"));
        guitest::Pump();
        ASSERT_TRUE(page->Editor()->ControlsEnabled());

        // The gangs as the Ganging page writes them.
        client.SetLevel(5);
        gum::GuardedSet<int32_t>(tree, 5, &client,
                                 DevicePath(kIdA) + gum::Path("Audio/Ganging", "Out group 0"),
                                 &gum::Property::SetValue, 0b11);
        gum::GuardedSet<wxString>(tree, 5, &client, gum::Path("/Local/Ganging", "InterDevice channel"),
                                  &gum::Property::SetValue,
                                  "/" + IComm::Listener::DeviceName(kIdA) + "/Audio/Outputs/Out 1,/" +
                                      IComm::Listener::DeviceName(kIdB) + "/Audio/Outputs/Out 1");
        ASSERT_TRUE(WaitFor(
            [&] { return listener->FindDevice(kIdA)->GangWord(IComm::Device::OutputGroupWord(0)) == 0b11; }));
        ampsim::Faults lossy;
        lossy.requestLoss = lossy.replyLoss = 0.2;
        a->SetFaults(lossy);
        b->SetFaults(lossy);
    }

    // Band 4 of an output in the tree.
    double Tree(uint64_t id, int output, const char* property)
    {
        double v = NAN;
        Get(DevicePath(id) + gum::Path(wxString::Format("Audio/Outputs/Out %d/PEQ/Band 4", output), property),
            v);
        return v;
    }
    // A field of band 4 as the amplifier holds it.
    static double Held(const ampsim::Amplifier& amp, uint32_t block, size_t field)
    {
        std::vector<uint8_t> v;
        float f = NAN;
        if (amp.GetProperty(block, v) && v.size() >= kBand4 + field + 4)
            std::memcpy(&f, &v[kBand4 + field], 4);
        return f;
    }
    // What differs from the band the user left, on any member: empty when
    // every member's tree holds it, and with `amplifiers` every amplifier
    // too (single precision there).
    std::string Mismatch(double hz, double db, bool amplifiers)
    {
        std::string out;
        const auto check = [&](const char* what, double value, double want, double tolerance) {
            if (!(std::fabs(value - want) <= tolerance))
                out += std::string(what) + " " + std::to_string(value) + "; ";
        };
        const struct {
            uint64_t id;
            int output;
            const char* name;
        } members[] = {{kIdA, 1, "A out 1"}, {kIdA, 2, "A out 2"}, {kIdB, 1, "B out 1"}};
        for (const auto& m : members) {
            check((std::string(m.name) + " tree Hz").c_str(), Tree(m.id, m.output, "Frequency"), hz,
                  hz * 1e-6);
            check((std::string(m.name) + " tree dB").c_str(), Tree(m.id, m.output, "Gain"), db, 1e-6);
        }
        if (amplifiers) {
            check("A out 1 Hz", Held(*a, kPeqOut1, kFrequency), hz, hz * 1e-6);
            check("A out 1 dB", Held(*a, kPeqOut1, kGain), db, 1e-5);
            check("A out 2 Hz", Held(*a, kPeqOut2, kFrequency), hz, hz * 1e-6);
            check("A out 2 dB", Held(*a, kPeqOut2, kGain), db, 1e-5);
            check("B out 1 Hz", Held(*b, kPeqOut1, kFrequency), hz, hz * 1e-6);
            check("B out 1 dB", Held(*b, kPeqOut1, kGain), db, 1e-5);
        }
        return out;
    }

    gum::Proxy client;
    std::shared_ptr<ampsim::Amplifier> a, b;
    PEQpanel* page = nullptr;
};

TEST_F(PeqGangOnAmplifiers, FastEditsEndWhereTheUserLeftThemOnEveryMember)
{
    GumRotary* gain = page->Editor()->BandEditor()->GainKnob();
    GumRotary* frequency = page->Editor()->BandEditor()->FrequencyKnob();
    // Where each turn ends: inside the ranges and at their ends.
    const struct {
        double hz, db;
    } ends[] = {{1250, 4.5}, {22000, 15}, {10, -40},   {315, -7.5},
                {8000, 15},  {63, 0.5},   {2000, -12}, {100, 9}};
    int step = 0;
    for (const auto& end : ends) {
        SCOPED_TRACE(testing::Message() << end.hz << " Hz, " << end.db << " dB");
        // Turned quickly through other values to the end, the knobs taking
        // turns; the first changes are still on their way when the last
        // is made.
        for (int i = 0; i < 24; ++i, ++step) {
            const double t = double((step * 7) % 24) / 23;
            panetest::TurnKnob(gain, std::round((-40 + 55 * t) * 10) / 10);
            panetest::TurnKnob(frequency, std::round(std::pow(10.0, 1 + 3.34 * t)));
        }
        panetest::TurnKnob(gain, end.db);
        panetest::TurnKnob(frequency, end.hz);
        // No member shows an older value once the user has let go, while
        // the amplifiers' answers and reports come in.
        for (int ms = 0; ms < 600; ms += 10) {
            const std::string now = Mismatch(end.hz, end.db, false);
            ASSERT_EQ(now, "") << ms << " ms after the last edit";
            guitest::WaitFor([] { return false; }, 10);
        }
        EXPECT_TRUE(WaitFor([&] { return Mismatch(end.hz, end.db, true).empty(); }))
            << Mismatch(end.hz, end.db, true);
        EXPECT_EQ(gain->GetValue(), end.db);
        EXPECT_EQ(frequency->GetValue(), end.hz);
    }
}

}  // namespace
