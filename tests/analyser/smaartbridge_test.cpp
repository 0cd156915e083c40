// The Smaart bridge against the simulated analyser on loopback, inside the
// GUI test harness (the link's outcomes reach the bridge through the
// toolkit's event queue).
#include "analyser/smaartanalyser.h"

#include "analyser/analyser.h"
#include "model/gui_paths.h"
#include "model/gui_settings.h"
#include "support/guitest.h"
#include "support/smaartfixture.h"
#include "tools/smaartsim/smaartsim.h"

#include "gum/guarded.h"
#include "gum/proxy.h"
#include "gum/tree.h"
#include "gum/types.h"

#include <gtest/gtest.h>

#include <wx/log.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;
using analyser::AnalyserManager;
using analyser::SmaartAnalyser;

// Gives n values from first on, so Ramp(100, 100, 8) is 100 to 800 and Ramp(-60, 1, 8) is -60 to
// -53. The tests use whole numbers this small because floats hold them exactly and the vectors can
// be compared with ==.
std::vector<float> Ramp(float first, float step, int n)
{
    std::vector<float> v;
    for (int i = 0; i < n; ++i)
        v.push_back(first + step * i);
    return v;
}

// Runs a real bridge against the simulator and looks at it from both ends: the property tree shows
// what the user would see, and the simulator's request log shows what was sent. Tests note the
// log's length before an action and search from that mark, so that earlier requests do not count
// as its effect.
class SmaartBridgeTest : public ::testing::Test, protected testsupport::SmaartSetup {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(StartSmaart());
        SmaartAnalyser::Options o = SmaartOptions(100ms, 20ms);
        // Short retries keep the tests quick. The request time-out of 300 ms also matters to
        // TransferRun, which delays one answer by 500 ms to go beyond it.
        o.runRetry = 10ms;
        o.initRetry = 20ms;
        o.requestTimeout = 300ms;
        analyser::RegisterSmaartBridge(o);
    }
    void TearDown() override { StopSmaart(); }

    // The bridge is reached through the manager, so the returned pointer must not be used after
    // DestroyAnalyser or after another analyser is created. It is null if the current analyser is
    // not a Smaart bridge.
    SmaartAnalyser* Start()
    {
        EXPECT_TRUE(AnalyserManager::Get()->CreateAnalyser(analyser::kTypeSmaart));
        return dynamic_cast<SmaartAnalyser*>(AnalyserManager::Get()->GetAnalyser());
    }
    // Runs the event loop until `done` (bounded).
    bool WaitFor(const std::function<bool()>& done) { return guitest::WaitFor(done); }
    // The requests the analyser received from `from` on.
    std::vector<smaartsim::Record> Requests(std::size_t from = 0)
    {
        auto all = sim.Requests();
        // The start is clamped to the log's size, so a mark beyond the end gives an empty result
        // and not an invalid iterator.
        return std::vector<smaartsim::Record>(all.begin() + std::min(from, all.size()), all.end());
    }
    // An empty text matches a request with whatever text, so this cannot be used to demand a
    // request without text.
    bool Received(uint32_t code, const std::string& text = std::string(), std::size_t from = 0)
    {
        for (const auto& r : Requests(from))
            if (r.code == code && (text.empty() || r.text == text))
                return true;
        return false;
    }
    // Codes from `from` up to the first `stop` code (included).
    std::vector<uint32_t> CodesUntil(std::size_t from, uint32_t stop)
    {
        // If the stop code has not been received yet, the result is simply every code so far.
        // Callers therefore wait for that code with Received first.
        std::vector<uint32_t> codes;
        for (const auto& r : Requests(from)) {
            codes.push_back(r.code);
            if (r.code == stop)
                break;
        }
        return codes;
    }

    // True for a connected analyser without a selection as well as for kStatusReady; tests that
    // need a selection compare the status itself.
    bool Ready() { return Get<int32_t>(PathAnalyserStatus) != analyser::kStatusNotConnected; }

    // A connected bridge with groups listed and idle polling going.
    SmaartAnalyser* StartListed()
    {
        SmaartAnalyser* bridge = Start();
        // Code 202 is the idle poll, which follows the listing, so seeing one means the lists are
        // filled. The whole log is searched: a 202 left by an earlier bridge would end the wait at
        // once, and a test that starts a second bridge has to clear the log first.
        EXPECT_TRUE(WaitFor([&] { return Received(202); })) << "idle polling";
        return bridge;
    }
};

