#include "gui/startup.h"

#include <cstdio>
#include <new>
#include <string>
#include <vector>

#include <wx/app.h>
#include <wx/cmdline.h>
#include <wx/dialog.h>
#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/log.h>
#include <wx/msgout.h>
#include <wx/snglinst.h>
#include <wx/utils.h>

#include "analyser/livecaptureanalyser.h"
#include "analyser/smaartanalyser.h"
#include "links/listener.h"
#include "gui/mainframe.h"
#include "gum/tree.h"
#include "gum/users.h"
#include "logic/network.h"
#include "model/registry.h"
#include "platform/termination.h"
#include "widgets/dialogfit.h"
#include "widgets/messagebox.h"
#include "widgets/resprov.h"

namespace {

const char* const kFatalCaption = "Fatal Error";
const char* const kInstanceName = "Sorvani-Desk";

void FatalBox(const wxString& text, const wxString& caption)
{
    ShowMessageBox(text, caption, wxOK | wxICON_ERROR, nullptr);
}

wxString DisplayName()
{
    return wxTheApp ? wxTheApp->GetAppDisplayName() : wxString("Sorvani-Desk");
}

bool ParseDottedAddress(const std::string& text, uint32_t& out)
{
    uint32_t value = 0;
    int parts = 0;
    size_t i = 0;
    while (parts < 4) {
        if (i >= text.size() || text[i] < '0' || text[i] > '9')
            return false;
        uint32_t part = 0;
        size_t digits = 0;
        while (i < text.size() && text[i] >= '0' && text[i] <= '9' && digits < 4) {
            part = part * 10 + static_cast<uint32_t>(text[i] - '0');
            ++i;
            ++digits;
        }
        if (part > 255 || digits > 3)
            return false;
        value = (value << 8) | part;
        ++parts;
        if (parts < 4) {
            if (i >= text.size() || text[i] != '.')
                return false;
            ++i;
        }
    }
    if (i != text.size())
        return false;
    out = value;
    return true;
}

// The single-instance lock. It lives in the home folder, where the toolkit
// keeps it. When the home folder does not exist (or takes no file), it goes
// to the user's runtime folder or else the temporary folder, under a name
// that holds the user's, so that copies started there still find each
// other. Null when no folder takes it: the program then runs without the
// guard. `note` says, for the log, which folder was used instead or that
// there is no guard; it stays empty for the home folder.
std::unique_ptr<wxSingleInstanceChecker> MakeInstanceChecker(wxString& note)
{
    // A lock file that cannot be made is reported here, once, not by the
    // toolkit's own error box.
    wxLogNull quiet;
    const wxString home = wxGetHomeDir();
    const bool homeExists = wxDirExists(home);
    auto checker = std::make_unique<wxSingleInstanceChecker>();
    if (homeExists && checker->Create(kInstanceName))
        return checker;
    const wxString why = homeExists ? "No lock file can be made in the home folder \"" + home + "\""
                                    : "The home folder \"" + home + "\" does not exist";
    std::vector<wxString> folders;
    wxString runtime;
    if (wxGetEnv("XDG_RUNTIME_DIR", &runtime) && !runtime.empty())
        folders.push_back(runtime);
    folders.push_back(wxFileName::GetTempDir());
    const wxString name = wxString(kInstanceName) + "-" + wxGetUserId();
    for (const wxString& folder : folders) {
        if (!wxDirExists(folder))
            continue;
        checker = std::make_unique<wxSingleInstanceChecker>();
        if (checker->Create(name, folder)) {
            note = why + ": the lock that keeps a second copy from starting is \"" +
                   wxFileName(folder, name).GetFullPath() + "\".";
            return checker;
        }
    }
    note = why + " and no other folder takes the lock that keeps a second copy from starting: a second copy "
                 "would not be noticed.";
    return nullptr;
}

}  // namespace

bool ListenerSetting::IsLoopback() const
{
    uint32_t a = 0;
    return ParseDottedAddress(address, a) && (a >> 24) == 127;
}

