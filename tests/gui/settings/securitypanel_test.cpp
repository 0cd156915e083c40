// The Security page against simulated amplifiers on loopback: which parts
// it shows and enables for the selected amplifier, and the owner-password
// gate in front of the two editors.
#include <wx/textctrl.h>

#include "gumctrl/boundcontrols.h"
#include "gumctrl/boundmeters.h"
#include "gumctrl/securitymatrix.h"
#include "support/layoutcheck.h"
#include "tests/gui/settings/security_fixture.h"
#include "widgets/button.h"
#include "widgets/textrule.h"
#include "widgets/titlefit.h"

namespace {

using namespace securitytest;

class SecurityPageTest : public SecurityTest {
protected:
    wxSize FrameSize() const override { return wxSize(1000, 620); }

    void Shot(const std::string& name)
    {
        panel->Layout();
        page->Layout();
        guitest::Pump();
        const wxImage shot = guitest::Capture(page);
        EXPECT_TRUE(guitest::MatchesShot(shot, name));
    }
};

TEST_F(SecurityPageTest, EditButtonsFollowFirmwareAndOnline)
{
    MakePage();
    struct Case {
        const char* firmware;
        uint32_t arm;         // what the amplifier reports
        const char* armText;  // or a text of the tree's own, on a device without a link
        bool enabled;
    };
    const Case cases[] = {
        {"1.4.255.255", kArm14, nullptr, false},
        {"1.5.0.0", kArm15, nullptr, true},
        {"1.5", 0, "1.5", false},
    };
    uint64_t id = 0x5EC0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.firmware);
        if (c.armText) {
            ASSERT_TRUE(AddDevice(1, "5EC15").Size());
            SelectName("5EC15");
            Set<bool>(Sel("About", "Online"), true);
            Set<wxString>(Sel("About/Version", "ARM"), c.armText);
        } else {
            ASSERT_TRUE(Start(++id, 1, c.arm));
            wxString arm;
            ASSERT_TRUE(Get(Sel("About/Version", "ARM"), arm));
            EXPECT_EQ(arm, c.firmware);
        }
        EXPECT_EQ(page->m_deviceEdit->IsEnabled(), c.enabled);
        EXPECT_EQ(page->m_presetEdit->IsEnabled(), c.enabled);
        EXPECT_TRUE(page->m_deviceEdit->IsShown());
        EXPECT_TRUE(page->m_frontLock->IsShown());
    }

    // The amplifier going silent while the page is shown disables both at
    // once.
    Select(0x5EC2);
    ASSERT_TRUE(page->m_deviceEdit->IsEnabled());
    ASSERT_TRUE(TakeOffline(amps[1]));
    EXPECT_FALSE(page->m_deviceEdit->IsEnabled());
    EXPECT_FALSE(page->m_presetEdit->IsEnabled());
}

TEST_F(SecurityPageTest, ShowsOwnersAndLocksOfTheSelectedAmplifier)
{
    MakePage();
    // The amplifier's own locks: front panel locked, network read-only,
    // sync sources hidden; in the preset input A read-only and output 1
    // hidden.
    ampsim::Config c = Amp(0x4848, 1);
    c.firmware[0] = kArm15;
    IComm::DeviceAccessFlags device;
    device.flags = IComm::kAccessFrontLocked | IComm::kAccessAllowMute | IComm::kAccessAllowRecall |
                   IComm::kAccessNetworkWrite | IComm::kAccessSourcesRead | IComm::kAccessSourcesWrite;
    device.modify[0] = device.erase[0] = 0xFFFF;
    c.deviceAccess = IComm::EncodeDeviceAccess(device);
    IComm::PresetAccessWords preset{};
    preset[0] = 0xAAAAAAAAAAAAAAAAull;
    preset[4] = ~0ull;
    c.presetAccess = IComm::EncodePresetAccess(preset);
    auto amp = Start(c);
    ASSERT_TRUE(amp);
    ASSERT_TRUE(AmpText(amp, kPropOwner, u"Stage Crew", Sel("Security", "Owner")));
    ASSERT_TRUE(AmpText(amp, kPropPresetOwner, u"FOH", Sel("Presets/Current", "Owner")));
    ASSERT_TRUE(WaitFor([&] { return page->m_sourcesLock->state == 2; }));

    EXPECT_EQ(page->m_deviceOwner->GetLabel(), "Stage Crew");
    EXPECT_EQ(page->m_presetOwner->GetLabel(), "FOH");
    EXPECT_EQ(page->m_frontLock->state, 2);
    EXPECT_EQ(page->m_networkLock->state, 1);
    EXPECT_EQ(page->m_sourcesLock->state, 2);
    // Display only: a click changes nothing.
    for (Padlock* lock :
         {static_cast<Padlock*>(page->m_frontLock), static_cast<Padlock*>(page->m_networkLock)})
        EXPECT_TRUE(lock->IsReadOnly());
    guitest::Click(page->m_networkLock, wxPoint(5, 5));
    uint32_t write = 0;
    ASSERT_TRUE(writer->GetElementWriteLevel(Sel("Settings/Network").Resolved(), write));
    EXPECT_EQ(write, 3u);
    EXPECT_TRUE(page->m_matrix->IsReadOnly());
    Shot("security-k2-48");
}

