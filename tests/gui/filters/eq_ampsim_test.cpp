// The equaliser pages against a simulated "Sorvani-K² 48" on loopback: a
// graphic-equaliser band and a parametric entry the user sets reach the
// amplifier; a band type the amplifier reports shows in the selector and the
// curve.
#include <cstring>

#include "gui/filters/geqpanel.h"
#include "gui/filters/peqpanel.h"
#include "gui/filters/peqpages.h"
#include "gui/bode/bodecanvas.h"
#include "gui/bode/grapheq.h"
#include "model/gui_paths.h"
#include "protocol/setproperty.h"
#include "tests/gui/filters/peqcurve.h"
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

// The output page's curve beside the amplifier at 48 kHz: every kind of
// band, set through the tree as the page's controls set it and in several
// orders, reaches the amplifier, and once the amplifier's reports are back
// the curve is the filter's own response at every grid point.
TEST_F(EqOnAmplifier, CurveIsTheBandsResponseOnceTheAmplifierHasIt)
{
    gum::Proxy client;
    client.SetLevel(5);
    gum::Tree* tree = gum::Tree::Get();
    const gum::Path device = gum::DevicesPath + gum::Path(IComm::Listener::DeviceName(kId));
    ASSERT_TRUE(client.ElementExists(device)) << device.ToString();
    gum::GuardedSet<int32_t>(tree, 5, &client, device + gum::Path("Settings/Audio Sync", "Sample rate"),
                             &gum::Property::SetValue, 1);
    gum::GuardedSet<bool>(tree, 5, &client, PathBodeOut.WithProperty(gum::Intern("X-over")),
                          &gum::Property::SetValue, false);
    glCanvas* canvas = out->Graph()->canvas;
    ASSERT_TRUE(WaitFor([&] { return canvas->sampleRate == 48000.0; }));
    const gum::Path band = device + gum::Path("Audio/Outputs/Out 1/PEQ/Band 2");
    auto read = [&](const char* name, auto& value) {
        using T = std::decay_t<decltype(value)>;
        return gum::GuardedGet<T>(tree, 5, band.WithProperty(gum::Intern(name)), &gum::Property::GetValue,
                                  value);
    };
    // Band 2 of output 1 as the amplifier holds it is the tree's band.
    auto held = [&] {
        std::vector<uint8_t> b;
        int32_t type = -1;
        double hz = 0, gain = 0, q = 0;
        uint8_t code = 0;
        if (!Block(kPeqOut1, b) || b.size() < 8 + 24 * 2 || !read("Type", type) || !read("Frequency", hz) ||
            !read("Gain", gain) || !read("Q", q) || !IComm::PeqTypeToCode(type, code))
            return false;
        const uint8_t* p = &b[8 + 24];
        float f = 0, g = 0, w = 0;
        std::memcpy(&f, p + 8, 4);
        std::memcpy(&g, p + 12, 4);
        std::memcpy(&w, p + 16, 4);
        return p[4] == code && f == float(hz) && g == float(gain) && w == float(q);
    };
    // Each value reaches the amplifier before the next is set, as with a
    // user's edits (beacons built before the amplifier took a value carry
    // the one before it).
    auto settle = [&] {
        std::vector<uint8_t> none;
        if (Block(kPeqOut1, none)) {  // nothing was sent before the first change
            EXPECT_TRUE(WaitFor(held));
        }
        guitest::WaitFor([] { return false; }, 50);
    };
    // Each case in one order, the orders taking turns (the virtual device's
    // test runs every case in every order).
    int turn = 0;
    for (const peqcurve::BandCase& c : peqcurve::Cases()) {
        const auto order = static_cast<peqcurve::Order>(turn++ % 3);
        SCOPED_TRACE(wxString::Format("type %d, %g Hz, %g dB, Q %g, %s", c.type, c.hz, c.gainDb, c.q,
                                      peqcurve::OrderName(order))
                         .utf8_string());
        const peqcurve::BandCase other{nullptr, (c.type + 5) % 16, c.hz == 1000 ? 2000.0 : 1000.0,
                                       c.gainDb == 0 ? 3.0 : 0.0, c.q == 2.5 ? 1.0 : 2.5};
        peqcurve::SetBand(client, band, other, peqcurve::kGainLast, settle);
        peqcurve::SetBand(client, band, c, order, settle);
        // The band as the tree holds it once the amplifier's reports are
        // in (single precision, and now and then a value the amplifier
        // reported just before it took the change): the curve is that
        // band's response, the marker's.
        peqcurve::BandCase now{nullptr, -1, 0, 0, 0};
        ASSERT_TRUE(read("Type", now.type) && read("Frequency", now.hz) && read("Gain", now.gainDb) &&
                    read("Q", now.q));
        if (float(now.hz) == float(c.hz) && float(now.gainDb) == float(c.gainDb) &&
            float(now.q) == float(c.q) && now.type == c.type)
            now.golden = c.golden;
        EXPECT_EQ(peqcurve::CurveMismatch(*canvas, now, 2e-3), "");
    }
}

}  // namespace
