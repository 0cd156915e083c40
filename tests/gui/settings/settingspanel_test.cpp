// The Settings page on an object tree: the texts it formats, the sync-source
// rules, the locks, and the page's state by model, mode and device.
#include "tests/gui/settings/settings_fixture.h"

#include <wx/combobox.h>

#include "gum/health.h"
#include "gumctrl/boundcontrols.h"
#include "support/layoutcheck.h"
#include "widgets/button.h"
#include "widgets/resprov.h"
#include "widgets/statictext.h"
#include "widgets/titlefit.h"

using settingstest::Sel;

namespace {

// Tests the Settings page on an object tree alone, with no amplifier behind it. In one direction a
// test writes properties as the device link would, with Set() or Sources(), and checks labels,
// colours, box entries and enabled states. In the other it picks an entry with Choose() and reads
// the tree back with StoredSources(). Most paths go through the selected device, so AddAndSelect()
// or Select() comes before them, and events are pumped before the controls are checked. The last
// tests compare pictures of the page and measure its texts.
const wxColour& Normal()
{
    static const wxColour c = ResProv::GetLightColour(kRoleText);
    return c;
}
// The colour of values out of range and of a source that is not in sync. It is looked up on the
// first call, while a test runs, not when the program loads.
const wxColour& Red()
{
    static const wxColour c = ResProv::GetColour(13);
    return c;
}

// Returns the entries in the order shown, so that comparisons also cover the order of the sources.
std::vector<wxString> Entries(wxComboBox* box)
{
    std::vector<wxString> out;
    for (unsigned i = 0; i < box->GetCount(); ++i)
        out.push_back(box->GetString(i));
    return out;
}

class SettingsPanelTest : public settingstest::SettingsTreeTest {
protected:
    // The page is made while no device is selected, so the tests also cover how it takes up a
    // device that appears later.
    void SetUp() override
    {
        SettingsTreeTest::SetUp();
        MakePage();
    }

    // Writes the priorities straight to the tree, past the rule that the page applies to a user's
    // choice. A test can so start from a state the boxes would not offer, such as AES C/D on the
    // two-input model.
    void Sources(int p, int s, int t)
    {
        Set<int32_t>(Sel("Settings/Audio Sync/Sources", "Primary"), p);
        Set<int32_t>(Sel("Settings/Audio Sync/Sources", "Secondary"), s);
        Set<int32_t>(Sel("Settings/Audio Sync/Sources", "Tertiary"), t);
        guitest::Pump();
    }
    // The stored codes are 0 for Internal, 1 for AES A/B, 2 for AES C/D, 3 for Wordclock or Dante,
    // depending on the model, and 4 for None.
    std::array<int, 3> StoredSources()
    {
        return {Get<int32_t>(Sel("Settings/Audio Sync/Sources", "Primary")),
                Get<int32_t>(Sel("Settings/Audio Sync/Sources", "Secondary")),
                Get<int32_t>(Sel("Settings/Audio Sync/Sources", "Tertiary"))};
    }
    // The user picks the entry with the source's text in a box.
    void Choose(wxComboBox* box, const wxString& text)
    {
        const int index = box->FindString(text);
        ASSERT_NE(index, wxNOT_FOUND) << text;
        // Selecting an entry in code raises no event, so the event that starts the page's rule is
        // sent by hand after it.
        box->SetSelection(index);
        wxCommandEvent event(wxEVT_COMBOBOX, box->GetId());
        event.SetEventObject(box);
        event.SetInt(index);
        box->GetEventHandler()->ProcessEvent(event);
        guitest::Pump();
    }
};

TEST_F(SettingsPanelTest, RefreshesFormatAndColourTheValues)
{
    AddAndSelect(1);
    struct Case {
        const char* property;
        double value;
        const char* text;  // UTF-8
        bool red;
    };
    // Fahrenheit is worked out from the unrounded Celsius value: 60.1 gives 140.18, shown as
    // 140.2. The limits 0 and 60 count as normal. The literals are split after \xB0 because a hex
    // escape takes in every hex digit that follows, and the C or F would become part of it.
    const Case cases[] = {
        {"Temperature", 21.5,
         "21.5\xC2\xB0"
         "C    70.7\xC2\xB0"
         "F",
         false},
        {"Temperature", 0.0,
         "0.0\xC2\xB0"
         "C    32.0\xC2\xB0"
         "F",
         false},
        {"Temperature", 60.0,
         "60.0\xC2\xB0"
         "C    140.0\xC2\xB0"
         "F",
         false},
        {"Temperature", -0.1,
         "-0.1\xC2\xB0"
         "C    31.8\xC2\xB0"
         "F",
         true},
        {"Temperature", 60.1,
         "60.1\xC2\xB0"
         "C    140.2\xC2\xB0"
         "F",
         true},
        // The tree holds the voltage in single precision, as amplifiers
        // report it: the limits themselves are normal.
        {"Battery", 3.0, "3.00 V", false},
        {"Battery", double(2.4f), "2.40 V", false},
        {"Battery", double(3.55f), "3.55 V", false},
        {"Battery", 2.39, "2.39 V", true},
        {"Battery", 3.56, "3.56 V", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.property) + " " + std::to_string(c.value));
        // The cases share one device, so each also checks that the colour changes back when a
        // normal value follows a red one or the other way round.
        Set<double>(Sel("About", c.property), c.value);
        guitest::Pump();
        StaticText* text = wxString(c.property) == "Battery" ? page->m_battery : page->m_temperature;
        EXPECT_EQ(text->GetLabel(), wxString::FromUTF8(c.text));
        EXPECT_EQ(text->GetForegroundColour(), c.red ? Red() : Normal());
    }

