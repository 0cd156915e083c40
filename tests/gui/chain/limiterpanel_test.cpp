// The limiter page: its controls on every model's outputs, the threshold
// units (dBFS, dBu, volts) by pair mode, maximum level and model, the RMS
// threshold kept under the peak threshold, the automatic time constants, the
// peak release knob by firmware and the page's menu.
#include "gui/chain/limiterpanel.h"

#include "gumctrl/boundcontrols.h"
#include "gumctrl/boundmeters.h"
#include "tests/gui/pane/pane_fixture.h"
#include "support/menucatcher.h"
#include "widgets/scale.h"

namespace {

using panetest::Dev;

// Counts the tree's changes of the paths it is subscribed to.
class ChangeCounter : public gum::Proxy {
public:
    // Adds one per notification whatever the path, so the subscription pattern alone decides what
    // is counted.
    void OnPropertyChanged(const gum::Path&) override { ++changes; }
    // A running count that the test sets back to 0 at the start of the stretch it watches.
    int changes = 0;
};

// Set plays a report from the device, Turn plays the user at a knob, and Read looks at what the
// tree stores. The page treats the first two differently: a user's turn can drag the other
// threshold along, a report cannot. Pick the one that matches the situation under test.
class LimiterPanelTest : public panetest::PaneTestBase<guitest::DeviceTreeTest> {
protected:
    // The pump after the variable change lets the page handle the new output before the caller's
    // next check.
    void SelectOutput(const wxString& output)
    {
        gum::Tree::Get()->SetVariable(gum::Intern("$SELECTED_CHN_OUT"), gum::Intern(output));
        guitest::Pump();
    }
    static gum::Path Lim(const wxString& device, const wxString& output, const char* property)
    {
        return Dev(device, "Audio/Outputs/" + output + "/Limiter", property);
    }
    static gum::Path Outputs(const wxString& device, const char* property)
    {
        return Dev(device, "Audio/Local IO/Outputs", property);
    }
    static void Turn(GumRotary* knob, double value) { panetest::TurnKnob(knob, value); }
    // Values and labels must match exactly and in order. The size check comes first because the
    // loop indexes both lists by the length of the first.
    static bool SameMarks(const ScaleMarkList& a, int table)
    {
        const ScaleMarkList& b = ScaleTable(table);
        if (a.size() != b.size())
            return false;
        for (std::size_t i = 0; i < a.size(); ++i)
            if (a[i].value != b[i].value || a[i].label != b[i].label)
                return false;
        return true;
    }
    // The pane is null until this has run, so a test calls it before it touches a control. The
    // tests here do so before they add a device, so the page also has to cope with starting on an
    // empty selection.
    LimiterPanel* Make()
    {
        pane = Place(new LimiterPanel(panel));
        return pane;
    }
    LimiterPanel* pane = nullptr;
};

// Nearly every stored value is shifted by the output's index, so a control left on a neighbouring
// output shows a wrong number. Out 3, for example, has an RMS threshold of -22 and a release of
// 102.
TEST_F(LimiterPanelTest, EveryModelsOutputsShowTheirLimiter)
{
    Make();
    // Mode 1 enables the controls without an online device, which the check of the attack knob's
    // enabled state below depends on.
    SetMode(1);
    // Output count by model index. The loop below must not select an output that the model does
    // not have.
    const int outputs[] = {6, 8, 8, 8, 4, 4};
    for (int m = 0; m < 6; ++m) {
        SCOPED_TRACE(guitest::ModelName(m).utf8_string());
        const wxString dev = wxString::Format("DEV%d", m);
        ASSERT_TRUE(AddDevice(m, dev).Size());
        // Digital pairs: the thresholds show as stored.
        for (const char* mode : {"Out 12 mode", "Out 34 mode", "Out 56 mode", "Out 78 mode"})
            Set(Outputs(dev, mode), int32_t(1));
        for (int o = 0; o < outputs[m]; ++o) {
            const wxString out = Pane::OutputName(o);
            Set(Lim(dev, out, "RMS Threshold"), -20.0 - o);
            Set(Lim(dev, out, "Peak Threshold"), -10.0 - o);
            Set(Lim(dev, out, "Attack"), 2.0 + o);
            Set(Lim(dev, out, "Release"), 100.0 + o);
            Set(Lim(dev, out, "Peak release"), 200.0 + o);
            // Out 2 alone has automatic time constants, so switching from Out 1 to Out 2 to Out 3
            // turns them on and off again by selection.
            Set(Lim(dev, out, "Auto TC"), o == 1);
            Set(Lim(dev, out, "Meter GR"), -2.0 - o);
            Set(Lim(dev, out, "Peak GR"), o % 2 == 0);
            Set(Dev(dev, "Audio/Outputs/" + out + "/Meter", "Peak"), -15.0 - o);
            // Feeds the automatic time constants: 1000 Hz gives an attack of 1000 / 1000 = 1 and a
            // release of 16000 / 1000 = 16.
            Set(Dev(dev, "Audio/Outputs/" + out + "/X-over/High-pass", "Frequency"), 1000.0);
        }
        SelectName(dev);
        for (int o = 0; o < outputs[m]; ++o) {
            SCOPED_TRACE(o);
            SelectOutput(Pane::OutputName(o));
            EXPECT_EQ(pane->ShownUnit(), LimiterPanel::Unit::kDbfs);
            EXPECT_DOUBLE_EQ(pane->RmsThresholdKnob()->GetValue(), -20.0 - o);
            EXPECT_DOUBLE_EQ(pane->PeakThresholdKnob()->GetValue(), -10.0 - o);
            // On Out 2 the computed 1 and 16 show in place of the 3 and 101 stored above; the
            // other outputs show their stored values.
            EXPECT_DOUBLE_EQ(pane->AttackKnob()->GetValue(), o == 1 ? 1.0 : 2.0 + o);
            EXPECT_DOUBLE_EQ(pane->ReleaseKnob()->GetValue(), o == 1 ? 16.0 : 100.0 + o);
            EXPECT_DOUBLE_EQ(pane->PeakReleaseKnob()->GetValue(), 200.0 + o);
            EXPECT_EQ(pane->AutoButton()->GetValue(), o == 1);
            EXPECT_DOUBLE_EQ(pane->ReductionMeter()->GetLevel(), -2.0 - o);
            // The index cancels out, so the expected level is -5 on every output. Pairing one
            // output's peak with another's threshold breaks that: Out 3's -17 against Out 1's -10
            // would read -7.
            EXPECT_EQ(pane->Lamp()->GetState(), o % 2 == 0);
            // The output meter reads against the peak threshold.
            EXPECT_DOUBLE_EQ(pane->OutputMeter()->GetLevel(), (-15.0 - o) - (-10.0 - o));
            EXPECT_EQ(pane->AttackKnob()->IsEnabled(), o != 1);
        }
    }
    EXPECT_EQ(pane->ReductionMeter()->style, 0x31);
    EXPECT_EQ(pane->OutputMeter()->style, 0x30);
}

// The stored thresholds stay at -20 and -3 dBFS through the whole table of cases while the display
// changes around them. A unit switch may change the range, marks, caption and shown value, but not
// what is stored.
TEST_F(LimiterPanelTest, ThresholdUnits)
{
    Make();
    SetMode(1);
    ASSERT_TRUE(AddDevice(1, "K2").Size());
    ASSERT_TRUE(AddDevice(3, "K3").Size());
    ASSERT_TRUE(AddDevice(4, "T3").Size());
    ASSERT_TRUE(AddDevice(5, "W44").Size());
    for (const char* d : {"K2", "K3", "T3", "W44"}) {
        Set(Lim(d, "Out 3", "RMS Threshold"), -20.0);
        Set(Lim(d, "Out 3", "Peak Threshold"), -3.0);
    }
    ChangeCounter writes;
    // The wildcards cover every limiter property of every device and output, so a write that lands
    // on the wrong output is counted too.
    writes.Subscribe(gum::Path("/Global/Project/Devices/*/Audio/Outputs/*/Limiter", "*"));
    SelectOutput("Out 3");

    struct Case {
        const char* what;
        const char* device;
        int mode;  // "Out 34 mode"
        // An index whose meaning depends on the model: 1 puts full scale at 21 dBu on K2 but at 24
        // dBu on K3. The models shown in volts give the same range for 3 and for 0.
        int maxLevel;
        LimiterPanel::Unit unit;
        // In dBu the maximum is the level of 0 dBFS and the minimum lies 80 below it, as in dBFS:
        // with full scale at 24 dBu the range is -56 to 24.
        double min, max;
        int table;
        const char* caption;
        // The stored -20 dBFS in the case's unit. In dBu it is the full-scale level minus 20, so
        // 24 gives 4 and 18 gives -2.
        double rmsShown;
    };
    using U = LimiterPanel::Unit;
    // Volts follow 20 dB per factor of ten from 517.97 V at 0 dBFS, so -20 dBFS is a tenth of
    // that, about 51.80 V.
    const double v20 = LimiterPanel::DbfsToVolts(-20.0);
    const Case cases[] = {
        {"K2 analog 21 dBu", "K2", 0, 2, U::kDbu, -56, 24, kScaleThreshold24dBu, "Thres. (dBu)", 4.0},
        {"K2 AES-3", "K2", 1, 2, U::kDbfs, -80, 0, kScaleThresholdDbfs, "Thres. (dBfs)", -20.0},
        {"K2 analog 15 dBu", "K2", 0, 0, U::kDbu, -62, 18, kScaleThreshold18dBu, "Thres. (dBu)", -2.0},
        {"K2 analog 18 dBu", "K2", 0, 1, U::kDbu, -59, 21, kScaleThreshold21dBu, "Thres. (dBu)", 1.0},
        {"K2 analog 24 dBu", "K2", 0, 3, U::kDbu, -53, 27, kScaleThreshold27dBu, "Thres. (dBu)", 7.0},
        {"K3 analog 21 dBu", "K3", 0, 1, U::kDbu, -56, 24, kScaleThreshold24dBu, "Thres. (dBu)", 4.0},
        {"K3 analog 15 dBu", "K3", 0, 0, U::kDbu, -62, 18, kScaleThreshold18dBu, "Thres. (dBu)", -2.0},
        {"T3 analog", "T3", 0, 3, U::kVolts, 40, 180, kScaleThresholdVolts, "Thres. (Volt)", v20},
        {"W44 analog", "W44", 0, 0, U::kVolts, 40, 180, kScaleThresholdVolts, "Thres. (Volt)", v20},
    };
    EXPECT_NEAR(v20, 51.80, 0.005);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Set(Outputs(c.device, "Out 34 mode"), int32_t(c.mode));
        Set(Outputs(c.device, "Max level"), int32_t(c.maxLevel));
        SelectName(c.device);
        // The count restarts in each case, after the test's own changes and the selection. The
        // check for 0 after the loop therefore spans the last case's refresh and the K2 switches
        // that follow it.
        writes.changes = 0;
        // Asks for a refresh once more although the selection has already set the unit; repeating
        // it must change nothing.
        pane->UpdateScale();
        guitest::Pump();
        EXPECT_EQ(pane->ShownUnit(), c.unit);
        for (GumRotary* k : {pane->RmsThresholdKnob(), pane->PeakThresholdKnob()}) {
            EXPECT_EQ(k->GetMin(), c.min);
            EXPECT_EQ(k->GetMax(), c.max);
            EXPECT_EQ(k->GetMid(), c.max);
            EXPECT_TRUE(SameMarks(k->GetScaleMarks(), c.table));
            EXPECT_EQ(k->GetLabel(), c.caption);
        }
        EXPECT_NEAR(pane->RmsThresholdKnob()->GetValue(), c.rmsShown, 0.05);  // to the knob's step
        // No unit switch writes.
        EXPECT_DOUBLE_EQ(Read<double>(Lim(c.device, "Out 3", "RMS Threshold")), -20.0);
        // In volts the stored -3 dBFS is about 367 V, far beyond the knob's 180 V end. This check
        // would fail if the limited knob position were written back.
        EXPECT_DOUBLE_EQ(Read<double>(Lim(c.device, "Out 3", "Peak Threshold")), -3.0);
    }
    // The pair mode changing on the device switches the unit at once.
    SelectName("K2");
    // K2 is already selected here and is not selected again, so the page has to react to the
    // property change itself.
    Set(Outputs("K2", "Out 34 mode"), int32_t(0));
    Set(Outputs("K2", "Max level"), int32_t(2));
    EXPECT_EQ(pane->ShownUnit(), U::kDbu);
    Set(Outputs("K2", "Out 34 mode"), int32_t(1));
    EXPECT_EQ(pane->ShownUnit(), U::kDbfs);
    EXPECT_DOUBLE_EQ(pane->RmsThresholdKnob()->GetValue(), -20.0);
    EXPECT_EQ(writes.changes, 0);

