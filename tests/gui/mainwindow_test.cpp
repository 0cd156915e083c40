// The whole program through its start-up unit (main window, listener on
// loopback, simulated amplifiers, shut-down) and the main window's own
// behaviour: panes, caption, menus, status fields, battery, open preset.
#include "gui/mainframe.h"
#include "gui/menubar.h"
#include "gui/startup.h"

#include "tests/gui/gui_test_util.h"
#include "tests/gui/logcapture.h"
#include "support/devicetree.h"
#include "support/program.h"

#include "links/listener.h"
#include "gui/pane/clipboard.h"
#include "gui/dashboard.h"
#include "gui/elementselector.h"
#include "gui/elementthumb.h"
#include "gui/pane/filedialog.h"
#include "gui/logpanel.h"
#include "gui/filters/xoverpanel.h"
#include "gui/settings/settingspanel.h"
#include "gumctrl/boundcontrols.h"
#include "gum/guarded.h"
#include "gum/tree.h"
#include "gum/users.h"
#include "model/gui_paths.h"
#include "model/gui_settings.h"
#include "model/device_model.h"
#include "model/names.h"
#include "platform/threads.h"
#include "preset/presetfile.h"
#include "preset/virtualdevice.h"
#include "tools/ampsim/sim.h"
#include "widgets/invisiblebook.h"
#include "widgets/resprov.h"
#include "widgets/statusbar.h"
#include "widgets/titlefit.h"

#include <wx/eventfilter.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <mutex>
#include <cstdlib>
#include <memory>
#include <thread>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <wx/dcmemory.h>
#include <wx/dcscreen.h>
#include <wx/filename.h>
#include <wx/settings.h>
#include <wx/snglinst.h>
#include <wx/textctrl.h>
#include <wx/utils.h>
#include <wx/weakref.h>

namespace {

using guitest::ModalAnswers;
using guitest::Pump;

wxArrayString Args(std::initializer_list<const char*> list)
{
    wxArrayString out;
    for (const char* a : list)
        out.Add(a);
    return out;
}

bool WaitUntil(const std::function<bool()>& done, int seconds = guitest::kWaitMs / 1000)
{
    return guitest::WaitFor(done, seconds * 1000);
}

// The window as the screen shows it, menu bar and status bar included.
wxImage WholeWindow(wxWindow* w)
{
    guitest::Capture(w);  // repaints
    const wxRect r = w->GetScreenRect();
    wxBitmap bitmap(r.width, r.height);
    wxMemoryDC memory(bitmap);
    wxScreenDC screen;
    memory.Blit(0, 0, r.width, r.height, &screen, r.x, r.y);
    memory.SelectObject(wxNullBitmap);
    return bitmap.ConvertToImage();
}

// Each test starts the program's start-up in a home folder of its own (the
// single-instance lock lives there) from the repository's folder.
class StartupTest : public guitest::ProgramTest {
protected:
    static bool ReadExpert(bool& value)
    {
        return gum::GuardedGet<bool>(gum::Tree::Get(), 7, model::GuiExpertPath(), &gum::Property::GetValue,
                                     value);
    }
    // A running copy, a process of its own holding the lock `name` in
    // `folder` (the home folder when empty): the start-up shows its box,
    // builds nothing and leaves the running copy alone.
    void ExpectSecondCopyRefused(const wxString& name, const wxString& folder)
    {
        int ready[2];
        ASSERT_EQ(pipe(ready), 0);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            wxSingleInstanceChecker running;
            const char ok = running.Create(name, folder) ? 1 : 0;
            (void)!write(ready[1], &ok, 1);
            pause();
            _exit(0);
        }
        char ok = 0;
        EXPECT_EQ(read(ready[0], &ok, 1), 1);
        EXPECT_EQ(ok, 1);
        if (ok == 1) {
            ModalAnswers answers(wxID_OK);
            EXPECT_FALSE(startup.Run({}, hooks));
            EXPECT_EQ(answers.Dialogs().size(), 1u);
            if (!answers.Dialogs().empty()) {
                EXPECT_EQ(answers.Dialogs()[0].title, "Sorvani-Desk - Fatal Error");
                EXPECT_EQ(answers.Dialogs()[0].message,
                          "Another instance of Sorvani-Desk\nis already running !\n\nAborting...");
            }
            EXPECT_EQ(gum::Tree::Get(), nullptr);
        }
        int status = 0;
        EXPECT_EQ(waitpid(child, &status, WNOHANG), 0) << "the running copy ended";
        kill(child, SIGKILL);
        waitpid(child, &status, 0);
        close(ready[0]);
        close(ready[1]);
    }
};

