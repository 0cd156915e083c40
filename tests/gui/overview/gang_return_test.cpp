// A gang member that falls silent while the user changes its gang: the
// program as start-up builds it beside two simulated amplifiers, the gang
// made on its Ganging page, the member's amplifier silenced until the
// program takes it offline. When it is back, it gets the gang's new value
// (the user changed the gang), and only that: a setting the user did not
// change keeps the value the returning amplifier holds.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "gui/dashboard.h"
#include "gui/mainframe.h"
#include "gui/overview/gangpanel.h"
#include "gum/guarded.h"
#include "gum/tree.h"
#include "links/listener.h"
#include "model/gui_paths.h"
#include "model/names.h"
#include "support/guitest.h"
#include "support/program.h"
#include "tests/gui/logcapture.h"
#include "tools/ampsim/sim.h"
#include "widgets/invisiblebook.h"

namespace {

constexpr uint64_t kIdA = 0x7A01, kIdB = 0x7A02;
// Output gains: id of output n (0-based) is 0x2074 + n.
constexpr uint32_t kGainOut2 = 0x2075, kGainOut4 = 0x2077;

class GangReturn : public guitest::ProgramTest {
protected:
    void SetUp() override
    {
        ProgramTest::SetUp();
        frame = Start();
        ASSERT_NE(frame, nullptr);
        client = std::make_unique<gum::Proxy>();
        client->SetLevel(5);
        sim = std::make_unique<ampsim::Simulator>("127.0.0.1", IComm::Listener::Instance()->BoundPort());
        for (const uint64_t id : {kIdA, kIdB}) {
            ampsim::Config c;
            c.deviceId = id;
            c.model = 1;  // "Sorvani-K² 48"
            c.beaconPeriodMs = 1000;
            c.followHeartbeat = true;
            c.followDataChangePeriod = true;
            amps.push_back(sim->Add(c));
            amps.back()->SendBeacon();
        }
        ASSERT_TRUE(guitest::WaitFor([&] { return Online(kIdA) && Online(kIdB); }));
        // The Ganging page, as its button on the overview shows it.
        gum::GuardedSet<int32_t>(gum::Tree::Get(), 5, client.get(), PathGuiCurrentFunction,
                                 &gum::Property::SetValue, 2);
        page = dynamic_cast<GangPanel*>(frame->GetDashboard()->m_book->GetPage(2));
        ASSERT_NE(page, nullptr);
        ASSERT_TRUE(guitest::WaitFor([&] {
            page->Rebuild();
            return page->rowCount == 2 && page->items[0].fullGanging && page->items[1].fullGanging;
        }));
        rowA = page->items[0].elementName == gum::Intern(IComm::Listener::DeviceName(kIdA)) ? 0 : 1;
    }
    void TearDown() override
    {
        Close([&] {
            amps.clear();
            sim.reset();
        });
        client.reset();
        ProgramTest::TearDown();
    }

    bool Online(uint64_t id)
    {
        bool on = false;
        return gum::GuardedGet<bool>(gum::Tree::Get(), 7, IComm::Listener::DevicePath(id) + kPathAboutOnline,
                                     &gum::Property::GetValue, on) &&
               on;
    }
    static gum::Path Gain(uint64_t id, int output)
    {
        return IComm::Listener::DevicePath(id) +
               gum::Path(wxString::Format("Audio/Outputs/Out %d/Gain", output + 1), "Gain");
    }
    // A gain in the tree, in dB to 0.01 (the amplifiers report single
    // precision).
    double TreeGain(uint64_t id, int output)
    {
        double g = NAN;
        gum::GuardedGet<double>(gum::Tree::Get(), 7, Gain(id, output), &gum::Property::GetValue, g);
        return std::round(g * 100) / 100;
    }
    // The gain an amplifier holds, in dB (NaN before it was ever set).
    double AmpGain(int amp, uint32_t id)
    {
        std::vector<uint8_t> v;
        float f = 0;
        if (!amps[size_t(amp)]->GetProperty(id, v) || v.size() < 4)
            return NAN;
        std::memcpy(&f, v.data(), 4);
        return std::round(20 * std::log10(std::fabs(double(f))) * 100) / 100;
    }
    // Sets a gain as the gain page does and waits until both amplifiers and
    // both trees hold it. An amplifier's report built just before it took
    // the value may put the old one back; the user would set it again.
    bool SetGang(int output, double db, bool bothAmps = true)
    {
        const uint32_t id = 0x2074 + uint32_t(output);
        for (int attempt = 0; attempt < 3; ++attempt) {
            gum::GuardedSet<double>(gum::Tree::Get(), 5, client.get(), Gain(kIdA, output),
                                    &gum::Property::SetValue, db);
            if (guitest::WaitFor(
                    [&] {
                        return TreeGain(kIdA, output) == db && TreeGain(kIdB, output) == db &&
                               AmpGain(0, id) == db && (!bothAmps || AmpGain(1, id) == db);
                    },
                    3000))
                return true;
        }
        return false;
    }
    // Silences amplifier B until the program takes it offline.
    bool SilenceB()
    {
        amps[1]->SetSilent(true);
        return guitest::WaitFor([&] { return !Online(kIdB); });
    }

