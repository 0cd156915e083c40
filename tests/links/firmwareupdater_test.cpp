// The firmware updater against the simulated amplifier over loopback: the
// backup of stored presets, the files in chunks with their echoed sums, the
// finish and Locate, the tolerated and fatal device errors, and the refusals
// that come before anything is erased.
#include "links/firmwareupdater.h"

#include "links/device.h"
#include "protocol/functor.h"
#include "preset/presetformat.h"
#include "gum/utils.h"
#include "preset/presettesting.h"
#include "tools/ampsim/sim.h"

#include <gtest/gtest.h>

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/udp.hpp>

#include <chrono>
#include <condition_variable>
#include <mutex>

using namespace IComm;
namespace asio = boost::asio;
using asio::ip::udp;

namespace {

const uint32_t kLoopback = 0x7F000001;
const uint32_t kPackageVersion = 0x02050000;

using Report = std::pair<int, int>;  // code, percent

// Records the progress reports and learns when the updater is gone (the
// callback dies with it).
struct Progress {
    // Guards reports and ended: the callback may run on another thread than the test that waits.
    std::mutex mutex;
    std::condition_variable cond;
    std::vector<Report> reports;
    bool ended = false;

    // Signals the end from its destructor. Every copy of the callback shares one token, so the
    // signal comes when the last copy is destroyed, not when some temporary copy is.
    struct EndToken {
        std::shared_ptr<Progress> p;
        ~EndToken()
        {
            if (!p)
                return;
            // The lock is released at the end of the body and the member p is destroyed after
            // that, so the mutex still exists at the unlock even if this token was the last owner
            // of the Progress.
            std::lock_guard<std::mutex> lock(p->mutex);
            p->ended = true;
            p->cond.notify_all();
        }
    };
    // The callback holds the Progress as well as the token, so a late report still finds its
    // target after the test has let go of its own pointer. Progress does not hold the callback, so
    // there is no ownership cycle that would keep the token alive and the end from being
    // signalled.
    static ProgressCallback Callback(const std::shared_ptr<Progress>& p)
    {
        auto token = std::make_shared<EndToken>();
        token->p = p;
        return [p, token](ProgressCode code, int percent, const wxString&) {
            std::lock_guard<std::mutex> lock(p->mutex);
            p->reports.emplace_back(code, percent);
        };
    }
    // The wait tests the flag, not just the wake-up, so an update that ended before this call
    // returns true at once. False means the callback was still alive after the given time.
    bool WaitEnded(int ms = 20000)
    {
        std::unique_lock<std::mutex> lock(mutex);
        return cond.wait_for(lock, std::chrono::milliseconds(ms), [&] { return ended; });
    }
    std::vector<Report> Reports()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return reports;
    }
};

// Records the reply time-out each request was sent with.
class ProbedUpdater : public firmware_updater {
public:
    // The list is shared with the caller because the updater is handed over to the device link and
    // is destroyed before the test looks at the results.
    ProbedUpdater(FirmwareJobDescription d, ProgressCallback p, bool factory,
                  std::shared_ptr<std::vector<std::pair<uint32_t, uint32_t>>> timeouts)
        : firmware_updater(std::move(d), std::move(p), factory),
          m_timeouts(std::move(timeouts))
    {}
    PacketPtr BuildRequest() override
    {
        // The base class builds first: it decides whether there is a request at all, and the
        // time-out read afterwards is the one belonging to that request. A null packet is passed
        // on and leaves no entry.
        PacketPtr p = firmware_updater::BuildRequest();
        if (p)
            m_timeouts->emplace_back(LoadU32(p->data() + 40), ReplyTimeoutMs());
        return p;
    }

private:
    // Pairs of command code and time-out in milliseconds. There is no lock on it, so read it only
    // after WaitEnded has returned true.
    std::shared_ptr<std::vector<std::pair<uint32_t, uint32_t>>> m_timeouts;
};

FirmwareFilePtr File(const char* name, std::vector<uint8_t> data)
{
    auto f = std::make_shared<FirmwareFile>();
    f->name = name;
    f->data = std::move(data);
    return f;
}

// Byte i is seed + 13 * i modulo 256, so seed 3 gives 3, 16, 29 and so on. Different seeds make
// the contents of the test files differ from each other.
std::vector<uint8_t> Pattern(size_t n, uint8_t seed)
{
    std::vector<uint8_t> v(n);
    for (size_t i = 0; i < n; ++i)
        v[i] = static_cast<uint8_t>(seed + i * 13);
    return v;
}

