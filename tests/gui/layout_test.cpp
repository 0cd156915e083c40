// Every page of every model laid out in the main window as start-up builds
// it, beside simulated amplifiers of all six models, at the window sizes
// users run it at: no control overlaps another, none lies outside the area
// its parent shows (a page that cannot shrink further scrolls), and every
// text and read-out fits its control. The check measures texts in the
// controls' own fonts, so it holds whatever fonts the machine has.
#include "gui/mainframe.h"
#include "gui/startup.h"

#include "tests/gui/gui_test_util.h"
#include "support/layoutcheck.h"
#include "support/program.h"

#include "links/listener.h"
#include "gui/bode/grapheq.h"
#include "gui/dashboard.h"
#include "gui/elementselector.h"
#include "gui/elementthumb.h"
#include "gui/overview/overviewpage.h"
#include "gui/overview/overviewpanel.h"
#include "gum/guarded.h"
#include "gum/tree.h"
#include "gumctrl/boundcontrols.h"
#include "model/gui_paths.h"
#include "tools/ampsim/sim.h"
#include "widgets/button.h"
#include "widgets/invisiblebook.h"

#include <wx/scrolwin.h>

#include <chrono>
#include <cstdio>
#include <set>
#include <thread>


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

template <typename T>
T* FindFirst(wxWindow* root)
{
    for (wxWindow* child : root->GetChildren()) {
        if (auto* t = dynamic_cast<T*>(child))
            return t;
        if (T* found = FindFirst<T>(child))
            return found;
    }
    return nullptr;
}

// The bound check boxes and combo boxes shown below `root`.
void ShownOptions(wxWindow* root, std::vector<wxWindow*>& out)
{
    for (wxWindow* child : root->GetChildren()) {
        if (!child->IsShown())
            continue;
        if (dynamic_cast<GumCheckBox*>(child) || dynamic_cast<GumComboBox*>(child))
            out.push_back(child);
        else
            ShownOptions(child, out);
    }
}

// The part of the screen `w` shows: its client area cut by those of all its
// parents up to `top`.
wxRect VisibleArea(wxWindow* w, wxWindow* top)
{
    wxRect area(w->ClientToScreen(wxPoint(0, 0)), w->GetClientSize());
    while (w != top && (w = w->GetParent()))
        area.Intersect(wxRect(w->ClientToScreen(wxPoint(0, 0)), w->GetClientSize()));
    return area;
}

class LayoutTest : public guitest::ProgramTest {
protected:
    void TearDown() override
    {
        // The amplifiers stop once the program no longer listens.
        Close([&] { sim.reset(); });
        ProgramTest::TearDown();
    }

