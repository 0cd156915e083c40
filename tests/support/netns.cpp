/*
 * Makes network namespaces by running the `ip` command and moves threads into them with setns.
 * NetNamespace owns the name and an open descriptor of the namespace; InNamespace enters through
 * that descriptor and keeps another for the way back. Elsewhere than on Linux the same functions
 * report failure.
 */
#include "support/netns.h"

#include <cstdlib>

#ifdef __linux__
#include <fcntl.h>
#include <sched.h>
#include <unistd.h>
#endif

namespace guitest {

#ifdef __linux__

std::string NamespacesUnavailable()
{
    if (::geteuid() != 0)
        return "network namespaces need root";
    if (std::system("ip -V >/dev/null 2>&1") != 0)
        return "no `ip` command";
    return {};
}

bool Ip(const std::string& arguments)
{
    const std::string command = "ip " + arguments + " >/dev/null 2>&1";
    return std::system(command.c_str()) == 0;
}

NetNamespace::NetNamespace(const std::string& name) : m_name(name + "-" + std::to_string(::getpid()))
{
    // A process id can come round again, and `netns add` fails on a name that exists.
    guitest::Ip("netns del " + m_name);  // left by a test that was killed
    if (guitest::Ip("netns add " + m_name))
        m_fd = ::open(("/var/run/netns/" + m_name).c_str(), O_RDONLY | O_CLOEXEC);
}

NetNamespace::~NetNamespace()
{
    if (m_fd >= 0)
        ::close(m_fd);
    guitest::Ip("netns del " + m_name);
}

bool NetNamespace::Ip(const std::string& arguments) const
{
    return guitest::Ip("-n " + m_name + " " + arguments);
}

bool NetNamespace::Enter() const
{
    // setns moves the calling thread alone; threads already running stay where they are.
    return m_fd >= 0 && ::setns(m_fd, CLONE_NEWNET) == 0;
}

InNamespace::InNamespace(const NetNamespace& ns)
{
    // The namespace belongs to the thread, so thread-self is needed: /proc/self would give the
    // main thread's. It is opened before entering, while it still names the home.
    m_home = ::open("/proc/thread-self/ns/net", O_RDONLY | O_CLOEXEC);
    m_ok = m_home >= 0 && ns.Enter();
}

InNamespace::~InNamespace()
{
    if (m_home >= 0) {
        // Only a thread that really moved has to go back.
        if (m_ok)
            (void)::setns(m_home, CLONE_NEWNET);
        ::close(m_home);
    }
}

#else

std::string NamespacesUnavailable()
{
    return "network namespaces are Linux's";
}
bool Ip(const std::string&)
{
    return false;
}
NetNamespace::NetNamespace(const std::string& name) : m_name(name) {}
NetNamespace::~NetNamespace() = default;
bool NetNamespace::Ip(const std::string&) const
{
    return false;
}
bool NetNamespace::Enter() const
{
    return false;
}
InNamespace::InNamespace(const NetNamespace&) {}
InNamespace::~InNamespace() = default;

#endif

}  // namespace guitest