TEST_F(SmaartBridgeTest, FoldersAndSettingsAfterInit)
{
    // Nothing here runs the event loop, so no outcome of the link reaches the bridge. What follows
    // is its state straight after creation, still not connected.
    SmaartAnalyser* bridge = Start();
    ASSERT_NE(bridge, nullptr);
    struct Row {
        const gum::Path& path;
        uint32_t type;
        const char* unit;
        const char* description;
    };
    // The rows stand in the order in which the folders list their properties, nine for the
    // spectrum and then fifteen for the transfer function, because the loop below compares by
    // position.
    const Row rows[] = {
        {PathSpectrumGroupNames, gum::kTypeString, nullptr, "Available groups"},
        {PathSpectrumMeasurementNames, gum::kTypeString, nullptr, "Available measurements in active group"},
        {PathSpectrumSelectedGroup, gum::kTypeString, nullptr, "Selected group"},
        {PathSpectrumSelectedMeasurement, gum::kTypeString, nullptr, "Selected measurement in active group"},
        {PathSpectrumScaleTop, gum::kTypeFloat32, "dBFS", "Spectrum analyser scale top"},
        {PathSpectrumAveraging, gum::kTypeEnum, nullptr, "Spectrum analyser averaging"},
        {PathSpectrumPointsPerOctave, gum::kTypeEnum, nullptr, "Spectrum analyser frequency resolution"},
        {PathSpectrumFrequency, gum::kTypeVectorFloat32, "Hz", "Spectrum analyser frequency data"},
        {PathSpectrumMagnitude, gum::kTypeVectorFloat32, "dBFS", "Spectrum analyser magnitude data"},
        {PathTransferGroupNames, gum::kTypeString, nullptr, "Available groups"},
        {PathTransferMeasurementNames, gum::kTypeString, nullptr, "Available measurements in active group"},
        {PathTransferSelectedGroup, gum::kTypeString, nullptr, "Selected group"},
        {PathTransferSelectedMeasurement, gum::kTypeString, nullptr, "Selected measurement in active group"},
        {PathTransferScaleRef, gum::kTypeFloat32, "dB", "Transfer function reference level"},
        {PathTransferInvert, gum::kTypeBool, nullptr, "Enable/disable the transfer function inversion"},
        {PathTransferCoherenceThreshold, gum::kTypeFloat32, "%", "Transfer function coherence threshold"},
        {PathTransferAveraging, gum::kTypeEnum, nullptr, "Transfer function averaging"},
        {PathTransferSmoothing, gum::kTypeEnum, nullptr, "Transfer function smoothing"},
        {PathTransferDelay, gum::kTypeFloat32, "ms", "Transfer function delay"},
        {PathTransferAutoDelay, gum::kTypeBool, nullptr, "Enable/disable transfer function delay tracking"},
        {PathTransferFrequency, gum::kTypeVectorFloat32, "Hz", "Transfer function frequency data"},
        {PathTransferMagnitude, gum::kTypeVectorFloat32, "dB", "Transfer function magnitude data"},
        {PathTransferPhase, gum::kTypeVectorFloat32, "rad", "Transfer function phase data"},
        {PathTransferCoherence, gum::kTypeVectorFloat32, "%", "Transfer function coherence data"},
    };
    wxArrayString spectrum, transfer;
    shell->GetPropertyNames(PathSpectrum, spectrum);
    shell->GetPropertyNames(PathTransfer, transfer);
    // This has to stop the test on a mismatch, since the loop indexes both name lists by row
    // number and would otherwise run past an end.
    ASSERT_EQ(spectrum.size() + transfer.size(), std::size(rows));
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        const Row& row = rows[i];
        SCOPED_TRACE(row.path.ToString());
        // Rows beyond the spectrum's count continue in the transfer list: with nine spectrum
        // names, row 9 is transfer name 0.
        const wxArrayString& names = i < spectrum.size() ? spectrum : transfer;
        EXPECT_EQ(names[i < spectrum.size() ? i : i - spectrum.size()], row.path.GetProperty().Text())
            << "order";
        uint32_t type = 99;
        ASSERT_TRUE(shell->GetPropertyType(row.path, type));
        EXPECT_EQ(type, row.type);
        wxString text;
        shell->GetPropertyDescription(row.path, text);
        EXPECT_EQ(text, row.description);
        if (row.unit) {
            shell->GetPropertyUnit(row.path, text);
            EXPECT_EQ(text, row.unit);
        }
    }
    // An enum property reads as a number or as the text of its choice, so 15 and "Fast" are the
    // same setting. The 15 comes back as "Avg:15" in the requests of the run tests.
    EXPECT_EQ(Get<int32_t>(PathSpectrumAveraging), 15);
    EXPECT_EQ(Get<wxString>(PathSpectrumAveraging), "Fast");
    EXPECT_EQ(Get<wxString>(PathSpectrumPointsPerOctave), "12");
    EXPECT_EQ(Get<float>(PathTransferCoherenceThreshold), 30.0f);
    float min = 0, max = 0;
    gum::GuardedGet(gum::Tree::Get(), gum::kLevelGui, PathSpectrumScaleTop, &gum::Property::GetMin, min);
    gum::GuardedGet(gum::Tree::Get(), gum::kLevelGui, PathSpectrumScaleTop, &gum::Property::GetMax, max);
    EXPECT_EQ(min, -100.0f);
    EXPECT_EQ(max, 0.0f);
    wxArrayString smoothing;
    shell->GetPropertyChoices(PathTransferSmoothing, smoothing);
    EXPECT_EQ(wxJoin(smoothing, ','), "None,1/48 oct,1/24 oct,1/12 oct,1/6 oct,1/3 oct");

    // Without data the spectrum is empty, whereas the transfer function holds a flat two-point
    // line from 10.5 Hz to 20000 Hz at 0 dB with full coherence. Waits for real transfer data must
    // not mistake this line for it.
    EXPECT_TRUE(Get<gum::FloatVector>(PathSpectrumFrequency).empty());
    EXPECT_TRUE(Get<gum::FloatVector>(PathSpectrumMagnitude).empty());
    EXPECT_EQ(Get<gum::FloatVector>(PathTransferFrequency), (gum::FloatVector{10.5f, 20000.0f}));
    EXPECT_EQ(Get<gum::FloatVector>(PathTransferMagnitude), (gum::FloatVector{0, 0}));
    EXPECT_EQ(Get<gum::FloatVector>(PathTransferPhase), (gum::FloatVector{0, 0}));
    EXPECT_EQ(Get<gum::FloatVector>(PathTransferCoherence), (gum::FloatVector{100, 100}));

    // The settings the data requests carry.
    EXPECT_EQ(bridge->Band(), 4);
    Put<int32_t>(PathSpectrumPointsPerOctave, 5);
    // The band code differs from the property's value: value 5 gives band 6, and the default
    // choice "12" gives band 4, which is the "Band:4" of the spectrum's data requests.
    EXPECT_EQ(bridge->Band(), 6);
    // The codes run against the order of the choices. "1/48 oct" is the second choice but has code
    // 5, "1/3 oct" is the last and has code 1, and "None" stays 0.
    const std::pair<const char*, int> codes[] = {{"1/48 oct", 5}, {"1/3 oct", 1}, {"None", 0}};
    for (const auto& [choice, code] : codes) {
        Put<wxString>(PathTransferSmoothing, choice);
        EXPECT_EQ(bridge->SmoothingCode(), code) << choice;
    }
    // Without a run nothing arms the delay finder.
    EXPECT_FALSE(AnalyserManager::Get()->FindDelay());

    // "Mode" while not connected leaves "Status" at 0.
    Put<int32_t>(PathAnalyserMode, 1);
    EXPECT_EQ(bridge->RequestedMode(), 1);
    EXPECT_EQ(Get<int32_t>(PathAnalyserStatus), 0);

    // Shutdown removes both folders.
    AnalyserManager::Get()->DestroyAnalyser();
    EXPECT_FALSE(gum::Tree::Get()->GetElement(PathSpectrum));
    EXPECT_FALSE(gum::Tree::Get()->GetElement(PathTransfer));
}

