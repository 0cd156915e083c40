// The gain pages on devices of every model: what each control reads, the
// output meters against the limiter's threshold, the labels, the focus
// order and the faders' context menu.
#include "gui/chain/gainpanel.h"

#include <wx/menu.h>

#include "gumctrl/boundcontrols.h"
#include "gumctrl/boundmeters.h"
#include "tests/gui/pane/pane_fixture.h"
#include "support/menucatcher.h"

namespace {

using panetest::Dev;

class GainPanelTest : public panetest::PaneTestBase<guitest::DeviceTreeTest> {
protected:
    // Distinct values on every channel of a device, so that a control that
    // reads another channel's property shows.
    void FillChannels(const wxString& dev, bool outputs, int channels, double offset = 0)
    {
        for (int c = 0; c < channels; ++c) {
            const wxString ch = outputs ? Pane::OutputName(c) : Pane::InputName(c);
            const wxString audio = (outputs ? "Audio/Outputs/" : "Audio/Inputs/") + ch;
            Set(Dev(dev, audio + "/Gain", "Gain"), -1.0 - c - offset);
            Set(Dev(dev, audio + "/Mute", "Mute"), c % 2 == 1);
            Set(Dev(dev, audio + "/Polarity", "Reverse"), c % 3 == 0);
            Set(Dev(dev, audio + "/Meter", "Peak"), -20.0 - c);
            Set(Dev(dev, outputs ? "Audio/Local IO/Outputs" : "Audio/Local IO/Inputs", "Label " + ch),
                wxString::Format("%s %s", dev, ch));
        }
    }
    void ExpectChannels(GainPanel* pane, const wxString& dev, bool outputs, double offset = 0)
    {
        for (int c = 0; c < pane->ChannelCount(); ++c) {
            SCOPED_TRACE(testing::Message() << dev << " channel " << c);
            const wxString ch = outputs ? Pane::OutputName(c) : Pane::InputName(c);
            EXPECT_DOUBLE_EQ(pane->GainFaders()[c]->GetValue(), -1.0 - c - offset);
            EXPECT_EQ(pane->MuteButtons()[c]->GetValue(), c % 2 == 1);
            EXPECT_EQ(pane->PolarityButtons()[c]->GetValue(), c % 3 == 0);
            EXPECT_EQ(pane->Labels()[c]->GetLabel(), wxString::Format("%s %s", dev, ch));
            // Output meters read against the threshold, which is 0 dBFS by default.
            EXPECT_NEAR(pane->Meters()[c]->GetLevel(), -20.0 - c, 1e-9);
        }
    }
};

// Each model's device on the gain pages that show it: every control reads
// its own channel's property.
TEST_F(GainPanelTest, EveryModelsChannelsReadTheirProperties)
{
    struct Model {
        int index, inputs, outputs;
    };
    const Model models[] = {{0, 2, 6}, {1, 4, 8}, {2, 4, 8}, {3, 4, 8}, {4, 4, 4}, {5, 4, 4}};
    for (const Model& m : models) {
        SCOPED_TRACE(guitest::ModelName(m.index).utf8_string());
        const wxString dev = wxString::Format("DEV%d", m.index);
        ASSERT_TRUE(AddDevice(m.index, dev).Size());
        FillChannels(dev, false, m.inputs);
        FillChannels(dev, true, m.outputs);
        auto* in = Place(new GainInPanel(panel, wxID_ANY, m.inputs));
        auto* out = Place(new GainOutPanel(panel, wxID_ANY, m.outputs));
        ASSERT_EQ(in->ChannelCount(), m.inputs);
        ASSERT_EQ(out->ChannelCount(), m.outputs);
        SelectName(dev);
        ExpectChannels(in, dev, false);
        ExpectChannels(out, dev, true);
        in->Destroy();
        out->Destroy();
        guitest::Pump();
    }
}

TEST_F(GainPanelTest, ColumnsTitlesAndWindowIds)
{
    auto* out = Place(new GainOutPanel(panel, wxID_ANY, 8));
    auto* in = new GainInPanel(panel, wxID_ANY, 2);
    for (int c = 0; c < 8; ++c) {
        EXPECT_EQ(out->GainFaders()[c]->GetId(), 7015 + c);
        EXPECT_EQ(out->MuteButtons()[c]->GetId(), 7007 + c);
        EXPECT_EQ(out->Meters()[c]->GetId(), 7023 + c);
        EXPECT_EQ(out->PolarityButtons()[c]->GetId(), 7031 + c);
        EXPECT_EQ(out->GainFaders()[c]->GetPath().ToString(),
                  wxString::Format("Global/Project/Devices/$SELECTED_DEVICE/Audio/Outputs/Out %d/Gain:Gain",
                                   c + 1));
        EXPECT_TRUE(dynamic_cast<GumOutputMeter*>(out->Meters()[c]));
        EXPECT_EQ(out->GainFaders()[c]->GetStyle() & FADER_SCALE_LEFT, FADER_SCALE_LEFT);
    }
    for (int c = 0; c < 2; ++c) {
        EXPECT_EQ(in->GainFaders()[c]->GetId(), 6907 + c);
        EXPECT_EQ(in->Meters()[c]->style, 0x7E);
        EXPECT_EQ(in->GainFaders()[c]->GetPath().ToString(),
                  wxString::Format("Global/Project/Devices/$SELECTED_DEVICE/Audio/Inputs/In %c/Gain:Gain",
                                   'A' + c));
    }
    EXPECT_EQ(out->Meters()[0]->style, 0x3E);
    EXPECT_DOUBLE_EQ(out->GainFaders()[0]->GetDefault(), 0.0);
}

// The output meter's 0 is the limiter's threshold; a label changed on the
// device shows by itself.
TEST_F(GainPanelTest, OutputMetersFollowTheThresholdAndLabelsFollowTheDevice)
{
    ASSERT_TRUE(AddDevice(1, "DEV").Size());
    auto* out = Place(new GainOutPanel(panel, wxID_ANY, 8));
    SelectName("DEV");
    Set(Dev("DEV", "Audio/Outputs/Out 2/Limiter", "Peak Threshold"), -10.0);
    Set(Dev("DEV", "Audio/Outputs/Out 2/Meter", "Peak"), -10.0);
    EXPECT_DOUBLE_EQ(out->Meters()[1]->GetLevel(), 0.0);
    Set(Dev("DEV", "Audio/Outputs/Out 2/Meter", "Peak"), -16.0);
    EXPECT_DOUBLE_EQ(out->Meters()[1]->GetLevel(), -6.0);

    Set(Dev("DEV", "Audio/Local IO/Outputs", "Label Out 5"), wxString("Sub left"));
    EXPECT_EQ(out->Labels()[4]->GetLabel(), "Sub left");
    EXPECT_EQ(out->Labels()[3]->GetLabel(), "Output 4");  // the others keep theirs
}

TEST_F(GainPanelTest, TabGoesThroughMutesThenFadersThenPolarity)
{
    auto* out = Place(new GainOutPanel(panel, wxID_ANY, 4));
    std::vector<wxWindow*> focusable;
    for (wxWindow* w : out->GetChildren())
        if (dynamic_cast<ColourToggleButton*>(w) || dynamic_cast<VertFader*>(w))
            focusable.push_back(w);
    std::vector<wxWindow*> expected(out->MuteButtons().begin(), out->MuteButtons().end());
    expected.insert(expected.end(), out->GainFaders().begin(), out->GainFaders().end());
    expected.insert(expected.end(), out->PolarityButtons().begin(), out->PolarityButtons().end());
    EXPECT_EQ(focusable, expected);
    // From the last "Mute" the next window in the order is the first fader.
    auto& kids = out->GetChildren();
    auto it = std::find(kids.begin(), kids.end(), out->MuteButtons().back());
    ASSERT_NE(it, kids.end());
    ++it;
    while (it != kids.end() && !(*it)->AcceptsFocus())
        ++it;
    ASSERT_NE(it, kids.end());
    EXPECT_EQ(*it, out->GainFaders().front());
}

class GainMenuTest : public GainPanelTest {
protected:
    void SetUp() override
    {
        GainPanelTest::SetUp();
        ASSERT_TRUE(AddDevice(1, "DEV").Size());
        out = Place(new GainOutPanel(panel, wxID_ANY, 8));
        SetMode(1);  // Design: controls enabled without a network
        SelectName("DEV");
        ASSERT_TRUE(out->ControlsEnabled());
        for (int c = 0; c < 8; ++c)
            Set(Dev("DEV", "Audio/Outputs/" + Pane::OutputName(c) + "/Gain", "Gain"), -5.0);
    }
    GainOutPanel* out = nullptr;
    guitest::MenuCatcher menus;
};

TEST_F(GainMenuTest, AFadersMenuHasTheGainBlocksItemsAndReset)
{
    guitest::RightClick(out->GainFaders()[0], {5, 40});
    ASSERT_EQ(menus.Count(), 1u);
    EXPECT_EQ(menus.Last().Labels(), (std::vector<wxString>{"Copy Gain", "Paste", "-", "Reset"}));
    EXPECT_TRUE(menus.Last().Find("Copy Gain")->enabled);
    EXPECT_FALSE(menus.Last().Find("Paste")->enabled);  // nothing on the clipboard
    EXPECT_TRUE(menus.Last().Find("Reset")->enabled);
    EXPECT_EQ(menus.Last().position, out->ScreenToClient(out->GainFaders()[0]->ClientToScreen({5, 40})));

    // With a "Gain" block on the clipboard "Paste Gain" is offered.
    menus.Choose("Copy Gain");
    guitest::RightClick(out->GainFaders()[2], {5, 40});
    menus.Choose("");
    guitest::RightClick(out->GainFaders()[5], {5, 40});
    EXPECT_EQ(menus.Last().Labels(), (std::vector<wxString>{"Copy Gain", "Paste Gain", "-", "Reset"}));
    EXPECT_TRUE(menus.Last().Find("Paste Gain")->enabled);

    // Another kind of block on the clipboard: no paste onto a gain.
    ASSERT_TRUE(Clipboard::Get()->Copy(Dev("DEV", "Audio/Outputs/Out 1/Mute", "")));
    guitest::RightClick(out->GainFaders()[5], {5, 40});
    EXPECT_FALSE(menus.Last().Find("Reset") == nullptr);
    EXPECT_FALSE(menus.Last().items[1].enabled);

    // The menu's ids are given back when it goes.
    EXPECT_EQ(MenuItemId::Held(), 0u);
    EXPECT_EQ(Clipboard::HeldMenuIds(), 0u);
}

TEST_F(GainMenuTest, NoMenuOffAFaderAndTheMenuKeyOpensAtTheFadersCentre)
{
    guitest::RightClick(out->MuteButtons()[0], {3, 3});
    guitest::RightClick(out->PolarityButtons()[0], {3, 3});
    guitest::RightClick(out->Labels()[0], {3, 3});
    guitest::RightClick(out->Meters()[0], {3, 3});
    guitest::RightClick(out, {1, 1});
    EXPECT_EQ(menus.Count(), 0u);

    GumVertFader* fader = out->GainFaders()[3];
    guitest::MenuKey(fader);
    ASSERT_EQ(menus.Count(), 1u);
    const wxRect r = fader->GetRect();
    EXPECT_EQ(menus.Last().position, wxPoint(r.x + r.width / 2, r.y + r.height / 2));
}

// "Reset" writes 0 dB to that one output; on a fader the user may not
// change it is disabled and, chosen anyway, does nothing.
TEST_F(GainMenuTest, ResetWritesZeroToItsOutputOnlyAndNeverToALockedFader)
{
    menus.Choose("Reset");
    guitest::RightClick(out->GainFaders()[2], {5, 40});
    EXPECT_EQ(menus.Last().chosen, "Reset");
    for (int c = 0; c < 8; ++c)
        EXPECT_DOUBLE_EQ(Read<double>(Dev("DEV", "Audio/Outputs/" + Pane::OutputName(c) + "/Gain", "Gain")),
                         c == 2 ? 0.0 : -5.0)
            << c;
    EXPECT_DOUBLE_EQ(out->GainFaders()[2]->GetValue(), 0.0);

    // Write-locked for the user (nobody logged in, write level 3) or
    // hidden (read level 3): a locked gain fader opens no menu, so nothing
    // can reset it.
    const gum::Path gain4 = Dev("DEV", "Audio/Outputs/Out 4/Gain", "Gain");
    const gum::Path gain5 = Dev("DEV", "Audio/Outputs/Out 5/Gain", "Gain");
    ASSERT_TRUE(writer->SetPropertyWriteLevel(gain4, 3));
    ASSERT_TRUE(writer->SetPropertyReadLevel(gain5, 3));
    guitest::Pump();
    const std::size_t shown = menus.Count();
    guitest::RightClick(out->GainFaders()[3], {5, 40});
    guitest::MenuKey(out->GainFaders()[4]);
    EXPECT_EQ(menus.Count(), shown);
    EXPECT_DOUBLE_EQ(Read<double>(gain4), -5.0);
    EXPECT_DOUBLE_EQ(Read<double>(gain5), -5.0);
    EXPECT_DOUBLE_EQ(out->GainFaders()[3]->GetValue(), -5.0);
    EXPECT_EQ(MenuItemId::Held(), 0u);
}

}  // namespace