    // Readings in double precision: the single-precision limits are
    // 2.4000001 and 3.5499999.
    EXPECT_TRUE(SettingsPanel::BatteryOutOfRange(2.4));
    EXPECT_FALSE(SettingsPanel::BatteryOutOfRange(double(2.4f)));
    EXPECT_TRUE(SettingsPanel::BatteryOutOfRange(3.55));
    EXPECT_FALSE(SettingsPanel::BatteryOutOfRange(double(3.55f)));
    EXPECT_FALSE(SettingsPanel::TemperatureOutOfRange(0.0));
    EXPECT_FALSE(SettingsPanel::TemperatureOutOfRange(60.0));

    // Health: every code, the highest first.
    const std::vector<std::set<int>> healths = {
        {},
        {HealthKindBattery},
        {HealthKindTemperature | HealthCritical, HealthKindSyncSource},
    };
    // The label must equal what HealthToText() gives for the same codes, so the test does not
    // repeat the wording. The empty set comes first and must give its own text as well.
    for (const auto& codes : healths) {
        Set<gum::HealthCodes>(Sel("About", "Health"), codes);
        guitest::Pump();
        EXPECT_EQ(page->m_health->GetLabel(), HealthToText(codes, 0));
    }
    // The page still shows the last set, which has two codes, so the text must have more than one
    // line. This keeps the comparison above from passing on a text that leaves one out.
    EXPECT_EQ(page->m_health->GetLabel().Find('\n') != wxNOT_FOUND, true);

    // Network summary.
    for (bool on : {false, true}) {
        Set(Sel("Settings/Network", "Auto-IP"), on);
        Set(Sel("Settings/Network", "SNMP"), on);
        guitest::Pump();
        EXPECT_EQ(page->m_ipConfig->GetLabel(), on ? "Automatic" : "Manual");
        EXPECT_EQ(page->m_snmp->GetLabel(), on ? "Enabled" : "Disabled");
    }

    // The current source: red until the amplifier says it is in sync.
    Set<int32_t>(Sel("Settings/Audio Sync", "Current src"), 1);
    // "Sync OK" has not been written for this device yet, so this is the state before the
    // amplifier reports sync.
    guitest::Pump();
    EXPECT_EQ(page->m_currentSource->GetLabel(), "AES A/B");
    EXPECT_EQ(page->m_currentSource->GetForegroundColour(), Red());
    Set(Sel("Settings/Audio Sync", "Sync OK"), true);
    guitest::Pump();
    EXPECT_EQ(page->m_currentSource->GetForegroundColour(), Normal());

    // A property the page may not read shows nothing, in the normal colour.
    writer->SetPropertyReadLevel(Sel("About", "Temperature").Resolved(), 7);
    // Selecting the device again makes the page read the value under its new level. The last
    // temperature was 60.1 in red, so the checks show that both the text and the colour are reset.
    Select("DEV1");
    EXPECT_EQ(page->m_temperature->GetLabel(), "");
    EXPECT_EQ(page->m_temperature->GetForegroundColour(), Normal());
}