// One simulated amplifier, one device link to it and a default package for model 1. A test calls
// Amp first, which creates the link, and then Run, which needs it. Faults are set between the two
// so that they hold from the first request.
class FirmwareUpdaterTest : public testing::Test {
protected:
    // Port 0 lets the system pick a free port. The socket must be bound before the simulator is
    // made, which is told the port actually chosen.
    FirmwareUpdaterTest() : m_sink(m_io, udp::endpoint(asio::ip::make_address_v4("127.0.0.1"), 0))
    {
        m_sim = std::make_unique<ampsim::Simulator>("127.0.0.1", m_sink.local_endpoint().port());
        // The sizes sit on the chunk boundary: 1024 bytes fill exactly one chunk, 1025 need a
        // second one for the last byte, and the empty file still costs one empty chunk. Index 1 is
        // the model number that Amp and Run use too.
        auto package = std::make_shared<FirmwarePackage>();
        package->version = kPackageVersion;
        package->modelSupported[1] = true;
        package->jobs[1].AddFile(File("f1.bin", Pattern(1024, 1)));
        package->jobs[1].AddFile(File("f2.bin", Pattern(1025, 2)));
        package->jobs[1].AddFile(File("SorvaniK48.exe", {}));
        m_package = package;
    }
    ~FirmwareUpdaterTest() override
    {
        // The link is stopped while the simulator and the shared lists still exist. It is null as
        // long as Amp has not been called.
        if (m_device)
            m_device->Stop();
    }

    // Takes the configuration by value because it forces the model to 1. Calling it again replaces
    // the amplifier and the link, so a test that loops must first stop the old link and remove
    // amplifier 1 from the simulator.
    std::shared_ptr<ampsim::Amplifier> Amp(ampsim::Config c = {})
    {
        c.model = 1;
        m_amp = m_sim->Add(c);
        m_device = Device::Create(kLoopback, m_amp->CommandPort(), 1, gum::Intern("0x1"), kMagicTolm);
        m_device->SetOnline(true);
        // The link is told the same version the amplifier is configured with. The updater depends
        // on it: with a version it does not know it refuses to start the backup.
        m_device->SetFirmwareVersion(c.firmware[0]);
        return m_amp;
    }

    // Runs one update to its end and returns the progress reports.
    std::vector<Report> Run(bool factory = false, std::shared_ptr<const FirmwarePackage> package = nullptr)
    {
        // Without a package of its own a test gets the fixture's default one; the job is the entry
        // for model 1 either way.
        FirmwareJobDescription d{package ? package : m_package, 1, (package ? package : m_package)->jobs[1]};
        auto progress = std::make_shared<Progress>();
        EXPECT_TRUE(m_device->Queue(
            std::make_unique<ProbedUpdater>(d, Progress::Callback(progress), factory, m_timeouts)));
        // The end is the destruction of the callback, not the final report, so anything the
        // updater reports while it is being destroyed is in the list as well.
        EXPECT_TRUE(progress->WaitEnded());
        // Codes from 2 up are those that end an update, complete or failed; reading presets and
        // updating lie below.
        const std::vector<Report> reports = progress->Reports();
        // Exactly one end, and it is the last report.
        EXPECT_EQ(std::count_if(reports.begin(), reports.end(), [](const Report& r) { return r.first >= 2; }),
                  1);
        EXPECT_TRUE(!reports.empty() && reports.back().first >= 2);
        return reports;
    }

    // The command codes the amplifier received, each run of one code once,
    // with its number of requests.
    std::vector<std::pair<uint32_t, int>> CodeRuns() const
    {
        // Codes A, A, B, A become (A, 2), (B, 1), (A, 1): only neighbours are merged, so the order
        // of the phases stays visible.
        std::vector<std::pair<uint32_t, int>> runs;
        for (const auto& r : m_amp->Requests()) {
            if (!runs.empty() && runs.back().first == r.code)
                ++runs.back().second;
            else
                runs.emplace_back(r.code, 1);
        }
        return runs;
    }