TEST_F(SecurityPageTest, OwnersReadInTheLabelsFontAndFitTheLongestName)
{
    MakePage();
    ampsim::Config c = Amp(0x0A0A, 1);
    c.firmware[0] = kArm15;
    auto amp = Start(c);
    ASSERT_TRUE(amp);
    // Owners of the greatest length, of wide letters.
    ASSERT_TRUE(AmpText(amp, kPropOwner, u"WWWWWWWWWWWWWWWW", Sel("Security", "Owner")));
    ASSERT_TRUE(AmpText(amp, kPropPresetOwner, u"MMMMMMMMMMMMMMMM", Sel("Presets/Current", "Owner")));
    page->Layout();
    guitest::Pump();

    std::vector<wxWindow*> labels;
    for (wxWindow* child : page->GetChildren())
        if (child->GetLabel() == "Owner:")
            labels.push_back(child);
    ASSERT_EQ(labels.size(), 2u);
    const wxFont font = labels[0]->GetFont();
    const wxString characters = wxString::FromUTF8(kLabelCharacters);
    for (wxWindow* owner :
         {static_cast<wxWindow*>(page->m_deviceOwner), static_cast<wxWindow*>(page->m_presetOwner)}) {
        SCOPED_TRACE(owner->GetLabel().utf8_string());
        EXPECT_EQ(owner->GetFont().GetPixelSize().y, font.GetPixelSize().y);
        EXPECT_EQ(owner->GetFont().GetWeight(), font.GetWeight());
        EXPECT_EQ(layoutcheck::TextFault(owner), "");
        // Any name an owner field takes fits: as long as it may be, of
        // any one character.
        for (wxUniChar ch : characters) {
            const wxString name(ch, std::size_t(kOwnerMaxLength));
            EXPECT_GE(owner->GetSize().x, owner->GetTextExtent(name).x) << name;
        }
    }
    EXPECT_EQ(layoutcheck::Faults(page), std::vector<std::string>{});
    Shot("security-owners");
}

TEST_F(SecurityPageTest, ModelAndVirtualDevicesHideWhatTheyDoNotHave)
{
    MakePage();
    // "Sorvani-M²": no front panel lock to show, the rest stays.
    ASSERT_TRUE(Start(0x3232, 2));
    EXPECT_FALSE(page->m_frontLock->IsShown());
    EXPECT_FALSE(page->m_networkLock->IsShown());
    EXPECT_FALSE(page->m_sourcesLock->IsShown());
    EXPECT_TRUE(page->m_deviceOwner->IsShown());
    EXPECT_TRUE(page->m_deviceEdit->IsShown());
    EXPECT_TRUE(page->m_deviceEdit->IsEnabled());
    Shot("security-m2");

    // A virtual device: no device box; the preset "Edit" follows "Online".
    ASSERT_TRUE(AddDevice(0, "VIRTUAL1").Size());
    SelectName("VIRTUAL1");
    Set<bool>(Sel("About", "Virtual device"), true);
    EXPECT_FALSE(page->m_deviceEdit->IsShown());
    EXPECT_FALSE(page->m_deviceOwner->IsShown());
    EXPECT_FALSE(page->m_frontLock->IsShown());
    EXPECT_TRUE(page->m_presetEdit->IsShown());
    EXPECT_FALSE(page->m_presetEdit->IsEnabled());
    Set<bool>(Sel("About", "Online"), true);
    EXPECT_TRUE(page->m_presetEdit->IsEnabled());
    EXPECT_FALSE(page->m_deviceEdit->IsEnabled());
    EXPECT_EQ(page->m_matrix->GetInputCount(), 2);
    Shot("security-virtual");
}

// What one press of "Edit" led to.
struct EditOutcome {
    bool editorOpened = false;
    wxString entryTitle;
    wxString editorTitle;
};