TEST_F(StartupTest, WholeProgramWithThreeAmplifiersShutsDownInOrder)
{
    hooks.osVersion = [] { return platform::OsVersion{5, 0, "Windows 2000"}; };
    ModalAnswers answers(wxID_OK);
    ASSERT_TRUE(startup.Run({}, hooks));
    MainFrame* frame = startup.Frame();
    ASSERT_NE(frame, nullptr);
    IComm::Listener* listener = IComm::Listener::Instance();
    ASSERT_NE(listener, nullptr);
    ASSERT_EQ(listener->WaitUntilStarted(guitest::kWaitMs), IComm::Listener::State::Running);
    EXPECT_TRUE(answers.Dialogs().empty());

    // The menu bar, hidden while the toolkit first lays the window out, is
    // shown once the window is, and the panes lie below it.
    ASSERT_NE(frame->GetMenuBar(), nullptr);
    EXPECT_TRUE(guitest::WaitFor([&] { return frame->GetMenuBar()->IsShown(); }));
    EXPECT_GT(frame->GetMenuBar()->GetSize().y, 10);
    EXPECT_LE(frame->GetClientSize().y + frame->GetMenuBar()->GetSize().y, frame->GetSize().y);

    // The panes: name, caption, dock side, best size, shown.
    struct PaneRow {
        const char* name;
        const char* caption;
        int direction;
        int layer;
        wxSize best;  // wxDefaultSize: the window's own
        bool shown;
        bool floatable;
        bool closable;
    };
    const PaneRow rows[] = {
        {"Overview", "Overview", wxAUI_DOCK_TOP, 0, wxSize(1024, 210), true, false, false},
        {"Dashboard", "Input Gain", wxAUI_DOCK_CENTRE, 0, wxDefaultSize, true, false, false},
        {"Select", "Selector", wxAUI_DOCK_LEFT, 1, wxSize(200, -1), true, false, false},
        {"Log", "Log", wxAUI_DOCK_BOTTOM, 0, wxSize(-1, 80), false, true, true},
    };
    for (const PaneRow& row : rows) {
        SCOPED_TRACE(row.name);
        wxAuiPaneInfo& pane = frame->GetDockManager().GetPane(row.name);
        ASSERT_TRUE(pane.IsOk());
        EXPECT_EQ(pane.caption, row.caption);
        EXPECT_EQ(pane.dock_direction, row.direction);
        EXPECT_EQ(pane.dock_layer, row.layer);
        if (row.best != wxDefaultSize) {
            EXPECT_EQ(pane.best_size, row.best);
        }
        EXPECT_EQ(pane.IsShown(), row.shown);
        EXPECT_EQ(pane.IsFloatable(), row.floatable);
        EXPECT_EQ(pane.HasCloseButton(), row.closable);
    }
    EXPECT_EQ(frame->GetDockManager().GetFlags(), 0x1C9);
    EXPECT_TRUE(frame->GetDockManager().GetPane("Dashboard").HasMaximizeButton());
    EXPECT_EQ(frame->GetDockManager().GetPane("Log").dock_pos, 1);
    wxAuiPaneInfo& overview = frame->GetDockManager().GetPane("Overview");
    EXPECT_EQ(overview.min_size, wxSize(1024, 210));
    EXPECT_EQ(overview.max_size, wxSize(1200, 500));

    // Three metering amplifiers beacon to the bound port, as `ampsim`
    // starts them: every second until the program sets their heartbeat,
    // reporting at the period the program sets.
    const uint16_t port = listener->BoundPort();
    ampsim::Simulator sim("127.0.0.1", port);
    const int models[] = {0, 3, 5};
    for (int i = 0; i < 3; ++i) {
        ampsim::Config c;
        c.deviceId = 0x5000 + i;
        c.model = models[i];
        c.beaconPeriodMs = 1000;
        c.followHeartbeat = true;
        c.followDataChangePeriod = true;
        c.metering = true;
        sim.Add(c)->SendBeacon();
    }
    gum::Proxy reader;
    reader.SetLevel(7);
    auto online = [&](int i) {
        bool on = false;
        return gum::GuardedGet<bool>(gum::Tree::Get(), 7,
                                     IComm::Listener::DevicePath(0x5000 + i) + gum::Path("About", "Online"),
                                     &gum::Property::GetValue, on) &&
               on;
    };
    ASSERT_TRUE(WaitUntil([&] { return online(0) && online(1) && online(2); }));

    // The side bar: one thumbnail per amplifier, online, the first one
    // selected for the whole program, its meters moving.
    auto* side = dynamic_cast<ElementSelectorPanel*>(frame->GetDockManager().GetPane("Select").window);
    ASSERT_NE(side, nullptr);
    ElementSelector* selector = side->GetSelector();
    ASSERT_TRUE(
        WaitUntil([&] { return selector->GetThumbs().size() == 3 && selector->GetSelectedIndex() == 0; }));
    std::vector<ThumbSorvaniK*> thumbs;
    for (const auto& t : selector->GetThumbs()) {
        thumbs.push_back(dynamic_cast<ThumbSorvaniK*>(t.get()));
        ASSERT_NE(thumbs.back(), nullptr);
    }
    ASSERT_TRUE(WaitUntil([&] {
        return std::none_of(thumbs.begin(), thumbs.end(), [](ThumbSorvaniK* t) { return t->OfflineShown(); });
    }));
    EXPECT_EQ(gum::LookupVariable(gum::Intern("$SELECTED_DEVICE")).Text(),
              selector->GetThumbs()[0]->GetPath().GetLast().Text());
    std::string stillness;  // why the meters were found standing still
    // Meter readings the running listener's result queue has shed so far.
    auto shedCount = [] {
        IComm::Listener* l = IComm::Listener::Instance();
        if (!l)
            return uint64_t(0);
        std::lock_guard<std::mutex> lock(l->Results().Mutex());
        return l->Results().ShedCount();
    };
    // The first input and output meter of every thumbnail move.
    // Bounded by the harness's wait: how soon meters move is the program's
    // speed, which a loaded machine cannot show.
    auto metersMove = [&](int seconds) {
        std::vector<ThumbSorvaniK*> shown;
        for (const auto& t : selector->GetThumbs())
            shown.push_back(dynamic_cast<ThumbSorvaniK*>(t.get()));
        std::vector<std::pair<double, double>> first;
        for (ThumbSorvaniK* t : shown)
            first.emplace_back(t ? t->MeterLevel(false, 0) : 0.0, t ? t->MeterLevel(true, 0) : 0.0);
        std::vector<bool> moved(shown.size(), false);
        const uint64_t shedBefore = shedCount();
        if (WaitUntil(
                [&] {
                    for (size_t i = 0; i < shown.size(); ++i)
                        moved[i] =
                            moved[i] || (shown[i] && shown[i]->MeterLevel(false, 0) != first[i].first &&
                                         shown[i]->MeterLevel(true, 0) != first[i].second);
                    return std::all_of(moved.begin(), moved.end(), [](bool m) { return m; });
                },
                seconds))
            return true;
        // A machine so loaded that the GUI thread cannot keep up makes the
        // result queue shed the meter readings of every amplifier but the
        // selected one, as it is built to; then the selected one's must move.
        const int selected = selector->GetSelectedIndex();
        const uint64_t shed = shedCount() - shedBefore;
        if (shed > 0 && selected >= 0 && size_t(selected) < moved.size() && moved[size_t(selected)]) {
            std::printf(
                "[ shed     ] %llu meter readings shed under load; the selected amplifier's meters moved\n",
                static_cast<unsigned long long>(shed));
            return true;
        }
        // What a failure needs to be understood: which moved, what was shed,
        // and the end of the program's log (offline, time-outs, overflow).
        stillness = "moved:";
        for (bool m : moved)
            stillness += m ? " yes" : " no";
        stillness += ", selected " + std::to_string(selected) + ", shed " + std::to_string(shed) + "\n";
        if (auto* logPane = dynamic_cast<LogPanel*>(frame->GetDockManager().GetPane("Log").window)) {
            const wxString text = logPane->GetTextCtrl()->GetValue();
            stillness += text.Right(2000).ToStdString();
        }
        return false;
    };
    EXPECT_TRUE(metersMove(guitest::kWaitMs / 1000))
        << "the meters of some amplifier stand still; " << stillness;

    auto* log = dynamic_cast<LogPanel*>(frame->GetDockManager().GetPane("Log").window);
    ASSERT_NE(log, nullptr);
    EXPECT_TRUE(log->GetTextCtrl()->GetValue().Contains("Application initialisation succeed"));

    // The window with the log pane shown, once every amplifier's input
    // meters show a level; under the load that sheds the unselected
    // amplifiers' readings (see above), once the selected one's do.
    const uint64_t shedBeforeLevels = shedCount();
    auto showsLevel = [](ThumbSorvaniK* t) { return t->MeterLevel(false, 0) > -150.0; };
    if (!WaitUntil([&] { return std::all_of(thumbs.begin(), thumbs.end(), showsLevel); })) {
        const int selected = selector->GetSelectedIndex();
        const uint64_t shed = shedCount() - shedBeforeLevels;
        ASSERT_TRUE(selected >= 0 && size_t(selected) < thumbs.size());
        EXPECT_TRUE(shed > 0 && showsLevel(thumbs[size_t(selected)]))
            << "an amplifier's input meter shows no level; shed " << shed;
        std::printf(
            "[ shed     ] %llu meter readings shed under load; the selected amplifier shows a level\n",
            static_cast<unsigned long long>(shed));
    }
    frame->SetSize(1024, 780);
    frame->GetDockManager().GetPane("Log").Show();
    frame->GetDockManager().Update();
    WaitUntil([] { return false; }, 1);
    EXPECT_EQ(frame->GetIcons().GetIconCount(), 1u);
    // Live meters and log lines: saved to be looked at, not compared.
    EXPECT_FALSE(guitest::SaveShot(WholeWindow(frame), "main-window").empty());

    // The listener's thread and one link thread per amplifier run.
    auto networkThreads = [] {
        int n = 0;
        for (const std::string& name : platform::ThreadNames())
            n += name == "sd-listener" || name == "sd-device";
        return n;
    };
    EXPECT_GE(networkThreads(), 4);

    // Quit: the listener goes with the window, before the panes; the
    // shut-down steps free users, lock and tree.
    wxWeakRef<wxWindow> gone(frame);
    wxCommandEvent quit(wxEVT_MENU, wxID_EXIT);
    frame->ProcessWindowEvent(quit);
    ASSERT_TRUE(WaitUntil([&] { return !gone; }));
    EXPECT_EQ(IComm::Listener::Instance(), nullptr);
    EXPECT_EQ(startup.Shutdown(), 0);
    EXPECT_EQ(gum::Tree::Get(), nullptr);
    EXPECT_EQ(UserManager::Get(), nullptr);
    EXPECT_EQ(networkThreads(), 0);  // none of the network threads is left
    EXPECT_TRUE(answers.Dialogs().empty());

    // Started again while the amplifiers run on, still reporting to the
    // registration of the program that quit: all three come online again,
    // their thumbnails live and their meters moving; nothing is
    // written to them on the way. The program aims at 15 s for this; a
    // loaded or two-core sanitizer run cannot hold a wall-clock time, so the
    // waits have the harness's bound and the time taken is printed.
    for (const auto& amp : sim.All())
        amp->ClearRequests();
    hooks.listenerSetting = [port] { return wxString::Format("127.0.0.1:%u", unsigned(port)); };
    const auto restart = std::chrono::steady_clock::now();
    ASSERT_TRUE(startup.Run({}, hooks));
    frame = startup.Frame();
    ASSERT_NE(frame, nullptr);
    ASSERT_NE(IComm::Listener::Instance(), nullptr);
    ASSERT_EQ(IComm::Listener::Instance()->WaitUntilStarted(guitest::kWaitMs),
              IComm::Listener::State::Running);
    EXPECT_EQ(IComm::Listener::Instance()->BoundPort(), port);
    side = dynamic_cast<ElementSelectorPanel*>(frame->GetDockManager().GetPane("Select").window);
    ASSERT_NE(side, nullptr);
    selector = side->GetSelector();
    auto live = [&] {
        if (!online(0) || !online(1) || !online(2) || selector->GetThumbs().size() != 3)
            return false;
        for (const auto& t : selector->GetThumbs()) {
            auto* thumb = dynamic_cast<ThumbSorvaniK*>(t.get());
            if (!thumb || thumb->OfflineShown())
                return false;
        }
        return true;
    };
    ASSERT_TRUE(WaitUntil(live)) << "not every amplifier online again";
    EXPECT_TRUE(metersMove(guitest::kWaitMs / 1000))
        << "the meters of some amplifier stand still after the restart; " << stillness;
    std::printf("[ restart  ] all three online again with moving meters after %.1f s\n",
                std::chrono::duration<double>(std::chrono::steady_clock::now() - restart).count());
    for (const auto& amp : sim.All())
        for (const auto& r : amp->Requests())
            if (r.code == ampsim::kCmdSetProperty && r.args.size() >= 4) {
                EXPECT_EQ(IComm::LoadU32(r.args.data()), uint32_t(ampsim::kPropDataChangePeriod));
            }
    gone = frame;
    frame->ProcessWindowEvent(quit);
    ASSERT_TRUE(WaitUntil([&] { return !gone; }));
    EXPECT_EQ(startup.Shutdown(), 0);
    EXPECT_EQ(networkThreads(), 0);
}