    // A channel name not ending in 1 .. 8: the unit stays.
    Set(Outputs("K2", "Out 34 mode"), int32_t(0));
    ASSERT_EQ(pane->ShownUnit(), U::kDbu);
    // The output goes first. With Out 3 still selected, choosing W44 would switch the page to
    // volts and leave nothing to hold on to.
    SelectOutput("Out 9");
    SelectName("W44");
    EXPECT_EQ(pane->ShownUnit(), U::kDbu);
    // The full-scale level kept from K2, whose maximum level index 2 means 24 dBu.
    EXPECT_EQ(pane->DbuAtFullScale(), 24.0);

    // Volts: the stored values of the range's two ends.
    SelectOutput("Out 3");
    ASSERT_EQ(pane->ShownUnit(), U::kVolts);
    // 180 V is 20 * log10(180 / 517.97) = -9.18 dBFS. That stays above the RMS threshold of -20,
    // so this turn drags nothing.
    Turn(pane->PeakThresholdKnob(), 180.0);
    EXPECT_NEAR(Read<double>(Lim("W44", "Out 3", "Peak Threshold")), -9.18, 0.005);
    Turn(pane->RmsThresholdKnob(), 40.0);
    EXPECT_NEAR(Read<double>(Lim("W44", "Out 3", "RMS Threshold")), -22.24, 0.005);
    EXPECT_NEAR(LimiterPanel::DbfsToVolts(0.0), 517.97, 0.005);

