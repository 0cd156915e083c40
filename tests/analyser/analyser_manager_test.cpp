/*
 * Drives the single AnalyserManager against a live property tree and test bridges that count what
 * happens to them. The fixture starts the tree, builds the GUI settings through a proxy and then
 * creates the manager; teardown goes the other way. A test acts through the manager and checks two
 * places: the tree, read and written at GUI level with Get and Put, and the counters in BridgeLog.
 * No bridge is registered until a test calls RegisterBridges. Misuse is tested by swapping in an
 * assert handler that records the message and returns.
 */
#include "analyser/analyser.h"

#include "model/gui_paths.h"
#include "model/gui_settings.h"
#include "support/testbridge.h"

#include "gum/guarded.h"
#include "gum/proxy.h"
#include "gum/tree.h"
#include "gum/types.h"

#include <gtest/gtest.h>

#include <wx/debug.h>

#include <memory>
#include <vector>

namespace {

using analyser::AnalyserManager;
using testsupport::BridgeLog;
using testsupport::RegisteredTestBridges;

// At namespace scope because the assert handler is a plain function with no object to write to. It
// outlives each test, so a test empties it before recording.
std::vector<wxString> s_asserts;
void RecordAssert(const wxString&, int, const wxString&, const wxString&, const wxString& msg)
{
    s_asserts.push_back(msg);
}

class AnalyserManagerTest : public ::testing::Test {
protected:
    // The order is needed: the proxy works on the tree that gum::Init makes, and the manager comes
    // last, over settings already built.
    void SetUp() override
    {
        gum::Init();
        shell = std::make_unique<gum::Proxy>();
        model::BuildGuiSettings(*shell);
        ASSERT_TRUE(AnalyserManager::Init());
    }
    // The manager goes first because it may still hold a bridge that writes to the log. This also
    // runs after a test that has shut the manager down itself, where the call does nothing
    // harmful.
    void TearDown() override
    {
        AnalyserManager::Shutdown();
        bridges.reset();
        shell.reset();
        gum::Shutdown();
    }

    template <typename T>
    T Get(const gum::Path& path)
    {
        // A failed read yields 0, false or an empty text and the test goes on. EXPECT is used
        // because ASSERT cannot return from a function with a result.
        T value{};
        EXPECT_TRUE(gum::GuardedGet(gum::Tree::Get(), gum::kLevelGui, path, &gum::Property::GetValue, value))
            << path.ToString();
        return value;
    }
    template <typename T>
    void Put(const gum::Path& path, const T& value)
    {
        // A failed ASSERT leaves only this helper; the calling test continues with the failure
        // recorded.
        ASSERT_TRUE(gum::GuardedSet<T>(gum::Tree::Get(), gum::kLevelGui, shell.get(), path,
                                       &gum::Property::SetValue, value))
            << path.ToString();
    }
    // Gives the six reset values and the panel flag non-default contents.
    void Dirty()
    {
        Put<bool>(PathAnalyserRun, true);
        Put<int32_t>(PathAnalyserStatus, 2);
        Put<wxString>(PathAnalyserName, "Rig");
        Put<wxString>(PathAnalyserVersion, "7");
        Put<wxString>(PathAnalyserIpAddress, "127.0.0.9");
        Put<bool>(PathBodeAnalyserPanel, true);
    }
    void ExpectReset()
    {
        EXPECT_FALSE(Get<bool>(PathAnalyserRun));
        EXPECT_EQ(Get<int32_t>(PathAnalyserStatus), 0);
        EXPECT_EQ(Get<wxString>(PathAnalyserName), "");
        EXPECT_EQ(Get<wxString>(PathAnalyserVersion), "");
        EXPECT_EQ(Get<wxString>(PathAnalyserIpAddress), "");
        // Dirty does not set the type. Its 0 shows that a failed create does not leave the
        // requested type behind.
        EXPECT_EQ(Get<int32_t>(PathAnalyserType), 0);
        EXPECT_FALSE(Get<bool>(PathBodeAnalyserPanel));
    }

