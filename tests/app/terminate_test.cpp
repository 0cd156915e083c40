// The built program asked to end by SIGTERM at several moments of its
// start-up and after it: it ends within a bounded time in every case, and
// once its window is up it ends cleanly (its shut-down runs, exit status
// 0). The program is started as a starter that blocks SIGTERM in its
// threads starts it: the blocked signal is inherited, and the program that
// left it so could only be ended by SIGKILL.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

// Last: the X headers' macros would spoil the test framework's own names.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// Bounds for a sanitizer build on a loaded machine: a start that maps its
// window sooner passes sooner.
constexpr auto kMapBound = 60s;
constexpr auto kEndBound = 20s;

// A virtual display of the test's own, which dies with it.
class Display {
public:
    Display()
    {
        int fds[2];
        if (pipe(fds) != 0)
            return;
        const pid_t parent = getpid();
        m_pid = fork();
        if (m_pid == 0) {
            prctl(PR_SET_PDEATHSIG, SIGTERM);
            if (getppid() != parent)
                _exit(1);
            close(fds[0]);
            const std::string fd = std::to_string(fds[1]);
            execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1280x1024x24", "-nolisten",
                   "tcp", static_cast<char*>(nullptr));
            _exit(127);
        }
        close(fds[1]);
        char c;
        while (m_pid > 0 && read(fds[0], &c, 1) == 1 && c != '\n')
            m_name += c;
        close(fds[0]);
        if (!m_name.empty())
            m_name = ":" + m_name;
    }
    ~Display()
    {
        if (m_pid > 0) {
            kill(m_pid, SIGTERM);
            waitpid(m_pid, nullptr, 0);
        }
    }
    const std::string& Name() const { return m_name; }

private:
    pid_t m_pid = -1;
    std::string m_name;
};

Display& TheDisplay()
{
    static Display display;
    return display;
}

// Whether `w` or a window below it carries the process id `pid`.
bool Carries(::Display* dpy, Window w, pid_t pid, Atom pidAtom)
{
    Atom type = 0;
    int format = 0;
    unsigned long items = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(dpy, w, pidAtom, 0, 1, False, XA_CARDINAL, &type, &format, &items, &after,
                           &data) == Success &&
        data) {
        const bool ours = items == 1 && format == 32 && pid_t(*reinterpret_cast<unsigned long*>(data)) == pid;
        XFree(data);
        if (ours)
            return true;
    }
    Window root = 0, parent = 0, *children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(dpy, w, &root, &parent, &children, &count))
        return false;
    bool found = false;
    for (unsigned int i = 0; i < count && !found; ++i)
        found = Carries(dpy, children[i], pid, pidAtom);
    if (children)
        XFree(children);
    return found;
}

int IgnoreErrors(::Display*, XErrorEvent*)
{
    return 0;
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
    XSetErrorHandler(IgnoreErrors);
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
                mapped = ev.type == MapNotify && Carries(dpy, ev.xmap.window, pid, pidAtom);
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
