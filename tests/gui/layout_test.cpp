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
#include "korvel/horizfader.h"
#include "korvel/images.h"
#include "korvel/scale.h"
#include "model/gui_paths.h"
#include "tools/ampsim/sim.h"
#include "widgets/button.h"
#include "widgets/invisiblebook.h"
#include "widgets/rotary.h"
#include "widgets/resprov.h"
#include "gui/settings/securitypanel.h"
#include "gumctrl/securitymatrix.h"
#include "korvel/grid.h"
#include "korvel/text.h"

#include <wx/checkbox.h>
#include <wx/scrolwin.h>

#include <dlfcn.h>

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
        ASSERT_TRUE(WaitUntil(
            [&] {
                for (int model = 0; model < 6; ++model) {
                    bool on = false;
                    if (!gum::GuardedGet<bool>(gum::Tree::Get(), 7,
                                               IComm::Listener::DevicePath(0x6100 + model) +
                                                   gum::Path("About", "Online"),
                                               &gum::Property::GetValue, on) ||
                        !on)
                        return false;
                }
                return true;
            },
            20));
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
        const bool ok = WaitUntil([&] { return book->GetSelection() == page && shown->IsShownOnScreen(); });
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
// The input and output gain pages.
const std::set<int> kGainPages = {7, 8, 19, 20, 21};

wxRect PixelRect(const korvel::korPrimitive* p)
{
    int x = 0, y = 0, w = 0, h = 0;
    p->GetPixelPosition(&x, &y);
    p->GetPixelSize(&w, &h);
    return wxRect(x, y, w, h);
}

// The delay faders of a delay page keep their height whatever the window,
// the track runs up to the arrow buttons at its ends, and the scale shows
// every label where the fader is as wide as in a 1024-pixel window or
// wider.
void CheckDelayFaders(wxWindow* page, const std::string& name)
{
    for (wxWindow* child : page->GetChildren()) {
        auto* fader = dynamic_cast<GumHorizFader*>(child);
        if (!fader || !child->IsShown())
            continue;
        const wxSize size = child->GetSize();
        EXPECT_EQ(size.y, 40) << name << ": a delay fader is " << size.y << " pixels high";
        fader->UpdateLayout();
        const wxRect scale = PixelRect(fader->GetScale());
        const wxRect left = PixelRect(fader->GetLeftButton());
        const wxRect right = PixelRect(fader->GetRightButton());
        // As at the fader's own proportion: 40 canvas units between the
        // scale's end and the arrow, 50 the arrow's width.
        EXPECT_LE(right.x - scale.GetRight(), right.width)
            << name << ": the track ends short of its right arrow";
        EXPECT_LE(scale.x - left.GetRight(), right.width)
            << name << ": the track starts far from its left arrow";
        EXPECT_EQ(right.height, left.height) << name;
        if (size.x >= 300) {
            for (const ScaleMark& mark : fader->GetScale()->m_marks)
                EXPECT_FALSE(mark.flags & korvel::korHorizScale::LABEL_HIDDEN)
                    << name << ": the scale label \"" << mark.label.utf8_string()
                    << "\" is hidden on a fader " << size.x << " pixels wide";
        }
    }
}