    std::unique_ptr<gum::Proxy> shell;
    // Outlive the manager, which TearDown shuts down first.
    BridgeLog log;
    std::unique_ptr<RegisteredTestBridges> bridges;
    // Called only by tests that want bridges; the others run with nothing registered.
    void RegisterBridges() { bridges = std::make_unique<RegisteredTestBridges>(log); }
};

// Compares the tree with a table row by row, so the table's order is part of the expectation, as
// are the choice texts and their order.
TEST_F(AnalyserManagerTest, BuildsTheNinePropertiesWithTheirChoices)
{
    gum::Tree* tree = gum::Tree::Get();
    const gum::ElementPtr folder = tree->GetElement(PathAnalyser);
    ASSERT_TRUE(folder);
    wxString exType;
    ASSERT_TRUE(shell->GetElementExType(PathAnalyser, exType));
    EXPECT_EQ(exType, "Folder");

    struct Row {
        const gum::Path& path;
        uint32_t type;
        std::vector<const char*> choices;
        const char* description;
    };
    const Row rows[] = {
        {PathAnalyserType, gum::kTypeEnum, {"None", "LiveCapture", "Smaart"}, "Analyser bridge type"},
        {PathAnalyserName, gum::kTypeString, {}, "Analyser name"},
        {PathAnalyserVersion, gum::kTypeString, {}, "API/DLL version"},
        {PathAnalyserIpAddress, gum::kTypeString, {}, "Server IP address"},
        {PathAnalyserStatus, gum::kTypeEnum, {"Not connected", "Connected", "Ready"}, "Analyser status"},
        {PathAnalyserSampleRate,
         gum::kTypeEnum,
         {"44.1 kHz", "48 kHz", "88.2 kHz", "96 kHz"},
         "Analyser sample rate"},
        {PathAnalyserMode, gum::kTypeEnum, {"Spectrum", "Transfer function"}, "Analyser mode"},
        {PathAnalyserRun, gum::kTypeBool, {}, "Start/stop the analyser"},
        {PathAnalyserFreeze, gum::kTypeBool, {}, "Freeze the analyser"},
    };
    wxArrayString names;
    ASSERT_TRUE(shell->GetPropertyNames(PathAnalyser, names));
    // Stops here on a wrong count, since the loop indexes `names` by row.
    ASSERT_EQ(names.size(), std::size(rows));
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        const Row& row = rows[i];
        SCOPED_TRACE(row.path.ToString());
        EXPECT_EQ(names[i], row.path.GetProperty().Text()) << "order";
        uint32_t type = 99;
        ASSERT_TRUE(shell->GetPropertyType(row.path, type));
        EXPECT_EQ(type, row.type);
        wxString description;
        shell->GetPropertyDescription(row.path, description);
        EXPECT_EQ(description, row.description);
        if (row.type == gum::kTypeEnum) {
            wxArrayString choices;
            ASSERT_TRUE(shell->GetPropertyChoices(row.path, choices));
            ASSERT_EQ(choices.size(), row.choices.size());
            for (std::size_t c = 0; c < choices.size(); ++c)
                EXPECT_EQ(choices[c], row.choices[c]);
            // Enum values are indices into the choices, so each one starts at its first choice.
            EXPECT_EQ(Get<int32_t>(row.path), 0);
        }
    }
    EXPECT_FALSE(Get<bool>(PathAnalyserRun));
    EXPECT_EQ(Get<wxString>(PathAnalyserName), "");
}