// Needs no page or tree. The list is what one box offers, the chosen code is its pick, and the
// result is what the next lower priority may offer. Feeding the result in again gives the third
// box: from {0, 1, 2, 3, 4}, a pick of 1 leaves {0, 2, 3, 4}, and a pick of 3 then leaves {0, 2,
// 4}.
TEST(AllowedSyncSourcesTest, Table)
{
    struct Case {
        std::vector<int> list;
        int chosen;
        std::vector<int> allowed;
    };
    const Case cases[] = {
        {{0, 1, 2, 3, 4}, 0, {4}},  // after Internal only None
        {{0, 1, 2, 3, 4}, 4, {4}},  // after None only None
        {{0, 1, 2, 3, 4}, 2, {0, 1, 3, 4}},
        {{0, 1, 3, 4}, 3, {0, 1, 4}},  // the two-input model's list
        {{0, 1, 4}, 1, {0, 4}},
        {{4}, 1, {4}},
        {{}, 1, {}},
        {{3, 1, 4}, 5, {3, 1, 4}},  // the list's order; an unknown source removes nothing
    };
    for (const Case& c : cases)
        EXPECT_EQ(AllowedSyncSources(c.list, c.chosen), c.allowed) << c.chosen;
}

TEST_F(SettingsPanelTest, SyncSourceRuleSetsTheLowerPriorities)
{
    AddAndSelect(1);
    struct Case {
        const char* what;
        std::array<int, 3> before;
        int box;  // 0 primary, 1 secondary, 2 tertiary
        const char* choice;
        std::array<int, 3> after;
    };
    // A lower priority keeps its source as long as it is still allowed and falls to None
    // otherwise. From {1, 3, 2}, a primary of 3 takes the secondary's source, so the secondary
    // becomes 4, and after None the tertiary can only be 4 too. A primary of 2 leaves the
    // secondary at 3 and clears only the tertiary.
    const Case cases[] = {
        {"primary internal", {1, 3, 2}, 0, "Internal", {0, 4, 4}},
        {"primary takes the secondary's", {1, 3, 2}, 0, "Wordclock", {3, 4, 4}},
        {"primary takes the tertiary's", {1, 3, 2}, 0, "AES C/D", {2, 3, 4}},
        {"primary free source", {1, 2, 4}, 0, "Wordclock", {3, 2, 4}},
        {"secondary none", {1, 2, 3}, 1, "None", {1, 4, 4}},
        {"secondary internal", {1, 2, 3}, 1, "Internal", {1, 0, 4}},
        {"secondary takes the tertiary's", {1, 3, 2}, 1, "AES C/D", {1, 2, 4}},
        {"secondary free source", {1, 2, 4}, 1, "Wordclock", {1, 3, 4}},
        {"tertiary", {1, 2, 4}, 2, "Wordclock", {1, 2, 3}},
        {"tertiary none", {1, 2, 3}, 2, "None", {1, 2, 4}},
    };
    // Indexed by the box number of a case.
    wxComboBox* boxes[] = {page->m_primary, page->m_secondary, page->m_tertiary};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Sources(c.before[0], c.before[1], c.before[2]);
        Choose(boxes[c.box], c.choice);
        EXPECT_EQ(StoredSources(), c.after);
        // The boxes show what the tree holds.
        wxComboBox* const shown[] = {page->m_primary, page->m_secondary, page->m_tertiary};
        // Indexed by the source code, not by the place in a box: the lower boxes leave entries
        // out, so the same source can stand at different places.
        const wxString names[] = {"Internal", "AES A/B", "AES C/D", "Wordclock", "None"};
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(shown[i]->GetStringSelection(), names[c.after[i]]) << i;
    }

    // After a primary of Internal the lower priorities offer only None and
    // are disabled.
    Sources(1, 2, 3);
    Choose(page->m_primary, "Internal");
    // None is left as the only entry, so there is nothing to choose and the boxes are disabled.
    // The primary stays enabled as the only way back.
    EXPECT_EQ(Entries(page->m_secondary), std::vector<wxString>{"None"});
    EXPECT_EQ(Entries(page->m_tertiary), std::vector<wxString>{"None"});
    EXPECT_FALSE(page->m_secondary->IsEnabled());
    EXPECT_FALSE(page->m_tertiary->IsEnabled());
    EXPECT_TRUE(page->m_primary->IsEnabled());

    // A lower priority never offers what a higher one uses.
    Sources(1, 3, 4);
    // The secondary loses only AES A/B, the primary's source, and still lists its own Wordclock.
    // The tertiary loses both.
    EXPECT_EQ(Entries(page->m_secondary),
              (std::vector<wxString>{"Internal", "AES C/D", "Wordclock", "None"}));
    EXPECT_EQ(Entries(page->m_tertiary), (std::vector<wxString>{"Internal", "AES C/D", "None"}));
    EXPECT_TRUE(page->m_tertiary->IsEnabled());

    // The sample-rate box's events are not sync-source choices.
    page->m_sampleRate->SetSelection(0);
    // Combo box events of the whole page can reach the same handler, which has to tell them apart
    // by id. Taken for a source, entry 0 would be Internal and would clear the lower priorities.
    wxCommandEvent event(wxEVT_COMBOBOX, kIdSampleRate);
    event.SetEventObject(page->m_sampleRate);
    page->m_sampleRate->GetEventHandler()->ProcessEvent(event);
    EXPECT_EQ(StoredSources(), (std::array<int, 3>{1, 3, 4}));
}