    asio::io_context m_io;
    udp::socket m_sink;
    std::unique_ptr<ampsim::Simulator> m_sim;
    std::shared_ptr<ampsim::Amplifier> m_amp;
    std::shared_ptr<Device> m_device;
    std::shared_ptr<const FirmwarePackage> m_package;
    // Never cleared between runs: each Run in the same test appends to it, so look at the entries
    // from the back.
    std::shared_ptr<std::vector<std::pair<uint32_t, uint32_t>>> m_timeouts =
        std::make_shared<std::vector<std::pair<uint32_t, uint32_t>>>();
};

TEST_F(FirmwareUpdaterTest, BacksUpPresetsThenSendsEveryFileFinishesAndLocates)
{
    // Two stored presets in the device's own format (format 9 for 2.4.1).
    auto image10 = presettest::BusyImage(1, 10), image99 = presettest::BusyImage(1, 99);
    const std::vector<uint8_t> preset10 = BuildPresetFileData(*image10, 1).bytes;
    const std::vector<uint8_t> preset99 = BuildPresetFileData(*image99, 1).bytes;
    ampsim::Config c;
    // The key holds the tens of the slot in its upper half and the units in its lower half: slot
    // 10 is 0x00010000 and slot 99 is 0x00090009.
    c.presets[0x00010000] = preset10;
    c.presets[0x00090009] = preset99;
    Amp(c);

    const std::vector<Report> reports = Run();

    // Division rounded up: 1024 bytes give 2047 / 1024 = 1 chunk, 1025 bytes give 2048 / 1024 = 2.
    const uint32_t chunks10 = (static_cast<uint32_t>(preset10.size()) + 1023) / 1024;
    // The backup asks for slots 10 to 99. The first query finds slot 10 and its download follows
    // at once; the next 89 queries cover 11 to 99, and the last of them finds slot 99. The file
    // requests add up to 82 + 2 + 3 + 2 = 89. The literal 40 holds for presets of 39937 to 40960
    // bytes, so a change of the preset's size may need a new number here.
    const std::vector<std::pair<uint32_t, int>> expected = {
        {kCodePresetInfo, 1},
        {kCodePresetChunk, static_cast<int>(chunks10)},
        {kCodePresetChunkEnd, 1},
        {kCodePresetInfo, 89},
        {kCodePresetChunk, static_cast<int>(chunks10)},
        {kCodePresetChunkEnd, 1},
        {kCodeFirmwareStart, 1},
        // Two backed-up presets, then f1 (create + 1), f2 (create + 2), the
        // empty executable (create + 1 empty chunk).
        {kCodeFirmwareFile, 2 * (1 + 40) + 2 + 3 + 2},
        {kCodeFirmwareFinish, 1},
        {kCodeSetProperty, 1}};
    EXPECT_EQ(CodeRuns(), expected);

    const ampsim::FirmwareLog log = m_amp->Firmware();
    EXPECT_EQ(log.starts, std::vector<uint32_t>{kPackageVersion});
    // Fatal on a mismatch, because the lines below index the list. The backed-up presets come
    // first, then the package's files in the order they were added.
    ASSERT_EQ(log.files.size(), 5u);
    EXPECT_EQ(log.files[0].name, u"Preset_00010000.dat");
    EXPECT_EQ(log.files[1].name, u"Preset_00090009.dat");
    // A format-9 device preset comes back unchanged.
    EXPECT_EQ(log.files[0].data, preset10);
    EXPECT_EQ(log.files[1].data, preset99);
    EXPECT_EQ(log.files[2].name, u"f1.bin");
    EXPECT_EQ(log.files[2].data, Pattern(1024, 1));
    EXPECT_EQ(log.files[3].data, Pattern(1025, 2));
    EXPECT_EQ(log.files[4].name, u"SorvaniK48.exe");
    for (const auto& f : log.files) {
        EXPECT_TRUE(f.complete) << std::string(f.name.begin(), f.name.end());
        EXPECT_EQ(f.version, kPackageVersion);
    }
    ASSERT_EQ(log.finishes.size(), 1u);
    EXPECT_EQ(log.finishes[0].abort, 0u);
    EXPECT_EQ(log.finishes[0].checksum, 0u);  // byte sum of the last (empty) file
    EXPECT_TRUE(m_amp->Locate());
    EXPECT_FALSE(m_device->IsUpdateInProgress());

    // Progress: the backup's percents, then updating, then complete.
    ASSERT_FALSE(reports.empty());
    EXPECT_EQ(reports.front(), Report(kProgressReadingPresets, 1));
    EXPECT_EQ(reports.back(), Report(kProgressComplete, 100));
    const auto firstUpdating = std::find(reports.begin(), reports.end(), Report(kProgressUpdating, 0));
    // Must stop the test if the report is missing: the second loop below would otherwise start at
    // the end and run past it.
    ASSERT_NE(firstUpdating, reports.end());
    int last = -1;
    for (auto it = reports.begin(); it != firstUpdating; ++it) {
        EXPECT_EQ(it->first, kProgressReadingPresets);
        EXPECT_GE(it->second, last);
        last = it->second;
    }
    EXPECT_EQ(last, 100);  // slot 99 holds a preset: its download is reported
    // The final report is left out, being the completion at 100. Until then updating stays below
    // 100, so that 100 is seen only at the end.
    for (auto it = firstUpdating; it != reports.end() - 1; ++it) {
        EXPECT_EQ(it->first, kProgressUpdating);
        EXPECT_LT(it->second, 100);
    }
}

