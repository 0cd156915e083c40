// GUI-thread cost of one LiveCapture transfer-function data event of 4,096
// points: from the library's callback (which queues the event) through the
// bridge's handler (length and data calls into the library, five vectors
// written into /Local/GUI/Analyser/Transfer Funct, a subscriber on the
// folder as the Bode pane keeps). The library is the simulated client
// library of the tests, copied beside this program as "AudioClient.dll".
// Target: under 1 ms.
#include <benchmark/benchmark.h>

#include <dlfcn.h>

#include <filesystem>

#include <wx/init.h>

#include "analyser/analyser.h"
#include "analyser/livecaptureanalyser.h"
#include "gum/proxy.h"
#include "gum/tree.h"
#include "model/gui_settings.h"
#include "platform/dynlib.h"

#ifdef SD_SIM_COMPLETE

namespace {

class Pane : public gum::Proxy {
public:
    Pane() { Subscribe(gum::Path(wxS("/Local/GUI/Analyser/Transfer Funct"), wxS("*"))); }
    void OnPropertyChanged(const gum::Path&) override { ++changes; }
    long changes = 0;
};

template <typename F>
F Control(const std::string& path, const char* name)
{
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
    void* symbol = handle ? dlsym(handle, name) : nullptr;
    if (handle)
        dlclose(handle);
    return reinterpret_cast<F>(symbol);
}

void BM_LiveCaptureTransferEvent(benchmark::State& state)
{
    wxInitializer toolkit;
    const std::string library = platform::ProgramFolder() + "AudioClient.dll";
    std::filesystem::copy_file(SD_SIM_COMPLETE, library, std::filesystem::copy_options::overwrite_existing);
    gum::Init();
    {
        gum::Proxy shell;
        model::BuildGuiSettings(shell);
        analyser::AnalyserManager::Init();
        analyser::RegisterLiveCaptureBridge();
        if (!analyser::AnalyserManager::Get()->CreateAnalyser(analyser::kTypeLiveCapture)) {
            state.SkipWithError("the simulated library did not load");
        } else {
            auto* bridge =
                dynamic_cast<analyser::LiveCaptureAnalyser*>(analyser::AnalyserManager::Get()->GetAnalyser());
            auto set = Control<void (*)(const char*, double)>(library, "SIM_Set");
            set("connected", 1);
            set("tfnChannel", 1);
            set("tfnLength", double(state.range(0)));
            Pane pane;
            double round = 0;
            for (auto _ : state) {
                set("round", ++round);  // new data each time, as a running analyser gives
                LiveCaptureCallback(2, 1, 0);
                bridge->ProcessPendingEvents();
            }
            state.counters["notified writes per event"] = double(pane.changes) / double(state.iterations());
        }
        analyser::AnalyserManager::Shutdown();
        analyser::AnalyserManager::RegisterBridge(analyser::kTypeLiveCapture, {});
    }
    gum::Shutdown();
    std::filesystem::remove(library);
}
BENCHMARK(BM_LiveCaptureTransferEvent)->Arg(4096)->Unit(benchmark::kMicrosecond);

}  // namespace

#endif