TEST_F(SettingsPanelTest, SourceNamesAndListsFollowTheModel)
{
    // Model index -> the fourth source's name.
    const char* fourth[] = {"Wordclock", "Wordclock", "Wordclock", "Dante", "Dante", "Dante"};
    for (int m = 0; m < 6; ++m) {
        SCOPED_TRACE(m);
        const wxString name = wxString::Format("DEV%d", m);
        AddAndSelect(m, name);
        const std::vector<wxString> primary = Entries(page->m_primary);
        // The primary ends with the fourth source because it does not offer None. The two-input
        // model has three entries, Internal, AES A/B and Wordclock, and the others have AES C/D as
        // well.
        EXPECT_EQ(primary.back(), fourth[m]);
        EXPECT_EQ(primary.size(), m == 0 ? 3u : 4u);
        // Code 3 is the fourth source on each model; only its name differs.
        Set<int32_t>(Sel("Settings/Audio Sync", "Current src"), 3);
        Set(Sel("Settings/Audio Sync", "Sync OK"), true);
        guitest::Pump();
        EXPECT_EQ(page->m_currentSource->GetLabel(), fourth[m]);
    }

    // The two-input model never lists AES C/D; a stored 2 selects nothing.
    Select("DEV0");
    Sources(2, 1, 4);
    for (wxComboBox* box : {page->m_primary, page->m_secondary, page->m_tertiary})
        EXPECT_EQ(box->FindString("AES C/D"), wxNOT_FOUND);
    // The stored 2 has no entry here, so the box shows no selection rather than a wrong one. The
    // secondary is not affected and still shows its AES A/B.
    EXPECT_EQ(page->m_primary->GetSelection(), wxNOT_FOUND);
    EXPECT_EQ(page->m_secondary->GetStringSelection(), "AES A/B");
}

TEST_F(SettingsPanelTest, LocksDisableOrEmptyTheControls)
{
    AddAndSelect(1);
    Sources(1, 2, 4);
    EXPECT_TRUE(page->m_primary->IsEnabled());
    EXPECT_TRUE(page->m_editButton->IsEnabled());

    // Sources read-only: filled but disabled.
    ElementLevel(Sel("Settings/Audio Sync/Sources"), true, 3);
    // Level 3 is more than the page has, so it may still read the sources but no longer write
    // them.
    EXPECT_TRUE(page->AreSourcesLocked());
    EXPECT_FALSE(page->AreSourcesHidden());
    for (wxComboBox* box : {page->m_primary, page->m_secondary, page->m_tertiary}) {
        EXPECT_GT(box->GetCount(), 0u);
        EXPECT_FALSE(box->IsEnabled());
    }
    EXPECT_EQ(page->m_primary->GetStringSelection(), "AES A/B");

    // Hidden: empty and disabled.
    ElementLevel(Sel("Settings/Audio Sync/Sources"), false, 3);
    // The write lock from before still holds. Being hidden goes further than being locked: with
    // the values unreadable the boxes must not keep showing old ones.
    EXPECT_TRUE(page->AreSourcesHidden());
    for (wxComboBox* box : {page->m_primary, page->m_secondary, page->m_tertiary}) {
        EXPECT_EQ(box->GetCount(), 0u);
        EXPECT_FALSE(box->IsEnabled());
    }

    // Free again.
    ElementLevel(Sel("Settings/Audio Sync/Sources"), false, 0);
    // Both levels have to come down. With only the read level at 0 the boxes would be filled again
    // but stay disabled.
    ElementLevel(Sel("Settings/Audio Sync/Sources"), true, 0);
    EXPECT_TRUE(page->m_primary->IsEnabled());
    EXPECT_TRUE(page->m_secondary->IsEnabled());

    // A locked network disables "Edit", and only that.
    ElementLevel(Sel("Settings/Network"), true, 3);
    EXPECT_TRUE(page->IsNetworkLocked());
    EXPECT_FALSE(page->m_editButton->IsEnabled());
    // Setting the clock is not a network setting, so "Now" does not depend on the network's lock.
    EXPECT_TRUE(page->m_nowButton->IsEnabled());
    ElementLevel(Sel("Settings/Network"), true, 0);
    EXPECT_TRUE(page->m_editButton->IsEnabled());
}

