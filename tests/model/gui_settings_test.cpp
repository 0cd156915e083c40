/*
 * Checks the fixed paths of the GUI settings and the tree items that model::BuildGuiSettings
 * creates for them. The fixture starts gum, builds the settings through one proxy and gives the
 * tests a second one at guest level. Settings are written through the guarded setter, and a
 * Listener records the notifications this sets off. The tree and the proxies are made anew for
 * each fixture test, so a changed setting does not reach the next one.
 */
#include "model/gui_paths.h"
#include "model/gui_settings.h"

#include "static_user.h"

#include "gum/guarded.h"
#include "gum/proxy.h"
#include "gum/tree.h"
#include "gum/types.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace {

TEST(GuiPaths, TableOfElementPathsAndProperties)
{
    // Holds a reference and not a copy, because the loop compares the path's address with the
    // entry in AllGuiPaths.
    struct Row {
        const gum::Path& path;
        const char* element;
        const char* property;
    };
    // The rows stand in the order of AllGuiPaths, which is checked by index, so a new path has to
    // go in at the same place in both.
    const Row rows[] = {
        {PathSelectedDevice, "/Global/Project/Devices/$SELECTED_DEVICE", ""},
        {PathDeviceOnline, "/Global/Project/Devices/$SELECTED_DEVICE/About", "Online"},
        {PathDeviceVirtual, "/Global/Project/Devices/$SELECTED_DEVICE/About", "Virtual device"},
        {PathDeviceSampleRate, "/Global/Project/Devices/$SELECTED_DEVICE/Settings/Audio Sync", "Sample rate"},
        {PathClipboard, "/Local/Clipboard", ""},
        {PathGuiMode, "/Local/GUI", "Mode"},
        {PathGuiCurrentFunction, "/Local/GUI", "Current function"},
        {PathBodeMagnitudeLock, "/Local/GUI/Bode", "Magnitude lock"},
        {PathBodeFrequencyLock, "/Local/GUI/Bode", "Frequency lock"},
        {PathBodeQLock, "/Local/GUI/Bode", "Q lock"},
        {PathBodeBandwidthMode, "/Local/GUI/Bode", "Bandwidth mode"},
        {PathBodeViewPanel, "/Local/GUI/Bode", "View panel"},
        {PathBodeViewGroupsPanel, "/Local/GUI/Bode", "View groups panel"},
        {PathBodeAnalyserPanel, "/Local/GUI/Bode", "Analyser panel"},
        {PathBodeIn, "/Local/GUI/Bode/In", ""},
        {PathBodeXover, "/Local/GUI/Bode/X-over", ""},
        {PathBodeOut, "/Local/GUI/Bode/Out", ""},
        {PathAnalyser, "/Local/GUI/Analyser", ""},
        {PathAnalyserType, "/Local/GUI/Analyser", "Type"},
        {PathAnalyserName, "/Local/GUI/Analyser", "Name"},
        {PathAnalyserVersion, "/Local/GUI/Analyser", "Version"},
        {PathAnalyserIpAddress, "/Local/GUI/Analyser", "IP address"},
        {PathAnalyserStatus, "/Local/GUI/Analyser", "Status"},
        {PathAnalyserSampleRate, "/Local/GUI/Analyser", "Sample rate"},
        {PathAnalyserMode, "/Local/GUI/Analyser", "Mode"},
        {PathAnalyserRun, "/Local/GUI/Analyser", "Run"},
        {PathAnalyserFreeze, "/Local/GUI/Analyser", "Freeze"},
        {PathSpectrum, "/Local/GUI/Analyser/Spectrum", ""},
        {PathSpectrumScaleTop, "/Local/GUI/Analyser/Spectrum", "Scale Top"},
        {PathSpectrumAveraging, "/Local/GUI/Analyser/Spectrum", "Avergaging"},
        {PathSpectrumWeighting, "/Local/GUI/Analyser/Spectrum", "Weighting"},
        {PathSpectrumPointsPerOctave, "/Local/GUI/Analyser/Spectrum", "Points per octave"},
        {PathSpectrumFrequency, "/Local/GUI/Analyser/Spectrum", "Frequency"},
        {PathSpectrumMagnitude, "/Local/GUI/Analyser/Spectrum", "Magnitude"},
        {PathSpectrumGroupNames, "/Local/GUI/Analyser/Spectrum", "Group names"},
        {PathSpectrumMeasurementNames, "/Local/GUI/Analyser/Spectrum", "Measurement names"},
        {PathSpectrumSelectedGroup, "/Local/GUI/Analyser/Spectrum", "Selected group"},
        {PathSpectrumSelectedMeasurement, "/Local/GUI/Analyser/Spectrum", "Selected measurement"},
        {PathTransfer, "/Local/GUI/Analyser/Transfer Funct", ""},
        {PathTransferScaleRef, "/Local/GUI/Analyser/Transfer Funct", "Scale Ref"},
        {PathTransferInvert, "/Local/GUI/Analyser/Transfer Funct", "Invert"},
        {PathTransferFftSize, "/Local/GUI/Analyser/Transfer Funct", "FFT size"},
        {PathTransferFftWindow, "/Local/GUI/Analyser/Transfer Funct", "FFT window"},
        {PathTransferAveraging, "/Local/GUI/Analyser/Transfer Funct", "Avergaging"},
        {PathTransferSmoothing, "/Local/GUI/Analyser/Transfer Funct", "Smoothing"},
        {PathTransferDelay, "/Local/GUI/Analyser/Transfer Funct", "Delay"},
        {PathTransferAutoDelay, "/Local/GUI/Analyser/Transfer Funct", "Auto Delay"},
        {PathTransferFrequency, "/Local/GUI/Analyser/Transfer Funct", "Frequency"},
        {PathTransferMagnitude, "/Local/GUI/Analyser/Transfer Funct", "Magnitude"},
        {PathTransferPhase, "/Local/GUI/Analyser/Transfer Funct", "Phase"},
        {PathTransferGroupDelay, "/Local/GUI/Analyser/Transfer Funct", "Group delay"},
        {PathTransferCoherence, "/Local/GUI/Analyser/Transfer Funct", "Coherence"},
        {PathTransferCoherenceThreshold, "/Local/GUI/Analyser/Transfer Funct", "Coherence Threshold"},
        {PathTransferGroupNames, "/Local/GUI/Analyser/Transfer Funct", "Group names"},
        {PathTransferMeasurementNames, "/Local/GUI/Analyser/Transfer Funct", "Measurement names"},
        {PathTransferSelectedGroup, "/Local/GUI/Analyser/Transfer Funct", "Selected group"},
        {PathTransferSelectedMeasurement, "/Local/GUI/Analyser/Transfer Funct", "Selected measurement"},
        {PathGuiTriggers, "/Local/GUI/Triggers", ""},
        {PathTriggerRefreshGanging, "/Local/GUI/Triggers", "Refresh ganging panel"},
    };
    const std::vector<const gum::Path*> all = model::AllGuiPaths();
    // Both sizes are asserted before the loop, which indexes the two lists up to kGuiPathCount.
    ASSERT_EQ(std::size(rows), model::kGuiPathCount);
    ASSERT_EQ(all.size(), model::kGuiPathCount);
    for (std::size_t i = 0; i < model::kGuiPathCount; ++i) {
        const Row& row = rows[i];
        SCOPED_TRACE(testing::Message() << "#" << i << " " << row.element << ":" << row.property);
        const gum::Path expected(wxString::FromUTF8(row.element), wxString::FromUTF8(row.property));
        EXPECT_TRUE(row.path == expected) << row.path.ToString();
        // The address has to match, not just the contents: the list points at the global constants
        // themselves.
        EXPECT_EQ(all[i], &row.path) << "table order";
        EXPECT_FALSE(row.path.IsRecursive());
    }
}

