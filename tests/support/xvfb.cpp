/*
 * Starts Xvfb as a child process and learns its display number through a pipe. The constructor
 * blocks until the child writes a line or the pipe closes; without a number the child is stopped
 * and the name stays empty.
 */
#include "tests/support/xvfb.h"

#include <csignal>

#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace xdisplay {

Xvfb::Xvfb(const std::string& screen, const std::vector<std::string>& options)
{
    int fds[2];
    if (pipe(fds) != 0)
        return;
    const pid_t parent = getpid();
    m_pid = fork();
    if (m_pid == 0) {
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        // A parent that died before prctl took effect sends no signal, but the child then has
        // another parent.
        if (getppid() != parent)
            _exit(1);
        close(fds[0]);
        const std::string fd = std::to_string(fds[1]);
        std::vector<std::string> args = {"Xvfb", "-displayfd", fd,          "-screen",
                                         "0",    screen,       "-nolisten", "tcp"};
        args.insert(args.end(), options.begin(), options.end());
        std::vector<char*> argv;
        for (std::string& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        execvp("Xvfb", argv.data());
        _exit(127);
    }
    // The parent's write end must close, or the read below would never end if Xvfb failed to
    // start.
    close(fds[1]);
    if (m_pid < 0) {
        close(fds[0]);
        return;
    }
    std::string number;
    char c;
    while (read(fds[0], &c, 1) == 1 && c != '\n')
        number += c;
    close(fds[0]);
    if (number.empty()) {
        Stop();
        return;
    }
    m_name = ":" + number;
}

Xvfb::~Xvfb()
{
    Stop();
}

void Xvfb::Stop()
{
    if (m_pid > 0) {
        kill(m_pid, SIGTERM);
        waitpid(m_pid, nullptr, 0);
        // Makes a second Stop, such as the destructor's, do nothing.
        m_pid = -1;
    }
    m_name.clear();
}

}  // namespace xdisplay