// Misuse of the single instance asserts; a second Init changes nothing.
TEST_F(AnalyserManagerTest, SecondInitChangesNothing)
{
    // A running bridge and a changed name give the second Init something it could disturb.
    RegisterBridges();
    AnalyserManager* manager = AnalyserManager::Get();
    ASSERT_TRUE(manager->CreateAnalyser(analyser::kTypeSmaart));
    Put<wxString>(PathAnalyserName, "Rig");

    s_asserts.clear();
    // The recorder is in place only for the one call and is taken out before the checks, so an
    // assert from anywhere else is not swallowed.
    const wxAssertHandler_t previous = wxSetAssertHandler(RecordAssert);
    const bool again = AnalyserManager::Init();
    wxSetAssertHandler(previous);

    EXPECT_FALSE(again);
#if wxDEBUG_LEVEL
    // With a debug level of 0 the toolkit's asserts are compiled out, and only the return value
    // tells of the misuse.
    ASSERT_EQ(s_asserts.size(), 1u);
    EXPECT_EQ(s_asserts[0], "AnalyserManager::Init() called twice !");
#endif
    EXPECT_EQ(AnalyserManager::Get(), manager);
    EXPECT_EQ(manager->GetAnalyser(), bridges->last);
    // One start and no shutdown: the bridge was kept, not replaced by an equal one.
    EXPECT_EQ(log.inits, 1);
    EXPECT_EQ(log.shutdowns, 0);
    EXPECT_EQ(Get<int32_t>(PathAnalyserType), 2);
    EXPECT_EQ(Get<wxString>(PathAnalyserName), "Rig");
    EXPECT_TRUE(gum::Tree::Get()->GetElement(PathSpectrum));
}

TEST_F(AnalyserManagerTest, GetWithoutInitAsserts)
{
    // Undoes the Init of SetUp, so that Get runs without an instance.
    AnalyserManager::Shutdown();
    s_asserts.clear();
    const wxAssertHandler_t previous = wxSetAssertHandler(RecordAssert);
    EXPECT_EQ(AnalyserManager::Get(), nullptr);
    wxSetAssertHandler(previous);
#if wxDEBUG_LEVEL
    ASSERT_EQ(s_asserts.size(), 1u);
    EXPECT_EQ(s_asserts[0], "Call Init() first !");
#endif
    AnalyserManager::Shutdown();  // without an instance: harmless
    // The tree stays after the manager, and a new manager keeps it.
    EXPECT_TRUE(gum::Tree::Get()->GetProperty(PathAnalyserType));
    // Init succeeds again after a Shutdown, and TearDown then has an instance to end.
    EXPECT_TRUE(AnalyserManager::Init());
}

TEST_F(AnalyserManagerTest, CreateStartsARegisteredBridgeAndReplacesTheOldOne)
{
    RegisterBridges();
    AnalyserManager* manager = AnalyserManager::Get();

    ASSERT_TRUE(manager->CreateAnalyser(analyser::kTypeLiveCapture));
    EXPECT_EQ(Get<int32_t>(PathAnalyserType), 1);
    EXPECT_EQ(log.inits, 1);
    EXPECT_TRUE(gum::Tree::Get()->GetProperty(PathSpectrumWeighting));

    // A running measurement is stopped through "Run" before its bridge goes;
    // the same kind again makes a new bridge.
    Put<bool>(PathAnalyserRun, true);
    testsupport::TestBridge* first = bridges->last;
    ASSERT_TRUE(manager->CreateAnalyser(analyser::kTypeLiveCapture));
    EXPECT_NE(manager->GetAnalyser(), nullptr);
    // The second create ends the first bridge and starts another: one shutdown, one destroyed, two
    // starts.
    EXPECT_EQ(log.shutdowns, 1);
    EXPECT_EQ(log.destroyed, 1);
    EXPECT_EQ(log.inits, 2);
    // The two entries read next must exist; later ones are allowed. The first is the Put above,
    // the second comes from the replacement.
    ASSERT_GE(log.runSeen.size(), 2u);
    EXPECT_EQ(log.runSeen[0], true);
    EXPECT_EQ(log.runSeen[1], false) << "the old bridge heard Run := false";
    (void)first;

    // Switching kind: Smaart builds its own folders (no "Weighting").
    ASSERT_TRUE(manager->CreateAnalyser(analyser::kTypeSmaart));
    EXPECT_EQ(Get<int32_t>(PathAnalyserType), 2);
    EXPECT_FALSE(gum::Tree::Get()->GetProperty(PathSpectrumWeighting));
    EXPECT_TRUE(gum::Tree::Get()->GetProperty(PathSpectrumGroupNames));

    EXPECT_TRUE(manager->FindDelay());
    EXPECT_EQ(log.findDelays, 1);

    // Shutdown ends the bridge once and resets the tree.
    AnalyserManager::Shutdown();
    // Three bridges were started, two LiveCapture and one Smaart. Their replacements ended the
    // first two and this Shutdown the third, so both counters stand at 3.
    EXPECT_EQ(log.shutdowns, 3);
    EXPECT_EQ(log.destroyed, 3);
    EXPECT_FALSE(gum::Tree::Get()->GetElement(PathSpectrum));
    // Readable after the manager is gone, because the tree belongs to the fixture.
    EXPECT_EQ(Get<int32_t>(PathAnalyserType), 0);
    ASSERT_TRUE(AnalyserManager::Init());
}

