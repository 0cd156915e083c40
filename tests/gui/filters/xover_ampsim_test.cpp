// The crossover page against a simulated "Sorvani-K² 48" (firmware
// 2.4.1.0) on loopback: the high-pass knob reaches the amplifier, a loaded
// coefficient file is switched on only once it is there, and a new sample
// rate switches the FIR filters off.
#include <cstring>
#include <fstream>

#include <wx/filename.h>

#include "protocol/requests.h"
#include "gui/filters/xoverpanel.h"
#include "gumctrl/boundcontrols.h"
#include "logic/fir_manager.h"
#include "tests/gui/pane/pane_fixture.h"
#include "support/loopback.h"
#include "widgets/button.h"

namespace {

constexpr uint64_t kId = 0x5C;
constexpr uint32_t kXoverOut1 = 0x209D, kSampleRate = 0x2053, kStatusCounters = 0x1100;

class XOverOnAmplifier : public panetest::PaneTestBase<guitest::LoopbackTest> {
protected:
    wxSize FrameSize() const override { return wxSize(1180, 760); }
    void SetUp() override
    {
        PaneTestBase::SetUp();
        gum::Tree::Get()->SetVariable(gum::Intern("$SELECTED_CHN_OUT"), gum::Intern("Out 1"));
        firs = std::make_unique<FirManager>();
        amp = AddAmplifier(Amp(kId, 1));
        ASSERT_TRUE(amp);
        pane = new XOverPanel(panel);
        pane->SetSize(panel->GetClientSize());
        pane->LayoutAreas();
        Select(kId);
        ASSERT_TRUE(WaitFor([&] { return pane->Editor()->IsFirRowShown(); }));
    }
    void TearDown() override
    {
        if (frame)
            frame->DestroyChildren();
        firs.reset();
        PaneTestBase::TearDown();
    }

    std::unique_ptr<FirManager> firs;
    std::shared_ptr<ampsim::Amplifier> amp;
    XOverPanel* pane = nullptr;
};

TEST_F(XOverOnAmplifier, EditsReachTheAmplifierAndReportsShow)
{
    // The high-pass knob: output 1's crossover block carries the frequency.
    pane->Editor()->HighPassFrequency()->SetValue(120.0);
    EXPECT_TRUE(WaitFor([&] {
        std::vector<uint8_t> b;
        float hz = 0;
        if (!amp->GetProperty(kXoverOut1, b) || b.size() < 20)
            return false;
        std::memcpy(&hz, &b[16], 4);
        return hz == 120.0f;
    }));

    // An old set switched off on the amplifier, then a 1024-tap file loaded:
    // the amplifier ends with the new set switched on, and never had the
    // old one switched on on the way.
    amp->SetFir(0, std::vector<float>(64, 0.5f), true);
    amp->ClearRequests();
    const wxString dir = wxFileName::CreateTempFileName("firamp");
    wxRemoveFile(dir);
    wxFileName::Mkdir(dir);
    const wxString file = dir + "/horn.txt";
    {
        std::ofstream out(file.utf8_string());
        for (int i = 0; i < 1024; ++i)
            out << (i == 0 ? "1.0\n" : "0.001\n");
    }
    ASSERT_TRUE(pane->Editor()->LoadFile(file));
    wxFileName::Rmdir(dir, wxPATH_RMDIR_RECURSIVE);
    EXPECT_TRUE(WaitFor([&] {
        const ampsim::CatalogueLog log = amp->Catalogue();
        auto it = log.fir.find(0);
        return it != log.fir.end() && it->second.coefficients.size() == 1024 && !it->second.bypass;
    }));
    bool newSetLoaded = false;
    for (const ampsim::FirRequestReceived& r : amp->Catalogue().firRequests) {
        if (r.channel != 0)
            continue;
        if (r.code == IComm::kCmdFirStart && r.a == 1024)
            newSetLoaded = true;
        if (r.code == IComm::kCmdFirFinish && r.a == 0) {
            EXPECT_TRUE(newSetLoaded) << "switched on before the new set was there";
        }
    }
    EXPECT_EQ(pane->Editor()->OrderText()->GetLabel(), "1024");

    // The amplifier goes to 48 kHz: it switches its FIR filters off and
    // reports the rate and its status counters; the FIR filters are read
    // again and the row shows "Enable" off.
    amp->SetFir(0, amp->Catalogue().fir[0].coefficients, true);
    amp->SetU32(kSampleRate, 1);
    std::vector<uint8_t> counters(8, 0);
    counters[0] = 1;
    amp->SetProperty(kStatusCounters, counters);
    EXPECT_TRUE(WaitFor([&] {
        bool on = true;
        return Get(DevicePath(kId) + gum::Path("Audio/Outputs/Out 1/FIR filter", "Enable"), on) && !on;
    }));
    EXPECT_EQ(pane->Editor()->FirEnableButton()->GetColourRole(), int(kRoleWidgetBody));
    EXPECT_FALSE(pane->System().GetFilter(2)->GetParams().enabled);
}

}  // namespace
