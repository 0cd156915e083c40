// ampsim: starts simulated amplifiers that announce themselves to a
// listener, answer its requests and report their values, until interrupted
// or for a given time. Faults can be injected: a share of the datagrams
// lost in each direction, amplifiers that fall silent and come back, and
// amplifiers that move to another address or port.
#include "tools/ampsim/presets.h"
#include "tools/ampsim/sim.h"

#include <boost/asio/ip/address_v4.hpp>

#include <algorithm>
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

// Set by the signal handler and polled by the loop in main; atomic because the handler can
// interrupt the loop at any point or run on another thread.
std::atomic<bool> g_stop{false};

// Does no more than set the flag, since little else is allowed in a signal handler. The loop sees
// it on its next pass and leaves the try block normally, so the simulator and the amplifiers are
// destroyed in order.
void OnSignal(int)
{
    g_stop = true;
}

// This is a printf format whose one %s takes the program name, so a percent sign added to the text
// has to be written as %%.
const char* const kUsage =
    "usage: %s [options]\n"
    "Starts simulated amplifiers on this host that send their beacons and\n"
    "reports to a listener and answer its requests.\n"
    "\n"
    "  --count N              amplifiers to start (default 1)\n"
    "  --listener ADDR:PORT   where beacons and reports go (default 127.0.0.1:50000)\n"
    "  --bind ADDRESS         local address of the amplifiers (default 127.0.0.1);\n"
    "                         with a multicast --listener, the address of the\n"
    "                         network adapter to send from\n"
    "  --first-id ID          device id of the first amplifier, the others count up\n"
    "                         (default 0x1000)\n"
    "  --models LIST          model indexes 0..5 dealt out in turn (default 0,1,2,3,4,5)\n"
    "  --beacon-ms MS         beacon period until the listener sets one (default 1000)\n"
    "  --generation G         protocol generation of the datagrams (default 9)\n"
    "  --metering             live meter values at the data-change period the\n"
    "                         listener sets\n"
    "  --presets N            N stored presets (0..90, default 0) in each amplifier,\n"
    "                         from category 1, preset 1 on: \"Stored 1\", \"Stored 2\"\n"
    "                         ..., each with its own gains, output delays and\n"
    "                         first output PEQ band\n"
    "  --loss SHARE           share (0..1) of datagrams lost in each direction\n"
    "  --loss-in SHARE        share of requests lost on the way to the amplifiers\n"
    "  --loss-out SHARE       share of replies, beacons and reports lost on the way out\n"
    "  --silence I,AT,FOR     amplifier number I (0-based) falls silent AT seconds\n"
    "                         after the start for FOR seconds (repeatable)\n"
    "  --move I,AT[,ADDRESS]  amplifier number I moves to a new command port (and\n"
    "                         to ADDRESS when given) AT seconds after the start\n"
    "                         (repeatable)\n"
    "  --fixed-counter I      amplifier number I never moves its configuration\n"
    "                         counter (repeatable); the others show a registration\n"
    "                         in the next three beacons and any other change of\n"
    "                         their configuration in the next beacon\n"
    "  --fw-max-file I,BYTES  amplifier number I refuses a firmware update file larger\n"
    "                         than BYTES (\"Bad argument value\" to its create request;\n"
    "                         default 64 MiB)\n"
    "  --fw-refuse-chunk I,N  amplifier number I refuses the Nth file chunk of a\n"
    "                         firmware update (counted from 1 over all its files)\n"
    "                         with \"Bad argument value\", each time it comes\n"
    "  --fw-stop-at-chunk I,N amplifier number I stops answering (no replies, beacons\n"
    "                         or reports) when the Nth file chunk of a firmware\n"
    "                         update arrives, until ampsim stops\n"
    "  --duration SECONDS     stop after this time (default: run until Ctrl+C)\n"
    "  --quiet                print nothing but errors\n"
    "\n"
    "A registration lasts until the amplifiers stop: they keep beaconing and\n"
    "reporting to the listener's address after the program there has quit, as\n"
    "amplifiers do. A change sent to one channel of a channel group (the\n"
    "Audio/Ganging group properties) applies to every channel of the group.\n"
    "\n"
    "Presets are kept as the amplifier keeps them: \"save\" stores the image of\n"
    "the present settings in the preset format of the firmware, \"recall\" puts\n"
    "a stored image's settings in place and reports each value that changed\n"
    "(recall with mute also mutes every output), and either makes the slot the\n"
    "current preset. Downloads give the stored bytes; an upload replaces them.\n";