TEST_F(SmaartBridgeTest, ConnectsAndLists)
{
    struct Case {
        const char* name;
        std::vector<smaartsim::Group> spectrum, transfer;
        std::vector<std::pair<uint32_t, std::string>> requests;
        const char* spectrumGroups;
        const char* transferGroups;
        int status;
    };
    // The expected order is the hello, the spectrum group list, one measurement request for each
    // group found, and then the transfer group list. Two spectrum groups thus make five requests,
    // and group B is asked about although it has no measurements.
    const Case cases[] = {
        {"no groups",
         {},
         {},
         {{2, ""}, {100, "Type:0"}, {100, "Type:1"}},
         "",
         "",
         analyser::kStatusConnected},
        {"spectrum groups A (M1, M2) and B",
         {{"A", {{"M1"}, {"M2"}}}, {"B", {}}},
         {},
         {{2, ""}, {100, "Type:0"}, {101, "Type:0\nGroup:A"}, {101, "Type:0\nGroup:B"}, {100, "Type:1"}},
         "A\nB",
         "",
         analyser::kStatusReady},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sim.ClearRequests();
        sim.SetGroups(0, c.spectrum);
        sim.SetGroups(1, c.transfer);
        Start();
        // The log may already hold more than the expected requests, since idle polling follows the
        // listing. Hence the comparison with >= here and the check of just the leading requests
        // below.
        ASSERT_TRUE(WaitFor([&] { return Requests().size() >= c.requests.size() && Ready(); }));
        const auto got = Requests();
        ASSERT_GE(got.size(), c.requests.size());
        for (std::size_t i = 0; i < c.requests.size(); ++i) {
            EXPECT_EQ(got[i].code, c.requests[i].first) << i;
            EXPECT_EQ(got[i].text, c.requests[i].second) << i;
        }
        // The simulator logs a request before the bridge has handled the answer, so the lists may
        // still be on their way when the last expected request is seen.
        ASSERT_TRUE(WaitFor([&] { return Get<wxString>(PathSpectrumGroupNames) == c.spectrumGroups; }));
        EXPECT_EQ(Get<wxString>(PathTransferGroupNames), c.transferGroups);
        EXPECT_EQ(Get<wxString>(PathAnalyserName), "Smaart");
        EXPECT_EQ(Get<wxString>(PathAnalyserVersion), "1 / V8.5.1");
        EXPECT_EQ(Get<wxString>(PathAnalyserIpAddress), "127.0.0.1");
        // The mode is the spectrum in both cases, so the status is ready where M1 of group A is
        // selected and merely connected where there is nothing to select.
        EXPECT_EQ(Get<int32_t>(PathAnalyserStatus), c.status);
        // The bridge has to go before the next round, which changes the groups and expects a fresh
        // conversation beginning with the hello.
        AnalyserManager::Get()->DestroyAnalyser();
    }
}