// Every way of ending without a bridge leaves the tree reset and no bridge.
TEST_F(AnalyserManagerTest, TypesWithoutABridgeEndAsNone)
{
    AnalyserManager* manager = AnalyserManager::Get();
    struct Case {
        const char* name;
        int type;
        bool registered;
        bool startOk;
    };
    // Types 0 and 3 run with bridges registered, so it is the type that fails there and not an
    // empty registry. The last case has a bridge for its type, but one told not to start.
    const Case cases[] = {
        {"type 0", 0, true, true},
        {"unknown type 3", 3, true, true},
        {"type 1 with nothing registered", 1, false, true},
        {"type 2 with nothing registered", 2, false, true},
        {"a bridge that fails to start", 2, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        log = BridgeLog{};
        // The old set goes before a new one is made: make_unique would otherwise register the
        // second while the first still exists.
        bridges.reset();
        if (c.registered) {
            RegisterBridges();
            bridges->startOk = c.startOk;
        }
        // Needed in each round, because the round before left the defaults and ExpectReset would
        // pass even if nothing were reset.
        Dirty();
        EXPECT_FALSE(manager->CreateAnalyser(c.type));
        ExpectReset();
        EXPECT_EQ(manager->GetAnalyser(), nullptr);
        // Holds as 0 and 0 where no bridge is made, and demands a matching shutdown where one was.
        EXPECT_EQ(log.inits, log.shutdowns) << "a started bridge is shut down";
        EXPECT_EQ(log.destroyed, log.inits);
        EXPECT_FALSE(manager->FindDelay());
    }
}

// No bridge has been created here, so the reset cannot depend on one being there to end.
TEST_F(AnalyserManagerTest, DestroyWithoutABridgeResetsTheValuesAndHidesThePanel)
{
    AnalyserManager* manager = AnalyserManager::Get();
    Dirty();
    manager->DestroyAnalyser();
    ExpectReset();
    EXPECT_FALSE(manager->FindDelay());
}

// The reset skips a property a neighbour made read-only and still goes on.
TEST_F(AnalyserManagerTest, ResetSkipsAPropertyItMayNotWrite)
{
    // The values go in before the write level is raised; afterwards a write of the name at GUI
    // level would be refused.
    Dirty();
    gum::Proxy internal;
    // The proxy takes the internal level itself in order to raise the name's write level to it.
    internal.SetLevel(gum::kLevelInternal);
    ASSERT_TRUE(internal.SetPropertyWriteLevel(PathAnalyserName, gum::kLevelInternal));
    AnalyserManager::Get()->DestroyAnalyser();
    // The name keeps "Rig" because it could not be written, while the address and the panel flag
    // are reset, so the refusal did not end the work early.
    EXPECT_EQ(Get<wxString>(PathAnalyserName), "Rig");
    EXPECT_EQ(Get<wxString>(PathAnalyserIpAddress), "");
    EXPECT_FALSE(Get<bool>(PathBodeAnalyserPanel));
}

}  // namespace