TEST_F(FirmwareUpdaterTest, AWrongEchoAbortsWithALongTimeoutThenLocates)
{
    ampsim::Faults f;
    f.firmwareWrongEchoAtChunk = 1;  // the reply to f2's first chunk names chunk 0
    Amp().get()->SetFaults(f);
    // A package with this one file, and an amplifier without presets, so the first file chunk sent
    // is the one the fault hits. 3000 bytes make three chunks, so the abort comes in the middle of
    // a file.
    auto package = std::make_shared<FirmwarePackage>();
    package->version = kPackageVersion;
    package->jobs[1].AddFile(File("f2.bin", Pattern(3000, 2)));
    const std::vector<Report> reports = Run(false, package);

    const ampsim::FirmwareLog log = m_amp->Firmware();
    ASSERT_EQ(log.finishes.size(), 1u);
    EXPECT_EQ(log.finishes[0].abort, 1u);
    // The last request is the Locate, so the one before it is the finish. When aborting it is
    // given 15 seconds for its reply.
    EXPECT_EQ(m_timeouts->at(m_timeouts->size() - 2), std::make_pair(uint32_t{kCodeFirmwareFinish}, 15000u));
    EXPECT_EQ(m_timeouts->back().first, kCodeSetProperty);
    EXPECT_TRUE(m_amp->Locate());
    EXPECT_EQ(reports.back(), Report(kProgressFailed, 100));
    EXPECT_EQ(std::count(reports.begin(), reports.end(), Report(kProgressComplete, 100)), 0);
    EXPECT_FALSE(m_device->IsUpdateInProgress());
}

// A refused start is answered by a finish with the abort flag, then by one more start. The second
// refusal is final, and Locate is sent in both cases.
TEST_F(FirmwareUpdaterTest, AStartRefusedOnceIsRetriedOnceAndTwiceFails)
{
    for (const bool twice : {false, true}) {
        SCOPED_TRACE(twice ? "refused twice" : "refused once");
        // The second round needs a fresh amplifier under the same id: the old link is stopped
        // first, then its amplifier is removed.
        if (m_device)
            m_device->Stop();
        m_sim->Remove(1);
        ampsim::Faults f;
        f.statusesByCode[kCodeFirmwareStart] =
            twice ? std::vector<uint32_t>{kDeviceHandlerError, kDeviceHandlerError}
                  : std::vector<uint32_t>{kDeviceHandlerError};
        Amp().get()->SetFaults(f);
        const std::vector<Report> reports = Run();

        std::vector<uint32_t> codes;
        // Preset queries and file requests are left out, so that only the order of start, finish
        // and Locate is compared.
        for (const auto& r : m_amp->Requests())
            if (r.code != kCodePresetInfo && r.code != kCodeFirmwareFile)
                codes.push_back(r.code);
        std::vector<uint32_t> aborts;
        for (const auto& fin : m_amp->Firmware().finishes)
            aborts.push_back(fin.abort);
        // Both branches expect the same sequence of codes. What tells them apart is the abort flag
        // of the second finish: 0 after a full transfer, 1 after the second refusal.
        if (!twice) {
            EXPECT_EQ(codes,
                      (std::vector<uint32_t>{kCodeFirmwareStart, kCodeFirmwareFinish, kCodeFirmwareStart,
                                             kCodeFirmwareFinish, kCodeSetProperty}));
            EXPECT_EQ(aborts, (std::vector<uint32_t>{1, 0}));
            EXPECT_EQ(m_amp->Firmware().files.size(), 3u);
            EXPECT_EQ(reports.back(), Report(kProgressComplete, 100));
        } else {
            EXPECT_EQ(codes,
                      (std::vector<uint32_t>{kCodeFirmwareStart, kCodeFirmwareFinish, kCodeFirmwareStart,
                                             kCodeFirmwareFinish, kCodeSetProperty}));
            EXPECT_EQ(aborts, (std::vector<uint32_t>{1, 1}));
            EXPECT_TRUE(m_amp->Firmware().files.empty());
            EXPECT_EQ(reports.back(), Report(kProgressFailed, 100));
        }
    }
}

