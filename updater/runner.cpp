/*
 * Turns the command line into options and then runs the whole update against simulated hardware.
 * ParseRunnerArgs fills a RunnerOptions, and RunHost uses it to set up the flash image, the root
 * folder, the panel and the sleep hook, which are process-wide settings that the update code
 * reaches through the ce and nand layers. All of them must be in place before UpdaterMain starts,
 * and they are taken down again once it returns. The panel's recorded frames are written out last.
 */
#include "updater/runner.h"

#include <cstdio>
#include <cstdlib>
#include <memory>

#include "updater/platform/ce.h"
#include "updater/platform/fpb_sim.h"
#include "updater/platform/nand_sim.h"
#include "updater/update_display.h"
#include "updater/update_flow.h"

namespace updater {

const char* RunnerUsage()
{
    return "usage: Updater --root DIR --nand FILE [--frames DIR] [--real-time]\n"
           "  --root DIR     folder that stands for /NandFlash (holds 33685504/UpdateData.7z and the fonts)\n"
           "  --nand FILE    NAND flash image (created when missing; erased bytes read 0xFF)\n"
           "  --frames DIR   write the front panel's frames there as PNG pictures\n"
           "  --real-time    wait as long as the device does (default: no waiting)\n"
           "  --nand-fault OP@ADDRESS\n"
           "                 make every flash call OP (erase, write, read, corrupt-read) at the\n"
           "                 byte address fail, e.g. write@0x80000; may be repeated\n"
           "exit status: 0 update succeeded, 1 update failed, 2 usage error\n";
}

bool ParseRunnerArgs(const std::vector<std::string>& args, RunnerOptions& options, std::string& error)
{
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // Takes the argument after the option and moves i onto it, so the loop does not read it as
        // an option. The value is not inspected: "--root --nand" makes the root "--nand".
        auto value = [&](std::filesystem::path& out) {
            if (i + 1 >= args.size() || args[i + 1].empty()) {
                error = a + " needs a value";
                return false;
            }
            out = args[++i];
            return true;
        };
        if (a == "--root") {
            if (!value(options.root))
                return false;
        } else if (a == "--nand") {
            if (!value(options.nand))
                return false;
        } else if (a == "--frames") {
            if (!value(options.frames))
                return false;
        } else if (a == "--real-time") {
            options.realTime = true;
        } else if (a == "--nand-fault") {
            std::filesystem::path spec;
            if (!value(spec))
                return false;
            const std::string text = spec.string();
            const size_t at = text.find('@');
            RunnerOptions::NandFault fault;
            // Without an '@', at is npos: op becomes the whole text and number stays empty, which
            // the check below refuses.
            fault.op = text.substr(0, at);
            char* end = nullptr;
            const std::string number = at == std::string::npos ? std::string() : text.substr(at + 1);
            // Base 0 accepts decimal, 0x hexadecimal and leading-zero octal: "write@0x80000" gives
            // op "write" and address 524288. A character left over after the digits makes *end
            // non-zero and the entry is refused.
            const unsigned long address = std::strtoul(number.c_str(), &end, 0);
            if (number.empty() || *end != 0 || address > 0xFFFFFFFFul ||
                (fault.op != "erase" && fault.op != "write" && fault.op != "read" &&
                 fault.op != "corrupt-read")) {
                error = "bad --nand-fault " + text;
                return false;
            }
            fault.address = static_cast<uint32_t>(address);
            options.nandFaults.push_back(fault);
        } else {
            error = "unknown argument " + a;
            return false;
        }
    }
    if (options.root.empty() || options.nand.empty()) {
        error = "--root and --nand are required";
        return false;
    }
    // With an error code, is_directory answers false for a path it cannot examine instead of
    // throwing.
    std::error_code ec;
    if (!std::filesystem::is_directory(options.root, ec)) {
        error = "the root " + options.root.string() + " is not a folder";
        return false;
    }
    return true;
}

int RunHost(const RunnerOptions& options)
{
    auto nand = std::make_unique<nand::NandSim>(options.nand);
    if (!nand->Ok()) {
        std::fprintf(stderr, "Updater: cannot open or create the flash image %s\n", options.nand.c_str());
        return kExitUsage;
    }
    if (!options.nandFaults.empty()) {
        // The hook owns a copy of the fault list. Addresses must match exactly, and an entry for
        // another operation is passed over, so one address can carry several faults; the first
        // that fits decides.
        nand->SetFaultHook([faults = options.nandFaults](nand::NandSim::Op op, uint32_t address) {
            using Op = nand::NandSim::Op;
            using Fault = nand::NandSim::Fault;
            for (const auto& f : faults) {
                if (f.address != address)
                    continue;
                if ((f.op == "erase" && op == Op::Erase) || (f.op == "write" && op == Op::Write) ||
                    (f.op == "read" && op == Op::Read))
                    return Fault::Fail;
                if (f.op == "corrupt-read" && op == Op::Read)
                    return Fault::Corrupt;
            }
            return Fault::None;
        });
    }
    // UpdateDisplay resolves its font paths in its constructor, so the root has to be set before
    // UpdaterMain.
    ce::SetRoot(options.root);
    nand::Install(nand.get());
    // Shared ownership keeps the panel and its frames alive after UnregisterDevice, for WritePngs
    // below.
    auto panel = std::make_shared<fpb::FrontPanelSim>();
    ce::RegisterDevice(kPanelDevice, panel);
    if (!options.realTime)
        ce::SetSleepHook([](uint32_t) { ce::RealSleep(0); });

    // With false, UpdaterMain stops the display thread and returns instead of sleeping forever.
    const bool succeeded = UpdaterMain(false);

    ce::SetSleepHook(nullptr);
    ce::UnregisterDevice(kPanelDevice);
    // Uninstalled before the unique_ptr destroys the simulator on return.
    nand::Install(nullptr);
    // Frames are written after a failed update too, and an error here leaves the exit status
    // unchanged.
    if (!options.frames.empty()) {
        const int written = panel->WritePngs(options.frames);
        if (written < 0)
            std::fprintf(stderr, "Updater: cannot write the frames to %s\n", options.frames.c_str());
        else
            std::fprintf(stderr, "Updater: %d frames written to %s\n", written, options.frames.c_str());
    }
    return succeeded ? kExitSucceeded : kExitFailed;
}

}  // namespace updater
