// smaartsim: a simulated Smaart analyser for hand runs of the program.
//
//   smaartsim --announce-port PORT [--address ADDRESS] [--version TEXT]
//             [--duration SECONDS]
//
// Serves a spectrum group "Mains" (measurements "Left", "Right") and a
// transfer-function group "Sorvani-Desk" (measurement "Array"), with a
// smooth made-up response, until stopped (Ctrl+C) or the duration ends.
// Start the program with SD_ANALYSER_ANNOUNCE=ADDRESS:PORT to find it.
#include "tools/smaartsim/smaartsim.h"

#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

namespace {

volatile std::sig_atomic_t s_stop = 0;
void OnSignal(int)
{
    s_stop = 1;
}

int Usage()
{
    std::fprintf(
        stderr,
        "usage: smaartsim --announce-port PORT [--address ADDRESS] [--version TEXT] [--duration SECONDS]\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv)
{
    smaartsim::SmaartSim::Options options;
    options.announcePort = 25000;
    double duration = 0;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool hasValue = i + 1 < argc;
        if (arg == "--announce-port" && hasValue)
            options.announcePort = uint16_t(std::atoi(argv[++i]));
        else if (arg == "--address" && hasValue)
            options.address = argv[++i];
        else if (arg == "--version" && hasValue)
            options.version = argv[++i];
        else if (arg == "--duration" && hasValue)
            duration = std::atof(argv[++i]);
        else
            return Usage();
    }
    try {
        smaartsim::SmaartSim sim(options);
        sim.SetGroups(0, {{"Mains", {{"Left"}, {"Right"}}}});
        sim.SetGroups(1, {{"Sorvani-Desk", {{"Array"}}}});
        std::vector<float> freq, mag, phase, coh, spec;
        for (int i = 0; i < 256; ++i) {
            const float f = 20.0f * std::pow(1000.0f, i / 255.0f);
            freq.push_back(f);
            mag.push_back(3.0f * std::sin(std::log(f)) - 2.0f);
            phase.push_back(std::fmod(f * 0.36f, 360.0f) - 180.0f);
            coh.push_back(0.9f);
            spec.push_back(-40.0f - 10.0f * std::log10(f / 20.0f));
        }
        sim.SetData(0, {{1, freq}, {2, spec}});
        sim.SetData(1, {{1, freq}, {2, mag}, {4, phase}, {8, coh}});
        std::signal(SIGINT, OnSignal);
        std::signal(SIGTERM, OnSignal);
        std::printf("smaartsim: waiting for announcements on %s\n", sim.AnnounceTarget().c_str());
        std::fflush(stdout);
        const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(duration);
        while (!s_stop && (duration <= 0 || std::chrono::steady_clock::now() < end))
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "smaartsim: %s\n", e.what());
        return 1;
    }
    return 0;
}
