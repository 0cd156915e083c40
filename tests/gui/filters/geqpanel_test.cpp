// The graphic equaliser page on devices of the models with inputs: what its
// controls read, when it is usable, the filter system it keeps for the
// parametric page, "Flat", the faders' menu and the fader layout.
#include "gui/filters/geqpanel.h"

#include <cmath>

#include <wx/menu.h>
#include <wx/msgdlg.h>

#include "gumctrl/boundcontrols.h"
#include "tests/gui/pane/pane_fixture.h"
#include "support/menucatcher.h"

namespace {

using panetest::Dev;

const wxString kGeq = "Audio/Inputs/In A/GEQ";

// Records every delivery of a change notification of the GEQ bands: one
// entry per delivery, holding the paths it carried.
class Recorder : public gum::Proxy {
public:
    Recorder()
    {
        SetLevel(7);
        Subscribe(gum::Path("/Global/Project/Devices/*/Audio/Inputs/*/GEQ", "*"));
    }
    void OnNotify(const std::vector<gum::Path>& paths) override { deliveries.push_back(paths); }
    std::vector<std::vector<gum::Path>> deliveries;
};

class GeqPanelTest : public panetest::PaneTestBase<guitest::DeviceTreeTest> {
protected:
    void SetUp() override
    {
        PaneTestBase::SetUp();
        gum::Tree::Get()->SetVariable(gum::Intern("$SELECTED_CHN_IN"), gum::Intern("In A"));
    }
    GeqPanel* Make() { return Place(new GeqPanel(panel, wxID_ANY)); }
    double Gain(GeqPanel* pane, int band) { return pane->System().GetFilter(band)->GetGainDb(); }
    bool BandOn(GeqPanel* pane, int band) { return pane->System().GetFilter(band)->GetParams().enabled; }
};

// Each model with inputs: every fader, "Enable" and "Mode" read their own
// input's property, and the filter system holds the same values.
TEST_F(GeqPanelTest, EveryControlReadsItsProperty)
{
    for (int model : {0, 1, 5}) {
        SCOPED_TRACE(guitest::ModelName(model).utf8_string());
        const wxString dev = wxString::Format("DEV%d", model);
        ASSERT_TRUE(AddDevice(model, dev).Size());
        for (int b = 1; b <= 30; ++b) {
            Set(Dev(dev, "Audio/Inputs/In A/GEQ", wxString::Format("Band %d", b)), -15.0 + b);
            Set(Dev(dev, "Audio/Inputs/In B/GEQ", wxString::Format("Band %d", b)), 7.0);
        }
        Set(Dev(dev, kGeq, "Enable"), true);
        Set<int32_t>(Dev(dev, kGeq, "Mode"), 1);
        GeqPanel* pane = Make();
        SelectName(dev);
        for (int b = 0; b < 30; ++b) {
            EXPECT_DOUBLE_EQ(pane->FaderPanel()->Faders()[b]->GetValue(), -14.0 + b) << b;
            EXPECT_DOUBLE_EQ(Gain(pane, b), -14.0 + b) << b;
            EXPECT_EQ(pane->FaderPanel()->Faders()[b]->GetId(), 6802 + b);
        }
        EXPECT_TRUE(pane->EnableButton()->GetValue());
        EXPECT_EQ(pane->ModeButtons()->selection, 1);
        EXPECT_EQ(pane->System().GetQMode(), 1);
        EXPECT_TRUE(BandOn(pane, 0));

        // Another input: the faders and the system follow.
        gum::Tree::Get()->SetVariable(gum::Intern("$SELECTED_CHN_IN"), gum::Intern("In B"));
        guitest::Pump();
        EXPECT_DOUBLE_EQ(pane->FaderPanel()->Faders()[4]->GetValue(), 7.0);
        EXPECT_DOUBLE_EQ(Gain(pane, 4), 7.0);
        EXPECT_FALSE(BandOn(pane, 4));
        gum::Tree::Get()->SetVariable(gum::Intern("$SELECTED_CHN_IN"), gum::Intern("In A"));
        pane->Destroy();
        guitest::Pump();
    }
}

// Changes of the element reach the system one by one: "Band 7" is band
// index 6, the mode sets the Q law, "Enable" all bands.
TEST_F(GeqPanelTest, PropertyChangesReachTheSystem)
{
    ASSERT_TRUE(AddDevice(1, "DEV").Size());
    GeqPanel* pane = Make();
    SelectName("DEV");
    Set(Dev("DEV", kGeq, "Band 7"), 4.5);
    EXPECT_DOUBLE_EQ(Gain(pane, 6), 4.5);
    EXPECT_DOUBLE_EQ(Gain(pane, 7), 0.0);
    EXPECT_DOUBLE_EQ(Gain(pane, 5), 0.0);
    Set<int32_t>(Dev("DEV", kGeq, "Mode"), 1);
    EXPECT_EQ(pane->System().GetQMode(), 1);
    EXPECT_FALSE(BandOn(pane, 29));
    Set(Dev("DEV", kGeq, "Enable"), true);
    EXPECT_TRUE(BandOn(pane, 29));
}

TEST_F(GeqPanelTest, EnableRuleAndSampleRate)
{
    GeqPanel* pane = Make();
    // No device: disabled.
    SelectName("NONE");
    EXPECT_FALSE(pane->ControlsEnabled());
    ASSERT_TRUE(AddDevice(1, "DEV").Size());
    SelectName("DEV");

    struct Row {
        int mode;
        bool online;
        int rate;
        bool enabled;
    };
    const Row rows[] = {
        {0, false, 3, false}, {0, true, 3, true},  {0, true, 4, false},
        {0, true, 5, false},  {1, false, 3, true}, {1, false, 4, false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(testing::Message() << "mode " << r.mode << " online " << r.online << " rate " << r.rate);
        SetMode(r.mode);
        Set(Dev("DEV", "About", "Online"), r.online);
        Set<int32_t>(Dev("DEV", "Settings/Audio Sync", "Sample rate"), r.rate);
        EXPECT_EQ(pane->ControlsEnabled(), r.enabled);
        EXPECT_EQ(pane->FaderPanel()->Faders()[3]->IsEnabled(), r.enabled);
        EXPECT_EQ(pane->FlatButton()->IsEnabled(), r.enabled);
        EXPECT_TRUE(pane->IsEnabled());  // the page itself stays enabled
    }
    // Disabled at 176.4 kHz, the system still takes the rate.
    Set<int32_t>(Dev("DEV", "Settings/Audio Sync", "Sample rate"), 4);
    EXPECT_FALSE(pane->ControlsEnabled());
    EXPECT_DOUBLE_EQ(pane->System().GetSampleRate(), 176400.0);
    EXPECT_NEAR(pane->System().GetFilter(16)->GetNormFrequency(), 1000.0 / 176400.0, 1e-9);
}

// A user below the element's read level sees no graphic equaliser in the
// graph, whatever "Enable" says, on a reload and on a change.
TEST_F(GeqPanelTest, HiddenElementKeepsTheSystemOff)
{
    ASSERT_TRUE(AddDevice(1, "DEV").Size());
    Set(Dev("DEV", kGeq, "Enable"), true);
    GeqPanel* pane = Make();
    SelectName("DEV");
    ASSERT_TRUE(BandOn(pane, 0));
    ASSERT_TRUE(writer->SetElementReadLevel(Dev("DEV", kGeq, ""), 3));
    SelectName("DEV");
    EXPECT_TRUE(pane->IsHidden());
    EXPECT_TRUE(pane->IsLocked());
    EXPECT_FALSE(BandOn(pane, 0));
    Set(Dev("DEV", kGeq, "Enable"), false);
    Set(Dev("DEV", kGeq, "Enable"), true);
    EXPECT_FALSE(BandOn(pane, 12));
}

TEST_F(GeqPanelTest, FlatAsksThenResetsInOneBatch)
{
    ASSERT_TRUE(AddDevice(1, "DEV").Size());
    SetMode(1);
    Set(Dev("DEV", kGeq, "Band 3"), 5.0);
    Set(Dev("DEV", kGeq, "Band 20"), -7.5);
    GeqPanel* pane = Make();
    SelectName("DEV");
    ASSERT_TRUE(pane->ControlsEnabled());
    Recorder recorder;
    wxCommandEvent click(wxEVT_BUTTON, pane->FlatButton()->GetId());
    {
        guitest::ModalAnswers answers(wxID_NO);
        pane->OnFlat(click);
        ASSERT_EQ(answers.Dialogs().size(), 1u);
        EXPECT_EQ(answers.Dialogs()[0].title, "Confirmation");
        EXPECT_EQ(answers.Dialogs()[0].message, "Are you sure you want to reset\nthe graphic EQ to flat ?");
        EXPECT_EQ(answers.Dialogs()[0].style & wxICON_MASK, wxICON_QUESTION);
        EXPECT_TRUE(answers.Dialogs()[0].iconShown) << "the question icon is asked for and must be seen";
    }
    guitest::Pump();
    EXPECT_TRUE(recorder.deliveries.empty());
    EXPECT_DOUBLE_EQ(Read<double>(Dev("DEV", kGeq, "Band 3")), 5.0);
    {
        guitest::ModalAnswers answers(wxID_YES);
        pane->OnFlat(click);
    }
    guitest::Pump();
    ASSERT_EQ(recorder.deliveries.size(), 1u);
    std::vector<wxString> changed;
    for (const gum::Path& p : recorder.deliveries[0])
        changed.push_back(p.GetProperty().Text());
    EXPECT_EQ(changed, (std::vector<wxString>{"Band 3", "Band 20"}));
    EXPECT_DOUBLE_EQ(Read<double>(Dev("DEV", kGeq, "Band 20")), 0.0);
    EXPECT_DOUBLE_EQ(pane->FaderPanel()->Faders()[19]->GetValue(), 0.0);
    EXPECT_DOUBLE_EQ(Gain(pane, 2), 0.0);

    // Locked: nothing is asked and nothing written.
    Set(Dev("DEV", kGeq, "Band 4"), 2.0);
    ASSERT_TRUE(writer->SetElementWriteLevel(Dev("DEV", kGeq, ""), 3));
    guitest::Pump();
    ASSERT_TRUE(pane->IsLocked());
    recorder.deliveries.clear();
    {
        guitest::ModalAnswers answers(wxID_YES);
        pane->OnFlat(click);
        EXPECT_TRUE(answers.Dialogs().empty());
    }
    guitest::Pump();
    EXPECT_TRUE(recorder.deliveries.empty());
    EXPECT_DOUBLE_EQ(Read<double>(Dev("DEV", kGeq, "Band 4")), 2.0);
}

TEST_F(GeqPanelTest, FaderMenu)
{
    ASSERT_TRUE(AddDevice(1, "DEV").Size());
    SetMode(1);
    Set(Dev("DEV", kGeq, "Band 5"), 3.0);
    Set(Dev("DEV", kGeq, "Band 6"), 4.0);
    GeqPanel* pane = Make();
    SelectName("DEV");
    GeqFdrPanel* faders = pane->FaderPanel();

    guitest::MenuCatcher menus;
    // Between the faders: no menu.
    guitest::RightClick(faders, wxPoint(1, 1));
    EXPECT_EQ(menus.Count(), 0u);

    menus.Choose("Reset band");
    guitest::RightClick(faders->Faders()[4], wxPoint(5, 5));
    ASSERT_EQ(menus.Count(), 1u);
    EXPECT_EQ(menus.Last().Labels(),
              (std::vector<wxString>{"Copy GEQ", "Paste", "-", "Reset band", "Reset GEQ"}));
    EXPECT_EQ(menus.Last().owner, faders);
    EXPECT_DOUBLE_EQ(Read<double>(Dev("DEV", kGeq, "Band 5")), 0.0);
    EXPECT_DOUBLE_EQ(Read<double>(Dev("DEV", kGeq, "Band 6")), 4.0);  // its band only

    // The menu key opens at the fader's centre; "Reset GEQ" asks as "Flat".
    menus.Choose("Reset GEQ");
    guitest::ModalAnswers answers(wxID_NO);
    guitest::MenuKey(faders->Faders()[9]);
    ASSERT_EQ(menus.Count(), 2u);
    const wxRect r = faders->Faders()[9]->GetRect();
    EXPECT_EQ(menus.Last().position, wxPoint(r.x + r.width / 2, r.y + r.height / 2));
    EXPECT_EQ(answers.Dialogs().size(), 1u);
    EXPECT_DOUBLE_EQ(Read<double>(Dev("DEV", kGeq, "Band 6")), 4.0);
}

TEST_F(GeqPanelTest, FaderLayout)
{
    GeqPanel* pane = Make();
    GeqFdrPanel* faders = pane->FaderPanel();
    struct Row {
        wxSize size;
        int x, inner, outer;
    };
    const Row rows[] = {{{950, 400}, 5, 30, 50}, {{640, 300}, 0, 20, 40}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.size.x);
        faders->PlaceFaders(r.size);
        int x = r.x;
        for (int b = 0; b < 30; ++b) {
            const wxRect rect = faders->Faders()[b]->GetRect();
            const int width = b == 0 || b == 29 ? r.outer : r.inner;
            EXPECT_EQ(rect, wxRect(x, 0, width, r.size.y)) << b;
            x += width;
            // The outer bands, wider for their scales, show their values in
            // the font of the others.
            EXPECT_EQ(faders->Faders()[b]->GetGeometry().valueFont,
                      faders->Faders()[1]->GetGeometry().valueFont)
                << b;
            EXPECT_EQ(faders->Faders()[b]->GetValueBox()->GetFont().GetPixelSize().y,
                      faders->Faders()[1]->GetValueBox()->GetFont().GetPixelSize().y)
                << b;
        }
    }
    // No room: no fader gets a negative width.
    faders->PlaceFaders(wxSize(12, 300));
    for (GumVertFader* f : faders->Faders())
        EXPECT_EQ(f->GetSize().x, 0);
}

}  // namespace