// File > "Open preset..." of the main window start-up builds: the open
// dialog of preset files, and the chosen file as a new virtual device.
TEST_F(StartupTest, OpenPresetShowsTheOpenDialogAndMakesAVirtualDevice)
{
    ASSERT_TRUE(startup.Run({}, hooks));
    MainFrame* frame = startup.Frame();
    ASSERT_NE(frame, nullptr);
    gum::Tree* tree = gum::Tree::Get();
    auto devices = [tree] {
        wxArrayString names;
        tree->GetElementNames(7, gum::DevicesPath + gum::Path("*"), names);
        return names;
    };
    // A preset file of a K³ 48.
    ASSERT_TRUE(CreateVirtualDevice(3));
    const wxArrayString one = devices();
    ASSERT_EQ(one.size(), 1u);
    const PresetFileData image = ReadPresetImageFromDevice(gum::DevicesPath + gum::Path(one[0]), false);
    ASSERT_FALSE(image.empty());
    const wxString file = m_home + "/stage.svp";
    ASSERT_TRUE(WritePresetFile(image, file));

    for (const bool choose : {false, true}) {
        SCOPED_TRACE(choose ? "chosen" : "cancelled");
        ModalAnswers answers(wxID_CANCEL);
        answers.OnDialog([&](wxDialog* d) {
            auto* files = dynamic_cast<FileDialog*>(d);
            if (!files)
                return int(wxID_NONE);
            EXPECT_EQ(files->GetMessage(), kPresetOpenDialogTitle);
            EXPECT_EQ(files->GetWildcard(), kPresetOpenDialogFilter);
            EXPECT_TRUE(files->HasFlag(wxFD_OPEN));
            if (!choose) {
                // The dialog as it shows over the main window, for the
                // picture (the screen: the toolkit's own dialog does not
                // tell its size).
                files->SetDirectory(m_home);
                files->Show();
                WaitUntil([] { return false; }, 2);
                wxScreenDC screen;
                const wxSize size = screen.GetSize();
                wxBitmap bitmap(size.x, size.y);
                wxMemoryDC memory(bitmap);
                memory.Blit(0, 0, size.x, size.y, &screen, 0, 0);
                memory.SelectObject(wxNullBitmap);
                EXPECT_TRUE(guitest::MatchesShot(bitmap.ConvertToImage(), "open-preset-dialog"));
                files->Hide();
                return int(wxID_CANCEL);
            }
            files->SetPath(file);
            return int(wxID_OK);
        });
        wxCommandEvent open(wxEVT_MENU, MainFrame::kIdOpenPreset);
        frame->ProcessWindowEvent(open);
        Pump();
        ASSERT_EQ(answers.Dialogs().size(), 1u) << "the open dialog";
        if (!choose) {
            EXPECT_EQ(devices().size(), 1u) << "nothing made";
            continue;
        }
        const wxArrayString now = devices();
        ASSERT_EQ(now.size(), 2u);
        const gum::Path made = gum::DevicesPath + gum::Path(now[0] == one[0] ? now[1] : now[0]);
        wxString type, source;
        ASSERT_TRUE(tree->GetElementExType(7, made, type));
        EXPECT_EQ(type, wxString::FromUTF8(model::kDeviceModels[3].model));
        ASSERT_TRUE(gum::GuardedGet<wxString>(tree, 7, made + gum::Path("About", "Preset source"),
                                              &gum::Property::GetValue, source));
        EXPECT_EQ(source, "file:" + file);
    }
}

TEST_F(StartupTest, SwitchesSetFullscreenAndExpert)
{
    struct Case {
        std::initializer_list<const char*> args;
        bool fullscreen;
        bool expert;
    };
    const Case cases[] = {
        {{"-f", "-e"}, true, true},
        {{"--expert"}, false, true},
        {{"--fullscreen"}, true, false},
        {{}, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.args.size()) + " args");
        ASSERT_TRUE(startup.Run(Args(c.args), hooks));
        EXPECT_EQ(startup.GetSwitches().fullscreen, c.fullscreen);
        EXPECT_EQ(startup.GetSwitches().expert, c.expert);
        bool expert = !c.expert;
        EXPECT_TRUE(ReadExpert(expert));
        EXPECT_EQ(expert, c.expert);
        // The crossover page, made after the switch was set, names what its
        // FIR button does: the editor in expert mode, a file load otherwise.
        ASSERT_TRUE(gum::GuardedSet<int8_t>(gum::Tree::Get(), 7, nullptr, PathGuiCurrentFunction,
                                            &gum::Property::SetValue, int8_t(17)));
        InvisibleBook* book = startup.Frame()->GetDashboard()->m_book;
        ASSERT_TRUE(guitest::WaitFor([&] { return book->GetSelection() == 17; }));
        auto* xover = dynamic_cast<XOverPanel*>(book->GetPage(17));
        ASSERT_NE(xover, nullptr);
        EXPECT_EQ(xover->Editor()->LoadButton()->GetLabel().ToStdString(), c.expert ? "Edit" : "Load");
        Close();
    }
}

TEST_F(StartupTest, HelpAndBadArgumentsEndStartUpWithoutWindowOrTree)
{
    for (const char* a : {"--help", "-h", "-?", "--?", "/f", "stray", "-x"}) {
        SCOPED_TRACE(a);
        ModalAnswers answers(wxID_OK);
        EXPECT_FALSE(startup.Run(Args({a}), hooks));
        EXPECT_EQ(startup.Frame(), nullptr);
        EXPECT_EQ(gum::Tree::Get(), nullptr);
        EXPECT_TRUE(answers.Dialogs().empty());
    }
}

TEST_F(StartupTest, OldSystemIsRefusedBeforeAnyTree)
{
    hooks.osVersion = [] { return platform::OsVersion{4, 9, "Windows NT 4.9"}; };
    ModalAnswers answers(wxID_OK);
    EXPECT_FALSE(startup.Run({}, hooks));
    EXPECT_EQ(gum::Tree::Get(), nullptr);
    ASSERT_EQ(answers.Dialogs().size(), 1u);
    EXPECT_EQ(answers.Dialogs()[0].title, "Sorvani-Desk - Fatal Error");
    EXPECT_EQ(answers.Dialogs()[0].message,
              "Unsupported operating system !\n\nYou are running Windows NT 4.9.\n\n"
              "Sorvani-Desk requires Windows 2000 or above.");
}

