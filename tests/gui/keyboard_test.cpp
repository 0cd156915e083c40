// The keyboard in the program as start-up builds it, driven with key
// presses made through the X server (XTest), as a user's: the menus open by
// their letters and by F10 whichever control has the focus, a letter typed
// into an open menu runs its item (also in a menu opened with a click), and
// Escape closes the dialogs.
#include "gui/mainframe.h"
#include "gui/startup.h"

#include "tests/gui/gui_test_util.h"
#include "support/program.h"

#include "gui/about.h"
#include "gui/dashboard.h"
#include "gui/filters/filterdialog.h"
#include "gui/filters/peqpages.h"
#include "gui/filters/peqpanel.h"
#include "gum/guarded.h"
#include "gum/tree.h"
#include "model/gui_paths.h"
#include "links/listener.h"
#include "tools/ampsim/sim.h"
#include "widgets/button.h"
#include "widgets/fader.h"
#include "widgets/invisiblebook.h"
#include "widgets/rotary.h"

#include <wx/statusbr.h>
#include <wx/timer.h>
#include <wx/uiaction.h>

#include <memory>
#include <string>

namespace {

template <typename T>
T* FindShown(wxWindow* root)
{
    for (wxWindow* child : root->GetChildren()) {
        if (!child->IsShown() || child->IsTopLevel())
            continue;
        if (auto* t = dynamic_cast<T*>(child))
            return t;
        if (T* found = FindShown<T>(child))
            return found;
    }
    return nullptr;
}

// The shown dialog of class T, if any.
template <typename T>
T* ShownDialog()
{
    for (wxWindow* w : wxTopLevelWindows)
        if (auto* d = dynamic_cast<T*>(w); d && d->IsShownOnScreen())
            return d;
    return nullptr;
}

class KeyboardTest : public guitest::ProgramTest {
protected:
    void SetUp() override
    {
        ProgramTest::SetUp();
        frame = Start();
        ASSERT_NE(frame, nullptr);
        sim = std::make_unique<ampsim::Simulator>("127.0.0.1", IComm::Listener::Instance()->BoundPort());
        ampsim::Config c;
        c.deviceId = 0x6201;
        c.model = 1;
        c.beaconPeriodMs = 20;
        sim->Add(c)->SendBeacon();
        book = frame->GetDashboard()->m_book;
        frame->Bind(wxEVT_MENU_OPEN, [this](wxMenuEvent& e) {
            ++opened;
            e.Skip();
        });
        frame->Bind(wxEVT_MENU_CLOSE, [this](wxMenuEvent& e) {
            ++closed;
            e.Skip();
        });
    }
    void TearDown() override
    {
        if (frame)
            Close([&] { sim.reset(); });
        ProgramTest::TearDown();
    }

    // Shows dashboard page `page`; the first shown window of type T on it.
    template <typename T>
    T* ShowPage(int page)
    {
        // (Refused when the page is already the current one.)
        gum::GuardedSet<int8_t>(gum::Tree::Get(), 7, nullptr, PathGuiCurrentFunction,
                                &gum::Property::SetValue, static_cast<int8_t>(page));
        wxWindow* shown = book->GetPage(size_t(page));
        T* control = nullptr;
        EXPECT_TRUE(guitest::WaitFor([&] {
            control = shown->IsShownOnScreen() ? FindShown<T>(shown) : nullptr;
            return control && control->IsShownOnScreen();
        })) << "page "
            << page;
        return control;
    }

    // Shows dashboard page `page` and gives the keyboard to the first shown
    // control of type T on it; the server's pointer rests on the window, so
    // that the server sends the keys there.
    template <typename T>
    T* FocusOn(int page)
    {
        T* control = ShowPage<T>(page);
        if (!control)
            return nullptr;
        wxUIActionSimulator keys;
        keys.MouseMove(control->GetScreenRect().GetTopLeft() + wxPoint(2, 2));
        control->SetFocus();
        EXPECT_TRUE(guitest::WaitFor([&] { return wxWindow::FindFocus() == control; }));
        return control;
    }

    // Presses `key` with `modifiers` and waits until `done` says the press
    // arrived.
    bool Press(int key, int modifiers, const std::function<bool()>& done)
    {
        wxUIActionSimulator keys;
        if (!keys.Char(key, modifiers))
            return false;
        return guitest::WaitFor(done, 5000);
    }

    // Closes an open menu with Escape.
    void CloseMenu()
    {
        const int before = closed;
        EXPECT_TRUE(Press(WXK_ESCAPE, wxMOD_NONE, [&] { return closed > before; })) << "the menu closed";
        guitest::Pump();
    }

