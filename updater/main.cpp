// Updater on a PC: the update against a folder for the flash file system, a
// NAND image file and a simulated front panel. The banner goes to standard
// output, the debug messages to standard error.
#include <cstdio>
#include <string>
#include <vector>

#include "updater/runner.h"

int main(int argc, char** argv)
{
    std::vector<std::string> args(argv + 1, argv + argc);
    for (const std::string& a : args) {
        if (a == "--help" || a == "-h") {
            std::fputs(updater::RunnerUsage(), stdout);
            return updater::kExitSucceeded;
        }
    }
    updater::RunnerOptions options;
    std::string error;
    if (!updater::ParseRunnerArgs(args, options, error)) {
        std::fprintf(stderr, "Updater: %s\n%s", error.c_str(), updater::RunnerUsage());
        return updater::kExitUsage;
    }
    return updater::RunHost(options);
}