TEST_F(StartupTest, UnreadableListenerSettingStopsStartUp)
{
    for (const char* setting :
         {"127.0.0.1", "127.0.0.1:70000", "localhost:50000", "1.2.3:5", ":5", "127.0.0.1:5x"}) {
        SCOPED_TRACE(setting);
        hooks.listenerSetting = [setting] { return wxString(setting); };
        ModalAnswers answers(wxID_OK);
        EXPECT_FALSE(startup.Run({}, hooks));
        EXPECT_EQ(gum::Tree::Get(), nullptr);
        ASSERT_EQ(answers.Dialogs().size(), 1u);
        EXPECT_TRUE(answers.Dialogs()[0].message.Contains("SD_LISTENER"));
    }
    ListenerSetting s;
    ASSERT_TRUE(ParseListenerSetting("127.0.0.2:50001", s));
    EXPECT_EQ(s.address, "127.0.0.2");
    EXPECT_EQ(s.port, 50001);
    EXPECT_TRUE(s.IsLoopback());
    ASSERT_TRUE(ParseListenerSetting("", s));
    EXPECT_EQ(s.address, "0.0.0.0");
    EXPECT_EQ(s.port, 50000);
    EXPECT_FALSE(s.IsLoopback());
}

TEST_F(StartupTest, SecondCopyShowsItsBoxAndLeavesTheRunningOneAlone)
{
    ExpectSecondCopyRefused("Sorvani-Desk", wxString());
}

// Sets an environment variable for a scope, and puts back what was there.
class ScopedEnv {
public:
    ScopedEnv(const wxString& name, const wxString& value) : m_name(name)
    {
        m_had = wxGetEnv(name, &m_old);
        wxSetEnv(name, value);
    }
    ~ScopedEnv()
    {
        if (m_had)
            wxSetEnv(m_name, m_old);
        else
            wxUnsetEnv(m_name);
    }

private:
    wxString m_name, m_old;
    bool m_had = false;
};

// The start-up from a folder other than the repository's: the theme is
// emptied first so that the start-up loads it again from where it looks.
class ResourceStartupTest : public StartupTest {
protected:
    void SetUp() override
    {
        StartupTest::SetUp();
        wxSetWorkingDirectory(m_home);
        ResProv::Reset();
    }
    void TearDown() override
    {
        Close();
        ResProv::Reset();
        guitest::LoadTheme();
        StartupTest::TearDown();
    }
    static bool IsPlaceholder(const wxImage& img)
    {
        const wxImage p = ResProv::Placeholder();
        return img.GetSize() == p.GetSize() &&
               std::equal(img.GetData(), img.GetData() + 3 * img.GetWidth() * img.GetHeight(), p.GetData());
    }
};

// As from a desktop launcher: the working folder holds no resources, the
// program finds its pictures all the same and shows no box.
TEST_F(ResourceStartupTest, StartedFromAnotherFolderFindsItsPictures)
{
    ASSERT_FALSE(wxDirExists(m_home + "/resources"));
    ModalAnswers answers(wxID_OK);
    ASSERT_NE(Start(), nullptr);
    for (const auto& d : answers.Dialogs())
        ADD_FAILURE() << "box \"" << d.title << "\": " << d.message;
    EXPECT_EQ(ResProv::LoadProblem(), "");
    for (int id : {int(kImageUp), 19, int(kImageModelFirst), int(kImagePadlockGray)})
        EXPECT_FALSE(IsPlaceholder(ResProv::GetImage(id))) << ResProv::ImageFileName(id);
    EXPECT_TRUE(ResProv::ResourcePath("About.png").StartsWith(ResProv::ResourceFolder()));
}

// Pictures that are really missing: one box that names every folder looked
// in, and the program runs on with placeholders.
TEST_F(ResourceStartupTest, MissingPicturesAreOneBoxNamingTheFoldersLookedIn)
{
    const wxString nowhere = m_home + "/resources";
    const wxString empty = m_home + "/empty";
    ASSERT_TRUE(wxMkdir(empty));
    ResProv::SetResourceFolderCandidates({nowhere, empty});
    ModalAnswers answers(wxID_OK);
    ASSERT_NE(Start(), nullptr);
    ASSERT_EQ(answers.Dialogs().size(), 1u);
    EXPECT_EQ(answers.Dialogs()[0].title, "Sorvani-Desk - Warning");
    EXPECT_EQ(answers.Dialogs()[0].style & wxICON_MASK, wxICON_WARNING);
    EXPECT_TRUE(answers.Dialogs()[0].iconShown);
    EXPECT_TRUE(answers.Dialogs()[0].message.Contains(nowhere)) << answers.Dialogs()[0].message;
    EXPECT_TRUE(answers.Dialogs()[0].message.Contains(empty)) << answers.Dialogs()[0].message;
    EXPECT_TRUE(IsPlaceholder(ResProv::GetImage(19)));
    EXPECT_TRUE(startup.Frame()->IsShown());
}

// A home folder that does not exist: the program starts without a box,
// creates no home folder, keeps its lock in the user's runtime folder and
// says so in the log.
TEST_F(StartupTest, MissingHomeFolderStartsWithTheLockInTheRuntimeFolder)
{
    const wxString home = m_home + "/gone";
    const wxString runtime = m_home + "/run";
    ASSERT_TRUE(wxMkdir(runtime));
    wxSetEnv("HOME", home);
    ScopedEnv runtimeDir("XDG_RUNTIME_DIR", runtime);
    ModalAnswers answers(wxID_OK);
    MainFrame* main = Start();
    ASSERT_NE(main, nullptr);
    for (const auto& d : answers.Dialogs())
        ADD_FAILURE() << "box \"" << d.title << "\": " << d.message;
    const wxString lock = runtime + "/Sorvani-Desk-" + wxGetUserId();
    EXPECT_TRUE(wxFileExists(lock));
    EXPECT_FALSE(wxDirExists(home));
    auto* log = dynamic_cast<LogPanel*>(main->GetDockManager().GetPane("Log").window);
    ASSERT_NE(log, nullptr);
    const wxString text = log->GetTextCtrl()->GetValue();
    EXPECT_TRUE(text.Contains("The home folder \"" + home + "\" does not exist")) << text;
    EXPECT_TRUE(text.Contains(lock)) << text;
    Close();
    EXPECT_FALSE(wxFileExists(lock)) << "the lock goes with the program";
}

// ... and a second copy started with that home folder is refused as one
// started with a home folder is.
TEST_F(StartupTest, MissingHomeFolderStillRefusesASecondCopy)
{
    const wxString runtime = m_home + "/run";
    ASSERT_TRUE(wxMkdir(runtime));
    wxSetEnv("HOME", m_home + "/gone");
    ScopedEnv runtimeDir("XDG_RUNTIME_DIR", runtime);
    // The running copy holds the lock where the first copy keeps it.
    ExpectSecondCopyRefused("Sorvani-Desk-" + wxGetUserId(), runtime);
}

TEST_F(StartupTest, ExceptionAtTheListenerTearsEverythingDown)
{
    hooks.beforeListener = [] { throw 42; };
    ModalAnswers answers(wxID_OK);
    EXPECT_FALSE(startup.Run({}, hooks));
    ASSERT_EQ(answers.Dialogs().size(), 1u);
    EXPECT_EQ(answers.Dialogs()[0].title, "Fatal Error");
    EXPECT_EQ(answers.Dialogs()[0].message, "An unknown exception was raised\nduring application start-up !");
    EXPECT_EQ(startup.Frame(), nullptr);
    EXPECT_EQ(IComm::Listener::Instance(), nullptr);
    EXPECT_EQ(UserManager::Get(), nullptr);
    EXPECT_EQ(gum::Tree::Get(), nullptr);
    Pump();
    for (wxWindow* w : wxTopLevelWindows)
        EXPECT_FALSE(dynamic_cast<MainFrame*>(w)) << "a main window is left";
    // The lock is free again: a new start works.
    hooks.beforeListener = nullptr;
    EXPECT_TRUE(startup.Run({}, hooks));
}

}  // namespace