TEST_F(SecurityPageTest, OwnerPasswordGatesTheEditors)
{
    MakePage();
    auto amp = Start(0x6A7E, 1);
    ASSERT_TRUE(amp);
    TriggerCounter triggers;

    struct Case {
        const char* name;
        std::u16string stored;
        bool unreadable;
        wxString typed;
        bool ok;  // OK (else Cancel) in the entry
        bool opens;
        bool bell;
    };
    const Case cases[] = {
        {"equal", u"Stage 42", false, "Stage 42", true, true, false},
        {"case differs", u"Stage 42", false, "stage 42", true, false, true},
        {"shorter", u"Stage 42", false, "Stage 4", true, false, true},
        {"both empty", u"", false, "", true, true, false},
        {"unreadable with an empty entry", u"", true, "", true, false, true},
        {"cancel", u"Stage 42", false, "Stage 42", false, false, false},
    };
    for (bool device : {true, false}) {
        const gum::Path stored = device ? Sel("Security", "Password") : Sel("Presets/Current", "Password");
        Button* edit = device ? page->m_deviceEdit : page->m_presetEdit;
        ASSERT_TRUE(edit->IsEnabled());
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(device ? "device: " : "preset: ") + c.name);
            ASSERT_TRUE(AmpText(amp, device ? kPropPassword : kPropPresetPassword, c.stored, stored));
            PropertyLevel(stored, false, c.unreadable ? 6 : 0);
            const int bellsBefore = bells;
            const int triggersBefore = triggers.count;
            EditOutcome outcome;
            {
                guitest::ModalAnswers answers;
                answers.OnDialog([&](wxDialog* d) -> int {
                    if (auto* entry = dynamic_cast<PasswordEntry*>(d)) {
                        outcome.entryTitle = d->GetTitle();
                        EXPECT_TRUE(entry->m_password->GetWindowStyle() & wxTE_PASSWORD);
                        EXPECT_TRUE(entry->m_password->IsEmpty());
                        Type(d, c.typed);
                        return c.ok ? wxID_OK : wxID_CANCEL;
                    }
                    EXPECT_TRUE(device ? dynamic_cast<DeviceSecurityEditor*>(d) != nullptr
                                       : dynamic_cast<PresetSecurityEditor*>(d) != nullptr);
                    outcome.editorOpened = true;
                    outcome.editorTitle = d->GetTitle();
                    return int(wxID_OK);
                });
                Press(edit);
            }
            EXPECT_EQ(outcome.editorOpened, c.opens);
            EXPECT_EQ(bells - bellsBefore, c.bell ? 1 : 0);
            if (c.opens) {
                EXPECT_EQ(outcome.editorTitle, outcome.entryTitle);
            }
            // Closing the preset editor always refreshes the ganging pane;
            // the device editor never does.
            EXPECT_EQ(triggers.count - triggersBefore, c.opens && !device ? 1 : 0);
        }
        PropertyLevel(stored, false, 0);
    }
}

TEST_F(SecurityPageTest, EntryTitlesNameTheDeviceAndThePreset)
{
    MakePage();
    auto amp = Start(0x7171, 1);
    ASSERT_TRUE(amp);
    ASSERT_TRUE(AmpPasswords(amp, u"", u""));
    // The amplifier holds the label: a label set in the tree alone may be
    // overwritten by the amplifier's report of its own.
    ASSERT_TRUE(AmpText(amp, 0x0002, u"Main Left", Sel("About", "Label")));
    Set<wxString>(Sel("Presets", "Current preset backupname"), "Show 2");

    // The title of the password entry the button opens; the entry is as
    // wide as its title needs.
    auto titles = [&](Button* edit) {
        guitest::ModalAnswers answers(wxID_CANCEL);
        Press(edit);
        if (answers.Dialogs().empty())
            return wxString();
        const auto& seen = answers.Dialogs()[0];
        EXPECT_GE(seen.size.x, TitleBarWidth(seen.title)) << seen.title;
        return seen.title;
    };
    EXPECT_EQ(titles(page->m_deviceEdit), "Device security - Main Left");
    ASSERT_TRUE(AmpText(amp, 0x0002, u"Stage Left Wing", Sel("About", "Label")));
    EXPECT_EQ(titles(page->m_deviceEdit), "Device security - Stage Left Wing");
    EXPECT_EQ(titles(page->m_presetEdit), "Preset security - Show 2");
    // Names that cannot be read.
    PropertyLevel(Sel("About", "Label"), false, 6);
    PropertyLevel(Sel("Presets", "Current preset backupname"), false, 6);
    EXPECT_EQ(titles(page->m_deviceEdit), "Device security - No name");
    EXPECT_EQ(titles(page->m_presetEdit), "Preset security - Current");
    // Names that are empty or blank read the same: no title ends in a dash.
    PropertyLevel(Sel("About", "Label"), false, 0);
    PropertyLevel(Sel("Presets", "Current preset backupname"), false, 0);
    for (const char16_t* blank : {u"", u"  "}) {
        // Held by the amplifier, as above: a label set in the tree alone can
        // be put back by a report of the old label still on its way.
        ASSERT_TRUE(AmpText(amp, 0x0002, blank, Sel("About", "Label")));
        Set<wxString>(Sel("Presets", "Current preset backupname"),
                      wxString(std::u16string(blank).size(), ' '));
        EXPECT_EQ(titles(page->m_deviceEdit), "Device security - No name");
        EXPECT_EQ(titles(page->m_presetEdit), "Preset security - Current");
    }
    EXPECT_EQ(bells, 0);
}

TEST_F(SecurityPageTest, PasswordEntryScreenshot)
{
    PasswordEntry entry(frame, "Device security - Main Left", "Enter device's owner password:");
    entry.m_password->ChangeValue("Stage 42");
    entry.Show();
    guitest::Pump();
    EXPECT_TRUE(guitest::MatchesShot(guitest::Capture(&entry), "security-password-entry",
                                     guitest::kFocusDependentShot));
    entry.Hide();
}

}  // namespace