TEST(GuiPaths, UsableByAnotherUnitsStaticInitialiser)
{
    // The copy is made during another unit's static initialisation, and the language fixes no
    // order for that between units. A constant that was not ready at that moment would leave a bad
    // copy, even if the original looks right by now.
    const gum::Path& copied = StaticallyCopiedCurrentFunctionPath();
    EXPECT_TRUE(copied == PathGuiCurrentFunction);
    EXPECT_EQ(copied.ToString(), "Local/GUI:Current function");
}

// Provides a tree with the GUI settings in it. The two proxies act as separate clients: builder
// creates the items, and guest reads and writes them with fewer rights.
class GuiSettingsTest : public ::testing::Test {
protected:
    // Hears value changes of everything under /Local/GUI.
    struct Listener : gum::Proxy {
        // Two subscriptions are needed: the recursive one takes the elements below /Local/GUI, the
        // other the properties of /Local/GUI itself, such as Current function. Both callbacks
        // capture this, so a Listener must stay where it was created.
        Listener()
        {
            Subscribe(gum::Path(wxS("/Local/GUI/*"), wxS("*"), true),
                      {[this](const gum::Path& p) { heard.push_back(p); }, {}});
            Subscribe(gum::Path(wxS("/Local/GUI"), wxS("*")),
                      {[this](const gum::Path& p) { heard.push_back(p); }, {}});
        }
        std::vector<gum::Path> heard;
    };