    MainFrame* frame = nullptr;
    std::unique_ptr<ampsim::Simulator> sim;
    std::vector<std::shared_ptr<ampsim::Amplifier>> amps;
    GangPanel* page = nullptr;
    int rowA = 0;
    std::unique_ptr<gum::Proxy> client;  // writes as a page does (level 5)
};

// Both kinds of gang the page makes across devices: the two devices ganged
// whole, and output 4 of one linked with output 4 of the other.
TEST_F(GangReturn, MemberBackGetsTheGangsNewValueOnly)
{
    for (const bool wholeDevices : {true, false}) {
        SCOPED_TRACE(wholeDevices ? "device gang" : "output 4 linked");
        {
            guitest::ModalAnswers answers(wxID_YES);  // copy the settings over
            if (wholeDevices) {
                page->Click(gang::DevicePick(rowA));
                page->Click(gang::DevicePick(1 - rowA));
            } else {
                page->Click(gang::OutputPick(rowA, 3));
                page->Click(gang::OutputPick(1 - rowA, 3));
            }
            ASSERT_EQ(answers.Dialogs().size(), 1u);
        }
        const double before = wholeDevices ? -3 : -4;
        ASSERT_TRUE(SetGang(3, before));
        // Output 2 of B at the amplifier itself, a value the program's
        // user does not set (in the device gang it is ganged too).
        amps[1]->SetProperty(kGainOut2, {0x00, 0x00, 0x00, 0x3F});  // 0.5: -6.02 dB
        ASSERT_TRUE(guitest::WaitFor([&] { return TreeGain(kIdB, 1) == -6.02; }));

        ASSERT_TRUE(SilenceB());
        ASSERT_TRUE(SetGang(3, before - 6, false));  // the gang changed while B is away
        EXPECT_EQ(AmpGain(1, kGainOut4), before);
        amps[1]->SetProperty(kGainOut2, {0x00, 0x00, 0x80, 0x3E});  // 0.25 at the amplifier: -12.04 dB

        guitest::LogCapture log;
        amps[1]->SetSilent(false);
        ASSERT_TRUE(guitest::WaitFor([&] { return Online(kIdB); }));
        // B is brought to the gang's value, and both trees and amplifiers
        // show it; A keeps the value its user set.
        EXPECT_TRUE(guitest::WaitFor([&] {
            return AmpGain(1, kGainOut4) == before - 6 && TreeGain(kIdB, 3) == before - 6;
        })) << "B holds "
            << AmpGain(1, kGainOut4) << " dB, its tree " << TreeGain(kIdB, 3);
        guitest::WaitFor([] { return false; }, 1500);  // B's reports of the time it was away are in
        EXPECT_EQ(AmpGain(0, kGainOut4), before - 6);
        EXPECT_EQ(TreeGain(kIdA, 3), before - 6);
        EXPECT_EQ(AmpGain(1, kGainOut4), before - 6);
        EXPECT_EQ(TreeGain(kIdB, 3), before - 6);
        // The page shows the gang, whose members agree again.
        page->Rebuild();
        if (wholeDevices) {
            EXPECT_TRUE(page->items[0].interDeviceGroup >= 0 &&
                        page->items[0].interDeviceGroup == page->items[1].interDeviceGroup);
        } else {
            EXPECT_EQ(page->FindLinkGroup(
                          gum::Path("/" + IComm::Listener::DeviceName(kIdB) + "/Audio/Outputs/Out 4")),
                      0);
        }
        // Nothing the user did not change is written to B.
        EXPECT_EQ(AmpGain(1, kGainOut2), -12.04);
        const wxString back = "Device " + IComm::Listener::DeviceName(kIdB) +
                              " is back: 1 ganged setting(s) changed while it was offline sent to it";
        const auto texts = log.Texts();
        EXPECT_NE(std::find(texts.begin(), texts.end(), back), texts.end()) << back;

        // The gang ends (the second click on the same item takes it apart).
        if (wholeDevices) {
            page->Click(gang::DevicePick(rowA));
            page->Click(gang::DevicePick(rowA));
        } else {
            page->Click(gang::OutputPick(rowA, 3));
            page->Click(gang::OutputPick(1 - rowA, 3));
        }
        page->Rebuild();
    }
}

}  // namespace
