/*
 * Drives a HealthMonitor through the global object tree and checks the set of health codes it
 * leaves on a device. A typical test adds a device node, writes a watched property through a
 * second proxy, and reads the codes back straight after, so the rules must have run by the time
 * the write returns. The step tables are sequences, not independent cases: each step starts from
 * the values and codes the previous one left. The tree is shared global state, which the fixture
 * sets up and shuts down around each test.
 */
#include "model/health_monitor.h"

#include "model/names.h"
#include "model/registry.h"

#include "gum/guarded.h"
#include "gum/health.h"
#include "gum/tree.h"

#include <gtest/gtest.h>

#include <set>

namespace {

using Codes = std::set<int>;

// Counts the value changes of the paths it subscribes to.
class Recorder : public gum::Proxy {
public:
    int changes = 0;
    void OnPropertyChanged(const gum::Path&) override { ++changes; }
};

class HealthMonitorTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The tree must exist before the monitor and the writer are created, and the templates
        // must be registered before a test calls AddDevice, which passes a model name to
        // CreateElement.
        gum::Init();
        model::RegisterTemplates();
        m_monitor = std::make_unique<HealthMonitor>();
        m_writer = std::make_unique<gum::Proxy>();
        m_writer->SetLevel(6);  // the communication layer's level
    }

    void TearDown() override
    {
        // Both proxies go before Shutdown, the reverse of SetUp, so neither outlives the tree it
        // works with.
        m_writer.reset();
        m_monitor.reset();
        gum::Shutdown();
    }

    // Inserts a device node and tells the proxies, as the listener does.
    gum::Path AddDevice(const char* name, const char* model = "Sorvani-K² 48")
    {
        gum::Tree* tree = gum::Tree::Get();
        const gum::ElementPtr device =
            gum::Tree::CreateElement(wxString::FromUTF8(name), wxString::FromUTF8(model));
        // EXPECT rather than ASSERT, because the fatal form only compiles in functions returning
        // void and this one returns the path.
        EXPECT_TRUE(device);
        EXPECT_TRUE(gum::Tree::InsertElement(*tree->GetElement(gum::DevicesPath), device));
        const gum::Path path = gum::DevicesPath + gum::Path(gum::Intern(name));
        // Inserting alone does not tell the proxies. The notice comes after the insertion, so the
        // node is already in place when they react.
        tree->NotifyProxies(nullptr, path, &gum::Proxy::OnElementAdded);
        return path;
    }

    // A failed ASSERT here leaves only this helper, not the calling test. The notice follows the
    // removal, so proxies are told of a path whose node is already gone.
    void RemoveDevice(const gum::Path& path)
    {
        gum::Tree* tree = gum::Tree::Get();
        ASSERT_TRUE(gum::Tree::RemoveElement(*tree->GetElement(gum::DevicesPath), path.GetLast().Text()));
        tree->NotifyProxies(nullptr, path, &gum::Proxy::OnElementRemoved);
    }

    // T is deduced from the argument, so callers pass the property's own type: 80.0f rather than
    // 80.0, and wxString(...) rather than a bare literal.
    template <class T>
    bool Write(const gum::Path& device, const gum::Path& relative, const T& value)
    {
        return gum::GuardedSet<T>(gum::Tree::Get(), m_writer->GetLevel(), m_writer.get(), device + relative,
                                  &gum::Property::SetValue, value);
    }

    // The device must still be in the tree, since the property found is dereferenced at once.
    Codes Health(const gum::Path& device)
    {
        Codes codes;
        gum::Tree::Get()->GetProperty(device + kPathAboutHealth)->GetValue(codes);
        return codes;
    }

    std::unique_ptr<HealthMonitor> m_monitor;
    std::unique_ptr<gum::Proxy> m_writer;
};

// A warning is the bare kind; a critical code is this offset plus the kind.
constexpr int kCritical = HealthCritical;

// Both limits are exclusive: 60.0 gives no code and 60.5 a warning, 75.0 is still a warning and
// 75.5 critical. The critical code replaces the warning instead of joining it, and 50.0 clears
// both.
TEST_F(HealthMonitorTest, TemperatureThresholds)
{
    const gum::Path device = AddDevice("00A1B2C3");
    const struct {
        float celsius;
        Codes codes;
    } steps[] = {
        {60.0f, {}},
        {60.5f, {HealthKindTemperature}},
        {75.0f, {HealthKindTemperature}},
        {75.5f, {kCritical + HealthKindTemperature}},
        {50.0f, {}},
    };
    for (const auto& step : steps) {
        ASSERT_TRUE(Write(device, kPathAboutTemperature, step.celsius)) << step.celsius;
        EXPECT_EQ(Health(device), step.codes) << step.celsius;
    }
}