TEST_F(SmaartBridgeTest, SpectrumRun)
{
    sim.SetGroups(0, {{"A", {{"M1"}, {"M2"}}}, {"B", {}}});
    // Block 1 holds the frequencies and block 2 the magnitudes; both must arrive in the tree
    // unchanged.
    sim.SetData(0, {{1, Ramp(100, 100, 8)}, {2, Ramp(-60, 1, 8)}});
    SmaartAnalyser* bridge = StartListed();
    EXPECT_EQ(Get<wxString>(PathSpectrumSelectedMeasurement), "M1");
    EXPECT_TRUE(Received(202, "Type:0\nGroup:A\nMeas:M1"));

    // "Run" while idle: the next poll starts the run with the group.
    const std::size_t mark = sim.Requests().size();
    Put(PathAnalyserRun, true);
    ASSERT_TRUE(WaitFor([&] { return Received(203, "", mark); }));
    std::vector<uint32_t> codes = CodesUntil(mark, 203);
    if (!codes.empty() && codes.front() == 202)
        codes.erase(codes.begin());  // the poll that was already on its way
    // Select the group (102), send the settings (300), start (201), ask for data (203). At most
    // one idle poll is dropped above, so a second one in between would fail here.
    EXPECT_EQ(codes, (std::vector<uint32_t>{102, 300, 201, 203}));
    EXPECT_TRUE(Received(102, "Type:0\nGroup:A", mark));
    EXPECT_TRUE(Received(300, "Type:0\nMeas:M1\nAvg:15", mark));
    EXPECT_TRUE(Received(203, "Type:0\nMeas:M1\nBand:4", mark));
    ASSERT_TRUE(WaitFor([&] { return Get<gum::FloatVector>(PathSpectrumFrequency) == Ramp(100, 100, 8); }));
    EXPECT_EQ(Get<gum::FloatVector>(PathSpectrumMagnitude), Ramp(-60, 1, 8));
    EXPECT_TRUE(Get<bool>(PathAnalyserRun));
    EXPECT_EQ(bridge->EffectiveMode(), 0);
    EXPECT_FALSE(AnalyserManager::Get()->FindDelay()) << "a spectrum run arms nothing";

    // "Run" cleared: a stop request, then idle polling.
    const std::size_t stop = sim.Requests().size();
    Put(PathAnalyserRun, false);
    ASSERT_TRUE(WaitFor([&] { return Received(202, "", stop); }));
    EXPECT_TRUE(Received(200, "Type:0\nMeas:M1", stop));
    // Asks the simulator itself, so the stop request must have taken effect there and not just
    // have been sent.
    EXPECT_FALSE(sim.GetMeasurement(0, "M1")->running);

    // Three data blocks stop the run and clear the data.
    sim.SetData(0, {{1, {100}}, {2, {1}}, {2, {1}}});
    Put(PathAnalyserRun, true);
    ASSERT_TRUE(WaitFor([&] { return Received(203, "", stop); }));
    // Both the property the user sees and the bridge's own state must have ended the run before
    // the cleared data is checked.
    ASSERT_TRUE(WaitFor([&] { return !Get<bool>(PathAnalyserRun) && !bridge->IsRunning(); }));
    EXPECT_TRUE(Get<gum::FloatVector>(PathSpectrumFrequency).empty());
    // No stop request: the run ended here, not at the analyser. Idle polling
    // finds the analyser's measurement still running and follows it again.
    // (Before, the test expected no data request after the end, which held
    // only while its check came before the next poll's reply.)
    const std::size_t after = sim.Requests().size();
    ASSERT_TRUE(WaitFor([&] { return Received(203, "", after); }));
    // Here the leading 202 belongs to the expectation: it is the poll that discovers the
    // measurement still running, and the usual start sequence follows from it.
    EXPECT_EQ(CodesUntil(after, 203), (std::vector<uint32_t>{202, 102, 300, 201, 203}))
        << "idle polling, then a run";
}

