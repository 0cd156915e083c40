#include "bench/support/wxbench.h"

#include <benchmark/benchmark.h>

#include <wx/app.h>
#include <wx/evtloop.h>
#include <wx/image.h>
#include <wx/init.h>
#include <wx/log.h>
#include <wx/utils.h>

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

wxIMPLEMENT_APP_NO_MAIN(BenchApp);

int main(int argc, char** argv)
{
    // Benchmark options first: the toolkit would take "--benchmark_..." for
    // its own and refuse them.
    benchmark::Initialize(&argc, argv);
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