namespace {

// A main window over a tree of test devices (no listener).
class MainFrameTest : public guitest::DeviceTreeTest {
protected:
    void SetUp() override
    {
        DeviceTreeTest::SetUp();
        m_appName = wxTheApp->GetAppName();
        wxTheApp->SetAppName("Sorvani-Desk");
        main = new MainFrame(nullptr, wxID_ANY, "Sorvani-Desk", wxDefaultPosition, wxSize(1024, 780));
        main->Show();
        tree = gum::Tree::Get();
        Pump();
    }
    void TearDown() override
    {
        delete main;
        main = nullptr;
        wxTheApp->SetAppName(m_appName);
        DeviceTreeTest::TearDown();
    }
    void SetVar(const gum::PathName& var, const char* value) { tree->SetVariable(var, gum::Intern(value)); }
    void SetPage(int page)
    {
        ASSERT_TRUE(gum::GuardedSet<int8_t>(tree, 7, nullptr, PathGuiCurrentFunction,
                                            &gum::Property::SetValue, static_cast<int8_t>(page)));
    }
    void SetLabel(const gum::Path& device, const char* io, const char* property, const char* label)
    {
        ASSERT_TRUE(gum::GuardedSet<wxString>(tree, 7, nullptr,
                                              device + gum::Path(wxString("Audio/Local IO/") + io, property),
                                              &gum::Property::SetValue, wxString(label)));
    }
    struct Ui {
        wxString text;
        bool enabled;
    };
    Ui Update(int id)
    {
        wxUpdateUIEvent ev(id);
        ev.SetEventObject(main);
        main->ProcessWindowEvent(ev);
        return {ev.GetText(), ev.GetEnabled()};
    }
    void Command(int id)
    {
        wxCommandEvent ev(wxEVT_MENU, id);
        ev.SetEventObject(main);
        main->ProcessWindowEvent(ev);
        Pump();
    }
    wxString Caption() { return main->GetDockManager().GetPane("Dashboard").caption; }
    // The one device element that `after` has and `before` has not.
    static wxString Added(const wxArrayString& before, const wxArrayString& after)
    {
        wxString added;
        for (const wxString& name : after)
            if (before.Index(name) == wxNOT_FOUND)
                added = added.empty() ? name : wxString("(several)");
        return added;
    }
    wxArrayString Devices()
    {
        wxArrayString names;
        tree->GetElementNames(7, gum::DevicesPath + gum::Path("*"), names);
        return names;
    }

    guitest::InSourceDir dir;
    MainFrame* main = nullptr;
    gum::Tree* tree = nullptr;
    wxString m_appName;
};

// The Settings page as the dashboard holds it (laid out while hidden, at
// no size, before it is first shown): the two LCD knobs draw their
// captions, as on the page made alone.
TEST_F(MainFrameTest, SettingsPageKnobsShowTheirCaptions)
{
    const gum::Path dev = AddDevice(1, "D1");
    ASSERT_TRUE(gum::GuardedSet<wxString>(tree, 7, nullptr, dev + gum::Path("About/Version", "Front"),
                                          &gum::Property::SetValue, wxString("1.2.0.0")));
    SetVar(kNameSelectedDevice, "D1");
    SetPage(1);
    auto* page = dynamic_cast<SettingsPanel*>(main->GetDashboard()->m_book->GetPage(1));
    ASSERT_NE(page, nullptr);
    // Room for both knobs at their size.
    main->SetSize(0, 0, 1280, 1000);
    ASSERT_TRUE(WaitUntil(
        [&] { return page->m_contrast->IsShownOnScreen() && page->m_contrast->GetSize().y >= 150; }));
    Pump();
    EXPECT_TRUE(guitest::MatchesShot(guitest::Capture(page), "settings-in-main-window"));
    const wxColour text = ResProv::GetDarkColour(kRoleText);
    for (GumRotary* knob : {page->m_backlight, page->m_contrast}) {
        SCOPED_TRACE(knob->GetLabel().utf8_string());
        EXPECT_GT(knob->GetGeometry().captionWidth, 20) << "the caption is measured";
        // Text pixels in the band between the caption box's top and the
        // value box.
        const wxImage shot = guitest::Capture(knob);
        const Rotary::Geometry& g = knob->GetGeometry();
        int dark = 0;
        for (int y = g.captionBox.y; y < g.valueBox.y; ++y)
            for (int x = g.captionBox.x; x < g.captionBox.GetRight(); ++x)
                dark += guitest::Near(guitest::PixelAt(shot, x, y), text, 60);
        EXPECT_GT(dark, 10);
    }
}

TEST_F(MainFrameTest, CaptionFollowsPageAndChannelLabels)
{
    EXPECT_EQ(Caption(), "Input Gain");
    const gum::Path dev = AddDevice(0, "D1");
    SetVar(kNameSelectedDevice, "D1");
    SetVar(kNameSelectedChnOut, "Out 2");
    SetLabel(dev, "Outputs", "Label Out 2", "Sub");
    SetPage(17);
    EXPECT_EQ(main->GetDashboard()->m_book->GetSelection(), 17);
    EXPECT_EQ(Caption(), "Output X-Over: Out 2 (Sub)");
    // A label change alone.
    SetLabel(dev, "Outputs", "Label Out 2", "Top");
    EXPECT_EQ(Caption(), "Output X-Over: Out 2 (Top)");
    SetLabel(dev, "Outputs", "Label Out 2", "");
    EXPECT_EQ(Caption(), "Output X-Over: Out 2");
    // Without a selected device: the bare channel name.
    SetVar(kNameSelectedDevice, "none");
    EXPECT_EQ(Caption(), "Output X-Over: Out 2");
}

TEST_F(MainFrameTest, MenuBarHoldsTheMenuTable)
{
    struct Row {
        int id;
        const char* label;
        const char* help;
        wxItemKind kind;
        bool enabled;
    };
    const Row rows[] = {
        {6018, "&Open preset...\tCtrl+O", "Open a preset file as a new virtual device", wxITEM_NORMAL, true},
        {5006, "&Quit\tCtrl+Q", "Quit the application", wxITEM_NORMAL, true},
        {6012, "Sorvani-K² &26", "Create a new virtual Sorvani-K² 26 with default settings", wxITEM_NORMAL,
         true},
        {6013, "Sorvani-K² &48", "Create a new virtual Sorvani-K² 48 with default settings", wxITEM_NORMAL,
         true},
        {6014, "Sorvani-K³ 4&8", "Create a new virtual Sorvani-K³ 48 with default settings", wxITEM_NORMAL,
         true},
        {6015, "Sorvani-&M²", "Create a new virtual Sorvani-M² with default settings", wxITEM_NORMAL, true},
        {6016, "Sorvani-&T³ 10", "Create a new virtual Sorvani-T³ 10 with default settings", wxITEM_NORMAL,
         true},
        {6017, "Pellan &W44", "Create a new virtual Pellan 44 with default settings", wxITEM_NORMAL, true},
        // The Edit items as the program shows them once idle, with no
        // device selected (built as "Copy Device", "Copy Input Channel",
        // "Copy Output Channel", "Copy Function" and "Paste").
        {6000, "Copy Device", "Copy the currently selected device", wxITEM_NORMAL, false},
        {6001, "Copy Channel: In A", "Copy the currently selected input channel", wxITEM_NORMAL, false},
        {6002, "Copy Channel: Out 1", "Copy the currently selected output channel", wxITEM_NORMAL, false},
        {6003, "Copy Input Gain", "Copy the currently selected function", wxITEM_NORMAL, false},
        {6004, "Paste (clipboard empty)", "Paste the clipboard content over the current selection",
         wxITEM_NORMAL, false},
        {6006, "P&anes", "Show/hide pane...", wxITEM_NORMAL, true},
        {6008, "&Status bar", "Show/hide status bar", wxITEM_CHECK, true},
        {6009, "&Fullscreen", "Toggle fullscreen view", wxITEM_CHECK, true},
        {6010, "&Firmware manager", "Open the device's firmware manager", wxITEM_NORMAL, true},
        {6011, "&Analyser bridge settings", "Open the real-time analyser bridge settings", wxITEM_NORMAL,
         true},
        {5014, "&About Sorvani-Desk\tF1", "Show application version information", wxITEM_NORMAL, true},
    };
    MenuBar* bar = main->GetMenuBarCtrl();
    ASSERT_NE(bar, nullptr);
    ASSERT_EQ(bar->GetMenuCount(), 5u);
    const char* titles[] = {"&File", "&Edit", "&View", "&Tools", "&Help"};
    for (size_t i = 0; i < 5; ++i)
        EXPECT_EQ(bar->GetMenuLabel(i), titles[i]);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.id);
        wxMenuItem* item = bar->FindMenuItem(row.id);
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->GetItemLabel(), wxString::FromUTF8(row.label));
        EXPECT_EQ(item->GetHelp(), wxString::FromUTF8(row.help));
        EXPECT_EQ(item->GetKind(), row.kind);
        EXPECT_EQ(item->IsEnabled(), row.enabled);
    }
    EXPECT_TRUE(bar->FindMenuItem(6006)->IsSubMenu());
    wxMenuItem* file0 = bar->GetMenu(0)->FindItemByPosition(0);
    EXPECT_EQ(file0->GetItemLabel(), "&Add virtual device");
    EXPECT_EQ(file0->GetHelp(), "Create a new virtual device with default settings");
    EXPECT_TRUE(file0->IsSubMenu());
}

