// A virtual X display of the process's own, for the GUI tests and the
// built program's tests and benchmarks: programs run side by side never
// share windows, focus or pointer grabs.
#pragma once

#include <string>
#include <vector>

#include <sys/types.h>

namespace xdisplay {

// Xvfb with one screen of `screen` ("1280x1024x24") and `options` beside
// the ones every display gets (no TCP); Xvfb picks a free display number
// itself (-displayfd) and dies with this process. Stopped by the destructor.
class Xvfb {
public:
    explicit Xvfb(const std::string& screen, const std::vector<std::string>& options = {});
    ~Xvfb();
    Xvfb(const Xvfb&) = delete;
    Xvfb& operator=(const Xvfb&) = delete;

    // ":N", or empty when Xvfb did not start.
    const std::string& Name() const { return m_name; }
    void Stop();

private:
    pid_t m_pid = -1;
    std::string m_name;
};

}  // namespace xdisplay