    // A stored threshold above 180 V shows at the knob's end and stays as
    // stored through refreshes, unit switches and selections.
    Set(Lim("W44", "Out 3", "Peak Threshold"), 0.0);
    EXPECT_EQ(pane->PeakThresholdKnob()->GetValue(), 180.0);
    SelectName("K2");
    SelectName("W44");
    // The detour through dBFS and back rebuilds the range twice, and neither step may store the
    // 180 V shown.
    Set(Outputs("W44", "Out 34 mode"), int32_t(1));
    Set(Outputs("W44", "Out 34 mode"), int32_t(0));
    EXPECT_EQ(pane->PeakThresholdKnob()->GetValue(), 180.0);
    EXPECT_DOUBLE_EQ(Read<double>(Lim("W44", "Out 3", "Peak Threshold")), 0.0);
}

// All turns here are in dBu with 0 dBFS at 24 dBu, so the stored value is the knob's value minus
// 24. This also shows that the two thresholds are compared correctly when the knobs do not show
// the stored unit.
TEST_F(LimiterPanelTest, RmsThresholdStaysUnderThePeak)
{
    Make();
    SetMode(1);
    ASSERT_TRUE(AddDevice(1, "DEV").Size());
    Set(Outputs("DEV", "Out 12 mode"), int32_t(0));
    Set(Outputs("DEV", "Max level"), int32_t(2));  // dBu, 0 dBFS = 24 dBu
    Set(Lim("DEV", "Out 1", "RMS Threshold"), -20.0);
    Set(Lim("DEV", "Out 1", "Peak Threshold"), -10.0);
    SelectName("DEV");
    SelectOutput("Out 1");
    ASSERT_EQ(pane->ShownUnit(), LimiterPanel::Unit::kDbu);

    // RMS raised above the peak drags the peak up.
    Turn(pane->RmsThresholdKnob(), 20.0);  // -4 dBFS
    EXPECT_NEAR(Read<double>(Lim("DEV", "Out 1", "RMS Threshold")), -4.0, 1e-5);
    EXPECT_NEAR(Read<double>(Lim("DEV", "Out 1", "Peak Threshold")), -4.0, 1e-5);
    EXPECT_NEAR(pane->PeakThresholdKnob()->GetValue(), 20.0, 1e-9);
    // Below the peak: the peak stays.
    Turn(pane->RmsThresholdKnob(), 10.0);
    EXPECT_NEAR(Read<double>(Lim("DEV", "Out 1", "Peak Threshold")), -4.0, 1e-5);
    // Peak lowered below the RMS drags the RMS down.
    Turn(pane->PeakThresholdKnob(), 0.0);
    EXPECT_NEAR(Read<double>(Lim("DEV", "Out 1", "Peak Threshold")), -24.0, 1e-5);
    EXPECT_NEAR(Read<double>(Lim("DEV", "Out 1", "RMS Threshold")), -24.0, 1e-5);
    EXPECT_NEAR(pane->RmsThresholdKnob()->GetValue(), 0.0, 1e-9);

    // A device's report with the RMS above the peak drags nothing.
    Set(Lim("DEV", "Out 1", "RMS Threshold"), -2.0);
    EXPECT_NEAR(Read<double>(Lim("DEV", "Out 1", "Peak Threshold")), -24.0, 1e-5);

    // A report that moved the peak knob between the user's turn and its
    // handling: the user's value counts, and both thresholds get it.
    Set(Lim("DEV", "Out 1", "RMS Threshold"), -20.0);
    Set(Lim("DEV", "Out 1", "Peak Threshold"), -10.0);
    // The event is built by hand so that its value differs from the knob's, which still stands at
    // 14 dBu (-10 dBFS). A handler that asked the knob would see no conflict with the RMS at -20
    // and leave it there; the event's -6 dBu means -30 dBFS and drags it down.
    RotaryEvent turn(EVT_ROTARY, pane->PeakThresholdKnob()->GetId(), -6.0, true);  // -30 dBFS
    turn.SetEventObject(pane->PeakThresholdKnob());
    pane->PeakThresholdKnob()->ProcessWindowEvent(turn);
    guitest::Pump();
    EXPECT_NEAR(Read<double>(Lim("DEV", "Out 1", "Peak Threshold")), -30.0, 1e-5);
    EXPECT_NEAR(Read<double>(Lim("DEV", "Out 1", "RMS Threshold")), -30.0, 1e-5);
}