    MainFrame* frame = nullptr;
    InvisibleBook* book = nullptr;
    std::unique_ptr<ampsim::Simulator> sim;
    int opened = 0;
    int closed = 0;
};

// The controls that show a value box (faders, knobs) take the digits typed
// on them into the box; every other key, and Alt with any letter, goes on to
// the menus.
TEST_F(KeyboardTest, MenusOpenByTheirLettersAndF10WhicheverControlHasTheFocus)
{
    if (HasFatalFailure())
        return;
    struct Case {
        const char* what;
        std::function<wxWindow*()> focus;
    };
    const Case cases[] = {
        {"a button", [&]() -> wxWindow* { return FocusOn<Button>(8); }},
        {"a gain fader", [&]() -> wxWindow* { return FocusOn<VertFader>(8); }},
        {"a compressor knob", [&]() -> wxWindow* { return FocusOn<Rotary>(12); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        wxWindow* control = c.focus();
        ASSERT_NE(control, nullptr);
        for (const auto& [key, modifiers] :
             {std::pair{int('F'), int(wxMOD_ALT)}, std::pair{int('H'), int(wxMOD_ALT)},
              std::pair{int(WXK_F10), int(wxMOD_NONE)}}) {
            SCOPED_TRACE(key);
            const int before = opened;
            EXPECT_TRUE(Press(key, modifiers, [&] { return opened > before; })) << "a menu opened";
            if (opened > before)
                CloseMenu();
        }
        // A letter in the open View menu: "&Status bar" hides the bar, and
        // shows it again.
        wxStatusBar* bar = frame->GetStatusBar();
        ASSERT_NE(bar, nullptr);
        for (bool shownAfter : {false, true}) {
            const int before = opened;
            ASSERT_TRUE(Press('V', wxMOD_ALT, [&] { return opened > before; })) << "the View menu opened";
            EXPECT_TRUE(Press('S', wxMOD_NONE, [&] { return bar->IsShown() == shownAfter; }))
                << "the status bar is " << (shownAfter ? "shown" : "hidden");
            guitest::Pump();
        }
        // The digits still go to the value box of a fader or knob.
        EXPECT_EQ(wxWindow::FindFocus(), control);
    }
}

// A menu of the bar opened with a click of the server's pointer takes its
// items' letters as one opened with Alt does: "&Open preset..." in the File
// menu runs by its letter.
TEST_F(KeyboardTest, ALetterChoosesAnItemOfAMenuOpenedWithAClick)
{
    if (HasFatalFailure())
        return;
    int chosen = 0;
    // The command is caught here: its file dialog is not what is tested.
    frame->Bind(
        wxEVT_MENU, [&](wxCommandEvent&) { ++chosen; }, MainFrame::kIdOpenPreset);
    wxMenuBar* bar = frame->GetMenuBar();
    ASSERT_NE(bar, nullptr);
    ASSERT_NE(bar->GetMenu(0)->FindItem(MainFrame::kIdOpenPreset), nullptr);
    // "File" is the bar's first title, at its left end.
    const int before = opened;
    ASSERT_TRUE(guitest::ServerClick(bar, wxPoint(12, bar->GetClientSize().y / 2), [&] {
        return opened > before;
    })) << "the File menu opened";
    EXPECT_TRUE(Press('O', wxMOD_NONE, [&] { return chosen > 0; })) << "the letter chose \"Open preset...\"";
    if (chosen == 0)
        CloseMenu();
    EXPECT_EQ(chosen, 1);
}

// Runs `open`, which shows a modal dialog of class T; once it is shown,
// presses Escape through the server. Empty when the dialog closed by that;
// a dialog still open after the bound is ended.
template <typename T>
std::string ClosesOnEscape(const std::function<void()>& open)
{
    bool pressed = false, forced = false;
    wxTimer timer;
    const auto start = wxGetLocalTimeMillis();
    timer.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
        T* dialog = ShownDialog<T>();
        if (!dialog)
            return;
        if (!pressed) {
            pressed = true;
            wxUIActionSimulator keys;
            keys.MouseMove(dialog->GetScreenRect().GetTopLeft() + wxPoint(20, 20));
            keys.Char(WXK_ESCAPE);
        } else if (wxGetLocalTimeMillis() - start > 10000) {
            forced = true;
            dialog->EndModal(wxID_CANCEL);
        }
    });
    timer.Start(50);
    open();
    timer.Stop();
    return !pressed ? "no dialog was shown" : forced ? "the dialog stayed open" : "";
}

TEST_F(KeyboardTest, EscapeClosesTheAboutBoxAndTheFilterTypeDialog)
{
    if (HasFatalFailure())
        return;
    EXPECT_EQ(ClosesOnEscape<AboutDialog>([&] {
                  wxCommandEvent about(wxEVT_MENU, wxID_ABOUT);
                  frame->ProcessWindowEvent(about);
              }),
              "")
        << "About box";

    // The filter type of the first band of the input PEQ: the dialog ends
    // without a choice and the type stays.
    gum::Tree::Get()->SetVariable(gum::Intern("$SELECTED_PEQ_BAND_IN"), gum::Intern("Band 1"));
    PEQEditPanel* editor = ShowPage<PEQEditPanel>(11);
    ASSERT_NE(editor, nullptr);
    PEQBandPanel* band = editor->BandEditor();
    ASSERT_TRUE(guitest::WaitFor([&] { return band->TypeButton()->IsEnabled(); }, 60000))
        << "the device is online";
    const wxString type = band->TypeButton()->GetLabel();
    EXPECT_EQ(ClosesOnEscape<FilterDialog>([&] {
                  wxCommandEvent press(wxEVT_BUTTON, band->TypeButton()->GetId());
                  band->OnTypeButton(press);
              }),
              "")
        << "filter type";
    EXPECT_EQ(band->TypeButton()->GetLabel(), type);
}

}  // namespace
