// The delay pages: rows by model, the enable rule over a gain page and the
// two kinds of delay page, the unit conversions as the user meets them, the
// speed of sound and the faders' context menu.
#include "gui/chain/delaypanel.h"

#include <wx/stattext.h>

#include "gui/chain/gainpanel.h"
#include "gumctrl/boundcontrols.h"
#include "gumctrl/boundmeters.h"
#include "tests/gui/pane/pane_fixture.h"
#include "support/menucatcher.h"

namespace {

using panetest::Dev;

class DelayPanelTest : public panetest::PaneTestBase<guitest::DeviceTreeTest> {
protected:
    // A value typed into a field and confirmed with Return, as a user does.
    static void Type(GumSpinCtrlDouble* field, double value)
    {
        field->GetText()->SetValue(wxString::FromCDouble(value));
        guitest::Char(field->GetText(), WXK_RETURN);
        guitest::Pump();
    }
    static wxString Shown(GumSpinCtrlDouble* field) { return field->GetTextValue(); }
};

// Every model on the three pages: a row per channel the model has, each
// control of a visible row reading its own property; other rows hidden.
TEST_F(DelayPanelTest, EveryModelShowsTheRowsOfItsChannels)
{
    auto* input = Place(new DelayPanel(panel, DelayPanelConfig::InputDelay()));
    auto* output = new DelayPanel(panel, DelayPanelConfig::OutputDelay());
    auto* align = new DelayPanel(panel, DelayPanelConfig::DriverAlignment());
    ASSERT_EQ(input->ChannelCount(), 4);
    ASSERT_EQ(output->ChannelCount(), 8);
    // Before any device every row shows.
    for (int i = 0; i < 8; ++i)
        EXPECT_TRUE(output->RowShown(i));

    const int inputs[] = {2, 4, 4, 4, 4, 4}, outputs[] = {6, 8, 8, 8, 4, 4};
    for (int m = 0; m < 6; ++m) {
        SCOPED_TRACE(guitest::ModelName(m).utf8_string());
        const wxString dev = wxString::Format("DEV%d", m);
        ASSERT_TRUE(AddDevice(m, dev).Size());
        for (int i = 0; i < inputs[m]; ++i)
            Set(Dev(dev, "Audio/Inputs/" + Pane::InputName(i) + "/Delay", "Distance"), 1.0 + i);
        for (int o = 0; o < outputs[m]; ++o) {
            Set(Dev(dev, "Audio/Outputs/" + Pane::OutputName(o) + "/Delay", "Distance"), 10.0 + o);
            Set(Dev(dev, "Audio/Outputs/" + Pane::OutputName(o) + "/Drv Align", "Distance"), 0.01 * (1 + o));
            Set(Dev(dev, "Audio/Outputs/" + Pane::OutputName(o) + "/Drv Align", "Enable"), o % 2 == 0);
            Set(Dev(dev, "Audio/Local IO/Outputs", "Label " + Pane::OutputName(o)),
                wxString::Format("o%d", o));
        }
        SelectName(dev);
        for (int i = 0; i < 4; ++i) {
            ASSERT_EQ(input->RowShown(i), i < inputs[m]) << i;
            if (i < inputs[m]) {
                EXPECT_EQ(Shown(input->Unit2Fields()[i]), wxString::FromCDouble(1.0 + i, 2));
            }
        }
        for (int o = 0; o < 8; ++o) {
            ASSERT_EQ(output->RowShown(o), o < outputs[m]) << o;
            ASSERT_EQ(align->RowShown(o), o < outputs[m]) << o;
            if (o >= outputs[m])
                continue;
            EXPECT_EQ(Shown(output->Unit2Fields()[o]), wxString::FromCDouble(10.0 + o, 2));
            EXPECT_EQ(Shown(align->Unit2Fields()[o]), wxString::FromCDouble(1.0 * (1 + o), 1));  // cm
            EXPECT_NEAR(align->Faders()[o]->GetValue(), 0.01 * (1 + o) * 1000 / 343, 1e-6);
            EXPECT_EQ(align->EnableButtons()[o]->GetValue(), o % 2 == 0);
            EXPECT_EQ(align->Labels()[o]->GetLabel(), wxString::Format("o%d", o));
        }
    }
    // No device: the rows keep what they showed.
    SelectName("none");
    EXPECT_FALSE(output->RowShown(7));
}

// One table over a gain page and the two kinds of delay page: when the
// interactive controls are enabled. Labels and meters never are disabled.
TEST_F(DelayPanelTest, EnableRule)
{
    ASSERT_TRUE(AddDevice(1, "DEV").Size());
    auto* gain = Place(new GainOutPanel(panel, wxID_ANY, 8));
    auto* input = new DelayPanel(panel, DelayPanelConfig::InputDelay());
    auto* output = new DelayPanel(panel, DelayPanelConfig::OutputDelay());
    // Built disabled.
    EXPECT_FALSE(gain->GainFaders()[0]->IsEnabled());
    EXPECT_FALSE(input->Faders()[0]->IsEnabled());

    struct Row {
        const char* name;
        const char* device;  // selected
        int mode;            // 0 Live, 1 Design
        bool online;
        int rate;
        bool gain, inputDelay, outputDelay;
    };
    const Row rows[] = {
        {"no device", "nothing", 1, true, 0, false, false, false},
        {"Live offline", "DEV", 0, false, 0, false, false, false},
        {"Live online", "DEV", 0, true, 0, true, true, true},
        {"Design offline", "DEV", 1, false, 0, true, true, true},
        {"Design at 96 kHz", "DEV", 1, false, 3, true, true, true},
        {"Design at 176.4 kHz", "DEV", 1, false, 4, true, false, true},
        {"Design at 192 kHz", "DEV", 1, false, 5, true, false, true},
        {"Live online at 192 kHz", "DEV", 0, true, 5, true, false, true},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        Set(Dev("DEV", "About", "Online"), r.online);
        Set<int32_t>(Dev("DEV", "Settings/Audio Sync", "Sample rate"), r.rate);
        SetMode(r.mode);
        SelectName(r.device);
        EXPECT_EQ(gain->ControlsEnabled(), r.gain);
        for (int c = 0; c < 8; ++c) {
            EXPECT_EQ(gain->GainFaders()[c]->IsEnabled(), r.gain);
            EXPECT_EQ(gain->MuteButtons()[c]->IsEnabled(), r.gain);
            EXPECT_EQ(gain->PolarityButtons()[c]->IsEnabled(), r.gain);
            EXPECT_TRUE(gain->Labels()[c]->IsEnabled());
            EXPECT_TRUE(gain->Meters()[c]->IsEnabled());
            EXPECT_EQ(output->Faders()[c]->IsEnabled(), r.outputDelay);
            EXPECT_EQ(output->Unit3Fields()[c]->IsEnabled(), r.outputDelay);
            EXPECT_EQ(output->EnableButtons()[c]->IsEnabled(), r.outputDelay);
            EXPECT_TRUE(output->Labels()[c]->IsEnabled());
        }
        for (int c = 0; c < 4; ++c) {
            EXPECT_EQ(input->Faders()[c]->IsEnabled(), r.inputDelay);
            EXPECT_EQ(input->TimeFields()[c]->IsEnabled(), r.inputDelay);
            EXPECT_EQ(input->EnableButtons()[c]->IsEnabled(), r.inputDelay);
        }
        EXPECT_EQ(input->CelsiusField()->IsEnabled(), r.inputDelay);
        EXPECT_EQ(output->HumidityField()->IsEnabled(), r.outputDelay);
        EXPECT_TRUE(gain->IsEnabled());
        EXPECT_TRUE(input->IsThisEnabled());
    }
}

// Selecting a second device: the same control windows show its values.
TEST_F(DelayPanelTest, ASecondDeviceShowsInTheSameControls)
{
    ASSERT_TRUE(AddDevice(1, "ONE").Size());
    ASSERT_TRUE(AddDevice(3, "TWO").Size());
    Set(Dev("ONE", "Audio/Outputs/Out 3/Gain", "Gain"), -3.0);
    Set(Dev("TWO", "Audio/Outputs/Out 3/Gain", "Gain"), -12.0);
    Set(Dev("ONE", "Audio/Outputs/Out 3/Delay", "Distance"), 2.0);
    Set(Dev("TWO", "Audio/Outputs/Out 3/Delay", "Distance"), 7.5);
    auto* gain = Place(new GainOutPanel(panel, wxID_ANY, 8));
    auto* delay = new DelayPanel(panel, DelayPanelConfig::OutputDelay());
    SelectName("ONE");
    GumVertFader* fader = gain->GainFaders()[2];
    GumSpinCtrlDouble* metres = delay->Unit2Fields()[2];
    EXPECT_DOUBLE_EQ(fader->GetValue(), -3.0);
    EXPECT_EQ(Shown(metres), "2.00");
    SelectName("TWO");
    EXPECT_EQ(gain->GainFaders()[2], fader);
    EXPECT_EQ(delay->Unit2Fields()[2], metres);
    EXPECT_DOUBLE_EQ(fader->GetValue(), -12.0);
    EXPECT_EQ(Shown(metres), "7.50");
}

// The worked values: what is typed, what is stored and what every field
// then shows.
TEST_F(DelayPanelTest, ConversionsAndTheSpeedOfSound)
{
    ASSERT_TRUE(AddDevice(1, "DEV").Size());
    SetMode(1);
    auto* input = Place(new DelayPanel(panel, DelayPanelConfig::InputDelay()));
    auto* align = new DelayPanel(panel, DelayPanelConfig::DriverAlignment());
    // Until a device is selected the construction texts, with ".".
    EXPECT_EQ(input->SpeedMetresLabel()->GetLabel(), "344.30 m/s");
    EXPECT_EQ(input->SpeedFeetLabel()->GetLabel(), "1129.60 ft/s");
    Set(Dev("DEV", "Settings/Environment", "Temperature"), 21.0);
    Set(Dev("DEV", "Settings/Environment", "Humidity"), 50.0);
    SelectName("DEV");
    ASSERT_TRUE(input->ControlsEnabled());

    const gum::Path inA = Dev("DEV", "Audio/Inputs/In A/Delay", "Distance");
    const gum::Path out1 = Dev("DEV", "Audio/Outputs/Out 1/Drv Align", "Distance");
    const gum::Path temperature = Dev("DEV", "Settings/Environment", "Temperature");

    struct Case {
        const char* what;
        std::function<void()> act;
        gum::Path stored;
        double expected, tolerance;
        std::vector<std::pair<GumSpinCtrlDouble*, wxString>> shown;
    };
    const Case cases[] = {
        {"10 ms on input A at 21 \u00b0C, 50 %",
         [&] { Type(input->TimeFields()[0], 10); },
         inA,
         3.44302,
         5e-6,
         {{input->TimeFields()[0], "10.00"},
          {input->Unit2Fields()[0], "3.44"},
          {input->Unit3Fields()[0], "11.30"}}},
        {"1 ms of driver alignment",
         [&] { Type(align->TimeFields()[0], 1); },
         out1,
         0.343,
         1e-6,
         {{align->TimeFields()[0], "1.000"},
          {align->Unit2Fields()[0], "34.3"},
          {align->Unit3Fields()[0], "13.5"}}},
        {"68 \u00b0F",
         [&] { Type(input->FahrenheitField(), 68); },
         temperature,
         20.0,
         1e-5,
         {{input->CelsiusField(), "20.0"}, {input->FahrenheitField(), "68.0"}}},
        {"30 \u00b0C keeps every distance",
         [&] { Type(input->CelsiusField(), 30); },
         inA,
         3.44302,
         5e-6,
         {{input->Unit2Fields()[0], "3.44"},
          {input->TimeFields()[0], "9.84"},
          {align->TimeFields()[0], "1.000"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.act();
        EXPECT_NEAR(Read<double>(c.stored), c.expected, c.tolerance);
        for (const auto& [field, text] : c.shown)
            EXPECT_EQ(Shown(field), text);
    }
    EXPECT_DOUBLE_EQ(Read<double>(temperature), 30.0);
    EXPECT_EQ(input->SpeedMetresLabel()->GetLabel(), "350.01 m/s");
    EXPECT_EQ(input->SpeedFeetLabel()->GetLabel(), "1148.32 ft/s");
    EXPECT_NEAR(input->Faders()[0]->GetValue(), 3.44302 * 1000 / 350.01, 1e-3);
    EXPECT_DOUBLE_EQ(align->SpeedOfSound(), 343.0);

    // An environment that cannot be read counts as 21 °C and 50 %.
    SelectName("none");
    EXPECT_EQ(input->SpeedMetresLabel()->GetLabel(), "344.30 m/s");
    EXPECT_EQ(input->SpeedFeetLabel()->GetLabel(), "1129.60 ft/s");
}

// A distance beyond a unit's range (550 m is 1,597 ms and 1,804.6 ft, the
// fields go to 1,500 ms and 1,800 ft): every field and the fader's box show
// the stored value, the out-of-range fields say their range, and a click on
// an arrow steps from the stored value, toward the range only.
TEST_F(DelayPanelTest, AValueBeyondAUnitsRangeShowsAsStoredAndStepsFromThere)
{
    ASSERT_TRUE(AddDevice(1, "DEV").Size());
    SetMode(1);
    auto* output = Place(new DelayPanel(panel, DelayPanelConfig::OutputDelay()));
    SelectName("DEV");
    const gum::Path out1 = Dev("DEV", "Audio/Outputs/Out 1/Delay", "Distance");
    Set(out1, 550.0);
    const double c = output->SpeedOfSound();
    ASSERT_GT(c, 340.0);
    GumSpinCtrlDouble* time = output->TimeFields()[0];
    GumSpinCtrlDouble* metres = output->Unit2Fields()[0];
    GumSpinCtrlDouble* feet = output->Unit3Fields()[0];
    GumHorizFader* fader = output->Faders()[0];
    EXPECT_EQ(Shown(time), wxString::FromCDouble(550.0 * 1000 / c, 2));
    EXPECT_EQ(Shown(metres), "550.00");
    EXPECT_EQ(Shown(feet), wxString::FromCDouble(550.0 * DelayPanel::kFeetPerMetre, 2));
    EXPECT_NEAR(fader->GetValue(), 550.0 * 1000 / c, 1e-6);
    EXPECT_EQ(time->GetText()->GetToolTipText(), "Beyond this field's range, 0.00 to 1500.00");
    EXPECT_EQ(feet->GetText()->GetToolTipText(), "Beyond this field's range, 0.00 to 1800.00");
    EXPECT_EQ(metres->GetText()->GetToolTipText(), "");

    auto arrows = [](GumSpinCtrlDouble* field) {
        for (wxWindow* child : field->GetChildren())
            if (child != field->GetText())
                return child;
        return static_cast<wxWindow*>(nullptr);
    };
    // One click on an arrow; the distance stored then.
    auto click = [&](GumSpinCtrlDouble* field, bool up) {
        Set(out1, 550.0);
        wxWindow* a = arrows(field);
        const wxPoint at(a->GetClientSize().x / 2, up ? 2 : a->GetClientSize().y - 3);
        guitest::LeftDown(a, at);
        guitest::LeftUp(a, at);
        return Read<double>(out1);
    };
    EXPECT_NEAR(click(time, false), 550.0 - 0.01 / 1000 * c, 1e-4) << "0.01 ms less";
    EXPECT_NEAR(click(feet, false), 550.0 - 0.01 * DelayPanel::kMetresPerFoot, 1e-4) << "0.01 ft less";
    EXPECT_DOUBLE_EQ(click(time, true), 550.0) << "further out: nothing";
    EXPECT_DOUBLE_EQ(click(feet, true), 550.0) << "further out: nothing";

    // The fader's arrows take one fine step from the stored value too.
    Set(out1, 550.0);
    guitest::PressKey(fader, WXK_LEFT);
    EXPECT_LT(Read<double>(out1), 550.0);
    EXPECT_GT(Read<double>(out1), 549.5) << "a fine step, not the fader's end";
    Set(out1, 550.0);
    guitest::PressKey(fader, WXK_RIGHT);
    EXPECT_DOUBLE_EQ(Read<double>(out1), 550.0);

    // Within the range again: no mark.
    Set(out1, 100.0);
    EXPECT_EQ(time->GetText()->GetToolTipText(), "");
    EXPECT_EQ(Shown(time), wxString::FromCDouble(100.0 * 1000 / c, 2));
}

TEST_F(DelayPanelTest, OnlyTheFaderOpensAMenuAndResetWritesZeroMetres)
{
    ASSERT_TRUE(AddDevice(1, "DEV").Size());
    SetMode(1);
    auto* output = Place(new DelayPanel(panel, DelayPanelConfig::OutputDelay()));
    SelectName("DEV");
    const gum::Path out2 = Dev("DEV", "Audio/Outputs/Out 2/Delay", "Distance");
    Set(out2, 5.0);
    Set(Dev("DEV", "Audio/Outputs/Out 3/Delay", "Distance"), 6.0);

    guitest::MenuCatcher menus;
    guitest::RightClick(output->TimeFields()[1], {3, 3});
    guitest::RightClick(output->Unit2Fields()[1], {3, 3});
    guitest::RightClick(output->EnableButtons()[1], {3, 3});
    guitest::RightClick(output->Labels()[1], {3, 3});
    EXPECT_EQ(menus.Count(), 0u);

    menus.Choose("Reset");
    guitest::RightClick(output->Faders()[1], {20, 10});
    ASSERT_EQ(menus.Count(), 1u);
    EXPECT_EQ(menus.Last().Labels(), (std::vector<wxString>{"Copy Delay", "Paste", "-", "Reset"}));
    EXPECT_DOUBLE_EQ(Read<double>(out2), 0.0);
    EXPECT_DOUBLE_EQ(Read<double>(Dev("DEV", "Audio/Outputs/Out 3/Delay", "Distance")), 6.0);
    EXPECT_EQ(Shown(output->Unit2Fields()[1]), "0.00");

    // A fader the user may not change (write level 3, nobody logged in),
    // or one the pane has disabled: "Reset" is offered disabled and changes
    // nothing, although the pane's own level could write it.
    const gum::Path out3 = Dev("DEV", "Audio/Outputs/Out 3/Delay", "Distance");
    ASSERT_TRUE(writer->SetPropertyWriteLevel(out3, 3));
    guitest::Pump();
    guitest::RightClick(output->Faders()[2], {20, 10});
    ASSERT_EQ(menus.Count(), 2u);
    EXPECT_FALSE(menus.Last().Find("Reset")->enabled);
    EXPECT_EQ(menus.Last().chosen, "");
    EXPECT_DOUBLE_EQ(Read<double>(out3), 6.0);

    const gum::Path out4 = Dev("DEV", "Audio/Outputs/Out 4/Delay", "Distance");
    Set(out4, 4.0);
    SetMode(0);  // Live and offline: disabled
    ASSERT_FALSE(output->Faders()[3]->IsEnabled());
    guitest::RightClick(output->Faders()[3], {20, 10});
    ASSERT_EQ(menus.Count(), 3u);
    EXPECT_FALSE(menus.Last().Find("Reset")->enabled);
    EXPECT_DOUBLE_EQ(Read<double>(out4), 4.0);
    EXPECT_EQ(MenuItemId::Held(), 0u);
}

}  // namespace