// Attack is 1000 divided by the high-pass frequency and release is 16 times that: 100 Hz gives 10
// and 160, 200 Hz gives 5 and 80. The values are written to the device's properties only while the
// controls are enabled and the user may write them.
TEST_F(LimiterPanelTest, AutomaticTimeConstants)
{
    Make();
    ASSERT_TRUE(AddDevice(1, "DEV").Size());
    Set(Dev("DEV", "Audio/Outputs/Out 2/X-over/High-pass", "Frequency"), 100.0);
    Set(Dev("DEV", "About", "Online"), true);
    // Mode 0 makes the controls depend on the device being online, which the offline part below
    // needs.
    SetMode(0);
    SelectName("DEV");
    SelectOutput("Out 2");
    ASSERT_TRUE(pane->ControlsEnabled());

    Set(Lim("DEV", "Out 2", "Auto TC"), true);
    EXPECT_DOUBLE_EQ(Read<double>(Lim("DEV", "Out 2", "Attack")), 10.0);
    EXPECT_DOUBLE_EQ(Read<double>(Lim("DEV", "Out 2", "Release")), 160.0);
    EXPECT_FALSE(pane->AttackKnob()->IsEnabled());
    EXPECT_FALSE(pane->ReleaseKnob()->IsEnabled());
    EXPECT_TRUE(pane->RmsThresholdKnob()->IsEnabled());
    // The high-pass moved: they follow.
    Set(Dev("DEV", "Audio/Outputs/Out 2/X-over/High-pass", "Frequency"), 200.0);
    EXPECT_DOUBLE_EQ(Read<double>(Lim("DEV", "Out 2", "Attack")), 5.0);
    EXPECT_DOUBLE_EQ(Read<double>(Lim("DEV", "Out 2", "Release")), 80.0);
    // Off: the knobs come back.
    Set(Lim("DEV", "Out 2", "Auto TC"), false);
    EXPECT_TRUE(pane->AttackKnob()->IsEnabled());
    EXPECT_TRUE(pane->ReleaseKnob()->IsEnabled());

    // Offline in "Live": nothing written, the knobs disabled.
    Set(Lim("DEV", "Out 2", "Attack"), 3.0);
    Set(Lim("DEV", "Out 2", "Release"), 30.0);
    Set(Dev("DEV", "About", "Online"), false);
    ASSERT_FALSE(pane->ControlsEnabled());
    Set(Lim("DEV", "Out 2", "Auto TC"), true);
    // At 100 Hz a write would have stored 10 and 160.
    Set(Dev("DEV", "Audio/Outputs/Out 2/X-over/High-pass", "Frequency"), 100.0);
    EXPECT_DOUBLE_EQ(Read<double>(Lim("DEV", "Out 2", "Attack")), 3.0);
    EXPECT_DOUBLE_EQ(Read<double>(Lim("DEV", "Out 2", "Release")), 30.0);
    EXPECT_FALSE(pane->AttackKnob()->IsEnabled());

    // Online again but "Attack" locked for the user: still nothing written.
    ASSERT_TRUE(writer->SetPropertyWriteLevel(Lim("DEV", "Out 2", "Attack"), 3));
    Set(Dev("DEV", "About", "Online"), true);
    ASSERT_TRUE(pane->ControlsEnabled());
    // 125 Hz would give 8 and 128. Release is not locked but must stay at 30 as well: the two are
    // written together or not at all.
    Set(Dev("DEV", "Audio/Outputs/Out 2/X-over/High-pass", "Frequency"), 125.0);
    EXPECT_DOUBLE_EQ(Read<double>(Lim("DEV", "Out 2", "Attack")), 3.0);
    EXPECT_DOUBLE_EQ(Read<double>(Lim("DEV", "Out 2", "Release")), 30.0);
}