TEST_F(SmaartBridgeTest, TransferRun)
{
    sim.SetGroups(1, {{"T", {{"TM"}}}});
    // Of the six points just 100 Hz and 20000 Hz are expected back; 5, 8, 24001 and 30000 Hz are
    // dropped. Block 4 is the phase in degrees, so 90 becomes 1.5707963 rad, and block 8 is the
    // coherence as a fraction, so 0.5 becomes 50 %. The 120 dB point comes with coherence 1 but
    // must show 0.
    sim.SetData(1, {{1, {5, 8, 100, 20000, 24001, 30000}},
                    {2, {0, 0, 3, 120, 0, 0}},
                    {4, {0, 0, 90, 0, 0, 0}},
                    {8, {0, 0, 0.5f, 1, 0, 0}}});
    sim.SetInvalid("100");
    SmaartAnalyser* bridge = StartListed();
    Put<int32_t>(PathAnalyserMode, 1);
    EXPECT_EQ(Get<int32_t>(PathAnalyserStatus), analyser::kStatusReady);
    const std::size_t mark = sim.Requests().size();
    Put(PathAnalyserRun, true);
    ASSERT_TRUE(WaitFor([&] { return Received(203, "", mark); }));
    std::vector<uint32_t> codes = CodesUntil(mark, 203);
    if (!codes.empty() && codes.front() == 202)
        codes.erase(codes.begin());
    // Compared with a spectrum run there are two more settings between 300 and the start: the
    // delay (400) and the delay tracking (402).
    EXPECT_EQ(codes, (std::vector<uint32_t>{102, 300, 400, 402, 201, 203}));
    EXPECT_TRUE(Received(400, "Type:1\nMeas:TM\nDelay:0.000", mark));
    EXPECT_TRUE(Received(203, "Type:1\nMeas:TM\nSmoothMag:0\nSmoothPhs:0\nResolution:0", mark));
    ASSERT_TRUE(WaitFor([&] {
        // The size alone would not do, because the line shown without data has two points as well.
        // Its first frequency is 10.5, so 100 tells the real data from it; checking the size first
        // also keeps the index valid.
        return Get<gum::FloatVector>(PathTransferFrequency).size() == 2 &&
               Get<gum::FloatVector>(PathTransferFrequency)[0] == 100.0f;
    }));
    EXPECT_EQ(Get<gum::FloatVector>(PathTransferMagnitude), (gum::FloatVector{3, 120}));
    EXPECT_NEAR(Get<gum::FloatVector>(PathTransferPhase)[0], 1.5707963f, 1e-6);
    EXPECT_EQ(Get<gum::FloatVector>(PathTransferCoherence), (gum::FloatVector{50, 0})) << "120 dB is invalid";

    // Averaging changed in a run: the settings go out again, no start.
    const std::size_t change = sim.Requests().size();
    Put<int32_t>(PathTransferAveraging, 3);
    std::size_t at300 = 0;
    // Data requests of the running measurement may come before the change goes out, so the search
    // looks for the first 300 behind the mark and then waits until three more requests follow it.
    // The position stays in at300 for the checks below.
    ASSERT_TRUE(WaitFor([&] {
        const auto all = sim.Requests();
        for (at300 = change; at300 < all.size(); ++at300)
            if (all[at300].code == 300)
                return all.size() >= at300 + 4;
        return false;
    }));
    std::vector<uint32_t> got;
    for (const auto& r : Requests(at300))
        if (got.size() < 4)
            got.push_back(r.code);
    // There is no 201 between the settings and the next data request, which shows that the
    // measurement was not started again.
    EXPECT_EQ(got, (std::vector<uint32_t>{300, 400, 402, 203}));
    EXPECT_EQ(Requests(at300).front().text, "Type:1\nMeas:TM\nAvg:3");

    // The delay finder: the next request after a data event is the
    // automatic delay, with a time-out longer than the usual one.
    sim.AddFault({smaartsim::Fault::Late, 401, 500ms, 0, {}});
    // The answer to 401 comes after 500 ms, beyond the 300 ms that SetUp allows an ordinary
    // request. With the ordinary time-out this request would be given up before its answer.
    ASSERT_TRUE(AnalyserManager::Get()->FindDelay());
    EXPECT_TRUE(bridge->AutoDelayArmed());
    const std::size_t find = sim.Requests().size();
    ASSERT_TRUE(WaitFor([&] { return Received(401, "Meas:TM\nAuto:4", find); }));
    std::size_t at = 0;
    ASSERT_TRUE(WaitFor([&] {
        const auto all = sim.Requests();
        // The empty loop leaves at on the 401. The wait ends once one more request follows, so
        // that both neighbours can be looked at.
        for (at = find; at < all.size() && all[at].code != 401; ++at) {
        }
        return all.size() >= at + 2;
    }));
    const auto all = sim.Requests();
    // A data request on either side means the run went on around the delay search, with no stop,
    // no new start and no new hello.
    EXPECT_EQ(all[at - 1].code, 203u);
    EXPECT_EQ(all[at + 1].code, 203u) << "the late answer still counted";
    EXPECT_FALSE(bridge->AutoDelayArmed());
}

