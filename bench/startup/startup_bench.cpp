// Start-up of the built program, as a user starts it: from the exec to its
// main window mapped on the display, to its first answer to the window
// manager's ping (its event loop runs, so a click is handled), and to its
// first idle (the start-up's work done: the process uses under 2 ms of
// processor time in 100 ms); then it is asked to end by SIGTERM and the
// time until it has ended is taken too. Each start gets a home folder of
// its own and the listener on loopback at a port the system picks. The
// one-minute load average is printed before and after: figures are only
// comparable between runs under similar load.
//
//   startup_bench [--runs N] [PROGRAM]     (default: the program built beside
//                                           this one, 15 runs)
//
// Run it under a display with a window manager, for example
//   Xvfb :18 & DISPLAY=:18 openbox & DISPLAY=:18 taskset -c 2-14 startup_bench
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include "bench/support/figures.h"
#include "tests/support/xwindows.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

using benchfigures::LoadAverage;

namespace {

using Clock = std::chrono::steady_clock;

double Ms(Clock::duration d)
{
    return std::chrono::duration<double, std::milli>(d).count();
}

// The process's processor time so far (user and system, in ms); -1 once it
// is gone.
double CpuMs(pid_t pid)
{
    const std::string path = "/proc/" + std::to_string(pid) + "/stat";
    FILE* f = std::fopen(path.c_str(), "r");
    if (!f)
        return -1;
    char buffer[1024];
    const size_t n = std::fread(buffer, 1, sizeof buffer - 1, f);
    std::fclose(f);
    buffer[n] = 0;
    // The fields after the command name, which ends at the last ')'.
    const char* p = std::strrchr(buffer, ')');
    if (!p)
        return -1;
    unsigned long utime = 0, stime = 0;
    if (std::sscanf(p + 2, "%*c %*d %*d %*d %*d %*d %*u %*u %*u %*u %*u %lu %lu", &utime, &stime) != 2)
        return -1;
    return double(utime + stime) * 1000.0 / double(sysconf(_SC_CLK_TCK));
}

bool Viewable(Display* dpy, Window w)
{
    XWindowAttributes a;
    return XGetWindowAttributes(dpy, w, &a) && a.map_state == IsViewable;
}

struct Start {
    double mapped = -1, answered = -1, idle = -1, ended = -1;
    bool endedBySignal = false;
    int status = 0;
};

Start RunOnce(const std::string& program, const std::string& folder)
{
    Start result;
    Display* dpy = XOpenDisplay(nullptr);
    if (!dpy) {
        std::fprintf(stderr, "startup_bench: no display (set DISPLAY)\n");
        std::exit(2);
    }
    XSetErrorHandler(xdisplay::IgnoreErrors);
    const Window root = DefaultRootWindow(dpy);
    XSelectInput(dpy, root, SubstructureNotifyMask);
    const Atom pidAtom = XInternAtom(dpy, "_NET_WM_PID", False);
    const Atom protocols = XInternAtom(dpy, "WM_PROTOCOLS", False);
    const Atom ping = XInternAtom(dpy, "_NET_WM_PING", False);
    XSync(dpy, False);

    char home[] = "/tmp/sd-startup-XXXXXX";
    if (!mkdtemp(home)) {
        std::perror("startup_bench: mkdtemp");
        std::exit(2);
    }
    const auto t0 = Clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
        setenv("HOME", home, 1);
        if (!getenv("SD_LISTENER"))
            setenv("SD_LISTENER", "127.0.0.1:0", 1);
        if (chdir(folder.c_str()) != 0)
            _exit(126);
        const int null = open("/dev/null", O_WRONLY);
        if (null >= 0) {
            dup2(null, 1);
            dup2(null, 2);
        }
        execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    const auto deadline = t0 + std::chrono::seconds(30);
    Window client = 0;
    // Mapped: a window of the program's becomes viewable.
    while (!client && Clock::now() < deadline) {
        while (XPending(dpy)) {
            XEvent ev;
            XNextEvent(dpy, &ev);
            if (ev.type == MapNotify && !client) {
                const Window w = xdisplay::WindowOfProcess(dpy, ev.xmap.window, pid, pidAtom);
                if (w && Viewable(dpy, w)) {
                    client = w;
                    result.mapped = Ms(Clock::now() - t0);
                }
            }
        }
        if (!client)
            usleep(500);
    }
    // Answered: the reply to a ping, which the program's event loop sends.
    if (client) {
        XEvent msg{};
        msg.xclient.type = ClientMessage;
        msg.xclient.window = client;
        msg.xclient.message_type = protocols;
        msg.xclient.format = 32;
        msg.xclient.data.l[0] = long(ping);
        msg.xclient.data.l[1] = CurrentTime;
        msg.xclient.data.l[2] = long(client);
        XSendEvent(dpy, client, False, NoEventMask, &msg);
        XFlush(dpy);
        while (result.answered < 0 && Clock::now() < deadline) {
            while (XPending(dpy)) {
                XEvent ev;
                XNextEvent(dpy, &ev);
                if (ev.type == ClientMessage && ev.xclient.message_type == protocols &&
                    Atom(ev.xclient.data.l[0]) == ping && Window(ev.xclient.data.l[2]) == client)
                    result.answered = Ms(Clock::now() - t0);
            }
            if (result.answered < 0)
                usleep(500);
        }
    }
    // First idle: 100 ms in which the process used under 2 ms of processor
    // time; the time is where that stretch began.
    if (client) {
        auto since = Clock::now();
        double cpu = CpuMs(pid);
        while (Clock::now() < deadline && cpu >= 0) {
            usleep(10'000);
            const double now = CpuMs(pid);
            if (now - cpu >= 2.0) {
                since = Clock::now();
                cpu = now;
            } else if (Clock::now() - since >= std::chrono::milliseconds(100)) {
                result.idle = Ms(since - t0);
                break;
            }
        }
    }
    // Ended: SIGTERM, then the exit.
    const auto asked = Clock::now();
    kill(pid, SIGTERM);
    int status = 0;
    while (Clock::now() - asked < std::chrono::seconds(10)) {
        if (waitpid(pid, &status, WNOHANG) == pid) {
            result.ended = Ms(Clock::now() - asked);
            break;
        }
        usleep(1000);
    }
    if (result.ended < 0) {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
    }
    result.endedBySignal = WIFSIGNALED(status);
    result.status = WIFSIGNALED(status) ? WTERMSIG(status) : WEXITSTATUS(status);
    XCloseDisplay(dpy);
    std::filesystem::remove_all(home);
    return result;
}

double Median(std::vector<double> v)
{
    v.erase(std::remove_if(v.begin(), v.end(), [](double x) { return x < 0; }), v.end());
    if (v.empty())
        return -1;
    std::sort(v.begin(), v.end());
    return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

}  // namespace

int main(int argc, char** argv)
{
    int runs = 15;
    std::string program = SD_PROGRAM_DEFAULT;
    for (int i = 1; i < argc; ++i) {
        if (std::string(argv[i]) == "--runs" && i + 1 < argc)
            runs = std::max(1, std::atoi(argv[++i]));
        else
            program = argv[i];
    }
    // The program finds its pictures from the source folder.
    const std::string folder = SD_SOURCE_DIR_DEFAULT;
    const double loadBefore = LoadAverage();
    std::printf("%s, %d starts, load average %.1f before\n", program.c_str(), runs, loadBefore);
    std::printf("%4s %10s %10s %10s %10s  %s\n", "run", "mapped", "answered", "idle", "ended", "exit");
    std::vector<double> mapped, answered, idle, ended;
    for (int r = 0; r < runs; ++r) {
        const Start s = RunOnce(program, folder);
        std::printf("%4d %7.0f ms %7.0f ms %7.0f ms %7.0f ms  %s %d\n", r + 1, s.mapped, s.answered, s.idle,
                    s.ended, s.endedBySignal ? "signal" : "status", s.status);
        std::fflush(stdout);
        mapped.push_back(s.mapped);
        answered.push_back(s.answered);
        idle.push_back(s.idle);
        ended.push_back(s.ended);
    }
    auto range = [](const std::vector<double>& v) {
        double lo = 1e300, hi = -1;
        for (double x : v)
            if (x >= 0) {
                lo = std::min(lo, x);
                hi = std::max(hi, x);
            }
        return std::make_pair(hi < 0 ? -1.0 : lo, hi);
    };
    const auto m = range(mapped), a = range(answered), i = range(idle), e = range(ended);
    std::printf("\nmedians of %d starts (fastest - slowest), load average %.1f before, %.1f after:\n", runs,
                loadBefore, LoadAverage());
    std::printf("  exec to main window mapped   %6.0f ms (%.0f - %.0f)  target: under 1000 ms\n",
                Median(mapped), m.first, m.second);
    std::printf("  exec to first ping answered  %6.0f ms (%.0f - %.0f)\n", Median(answered), a.first,
                a.second);
    std::printf("  exec to first idle           %6.0f ms (%.0f - %.0f)\n", Median(idle), i.first, i.second);
    std::printf("  SIGTERM to ended             %6.0f ms (%.0f - %.0f)\n", Median(ended), e.first, e.second);
    return 0;
}