bool ParseListenerSetting(const wxString& text, ListenerSetting& out)
{
    if (text.empty()) {
        out = ListenerSetting{};
        return true;
    }
    const std::string s = text.ToStdString();
    const size_t colon = s.rfind(':');
    if (colon == std::string::npos || colon == 0 || colon + 1 >= s.size() || s.size() - colon - 1 > 5)
        return false;
    const std::string address = s.substr(0, colon);
    uint32_t unused = 0;
    if (!ParseDottedAddress(address, unused))
        return false;
    unsigned long port = 0;
    for (size_t i = colon + 1; i < s.size(); ++i) {
        if (s[i] < '0' || s[i] > '9')
            return false;
        port = port * 10 + static_cast<unsigned long>(s[i] - '0');
    }
    if (port > 65535)
        return false;
    out.address = address;
    out.port = static_cast<uint16_t>(port);
    return true;
}

Startup::Startup() = default;

Startup::~Startup() = default;

wxString Startup::UsageLogo()
{
    return "\n" + DisplayName() + "\nversion: " + kVersion + "\n" +
           "Morvek Acoustics - control software for networked amplifiers.";
}

void Startup::DescribeCommandLine(wxCmdLineParser& parser)
{
    static const wxCmdLineEntryDesc kSwitches[] = {
        {wxCMD_LINE_SWITCH, "f", "fullscreen", "Start in fullscreen mode", wxCMD_LINE_VAL_NONE, 0},
        {wxCMD_LINE_SWITCH, "e", "expert", "Start in expert mode", wxCMD_LINE_VAL_NONE, 0},
        {wxCMD_LINE_SWITCH, "h", "help", "Show this help message", wxCMD_LINE_VAL_NONE,
         wxCMD_LINE_OPTION_HELP},
        {wxCMD_LINE_SWITCH, "?", "?", "Show this help message (alias for help)", wxCMD_LINE_VAL_NONE,
         wxCMD_LINE_OPTION_HELP},
        {wxCMD_LINE_NONE, nullptr, nullptr, nullptr, wxCMD_LINE_VAL_NONE, 0},
    };
    parser.SetDesc(kSwitches);
    parser.SetLogo(UsageLogo());
    parser.SetSwitchChars("-");
}

void Startup::ReadSwitches(const wxCmdLineParser& parser, Switches& switches)
{
    switches.fullscreen = parser.Found("f");
    switches.expert = parser.Found("e");
}

bool Startup::ParseSwitches(const wxArrayString& args, Switches& switches)
{
    // The usage text and parse errors go to standard error, never into a
    // dialog: this runs before the toolkit is started too.
    wxMessageOutputStderr toStderr(stderr);
    wxMessageOutput* previous = wxMessageOutput::Set(&toStderr);
    std::vector<std::wstring> texts;
    texts.push_back((wxTheApp ? wxTheApp->GetAppName() : wxString("Sorvani-Desk")).ToStdWstring());
    bool help = false;
    for (const wxString& a : args) {
        // "--?" names the "?" switch by its long name, which the parser's
        // long names cannot hold.
        if (a == "--?")
            help = true;
        texts.push_back(a.ToStdWstring());
    }
    std::vector<wchar_t*> pointers;
    for (std::wstring& t : texts)
        pointers.push_back(t.data());
    pointers.push_back(nullptr);
    wxCmdLineParser parser;
    DescribeCommandLine(parser);
    parser.SetCmdLine(static_cast<int>(texts.size()), pointers.data());
    // A parse error is printed by the parser; the usage follows it, as it
    // follows a help switch.
    const int result = help ? -1 : parser.Parse(false);
    if (result != 0)
        parser.Usage();
    wxMessageOutput::Set(previous);
    if (result != 0)
        return false;
    ReadSwitches(parser, switches);
    return true;
}

bool Startup::UsageBeforeToolkit(int argc, char** argv)
{
    wxArrayString args;
    for (int i = 1; i < argc; ++i)
        args.Add(wxString(argv[i]));
    Switches unused;
    return !ParseSwitches(args, unused);
}

bool Startup::ParseCommandLine(const wxArrayString& args)
{
    return ParseSwitches(args, m_switches);
}