// Tools > "Analyser bridge settings" opens its dialog as wide as its title
// needs, so the window manager shows the title whole.
TEST_F(MainFrameTest, AnalyserSettingsDialogIsAsWideAsItsTitle)
{
    ModalAnswers answers(wxID_CANCEL);
    Command(MainFrame::kIdAnalyserSettings);
    ASSERT_EQ(answers.Dialogs().size(), 1u);
    EXPECT_EQ(answers.Dialogs()[0].title, "Analyser bridge settings");
    EXPECT_GE(answers.Dialogs()[0].size.x, TitleBarWidth("Analyser bridge settings"));
    // The rule leaves room beside the text for the title bar's buttons.
    wxFont bold = wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT);
    bold.MakeBold();
    int text = 0;
    main->GetTextExtent("Analyser bridge settings", &text, nullptr, nullptr, nullptr, &bold);
    EXPECT_GE(TitleBarWidth("Analyser bridge settings"), text + 60);
}

TEST_F(MainFrameTest, AddVirtualDeviceCommandsMakeTheirModels)
{
    const std::pair<int, int> rows[] = {{6012, 0}, {6013, 1}, {6014, 3}, {6015, 2}, {6016, 4}, {6017, 5}};
    for (const auto& [id, model] : rows) {
        SCOPED_TRACE(id);
        const wxArrayString before = Devices();
        Command(id);
        const wxString name = Added(before, Devices());
        ASSERT_FALSE(name.empty());
        wxString type;
        ASSERT_TRUE(tree->GetElementExType(7, gum::DevicesPath + gum::Path(name), type));
        EXPECT_EQ(type, wxString::FromUTF8(model::kDeviceModels[model].model));
    }
}

TEST_F(MainFrameTest, EditMenuFollowsSelectionPageAndClipboard)
{
    SetVar(kNameSelectedChnIn, "In A");
    SetVar(kNameSelectedChnOut, "Out 1");
    StatusBar* bar = main->GetStatusBarCtrl();
    struct Expect {
        int id;
        const char* text;
        bool enabled;
    };
    auto check = [&](const char* when, std::initializer_list<Expect> rows) {
        for (const Expect& e : rows) {
            SCOPED_TRACE(std::string(when) + " / " + std::to_string(e.id));
            const Ui ui = Update(e.id);
            EXPECT_EQ(ui.text, wxString::FromUTF8(e.text));
            EXPECT_EQ(ui.enabled, e.enabled);
        }
    };
    // Nothing selected, clipboard empty.
    check("no device", {{6000, "Copy Device", false},
                        {6001, "Copy Channel: In A", false},
                        {6002, "Copy Channel: Out 1", false},
                        {6004, "Paste (clipboard empty)", false}});
    EXPECT_EQ(bar->GetStatusText(1), "Clipboard content:");

    const gum::Path dev = AddDevice(1, "D1");
    SetVar(kNameSelectedDevice, "D1");
    SetLabel(dev, "Inputs", "Label In A", "Vocals");
    wxString label;
    gum::GuardedGet<wxString>(tree, 7, dev + gum::Path("About", "Label"), &gum::Property::GetValue, label);
    SetPage(11);
    check("page 11", {{6000, ("Copy Device: " + label.utf8_string()).c_str(), true},
                      {6001, "Copy Channel: In A (Vocals)", true},
                      {6003, "Copy Input PEQ: In A (Vocals)", true}});
    for (int page : {0, 1, 2, 3, 14}) {
        SetPage(page);
        check("no function page", {{6003, "Copy Function", false}});
    }
    SetPage(13);
    check("page 13", {{6003, "Copy Mix Matrix", true}});

    // Copy the input PEQ on page 11: paste is offered over PEQ pages only.
    SetPage(11);
    Command(6003);
    EXPECT_EQ(bar->GetStatusText(1), "Clipboard content: PEQ");
    check("clipboard PEQ on 11", {{6004, "Paste PEQ", true}});
    SetPage(18);
    check("clipboard PEQ on 18", {{6004, "Paste PEQ", true}});
    SetPage(10);
    check("clipboard PEQ on 10", {{6004, "Paste PEQ", false}});

    // Copy Device: the whole signal flow, pasted over any selected device.
    Command(6000);
    EXPECT_EQ(bar->GetStatusText(1), "Clipboard content: Complete signal flow");
    check("clipboard device", {{6004, "Paste Complete signal flow", true}});
    SetVar(kNameSelectedDevice, "none");
    check("clipboard device, none selected", {{6004, "Paste Complete signal flow", false}});
}

