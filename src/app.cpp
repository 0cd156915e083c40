// The program's entry and its application object: start-up and shut-down
// run in Startup (gui/startup.h); the application object adds the event
// loop and the boxes for exceptions that escape it.
#include <exception>
#include <mutex>

#include <wx/app.h>
#include <wx/cmdline.h>
#include <wx/log.h>

#include "gui/startup.h"
#include "platform/termination.h"
#include "widgets/messagebox.h"

namespace {

void PlainBox(const wxString& text)
{
    ShowMessageBox(text, "Fatal Error", wxOK | wxICON_ERROR, nullptr);
}

// After a request to end (SIGTERM) the program closes its main window and
// shuts down as after File > Quit; when it has not ended this long after
// the request (its GUI thread stuck, or a message box of the toolkit's
// open), the process ends at once. The shut-down's own bounded waits (the
// listener's 3 s, the device links' 2 s) fit within it.
constexpr int kEndGraceMs = 6000;

}  // namespace

class App;

namespace {

// The application object while it can take a request to end: from the
// start of its initialisation to the start of its exit, or to its deletion
// where the initialisation failed (the toolkit then runs no exit).
std::mutex s_appMutex;
App* s_app = nullptr;

void RequestEnd();

}  // namespace

class App : public wxApp {
public:
    App() = default;
    // Also where the initialisation failed, when the toolkit deletes the
    // application object without its exit: a request that comes later
    // finds none.
    ~App() override
    {
        std::lock_guard<std::mutex> lock(s_appMutex);
        if (s_app == this)
            s_app = nullptr;
    }

    bool OnInit() override
    {
        {
            std::lock_guard<std::mutex> lock(s_appMutex);
            s_app = this;
        }
        // A request that came before the application object existed.
        if (platform::TerminationRequested())
            RequestEnd();
        wxArrayString args;
        for (int i = 1; i < argc; ++i)
            args.Add(argv[i]);
        return m_startup.Run(args);
    }

    int OnRun() override
    {
        try {
            return wxApp::OnRun();
        } catch (const std::exception& e) {
            PlainBox(wxString(e.what(), wxConvLibc));
        } catch (...) {
            PlainBox("Sorry, the program has crashed and\nwill terminate immediately !");
        }
        return -1;
    }

    int OnExit() override
    {
        {
            std::lock_guard<std::mutex> lock(s_appMutex);
            s_app = nullptr;
        }
        return m_startup.Shutdown();
    }

    // GUI thread.
    void EndOnRequest() { m_startup.EndOnRequest(); }

    void OnFatalException() override
    {
        PlainBox("Sorry, the program has crashed and\nwill terminate immediately !");
    }

    void OnInitCmdLine(wxCmdLineParser& parser) override { Startup::DescribeCommandLine(parser); }

    bool OnCmdLineParsed(wxCmdLineParser& parser) override
    {
        Startup::Switches switches;
        Startup::ReadSwitches(parser, switches);
        return true;
    }

    void OnUnhandledException() override
    {
        PlainBox("An unhandled and unknown exception was raised.\nThe application will terminate !");
    }

private:
    Startup m_startup;
};

wxIMPLEMENT_APP_NO_MAIN(App);

namespace {

// Any thread: hands the end to the GUI thread, where it runs as soon as the
// event loop (or a modal dialog's) runs.
void RequestEnd()
{
    std::lock_guard<std::mutex> lock(s_appMutex);
    if (s_app)
        s_app->CallAfter([] {
            App* app = nullptr;
            {
                std::lock_guard<std::mutex> lock(s_appMutex);
                app = s_app;
            }
            if (app)
                app->EndOnRequest();
        });
}

}  // namespace

int main(int argc, char** argv)
{
    // No assertion produces a message: the asserting function takes its
    // fall-back path. Debug and trace records are dropped.
    wxSetAssertHandler(nullptr);
    wxLog::SetLogLevel(wxLOG_Info);
    // A help switch or a bad argument ends the program with the usage
    // before the toolkit starts, so it needs no display (the start-up's
    // own reading of the switches then never sees them).
    if (Startup::UsageBeforeToolkit(argc, argv))
        return -1;
    // Before the toolkit starts any thread of its own.
    platform::WatchTerminationRequests(RequestEnd, kEndGraceMs);
    const int result = wxEntry(argc, argv);
    platform::StopWatchingTerminationRequests();
    return result;
}
