// The Settings page and the network settings dialog against simulated
// amplifiers on loopback: what "Now" and "Apply" make the amplifier receive.
// The amplifiers listen on 127.0.0.3 (127.0.0.1, the program's own address
// here, is no address the dialog accepts for an amplifier).
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/spinctrl.h>
#include <wx/textctrl.h>

#include "protocol/requests.h"
#include "gui/settings/netsettingsdialog.h"
#include "gui/settings/settingspanel.h"
#include "tests/gui/gui_test_util.h"
#include "tests/gui/logcapture.h"
#include "gum/guarded.h"
#include "gum/tree.h"
#include "support/loopback.h"
#include "gumctrl/boundcontrols.h"
#include "widgets/button.h"
#include "widgets/statictext.h"

namespace {

// Runs the Settings page and its network dialog against one simulated amplifier and checks the raw
// requests it got as well as the values it stored from them. Start() comes first in a test: it
// connects and selects the amplifier, waits until its network settings are in the tree and empties
// the request list. Edits are then made in a dialog from OpenDialog() and sent with Apply().
// Requests reach the amplifier later than the click, so ReceivedBeforeNow() presses "Now" and uses
// the date request as the end mark before a test looks at what arrived.
constexpr uint64_t kId = 0x5E77;
constexpr uint32_t kCmdSetNetwork = 0x01000003;

// Names the amplifier by its id, not by the selection, so the path stays right whatever device the
// page shows.
gum::Path Net(const char* property)
{
    return IComm::Listener::DevicePath(kId) + gum::Path("Settings/Network", property);
}

class SettingsLoopbackTest : public guitest::LoopbackTest {
protected:
    wxSize FrameSize() const override { return wxSize(1000, 640); }

    void SetUp() override
    {
        LoopbackTest::SetUp();
        page = new SettingsPanel(panel);
        // A fixed clock makes the date that "Now" sends predictable: 24 December 2024, 13:05:09.
        // It has to be set before a test presses the button.
        page->SetClock([] { return wxDateTime(24, wxDateTime::Dec, 2024, 13, 5, 9); });
        FillPanel(page);
    }

    void TearDown() override
    {
        amp.reset();  // before the simulator that runs it
        LoopbackTest::TearDown();
    }

    // An amplifier of a K² 48 on 127.0.0.3, selected, with its network
    // settings in the tree.
    void Start(uint16_t port = 0, bool autoIp = false)
    {
        ampsim::Config c = Amp(kId, 1);
        c.bindAddress = "127.0.0.3";
        c.commandPort = port;
        c.autoIp = autoIp;
        amp = AddAmplifier(c);
        ASSERT_NE(amp, nullptr);
        Select(kId);
        wxString mask, gateway;
        // The settings arrive over the link some time after the connection. A dialog opened
        // earlier would take its starting values from a tree that is not filled yet. When the wait
        // fails, the last mask and gateway read are printed.
        ASSERT_TRUE(WaitFor([&] {
            return Get(Net("Subnet mask"), mask) && mask == "255.255.255.0" && Get(Net("Gateway"), gateway) &&
                   gateway == "127.0.0.1";
        })) << mask
            << " " << gateway;
        wxString ip;
        ASSERT_TRUE(Get(Net("IP address"), ip));
        ASSERT_EQ(ip, "127.0.0.3");
        // Forgets what connecting made the amplifier receive, so that the tests can expect an
        // empty list when the page and the dialog sent nothing.
        amp->ClearRequests();
    }