    // Starts the program and one amplifier of each model, all online and
    // shown in the side bar.
    void StartWithEveryModel()
    {
        frame = Start();
        ASSERT_NE(frame, nullptr);
        IComm::Listener* listener = IComm::Listener::Instance();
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
        frame->SetSize(wxRect(wxPoint(0, 0), size));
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

    // The shown function buttons of the overview's current page, each with
    // the dashboard page it shows.
    std::vector<std::pair<Button*, int>> FunctionPages() const
    {
        std::vector<std::pair<Button*, int>> out;
        OverviewPage* page = overview->GetCurrentPage();
        for (int b = 0; page && b < OverviewPage::kFunctionButtonCount; ++b) {
            Button* button = page->FunctionButton(b);
            if (!button || !button->IsShown())
                continue;
            const int id = button->GetId() - kIdPresets;
            if (id >= 0 && id < OverviewPage::kFunctionCount)
                out.emplace_back(button, page->PageTable()[size_t(id)]);
        }
        return out;
    }

    MainFrame* frame = nullptr;
    ElementSelector* selector = nullptr;
    OverviewPanel* overview = nullptr;
    InvisibleBook* book = nullptr;
    std::unique_ptr<ampsim::Simulator> sim;
};

// Pages wider than the dashboard of a 1024-pixel window: the graphic
// equaliser (31 faders side by side, each with a value box that shows
// "-15.0" and a scale).
const std::set<int> kWiderThanSmallest = {10};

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
        {22, "limiter"},     {10, "geq"},       {0, "presets"},    {21, "output-gain-8"},
    };
    std::set<std::string> taken;
    // 1024x780 is the frame's own height when no window manager fits it to
    // a 700-pixel screen.
    const wxSize sizes[] = {{1024, 700}, {1024, 780}, {1280, 800}, {1600, 1000}, {1920, 1080}};
    for (const wxSize& size : sizes) {
        Resize(size);
        const std::string where = std::to_string(size.x) + "x" + std::to_string(size.y);
        // Two models: the options depend on the graph's kind only.
        for (int thumb : {0, 1}) {
            SelectThumb(thumb);
            OverviewPage* page = overview->GetCurrentPage();
            const std::string model = selector->GetThumbs()[size_t(thumb)]->GetPath().GetLast().Text().utf8_string();
            SCOPED_TRACE(where + ", " + wxString(dynamic_cast<wxWindow*>(page)->GetClassInfo()->GetClassName()).utf8_string() +
                         " of " + model);
            for (const std::string& fault : layoutcheck::Faults(overview))
                ADD_FAILURE() << "overview: " << fault;

            for (const auto& [button, target] : FunctionPages()) {
                wxWindow* shown = ShowFunction(button, target);
                const std::string name = book->GetCurrentPageText().utf8_string() + " (page " +
                                         std::to_string(target) + ")";
                for (const std::string& fault : layoutcheck::Faults(frame->GetDashboard()))
                    ADD_FAILURE() << name << ": " << fault;
                // A page is narrowed to the dashboard's width and scrolls up
                // and down when it cannot be made lower; only the pages that
                // cannot be as narrow as a 1024-pixel window scroll sideways.
                if (!kWiderThanSmallest.count(target)) {
                    EXPECT_LE(shown->GetSize().x, book->GetClientSize().x)
                        << name << " scrolls sideways: it needs " << shown->GetSize().x
                        << " pixels across, the dashboard shows " << book->GetClientSize().x;
                }
                const char* prefix = size == wxSize(1024, 700) ? "small-" : size == wxSize(1600, 1000) ? "large-" : nullptr;
                // A picture is taken where the screen holds the window.
                const bool onScreen = wxRect(wxPoint(0, 0), guitest::ScreenSize()).Contains(frame->GetScreenRect());
                if (prefix && !onScreen && shots.count(target))
                    std::printf("no picture of %s: the screen does not hold the window at (%d,%d) %dx%d\n",
                                shots.at(target).c_str(), frame->GetScreenRect().x, frame->GetScreenRect().y,
                                frame->GetScreenRect().width, frame->GetScreenRect().height);
                if (prefix && onScreen && shots.count(target) && !taken.count(prefix + shots.at(target))) {
                    taken.insert(prefix + shots.at(target));
                    guitest::SaveShot(guitest::Capture(frame->GetDashboard()), prefix + shots.at(target));
                }
            }
        }
    }
    EXPECT_TRUE(answers.Dialogs().empty());
}

}  // namespace