    void SetUp() override
    {
        // Init comes first because the proxies work on the tree it sets up.
        gum::Init();
        builder = std::make_unique<gum::Proxy>();  // level 5, as the main frame's
        model::BuildGuiSettings(*builder);
        guest = std::make_unique<gum::Proxy>();
        // Lowered from the level a new proxy has, so that a setting closed to guests makes a test
        // fail.
        guest->SetLevel(gum::kLevelGuest);
    }
    void TearDown() override
    {
        // The proxies go first, while the tree they work on still exists.
        guest.reset();
        builder.reset();
        gum::Shutdown();
    }

    // Goes straight to the tree, without a proxy's level, so a test can look at the type, the
    // levels and the default of a property.
    gum::PropertyPtr Property(const gum::Path& path) { return gum::Tree::Get()->GetProperty(path); }
    static gum::Path At(const gum::Path& element, const char* property)
    {
        return element.WithProperty(gum::Intern(property));
    }

    std::unique_ptr<gum::Proxy> builder;
    std::unique_ptr<gum::Proxy> guest;
};

TEST_F(GuiSettingsTest, DefaultsTable)
{
    // Tells the checking loop which type id to expect and which getter to use; kEnum and kInt8 are
    // both read as int32_t.
    enum Kind { kBool, kEnum, kInt8 };
    struct Row {
        // Stored by value, since many rows are made from the temporary path that At returns.
        gum::Path path;
        Kind kind;
        int value;  // bool 0/1, enumeration index or integer
        const char* description;
        std::vector<const char*> choices;
    };
    const std::vector<const char*> inOutRange = {"-6 to +6dB", "-18 to +18dB", "-36 to +18dB"};
    const std::vector<const char*> xoverRange = {"-12 to +6dB", "-24 to +6dB", "-48 to +6dB",
                                                 "-120 to +10dB"};
    // The order counts, because the setting holds an index: the delay graphs start at 0, which is
    // "-5 to 30ms".
    const std::vector<const char*> delayRange = {"-5 to 30ms", "0 to 100ms", "0 to 500ms"};
    std::vector<Row> rows = {
        {PathGuiMode, kEnum, 0, "Live/design mode", {"Live", "Design"}},
        {PathGuiCurrentFunction, kInt8, 8, "Currently selected function", {}},
        {model::GuiExpertPath(), kBool, 0, "Enable/disable the expert mode", {}},
        {PathBodeMagnitudeLock, kBool, 0, "Prevent magnitude modification", {}},
        {PathBodeFrequencyLock, kBool, 0, "Prevent frequency modification", {}},
        {PathBodeQLock, kBool, 0, "Prevent Q factor modification", {}},
        {PathBodeBandwidthMode, kBool, 0, "Bandwidth mode", {}},
        {PathBodeViewPanel, kBool, 0, "Show/hide view panel", {}},
        {PathBodeViewGroupsPanel, kBool, 0, "Show/hide view groups panel", {}},
        {PathBodeAnalyserPanel, kBool, 0, "Show/hide RTA panel", {}},
    };
    // The three graph groups get the same eight settings; this holds what differs between them,
    // the text for Gain and the list of magnitude ranges. The references stay valid because the
    // lists live until the end of the test.
    struct Group {
        const gum::Path& element;
        const char* gainText;
        const std::vector<const char*>& range;
    };
    for (const Group& g : {Group{PathBodeIn, "Translate plot with input gain", inOutRange},
                           Group{PathBodeXover, "Translate plot with output gain", xoverRange},
                           Group{PathBodeOut, "Translate plot with output gain", inOutRange}}) {
        rows.push_back({At(g.element, "Magnitude"), kBool, 1, "Show/hide the magnitude curve", {}});
        rows.push_back({At(g.element, "Magnitude range"), kEnum, 2, "Magnitude curve range", g.range});
        rows.push_back({At(g.element, "Phase"), kBool, 0, "Show/hide the phase curve", {}});
        rows.push_back({At(g.element, "Phase unwrapped"), kBool, 1, "Show unwrapped phase", {}});
        rows.push_back({At(g.element, "Group delay"), kBool, 0, "Show/hide the group delay curve", {}});
        rows.push_back({At(g.element, "Group delay range"), kEnum, 0, "Group delay curve range", delayRange});
        rows.push_back({At(g.element, "Group delay expand"),
                        kBool,
                        1,
                        "Use non-linear y-scale which expands group delay in high frequencies",
                        {}});
        rows.push_back({At(g.element, "Gain"), kBool, 0, g.gainText, {}});
    }
    // These two settings belong to one group each and bring the table to 10 + 3 * 8 + 2 = 36 rows.
    rows.push_back({At(PathBodeIn, "GEQ"), kBool, 1, "Show/hide GEQ curve", {}});
    rows.push_back({At(PathBodeOut, "X-over"), kBool, 1, "Show/hide X-over curve", {}});

    for (const Row& row : rows) {
        SCOPED_TRACE(row.path.ToString().utf8_string());
        const gum::PropertyPtr p = Property(row.path);
        ASSERT_TRUE(p);
        // Read and write level 0 opens the setting to the guest proxy, which is why the
        // description and the choices are fetched through it.
        EXPECT_EQ(p->GetReadLevel(), 0u);
        EXPECT_EQ(p->GetWriteLevel(), 0u);
        wxString description;
        ASSERT_TRUE(guest->GetPropertyDescription(row.path, description));
        EXPECT_EQ(description, row.description);
        switch (row.kind) {
        case kBool: {
            EXPECT_EQ(p->GetTypeId(), gum::kTypeBool);
            // Both start as the opposite of the expected value, so a getter that reports success
            // without writing its result is caught. For a row with value 1 they begin as false and
            // have to become true.
            bool value = !row.value, def = !row.value;
            EXPECT_TRUE(p->GetValue(value));
            EXPECT_TRUE(p->GetDefault(def));
            EXPECT_EQ(value, row.value != 0);
            EXPECT_EQ(def, row.value != 0);
            break;
        }
        case kEnum:
        case kInt8: {
            EXPECT_EQ(p->GetTypeId(), row.kind == kEnum ? gum::kTypeEnum : gum::kTypeInt8);
            // No row expects -1, so a variable that was left untouched shows up.
            int32_t value = -1, def = -1;
            EXPECT_TRUE(p->GetValue(value));
            EXPECT_TRUE(p->GetDefault(def));
            EXPECT_EQ(value, row.value);
            EXPECT_EQ(def, row.value);
            wxArrayString choices;
            // A plain integer has no choices to compare. For an enumeration the number of choices
            // is asserted first, because the loop uses it to index row.choices.
            if (row.kind == kEnum) {
                ASSERT_TRUE(guest->GetPropertyChoices(row.path, choices));
                ASSERT_EQ(choices.size(), row.choices.size());
                for (std::size_t i = 0; i < choices.size(); ++i)
                    EXPECT_EQ(choices[i], row.choices[i]);
            }
            break;
        }
        }
    }
    // Each graph group holds exactly its rows, in the order of the table.
    const std::vector<std::vector<const char*>> order = {
        {"Magnitude", "Magnitude range", "Phase", "Phase unwrapped", "Group delay", "Group delay range",
         "Group delay expand", "Gain", "GEQ"},
        {"Magnitude", "Magnitude range", "Phase", "Phase unwrapped", "Group delay", "Group delay range",
         "Group delay expand", "Gain"},
        {"Magnitude", "Magnitude range", "Phase", "Phase unwrapped", "Group delay", "Group delay range",
         "Group delay expand", "Gain", "X-over"},
    };
    // Parallel to order above: an index has to mean the same group in both.
    const gum::Path* groups[] = {&PathBodeIn, &PathBodeXover, &PathBodeOut};
    for (int g = 0; g < 3; ++g) {
        wxArrayString names;
        // The wildcard asks for the names of all properties in the group. This also finds extra
        // properties, which the row table cannot notice because it looks up just the names it
        // knows.
        ASSERT_TRUE(guest->GetPropertyNames(groups[g]->WithProperty(gum::WildcardName()), names));
        ASSERT_EQ(names.size(), order[g].size()) << groups[g]->ToString();
        for (std::size_t i = 0; i < names.size(); ++i)
            EXPECT_EQ(names[i], order[g][i]);
        const gum::ElementPtr e = gum::Tree::Get()->GetElement(*groups[g]);
        ASSERT_TRUE(e);
        EXPECT_EQ(e->GetExType(), wxString());
        EXPECT_EQ(e->GetReadLevel(), 0u);
        EXPECT_EQ(e->GetWriteLevel(), 0u);
    }
}