    // The dialog is shown without a modal loop, so the test can go on to edit its fields and press
    // its buttons. The caller ends it with Destroy().
    NetSettingsDialog* OpenDialog()
    {
        auto* dialog = new NetSettingsDialog(frame, IComm::Listener::DevicePath(kId));
        dialog->Show();
        guitest::Pump();
        return dialog;
    }
    // Presses "Apply" as the user would; true when the dialog closed.
    static bool Apply(NetSettingsDialog* dialog)
    {
        // The click is handled before ProcessEvent() returns, so the dialog's visibility right
        // after it tells whether the input was taken or refused. It says nothing yet about the
        // amplifier's own answer, which comes later over the link.
        wxCommandEvent click(wxEVT_BUTTON, wxID_OK);
        click.SetEventObject(dialog->FindWindow(wxID_OK));
        dialog->FindWindow(wxID_OK)->GetEventHandler()->ProcessEvent(click);
        guitest::Pump();
        return !dialog->IsShown();
    }
    // SetValue() on a check box raises no event, so the event is sent by hand. It carries the new
    // state as its integer, which is what a handler asking IsChecked() reads.
    static void Click(wxCheckBox* box, bool on)
    {
        box->SetValue(on);
        wxCommandEvent e(wxEVT_CHECKBOX, box->GetId());
        e.SetEventObject(box);
        e.SetInt(on);
        box->GetEventHandler()->ProcessEvent(e);
    }

    // "Now", then everything the amplifier received before the date: the
    // device's queue is first in, first out, so whatever "Apply" queued
    // has arrived once the date has.
    std::vector<ampsim::ReceivedRequest> ReceivedBeforeNow()
    {
        wxCommandEvent click(wxEVT_BUTTON, page->m_nowButton->GetId());
        click.SetEventObject(page->m_nowButton);
        page->m_nowButton->GetEventHandler()->ProcessEvent(click);
        return ReceivedBeforeDate(*amp);
    }
    // Keeps the order of arrival. The tests use the size of the result: 0 means the request was
    // not sent, 1 that it was sent exactly once.
    static std::vector<ampsim::ReceivedRequest> OfCode(const std::vector<ampsim::ReceivedRequest>& all,
                                                       uint32_t code)
    {
        std::vector<ampsim::ReceivedRequest> out;
        for (const auto& r : all)
            if (r.code == code)
                out.push_back(r);
        return out;
    }
    // What the amplifier took as its SNMP flag and host, from its catalogue
    // and property store.
    void ExpectSnmp(bool enabled, uint32_t host)
    {
        const auto hosts = amp->Catalogue().snmpHosts;
        ASSERT_EQ(hosts.size(), 1u);
        EXPECT_EQ(hosts[0], host);
        // 99 is neither of the two valid flags, so a read that leaves the variable alone cannot
        // pass for "off" or "on".
        uint32_t flag = 99;
        EXPECT_TRUE(amp->GetU32(ampsim::kPropSnmp, flag));
        EXPECT_EQ(flag, enabled ? 1u : 0u);
    }