namespace {

// The View options beside each equaliser and crossover graph, opened in the
// smallest window, where the graph area is lower than the options: every
// check box and combo box of theirs can be brought into the area the page
// shows, whole, by scrolling the options (the page itself does not scroll
// sideways); in a large window they all show whole as they are.
TEST_F(LayoutTest, ViewOptionsOfEveryGraphAreReachable)
{
    ModalAnswers answers(wxID_CANCEL);
    StartWithEveryModel();
    if (HasFatalFailure())
        return;
    for (const wxSize size : {wxSize(1024, 700), wxSize(1280, 1000)}) {
        Resize(size);
        const bool small = size.y < 1000;
        // Two models: the options depend on the graph's kind only.
        for (int thumb : {0, 1}) {
            SelectThumb(thumb);
            std::set<int> seen;
            for (const auto& [button, target] : FunctionPages()) {
                auto* graph = FindFirst<GraphEq>(book->GetPage(size_t(target)));
                if (!graph || !seen.insert(target).second)
                    continue;
                wxWindow* shown = ShowFunction(button, target);
                const std::string name = book->GetCurrentPageText().utf8_string() + " at " + std::to_string(size.x) +
                                         "x" + std::to_string(size.y) + " (thumb " + std::to_string(thumb) + ")";
                graph->ToggleViewPanel();
                ASSERT_TRUE(graph->GetSizer()->GetItem(graph->viewSizer, true)->IsShown()) << name;
                Settle(frame->GetDashboard());
                std::vector<wxWindow*> options;
                ShownOptions(graph, options);
                EXPECT_GE(options.size(), 8u) << name;
                for (const std::string& fault : layoutcheck::Faults(frame->GetDashboard()))
                    ADD_FAILURE() << name << ": " << fault;
                EXPECT_LE(shown->GetSize().x, book->GetClientSize().x) << name << " scrolls sideways";
                for (wxWindow* option : options) {
                    auto* scroller = dynamic_cast<wxScrolled<wxPanel>*>(option->GetParent());
                    if (scroller && small) {
                        // Brings the option to the top, or scrolls as far
                        // as the options go.
                        int unit = 1;
                        scroller->GetScrollPixelsPerUnit(nullptr, &unit);
                        const int y = scroller->CalcUnscrolledPosition(option->GetPosition()).y;
                        scroller->Scroll(0, y / std::max(unit, 1));
                        Settle(graph);
                    }
                    const wxRect visible = VisibleArea(option->GetParent(), book);
                    const wxRect rect = option->GetScreenRect();
                    EXPECT_TRUE(visible.Contains(rect))
                        << name << ": " << wxString(option->GetLabel()).utf8_string() << " at (" << rect.x << ","
                        << rect.y << ") " << rect.width << "x" << rect.height << ", the area shows (" << visible.x
                        << "," << visible.y << ") " << visible.width << "x" << visible.height;
                }
                if (auto* scroller = dynamic_cast<wxScrolled<wxPanel>*>(options.front()->GetParent()))
                    scroller->Scroll(0, 0);
                graph->ToggleViewPanel();
                Settle(frame->GetDashboard());
            }
        }
    }
    EXPECT_TRUE(answers.Dialogs().empty());
}

}  // namespace

namespace {

// Every page shown in a large window (1280 x 1000) and then in a small one
// (1024 x 700) is laid out as when it is opened in the small window: it does
// not keep the size of the larger layout (no sideways scroll, nothing cut,
// the layout check as clean), and grown again it fills the large window as
// before. The pages are first shown in the large window, as in a program
// started there.
TEST_F(LayoutTest, EveryPageFollowsTheWindowMadeSmallerAndLargerAgain)
{
    ModalAnswers answers(wxID_CANCEL);
    StartWithEveryModel();
    if (HasFatalFailure())
        return;
    const wxSize small(1024, 700), large(1280, 1000);
    // Each function button of the overview of thumbnail `thumb`, with the
    // page it shows.
    const auto functions = [&](int thumb) {
        SelectThumb(thumb);
        return FunctionPages();
    };
    for (int thumb : {0, 1}) {
        std::map<int, wxSize> shrunk;
        for (const auto& [button, target] : functions(thumb)) {
            Resize(large);
            wxWindow* shown = ShowFunction(button, target);
            const wxSize largeSize = shown->GetSize();
            const std::string name = book->GetCurrentPageText().utf8_string() + " (page " + std::to_string(target) +
                                     ", thumb " + std::to_string(thumb) + ")";
            Resize(small);
            Settle(frame->GetDashboard());
            for (const std::string& fault : layoutcheck::Faults(frame->GetDashboard()))
                ADD_FAILURE() << name << " made smaller: " << fault;
            shrunk[target] = shown->GetSize();
            if (!kWiderThanSmallest.count(target)) {
                EXPECT_LE(shown->GetSize().x, book->GetClientSize().x)
                    << name << " made smaller scrolls sideways: it is " << shown->GetSize().x
                    << " pixels across, the dashboard shows " << book->GetClientSize().x;
            }
            Resize(large);
            Settle(frame->GetDashboard());
            EXPECT_EQ(shown->GetSize(), largeSize) << name << " made large again";
        }
        // Opened in the small window, each page has the size it was given
        // there after the large one.
        Resize(small);
        for (const auto& [button, target] : functions(thumb)) {
            const wxSize opened = ShowFunction(button, target)->GetSize();
            EXPECT_EQ(opened, shrunk[target])
                << "page " << target << " opened in the small window is " << opened.x << "x" << opened.y
                << ", made smaller " << shrunk[target].x << "x" << shrunk[target].y;
        }
    }
    EXPECT_TRUE(answers.Dialogs().empty());
}

}  // namespace