// 2.4 is still in range and 2.39 is not; at the top, 3.55 passes and 3.6 warns. Even 0.5 gives the
// bare kind, without the critical offset.
TEST_F(HealthMonitorTest, BatteryWarnsOutsideItsRangeAndIsNeverCritical)
{
    const gum::Path device = AddDevice("00A1B2C3");
    const struct {
        float volts;
        Codes codes;
    } steps[] = {
        {2.4f, {}},
        {2.39f, {HealthKindBattery}},
        {3.55f, {}},
        {3.6f, {HealthKindBattery}},
        {0.5f, {HealthKindBattery}},
    };
    for (const auto& step : steps) {
        ASSERT_TRUE(Write(device, kPathAboutBattery, step.volts)) << step.volts;
        EXPECT_EQ(Health(device), step.codes) << step.volts;
    }
}

TEST_F(HealthMonitorTest, FirmwareVersionThresholds)
{
    const gum::Path device = AddDevice("00A1B2C3");
    const struct {
        const char* version;
        Codes codes;
    } steps[] = {
        {"2.1.9.9", {kCritical + HealthKindFirmware}},
        {"2.2.0.0", {HealthKindFirmware}},
        {"2.4.0.255", {HealthKindFirmware}},
        {"2.4.1.0", {}},
        {"2.1.9.9", {kCritical + HealthKindFirmware}},
        // A component that does not fit its byte is an unknown version, not
        // 2.2.44.0 (a plain dotted-quad reading): no firmware code at all.
        {"2.1.300.0", {}},
        {"3.0.0.0", {}},
        {"2.2.0.0", {HealthKindFirmware}},
        // An empty or unreadable text says nothing about the firmware.
        {"", {}},
    };
    for (const auto& step : steps) {
        ASSERT_TRUE(Write(device, kPathAboutVersionArm, wxString(step.version))) << step.version;
        EXPECT_EQ(Health(device), step.codes) << step.version;
    }
}

// Four properties feed one code. Current equal to primary gives none, equal to secondary or
// tertiary a warning, anything else critical. Changing the configuration also counts: with current
// at 0, moving primary from 0 to 4 turns a healthy device critical.
TEST_F(HealthMonitorTest, SyncSources)
{
    const gum::Path device = AddDevice("00A1B2C3");
    // Sources: 0 Internal, 1 AES A/B, 2 AES C/D, 3 Wordclock, 4 None.
    const struct {
        const gum::Path& property;
        int32_t source;
        Codes codes;
    } steps[] = {
        {kPathSettingsAudioSyncCurrentSrc, 4, {kCritical + HealthKindSyncSource}},  // primary Internal
        {kPathSettingsAudioSyncSourcesSecondary, 1, {kCritical + HealthKindSyncSource}},
        {kPathSettingsAudioSyncCurrentSrc, 1, {HealthKindSyncSource}},  // on the backup
        {kPathSettingsAudioSyncSourcesTertiary, 2, {HealthKindSyncSource}},
        {kPathSettingsAudioSyncCurrentSrc, 3, {kCritical + HealthKindSyncSource}},  // not configured
        {kPathSettingsAudioSyncCurrentSrc, 2, {HealthKindSyncSource}},
        {kPathSettingsAudioSyncCurrentSrc, 0, {}},  // back on the primary
        {kPathSettingsAudioSyncSourcesPrimary, 4, {kCritical + HealthKindSyncSource}},
        {kPathSettingsAudioSyncCurrentSrc, 4, {}},  // current equals primary, both "None"
    };
    for (const auto& step : steps) {
        ASSERT_TRUE(Write(device, step.property, step.source)) << step.property.ToString();
        EXPECT_EQ(Health(device), step.codes) << step.property.ToString() << " = " << step.source;
    }
}