TEST_F(LimiterPanelTest, PeakReleaseByFirmware)
{
    Make();
    SetMode(1);
    ASSERT_TRUE(AddDevice(1, "DEV").Size());
    // Filled in the first case, where the knob is hidden, so the later cases compare a shown knob
    // with the place reserved for a hidden one.
    wxRect place;
    struct Case {
        const char* version;
        bool shown;
    };
    const Case cases[] = {{"1.5.9.9", false},   {"1.6.0.0", true},  {"1.5.255.255", false},
                          {"129.5.0.0", false}, {"garbage", false}, {"2.2.0.0", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version);
        Set(Dev("DEV", "About/Version", "ARM"), wxString(c.version));
        // Leaving the device and returning makes the page read the version on selection; the
        // change arriving while selected is tested after the loop.
        SelectName("none");
        SelectName("DEV");
        EXPECT_EQ(pane->PeakReleaseKnob()->IsShown(), c.shown);
        // Hidden or shown, it keeps its place.
        pane->Layout();
        if (place.IsEmpty())
            place = pane->PeakReleaseKnob()->GetRect();
        EXPECT_EQ(pane->PeakReleaseKnob()->GetRect(), place);
        // Without this, a hidden knob collapsed to nothing could still match an equally empty
        // place.
        EXPECT_GT(place.height, 0);
    }
    // The version arriving while selected.
    Set(Dev("DEV", "About/Version", "ARM"), wxString("1.6.0.1"));
    EXPECT_TRUE(pane->PeakReleaseKnob()->IsShown());
    SelectName("none");
    // With no such device there is no version to read, and the knob must not linger from DEV's
    // 1.6.0.1.
    EXPECT_FALSE(pane->PeakReleaseKnob()->IsShown());
}