TEST_F(SettingsPanelTest, PageStateFollowsDeviceModelAndMode)
{
    // Nothing selected yet: the editing controls are disabled.
    EXPECT_FALSE(page->m_nowButton->IsEnabled());
    EXPECT_FALSE(page->m_primary->IsEnabled());

    // A virtual device: an empty page.
    AddAndSelect(1, "VIRT");
    // Set after the device was selected, so the page has to react to the change and not only look
    // at it when selecting.
    Set(Sel("About", "Virtual device"), true);
    guitest::Pump();
    EXPECT_FALSE(page->m_model->IsShown());
    EXPECT_FALSE(page->m_editButton->IsShown());
    EXPECT_FALSE(page->m_backlight->IsShown());

    // M²: no LCD group.
    AddAndSelect(2, "M2");
    // The virtual device before it hid everything, so this also checks that the groups come back
    // for a real one.
    EXPECT_TRUE(page->m_model->IsShown());
    EXPECT_FALSE(page->m_backlight->IsShown());
    EXPECT_FALSE(page->m_contrast->IsShown());

    // The contrast knob needs front-panel firmware 1.2.0.0.
    AddAndSelect(1, "K48");
    // The backlight depends on the model alone, the contrast knob on the model and the front-panel
    // version.
    EXPECT_TRUE(page->m_backlight->IsShown());
    struct Front {
        const char* version;
        bool shown;
    };
    for (const Front& f : {Front{"1.1.255.255", false}, Front{"1.2.0.0", true}, Front{"garbage", false},
                           Front{"2.0.0.1", true}}) {
        Set<wxString>(Sel("About/Version", "Front"), f.version);
        guitest::Pump();
        EXPECT_EQ(page->m_contrast->IsShown(), f.shown) << f.version;
    }
    // Unreadable: hidden.
    writer->SetPropertyReadLevel(Sel("About/Version", "Front").Resolved(), 7);
    Select("K48");
    EXPECT_FALSE(page->m_contrast->IsShown());

    // Live mode, offline device: the values stay, every editing control is disabled.
    Set<double>(Sel("About", "Temperature"), 30.0);
    // In this setting 0 is Live mode and 1 is Design mode. Only Live mode makes the page depend on
    // the device being online.
    Set<int32_t>(PathGuiMode, 0);
    Set(Sel("About", "Online"), false);
    guitest::Pump();
    EXPECT_FALSE(page->IsPageActive());
    EXPECT_EQ(page->m_temperature->GetLabel(), wxString::FromUTF8("30.0\xC2\xB0"
                                                                  "C    86.0\xC2\xB0"
                                                                  "F"));
    EXPECT_TRUE(page->m_temperature->IsEnabled());
    // The contrast knob is not in the list: its version cannot be read at this point, so it is
    // hidden.
    wxWindow* editing[] = {page->m_nowButton, page->m_editButton, page->m_sampleRate,
                           page->m_fallback,  page->m_peakHold,   page->m_backlight,
                           page->m_primary,   page->m_secondary,  page->m_tertiary};
    for (wxWindow* w : editing)
        EXPECT_FALSE(w->IsEnabled()) << w->GetName();
    // A source change arriving meanwhile enables nothing.
    Sources(1, 2, 4);
    // On an active page the sources 1, 2, 4 would enable all three boxes. Refilling them must
    // therefore respect the page's state as well as the source rule.
    EXPECT_FALSE(page->m_primary->IsEnabled());

    // Design mode: enabled, online or not.
    Set<int32_t>(PathGuiMode, 1);
    guitest::Pump();
    EXPECT_TRUE(page->IsPageActive());
    // The device is still offline, so the mode alone enables these. The lower source boxes are
    // among them only because the primary is AES A/B; after Internal they would stay disabled.
    for (wxWindow* w : editing)
        EXPECT_TRUE(w->IsEnabled()) << w->GetName();

    // Back in Live mode the device comes online.
    Set<int32_t>(PathGuiMode, 0);
    guitest::Pump();
    // The device is still offline, so leaving Design mode disables the controls again until it
    // reports online.
    EXPECT_FALSE(page->m_nowButton->IsEnabled());
    Set(Sel("About", "Online"), true);
    guitest::Pump();
    EXPECT_TRUE(page->m_nowButton->IsEnabled());

    // The device removed: inactive.
    writer->RemoveElement(gum::Path("/Global/Project/Devices/K48"));
    // The name is selected again although its element is gone, so the page has to cope with a path
    // that leads nowhere.
    Select("K48");
    EXPECT_FALSE(page->IsPageActive());
    EXPECT_FALSE(page->m_nowButton->IsEnabled());
}

}  // namespace

