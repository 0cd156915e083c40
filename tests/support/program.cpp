/*
 * Runs the program's start-up and shut-down inside a test, with the process's working folder and
 * HOME replaced for that time. SetUp prepares both and the listener setting, Start runs the
 * start-up and waits for the listener, and Close quits through the menu command before the
 * shut-down steps.
 */
#include "support/program.h"

#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/utils.h>
#include <wx/weakref.h>

#include "links/listener.h"
#include "gui/mainframe.h"
#include "support/guitest.h"
#include "widgets/resprov.h"

namespace guitest {

void ProgramTest::SetUp()
{
    m_oldDir = wxGetCwd();
    wxSetWorkingDirectory(wxString::FromUTF8(SourceDir()));
    ResProv().LoadResources();
    wxGetEnv("HOME", &m_oldHome);
    m_home = wxFileName::CreateTempFileName("sd-home");
    // CreateTempFileName creates a file, which must go before a folder can take its name.
    wxRemoveFile(m_home);
    wxMkdir(m_home);
    wxSetEnv("HOME", m_home);
    hooks.listenerSetting = [] { return wxString("127.0.0.1:0"); };
}

void ProgramTest::TearDown()
{
    // The program must end before its home folder is deleted and the old surroundings return.
    Close();
    wxSetEnv("HOME", m_oldHome);
    wxFileName::Rmdir(m_home, wxPATH_RMDIR_RECURSIVE);
    wxSetWorkingDirectory(m_oldDir);
}

MainFrame* ProgramTest::Start()
{
    if (!startup.Run({}, hooks)) {
        ADD_FAILURE() << "the start-up did not run";
        return nullptr;
    }
    IComm::Listener* listener = IComm::Listener::Instance();
    if (!listener || listener->WaitUntilStarted(guitest::kWaitMs) != IComm::Listener::State::Running) {
        ADD_FAILURE() << "the listener does not run";
        return nullptr;
    }
    return startup.Frame();
}

void ProgramTest::Close(const std::function<void()>& whenClosed)
{
    if (!startup.Frame())
        return;
    // The weak reference turns null when the window is destroyed, which may happen only in a later
    // turn of the event loop.
    wxWeakRef<wxWindow> frame(startup.Frame());
    wxCommandEvent quit(wxEVT_MENU, wxID_EXIT);
    startup.Frame()->ProcessWindowEvent(quit);
    if (!WaitFor([&] { return !frame; }, kWaitMs)) {
        ADD_FAILURE() << "the main window stays after the quit command";
        return;
    }
    if (whenClosed)
        whenClosed();
    startup.Shutdown();
}

}  // namespace guitest