TEST_F(GuiSettingsTest, GeqAndXoverOnlyInTheirGroups)
{
    EXPECT_TRUE(guest->PropertyExists(At(PathBodeIn, "GEQ")));
    EXPECT_FALSE(guest->PropertyExists(At(PathBodeIn, "X-over")));
    EXPECT_FALSE(guest->PropertyExists(At(PathBodeXover, "GEQ")));
    // Despite its name the X-over group has no X-over switch; the one for that curve sits in the
    // Out group.
    EXPECT_FALSE(guest->PropertyExists(At(PathBodeXover, "X-over")));
    EXPECT_TRUE(guest->PropertyExists(At(PathBodeOut, "X-over")));
    EXPECT_FALSE(guest->PropertyExists(At(PathBodeOut, "GEQ")));
}

TEST_F(GuiSettingsTest, MagnitudeRangeIndexTwoMeansAnotherRangeInXover)
{
    struct Case {
        const gum::Path& group;
        const char* text;
    };
    for (const Case& c : {Case{PathBodeIn, "-36 to +18dB"}, Case{PathBodeOut, "-36 to +18dB"},
                          Case{PathBodeXover, "-48 to +6dB"}}) {
        wxString text;
        // Reading as wxString gives the text of the chosen entry instead of its index. The index
        // is 2 in the three groups, but X-over has its own list, so copying an index from one
        // group to another can change its meaning.
        ASSERT_TRUE(gum::GuardedGet<wxString>(gum::Tree::Get(), 0, At(c.group, "Magnitude range"),
                                              &gum::Property::GetValue, text));
        EXPECT_EQ(text, c.text) << c.group.ToString();
    }
}