bool Startup::Run(const wxArrayString& args, StartupHooks hooks)
{
    try {
        if (RunSteps(args, hooks))
            return true;
        return false;
    } catch (const std::bad_alloc&) {
        TearDown();
        FatalBox("Could not allocate enough memory.\nThe application will terminate immediately !",
                 kFatalCaption);
    } catch (...) {
        TearDown();
        FatalBox("An unknown exception was raised\nduring application start-up !", kFatalCaption);
    }
    return false;
}

bool Startup::RunSteps(const wxArrayString& args, StartupHooks& hooks)
{
    // 1. Identity.
    if (wxTheApp) {
        wxTheApp->SetAppName("Sorvani-Desk");
        wxTheApp->SetAppDisplayName("Sorvani-Desk");
        wxTheApp->SetVendorName("Morvek");
        wxTheApp->SetVendorDisplayName("Morvek Acoustics");
    }
    const wxString name = DisplayName();
    // 2. The operating system.
    const platform::OsVersion os = hooks.osVersion ? hooks.osVersion() : platform::RunningOsVersion();
    if (!platform::IsSupportedOs(os.major, os.minor)) {
        FatalBox("Unsupported operating system !\n\nYou are running " + wxString::FromUTF8(os.description) +
                     ".\n\n" + name + " requires Windows 2000 or above.",
                 name + " - Fatal Error");
        return false;
    }
    // 3. The command line.
    if (!ParseCommandLine(args))
        return false;
    // Where the listener binds; a setting that cannot be read stops
    // start-up before anything is built.
    const wxString setting =
        hooks.listenerSetting ? hooks.listenerSetting() : wxString(wxGetenv("SD_LISTENER"));
    if (!ParseListenerSetting(setting, m_listenerSetting)) {
        FatalBox("The setting SD_LISTENER=" + setting +
                     " is not an IPv4 address and a port (for example 127.0.0.1:50000).",
                 name + " - Fatal Error");
        return false;
    }
    // Where the Smaart bridge announces the program (its own default: the
    // limited broadcast address, port 25000).
    const wxString announce = hooks.analyserAnnounceSetting ? hooks.analyserAnnounceSetting()
                                                            : wxString(wxGetenv("SD_ANALYSER_ANNOUNCE"));
    ListenerSetting announceTarget{"255.255.255.255", 25000};
    if (!announce.empty() && !ParseListenerSetting(announce, announceTarget)) {
        FatalBox("The setting SD_ANALYSER_ANNOUNCE=" + announce +
                     " is not an IPv4 address and a port (for example 127.0.0.1:25000).",
                 name + " - Fatal Error");
        return false;
    }
    analyser::SmaartAnalyser::Options smaart;
    smaart.link.announce = boost::asio::ip::udp::endpoint(
        boost::asio::ip::make_address_v4(announceTarget.address), announceTarget.port);
    if (m_listenerSetting.IsLoopback())
        smaart.link.bind = boost::asio::ip::make_address_v4(m_listenerSetting.address);
    analyser::RegisterSmaartBridge(smaart);
    analyser::RegisterLiveCaptureBridge();
    // 4. One running copy.
    wxString lockNote;
    m_checker = MakeInstanceChecker(lockNote);
    if (m_checker && m_checker->IsAnotherRunning()) {
        FatalBox("Another instance of " + name + "\nis already running !\n\nAborting...",
                 name + " - Fatal Error");
        m_checker.reset();
        return false;
    }
    // Asked to end already: nothing more is built.
    if (platform::TerminationRequested()) {
        TearDown();
        return false;
    }
    // 5. The object tree.
    gum::Init();
    m_treeBuilt = true;
    // 7. Users (6, the adapters, are listed with the listener's start).
    UserManager::Create();
    if (UserManager* users = UserManager::Get())
        users->AddDefaultUsers();
    // 8. The main window (and, before it, what every dialog gets).
    if (!m_dialogs)
        m_dialogs = std::make_unique<DialogKeeper>();
    m_frame = new MainFrame(nullptr, wxID_ANY, name, wxDefaultPosition, wxSize(1024, 780));
    if (platform::TerminationRequested()) {
        TearDown();
        return false;
    }
    m_frame->Maximize();
    if (wxTheApp)
        wxTheApp->SetTopWindow(m_frame);
    m_frame->Show();
    // The log pane exists from here on: where the lock went, if not home.
    if (!lockNote.empty())
        wxLogWarning("%s", lockNote);
    if (m_switches.fullscreen)
        m_frame->ShowFullScreen(true, wxFULLSCREEN_NOBORDER | wxFULLSCREEN_NOCAPTION);
    // 9. Expert mode.
    m_frame->SetExpertMode(m_switches.expert);
    // 6 and 10. The adapters, then the listener for the main window.
    if (hooks.beforeListener)
        hooks.beforeListener();
    NetworkStart start;
    start.listAdapters = hooks.listAdapters;
    start.listener.bindAddress = m_listenerSetting.address;
    start.listener.port = m_listenerSetting.port;
    start.listener.supervisionTimer = hooks.supervisionTimer;
    if (m_listenerSetting.IsLoopback()) {
        const std::string address = m_listenerSetting.address;
        start.listAdapters = [address](std::vector<platform::NetAdapter>& out) {
            platform::NetAdapter a;
            a.name = "lo";
            a.description = "Loopback";
            a.type = platform::AdapterType::Other;
            a.ipAddress = address;
            a.subnetMask = "255.0.0.0";
            out.push_back(a);
            return platform::AdapterListResult::Ok;
        };
        start.listener.adapters = [address] { return std::vector<IComm::AdapterChoice>{{address, true}}; };
        start.listener.deviceOptions.localAddress = address;
    }
    MainFrame* frame = m_frame;
    start.listener.targetGone = [frame] { return frame->IsBeingDeleted(); };
    // No adapter to find amplifiers on: the status bar says so (and why)
    // until one is usable.
    start.listener.adapterPollMs = hooks.adapterPollMs;
    start.listener.adapterNotice = [frame](const wxString& notice) { frame->ShowNetworkNotice(notice); };
    StartNetwork(m_frame, std::move(start));
    // Pictures the main window could not find: one box that names where
    // they were looked for (the window goes on with placeholders).
    if (const wxString problem = ResProv::LoadProblem(); !problem.empty())
        ShowMessageBox(problem, name + " - Warning", wxOK | wxICON_WARNING, m_frame);
    // 11.
    wxLogMessage("Application initialisation succeed");
    return true;
}

