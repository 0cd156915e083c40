// The fixture of the bound-control tests: two 4 x 8 devices, DEV1 selected,
// a writer standing for the rest of the program (the device link), a user
// manager, and a counter of the events that reach the controls' parent.
#pragma once

#include <map>
#include <memory>

#include <wx/spinctrl.h>
#include <wx/tglbtn.h>

#include "gum/guarded.h"
#include "gum/tree.h"
#include "gum/users.h"
#include "gumctrl/boundcontrols.h"
#include "gumctrl/boundmeters.h"
#include "support/guitest.h"
#include "widgets/resprov.h"
#include "support/devicetree.h"
#include "widgets/repeataction.h"

namespace gctest {

// Property paths inside the selected device.
inline gum::Path Sel(const wxString& element, const wxString& property)
{
    return gum::Path("/Global/Project/Devices/$SELECTED_DEVICE/" + element, property);
}
inline gum::Path Dev(const wxString& device, const wxString& element, const wxString& property)
{
    return gum::Path("/Global/Project/Devices/" + device + "/" + element, property);
}

inline const wxString kGainEl = "Audio/Inputs/In A/Gain";
inline const wxString kMuteEl = "Audio/Inputs/In A/Mute";
inline const wxString kLocalIn = "Audio/Local IO/Inputs";

class BoundTest : public guitest::DeviceTreeTest {
protected:
    wxSize FrameSize() const override { return wxSize(900, 600); }

    void SetUp() override
    {
        guitest::LoadTheme();
        DeviceTreeTest::SetUp();
        if (RepeatActionTimer* t = RepeatActionTimer::Get())
            t->DriveByHand();
        UserManager::Create();
        ASSERT_TRUE(AddDevice(1, "DEV1").Size());
        ASSERT_TRUE(AddDevice(1, "DEV2").Size());
        writer = std::make_unique<gum::Proxy>();
        writer->SetLevel(7);
        Select("DEV1");
        const wxEventType types[] = {wxEVT_COMBOBOX, wxEVT_SPINCTRLDOUBLE, wxEVT_TOGGLEBUTTON,
                                     wxEVT_CHECKBOX, EVT_ROTARY,           EVT_FADER};
        for (wxEventType t : types)
            panel->Bind(wxEventTypeTag<wxCommandEvent>(t), [this](wxCommandEvent& e) {
                ++events[e.GetEventObject()];
                lastInt[e.GetEventObject()] = e.GetInt();
                e.Skip();
            });
    }
    void TearDown() override
    {
        FrameTest::TearDown();  // the controls go first
        writer.reset();
        UserManager::Destroy();
        gum::Shutdown();
    }

    void Select(const wxString& device)
    {
        gum::Tree::Get()->SetVariable(gum::Intern("$SELECTED_DEVICE"), gum::Intern(device));
    }
    // Writes as another client of the tree would (the device link).
    template <typename T>
    bool Set(const gum::Path& path, const T& value)
    {
        return guitest::LinkWrite(writer.get(), path, value);
    }
    template <typename T>
    T Get(const gum::Path& path)
    {
        T value{};
        guitest::LinkRead(path, value);
        return value;
    }
    void Levels(const gum::Path& path, uint32_t read, uint32_t write)
    {
        writer->SetPropertyWriteLevel(path, write);
        writer->SetPropertyReadLevel(path, read);
    }
    // Logs a user of `level` in (0 logs out).
    void LoginAt(uint8_t level)
    {
        UserManager* um = UserManager::Get();
        if (level == 0) {
            um->Logout();
            return;
        }
        const wxString login = wxString::Format("user%u", unsigned(level));
        UserInfo u;
        u.login = login;
        u.displayName = login;
        u.password = "pw";
        u.level = level;
        um->AddUser(u);
        ASSERT_TRUE(um->Login(login, "pw"));
    }
    int EventsOf(wxObject* o) { return events.count(o) ? events[o] : 0; }

    std::unique_ptr<gum::Proxy> writer;
    std::map<wxObject*, int> events;
    std::map<wxObject*, int> lastInt;
};

}  // namespace gctest