// "Mode" outlives the bridge: a bridge started (or restarted through
// "None") while the pane shows a mode runs that mode's measurement.
TEST_F(SmaartBridgeTest, StartsWithTheModeTheTreeHolds)
{
    sim.SetGroups(0, {{"A", {{"M1"}}}});
    sim.SetGroups(1, {{"T", {{"TM"}}}});
    sim.SetData(0, {{1, Ramp(100, 100, 4)}, {2, Ramp(-60, 1, 4)}});
    sim.SetData(1, {{1, Ramp(100, 100, 4)}, {2, Ramp(1, 1, 4)}});
    // The field before makes an earlier bridge run that mode first, so a case can tell a plain
    // start from a restart through "None". The data path is the property whose contents prove that
    // the right mode was drawn.
    struct Case {
        const char* name;
        int mode;
        int before;  // mode of a bridge that ran before, -1 none
        std::vector<std::pair<uint32_t, std::string>> run;
        const gum::Path& data;
    };
    // The magnitudes each mode's data shows once drawn.
    auto drawn = [&](const gum::Path& path) {
        // The two modes have different magnitudes, -60 to -57 and 1 to 4, so data drawn from the
        // wrong measurement cannot pass.
        return Get<gum::FloatVector>(path) ==
               (path == PathSpectrumMagnitude ? Ramp(-60, 1, 4) : Ramp(1, 1, 4));
    };
    const Case cases[] = {
        {"spectrum",
         0,
         -1,
         {{102, "Type:0\nGroup:A"},
          {300, "Type:0\nMeas:M1\nAvg:15"},
          {201, "Type:0\nMeas:M1"},
          {203, "Type:0\nMeas:M1\nBand:4"}},
         PathSpectrumMagnitude},
        {"transfer function",
         1,
         -1,
         {{102, "Type:1\nGroup:T"},
          {300, "Type:1\nMeas:TM\nAvg:15"},
          {400, "Type:1\nMeas:TM\nDelay:0.000"},
          {402, "Type:1\nMeas:TM\nTrack:0"},
          {201, "Type:1\nMeas:TM"},
          {203, "Type:1\nMeas:TM\nSmoothMag:0\nSmoothPhs:0\nResolution:0"}},
         PathTransferMagnitude},
        {"transfer function after None",
         1,
         1,
         {{102, "Type:1\nGroup:T"},
          {300, "Type:1\nMeas:TM\nAvg:15"},
          {400, "Type:1\nMeas:TM\nDelay:0.000"},
          {402, "Type:1\nMeas:TM\nTrack:0"},
          {201, "Type:1\nMeas:TM"},
          {203, "Type:1\nMeas:TM\nSmoothMag:0\nSmoothPhs:0\nResolution:0"}},
         PathTransferMagnitude},
        {"spectrum after None",
         0,
         0,
         {{102, "Type:0\nGroup:A"},
          {300, "Type:0\nMeas:M1\nAvg:15"},
          {201, "Type:0\nMeas:M1"},
          {203, "Type:0\nMeas:M1\nBand:4"}},
         PathSpectrumMagnitude},
    };
    // A bridge that goes leaves its measurement running in the analyser,
    // which the next one would pick up: each case starts with none running.
    auto stopAll = [&] {
        sim.SetRunning(0, "M1", false);
        sim.SetRunning(1, "TM", false);
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        stopAll();
        sim.ClearRequests();
        if (c.before >= 0) {
            StartListed();
            Put<int32_t>(PathAnalyserMode, c.before);
            Put(PathAnalyserRun, true);
            ASSERT_TRUE(WaitFor([&] { return drawn(c.data); }));
            // Replaces the bridge while its run is still going, which leaves the measurement
            // running in the simulator. It is stopped again right after, or the next bridge would
            // follow it without "Run" being set.
            AnalyserManager::Get()->CreateAnalyser(analyser::kTypeNone);
            stopAll();
        }
        // No Smaart bridge exists at this point, so the mode is just a value in the tree. The next
        // bridge can learn it from there and not from a change it is told about.
        Put<int32_t>(PathAnalyserMode, c.mode);
        // The earlier bridge has left idle polls in the log, and StartListed would take one of
        // them for a poll of the new bridge.
        sim.ClearRequests();
        SmaartAnalyser* bridge = StartListed();
        EXPECT_EQ(bridge->RequestedMode(), c.mode);
        EXPECT_EQ(Get<int32_t>(PathAnalyserStatus), analyser::kStatusReady);
        const std::size_t mark = sim.Requests().size();
        Put(PathAnalyserRun, true);
        ASSERT_TRUE(WaitFor([&] { return Received(203, "", mark); }));
        auto got = Requests(mark);
        if (!got.empty() && got.front().code == 202)
            got.erase(got.begin());  // the poll that was already on its way
        ASSERT_GE(got.size(), c.run.size());
        for (std::size_t i = 0; i < c.run.size(); ++i) {
            EXPECT_EQ(got[i].code, c.run[i].first) << i;
            EXPECT_EQ(got[i].text, c.run[i].second) << i;
        }
        ASSERT_TRUE(WaitFor([&] { return drawn(c.data); })) << "the data is drawn";
        EXPECT_EQ(bridge->EffectiveMode(), c.mode);
        // The run must leave the mode in the tree as the user set it, not put the new bridge's
        // default there.
        EXPECT_EQ(Get<int32_t>(PathAnalyserMode), c.mode);
        AnalyserManager::Get()->DestroyAnalyser();
    }
}

// Warnings of the program while alive.
class Warnings : public wxLog {
public:
    // SetActiveTarget returns the target it replaces. The destructor puts that one back, because
    // this object lives on a test's stack and must not stay the active target after it is gone.
    Warnings() { m_previous = wxLog::SetActiveTarget(this); }
    ~Warnings() override { wxLog::SetActiveTarget(m_previous); }
    std::vector<wxString> texts;

protected:
    void DoLogRecord(wxLogLevel level, const wxString& msg, const wxLogRecordInfo&) override
    {
        // Other levels are dropped and nothing is passed to the previous target, so messages
        // logged meanwhile show up nowhere else.
        if (level == wxLOG_Warning)
            texts.push_back(msg);
    }

private:
    wxLog* m_previous = nullptr;
};

