// Every page of every model laid out in the main window as start-up builds
// it, beside simulated amplifiers of all six models, at the window sizes
// users run it at: no control overlaps another, none lies outside the area
// its parent shows (a page that cannot shrink further scrolls), and every
// text and read-out fits its control. The check measures texts in the
// controls' own fonts, so it holds whatever fonts the machine has.
#include "gui/mainframe.h"
#include "gui/startup.h"

#include "gui_test_util.h"
#include "support/layoutcheck.h"

#include "comm/listener.h"
#include "gui/dashboard.h"
#include "gui/elementselector.h"
#include "gui/elementthumb.h"
#include "gui/panes/overviewpage.h"
#include "gui/panes/overviewpanel.h"
#include "gum/guarded.h"
#include "gum/tree.h"
#include "model/gui_paths.h"
#include "tools/ampsim/sim.h"
#include "widgets/button.h"
#include "widgets/invisiblebook.h"

#include <chrono>
#include <set>
#include <thread>

#include <wx/filename.h>
#include <wx/weakref.h>

namespace {

using guitest::ModalAnswers;
using guitest::Pump;

bool WaitUntil(const std::function<bool()>& done, int seconds = 10)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (std::chrono::steady_clock::now() < end) {
        Pump(5);
        if (done())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return done();
}

// Every window's rectangle below `root`.
std::vector<wxRect> Rects(wxWindow* root)
{
    std::vector<wxRect> out{root->GetRect()};
    for (wxWindow* child : root->GetChildren())
        if (!child->IsTopLevel()) {
            const std::vector<wxRect> below = Rects(child);
            out.insert(out.end(), below.begin(), below.end());
        }
    return out;
}

// Native controls take their sizes from the toolkit a little after a page
// is shown: waits (bounded) until the layout below `root` has stopped
// changing for a few rounds.
void Settle(wxWindow* root)
{
    std::vector<wxRect> last;
    int quiet = 0;
    for (int i = 0; i < 200 && quiet < 4; ++i) {
        Pump();
        std::this_thread::sleep_for(std::chrono::milliseconds(3));
        std::vector<wxRect> now = Rects(root);
        quiet = now == last ? quiet + 1 : 0;
        last = std::move(now);
    }
}

class LayoutTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        wxGetEnv("HOME", &m_oldHome);
        m_home = wxFileName::CreateTempFileName("sd-home");
        wxRemoveFile(m_home);
        wxMkdir(m_home);
        wxSetEnv("HOME", m_home);
        hooks.listenerSetting = [] { return wxString("127.0.0.1:0"); };
    }
    void TearDown() override
    {
        if (startup.Frame()) {
            wxWeakRef<wxWindow> frame(startup.Frame());
            wxCommandEvent quit(wxEVT_MENU, wxID_EXIT);
            startup.Frame()->ProcessWindowEvent(quit);
            EXPECT_TRUE(WaitUntil([&] { return !frame; }));
            sim.reset();
            startup.Shutdown();
        }
        wxSetEnv("HOME", m_oldHome);
        wxFileName::Rmdir(m_home, wxPATH_RMDIR_RECURSIVE);
    }

    // Starts the program and one amplifier of each model, all online and
    // shown in the side bar.
    void StartWithEveryModel()
    {
        ASSERT_TRUE(startup.Run({}, hooks));
        frame = startup.Frame();
        IComm::Listener* listener = IComm::Listener::Instance();
        ASSERT_NE(listener, nullptr);
        ASSERT_EQ(listener->WaitUntilStarted(3000), IComm::Listener::State::Running);
        sim = std::make_unique<ampsim::Simulator>("127.0.0.1", listener->BoundPort());
        for (int model = 0; model < 6; ++model) {
            ampsim::Config c;
            c.deviceId = 0x6100 + model;
            c.model = model;
            c.beaconPeriodMs = 20;
            c.dataChangePeriodMs = 20;
            c.metering = true;
            sim->Add(c)->SendBeacon();
        }
        auto* side = dynamic_cast<ElementSelectorPanel*>(frame->GetDockManager().GetPane("Select").window);
        ASSERT_NE(side, nullptr);
        selector = side->GetSelector();
        ASSERT_TRUE(WaitUntil([&] { return selector->GetThumbs().size() == 6; }, 20));
        ASSERT_TRUE(WaitUntil([&] {
            for (int model = 0; model < 6; ++model) {
                bool on = false;
                if (!gum::GuardedGet<bool>(gum::Tree::Get(), 7,
                                           IComm::Listener::DevicePath(0x6100 + model) + gum::Path("About", "Online"),
                                           &gum::Property::GetValue, on) ||
                    !on)
                    return false;
            }
            return true;
        }, 20));
        overview = dynamic_cast<OverviewPanel*>(frame->GetDockManager().GetPane("Overview").window);
        ASSERT_NE(overview, nullptr);
        book = frame->GetDashboard()->m_book;
    }

    // Sizes the main window and waits until the dashboard has its new size.
    void Resize(wxSize size)
    {
        frame->SetSize(size);
        frame->GetDockManager().Update();
        EXPECT_TRUE(WaitUntil([&] { return frame->GetSize() == size; }, 2));
        Settle(frame);
    }

    // Selects the device of thumbnail `index` as a click on it does and
    // waits until the overview shows that device's page.
    void SelectThumb(int index)
    {
        selector->SelectDevice(index);
        selector->SendSelectionEvent();
        const wxString name = selector->GetThumbs()[index]->GetPath().GetLast().Text();
        ASSERT_TRUE(WaitUntil([&] {
            return gum::LookupVariable(gum::Intern("$SELECTED_DEVICE")).Text() == name &&
                   overview->GetCurrentPage() && overview->GetCurrentPage()->IsShownOnScreen();
        }));
    }

    // Presses a function button of the overview and waits until its page is
    // the shown one, laid out at the book's size.
    wxWindow* ShowFunction(Button* button, int page)
    {
        button->SendClickEvent();
        wxWindow* shown = book->GetPage(size_t(page));
        const bool ok = WaitUntil([&] {
            return book->GetSelection() == page && shown->IsShownOnScreen();
        });
        EXPECT_TRUE(ok) << "page " << page;
        Settle(frame->GetDashboard());
        return shown;
    }

    StartupHooks hooks;
    Startup startup;
    guitest::InSourceDir dir;
    MainFrame* frame = nullptr;
    ElementSelector* selector = nullptr;
    OverviewPanel* overview = nullptr;
    InvisibleBook* book = nullptr;
    std::unique_ptr<ampsim::Simulator> sim;
    wxString m_home, m_oldHome;
};

