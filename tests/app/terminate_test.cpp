// The built program asked to end by SIGTERM at several moments of its
// start-up and after it: it ends within a bounded time in every case, and
// once its window is up it ends cleanly (its shut-down runs, exit status
// 0). The program is started as a starter that blocks SIGTERM in its
// threads starts it: the blocked signal is inherited, and the program that
// left it so could only be ended by SIGKILL.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "tests/support/xvfb.h"
// Last: the X headers' macros would spoil the test framework's own names.
#include "tests/support/xwindows.h"

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// Bounds for a sanitizer build on a loaded machine: a start that maps its
// window sooner passes sooner.
constexpr auto kMapBound = 60s;
constexpr auto kEndBound = 20s;

// A virtual display of the test's own, which dies with it. Without
// -noreset it starts over each time its last client leaves (the program of
// one case and the test's own connection), and the next case's connection,
// made meanwhile, was refused.
xdisplay::Xvfb& TheDisplay()
{
    static xdisplay::Xvfb display("1280x1024x24", {"-noreset"});
    return display;
}

enum class Moment { AtOnce, DuringStartUp, OnMap, AfterMap };

struct Case {
    const char* name;
    Moment moment;
    bool blocked;  // the starter's SIGTERM blocked (inherited by the program)
};

std::ostream& operator<<(std::ostream& os, const Case& c)
{
    return os << c.name;
}

class TerminateTest : public ::testing::TestWithParam<Case> {};

TEST_P(TerminateTest, EndsWithinBound)
{
    const Case& c = GetParam();
    ASSERT_FALSE(TheDisplay().Name().empty()) << "Xvfb did not start";
    ::Display* dpy = XOpenDisplay(TheDisplay().Name().c_str());
    ASSERT_NE(dpy, nullptr);
    XSetErrorHandler(xdisplay::IgnoreErrors);
    const Window root = DefaultRootWindow(dpy);
    XSelectInput(dpy, root, SubstructureNotifyMask);
    const Atom pidAtom = XInternAtom(dpy, "_NET_WM_PID", False);
    XSync(dpy, False);

    const std::filesystem::path home =
        std::filesystem::temp_directory_path() / ("sd-terminate-" + std::to_string(getpid()) + "-" + c.name);
    std::filesystem::create_directories(home);
    const std::string log = (home / "output.txt").string();
    const char* source = std::getenv("SD_SOURCE_DIR");
    const auto start = Clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
        if (c.blocked) {
            sigset_t set;
            sigemptyset(&set);
            sigaddset(&set, SIGTERM);
            sigprocmask(SIG_BLOCK, &set, nullptr);
        }
        setenv("HOME", home.c_str(), 1);
        setenv("DISPLAY", TheDisplay().Name().c_str(), 1);
        setenv("SD_LISTENER", "127.0.0.1:0", 1);
        if (source && chdir(source) != 0)
            _exit(126);
        const int out = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (out >= 0) {
            dup2(out, 1);
            dup2(out, 2);
        }
        execl(SD_PROGRAM, SD_PROGRAM, static_cast<char*>(nullptr));
        _exit(127);
    }
    ASSERT_GT(pid, 0);

    // Waits for the program's window to be mapped.
    bool mapped = false;
    auto waitMapped = [&] {
        while (!mapped && Clock::now() - start < kMapBound) {
            while (!mapped && XPending(dpy)) {
                XEvent ev;
                XNextEvent(dpy, &ev);
                mapped = ev.type == MapNotify && xdisplay::WindowOfProcess(dpy, ev.xmap.window, pid, pidAtom);
            }
            if (!mapped)
                std::this_thread::sleep_for(1ms);
        }
    };
    switch (c.moment) {
    case Moment::AtOnce: break;
    case Moment::DuringStartUp: std::this_thread::sleep_for(150ms); break;
    case Moment::OnMap:
        waitMapped();
        EXPECT_TRUE(mapped) << "no window mapped";
        break;
    case Moment::AfterMap:
        waitMapped();
        EXPECT_TRUE(mapped) << "no window mapped";
        std::this_thread::sleep_for(1500ms);
        break;
    }
    XCloseDisplay(dpy);

    kill(pid, SIGTERM);
    const auto asked = Clock::now();
    int status = 0;
    bool ended = false;
    while (!ended && Clock::now() - asked < kEndBound) {
        ended = waitpid(pid, &status, WNOHANG) == pid;
        if (!ended)
            std::this_thread::sleep_for(5ms);
    }
    std::ostringstream output;
    output << std::ifstream(log).rdbuf();
    if (!ended) {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
    }
    EXPECT_TRUE(ended) << "still running " << kEndBound.count() << " s after SIGTERM\n" << output.str();
    if (ended && mapped) {
        // Ended by its own shut-down, not by the signal or the grace time.
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
            << "status " << status << ", after "
            << std::chrono::duration<double>(Clock::now() - asked).count() << " s\n"
            << output.str();
    }
    std::filesystem::remove_all(home);
}

INSTANTIATE_TEST_SUITE_P(Moments, TerminateTest,
                         ::testing::Values(Case{"AtOnce", Moment::AtOnce, true},
                                           Case{"DuringStartUp", Moment::DuringStartUp, true},
                                           Case{"WhenMapped", Moment::OnMap, true},
                                           Case{"AfterMapped", Moment::AfterMap, true},
                                           Case{"AfterMappedUnblocked", Moment::AfterMap, false}),
                         [](const ::testing::TestParamInfo<Case>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