// Returns the exit code for a bad command line, 2, so that main can return it directly; a failure
// while running gives 1.
int Usage(const char* program)
{
    std::fprintf(stderr, kUsage, program);
    return 2;
}

// Why the amplifiers could send nothing usable from `bind` to `listener`;
// empty when they can. Their beacons carry their own address, so 0.0.0.0
// gives them none (a listener drops such beacons); and a multicast group is
// reached only through a network adapter, never through the loopback.
std::string AddressProblem(const std::string& listener, const std::string& bind)
{
    // With an error_code these calls report bad text instead of throwing. They take numeric
    // addresses only: a host name such as localhost is not looked up and ends in the message
    // below.
    boost::system::error_code ec;
    const auto local = boost::asio::ip::make_address_v4(bind, ec);
    if (ec)
        return "--bind " + bind + " is not an IPv4 address";
    const auto target = boost::asio::ip::make_address_v4(listener, ec);
    if (ec)
        return "--listener " + listener + " is not an IPv4 address";
    if (local.is_unspecified())
        return "--bind 0.0.0.0 gives the amplifiers no address of their own: their beacons would "
               "carry 0.0.0.0, which a listener drops; give the address of one of this host's adapters";
    // The default --bind is the loopback address, so a multicast --listener always needs a --bind
    // of its own.
    if (target.is_multicast() && local.is_loopback())
        return "--listener " + listener +
               " is a multicast group, which the amplifiers reach only "
               "through a network adapter: give --bind the address of one (not the loopback address " +
               bind + ")";
    return {};
}

// One --silence option: at and duration are seconds, with at counted from the start of the main
// loop. The two flags make each change happen once, though the loop compares the times on every
// pass.
struct Silence {
    size_t index = 0;
    double at = 0;
    double duration = 0;
    bool started = false;
    bool ended = false;
};

// A firmware fault of one amplifier: `kind` is the option's name.
struct FirmwareFault {
    size_t index = 0;
    std::string kind;
    uint32_t value = 0;
};

// One --move option. The address stays empty when only the port is to change, and done keeps the
// move from being repeated on later passes.
struct Move {
    size_t index = 0;
    double at = 0;
    std::string address;
    bool done = false;
};

// Empty text gives no parts, and a comma at the end adds none: "3,5," gives two. An empty item in
// the middle is kept, so "3,,5" gives three parts and the number parsers then refuse the empty
// one.
std::vector<std::string> SplitComma(const std::string& text)
{
    std::vector<std::string> parts;
    std::stringstream ss(text);
    std::string item;
    while (std::getline(ss, item, ','))
        parts.push_back(item);
    return parts;
}

// The whole text must be a number: end == text catches text without one, and a character left
// over, as in "0.5x", fails too. NaN fails both comparisons. The result is written even on
// failure, so callers must not go on with it.
bool ParseShare(const char* text, double& out)
{
    char* end = nullptr;
    out = std::strtod(text, &end);
    return end != text && *end == '\0' && out >= 0.0 && out <= 1.0;
}

// Checks the text as ParseShare does but sets no upper limit. Negative times are refused, which
// leaves -1 free to mean "no duration" in main.
bool ParseSeconds(const std::string& text, double& out)
{
    char* end = nullptr;
    out = std::strtod(text.c_str(), &end);
    return end != text.c_str() && *end == '\0' && out >= 0.0;
}

// Reads decimal only: "0x10" stops at the x and is refused. strtoul turns "-1" into the largest
// unsigned long instead of failing, so the caller has to check the upper limit, as is done against
// 90 for presets and against the count for amplifier numbers.
bool ParseIndex(const std::string& text, size_t& out)
{
    char* end = nullptr;
    const unsigned long v = std::strtoul(text.c_str(), &end, 10);
    out = v;
    return end != text.c_str() && *end == '\0';
}

}  // namespace