TEST_F(LimiterPanelTest, MenuCopiesAndPastesTheLimiter)
{
    Make();
    SetMode(1);
    ASSERT_TRUE(AddDevice(1, "DEV").Size());
    SelectName("DEV");
    SelectOutput("Out 1");
    Set(Lim("DEV", "Out 1", "Release"), 77.0);
    guitest::MenuCatcher menus;
    // The choice is set before the click because the catcher answers the menu as it opens.
    menus.Choose("Copy Limiter");
    guitest::RightClick(pane->ReleaseKnob(), {10, 10});
    // Copy and paste act on the output selected when the menu opens, so changing it in between
    // copies from Out 1 to Out 5.
    SelectOutput("Out 5");
    menus.Choose("Paste Limiter");
    // The copy was chosen over a knob and the paste over the page's own background, so both places
    // must open the same menu.
    guitest::RightClick(pane, {2, 2});
    ASSERT_EQ(menus.Count(), 2u);
    EXPECT_EQ(menus.Last().Labels(), (std::vector<wxString>{"Copy Limiter", "Paste Limiter"}));
    EXPECT_DOUBLE_EQ(Read<double>(Lim("DEV", "Out 5", "Release")), 77.0);
    EXPECT_DOUBLE_EQ(pane->ReleaseKnob()->GetValue(), 77.0);
}

