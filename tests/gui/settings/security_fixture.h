// The fixture of the Security page and editor tests: the network side on
// loopback with simulated amplifiers, the pane set-up of the other page
// tests, a bell counter and helpers that give an amplifier its owners and
// passwords and read what it received.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include <wx/textctrl.h>

#include "protocol/accessflags.h"
#include "gui/settings/securityeditors.h"
#include "gui/settings/securitypanel.h"
#include "tests/gui/pane/pane_fixture.h"
#include "support/loopback.h"
#include "widgets/bell.h"

namespace securitytest {

constexpr uint32_t kPropOwner = 3;
constexpr uint32_t kPropPassword = 0x3001;
constexpr uint32_t kPropPresetOwner = 0x3003;
constexpr uint32_t kPropPresetPassword = 0x3004;

inline const wxString kSelected = "/Global/Project/Devices/$SELECTED_DEVICE";

inline gum::Path Sel(const wxString& element, const wxString& property = wxString())
{
    return gum::Path(kSelected + (element.empty() ? wxString() : "/" + element), property);
}

// Firmware words of the controller.
constexpr uint32_t kArm14 = 0x0104FFFF;  // 1.4.255.255
constexpr uint32_t kArm15 = 0x01050000;  // 1.5.0.0

// Counts the ganging pane's refresh trigger.
class TriggerCounter : public gum::Proxy {
public:
    TriggerCounter() { Subscribe(PathTriggerRefreshGanging); }
    void OnPropertyChanged(const gum::Path&) override { ++count; }
    int count = 0;
};

inline wxString W(const std::u16string& text)
{
    wxString s;
    for (char16_t c : text)
        s += wxUniChar(unsigned(c));
    return s;
}

class SecurityTest : public panetest::PaneTestBase<guitest::LoopbackTest> {
protected:
    void SetUp() override
    {
        PaneTestBase::SetUp();
        previousBell = SetBellHandler([this] { ++bells; });
    }
    void TearDown() override
    {
        SetBellHandler(previousBell);
        amps.clear();  // before the simulator that runs them
        PaneTestBase::TearDown();
    }

    // Starts an amplifier of the model with the controller firmware `arm`,
    // waits until it is online and selects it.
    std::shared_ptr<ampsim::Amplifier> Start(uint64_t id, int model, uint32_t arm = kArm15)
    {
        ampsim::Config c = Amp(id, model);
        c.firmware[0] = arm;
        return Start(c);
    }
    std::shared_ptr<ampsim::Amplifier> Start(const ampsim::Config& c)
    {
        const uint64_t id = c.deviceId;
        std::shared_ptr<ampsim::Amplifier> amp = AddAmplifier(c);
        EXPECT_TRUE(amp);
        if (!amp)
            return amp;
        amps.push_back(amp);
        Select(id);
        guitest::Pump();
        return amp;
    }

    // The amplifier changes one of its texts by itself; waits until the
    // tree mirrors it.
    bool AmpText(const std::shared_ptr<ampsim::Amplifier>& amp, uint32_t id, const std::u16string& text,
                 const gum::Path& mirrored)
    {
        amp->SetText(id, text);
        amp->SendDataChanges();
        const wxString want = W(text);
        wxString got;
        return WaitFor([&] { return Get(mirrored, got) && got == want; });
    }
    bool AmpPasswords(const std::shared_ptr<ampsim::Amplifier>& amp, const std::u16string& device,
                      const std::u16string& preset)
    {
        return AmpText(amp, kPropPassword, device, Sel("Security", "Password")) &&
               AmpText(amp, kPropPresetPassword, preset, Sel("Presets/Current", "Password"));
    }

    // The text the amplifier holds for a property, empty when none.
    static std::u16string AmpHolds(const std::shared_ptr<ampsim::Amplifier>& amp, uint32_t id)
    {
        std::vector<uint8_t> bytes;
        if (!amp->GetProperty(id, bytes))
            return std::u16string();
        std::u16string text;
        for (size_t i = 0; i + 1 < bytes.size(); i += 2)
            text.push_back(char16_t(bytes[i] | bytes[i + 1] << 8));
        return text;
    }
    // Property sets of one id the amplifier received.
    static int SetsReceived(const std::shared_ptr<ampsim::Amplifier>& amp, uint32_t id)
    {
        int n = 0;
        for (const auto& r : amp->Requests())
            if (r.code == ampsim::kCmdSetProperty && r.args.size() >= 4 &&
                uint32_t(r.args[0] | r.args[1] << 8 | r.args[2] << 16 | uint32_t(r.args[3]) << 24) == id)
                ++n;
        return n;
    }

    // Sets a level of a property (write level when `write`) as the device
    // link could, so the page's proxy may not read or write it.
    void PropertyLevel(const gum::Path& path, bool write, uint32_t level)
    {
        const gum::Path resolved = path.Resolved();
        uint32_t now = 0;
        if (write) {
            writer->SetPropertyWriteLevel(resolved, level);
            ASSERT_TRUE(writer->GetPropertyWriteLevel(resolved, now));
        } else {
            writer->SetPropertyReadLevel(resolved, level);
            ASSERT_TRUE(writer->GetPropertyReadLevel(resolved, now));
        }
        ASSERT_EQ(now, level) << resolved.ToString();
        guitest::Pump();
    }

    SecurityPanel* MakePage()
    {
        page = new SecurityPanel(panel);
        FillPanel(page);
        guitest::Pump();
        return page;
    }

    // Presses one of the page's buttons as the user would.
    static void Press(wxWindow* button)
    {
        wxCommandEvent click(wxEVT_BUTTON, button->GetId());
        click.SetEventObject(button);
        button->GetEventHandler()->ProcessEvent(click);
        guitest::Pump();
    }

    // Fills the masked field of a PasswordEntry.
    static bool Type(wxDialog* dialog, const wxString& password)
    {
        auto* entry = dynamic_cast<PasswordEntry*>(dialog);
        if (!entry)
            return false;
        entry->m_password->ChangeValue(password);
        return true;
    }

    std::vector<std::shared_ptr<ampsim::Amplifier>> amps;
    SecurityPanel* page = nullptr;
    int bells = 0;
    BellHandler previousBell;
};

}  // namespace securitytest
