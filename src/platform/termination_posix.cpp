#include "platform/termination.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include "platform/threads.h"

namespace platform {

namespace {

// The handler only counts and wakes the watcher through a pipe: both are
// safe in a signal handler, whatever the interrupted thread was doing.
std::atomic<int> s_requests{0};
int s_pipe[2] = {-1, -1};
std::thread s_watcher;
std::function<void()> s_request;
int s_graceMs = 0;

constexpr char kRequest = 'T';
constexpr char kStop = 'S';

void OnTerminate(int)
{
    const int saved = errno;
    s_requests.fetch_add(1, std::memory_order_relaxed);
    const char byte = kRequest;
    [[maybe_unused]] const ssize_t n = write(s_pipe[1], &byte, 1);
    errno = saved;
}

// Ends the process as an unhandled SIGTERM does, so that its starter sees
// it ended by that signal.
[[noreturn]] void EndNow()
{
    signal(SIGTERM, SIG_DFL);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGTERM);
    pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
    kill(getpid(), SIGTERM);
    _exit(128 + SIGTERM);
}

// Reads what the pipe holds within `timeoutMs` (-1: no bound): true for a
// stop, `requests` counts the requests read.
bool Wait(int timeoutMs, int& requests)
{
    pollfd p{s_pipe[0], POLLIN, 0};
    const int ready = poll(&p, 1, timeoutMs);
    if (ready <= 0)
        return false;
    char bytes[16];
    const ssize_t n = read(s_pipe[0], bytes, sizeof bytes);
    for (ssize_t i = 0; i < n; ++i) {
        if (bytes[i] == kStop)
            return true;
        ++requests;
    }
    return false;
}

void Watch()
{
    SetCurrentThreadName("sd-terminate");
    int requests = 0;
    while (requests == 0)
        if (Wait(-1, requests))
            return;
    if (s_request)
        s_request();
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(s_graceMs);
    for (;;) {
        if (requests > 1)
            EndNow();
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now())
                .count();
        if (left <= 0)
            EndNow();
        if (Wait(static_cast<int>(left), requests))
            return;
    }
}

}  // namespace

void WatchTerminationRequests(std::function<void()> request, int graceMs)
{
    if (s_watcher.joinable())
        return;
    if (pipe(s_pipe) != 0)
        return;
    for (int fd : s_pipe)
        fcntl(fd, F_SETFD, FD_CLOEXEC);
    fcntl(s_pipe[1], F_SETFL, O_NONBLOCK);
    s_request = std::move(request);
    s_graceMs = graceMs;
    s_requests.store(0);
    struct sigaction action = {};
    action.sa_handler = OnTerminate;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &action, nullptr);
    // Threads started from here on inherit the unblocked signal.
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGTERM);
    pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
    s_watcher = std::thread(Watch);
}

bool TerminationRequested()
{
    return s_requests.load(std::memory_order_relaxed) > 0;
}

void StopWatchingTerminationRequests()
{
    if (!s_watcher.joinable())
        return;
    signal(SIGTERM, SIG_DFL);
    const char byte = kStop;
    [[maybe_unused]] const ssize_t n = write(s_pipe[1], &byte, 1);
    s_watcher.join();
    close(s_pipe[0]);
    close(s_pipe[1]);
    s_pipe[0] = s_pipe[1] = -1;
    s_request = nullptr;
}

}  // namespace platform