int main(int argc, char** argv)
{
    int count = 1;
    std::string listenerAddress = "127.0.0.1";
    unsigned listenerPort = 50000;
    std::string bind = "127.0.0.1";
    unsigned long long firstId = 0x1000;
    std::vector<int> models{0, 1, 2, 3, 4, 5};
    unsigned beaconMs = 1000;
    unsigned generation = 9;
    bool metering = false;
    int presets = 0;
    bool quiet = false;
    double lossIn = 0.0;
    double lossOut = 0.0;
    // Negative means no time limit.
    double duration = -1;
    std::vector<Silence> silences;
    std::vector<Move> moves;
    std::vector<size_t> fixedCounters;
    std::vector<FirmwareFault> firmwareFaults;

    // Options without a value are handled first and go on to the next argument; the rest take the
    // argument after them. A repeated option replaces its earlier value, except the ones collected
    // in the four vectors above.
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--metering") {
            metering = true;
            continue;
        }
        if (arg == "--quiet") {
            quiet = true;
            continue;
        }
        // Acts as soon as it is met, so arguments after it are not checked. The text goes to
        // stdout with exit code 0, unlike Usage.
        if (arg == "--help" || arg == "-h") {
            std::printf(kUsage, argv[0]);
            return 0;
        }
        // An option in last place has no value left to read; without this test, argv[++i] would
        // give the null pointer that ends argv.
        if (i + 1 >= argc)
            return Usage(argv[0]);
        const char* v = argv[++i];
        if (arg == "--count") {
            // atoi gives 0 for text that is not a number, which the count < 1 test after the loop
            // refuses.
            count = std::atoi(v);
        } else if (arg == "--presets") {
            size_t n = 0;
            if (!ParseIndex(v, n) || n > 90)
                return Usage(argv[0]);
            presets = static_cast<int>(n);
        } else if (arg == "--listener") {
            const std::string s = v;
            // The last colon splits address and port. A port that is missing or not a number
            // becomes 0 and is refused after the loop.
            const auto colon = s.rfind(':');
            if (colon == std::string::npos)
                return Usage(argv[0]);
            listenerAddress = s.substr(0, colon);
            listenerPort = static_cast<unsigned>(std::strtoul(s.c_str() + colon + 1, nullptr, 10));
        } else if (arg == "--bind") {
            bind = v;
        } else if (arg == "--first-id") {
            // Base 0 takes the base from the prefix: "0x1000" is 4096, "1000" is one thousand, and
            // a leading 0 means octal.
            firstId = std::strtoull(v, nullptr, 0);
        } else if (arg == "--models") {
            // The list given replaces the default one instead of adding to it.
            models.clear();
            for (const std::string& item : SplitComma(v)) {
                const int m = std::atoi(item.c_str());
                if (m < 0 || m > 5)
                    return Usage(argv[0]);
                models.push_back(m);
            }
            // An empty value leaves no models, and the models are later picked with a remainder by
            // their number, which must not be zero.
            if (models.empty())
                return Usage(argv[0]);
        } else if (arg == "--beacon-ms") {
            beaconMs = static_cast<unsigned>(std::strtoul(v, nullptr, 10));
        } else if (arg == "--generation") {
            generation = static_cast<unsigned>(std::strtoul(v, nullptr, 10));
        } else if (arg == "--loss") {
            if (!ParseShare(v, lossIn))
                return Usage(argv[0]);
            // Order matters when the loss options are mixed: "--loss 0.1 --loss-out 0" loses
            // requests only, while the same two the other way round lose 0.1 in both directions.
            lossOut = lossIn;
        } else if (arg == "--loss-in") {
            if (!ParseShare(v, lossIn))
                return Usage(argv[0]);
        } else if (arg == "--loss-out") {
            if (!ParseShare(v, lossOut))
                return Usage(argv[0]);
        } else if (arg == "--silence") {
            const auto parts = SplitComma(v);
            Silence s;
            // The size is tested first, so the parts are only indexed when all three exist.
            if (parts.size() != 3 || !ParseIndex(parts[0], s.index) || !ParseSeconds(parts[1], s.at) ||
                !ParseSeconds(parts[2], s.duration))
                return Usage(argv[0]);
            silences.push_back(s);
        } else if (arg == "--move") {
            const auto parts = SplitComma(v);
            Move m;
            if ((parts.size() != 2 && parts.size() != 3) || !ParseIndex(parts[0], m.index) ||
                !ParseSeconds(parts[1], m.at))
                return Usage(argv[0]);
            if (parts.size() == 3)
                m.address = parts[2];
            moves.push_back(m);
        } else if (arg == "--fixed-counter") {
            size_t index = 0;
            if (!ParseIndex(v, index))
                return Usage(argv[0]);
            // The number cannot be compared with the count yet, because --count may still follow;
            // that is done after the loop, as for the other options that name an amplifier.
            fixedCounters.push_back(index);
        } else if (arg == "--fw-max-file" || arg == "--fw-refuse-chunk" || arg == "--fw-stop-at-chunk") {
            const auto parts = SplitComma(v);
            FirmwareFault f;
            f.kind = arg;
            size_t value = 0;
            // Zero is refused because in Faults it stands for the fault being off or, for the file
            // size, for the default limit. The upper bound keeps the cast to 32 bits from changing
            // the value.
            if (parts.size() != 2 || !ParseIndex(parts[0], f.index) || !ParseIndex(parts[1], value) ||
                value == 0 || value > 0xFFFFFFFFu)
                return Usage(argv[0]);
            f.value = static_cast<uint32_t>(value);
            firmwareFaults.push_back(f);
        } else if (arg == "--duration") {
            if (!ParseSeconds(v, duration))
                return Usage(argv[0]);
        } else {
            return Usage(argv[0]);
        }
    }
    // The upper limits belong to the casts further down: the port goes into 16 bits and the
    // generation into 8, where 256 would become 0.
    if (count < 1 || listenerPort == 0 || listenerPort > 65535 || generation > 255)
        return Usage(argv[0]);
    if (const std::string problem = AddressProblem(listenerAddress, bind); !problem.empty()) {
        std::fprintf(stderr, "ampsim: %s\n", problem.c_str());
        return 2;
    }
    // Amplifier numbers count from 0, so a count of 3 allows 0 to 2. The main loop indexes amps
    // with them without a further check.
    for (const Silence& s : silences)
        if (s.index >= static_cast<size_t>(count))
            return Usage(argv[0]);
    for (const Move& m : moves)
        if (m.index >= static_cast<size_t>(count))
            return Usage(argv[0]);
    for (size_t index : fixedCounters)
        if (index >= static_cast<size_t>(count))
            return Usage(argv[0]);
    for (const FirmwareFault& f : firmwareFaults)
        if (f.index >= static_cast<size_t>(count))
            return Usage(argv[0]);

    // Installed before the amplifiers start, so a Ctrl+C during the start is not lost: the loop
    // condition finds the flag set and the program ends at once.
    std::signal(SIGINT, OnSignal);
    std::signal(SIGTERM, OnSignal);
    try {
        ampsim::Simulator sim(listenerAddress, static_cast<uint16_t>(listenerPort));
        std::vector<std::shared_ptr<ampsim::Amplifier>> amps;
        for (int i = 0; i < count; ++i) {
            ampsim::Config c;
            c.deviceId = firstId + static_cast<unsigned long long>(i);
            // Deals the models out in turn: with models 2,5 and three amplifiers they are 2, 5 and
            // 2.
            c.model = models[static_cast<size_t>(i) % models.size()];
            c.bindAddress = bind;
            c.generation = static_cast<uint8_t>(generation);
            c.beaconPeriodMs = beaconMs;
            c.followHeartbeat = true;
            c.followDataChangePeriod = true;
            c.metering = metering;
            // Needs the model set above, as the sample presets are made for that model and the
            // configuration's first firmware entry.
            c.presets = ampsim::SamplePresets(c.model, c.firmware[0], presets);
            auto amp = sim.Add(c);
            const bool fixed = std::find(fixedCounters.begin(), fixedCounters.end(),
                                         static_cast<size_t>(i)) != fixedCounters.end();
            // Tells whether any firmware option named this amplifier. Different options for it add
            // up in f; of two of the same kind, the later one on the command line counts.
            bool firmware = false;
            ampsim::Faults f;
            for (const FirmwareFault& ff : firmwareFaults) {
                if (ff.index != static_cast<size_t>(i))
                    continue;
                firmware = true;
                if (ff.kind == "--fw-max-file")
                    f.firmwareMaxFileBytes = ff.value;
                else if (ff.kind == "--fw-refuse-chunk")
                    f.firmwareRefuseChunk = ff.value;
                else
                    f.firmwareSilentAtChunk = ff.value;
            }
            // Everything goes into one Faults value and one call. The losses apply to every
            // amplifier, the fixed counter and firmware faults only to those named; with none of
            // them, SetFaults is not called.
            if (lossIn > 0 || lossOut > 0 || fixed || firmware) {
                f.requestLoss = lossIn;
                f.replyLoss = lossOut;
                f.fixedCounter = fixed;
                amp->SetFaults(f);
            }
            // Kept in the order of creation, so that the position in amps is the amplifier number
            // the options use.
            amps.push_back(amp);
            if (!quiet)
                std::printf("amplifier 0x%llx model %d at %s:%u\n",
                            static_cast<unsigned long long>(c.deviceId), c.model, bind.c_str(),
                            amp->CommandPort());
        }
        if (!quiet)
            std::printf("%d amplifier(s) announcing to %s:%u; Ctrl+C stops\n", count, listenerAddress.c_str(),
                        listenerPort);
        // Stdout may be fully buffered when it goes to a pipe or a file; the flush lets a program
        // that waits for these lines see them now.
        std::fflush(stdout);

        // A steady clock, so that setting the system time does not shift the planned silences and
        // moves.
        const auto start = std::chrono::steady_clock::now();
        while (!g_stop) {
            // Sets how finely events are timed: one planned for 2 s happens on the first pass at
            // or after it, usually within some 20 ms.
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            const double t = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            for (Silence& s : silences) {
                auto& amp = amps[s.index];
                // For "1,5,10", amplifier 1 falls silent at 5 s and is back at 15 s. With a
                // duration of 0 both steps run in the same pass, this one first.
                if (!s.started && t >= s.at) {
                    s.started = true;
                    amp->SetSilent(true);
                    if (!quiet)
                        std::printf("%.1f s: amplifier 0x%llx falls silent\n", t,
                                    static_cast<unsigned long long>(amp->DeviceId()));
                }
                if (s.started && !s.ended && t >= s.at + s.duration) {
                    s.ended = true;
                    amp->SetSilent(false);
                    // Has to follow SetSilent(false), since a silent amplifier sends no beacons.
                    // Sending one here announces the return without waiting for the next beacon
                    // period.
                    amp->SendBeacon();
                    if (!quiet)
                        std::printf("%.1f s: amplifier 0x%llx is back\n", t,
                                    static_cast<unsigned long long>(amp->DeviceId()));
                }
            }
            for (Move& m : moves) {
                if (m.done || t < m.at)
                    continue;
                m.done = true;
                auto& amp = amps[m.index];
                // The address is empty if the option gave none. The beacon comes after the change,
                // so that it announces the new place and not the old one.
                amp->ChangeAddress(m.address);
                amp->SendBeacon();
                if (!quiet) {
                    const uint32_t a = amp->Address();
                    // The first number of the address is in the top byte: 0x7F000001 prints as
                    // 127.0.0.1.
                    std::printf("%.1f s: amplifier 0x%llx moved to %u.%u.%u.%u:%u\n", t,
                                static_cast<unsigned long long>(amp->DeviceId()), a >> 24, (a >> 16) & 0xFF,
                                (a >> 8) & 0xFF, a & 0xFF, amp->CommandPort());
                }
            }
            std::fflush(stdout);
            // Tested after the events, so those due by the end still happen: with "--duration 10",
            // a silence planned for 10 s starts in the last pass. A duration of 0 gives one pass.
            if (duration >= 0 && t >= duration)
                break;
        }
    } catch (const std::exception& e) {
        // Printed even with --quiet, which silences only the progress messages.
        std::fprintf(stderr, "ampsim: %s\n", e.what());
        return 1;
    }
    // Reached after a signal as well as after the duration, so stopping with Ctrl+C counts as
    // success.
    return 0;
}
