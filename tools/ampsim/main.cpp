// ampsim: starts simulated amplifiers that announce themselves to a
// listener and answer requests, until interrupted.
//
//   ampsim [--count N] [--listener ADDRESS:PORT] [--bind ADDRESS]
//          [--first-id ID] [--models 0,1,2,...] [--beacon-ms MS]
//          [--generation G] [--metering] [--loss SHARE]
#include "tools/ampsim/sim.h"

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

std::atomic<bool> g_stop{false};

void OnSignal(int) { g_stop = true; }

int Usage(const char* program)
{
    std::fprintf(stderr,
                 "usage: %s [--count N] [--listener ADDRESS:PORT] [--bind ADDRESS]\n"
                 "          [--first-id ID] [--models LIST] [--beacon-ms MS]\n"
                 "          [--generation G] [--metering] [--loss SHARE]\n",
                 program);
    return 2;
}

}  // namespace

int main(int argc, char** argv)
{
    int count = 1;
    std::string listenerAddress = "127.0.0.1";
    unsigned listenerPort = 50000;
    std::string bind = "127.0.0.1";
    unsigned long long firstId = 0x1000;
    std::vector<int> models{1};
    unsigned beaconMs = 1000;
    unsigned generation = 9;
    bool metering = false;
    double loss = 0.0;

    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        auto value = [&]() -> const char* { return i + 1 < argc ? argv[++i] : nullptr; };
        const char* v = nullptr;
        if (arg == "--metering") {
            metering = true;
            continue;
        }
        if (arg == "--help" || arg == "-h")
            return Usage(argv[0]);
        v = value();
        if (v == nullptr)
            return Usage(argv[0]);
        if (arg == "--count")
            count = std::atoi(v);
        else if (arg == "--listener") {
            const std::string s = v;
            const auto colon = s.rfind(':');
            if (colon == std::string::npos)
                return Usage(argv[0]);
            listenerAddress = s.substr(0, colon);
            listenerPort = static_cast<unsigned>(std::strtoul(s.c_str() + colon + 1, nullptr, 10));
        } else if (arg == "--bind")
            bind = v;
        else if (arg == "--first-id")
            firstId = std::strtoull(v, nullptr, 0);
        else if (arg == "--models") {
            models.clear();
            std::stringstream ss(v);
            std::string item;
            while (std::getline(ss, item, ','))
                models.push_back(std::atoi(item.c_str()));
            if (models.empty())
                return Usage(argv[0]);
        } else if (arg == "--beacon-ms")
            beaconMs = static_cast<unsigned>(std::strtoul(v, nullptr, 10));
        else if (arg == "--generation")
            generation = static_cast<unsigned>(std::strtoul(v, nullptr, 10));
        else if (arg == "--loss")
            loss = std::strtod(v, nullptr);
        else
            return Usage(argv[0]);
    }
    if (count < 1 || listenerPort == 0 || listenerPort > 65535)
        return Usage(argv[0]);

    std::signal(SIGINT, OnSignal);
    std::signal(SIGTERM, OnSignal);
    try {
        ampsim::Simulator sim(listenerAddress, static_cast<uint16_t>(listenerPort));
        for (int i = 0; i < count; ++i) {
            ampsim::Config c;
            c.deviceId = firstId + static_cast<unsigned long long>(i);
            c.model = models[static_cast<size_t>(i) % models.size()];
            c.bindAddress = bind;
            c.generation = static_cast<uint8_t>(generation);
            c.beaconPeriodMs = beaconMs;
            c.followHeartbeat = true;
            c.followDataChangePeriod = true;
            c.metering = metering;
            auto amp = sim.Add(c);
            if (loss > 0) {
                ampsim::Faults f;
                f.requestLoss = f.replyLoss = loss;
                amp->SetFaults(f);
            }
            std::printf("amplifier 0x%llx model %d at %s:%u\n", static_cast<unsigned long long>(c.deviceId), c.model, bind.c_str(),
                        amp->CommandPort());
        }
        std::printf("%d amplifier(s) announcing to %s:%u; Ctrl+C stops\n", count,
                    listenerAddress.c_str(), listenerPort);
        std::fflush(stdout);
        while (!g_stop)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "ampsim: %s\n", e.what());
        return 1;
    }
    return 0;
}
