// The program's start-up and shut-down, in one place that the application
// object calls and that a test program can run inside its own event loop:
// identity, operating-system check, command line, single instance, object
// tree, network adapters, users, main window, expert switch, listener.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include <wx/arrstr.h>
#include <wx/string.h>

#include "links/adapterwatch.h"
#include "links/netmanager.h"
#include "platform/system.h"

class DialogKeeper;
class MainFrame;
class wxCmdLineParser;
class wxSingleInstanceChecker;

// Where the listener binds, from the setting SD_LISTENER=ADDRESS:PORT.
struct ListenerSetting {
    std::string address = "0.0.0.0";
    uint16_t port = 50000;
    // A loopback address is the only adapter and the device links' own
    // address, so simulated amplifiers on this host are found without the
    // real network.
    bool IsLoopback() const;
};

// Reads "ADDRESS:PORT" (dotted IPv4 address, port 0..65535); an empty text
// gives the defaults. False for anything else.
bool ParseListenerSetting(const wxString& text, ListenerSetting& out);

// What a test replaces in the start-up.
struct StartupHooks {
    std::function<platform::OsVersion()> osVersion = platform::RunningOsVersion;
    NetManager::Lister listAdapters = platform::ListNetAdapters;
    // Runs just before the listener is created (a test throws here).
    std::function<void()> beforeListener;
    // The value of SD_LISTENER; unset: the environment's.
    std::function<wxString()> listenerSetting;
    // The value of SD_ANALYSER_ANNOUNCE; unset: the environment's.
    std::function<wxString()> analyserAnnounceSetting;
    // Whether the listener supervises the amplifiers by its own timer.
    bool supervisionTimer = true;
    // How often the listener looks at the adapters again.
    uint32_t adapterPollMs = IComm::kAdapterPollMs;
};

class Startup {
public:
    static constexpr const char* kVersion = "2.4.4.0";

    struct Switches {
        bool fullscreen = false;
        bool expert = false;
    };


    Startup();
    ~Startup();
    Startup(const Startup&) = delete;
    Startup& operator=(const Startup&) = delete;

    // The switch table, the logo and "-" as the only switch character.
    static void DescribeCommandLine(wxCmdLineParser& parser);
    static void ReadSwitches(const wxCmdLineParser& parser, Switches& switches);
    // Parses the program's arguments (without the program's name) into
    // `switches`. For a help switch or a bad argument it prints the usage
    // (name, version, switches) on standard error and returns false. Needs
    // no toolkit, no display and no application object.
    static bool ParseSwitches(const wxArrayString& args, Switches& switches);
    // Run by the program's entry before the toolkit starts, so the usage
    // reaches a plain terminal too: true when the arguments end the program
    // here (the usage was printed).
    static bool UsageBeforeToolkit(int argc, char** argv);
    static wxString UsageLogo();

    // Runs the start-up steps with the program's arguments (without the
    // program's name). True when the main window is shown and the listener
    // runs; false when start-up ended (after its message, or the usage text
    // on standard error), with whatever was built torn down again.
    bool Run(const wxArrayString& args, StartupHooks hooks = StartupHooks());

    // The steps after the main window is gone: users, instance checker,
    // object tree. Returns 0, -1 after an exception.
    int Shutdown();

    // The end the operating system asked for (GUI thread): a modal dialog of
    // the program's is cancelled first, then the main window is closed and
    // the program shuts down as after File > Quit.
    void EndOnRequest();

    MainFrame* Frame() const { return m_frame; }
    const Switches& GetSwitches() const { return m_switches; }
    const ListenerSetting& GetListenerSetting() const { return m_listenerSetting; }

private:
    bool RunSteps(const wxArrayString& args, StartupHooks& hooks);
    bool ParseCommandLine(const wxArrayString& args);
    // Tears down what a failed start-up had built, in shut-down order.
    void TearDown();

    std::unique_ptr<wxSingleInstanceChecker> m_checker;
    // Fits every dialog to its screen and closes it on Escape, for the
    // program's whole run.
    std::unique_ptr<DialogKeeper> m_dialogs;
    MainFrame* m_frame = nullptr;
    Switches m_switches;
    ListenerSetting m_listenerSetting;
    bool m_treeBuilt = false;
};