// The page in its three units, as a user sees it.
class LimiterPanelShots : public LimiterPanelTest {
protected:
    wxSize FrameSize() const override { return wxSize(1240, 640); }
};

TEST_F(LimiterPanelShots, Units)
{
    struct Shot {
        int model;
        int mode;
        const char* version;
        const char* name;
        LimiterPanel::Unit unit;
    };
    // The last shot combines dBFS with firmware below 1.6, so it also pictures the page with the
    // peak release knob hidden.
    const Shot shots[] = {
        {1, 0, "2.2.0.0", "limiter-dbu", LimiterPanel::Unit::kDbu},
        {4, 0, "2.2.0.0", "limiter-volts", LimiterPanel::Unit::kVolts},
        {1, 1, "1.5.0.0", "limiter-dbfs-old-firmware", LimiterPanel::Unit::kDbfs},
    };
    Make();
    SetMode(1);
    for (const Shot& s : shots) {
        SCOPED_TRACE(s.name);
        // The shot's name doubles as the device's name, which gives each shot a fresh device with
        // no values left from the one before.
        const wxString dev = s.name;
        ASSERT_TRUE(AddDevice(s.model, dev).Size());
        Set(Outputs(dev, "Out 34 mode"), int32_t(s.mode));
        Set(Dev(dev, "About/Version", "ARM"), wxString(s.version));
        Set(Lim(dev, "Out 3", "RMS Threshold"), -18.0);
        Set(Lim(dev, "Out 3", "Peak Threshold"), -12.0);
        Set(Lim(dev, "Out 3", "Attack"), 5.0);
        Set(Lim(dev, "Out 3", "Release"), 50.0);
        Set(Lim(dev, "Out 3", "Peak release"), 100.0);
        Set(Lim(dev, "Out 3", "Meter GR"), -4.0);
        Set(Lim(dev, "Out 3", "Peak GR"), true);
        // Against the peak threshold of -12 this puts the output meter at -1, just under its zero.
        Set(Dev(dev, "Audio/Outputs/Out 3/Meter", "Peak"), -13.0);
        Set(Dev(dev, "Audio/Outputs/Out 3/Meter", "Peak hold"), -11.0);
        Set(Dev(dev, "Audio/Outputs/Out 3/Meter", "RMS"), -19.0);
        SelectName(dev);
        SelectOutput("Out 3");
        // Stops the test before the capture, so a page in the wrong unit is reported as that and
        // not as an image mismatch.
        ASSERT_EQ(pane->ShownUnit(), s.unit);
        // Layout and pump come before the capture so that the picture shows the page settled after
        // the selection.
        pane->Layout();
        guitest::Pump();
        const wxImage shot = guitest::Capture(pane);
        ASSERT_TRUE(shot.IsOk());
        EXPECT_TRUE(guitest::MatchesShot(shot, s.name));
    }
}

}  // namespace