TEST_F(GuiSettingsTest, CurrentFunctionClampsAndIgnoresItsOwnValue)
{
    Listener listener;
    gum::Tree* tree = gum::Tree::Get();
    // Expected outcome of one write: the setter's result, the error code, the value kept and the
    // number of notifications.
    struct Case {
        int32_t written;
        bool ok;
        int code;
        int32_t stored;
        std::size_t notified;
    };
    // The rows build on one another, so their order matters. Writing 30 stores 22, which makes the
    // second row a write of the current value. A clamped write returns true and still sets 407,
    // while an unchanged one returns false with 405, so a caller has to read result and code
    // together.
    const Case cases[] = {
        {30, true, 407, 22, 1},   // above the last page: the last page, reported as clamped
        {22, false, 405, 22, 0},  // its own value: unchanged, nobody told
        {-4, true, 407, 0, 1},    // below the first page
        {8, true, 0, 8, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.written);
        // Without this the notifications of earlier rows would be added to the count.
        listener.heard.clear();
        gum::Error err;
        EXPECT_EQ(gum::GuardedSet<int32_t>(tree, 0, guest.get(), PathGuiCurrentFunction,
                                           &gum::Property::SetValue, c.written, &err),
                  c.ok);
        EXPECT_EQ(err.GetCode(), c.code);
        int32_t stored = -1;
        ASSERT_TRUE(
            gum::GuardedGet<int32_t>(tree, 0, PathGuiCurrentFunction, &gum::Property::GetValue, stored));
        EXPECT_EQ(stored, c.stored);
        // Checked right after the write, so the notification has to arrive before the setter
        // returns. One is expected despite the two subscriptions, because Current function lies on
        // /Local/GUI itself and matches just the second.
        EXPECT_EQ(listener.heard.size(), c.notified);
    }
}