TEST_F(LayoutTest, EveryPageOfEveryModelFitsAtEveryWindowSize)
{
    ModalAnswers answers(wxID_CANCEL);
    StartWithEveryModel();
    if (HasFatalFailure())
        return;

    // The pages that look broken at the smallest size are kept as pictures.
    const std::map<int, std::string> shots = {
        {1, "settings"},     {4, "local-io"},    {9, "delay-input"},  {11, "peq-input"},
        {12, "compressor"},  {15, "delay-output"}, {16, "driver-alignment"}, {17, "crossover"},
        {22, "limiter"},     {10, "geq"},
    };
    std::set<std::string> taken;
    const wxSize sizes[] = {{1024, 700}, {1280, 800}};
    for (const wxSize& size : sizes) {
        Resize(size);
        const std::string where = std::to_string(size.x) + "x" + std::to_string(size.y);
        for (int thumb = 0; thumb < 6; ++thumb) {
            SelectThumb(thumb);
            OverviewPage* page = overview->GetCurrentPage();
            const std::string model = selector->GetThumbs()[size_t(thumb)]->GetPath().GetLast().Text().utf8_string();
            SCOPED_TRACE(where + ", " + wxString(dynamic_cast<wxWindow*>(page)->GetClassInfo()->GetClassName()).utf8_string() +
                         " of " + model);
            for (const std::string& fault : layoutcheck::Faults(overview))
                ADD_FAILURE() << "overview: " << fault;
            for (int b = 0; b < OverviewPage::kFunctionButtonCount; ++b) {
                Button* button = page->FunctionButton(b);
                if (!button || !button->IsShown())
                    continue;
                const int id = button->GetId() - kIdPresets;
                if (id < 0 || id >= OverviewPage::kFunctionCount)
                    continue;
                const int target = page->PageTable()[size_t(id)];
                wxWindow* shown = ShowFunction(button, target);
                const std::string name = book->GetCurrentPageText().utf8_string() + " (page " +
                                         std::to_string(target) + ")";
                for (const std::string& fault : layoutcheck::Faults(frame->GetDashboard()))
                    ADD_FAILURE() << name << ": " << fault;
                if (size == wxSize(1024, 700) && shots.count(target) && !taken.count(shots.at(target))) {
                    taken.insert(shots.at(target));
                    guitest::SaveShot(guitest::Capture(frame->GetDashboard()), "small-" + shots.at(target));
                }
                (void)shown;
            }
        }
    }
    EXPECT_TRUE(answers.Dialogs().empty());
}

}  // namespace
