#include "bench/support/wxbench.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>

#include <wx/app.h>
#include <wx/evtloop.h>
#include <wx/image.h>
#include <wx/init.h>
#include <wx/log.h>
#include <wx/utils.h>
#include <wx/window.h>

#include "widgets/resprov.h"

namespace {

wxbench::Hooks& TheHooks()
{
    static wxbench::Hooks hooks;
    return hooks;
}

class BenchApp : public wxApp {
public:
    bool OnInit() override { return true; }
};

}  // namespace

bool wxbench::Register(Hooks hooks)
{
    TheHooks() = hooks;
    return true;
}

void wxbench::Pump()
{
    for (int round = 0; round < 50; ++round) {
        bool busy = false;
        if (wxTheApp->HasPendingEvents()) {
            wxTheApp->ProcessPendingEvents();
            busy = true;
        }
        if (wxEventLoopBase* loop = wxEventLoopBase::GetActive())
            for (int n = 0; n < 1000 && loop->Pending(); ++n) {
                loop->Dispatch();
                busy = true;
            }
        wxTheApp->ProcessIdle();
        if (!busy)
            break;
    }
}

bool wxbench::ShowAndSettle(wxWindow* top, const std::function<bool()>& ready)
{
    using Clock = std::chrono::steady_clock;
    top->Show();
    const auto end = Clock::now() + std::chrono::seconds(10);
    wxSize last(-1, -1);
    auto stableSince = Clock::now();
    auto wait = [] {
        Pump();
        if (wxEventLoopBase* loop = wxEventLoopBase::GetActive())
            loop->DispatchTimeout(5);
    };
    while (Clock::now() < end) {
        wait();
        const wxSize size = top->GetClientSize();
        if (size != last) {
            last = size;
            stableSince = Clock::now();
            continue;
        }
        if (top->IsShownOnScreen() && size.x > 0 && size.y > 0 &&
            Clock::now() - stableSince > std::chrono::milliseconds(100))
            break;
    }
    while (ready && !ready() && Clock::now() < end)
        wait();
    Pump();
    const bool settled = top->IsShownOnScreen() && (!ready || ready());
    if (!settled)
        std::fprintf(stderr, "wxbench: the window \"%s\" did not get its size within 10 s\n",
                     top->GetLabel().utf8_str().data());
    return settled;
}

namespace {

// An assertion of the toolkit or of the program ends the run with its
// message: a benchmark that went on would measure a failed path, and the
// toolkit's own handler would wait on a dialog nobody answers.
void AssertEnds(const wxString& file, int line, const wxString& func, const wxString& cond,
                const wxString& msg)
{
    std::fprintf(stderr, "assertion failed at %s:%d in %s(): %s%s%s\n", file.utf8_str().data(), line,
                 func.utf8_str().data(), cond.utf8_str().data(), msg.empty() ? "" : ": ",
                 msg.utf8_str().data());
    std::fflush(stderr);
    std::_Exit(3);
}

}  // namespace

wxIMPLEMENT_APP_NO_MAIN(BenchApp);

int main(int argc, char** argv)
{
    // Benchmark options first: the toolkit would take "--benchmark_..." for
    // its own and refuse them.
    benchmark::Initialize(&argc, argv);
    wxSetAssertHandler(AssertEnds);
    if (!wxEntryStart(argc, argv))
        return 2;
    wxTheApp->CallOnInit();
    const int status = 0;
    {
        // Paint events and queued events are dispatched through an active loop.
        wxGUIEventLoop loop;
        wxEventLoopActivator activate(&loop);
        delete wxLog::SetActiveTarget(new wxLogStderr);
        wxInitAllImageHandlers();
        // The theme's pictures are found from the source folder.
        wxSetWorkingDirectory(SD_SOURCE_DIR_DEFAULT);
        ResProv().LoadResources();
        if (TheHooks().setup)
            TheHooks().setup();
        benchmark::RunSpecifiedBenchmarks();
        benchmark::Shutdown();
        if (TheHooks().teardown)
            TheHooks().teardown();
    }
    wxTheApp->OnExit();
    wxEntryCleanup();
    return status;
}