// A group or measurement whose name no request can carry is left out of the
// lists (logged once); the listing goes on with the rest and completes.
TEST_F(SmaartBridgeTest, NamesTooLongToSendAreLeftOut)
{
    // "Type:0\nGroup:" and the NUL leave 978 characters of the 992 for a
    // group's name.
    const std::string longest(978, 'g');
    const std::string tooLong(979, 'h');
    const std::string longMeasurement(900, 'm');
    const std::string hugeMeasurement(1000, 'x');
    // With group A, the 900-character name makes a text of 920 characters plus the NUL and fits
    // into 992, while 1000 characters fail on their own. Beside the longest group even "N" is too
    // much: 13 + 978 + 6 + 1 makes 998.
    sim.SetGroups(0, {{tooLong, {{"M"}}}, {"A", {{hugeMeasurement}, {longMeasurement}}}, {longest, {{"N"}}}});
    sim.SetGroups(1, {{"T", {{"TM"}, {std::string(2000, 'y')}}}});
    sim.SetData(0, {{1, Ramp(100, 100, 4)}, {2, Ramp(-60, 1, 4)}});
    Warnings warnings;
    // The warnings are collected from before the bridge starts, since the listing is what logs
    // them.
    StartListed();
    EXPECT_EQ(Get<wxString>(PathSpectrumGroupNames), "A\n" + longest);
    EXPECT_EQ(Get<wxString>(PathSpectrumSelectedGroup), "A");
    EXPECT_EQ(Get<wxString>(PathSpectrumMeasurementNames), wxString(longMeasurement));
    EXPECT_EQ(Get<wxString>(PathTransferMeasurementNames), "TM");
    int listings = 0;
    for (const auto& r : sim.Requests()) {
        // Counts the requests for the spectrum's group list; a second one would mean that an
        // unsendable name had thrown the listing back to its start.
        listings += r.code == 100 && r.text == "Type:0";
        EXPECT_EQ(r.text.find(tooLong), std::string::npos) << r.code;
        EXPECT_EQ(r.text.find(hugeMeasurement), std::string::npos) << r.code;
    }
    EXPECT_EQ(listings, 1) << "the listing is not restarted";
    EXPECT_TRUE(Received(101, "Type:0\nGroup:" + longest));
    // One warning for each name left out, in listing order: the long group, the huge measurement,
    // "N" and the transfer measurement. "M" gets none of its own, because its group is already
    // gone. The assertion also guards the indexing below.
    ASSERT_EQ(warnings.texts.size(), 4u);
    // The message shows the first 40 characters of a long name and its full length; a short name
    // such as "A" or "N" appears whole.
    EXPECT_EQ(warnings.texts[0], "Smaart: the spectrum group \"" + std::string(40, 'h') +
                                     "... (979 characters)\" is left out: its name is too long to be sent");
    EXPECT_EQ(warnings.texts[1],
              "Smaart: the spectrum measurement \"" + std::string(40, 'x') +
                  "... (1000 characters)\" of the group \"A\" is left out: its name is too "
                  "long to be sent");
    // The longest group name leaves no room for a measurement's beside it.
    EXPECT_EQ(warnings.texts[2], "Smaart: the spectrum measurement \"N\" of the group \"" +
                                     std::string(40, 'g') +
                                     "... (978 characters)\" is left out: its name is too long to be sent");
    EXPECT_NE(warnings.texts[3].Find("transfer-function measurement"), wxNOT_FOUND);

    // The long measurement that fits runs.
    const std::size_t mark = sim.Requests().size();
    Put(PathAnalyserRun, true);
    ASSERT_TRUE(WaitFor([&] { return Get<gum::FloatVector>(PathSpectrumMagnitude) == Ramp(-60, 1, 4); }));
    EXPECT_TRUE(Received(203, "Type:0\nMeas:" + longMeasurement + "\nBand:4", mark));

    // Listed again after the analyser returns: nothing is logged twice.
    sim.Drop();
    ASSERT_TRUE(WaitFor([&] { return !Ready(); }));
    // Cleared while the analyser is away, so the 202 waited for below can only come from the new
    // conversation, after the groups were listed again.
    sim.ClearRequests();
    sim.ComeBack();
    ASSERT_TRUE(WaitFor([&] { return Ready() && Received(202); }));
    EXPECT_EQ(warnings.texts.size(), 4u);
}