namespace {

TEST_F(SettingsPanelTest, Screenshots)
{
    struct Shot {
        int model;
        const char* name;
    };
    // Each model gets a device of its own name, since the devices of the earlier pictures stay in
    // the tree.
    for (const Shot& s : {Shot{0, "settings-k2-26"}, Shot{3, "settings-k3-48"}, Shot{2, "settings-m2"},
                          Shot{4, "settings-t3-10"}}) {
        SCOPED_TRACE(s.name);
        const wxString name = wxString::Format("AMP%d", s.model);
        AddAndSelect(s.model, name);
        Set<wxString>(Sel("About/Version", "ARM"), "2.4.1.0");
        Set<wxString>(Sel("About/Version", "Front"), "1.2.0.0");
        Set<wxString>(Sel("About", "Device ID"), wxString::Format("00C0FFEE%02d", s.model));
        Set<double>(Sel("About", "Temperature"), 38.5);
        // 2.31 V is below the 2.40 V limit. Together with the health codes and the missing sync
        // below, this one picture shows the page's warnings, while the others show normal values.
        Set<double>(Sel("About", "Battery"), s.model == 4 ? 2.31 : 3.02);
        if (s.model == 4)
            Set<gum::HealthCodes>(Sel("About", "Health"), {HealthKindBattery, HealthKindSyncSource});
        Set<wxString>(Sel("Settings/Network", "MAC address"), "00:1B:2C:3D:4E:5F");
        Set<bool>(Sel("Settings/Network", "Auto-IP"), false);
        Set<wxString>(Sel("Settings/Network", "IP address"), "192.168.10.21");
        Set<wxString>(Sel("Settings/Network", "Subnet mask"), "255.255.255.0");
        Set<wxString>(Sel("Settings/Network", "Gateway"), "192.168.10.1");
        Set<bool>(Sel("Settings/Network", "SNMP"), s.model == 3);
        Set<int32_t>(Sel("Settings/Audio Sync", "Current src"), s.model == 4 ? 3 : 1);
        Set<bool>(Sel("Settings/Audio Sync", "Sync OK"), s.model != 4);
        Sources(1, 3, 0);
        // The K³ 48 with its network locked: the padlock shows, "Edit" is off.
        if (s.model == 3)
            ElementLevel(Sel("Settings/Network"), true, 3);
        EXPECT_EQ(page->m_editButton->IsEnabled(), s.model != 3);
        // Lets pending layout and drawing finish, so that the picture shows the final state.
        guitest::Pump();
        const wxImage shot = guitest::Capture(page);
        ASSERT_TRUE(shot.IsOk());
        EXPECT_TRUE(guitest::MatchesShot(shot, s.name));
        // The groups sit on their boxes in the widget background colour.
        const wxRect box = page->m_model->GetRect();
        // Looks two pixels left of the model's text at half its height, where the group's
        // background shows. The colour may differ slightly, by up to 12.
        EXPECT_TRUE(guitest::Near(guitest::PixelAt(shot, box.x - 2, box.y + box.height / 2),
                                  ResProv::GetDarkColour(kRoleWidgetBackground), 12));
    }
}

// The values beside their labels: in the labels' font (not a smaller or a
// bold one), and the longest texts each can show fit it whole. The "Edit"
// button opens the network dialog as wide as its title needs.
TEST_F(SettingsPanelTest, ValuesReadInTheLabelsFontAndFitTheirLongestTexts)
{
    AddAndSelect(3, "AMP");
    Set<wxString>(Sel("About", "Model"), wxString::FromUTF8("Tolm Sorvani-K\u00b3 48"));
    Set<wxString>(Sel("About/Version", "ARM"), "255.255.255.255");
    Set<wxString>(Sel("About", "Device ID"), "FFFFFFFFFFFFFFFF");
    // A minus sign on both scales makes this text long: -40.5 degrees Celsius is -40.9 Fahrenheit.
    Set<double>(Sel("About", "Temperature"), -40.5);
    Set<double>(Sel("About", "Battery"), 13.85);
    Set<wxString>(Sel("Settings/Network", "MAC address"), "DD:DD:DD:DD:DD:DD");
    // "Automatic" is longer than "Manual", and "Disabled", for SNMP below, is longer than
    // "Enabled".
    Set<bool>(Sel("Settings/Network", "Auto-IP"), true);
    Set<wxString>(Sel("Settings/Network", "IP address"), "255.255.255.255");
    Set<wxString>(Sel("Settings/Network", "Subnet mask"), "255.255.255.255");
    Set<wxString>(Sel("Settings/Network", "Gateway"), "255.255.255.255");
    Set<bool>(Sel("Settings/Network", "SNMP"), false);
    Set<int32_t>(Sel("Settings/Audio Sync", "Current src"), 3);
    // The new texts need other widths, so the layout is renewed before anything is measured.
    page->GetParent()->Layout();
    guitest::Pump();

    wxWindow* modelLabel = nullptr;
    // The page has no member for this label, so it is found by its text among the page's direct
    // children.
    for (wxWindow* child : page->GetChildren())
        if (child->GetLabel() == "Model:")
            modelLabel = child;
    ASSERT_NE(modelLabel, nullptr);
    const wxFont labels = modelLabel->GetFont();
    const std::pair<const char*, wxWindow*> values[] = {
        {"model", page->m_model},        {"firmware", page->m_firmware},
        {"device id", page->m_deviceId}, {"temperature", page->m_temperature},
        {"battery", page->m_battery},    {"MAC", page->m_mac},
        {"IP config", page->m_ipConfig}, {"IP address", page->m_ipAddress},
        {"mask", page->m_subnetMask},    {"gateway", page->m_gateway},
        {"SNMP", page->m_snmp},          {"source", page->m_currentSource}};
    for (const auto& [what, w] : values) {
        SCOPED_TRACE(what);
        // An empty text would fit any width, so the checks below count only when there is one.
        EXPECT_FALSE(w->GetLabel().empty());
        EXPECT_EQ(w->GetFont().GetPixelSize().y, labels.GetPixelSize().y);
        EXPECT_EQ(w->GetFont().GetWeight(), labels.GetWeight());
        // An empty string means that no fault was found. The width is compared once more below,
        // against the extent of the text in the control's own font.
        EXPECT_EQ(layoutcheck::TextFault(w), "");
        EXPECT_GE(w->GetSize().x, w->GetTextExtent(w->GetLabel()).x);
    }
    EXPECT_EQ(layoutcheck::Faults(page), std::vector<std::string>{});

    // Cancel closes the dialog at once; only its recorded title and size matter here.
    guitest::ModalAnswers answers(wxID_CANCEL);
    wxCommandEvent click(wxEVT_BUTTON, page->m_editButton->GetId());
    click.SetEventObject(page->m_editButton);
    page->m_editButton->GetEventHandler()->ProcessEvent(click);
    ASSERT_EQ(answers.Dialogs().size(), 1u);
    EXPECT_EQ(answers.Dialogs()[0].title, "Device network settings");
    EXPECT_GE(answers.Dialogs()[0].size.x, TitleBarWidth("Device network settings"));
}

}  // namespace
