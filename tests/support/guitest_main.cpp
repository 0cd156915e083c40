// main() of every GUI test program: a wxApp whose event loop runs the tests,
// so dialogs, timers, pending events and idle handling behave as in the
// program. Toolkit assertions fail the running test instead of opening a
// message box.
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/image.h>
#include <wx/log.h>

#include "tests/support/xvfb.h"

#ifdef SD_GUITEST_GTKLOG
#include "support/gtklog.h"
#endif

namespace {

void FailOnAssert(const wxString& file, int line, const wxString& func, const wxString& cond,
                  const wxString& msg)
{
    ADD_FAILURE_AT(file.utf8_str().data(), line)
        << "wx assertion in " << func.utf8_string() << ": " << cond.utf8_string() << " " << msg.utf8_string();
}

class GuiTestApp : public wxApp {
public:
    bool OnInit() override
    {
        wxSetAssertHandler(FailOnAssert);
        wxInitAllImageHandlers();
        // Log messages go to stderr; a log window would need the event loop.
        delete wxLog::SetActiveTarget(new wxLogStderr);
        CallAfter([this] {
            m_result = RUN_ALL_TESTS();
            ExitMainLoop();
        });
        return true;
    }
    int OnRun() override
    {
        wxApp::OnRun();
        return m_result;
    }
    // A test that throws must fail the run, not hang the loop.
    bool OnExceptionInMainLoop() override
    {
        std::fprintf(stderr, "unhandled exception in the GUI test loop\n");
        m_result = 1;
        ExitMainLoop();
        return false;
    }

private:
    int m_result = 1;
};

// Every GUI test program gets a virtual display of its own, so that test
// programs run in parallel never see each other's windows, focus or pointer
// grabs, and screen captures show only this program's windows.
// SD_GUITEST_SHARED_DISPLAY=1 keeps the DISPLAY given (to watch a run).
class OwnDisplay {
public:
    OwnDisplay()
    {
        const char* shared = std::getenv("SD_GUITEST_SHARED_DISPLAY");
        if (shared && *shared && std::string(shared) != "0")
            return;
        m_xvfb = std::make_unique<xdisplay::Xvfb>("1920x1200x24", std::vector<std::string>{"-noreset"});
        if (m_xvfb->Name().empty()) {
            std::fprintf(stderr, "guitest: Xvfb did not start, using DISPLAY as given\n");
            return;
        }
        setenv("DISPLAY", m_xvfb->Name().c_str(), 1);
    }

private:
    std::unique_ptr<xdisplay::Xvfb> m_xvfb;
};

}  // namespace

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
#ifdef SD_GUITEST_GTKLOG
    guitest::FailOnToolkitCriticals();
#endif
    OwnDisplay display;
    wxApp::SetInstance(new GuiTestApp);
    return wxEntry(argc, argv);
}
