// Shared set-up of the pane tests: the theme, a user manager (nobody logged
// in), the settings clipboard, the /Local/GUI settings and a writer that
// stands for the device link. Pane tests derive from PaneTestBase<Fixture>
// over the tree fixture or the loopback fixture.
#pragma once

#include <memory>

#include "gui/pane/clipboard.h"
#include "tests/gui/gui_test_util.h"
#include "gum/guarded.h"
#include "gum/tree.h"
#include "gum/users.h"
#include "model/gui_paths.h"
#include "model/gui_settings.h"
#include "support/devicetree.h"
#include "support/guitest.h"
#include "widgets/repeataction.h"
#include "widgets/rotary.h"
#include "widgets/resprov.h"

namespace panetest {

// An absolute property path of a device.
inline gum::Path Dev(const wxString& device, const wxString& element, const wxString& property)
{
    return gum::Path("/Global/Project/Devices/" + device + "/" + element, property);
}

// A value typed into a knob's box and confirmed with Return, as a user
// turns the knob to it.
inline void TurnKnob(Rotary* knob, double value)
{
    ColorTextCtrl* box = knob->GetValueBox();
    box->SetValue(wxString::FromCDouble(value));
    wxCommandEvent enter(wxEVT_TEXT_ENTER, box->GetId());
    enter.SetEventObject(box);
    box->ProcessWindowEvent(enter);
    guitest::Pump();
}

template <class Fixture>
class PaneTestBase : public Fixture {
protected:
    wxSize FrameSize() const override { return wxSize(1100, 640); }

    void SetUp() override
    {
        guitest::LoadTheme();
        Fixture::SetUp();
        if (RepeatActionTimer* t = RepeatActionTimer::Get())
            t->DriveByHand();
        UserManager::Create();
        UserManager::Get()->Logout();  // level 0: properties above it are locked
        Clipboard::Init();
        writer = std::make_unique<gum::Proxy>();
        writer->SetLevel(7);
        gum::Proxy settings;
        settings.SetLevel(5);
        model::BuildGuiSettings(settings);
    }
    void TearDown() override
    {
        if (this->frame)
            this->frame->DestroyChildren();  // the panes go before the tree services
        this->panel = nullptr;
        Clipboard::Shutdown();
        writer.reset();
        UserManager::Destroy();
        Fixture::TearDown();
    }

    void SelectName(const wxString& device)
    {
        gum::Tree::Get()->SetVariable(gum::Intern("$SELECTED_DEVICE"), gum::Intern(device));
        guitest::Pump();
    }
    // Writes as the device link would (level 7).
    template <typename T>
    bool Set(const gum::Path& path, const T& value)
    {
        const bool ok = guitest::LinkWrite(writer.get(), path, value);
        guitest::Pump();
        return ok;
    }
    template <typename T>
    T Read(const gum::Path& path)
    {
        T value{};
        EXPECT_TRUE(guitest::LinkRead(path, value)) << path.ToString();
        return value;
    }
    void SetMode(int mode) { Set<int32_t>(PathGuiMode, mode); }

    // A pane made with `panel` as its parent, filling it.
    template <class P>
    P* Place(P* pane)
    {
        pane->SetSize(this->panel->GetClientSize());
        pane->Layout();
        guitest::Pump();
        return pane;
    }

    std::unique_ptr<gum::Proxy> writer;
};

}  // namespace panetest
