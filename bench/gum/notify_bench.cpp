// Cost of one guarded write with its change notification on a tree of 100
// amplifiers with 1,000 subscriptions, next to a plain hash-map write.
//
// The tree: 100 device elements shaped like a 4 x 8 amplifier (inputs with
// gain, delay and a 12-band equaliser, outputs with gain, delay, equaliser,
// crossover and limiter). The subscriptions: one whole-device filter per
// device (as the device link keeps), 800 single-property filters spread over
// 50 panes and controls, and 100 filters written with $SELECTED_DEVICE.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "gum/guarded.h"

namespace {

using namespace gum;

ElementPtr Block(const wxString& name, const wxString& exType, std::initializer_list<const char*> floats) {
  auto e = std::make_shared<Element>(name, exType);
  for (const char* f : floats) {
    auto p = std::make_shared<PropertyFloat32>(wxString::FromUTF8(f));
    p->SetMin(-1000.0f);
    p->SetMax(100000.0f);
    e->InsertProperty(p);
  }
  e->InsertProperty(std::make_shared<PropertyBool>(wxS("Enable")));
  return e;
}

ElementPtr Equaliser() {
  auto peq = std::make_shared<Element>(wxS("PEQ"), wxS("PEQ"));
  for (int b = 1; b <= 12; ++b)
    peq->InsertElement(Block(wxString::Format(wxS("Band %d"), b), wxS("PEQ band"), {"Frequency", "Gain", "Q"}));
  return peq;
}

ElementPtr Channel(const wxString& name, bool output) {
  auto ch = std::make_shared<Element>(name, output ? wxS("Output") : wxS("Input"));
  ch->InsertElement(Block(wxS("Gain"), wxS("Gain"), {"Gain"}));
  ch->InsertElement(Block(wxS("Delay"), wxS("Delay"), {"Delay"}));
  ch->InsertElement(Equaliser());
  if (output) {
    ch->InsertElement(Block(wxS("X-over"), wxS("X-over"), {"HP frequency", "LP frequency"}));
    ch->InsertElement(Block(wxS("Limiter"), wxS("Limiter"), {"Threshold", "Attack", "Release"}));
  }
  return ch;
}

ElementPtr Device(const wxString& id) {
  auto dev = std::make_shared<Element>(id, wxS("Sorvani-K\u00b2 48"));
  auto audio = std::make_shared<Element>(wxS("Audio"));
  auto inputs = std::make_shared<Element>(wxS("Inputs"));
  auto outputs = std::make_shared<Element>(wxS("Outputs"));
  for (const char* in : {"In A", "In B", "In C", "In D"}) inputs->InsertElement(Channel(wxString::FromUTF8(in), false));
  for (int o = 1; o <= 8; ++o) outputs->InsertElement(Channel(wxString::Format(wxS("Out %d"), o), true));
  audio->InsertElement(inputs);
  audio->InsertElement(outputs);
  dev->InsertElement(audio);
  return dev;
}

wxString DeviceId(int i) { return wxString::Format(wxS("%llX"), 0x00A0B0C000000000ULL + i); }

class Counter : public Proxy {
 public:
  long calls = 0;
  void OnPropertyChanged(const Path&) override { ++calls; }
};

struct World {
  std::vector<std::unique_ptr<Counter>> proxies;
  std::vector<Path> targets;
  World() {
    Init();
    Tree* tree = Tree::Get();
    const ElementPtr devices = tree->GetElement(DevicesPath);
    for (int i = 0; i < 100; ++i) Tree::InsertElement(*devices, Device(DeviceId(i)));
    tree->SetVariable(Intern("$SELECTED_DEVICE"), Intern(DeviceId(7)));

    auto link = std::make_unique<Counter>();  // the device link: one filter per device
    for (int i = 0; i < 100; ++i) link->Subscribe(DevicesPath + Path(DeviceId(i) + wxS("/*"), wxS("*"), true));
    proxies.push_back(std::move(link));
    for (int p = 0; p < 50; ++p) {  // panes and controls: 16 gains each
      auto pane = std::make_unique<Counter>();
      for (int k = 0; k < 16; ++k) {
        const int dev = (p * 2 + k / 8) % 100;
        const wxString ch = k % 8 < 4 ? wxString::Format(wxS("Inputs/In %c"), 'A' + k % 4)
                                      : wxString::Format(wxS("Outputs/Out %d"), 1 + k % 8);
        pane->Subscribe(DevicesPath + Path(DeviceId(dev) + wxS("/Audio/") + ch + wxS("/Gain"), wxS("Gain")));
      }
      proxies.push_back(std::move(pane));
    }
    for (int p = 0; p < 10; ++p) {  // panes following the selected device
      auto pane = std::make_unique<Counter>();
      for (int o = 1; o <= 8; ++o)
        pane->Subscribe(DevicesPath + Path(wxString::Format(wxS("$SELECTED_DEVICE/Audio/Outputs/Out %d/PEQ/Band %d"), o, p + 1), wxS("*")));
      pane->Subscribe(DevicesPath + Path(wxS("$SELECTED_DEVICE/Audio/Inputs/In A/Gain"), wxS("Gain")));
      pane->Subscribe(DevicesPath + Path(wxS("$SELECTED_DEVICE/Audio/Inputs/In B/Gain"), wxS("Gain")));
      proxies.push_back(std::move(pane));
    }
    for (int i = 0; i < 100; ++i)
      targets.push_back(DevicesPath + Path(DeviceId(i) + wxS("/Audio/Outputs/Out 3/PEQ/Band 5"), wxS("Gain")));
  }
  ~World() {
    proxies.clear();
    Shutdown();
  }
};

void BM_GuardedSetAndNotify(benchmark::State& state) {
  World world;
  Tree* tree = Tree::Get();
  const std::size_t n = world.targets.size();
  std::size_t i = 0;
  for (auto _ : state) {
    // Every write changes the value, so every write is notified.
    const float value = (i / n) % 2 ? 1.0f : 2.0f;
    const bool ok = GuardedSet(tree, 5, nullptr, world.targets[i % n], &Property::SetValue, value);
    ++i;
    benchmark::DoNotOptimize(ok);
  }
  long subscriptions = 0;
  for (const auto& p : world.proxies) subscriptions += static_cast<long>(p->SubscriptionCount());
  state.counters["subscriptions"] = static_cast<double>(subscriptions);
  state.counters["deliveries"] = static_cast<double>(world.proxies[0]->calls);
}
BENCHMARK(BM_GuardedSetAndNotify);

void BM_PlainMapWrite(benchmark::State& state) {
  std::unordered_map<std::string, double> map;
  std::vector<std::string> keys;
  for (int i = 0; i < 100; ++i) {
    const std::string key = "/Global/Project/Devices/" + DeviceId(i).ToStdString() + "/Audio/Outputs/Out 3/PEQ/Band 5:Gain";
    keys.push_back(key);
    map[key] = 0;
  }
  const std::size_t n = keys.size();
  std::size_t i = 0;
  for (auto _ : state) {
    map[keys[i % n]] = (i / n) % 2 ? 1.0 : 2.0;
    ++i;
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_PlainMapWrite);

// Prints the two timings side by side with their ratio after the usual
// report.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& r : runs) {
      if (r.run_type != Run::RT_Iteration) continue;
      const double ns = r.GetAdjustedRealTime();
      if (r.benchmark_name().find("GuardedSet") != std::string::npos) tree = ns;
      if (r.benchmark_name().find("PlainMap") != std::string::npos) plain = ns;
    }
  }
  void Finalize() override {
    ConsoleReporter::Finalize();
    if (tree > 0 && plain > 0)
      std::printf("\nguarded set + notify: %.1f ns, plain map write: %.1f ns, ratio %.1f\n", tree, plain,
                  tree / plain);
  }

 private:
  double tree = 0, plain = 0;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