    // Belongs to its parent panel, as child windows do in wxWidgets, so it is not deleted here.
    SettingsPanel* page = nullptr;
    std::shared_ptr<ampsim::Amplifier> amp;
};

// With no "Apply" before it, "Now" must send the date and nothing else, so the list of earlier
// requests is empty.
TEST_F(SettingsLoopbackTest, NowSetsTheAmplifiersClock)
{
    Start();
    const auto before = ReceivedBeforeNow();
    EXPECT_TRUE(before.empty());
    const auto times = amp->Catalogue().dateTimes;
    ASSERT_EQ(times.size(), 1u);
    // The order is day, month, year, hour, minute, second. The month counts from 1 here, while
    // wxDateTime::Dec is 11, so the page has to add one.
    EXPECT_EQ(times[0], (std::array<uint16_t, 6>{24, 12, 2024, 13, 5, 9}));
}

// The SNMP settings go out with an accepted "Apply" even when nothing was edited; the network
// block goes out only when one of its values changed.
TEST_F(SettingsLoopbackTest, ApplyWithoutChangesSendsOnlySnmp)
{
    Start();
    NetSettingsDialog* dialog = OpenDialog();
    EXPECT_TRUE(Apply(dialog));
    const auto received = ReceivedBeforeNow();
    EXPECT_TRUE(OfCode(received, kCmdSetNetwork).empty());
    ExpectSnmp(false, 0);  // the tree's host 0.0.0.0, traps off
    dialog->Destroy();
}

// One edited field is enough to send all five, the other four with the values the tree holds,
// because the request has no form for a single field.
TEST_F(SettingsLoopbackTest, ApplyOfANewPortSendsTheWholeBlock)
{
    Start();
    NetSettingsDialog* dialog = OpenDialog();
    dialog->m_port->SetValue(50123);
    EXPECT_TRUE(Apply(dialog));
    const auto networks = OfCode(ReceivedBeforeNow(), kCmdSetNetwork);
    ASSERT_EQ(networks.size(), 1u);
    // Five fields of four bytes: address at 0, port at 4, Auto-IP at 8, mask at 12, gateway at 16.
    // 50123 is 0xC3CB, so 0xCB comes first, while the addresses keep their written order.
    const std::vector<uint8_t> expected = {127,  0,    0,   3,   // address, first octet first
                                           0xCB, 0xC3, 0,   0,   // port 50123 little-endian, reserved
                                           0,    0,    0,   0,   // Auto-IP off
                                           255,  255,  255, 0,   // mask
                                           127,  0,    0,   1};  // gateway
    EXPECT_EQ(networks[0].args, expected);
    ASSERT_EQ(amp->Catalogue().networks.size(), 1u);
    EXPECT_EQ(amp->Catalogue().networks[0].commandPort, 50123);
    dialog->Destroy();
}

TEST_F(SettingsLoopbackTest, ApplyWithAutoIpSendsTheParsedFields)
{
    Start();
    NetSettingsDialog* dialog = OpenDialog();
    Click(dialog->m_autoIp, true);
    // Auto-IP disables the address fields but does not empty them. SetValue() still works on a
    // disabled field, which lets the test show that texts that parse are sent and that one that
    // does not is replaced.
    EXPECT_FALSE(dialog->m_ipAddress->IsEnabled());
    dialog->m_ipAddress->SetValue("10.1.2.3");
    dialog->m_subnetMask->SetValue("255.255.0.0");
    dialog->m_gateway->SetValue("1.2.3");  // disabled and no address: the tree's gateway
    EXPECT_TRUE(Apply(dialog));
    ReceivedBeforeNow();  // everything queued before has reached the amplifier
    const auto networks = amp->Catalogue().networks;
    ASSERT_EQ(networks.size(), 1u);
    EXPECT_TRUE(networks[0].autoIp);
    EXPECT_EQ(networks[0].address, 0x0A010203u);
    EXPECT_EQ(networks[0].subnetMask, 0xFFFF0000u);
    EXPECT_EQ(networks[0].gateway, 0x7F000001u);
    // The port was not edited, yet the block carries it, so it must be the one the amplifier
    // already uses.
    EXPECT_EQ(networks[0].commandPort, amp->CommandPort());
    // The network request is still found after a second "Now": received requests stay listed until
    // ClearRequests().
    const auto raw = OfCode(ReceivedBeforeNow(), kCmdSetNetwork);
    ASSERT_EQ(raw.size(), 1u);
    // Bytes 8 to 11 are the Auto-IP field, with the 1 in the first of its four bytes.
    EXPECT_EQ(std::vector<uint8_t>(raw[0].args.begin() + 8, raw[0].args.begin() + 12),
              (std::vector<uint8_t>{1, 0, 0, 0}));
    dialog->Destroy();
}

// What the amplifier refuses is told as a status record (the log pane's
// line and the main window's status bar), with the amplifier's reason.
TEST_F(SettingsLoopbackTest, RefusedSettingsAreToldWithTheReason)
{
    Start();
    struct Case {
        const char* what;
        uint32_t code;
        uint32_t deviceStatus;
        std::function<void()> act;
        const char* told;
    };
    // Apply() is expected to succeed in these cases: the dialog closes once the settings are
    // queued, and the refusal comes back only afterwards.
    const auto apply = [&](std::function<void(NetSettingsDialog*)> edit) {
        NetSettingsDialog* dialog = OpenDialog();
        edit(dialog);
        EXPECT_TRUE(Apply(dialog));
        dialog->Destroy();
    };
    // The SNMP case edits nothing, since "Apply" sends the host anyway. The clock case needs no
    // dialog and presses "Now" on the page.
    const Case cases[] = {
        {"a new port", kCmdSetNetwork, IComm::kDeviceAccessDenied,
         [&] { apply([](NetSettingsDialog* d) { d->m_port->SetValue(50123); }); },
         "Network settings not set: Access denied"},
        {"the SNMP host", 0x03000001, IComm::kDeviceSecurityError, [&] { apply([](NetSettingsDialog*) {}); },
         "SNMP host not set: Security error"},
        {"the clock", 0x01000006, IComm::kDeviceBusy,
         [&] {
             wxCommandEvent click(wxEVT_BUTTON, page->m_nowButton->GetId());
             click.SetEventObject(page->m_nowButton);
             page->m_nowButton->GetEventHandler()->ProcessEvent(click);
         },
         "Date and time not set: Busy"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ampsim::Faults faults;
        // Only the request with this code is refused, so the message can be traced to one cause.
        faults.statusByCode[c.code] = c.deviceStatus;
        amp->SetFaults(faults);
        // Made before the action and anew for each case, so it misses no early message and a text
        // from the case before cannot satisfy the check.
        guitest::LogCapture log;
        c.act();
        EXPECT_TRUE(WaitFor([&] {
            // Log messages can be held back until a flush, so each try flushes before it looks.
            wxLog::FlushActive();
            return log.Has(wxLOG_Status, c.told);
        })) << testing::PrintToString(log.Texts());
        amp->SetFaults(ampsim::Faults());
    }
}

TEST_F(SettingsLoopbackTest, ApplyRefusesAndSendsNothing)
{
    Start();
    guitest::ModalAnswers answers(wxID_OK);
    struct Case {
        const char* what;
        std::function<void(NetSettingsDialog*)> edit;
        const char* message;
    };
    const Case cases[] = {
        {"a red new address", [](NetSettingsDialog* d) { d->m_ipAddress->SetValue("127.0.0.1"); },
         "The IP address is not valid.\nNothing has been sent to the device."},
        {"a broadcast address", [](NetSettingsDialog* d) { d->m_ipAddress->SetValue("127.0.0.255"); },
         "The IP address is not valid.\nNothing has been sent to the device."},
        {"a red new mask", [](NetSettingsDialog* d) { d->m_subnetMask->SetValue("255.0.255.0"); },
         "The subnet mask is not valid.\nNothing has been sent to the device."},
        {"an address that does not parse", [](NetSettingsDialog* d) { d->m_gateway->SetValue("1.2.3"); },
         "The network settings could not be sent.\nNothing has been sent to the device."},
        {"an enabled host that does not parse",
         [](NetSettingsDialog* d) {
             // The box has to be ticked first: with SNMP off, an empty host is replaced by the
             // tree's instead of being refused.
             Click(d->m_snmp, true);
             d->m_snmpHost->SetValue("");
         },
         "The network settings could not be sent.\nNothing has been sent to the device."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        amp->ClearRequests();
        // The list of answered dialogs grows over all the cases, so each one checks for exactly
        // one message box more than before.
        const size_t seen = answers.Dialogs().size();
        NetSettingsDialog* dialog = OpenDialog();
        // Without a pending change an empty request list would prove little. With the new port
        // there is something to send, and the refusal must hold it back too.
        dialog->m_port->SetValue(50200);  // a change that would be sent
        c.edit(dialog);
        EXPECT_FALSE(Apply(dialog));  // stays open
        ASSERT_EQ(answers.Dialogs().size(), seen + 1);
        EXPECT_EQ(answers.Dialogs().back().title, "Error");
        EXPECT_EQ(answers.Dialogs().back().message, c.message);
        EXPECT_EQ(answers.Dialogs().back().style & wxICON_MASK, wxICON_ERROR);
        EXPECT_TRUE(answers.Dialogs().back().iconShown);
        EXPECT_TRUE(ReceivedBeforeNow().empty());
        // Destroying a top-level window is put off until the event loop is idle, so the events are
        // pumped before the next case opens its dialog.
        dialog->Destroy();
        guitest::Pump();
    }
    EXPECT_TRUE(amp->Catalogue().networks.empty());
    EXPECT_TRUE(amp->Catalogue().snmpHosts.empty());

    // The amplifier's own address is never refused, red or not.
    amp->ClearRequests();
    NetSettingsDialog* dialog = OpenDialog();
    dialog->m_gateway->SetValue("127.0.0.3");  // equals the address: both red
    // The clash with the gateway marks the address too, but only a new address is refused for its
    // mark. This one is unchanged, so "Apply" goes through.
    EXPECT_FALSE(dialog->GetMarks().ip);
    EXPECT_TRUE(Apply(dialog));
    ReceivedBeforeNow();
    EXPECT_EQ(amp->Catalogue().snmpHosts.size(), 1u);
    dialog->Destroy();
}

TEST_F(SettingsLoopbackTest, AnUnreadablePropertyStopsApplyBeforeAnything)
{
    Start();
    guitest::ModalAnswers answers(wxID_OK);
    NetSettingsDialog* dialog = OpenDialog();
    dialog->m_port->SetValue(50200);
    gum::Proxy internal;
    internal.SetLevel(7);
    // The level is raised after the dialog opened, so the gateway becomes unreadable only for
    // "Apply". All values must be read before the first request goes out, or the SNMP settings
    // would be sent although the network block cannot be built.
    ASSERT_TRUE(internal.SetPropertyReadLevel(Net("Gateway"), 7));
    EXPECT_FALSE(Apply(dialog));
    ASSERT_EQ(answers.Dialogs().size(), 1u);
    EXPECT_EQ(answers.Dialogs()[0].message,
              "The network settings could not be sent.\nNothing has been sent to the device.");
    EXPECT_TRUE(ReceivedBeforeNow().empty());
    EXPECT_TRUE(amp->Catalogue().snmpHosts.empty());
    dialog->Destroy();
}

TEST_F(SettingsLoopbackTest, SnmpOffWithAnEmptyHostSendsTheTreesHost)
{
    Start();
    // The amplifier's host as the tree holds it (written as the device
    // link writes reports, so nothing is sent for it).
    ASSERT_TRUE(gum::GuardedSet<wxString>(gum::Tree::Get(), IComm::Listener::kLevel, listener,
                                          Net("SNMP host"), &gum::Property::SetValue, wxString("10.0.0.9")));
    NetSettingsDialog* dialog = OpenDialog();
    dialog->TransferDataToWindow();
    EXPECT_FALSE(dialog->m_snmpHost->IsEnabled());
    dialog->m_snmpHost->SetValue("");
    EXPECT_TRUE(Apply(dialog));
    ReceivedBeforeNow();
    ExpectSnmp(false, 0x0A000009u);
    // The SNMP host is not part of the network block, so a difference there does not send the
    // block.
    EXPECT_TRUE(amp->Catalogue().networks.empty());
    dialog->Destroy();
}

TEST_F(SettingsLoopbackTest, AnAmplifierBelowTheFieldsPortRangeKeepsItsPort)
{
    Start(40000);
    int32_t port = 0;
    ASSERT_TRUE(Get(Net("P2P RX port"), port));
    EXPECT_EQ(port, 40000);
    NetSettingsDialog* dialog = OpenDialog();
    // The field cannot show 40000 and stands at its minimum without the user touching it. "Apply"
    // must not take that for an edit, or changing only the SNMP host would move the amplifier to
    // port 49152.
    EXPECT_EQ(dialog->m_port->GetValue(), 49152);  // the field's lowest
    Click(dialog->m_snmp, true);
    dialog->m_snmpHost->SetValue("10.0.0.8");
    EXPECT_TRUE(Apply(dialog));
    EXPECT_TRUE(OfCode(ReceivedBeforeNow(), kCmdSetNetwork).empty());
    ExpectSnmp(true, 0x0A000008u);
    dialog->Destroy();

    // Moving it on purpose sends the new port.
    amp->ClearRequests();
    dialog = OpenDialog();
    dialog->m_port->SetValue(50000);
    EXPECT_TRUE(Apply(dialog));
    ReceivedBeforeNow();
    ASSERT_EQ(amp->Catalogue().networks.size(), 1u);
    EXPECT_EQ(amp->Catalogue().networks[0].commandPort, 50000);
    dialog->Destroy();
}

TEST_F(SettingsLoopbackTest, EditOpensTheDialogForTheSelectedAmplifier)
{
    Start();
    ASSERT_TRUE(page->m_editButton->IsEnabled());
    // "Edit" opens the dialog modally, which would block the test. This object answers such
    // dialogs in place of a user and records them.
    guitest::ModalAnswers answers;
    auto press = [&] {
        wxCommandEvent click(wxEVT_BUTTON, page->m_editButton->GetId());
        click.SetEventObject(page->m_editButton);
        page->m_editButton->GetEventHandler()->ProcessEvent(click);
        guitest::Pump();
    };

    // Cancel sends nothing.
    answers.Push(wxID_CANCEL);
    press();
    ASSERT_EQ(answers.Dialogs().size(), 1u);
    EXPECT_EQ(answers.Dialogs()[0].title, "Device network settings");
    EXPECT_TRUE(ReceivedBeforeNow().empty());

    // "Apply" through the toolkit's accept sequence, for the device the page
    // had selected.
    amp->ClearRequests();
    answers.OnDialog([](wxDialog* d) {
        auto* dialog = dynamic_cast<NetSettingsDialog*>(d);
        if (!dialog)
            return int(wxID_NONE);
        EXPECT_EQ(dialog->DevicePath().GetLast().Text(), IComm::Listener::DeviceName(kId));
        // Fills the fields from the tree. It has to come before the new port is set, which it
        // would otherwise overwrite.
        dialog->TransferDataToWindow();
        dialog->m_port->SetValue(50321);
        // Validation runs first and a failure skips the transfer. Either failure ends in Cancel,
        // which the check of the recorded answer then reports.
        return dialog->Validate() && dialog->TransferDataFromWindow() ? int(wxID_OK) : int(wxID_CANCEL);
    });
    press();
    ASSERT_EQ(answers.Dialogs().size(), 2u);
    EXPECT_EQ(answers.Dialogs()[1].answer, wxID_OK);
    ReceivedBeforeNow();
    ASSERT_EQ(amp->Catalogue().networks.size(), 1u);
    EXPECT_EQ(amp->Catalogue().networks[0].commandPort, 50321);
    EXPECT_EQ(amp->Catalogue().networks[0].address, 0x7F000003u);
}

TEST_F(SettingsLoopbackTest, PageFollowsTheAmplifier)
{
    Start();
    EXPECT_TRUE(page->IsPageActive());
    EXPECT_EQ(page->m_ipAddress->GetLabel(), "127.0.0.3");
    EXPECT_EQ(page->m_ipConfig->GetLabel(), "Manual");
    // Start() waits for the mask and the gateway only, so the MAC address may still be on its way.
    EXPECT_TRUE(WaitFor([&] { return !page->m_mac->GetLabel().empty(); }));
    EXPECT_TRUE(page->m_nowButton->IsEnabled());
    ASSERT_TRUE(TakeOffline(amp));
    EXPECT_FALSE(page->IsPageActive());
    EXPECT_FALSE(page->m_nowButton->IsEnabled());
    EXPECT_EQ(page->m_ipAddress->GetLabel(), "127.0.0.3");  // the last values stay
}

}  // namespace