// A copy or paste from the Edit menu that the tree refuses (a function
// locked by the device's security) says so in the status bar: the log pane
// is hidden.
TEST_F(MainFrameTest, RefusedCopyAndPasteAreToldInTheStatusBar)
{
    const gum::Path dev = AddDevice(1, "D1");
    SetVar(kNameSelectedDevice, "D1");
    SetVar(kNameSelectedChnIn, "In A");
    SetPage(11);
    const gum::Path peq = dev + kPathIn[0] + gum::Path(kNamePeq);
    ASSERT_NE(tree->GetElement(peq), nullptr);
    StatusBar* bar = main->GetStatusBarCtrl();
    struct Case {
        const char* what;
        std::function<void(gum::Element&)> lock;
        int command;
        const char* told;
    };
    const Case cases[] = {
        {"paste onto a function locked for writing", [](gum::Element& e) { e.SetWriteLevel(1); },
         MainFrame::kIdPaste, "Paste from clipboard failed: insufficient access rights"},
        {"copy of a hidden function", [](gum::Element& e) { e.SetReadLevel(3); }, MainFrame::kIdCopyFunction,
         "Copy to clipboard failed: insufficient access rights"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        gum::Element& element = *tree->GetElement(peq);
        element.SetReadLevel(0);
        element.SetWriteLevel(0);
        Command(MainFrame::kIdCopyFunction);
        ASSERT_EQ(bar->GetStatusText(1), "Clipboard content: PEQ");
        bar->SetStatusText(wxString(), 0);
        c.lock(element);
        Command(c.command);
        EXPECT_EQ(bar->GetStatusText(0), c.told);
    }
}

// The toolkit sizes a menu before it sends the update that sets its labels:
// the Edit menu's labels must already be right when it opens, or the longer
// ones are cut. They follow the selection, the labels, the page and the
// clipboard while the program is idle, with no menu opened.
TEST_F(MainFrameTest, EditMenuLabelsAreInPlaceBeforeTheMenuOpens)
{
    MenuBar* bar = main->GetMenuBarCtrl();
    auto shows = [&](int id, const wxString& label, bool enabled) {
        return WaitUntil(
            [&] {
                const wxMenuItem* item = bar->FindMenuItem(id);
                return item && item->GetItemLabel() == label && item->IsEnabled() == enabled;
            },
            5);
    };
    const gum::Path dev = AddDevice(1, "D1");
    SetVar(kNameSelectedChnIn, "In A");
    SetVar(kNameSelectedChnOut, "Out 1");
    SetVar(kNameSelectedDevice, "D1");
    SetLabel(dev, "Inputs", "Label In A", "Vocals");
    wxString device;
    gum::GuardedGet<wxString>(tree, 7, dev + gum::Path("About", "Label"), &gum::Property::GetValue, device);
    SetPage(11);
    EXPECT_TRUE(shows(6000, "Copy Device: " + device, true));
    EXPECT_TRUE(shows(6001, "Copy Channel: In A (Vocals)", true)) << bar->FindMenuItem(6001)->GetItemLabel();
    EXPECT_TRUE(shows(6002, "Copy Channel: Out 1 (Output 1)", true));
    EXPECT_TRUE(shows(6003, "Copy Input PEQ: In A (Vocals)", true));
    EXPECT_TRUE(shows(6004, "Paste (clipboard empty)", false));
    // A longer label, another page, something on the clipboard.
    SetLabel(dev, "Inputs", "Label In A", "Lead vocals left");
    EXPECT_TRUE(shows(6001, "Copy Channel: In A (Lead vocals left)", true));
    SetPage(13);
    EXPECT_TRUE(shows(6003, "Copy Mix Matrix", true));
    Command(6003);
    EXPECT_TRUE(shows(6004, "Paste Mix Mtx", true));
}

TEST_F(MainFrameTest, StatusFieldsAndMenuHelp)
{
    StatusBar* bar = main->GetStatusBarCtrl();
    ASSERT_EQ(bar->GetFieldsCount(), 3);
    EXPECT_EQ(bar->GetStatusWidth(0), -1);
    EXPECT_EQ(bar->GetStatusWidth(1), -1);
    EXPECT_EQ(bar->GetStatusWidth(2), bar->GetClientSize().GetHeight() * 100 / 41);
    EXPECT_EQ(bar->GetStatusText(0), "Welcome to Sorvani-Desk !");

    wxMenuEvent over(wxEVT_MENU_HIGHLIGHT, 6018);
    main->ProcessWindowEvent(over);
    EXPECT_EQ(bar->GetStatusText(0), "Open a preset file as a new virtual device");
    wxMenuEvent out(wxEVT_MENU_HIGHLIGHT, wxID_NONE);
    main->ProcessWindowEvent(out);
    EXPECT_EQ(bar->GetStatusText(0), "");
    main->ProcessWindowEvent(over);
    wxMenuEvent closed(wxEVT_MENU_CLOSE, 0, main->GetMenuBarCtrl()->GetMenu(0));
    main->ProcessWindowEvent(closed);
    EXPECT_EQ(bar->GetStatusText(0), "") << "the welcome text does not come back";
    // A command clears the help before it runs.
    main->ProcessWindowEvent(over);
    Command(MainFrame::kIdStatusBar);
    EXPECT_EQ(bar->GetStatusText(0), "");
    EXPECT_FALSE(bar->IsShown());
    Command(MainFrame::kIdStatusBar);
    EXPECT_TRUE(bar->IsShown());
}

TEST_F(MainFrameTest, PanesSubmenuListsLogAndKeepsItsIds)
{
    wxMenu* view = main->GetMenuBarCtrl()->GetMenu(2);
    view->UpdateUI(main);
    wxMenu* panes = main->GetPanesMenu();
    ASSERT_EQ(panes->GetMenuItemCount(), 1u);
    wxMenuItem* log = panes->FindItemByPosition(0);
    EXPECT_EQ(log->GetItemLabelText(), "Log");
    EXPECT_EQ(log->GetHelp(), "Show/hide Log pane");
    EXPECT_FALSE(log->IsChecked());
    const int id = log->GetId();

    Command(id);
    EXPECT_TRUE(main->GetDockManager().GetPane("Log").IsShown());
    view->UpdateUI(main);
    EXPECT_TRUE(panes->FindItemByPosition(0)->IsChecked());
    Command(id);
    EXPECT_FALSE(main->GetDockManager().GetPane("Log").IsShown());

    // Many update rounds reserve no further ids and bind nothing more. The
    // toolkit hands out automatic ids in a falling sequence: with none
    // taken in between, the next one follows the probe directly.
    const int probe = wxWindow::NewControlId();
    wxWindow::UnreserveControlId(probe);
    for (int i = 0; i < 10000; ++i)
        view->UpdateUI(main);
    const int probeAfter = wxWindow::NewControlId();
    wxWindow::UnreserveControlId(probeAfter);
    EXPECT_EQ(probeAfter, probe - 1);
    EXPECT_EQ(main->PaneItemBindings(), 1u);
    EXPECT_EQ(panes->FindItemByPosition(0)->GetId(), id);
    // A toggle with an id that is no item is logged and changes nothing.
    guitest::LogCapture logged;
    wxCommandEvent stray(wxEVT_MENU, id);
    panes->Destroy(id);
    main->OnTogglePane(stray);
    ASSERT_EQ(logged.records.size(), 1u);
    EXPECT_EQ(logged.records[0].text, "Could not find the menu item !");
}

// The log pane opens at its newest lines, the first time and again after
// more lines came while it was hidden, also when the window's layout was
// redone since (the dashboard's caption follows the selected channel).
TEST_F(MainFrameTest, LogPaneShownFromThePanesMenuOpensAtTheNewestLines)
{
    auto* log = dynamic_cast<LogPanel*>(main->GetDockManager().GetPane("Log").window);
    ASSERT_NE(log, nullptr);
    wxTextCtrl* text = log->GetTextCtrl();
    wxMenu* view = main->GetMenuBarCtrl()->GetMenu(2);
    // The line shown at the top of the text, or at its bottom.
    auto lineAt = [&](bool bottom) {
        long pos = 0;
        const wxSize size = text->GetClientSize();
        if (text->HitTest(wxPoint(5, bottom ? size.y - 5 : 5), &pos) == wxTE_HT_UNKNOWN)
            return -1L;
        long x = 0, y = -1;
        text->PositionToXY(pos, &x, &y);
        return y;
    };
    auto toggleLog = [&] {
        view->UpdateUI(main);
        Command(main->GetPanesMenu()->FindItemByPosition(0)->GetId());
    };
    SetPage(11);  // "Input PEQ: " and the channel
    int record = 0;
    const char* channels[] = {"In B", "In C"};
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        for (int i = 0; i < 12; ++i)
            wxLogMessage("record %d", record++);
        SetVar(kNameSelectedChnIn, channels[round]);
        ASSERT_TRUE(Caption().Contains(channels[round]));
        Pump();
        const long last = text->GetNumberOfLines() - 2;  // the text ends with a line break
        ASSERT_TRUE(text->GetLineText(last).EndsWith(wxString::Format("record %d", record - 1)));
        toggleLog();
        ASSERT_TRUE(main->GetDockManager().GetPane("Log").IsShown());
        EXPECT_TRUE(WaitUntil([&] { return text->IsShownOnScreen() && lineAt(true) >= last; }, 3))
            << "lines " << lineAt(false) << " to " << lineAt(true) << " of " << last;
        EXPECT_GT(lineAt(false), 0);
        if (round == 1) {
            // Live meters and log lines: saved to be looked at, not compared.
            EXPECT_FALSE(guitest::SaveShot(WholeWindow(main), "main-window-log").empty());
        }
        toggleLog();
        ASSERT_FALSE(main->GetDockManager().GetPane("Log").IsShown());
    }
}