void Startup::TearDown()
{
    if (m_frame) {
        // The window's destructor stops the listener and its threads.
        MainFrame* frame = m_frame;
        m_frame = nullptr;
        delete frame;
    }
    StopNetwork();
    if (UserManager::Get())
        UserManager::Destroy();
    m_checker.reset();
    m_dialogs.reset();
    if (m_treeBuilt) {
        gum::Shutdown();
        m_treeBuilt = false;
    }
}

void Startup::EndOnRequest()
{
    // A modal dialog returns first (as cancelled); the window closes once
    // its loop has ended, so nothing is destroyed under the dialog's caller.
    bool modal = false;
    for (wxWindow* w : wxTopLevelWindows)
        if (auto* dialog = dynamic_cast<wxDialog*>(w); dialog && dialog->IsModal()) {
            dialog->EndModal(wxID_CANCEL);
            modal = true;
        }
    if (modal) {
        if (wxTheApp)
            wxTheApp->CallAfter([this] { EndOnRequest(); });
        return;
    }
    if (wxTheApp)
        if (wxWindow* top = wxTheApp->GetTopWindow())
            top->Close(true);
}

int Startup::Shutdown()
{
    try {
        m_frame = nullptr;  // the toolkit destroyed it
        if (UserManager::Get())
            UserManager::Destroy();
        m_checker.reset();
        m_dialogs.reset();
        if (m_treeBuilt) {
            gum::Shutdown();
            m_treeBuilt = false;
        }
        return 0;
    } catch (...) {
        FatalBox("An unknown exception was raised\nduring application shutdown !", kFatalCaption);
        return -1;
    }
}