TEST_F(GuiSettingsTest, BuildingAgainKeepsTheItemsAndRestoresTheDefaults)
{
    gum::Tree* tree = gum::Tree::Get();
    // The lock and the current function are moved away from their defaults, false and 8, so that
    // the second build has something to restore.
    ASSERT_TRUE(gum::GuardedSet<bool>(tree, 0, guest.get(), PathBodeQLock, &gum::Property::SetValue, true));
    ASSERT_TRUE(
        gum::GuardedSet<int32_t>(tree, 0, guest.get(), PathGuiCurrentFunction, &gum::Property::SetValue, 3));
    // Taken before the second build, which would raise the number if it added items again.
    const int32_t before = gum::CountPropertiesOf(*tree->GetElement(PathGuiMode.ElementPath()), true);
    model::BuildGuiSettings(*builder);
    EXPECT_EQ(gum::CountPropertiesOf(*tree->GetElement(PathGuiMode.ElementPath()), true), before);
    // The start values differ from those expected below, so a read that leaves them alone fails.
    bool lock = true;
    int32_t function = -1;
    ASSERT_TRUE(gum::GuardedGet<bool>(tree, 0, PathBodeQLock, &gum::Property::GetValue, lock));
    ASSERT_TRUE(
        gum::GuardedGet<int32_t>(tree, 0, PathGuiCurrentFunction, &gum::Property::GetValue, function));
    EXPECT_FALSE(lock);
    EXPECT_EQ(function, 8);
    wxArrayString choices;
    ASSERT_TRUE(guest->GetPropertyChoices(PathGuiMode, choices));
    EXPECT_EQ(choices.size(), 2u) << "choices are not added twice";
}

TEST_F(GuiSettingsTest, SelectedDevicePathsFollowTheVariable)
{
    gum::Tree* tree = gum::Tree::Get();
    // The test inserts no device 1A or 2B: resolving puts the variable's value into the path and
    // does not need the device to exist.
    tree->SetVariable(gum::Intern("$SELECTED_DEVICE"), gum::Intern("1A"));
    EXPECT_EQ(PathDeviceOnline.Resolved().ToString(), "Global/Project/Devices/1A/About:Online");
    tree->SetVariable(gum::Intern("$SELECTED_DEVICE"), gum::Intern("2B"));
    // The same constant now leads to another device, so a resolved path that was stored earlier
    // would be out of date.
    EXPECT_EQ(PathDeviceOnline.Resolved().ToString(), "Global/Project/Devices/2B/About:Online");
    // Resolved gives a new path; the constant itself still holds the variable.
    EXPECT_EQ(PathDeviceOnline.ToString(), "Global/Project/Devices/$SELECTED_DEVICE/About:Online");
}

}  // namespace
