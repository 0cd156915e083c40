// The network settings dialog on an object tree: the address checks behind
// the fields' colours, filling from the tree and the fields' enabling.
#include "tests/gui/settings/settings_fixture.h"

#include <wx/checkbox.h>
#include <wx/collpane.h>
#include <wx/spinctrl.h>
#include <wx/textctrl.h>
#include <wx/valtext.h>

#include "gui/settings/netsettingsdialog.h"
#include "widgets/resprov.h"

namespace {

// Checks the address rules twice: first as plain functions on text, then through the colours,
// marks and enabled states that a network settings dialog derives from them. The dialog tests
// share a fixture that writes one device's network settings into the object tree, builds the
// dialog for that device and fills it from the tree. From there each test changes fields or check
// boxes, sends the events a user's action would cause, and reads the result back from the
// controls. Values pass from tree to dialog only; nothing here applies them back. The last test
// compares captured pictures with the pane closed and open.
TEST(AddressChecksTest, Table)
{
    struct Case {
        const char* text;
        bool unicast, host, netmask;
    };
    // host: judged with the mask 255.255.255.0.
    const Case cases[] = {
        {"192.168.1.10", true, true, false},
        {"192.168.1.255", true, false, false},  // the subnet's broadcast
        {"192.168.1.0", true, true, false},     // a host part of zeros is allowed
        {"0.0.0.0", false, false, false},
        {"255.255.255.255", false, false, false},
        {"224.0.0.1", false, false, false},
        {"239.255.255.250", false, false, false},
        {"240.0.0.1", true, true, false},
        {"127.0.0.1", false, false, false},
        {"127.0.0.2", true, true, false},
        {"255.255.255.0", true, true, true},
        {"255.255.255.252", true, true, true},
        {"128.0.0.0", true, true, true},
        {"255.255.255.254", true, true, true},
        {"255.0.255.0", true, true, false},
        {"1.2.3", false, false, false},
        {"1.2.3.4.5", false, false, false},
        {"1.2.3.256", false, false, false},
        {"", false, false, false},
        {"....", false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(IsValidUnicastAddress(c.text), c.unicast);
        EXPECT_EQ(IsValidHostAddress(c.text, "255.255.255.0"), c.host);
        EXPECT_EQ(IsValidNetmask(c.text), c.netmask);
    }
    // Without a mask that parses the broadcast test is skipped.
    EXPECT_TRUE(IsValidHostAddress("192.168.1.255", ""));
    EXPECT_TRUE(IsValidHostAddress("192.168.1.255", "1.2.3"));

    // The first number lands in the highest byte: 192, 168, 1, 2 are C0, A8, 01, 02.
    EXPECT_EQ(ParseAddressOrThrow("192.168.1.2"), 0xC0A80102u);
    // Unlike the checks above, which answer false for bad text, this parser throws, so a caller
    // must catch or check first.
    EXPECT_THROW(ParseAddressOrThrow("1.2.3"), AddressParseError);
    EXPECT_THROW(ParseAddressOrThrow(""), AddressParseError);
}

class NetDialogTest : public settingstest::SettingsTreeTest {
protected:
    void SetUp() override
    {
        SettingsTreeTest::SetUp();
        // The name must match the one in the paths below, or the dialog would be filled from a
        // different element than the one set here.
        device = AddAndSelect(1, "DEV1");
        auto net = [this](const char* p) {
            return gum::Path("/Global/Project/Devices/DEV1/Settings/Network", p);
        };
        // The tree has to hold these values before the dialog is filled. All four addresses are
        // valid and differ from each other, so every field starts green and a test sees only the
        // effect of its own change.
        Set<bool>(net("Auto-IP"), false);
        Set<wxString>(net("IP address"), "192.168.1.20");
        Set<wxString>(net("Subnet mask"), "255.255.255.0");
        Set<wxString>(net("Gateway"), "192.168.1.1");
        Set<int32_t>(net("P2P RX port"), 50002);
        Set<bool>(net("SNMP"), true);
        Set<wxString>(net("SNMP host"), "192.168.1.5");
        dialog = new NetSettingsDialog(frame, device);
        // wxWidgets runs this when a dialog is shown; most tests never show it, so the fill is
        // requested directly.
        dialog->TransferDataToWindow();
    }
    void TearDown() override
    {
        // wxWidgets may put off deleting a top-level window until events are handled, so pumping
        // comes before the base class takes its part down.
        dialog->Destroy();
        guitest::Pump();
        SettingsTreeTest::TearDown();
    }
    // Green and RedField compare with two separate colours and are not opposites: a field with
    // some other background fails both.
    static bool Green(wxTextCtrl* field) { return field->GetBackgroundColour() == ResProv::GetColour(30); }
    static bool RedField(wxTextCtrl* field) { return field->GetBackgroundColour() == ResProv::GetColour(14); }

    gum::Path device;
    NetSettingsDialog* dialog = nullptr;
};

TEST_F(NetDialogTest, FillsFromTheTree)
{
    EXPECT_EQ(dialog->GetTitle(), "Device network settings");
    EXPECT_FALSE(dialog->m_autoIp->GetValue());
    EXPECT_EQ(dialog->m_ipAddress->GetValue(), "192.168.1.20");
    EXPECT_EQ(dialog->m_subnetMask->GetValue(), "255.255.255.0");
    EXPECT_EQ(dialog->m_gateway->GetValue(), "192.168.1.1");
    // The port is filled even though the advanced pane is still collapsed.
    EXPECT_EQ(dialog->m_port->GetValue(), 50002);
    EXPECT_TRUE(dialog->m_snmp->GetValue());
    EXPECT_EQ(dialog->m_snmpHost->GetValue(), "192.168.1.5");
    EXPECT_TRUE(dialog->m_ipAddress->IsEnabled());
    EXPECT_TRUE(dialog->m_snmpHost->IsEnabled());
    EXPECT_TRUE(dialog->m_advanced->IsCollapsed());
    for (wxTextCtrl* f : {dialog->m_ipAddress, dialog->m_subnetMask, dialog->m_gateway, dialog->m_snmpHost})
        EXPECT_TRUE(Green(f)) << f->GetValue();
}

TEST_F(NetDialogTest, FieldColoursFollowTheTexts)
{
    struct Case {
        const char* what;
        const char *ip, *mask, *gateway, *host;
        bool ipOk, maskOk, gatewayOk, hostOk;
    };
    const Case cases[] = {
        {"valid", "192.168.1.20", "255.255.255.0", "192.168.1.1", "192.168.1.5", true, true, true, true},
        {"subnet broadcast", "192.168.1.255", "255.255.255.0", "192.168.1.1", "192.168.1.5", false, true,
         true, true},
        {"host part zero", "192.168.1.0", "255.255.255.0", "192.168.1.1", "192.168.1.5", true, true, true,
         true},
        // Judged with the mask given, even a bad one.
        {"mask with a gap", "10.255.1.255", "255.0.255.0", "10.0.1.1", "10.0.0.5", false, false, true, true},
        {"mask zero", "10.0.0.255", "0.0.0.0", "10.0.0.1", "10.0.0.5", true, false, true, true},
        {"mask empty", "192.168.1.255", "", "192.168.1.1", "192.168.1.5", true, false, true, true},
        {"loopback", "127.0.0.1", "255.255.255.0", "127.0.0.1", "127.0.0.1", false, true, false, false},
        {"other loopback", "127.0.0.2", "255.255.255.0", "127.0.0.3", "127.0.0.4", true, true, true, true},
        {"ip equals gateway", "10.0.0.7", "255.255.255.0", "10.0.0.7", "10.0.0.5", false, true, false, true},
        {"host equals ip", "10.0.0.7", "255.255.255.0", "10.0.0.1", "10.0.0.7", false, true, true, false},
        {"all three equal", "10.0.0.7", "255.255.255.0", "10.0.0.7", "10.0.0.7", false, true, false, false},
        {"two dots", "1.2.3", "1.2.3", "1.2.3", "1.2.3", false, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // ChangeValue sends no event, so the first three texts go in silently. SetValue has to
        // come last: its event makes the dialog judge all four new texts together, and it is
        // needed even in rows where the host text stays the same.
        dialog->m_ipAddress->ChangeValue(c.ip);
        dialog->m_subnetMask->ChangeValue(c.mask);
        dialog->m_gateway->ChangeValue(c.gateway);
        dialog->m_snmpHost->SetValue(c.host);  // one text event, as typing sends
        guitest::Pump();
        const std::pair<wxTextCtrl*, bool> fields[] = {{dialog->m_ipAddress, c.ipOk},
                                                       {dialog->m_subnetMask, c.maskOk},
                                                       {dialog->m_gateway, c.gatewayOk},
                                                       {dialog->m_snmpHost, c.hostOk}};
        for (const auto& [field, ok] : fields) {
            // Both colours are tested so that a field left unpainted fails, whichever result is
            // expected.
            EXPECT_EQ(Green(field), ok) << field->GetValue();
            EXPECT_EQ(RedField(field), !ok) << field->GetValue();
        }
        // The marks are the dialog's own record of each verdict; they must agree with the painted
        // colours.
        const NetSettingsDialog::Marks& m = dialog->GetMarks();
        EXPECT_EQ(m.ip, c.ipOk);
        EXPECT_EQ(m.mask, c.maskOk);
        EXPECT_EQ(m.gateway, c.gatewayOk);
        EXPECT_EQ(m.host, c.hostOk);
    }
}

TEST_F(NetDialogTest, CheckBoxesEnableTheirFields)
{
    // Setting a wxCheckBox from code sends no event, so the click is completed by hand. The
    // handler runs inside ProcessEvent, and the enabling can be checked right after the call.
    auto click = [](wxCheckBox* box, bool on) {
        box->SetValue(on);
        wxCommandEvent e(wxEVT_CHECKBOX, box->GetId());
        e.SetEventObject(box);
        e.SetInt(on);
        box->GetEventHandler()->ProcessEvent(e);
    };
    click(dialog->m_autoIp, true);
    for (wxTextCtrl* f : {dialog->m_ipAddress, dialog->m_subnetMask, dialog->m_gateway})
        EXPECT_FALSE(f->IsEnabled());
    // The SNMP host depends on its own check box, not on Auto-IP.
    EXPECT_TRUE(dialog->m_snmpHost->IsEnabled());
    EXPECT_TRUE(dialog->IsEnabled());
    // Disabled fields are coloured too.
    dialog->m_ipAddress->SetValue("1.2.3");
    EXPECT_TRUE(RedField(dialog->m_ipAddress));
    click(dialog->m_autoIp, false);
    for (wxTextCtrl* f : {dialog->m_ipAddress, dialog->m_subnetMask, dialog->m_gateway})
        EXPECT_TRUE(f->IsEnabled());

    click(dialog->m_snmp, false);
    EXPECT_FALSE(dialog->m_snmpHost->IsEnabled());
    EXPECT_TRUE(dialog->m_ipAddress->IsEnabled());
    click(dialog->m_snmp, true);
    EXPECT_TRUE(dialog->m_snmpHost->IsEnabled());

    // Only digits and dots can be typed.
    auto* validator = dynamic_cast<wxTextValidator*>(dialog->m_gateway->GetValidator());
    ASSERT_NE(validator, nullptr);
    // IsValid returns an error text, so an empty string means the characters are accepted.
    EXPECT_TRUE(validator->IsValid("10.0.0.1").empty());
    EXPECT_FALSE(validator->IsValid("10.0.0.a").empty());

    // Filled from a tree with Auto-IP on: the address fields start disabled.
    Set<bool>(gum::Path("/Global/Project/Devices/DEV1/Settings/Network", "Auto-IP"), true);
    // Both boxes stand the other way after the clicks above, and no click follows here, so the
    // disabling must come from the fill itself.
    Set<bool>(gum::Path("/Global/Project/Devices/DEV1/Settings/Network", "SNMP"), false);
    dialog->TransferDataToWindow();
    EXPECT_FALSE(dialog->m_ipAddress->IsEnabled());
    EXPECT_FALSE(dialog->m_snmpHost->IsEnabled());
}

TEST_F(NetDialogTest, Screenshots)
{
    dialog->CentreOnScreen();
    dialog->Show();
    guitest::Pump();
    wxImage shot = guitest::Capture(dialog);
    ASSERT_TRUE(shot.IsOk());
    EXPECT_TRUE(guitest::MatchesShot(shot, "network-dialog"));
    // Kept as the baseline for the size checks made after the pane is opened.
    const wxSize collapsed = dialog->GetSize();
    // "Apply" and "Cancel" stand on one line.
    wxWindow* apply = wxWindow::FindWindowById(wxID_OK, dialog);
    wxWindow* cancel = wxWindow::FindWindowById(wxID_CANCEL, dialog);
    ASSERT_TRUE(apply && cancel);
    EXPECT_EQ(apply->GetScreenRect().GetTop(), cancel->GetScreenRect().GetTop());
    EXPECT_EQ(apply->GetScreenRect().GetBottom(), cancel->GetScreenRect().GetBottom());

    dialog->m_advanced->Expand();
    // Expanding the pane from code sends no event either, so it is sent by hand for the dialog to
    // react; the false argument means "not collapsed".
    wxCollapsiblePaneEvent event(dialog->m_advanced, dialog->m_advanced->GetId(), false);
    dialog->m_advanced->GetEventHandler()->ProcessEvent(event);
    dialog->m_ipAddress->SetValue("192.168.1.255");  // the subnet's broadcast: red
    dialog->m_snmpHost->SetValue("127.0.0.1");       // red
    guitest::Pump();
    EXPECT_GT(dialog->GetSize().GetHeight(), collapsed.GetHeight());
    // Opened, the dialog keeps the width its title needs.
    EXPECT_GE(dialog->GetSize().GetWidth(), collapsed.GetWidth());
    // IsShownOnScreen also requires every parent to be shown, so it holds only if the pane around
    // the port field is really open.
    EXPECT_TRUE(dialog->m_port->IsShownOnScreen());
    shot = guitest::Capture(dialog);
    ASSERT_TRUE(shot.IsOk());
    EXPECT_TRUE(guitest::MatchesShot(shot, "network-dialog-advanced"));
    dialog->Hide();
}

}  // namespace