namespace {

// The bound controls below `root` that are on screen, with their paths.
void ShownBindings(wxWindow* root, std::vector<std::pair<wxWindow*, gum::Path>>& out)
{
    for (wxWindow* child : root->GetChildren()) {
        if (child->IsTopLevel() || !child->IsShownOnScreen())
            continue;
        if (auto* bound = dynamic_cast<GumCtrl*>(child))
            out.emplace_back(child, bound->GetPath());
        ShownBindings(child, out);
    }
}

// Every control a page shows is bound to a property that the device tree
// of the shown model holds (the tree the device link builds for it from the
// model's templates), on every page of every model: a path spelt wrong, or
// one that only some models have, would leave a control blank and its
// writes refused without a word.
TEST_F(LayoutTest, EveryBoundPathExistsInTheTreeOfEveryModel)
{
    ModalAnswers answers(wxID_CANCEL);
    StartWithEveryModel();
    if (HasFatalFailure())
        return;
    for (int thumb = 0; thumb < 6; ++thumb) {
        SelectThumb(thumb);
        const std::string model = selector->GetThumbs()[size_t(thumb)]->GetPath().GetLast().Text().utf8_string();
        std::set<int> pages;
        size_t checked = 0;
        const auto check = [&](const std::string& where) {
            std::vector<std::pair<wxWindow*, gum::Path>> bindings;
            ShownBindings(frame, bindings);
            for (const auto& [control, path] : bindings) {
                if (path.IsRoot() && path.IsElementPath())
                    continue;  // not bound (yet)
                ++checked;
                // Padlocks are bound to an element, the other controls to
                // a property.
                gum::Error err;
                const bool exists = path.IsElementPath() ? gum::Tree::Get()->ElementExists(path, &err)
                                                         : gum::Tree::Get()->PropertyExists(path, &err);
                EXPECT_TRUE(exists)
                    << model << ", " << where << ": " << wxString(control->GetClassInfo()->GetClassName()).utf8_string()
                    << " bound to " << path.ToString().utf8_string() << " ("
                    << path.Resolved().ToString().utf8_string() << "): " << err.GetMessage().utf8_string();
            }
        };
        check("overview");
        for (const auto& [button, target] : FunctionPages()) {
            if (!pages.insert(target).second)
                continue;
            ShowFunction(button, target);
            check(book->GetCurrentPageText().utf8_string() + " (page " + std::to_string(target) + ")");
        }
        EXPECT_GE(pages.size(), 10u) << model;
        EXPECT_GT(checked, 100u) << model << ": the pages show hardly any bound control";
    }
    EXPECT_TRUE(answers.Dialogs().empty());
}

}  // namespace