// Each rule replaces only the code of its own kind, so cooling to 20.0 drops the temperature code
// and leaves the other two.
TEST_F(HealthMonitorTest, CodesOfSeveralKindsLiveSideBySide)
{
    const gum::Path device = AddDevice("00A1B2C3");
    ASSERT_TRUE(Write(device, kPathAboutTemperature, 80.0f));
    ASSERT_TRUE(Write(device, kPathAboutBattery, 2.0f));
    ASSERT_TRUE(Write(device, kPathAboutVersionArm, wxString("2.3.0.0")));
    // The extra parentheses keep the preprocessor from splitting the braced list at its commas.
    EXPECT_EQ(Health(device),
              (Codes{HealthKindFirmware, HealthKindBattery, kCritical + HealthKindTemperature}));
    ASSERT_TRUE(Write(device, kPathAboutTemperature, 20.0f));
    EXPECT_EQ(Health(device), (Codes{HealthKindFirmware, HealthKindBattery}));
}

// The node name alone decides, as all four nodes use the same model. A name beginning with
// "Virtual" gets no rules, so 80.0 degrees leaves its set empty.
TEST_F(HealthMonitorTest, OnlyRealDevicesGetRules)
{
    const struct {
        const char* node;
        bool watched;
    } cases[] = {
        {"Virtual device #1", false},
        {"Virtual", false},
        {"virtual device #2", true},  // the test is case-sensitive
        {"00C0FFEE", true},
    };
    for (const auto& c : cases) {
        const gum::Path device = AddDevice(c.node);
        ASSERT_TRUE(Write(device, kPathAboutTemperature, 80.0f)) << c.node;
        EXPECT_EQ(Health(device).empty(), !c.watched) << c.node;
    }
}

// Going from 61.0 to 76.0 swaps the warning for the critical code in a single change, so the count
// rises by one, not two.
TEST_F(HealthMonitorTest, AnUnchangedSetIsNotNotified)
{
    const gum::Path device = AddDevice("00A1B2C3");
    Recorder recorder;
    ASSERT_TRUE(recorder.Subscribe(device + kPathAboutHealth));
    ASSERT_TRUE(Write(device, kPathAboutTemperature, 61.0f));
    EXPECT_EQ(recorder.changes, 1);
    ASSERT_TRUE(Write(device, kPathAboutTemperature, 62.0f));  // still a warning
    ASSERT_TRUE(Write(device, kPathAboutBattery, 3.0f));       // still healthy
    EXPECT_EQ(recorder.changes, 1);
    ASSERT_TRUE(Write(device, kPathAboutTemperature, 76.0f));
    EXPECT_EQ(recorder.changes, 2);
}

TEST_F(HealthMonitorTest, RulesGoAwayWithTheDeviceAndComeBackWithIt)
{
    // Counts are compared with this starting value, so the test does not depend on how many
    // subscriptions the monitor holds without devices.
    const std::size_t base = m_monitor->SubscriptionCount();
    const gum::Path device = AddDevice("00A1B2C3");
    // Seven matches the properties written in these tests: temperature, battery, ARM version and
    // four sync sources.
    EXPECT_EQ(m_monitor->SubscriptionCount(), base + 7);
    RemoveDevice(device);
    EXPECT_EQ(m_monitor->SubscriptionCount(), base);

    // The same name gives an equal path, so the earlier variable still addresses the new node.
    AddDevice("00A1B2C3");
    EXPECT_EQ(m_monitor->SubscriptionCount(), base + 7);
    ASSERT_TRUE(Write(device, kPathAboutTemperature, 80.0f));
    EXPECT_EQ(Health(device), Codes{kCritical + HealthKindTemperature});
}

TEST_F(HealthMonitorTest, AWatchedValueThatCannotBeReadOnlyClearsItsKind)
{
    const gum::Path device = AddDevice("00A1B2C3");
    ASSERT_TRUE(Write(device, kPathAboutTemperature, 80.0f));
    ASSERT_TRUE(Write(device, kPathAboutBattery, 2.0f));
    ASSERT_TRUE(
        gum::Tree::Get()->GetElement(device + gum::Path("About"))->RemoveProperty(wxString("Temperature")));
    // With the property gone there is nothing left to write, so the rule is called directly, using
    // the limits 60 and 75 seen in TemperatureThresholds. It must remove the old critical code
    // without touching the battery's.
    const health::ranged<float, float, health::id<float>> rule(HealthKindTemperature, 60.0f, 75.0f);
    rule(m_writer.get(), device, kPathAboutTemperature);
    EXPECT_EQ(Health(device), Codes{HealthKindBattery});
}

}  // namespace