TEST_F(LayoutTest, EveryPageOfEveryModelFitsAtEveryWindowSize)
{
    ModalAnswers answers(wxID_CANCEL);
    StartWithEveryModel();
    if (HasFatalFailure())
        return;

    // The pages that look broken at the smallest size are kept as pictures.
    const std::map<int, std::string> shots = {
        {1, "settings"},    {4, "local-io"},      {9, "delay-input"},       {11, "peq-input"},
        {12, "compressor"}, {15, "delay-output"}, {16, "driver-alignment"}, {17, "crossover"},
        {22, "limiter"},    {10, "geq"},          {0, "presets"},           {21, "output-gain-8"},
    };
    std::set<std::string> taken;
    // 1024x780 is the frame's own height when no window manager fits it to
    // a 700-pixel screen.
    const wxSize sizes[] = {{1024, 700}, {1024, 780}, {1280, 800}, {1366, 768}, {1600, 1000}, {1920, 1080}};
    for (const wxSize& size : sizes) {
        Resize(size);
        const std::string where = std::to_string(size.x) + "x" + std::to_string(size.y);
        // Two models: the options depend on the graph's kind only.
        for (int thumb : {0, 1}) {
            SelectThumb(thumb);
            OverviewPage* page = overview->GetCurrentPage();
            const std::string model =
                selector->GetThumbs()[size_t(thumb)]->GetPath().GetLast().Text().utf8_string();
            SCOPED_TRACE(
                where + ", " +
                wxString(dynamic_cast<wxWindow*>(page)->GetClassInfo()->GetClassName()).utf8_string() +
                " of " + model);
            for (const std::string& fault : layoutcheck::Faults(overview))
                ADD_FAILURE() << "overview: " << fault;

            for (const auto& [button, target] : FunctionPages()) {
                wxWindow* shown = ShowFunction(button, target);
                const std::string name =
                    book->GetCurrentPageText().utf8_string() + " (page " + std::to_string(target) + ")";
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
                // The gain pages, the most used, are whole from a laptop's
                // 1366 x 768 up: no scrolling to reach a polarity button or
                // the bottom of a fader.
                if (kGainPages.count(target) && size.x >= 1366) {
                    EXPECT_LE(shown->GetSize().y, book->GetClientSize().y)
                        << name << " scrolls up and down: it needs " << shown->GetSize().y
                        << " pixels, the dashboard shows " << book->GetClientSize().y;
                }
                CheckDelayFaders(shown, name);
                const char* prefix = size == wxSize(1024, 700)    ? "small-"
                                     : size == wxSize(1366, 768)  ? "laptop-"
                                     : size == wxSize(1600, 1000) ? "large-"
                                     : size == wxSize(1920, 1080) ? "wide-"
                                                                  : nullptr;
                // A picture is taken where the screen holds the window.
                const bool onScreen =
                    wxRect(wxPoint(0, 0), guitest::ScreenSize()).Contains(frame->GetScreenRect());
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
                const std::string name = book->GetCurrentPageText().utf8_string() + " at " +
                                         std::to_string(size.x) + "x" + std::to_string(size.y) + " (thumb " +
                                         std::to_string(thumb) + ")";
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
                        << name << ": " << wxString(option->GetLabel()).utf8_string() << " at (" << rect.x
                        << "," << rect.y << ") " << rect.width << "x" << rect.height << ", the area shows ("
                        << visible.x << "," << visible.y << ") " << visible.width << "x" << visible.height;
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
            const std::string name = book->GetCurrentPageText().utf8_string() + " (page " +
                                     std::to_string(target) + ", thumb " + std::to_string(thumb) + ")";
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

// Every page that is taller or wider than the dashboard scrolls alone: the
// shown page moves by what the book scrolls, the hidden pages are left
// where they are (the harness fails the test on any toolkit critical, which
// GTK logs for each hidden page it is made to place), and a page shown while
// another is scrolled starts at its top left corner.
TEST_F(LayoutTest, ScrollingMovesOnlyTheShownPage)
{
    ModalAnswers answers(wxID_CANCEL);
    StartWithEveryModel();
    if (HasFatalFailure())
        return;
    // The bars stand beside the page, not over it only while the pointer
    // is near (the tests run with overlay bars switched off for the whole
    // process, so the window's own setting is read).
    using GetOverlay = int (*)(void*);
    if (auto overlay =
            reinterpret_cast<GetOverlay>(dlsym(RTLD_DEFAULT, "gtk_scrolled_window_get_overlay_scrolling"))) {
        EXPECT_EQ(overlay(book->GetHandle()), 0) << "the dashboard's scroll bars are overlaid";
    }
    int scrolled = 0;
    for (const wxSize size : {wxSize(1024, 700), wxSize(1366, 768)}) {
        Resize(size);
        for (int thumb : {0, 1}) {
            SelectThumb(thumb);
            for (const auto& [button, target] : FunctionPages()) {
                wxWindow* shown = ShowFunction(button, target);
                const std::string name = book->GetCurrentPageText().utf8_string() + " (page " +
                                         std::to_string(target) + ") at " + std::to_string(size.x) + "x" +
                                         std::to_string(size.y);
                EXPECT_EQ(shown->GetPosition(), wxPoint(0, 0)) << name << " is not shown from its top";
                const wxSize client = book->GetClientSize();
                if (shown->GetSize().x <= client.x && shown->GetSize().y <= client.y)
                    continue;
                ++scrolled;
                std::map<wxWindow*, wxPoint> hidden;
                for (size_t p = 0; p < book->GetPageCount(); ++p)
                    if (book->GetPage(p) != shown)
                        hidden[book->GetPage(p)] = book->GetPage(p)->GetPosition();
                // To the far end and half way back, as the wheel does step
                // by step.
                for (int step : {1000, 3}) {
                    book->Scroll(step, step);
                    Settle(frame->GetDashboard());
                    EXPECT_EQ(shown->GetPosition(), book->CalcScrolledPosition(wxPoint(0, 0))) << name;
                }
                EXPECT_NE(shown->GetPosition(), wxPoint(0, 0)) << name << " did not scroll";
                for (const auto& [page, at] : hidden)
                    EXPECT_EQ(page->GetPosition(), at) << name << ": a hidden page moved";
            }
        }
    }
    // Pages scroll at both sizes (the smallest window at least).
    EXPECT_GT(scrolled, 0);
    EXPECT_TRUE(answers.Dialogs().empty());
}

}  // namespace

namespace {

// Resized again and again while amplifiers come online (their bring-up
// batches running in the GUI thread), the main window is laid out at each
// new size at once, as after the bring-up: the overview and the dashboard
// reach the window's right edge and no further, and the shown page is as
// wide as the dashboard.
TEST_F(LayoutTest, ResizedWhileAmplifiersComeOnlineIsLaidOutAtOnce)
{
    ModalAnswers answers(wxID_CANCEL);
    frame = Start();
    ASSERT_NE(frame, nullptr);
    sim = std::make_unique<ampsim::Simulator>("127.0.0.1", IComm::Listener::Instance()->BoundPort());
    std::vector<uint64_t> ids;
    for (int i = 0; i < 12; ++i) {
        ampsim::Config c;
        c.deviceId = 0x6200 + uint64_t(i);
        c.model = i % 6;
        c.beaconPeriodMs = 20;
        c.dataChangePeriodMs = 20;
        c.metering = true;
        ids.push_back(c.deviceId);
        sim->Add(c)->SendBeacon();
    }
    const auto online = [&] {
        int n = 0;
        for (uint64_t id : ids) {
            bool on = false;
            if (gum::GuardedGet<bool>(gum::Tree::Get(), 7,
                                      IComm::Listener::DevicePath(id) + gum::Path("About", "Online"),
                                      &gum::Property::GetValue, on) &&
                on)
                ++n;
        }
        return n;
    };
    wxWindow* overviewPane = frame->GetDockManager().GetPane("Overview").window;
    wxWindow* dashboard = frame->GetDashboard();
    book = frame->GetDashboard()->m_book;
    ASSERT_NE(overviewPane, nullptr);
    // Whether the window is laid out at its size; `why` tells what is not.
    const auto laidOut = [&](std::string* why) {
        const int right = frame->GetClientSize().x;
        for (wxWindow* pane : {overviewPane, dashboard}) {
            const wxRect rect = pane->GetRect();
            if (rect.GetRight() >= right || rect.GetRight() < right - 12) {
                *why = std::string(pane == dashboard ? "dashboard" : "overview") + " ends at " +
                       std::to_string(rect.GetRight()) + ", the window's client area is " +
                       std::to_string(right) + " pixels across";
                return false;
            }
        }
        wxWindow* page = book->GetPage(size_t(book->GetSelection()));
        if (page && page->GetSize().x != book->GetClientSize().x) {
            *why = "the page is " + std::to_string(page->GetSize().x) + " pixels across, the dashboard " +
                   std::to_string(book->GetClientSize().x);
            return false;
        }
        return true;
    };
    int resizes = 0, during = 0;
    // Until every amplifier is online, and a few sizes after (a sanitizer
    // build beside a dozen other test programs on two cores brings twelve
    // amplifiers up in well over half a minute while resized every second).
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    for (int after = 0; after < 4 && std::chrono::steady_clock::now() < end; ++resizes) {
        const bool bringingUp = online() < int(ids.size());
        during += bringingUp ? 1 : 0;
        after += bringingUp ? 0 : 1;
        const wxSize size = resizes % 2 ? wxSize(1600, 1000) : wxSize(1024, 680);
        frame->SetSize(wxRect(wxPoint(0, 0), size));
        std::string why;
        const bool ok =
            WaitUntil([&] { return frame->GetSize() == size && laidOut(&why); }, 1) || laidOut(&why);
        EXPECT_TRUE(ok) << "resize " << resizes << " to " << size.x << "x" << size.y << " with " << online()
                        << " of " << ids.size() << " amplifiers online: " << why;
    }
    EXPECT_EQ(online(), int(ids.size()));
    // The window was resized while amplifiers came online.
    EXPECT_GT(during, 0);
    EXPECT_TRUE(answers.Dialogs().empty());
}

}  // namespace

namespace {

void ShownKnobs(wxWindow* root, std::vector<Rotary*>& out)
{
    for (wxWindow* child : root->GetChildren()) {
        if (!child->IsShown())
            continue;
        if (auto* knob = dynamic_cast<Rotary*>(child))
            out.push_back(knob);
        else
            ShownKnobs(child, out);
    }
}

// Every knob caption (the Settings page's LCD knobs, the compressor's and
// the crossover's) is drawn in the same readable font at every window size,
// and fits the box drawn behind it.
TEST_F(LayoutTest, KnobCaptionsAreReadableAtEverySize)
{
    ModalAnswers answers(wxID_CANCEL);
    StartWithEveryModel();
    if (HasFatalFailure())
        return;
    for (const wxSize size : {wxSize(1024, 700), wxSize(1366, 768), wxSize(1920, 1080)}) {
        Resize(size);
        SelectThumb(1);
        for (const auto& [button, target] : FunctionPages()) {
            if (target != 1 && target != 12 && target != 17)
                continue;
            wxWindow* shown = ShowFunction(button, target);
            std::vector<Rotary*> knobs;
            ShownKnobs(shown, knobs);
            EXPECT_FALSE(knobs.empty()) << "page " << target;
            for (Rotary* knob : knobs) {
                const std::string name = knob->GetLabel().utf8_string() + " on page " +
                                         std::to_string(target) + " at " + std::to_string(size.x) + "x" +
                                         std::to_string(size.y);
                const Rotary::Geometry& g = knob->GetGeometry();
                EXPECT_EQ(g.captionFont, Rotary::kCaptionFont) << name << " (knob " << g.d << " px)";
                EXPECT_LE(g.captionWidth, g.captionBox.width) << name;
                // The knob's drawing ends inside the control.
                EXPECT_LE(g.centre.y + g.scaleRadius, knob->GetClientSize().y) << name;
            }
        }
    }
}

}  // namespace

namespace {

void ShownGroupControls(wxWindow* root, std::vector<wxWindow*>& out)
{
    for (wxWindow* child : root->GetChildren()) {
        if (!child->IsShown())
            continue;
        if (dynamic_cast<wxCheckBoxBase*>(child))
            out.push_back(child);
        else
            ShownGroupControls(child, out);
    }
}

// The View groups beside the output PEQ and crossover graphs in the windows
// of small laptops: every check box of the model's grid can be scrolled into
// the area the page shows, by the wheel too, and "Clear" and "As Mix Mtx"
// show; switching to the other model's grid and scrolling makes the toolkit
// complain of no hidden box (the harness fails on its criticals).
TEST_F(LayoutTest, ViewGroupsOfEveryGraphAreReachable)
{
    ModalAnswers answers(wxID_CANCEL);
    StartWithEveryModel();
    if (HasFatalFailure())
        return;
    for (const wxSize size : {wxSize(1024, 700), wxSize(1366, 768)}) {
        Resize(size);
        for (int thumb : {0, 1}) {
            SelectThumb(thumb);
            std::set<int> seen;
            for (const auto& [button, target] : FunctionPages()) {
                auto* graph = FindFirst<GraphEq>(book->GetPage(size_t(target)));
                if (!graph || graph->mode == 0 || !seen.insert(target).second)
                    continue;
                ShowFunction(button, target);
                const std::string name = book->GetCurrentPageText().utf8_string() + " at " +
                                         std::to_string(size.x) + "x" + std::to_string(size.y) + " (thumb " +
                                         std::to_string(thumb) + ")";
                graph->ToggleViewGroupsPanel();
                ASSERT_TRUE(graph->GetSizer()->GetItem(graph->viewGroupsSizer, true)->IsShown()) << name;
                Settle(frame->GetDashboard());
                for (const std::string& fault : layoutcheck::Faults(frame->GetDashboard()))
                    ADD_FAILURE() << name << ": " << fault;
                for (Button* b : {graph->clearButton, graph->asMixMtxButton})
                    EXPECT_TRUE(VisibleArea(b->GetParent(), book).Contains(b->GetScreenRect()))
                        << name << ": " << b->GetLabel();
                std::vector<wxWindow*> boxes;
                ShownGroupControls(graph->viewGroupRows, boxes);
                EXPECT_EQ(boxes.size(), thumb == 0 ? 18u : 32u) << name;
                wxScrolled<wxPanel>* rows = graph->viewGroupRows;
                int unit = 1;
                rows->GetScrollPixelsPerUnit(nullptr, &unit);
                for (wxWindow* box : boxes) {
                    const int y = rows->CalcUnscrolledPosition(box->GetPosition()).y;
                    rows->Scroll(0, y / std::max(unit, 1));
                    Settle(graph);
                    const wxRect visible = VisibleArea(rows, book);
                    const wxRect rect = box->GetScreenRect();
                    EXPECT_TRUE(visible.Contains(rect))
                        << name << ": box at (" << rect.x << "," << rect.y << ") " << rect.width << "x"
                        << rect.height << ", the area shows (" << visible.x << "," << visible.y << ") "
                        << visible.width << "x" << visible.height;
                }
                rows->Scroll(0, 0);
                graph->ToggleViewGroupsPanel();
                Settle(frame->GetDashboard());
            }
        }
    }
    EXPECT_TRUE(answers.Dialogs().empty());
}

}  // namespace

namespace {

void Texts(const korvel::korPrimitive* item, std::vector<const korvel::korText*>& out)
{
    if (auto* text = dynamic_cast<const korvel::korText*>(item)) {
        out.push_back(text);
    } else if (auto* grid = dynamic_cast<const korvel::korGrid*>(item)) {
        for (const auto& cell : grid->GetCells())
            Texts(cell.item, out);
    } else if (auto* container = dynamic_cast<const korvel::korContainer*>(item)) {
        for (const korvel::korPrimitive* child : container->GetChildren())
            Texts(child, out);
    }
}

// The Security page's preset matrix at every window size: its headings and
// legend ("Legend", "Free", "Read-only", "Hidden") are drawn at least 12
// pixels high, the texts on its padlocks at least 9, all in a colour that
// stands out from the matrix's grey.
TEST_F(LayoutTest, SecurityMatrixTextsAreReadableAtEverySize)
{
    ModalAnswers answers(wxID_CANCEL);
    StartWithEveryModel();
    if (HasFatalFailure())
        return;
    const std::set<wxString> legend = {"Legend", "Free", "Read-only", "Hidden"};
    const auto luminance = [](const wxColour& c) {
        return (299 * c.Red() + 587 * c.Green() + 114 * c.Blue()) / 1000;
    };
    const int background = luminance(ResProv::GetLightColour(kRoleWidgetBackground));
    for (const wxSize size : {wxSize(1024, 700), wxSize(1366, 768), wxSize(1920, 1080)}) {
        Resize(size);
        SelectThumb(1);
        for (const auto& [button, target] : FunctionPages()) {
            if (target != 3)
                continue;
            auto* page = dynamic_cast<SecurityPanel*>(ShowFunction(button, target));
            ASSERT_NE(page, nullptr);
            std::vector<const korvel::korText*> texts;
            Texts(page->m_matrix, texts);
            EXPECT_GT(texts.size(), 40u);
            int legendTexts = 0;
            for (const korvel::korText* t : texts) {
                const std::string name =
                    t->m_label.utf8_string() + " at " + std::to_string(size.x) + "x" + std::to_string(size.y);
                const bool isLegend = legend.count(t->m_label) > 0;
                legendTexts += isLegend;
                // (A pixel less where the font cache has the face only a
                // pixel smaller.)
                EXPECT_GE(t->GetDrawFont().GetPixelSize().y, isLegend ? 11 : 8) << name;
                EXPECT_GE(std::abs(luminance(t->m_colour) - background), 100) << name;
            }
            EXPECT_EQ(legendTexts, 4);
        }
    }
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
        const std::string model =
            selector->GetThumbs()[size_t(thumb)]->GetPath().GetLast().Text().utf8_string();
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
                EXPECT_TRUE(exists) << model << ", " << where << ": "
                                    << wxString(control->GetClassInfo()->GetClassName()).utf8_string()
                                    << " bound to " << path.ToString().utf8_string() << " ("
                                    << path.Resolved().ToString().utf8_string()
                                    << "): " << err.GetMessage().utf8_string();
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