TEST_F(SmaartBridgeTest, PicksUpAMeasurementStartedInTheAnalyser)
{
    sim.SetGroups(0, {{"A", {{"M1"}}}});
    // The measurement stands still at first and carries its own averaging of 4 and delay of 2.5,
    // both different from what the bridge would send by default.
    sim.SetGroups(1, {{"T", {{"TM", false, 4, "2.5"}}}});
    sim.SetData(1, {{1, {100, 200}}});
    StartListed();
    EXPECT_EQ(Get<int32_t>(PathAnalyserMode), 0);
    sim.SetRunning(1, "TM", true);
    // The test does not set "Run" itself: an idle poll finds the running measurement and the
    // bridge sets the property, and the mode moves from spectrum to transfer function with it.
    ASSERT_TRUE(WaitFor([&] { return Get<bool>(PathAnalyserRun); }));
    EXPECT_EQ(Get<int32_t>(PathAnalyserMode), 1);
    EXPECT_EQ(Get<int32_t>(PathTransferAveraging), 4);
    EXPECT_EQ(Get<float>(PathTransferDelay), 2.5f);
    const std::size_t mark = sim.Requests().size();
    ASSERT_TRUE(WaitFor([&] { return Received(203, "", mark); }));
    EXPECT_TRUE(Received(102, "Type:1\nGroup:T"));
    // The delay sent is the analyser's 2.5 and not the 0.000 of an untouched setting, so the
    // bridge has taken over the values before sending its own settings.
    EXPECT_TRUE(Received(400, "Type:1\nMeas:TM\nDelay:2.500"));
}

TEST_F(SmaartBridgeTest, SettingsWhileIdleNeverMeetAPoll)
{
    sim.SetGroups(0, {{"A", {{"M1"}}}});
    sim.SetGroups(1, {{"T", {{"TM"}}}});
    StartListed();
    // Changes four settings in each of six rounds with a turn of the event loop in between, so
    // that changes come up while polls are going on. The last round, i = 5, leaves averaging 5 and
    // 6, delay 2.5 and tracking on.
    for (int i = 0; i < 6; ++i) {
        Put<int32_t>(PathSpectrumAveraging, i);
        Put<int32_t>(PathTransferAveraging, i + 1);
        Put<float>(PathTransferDelay, 0.5f * i);
        Put<bool>(PathTransferAutoDelay, i % 2 == 1);
        guitest::Pump(3);
    }
    // The simulator's measurements must end up with the values of the last round; the values in
    // between may be skipped.
    const bool sent = WaitFor([&] {
        const auto tm = sim.GetMeasurement(1, "TM");
        return sim.GetMeasurement(0, "M1")->avg == 5 && tm->avg == 6 && tm->delay == "2.500" && tm->track;
    });
    // Prints the whole request log when the settings did not arrive, before the assertion below
    // ends the test.
    if (!sent)
        for (const auto& r : sim.Requests())
            ADD_FAILURE() << r.code << " " << r.text;
    ASSERT_TRUE(sent);
    const std::size_t mark = sim.Requests().size();
    ASSERT_TRUE(WaitFor([&] { return Received(202, "", mark); })) << "polling goes on";
    // The simulator marks requests that overlap. Covering the whole log includes the listing and
    // the polls before the changes too.
    for (const auto& r : sim.Requests())
        EXPECT_FALSE(r.overlapped) << "request " << r.sequence << " code " << r.code;
    EXPECT_FALSE(Received(201)) << "no measurement was started";
}

TEST_F(SmaartBridgeTest, AnalyserLeavesAndReturns)
{
    sim.SetGroups(1, {{"T", {{"TM"}}}});
    sim.SetData(1, {{1, {100, 200}}, {2, {1, 2}}});
    StartListed();
    Put<int32_t>(PathAnalyserMode, 1);
    Put(PathAnalyserRun, true);
    ASSERT_TRUE(WaitFor([&] {
        return Get<gum::FloatVector>(PathTransferMagnitude) == gum::FloatVector{1, 2};
    }));

    sim.Drop();
    ASSERT_TRUE(WaitFor([&] { return Get<int32_t>(PathAnalyserStatus) == analyser::kStatusNotConnected; }));
    // Losing the connection ends the run in the tree as well, and the transfer function goes back
    // to the flat line it shows without data.
    EXPECT_FALSE(Get<bool>(PathAnalyserRun));
    EXPECT_EQ(Get<gum::FloatVector>(PathTransferFrequency), (gum::FloatVector{10.5f, 20000.0f}));
    EXPECT_EQ(Get<gum::FloatVector>(PathTransferMagnitude), (gum::FloatVector{0, 0}));
    EXPECT_EQ(Get<wxString>(PathAnalyserName), "Smaart") << "kept";

    // Noted before the analyser returns, so the check below means exactly one new connection. The
    // log is cleared as well, so its front is the first request of that connection.
    const int connections = sim.Connections();
    sim.ClearRequests();
    sim.ComeBack();
    ASSERT_TRUE(WaitFor([&] { return Ready() && Received(202); }));
    EXPECT_EQ(sim.Connections(), connections + 1);
    EXPECT_EQ(Requests().front().code, 2u) << "the conversation restarts at the hello";
    EXPECT_EQ(Get<wxString>(PathTransferGroupNames), "T");
    // The mode is still the transfer function, and T with TM is selected again from the new
    // listing, so the status is ready although the spectrum has no groups.
    EXPECT_EQ(Get<int32_t>(PathAnalyserStatus), analyser::kStatusReady);
}

}  // namespace