TEST_F(MainFrameTest, FloatingPaneStillGetsIdleEvents)
{
    EXPECT_EQ(wxIdleEvent::GetMode(), wxIDLE_PROCESS_SPECIFIED);
    wxAuiPaneInfo& log = main->GetDockManager().GetPane("Log");
    log.Show().Float();
    main->GetDockManager().Update();
    Pump();
    wxWindow* floating = log.frame;
    ASSERT_NE(floating, nullptr);
    EXPECT_TRUE(floating->GetExtraStyle() & wxWS_EX_PROCESS_IDLE);
    EXPECT_TRUE(floating->IsShown());
}

// Update-UI events go only to the windows that ask for them, and the main
// window asks: a menu still takes its items' state from their handlers as
// it opens (the toolkit sends the opening to the frame, which updates that
// menu), whatever the items showed before.
TEST_F(MainFrameTest, MenusTakeTheirHandlersStateAsTheyOpen)
{
    EXPECT_EQ(wxUpdateUIEvent::GetMode(), wxUPDATE_UI_PROCESS_SPECIFIED);
    MenuBar* bar = main->GetMenuBarCtrl();
    wxMenuItem* status = bar->FindMenuItem(MainFrame::kIdStatusBar);
    wxMenuItem* copyDevice = bar->FindMenuItem(MainFrame::kIdCopyDevice);
    wxMenuItem* paste = bar->FindMenuItem(MainFrame::kIdPaste);
    ASSERT_TRUE(status && copyDevice && paste);
    auto open = [&](wxMenuItem* item) {
        wxMenuEvent event(wxEVT_MENU_OPEN, 0, item->GetMenu());
        event.SetEventObject(item->GetMenu());
        main->HandleWindowEvent(event);
    };

    Command(MainFrame::kIdStatusBar);
    ASSERT_FALSE(main->GetStatusBar()->IsShown());
    status->Check(true);
    open(status);
    EXPECT_FALSE(status->IsChecked());
    Command(MainFrame::kIdStatusBar);
    open(status);
    EXPECT_TRUE(status->IsChecked());

    const gum::Path dev = AddDevice(1, "D1");
    SetVar(kNameSelectedDevice, "D1");
    wxString device;
    gum::GuardedGet<wxString>(tree, 7, dev + gum::Path("About", "Label"), &gum::Property::GetValue, device);
    copyDevice->SetItemLabel("stale");
    copyDevice->Enable(false);
    paste->Enable(true);
    open(copyDevice);
    EXPECT_EQ(copyDevice->GetItemLabel(), "Copy Device: " + device);
    EXPECT_TRUE(copyDevice->IsEnabled());
    EXPECT_FALSE(paste->IsEnabled());
}

// The docking manager paints the whole main window: a repaint of the window
// sends it no erase event (whose drawing context the toolkit would prepare
// with three look-ups in the system theme).
TEST_F(MainFrameTest, RepaintSendsTheMainWindowNoEraseEvent)
{
    struct Count : wxEventFilter {
        wxWindow* window = nullptr;
        int erase = 0, paint = 0;
        int FilterEvent(wxEvent& event) override
        {
            if (event.GetEventObject() == window) {
                erase += event.GetEventType() == wxEVT_ERASE_BACKGROUND;
                paint += event.GetEventType() == wxEVT_PAINT;
            }
            return Event_Skip;
        }
    } count;
    count.window = main;
    wxEvtHandler::AddFilter(&count);
    const bool painted = guitest::Paint(main);
    wxEvtHandler::RemoveFilter(&count);
    ASSERT_TRUE(painted);
    EXPECT_GT(count.paint, 0);
    EXPECT_EQ(count.erase, 0);
}

TEST_F(MainFrameTest, BatteryTimerStopsForGoodWhenThePcListsNoPowerSupply)
{
    platform::PowerStatus status{platform::PowerSource::Unknown, 255};
    const auto reader = [&](platform::PowerStatus& out) {
        out = status;
        return true;
    };
    // The system's own reader may already have found no supply here (the
    // window was up for a second); a reader that finds none stops the timer.
    main->SetPowerStatusReader(reader);
    main->BatteryTick();
    EXPECT_FALSE(main->IsBatteryTimerRunning());
    // A reader put in its place is watched afresh.
    status = {platform::PowerSource::Battery, 80};
    main->SetPowerStatusReader(reader);
    EXPECT_TRUE(main->IsBatteryTimerRunning());
    main->BatteryTick();
    EXPECT_TRUE(main->IsBatteryTimerRunning()) << "a battery is watched every second";
    status = {platform::PowerSource::Mains, 255};
    main->BatteryTick();
    EXPECT_TRUE(main->IsBatteryTimerRunning()) << "mains can turn to battery";
    status = {platform::PowerSource::Unknown, 255};
    main->BatteryTick();
    EXPECT_FALSE(main->IsBatteryTimerRunning()) << "no supply: nothing to watch";
    EXPECT_EQ(main->GetStatusBarCtrl()->Entries()[2].imageId, 56);
}

TEST_F(MainFrameTest, BatteryFieldThroughThePowerSeam)
{
    StatusBar* bar = main->GetStatusBarCtrl();
    platform::PowerStatus status;
    bool readOk = true;
    main->SetPowerStatusReader([&](platform::PowerStatus& out) {
        out = status;
        return readOk;
    });
    using S = platform::PowerSource;
    struct Row {
        S source;
        uint8_t charge;
        const char* text;
        int image;
    };
    const Row rows[] = {
        {S::Mains, 90, "", 56},       {S::Battery, 80, "80 %", 57}, {S::Battery, 66, "66 %", 57},
        {S::Battery, 65, "65 %", 58}, {S::Battery, 33, "33 %", 58}, {S::Battery, 32, "32 %", 59},
        {S::Battery, 255, "", 58},    {S::Unknown, 50, "", 56},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::to_string(row.charge));
        status.source = row.source;
        status.chargePercent = row.charge;
        main->UpdateBattery();
        EXPECT_EQ(bar->GetStatusText(2), row.text);
        EXPECT_EQ(bar->Entries()[2].imageId, row.image);
    }
    // A failed read changes nothing.
    readOk = false;
    status = {S::Battery, 10};
    EXPECT_FALSE(main->UpdateBattery());
    EXPECT_EQ(bar->Entries()[2].imageId, 56);
    // A repaint only when the picture changes.
    readOk = true;
    status = {S::Battery, 80};
    EXPECT_TRUE(main->UpdateBattery());
    status = {S::Battery, 70};
    EXPECT_FALSE(main->UpdateBattery());
    EXPECT_EQ(bar->GetStatusText(2), "70 %");
}

class ChosenFile : public PresetFileUi {
public:
    explicit ChosenFile(wxString path) : m_path(std::move(path)) {}
    bool ChooseFileToOpen(wxString& path) override
    {
        path = m_path;
        return true;
    }
    void ShowMessage(const wxString& text, const wxString&, Icon) override { messages.push_back(text); }
    std::vector<wxString> messages;

private:
    wxString m_path;
};

TEST_F(MainFrameTest, OpenPresetMakesAVirtualDeviceFromTheFile)
{
    const wxArrayString none = Devices();
    ASSERT_TRUE(CreateVirtualDevice(3));
    const wxArrayString one = Devices();
    const gum::Path source = gum::DevicesPath + gum::Path(Added(none, one));
    const PresetFileData data = ReadPresetImageFromDevice(source, false);
    ASSERT_FALSE(data.empty());
    const wxString file = wxFileName::CreateTempFileName("sd-preset");
    ASSERT_TRUE(WritePresetFile(data, file));
    main->SetPresetFileUi(std::make_unique<ChosenFile>(file));
    Command(MainFrame::kIdOpenPreset);
    const gum::Path made = gum::DevicesPath + gum::Path(Added(one, Devices()));
    wxString type, presetSource;
    ASSERT_TRUE(tree->GetElementExType(7, made, type));
    EXPECT_EQ(type, wxString::FromUTF8(model::kDeviceModels[3].model));
    ASSERT_TRUE(gum::GuardedGet<wxString>(tree, 7, made + gum::Path("About", "Preset source"),
                                          &gum::Property::GetValue, presetSource));
    EXPECT_EQ(presetSource, "file:" + file);
    wxRemoveFile(file);
}

}  // namespace
