// The program's entry and its application object: start-up and shut-down
// run in Startup (gui/startup.h); the application object adds the event
// loop and the boxes for exceptions that escape it.
#include <exception>

#include <wx/app.h>
#include <wx/cmdline.h>
#include <wx/log.h>

#include "gui/startup.h"
#include "widgets/messagebox.h"

namespace {

void PlainBox(const wxString& text) { ShowMessageBox(text, "Fatal Error", wxOK | wxICON_ERROR, nullptr); }

}  // namespace

class App : public wxApp {
public:
    App() = default;
    ~App() override = default;

    bool OnInit() override
    {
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

    int OnExit() override { return m_startup.Shutdown(); }

    void OnFatalException() override { PlainBox("Sorry, the program has crashed and\nwill terminate immediately !"); }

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
    return wxEntry(argc, argv);
}