// The update must not go on without a full backup, so each case has to fail while the amplifier
// has seen neither start, file nor finish.
TEST_F(FirmwareUpdaterTest, PresetsThatCannotBeBackedUpStopTheUpdateBeforeTheStart)
{
    struct Case {
        const char* label;
        uint32_t firmware;
        ampsim::Faults faults;
        // False where the refusal must come before the amplifier hears anything; downloadEnded is
        // true only where the preset arrives whole and is rejected afterwards for its content.
        bool anyRequest;
        bool downloadEnded = false;
    };
    ampsim::Faults infoFails;
    infoFails.statusesByCode[kCodePresetInfo] = {kDeviceOk, kDeviceOk, kDeviceAccessDenied};
    ampsim::Faults badCount;
    badCount.presetWrongCountAtChunk = 2;
    const Case cases[] = {
        {"unknown firmware", 0x02050000, {}, false},
        {"preset info fails", 0x02040100, infoFails, true},
        {"chunk count repeats", 0x02040100, badCount, true},
        {"preset too short for its format", 0x02040100, {}, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        if (m_device)
            m_device->Stop();
        m_sim->Remove(1);
        ampsim::Config config;
        config.firmware[0] = c.firmware;
        // 2500 bytes take three chunks of the download, 1024 + 1024 + 452, which leaves a third
        // chunk that must not be asked for once the second reply is faulty.
        config.presets[0x00010000] = Pattern(2500, 7);
        Amp(config)->SetFaults(c.faults);
        const std::vector<Report> reports = Run();

        const auto requests = m_amp->Requests();
        EXPECT_EQ(!requests.empty(), c.anyRequest);
        // A damaged download stops right at the faulty reply.
        if (c.faults.presetWrongCountAtChunk) {
            EXPECT_EQ(CodeRuns().back(), std::make_pair(uint32_t{kCodePresetChunk}, 2));
        }
        for (const auto& r : requests) {
            EXPECT_NE(r.code, kCodeFirmwareStart);
            EXPECT_NE(r.code, kCodeFirmwareFile);
            EXPECT_NE(r.code, kCodeFirmwareFinish);
        }
        const auto ends =
            std::count_if(requests.begin(), requests.end(),
                          [](const ampsim::ReceivedRequest& r) { return r.code == kCodePresetChunkEnd; });
        EXPECT_EQ(ends, c.downloadEnded ? 1 : 0);
        ASSERT_FALSE(reports.empty());
        // A failure before the start is reported at 0 percent, whereas the aborted updates in the
        // tests above end at 100.
        EXPECT_EQ(reports.back(), Report(kProgressFailed, 0));
        EXPECT_FALSE(m_device->IsUpdateInProgress());
    }
}

TEST_F(FirmwareUpdaterTest, FactoryModeUploadsEachPresetToItsSlot)
{
    auto package = std::make_shared<FirmwarePackage>();
    package->version = kPackageVersion;
    // The hexadecimal digits in the name are the slot key, so these go to slots 12 and 9. The
    // 3-byte file shows that factory mode sends the contents as they are, where the backup refuses
    // a preset too short for its format. The counts and packet totals are filled in by hand here
    // and must match the files.
    for (auto [name, size] : {std::pair{"Preset_00010002.dat", 3}, std::pair{"Preset_00000009.dat", 2100}}) {
        auto f = File(name, Pattern(static_cast<size_t>(size), 3));
        package->presetFiles[1].push_back(f);
        package->presetCount[1] += 1;
        package->presetPackets[1] += FirmwarePacketCount(f->size());
    }
    Amp();
    std::vector<Report> reports = Run(true, package);
    auto presets = m_amp->Firmware().factoryPresets;
    ASSERT_EQ(presets.size(), 2u);
    EXPECT_EQ(presets[0x00010002], Pattern(3, 3));
    EXPECT_EQ(presets[0x00000009], Pattern(2100, 3));
    EXPECT_EQ(reports.back(), Report(kProgressComplete, 100));
    for (auto it = reports.begin(); it != reports.end() - 1; ++it)
        EXPECT_LT(it->second, 100);

    // A slot out of range is refused before anything is sent.
    auto bad = std::make_shared<FirmwarePackage>();
    // The upper half is 10, one more than the 9 of the highest slot key, 0x00090009.
    bad->presetFiles[1].push_back(File("Preset_000A0000.dat", Pattern(10, 1)));
    bad->presetPackets[1] = 2;
    // Drops the requests of the first run, so that the count of 0 below speaks for the refused
    // package alone.
    m_amp->ClearRequests();
    reports = Run(true, bad);
    EXPECT_EQ(m_amp->RequestCount(), 0u);
    EXPECT_EQ(reports, std::vector<Report>{Report(kProgressFailed, 0)});
}

TEST(FirmwareProgressTest, ReportsCrossTheFunctorQueueInOrderWithoutReplacingEachOther)
{
    std::vector<std::unique_ptr<FunctorBatch>> batches;
    // The queue's sink only stores the batches, which lets the test play the GUI thread and choose
    // the moment of execution.
    FunctorQueue queue([&](std::unique_ptr<FunctorBatch> b) { batches.push_back(std::move(b)); });
    std::vector<Report> seen;
    const ProgressCallback post = ProgressThroughQueue(
        queue, [&](ProgressCode c, int percent, const wxString&) { seen.emplace_back(c, percent); });
    // Two reports with the same code come in a row on purpose: both must arrive, the later one not
    // taking the place of the earlier.
    post(kProgressUpdating, 10, {});
    post(kProgressUpdating, 20, {});
    post(kProgressComplete, 100, {});
    EXPECT_TRUE(seen.empty());  // nothing runs before the GUI thread executes the batch
    // Flush hands everything posted so far to the sink as a single batch; the reports run only in
    // Execute.
    queue.Flush();
    ASSERT_EQ(batches.size(), 1u);
    queue.Execute(*batches[0]);
    EXPECT_EQ(seen, (std::vector<Report>{
                        {kProgressUpdating, 10}, {kProgressUpdating, 20}, {kProgressComplete, 100}}));
}

TEST_F(FirmwareUpdaterTest, AnOfflineDeviceFailsAtOnce)
{
    Amp();
    m_device->SetOnline(false);
    FirmwareJobDescription d{m_package, 1, m_package->jobs[1]};
    auto progress = std::make_shared<Progress>();
    // Queued directly rather than through Run, and the result of Queue is not checked: what counts
    // is that the failure is reported and no request goes out.
    m_device->Queue(std::make_unique<firmware_updater>(d, Progress::Callback(progress), false));
    ASSERT_TRUE(progress->WaitEnded());
    EXPECT_EQ(progress->Reports(), std::vector<Report>{Report(kProgressFailed, 0)});
    EXPECT_EQ(m_amp->RequestCount(), 0u);
}

TEST_F(FirmwareUpdaterTest, AnUpdaterDroppedBeforeItsEndReportsAFailure)
{
    // The device link drops queued commands when it stops: whoever waits for
    // the update's end hears of a failure instead of waiting for ever.
    FirmwareJobDescription d{m_package, 1, m_package->jobs[1]};
    auto dropped = std::make_shared<Progress>();
    // Created and destroyed on the spot without ever being queued. It all happens on this thread,
    // so the report can be read without waiting.
    std::make_unique<firmware_updater>(d, Progress::Callback(dropped), false).reset();
    EXPECT_EQ(dropped->Reports(), std::vector<Report>{Report(kProgressFailed, 0)});

    // One that ended reports nothing more as it goes.
    Amp();
    // Run itself checks for exactly one ending report, so a second one sent from the destructor
    // after completion would fail there.
    const std::vector<Report> reports = Run();
    EXPECT_EQ(reports.back(), Report(kProgressComplete, 100));
}

}  // namespace
