/*
 * Checks MeasurementManager from outside, through the property tree. A list text goes in through
 * Update, group and measurement names go in as property writes, and the outcome is read back from
 * the folder, the analyser status and the manager's own getters. In the text a newline separates
 * groups, and within a line a carriage return separates the group's name from its measurements, so
 * "A\rM1\rM2\nB" is group A with M1 and M2, then group B with none. The fixture builds the tree,
 * the settings and the folder's properties before the manager that works on them.
 */
#include "analyser/measurementmanager.h"

#include "analyser/analyser.h"
#include "model/gui_paths.h"
#include "model/gui_settings.h"

#include "gum/guarded.h"
#include "gum/proxy.h"
#include "gum/tree.h"
#include "gum/types.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using analyser::MeasurementManager;

class MeasurementManagerTest : public ::testing::Test {
protected:
    // The folder and its four string properties exist before the manager is constructed on that
    // path. If the assertion stops SetUp early, lists stays null and TearDown still runs.
    void SetUp() override
    {
        gum::Init();
        user = std::make_unique<gum::Proxy>();
        model::BuildGuiSettings(*user);
        ASSERT_TRUE(analyser::AnalyserManager::Init());
        user->AddElement(PathSpectrum, wxS("Folder"));
        for (const gum::Path* p : {&PathSpectrumGroupNames, &PathSpectrumMeasurementNames,
                                   &PathSpectrumSelectedGroup, &PathSpectrumSelectedMeasurement})
            user->AddProperty(*p, gum::kTypeString);
        lists = std::make_unique<MeasurementManager>(PathSpectrum);
    }
    // Takes down in the reverse order of SetUp: the manager goes while the tree, the settings and
    // the proxy still exist.
    void TearDown() override
    {
        lists.reset();
        analyser::AnalyserManager::Shutdown();
        user.reset();
        gum::Shutdown();
    }

    // A failed read is reported as a test failure, so a missing property cannot pass for an
    // expected empty string.
    wxString Get(const gum::Path& path)
    {
        wxString v;
        EXPECT_TRUE(gum::GuardedGet(gum::Tree::Get(), gum::kLevelGui, path, &gum::Property::GetValue, v));
        return v;
    }
    int32_t Status()
    {
        int32_t v = -1;
        gum::GuardedGet(gum::Tree::Get(), gum::kLevelGui, PathAnalyserStatus, &gum::Property::GetValue, v);
        return v;
    }
    void Put(const gum::Path& path, const wxString& value)
    {
        gum::GuardedSet<wxString>(gum::Tree::Get(), gum::kLevelGui, user.get(), path,
                                  &gum::Property::SetValue, value);
    }

    std::unique_ptr<gum::Proxy> user;
    std::unique_ptr<MeasurementManager> lists;
};

TEST_F(MeasurementManagerTest, ChoosesTheSelection)
{
    struct Case {
        const char* name;
        const char* text;
        const char* previousGroup;
        const char* previousMeasurement;
        const char* groupNames;
        const char* group;
        const char* measurement;
        const char* measurementNames;
    };
    // In the default index case the program's name is measurement 1 of group 0. The previous group
    // A wins, "Gone" is not in it, and index 1 is applied to A's own list, giving M2. In the case
    // with a line of separators, the nameless first line is not listed, yet the match on the third
    // line must still select Sorvani-Desk and not a neighbour.
    const Case cases[] = {
        {"the first group and its first measurement", "A\rM1\rM2\nB", "", "", "A\nB", "A", "M1", "M1\nM2"},
        {"a group named like the program", "A\rM1\rM2\nB\nSorvani-Desk", "", "", "A\nB\nSorvani-Desk",
         "Sorvani-Desk", "", ""},
        {"a measurement named like the program", "A\rM1\nB\rX\rSorvani-Desk", "", "", "A\nB", "B",
         "Sorvani-Desk", "X\nSorvani-Desk"},
        {"the previous choice wins", "A\rM1\rM2\nSorvani-Desk\rS", "A", "M2", "A\nSorvani-Desk", "A", "M2",
         "M1\nM2"},
        {"previous group without its measurement: the default index",
         "Sorvani-Desk\rQ\rSorvani-Desk\nA\rM1\rM2", "A", "Gone", "Sorvani-Desk\nA", "A", "M2", "M1\nM2"},
        {"previous group without its measurement: the first", "A\rM1\rM2", "A", "Gone", "A", "A", "M1",
         "M1\nM2"},
        {"names compare exactly", "A\rM1\nsorvani-desk", "", "", "A\nsorvani-desk", "A", "M1", "M1"},
        {"runs of separators count once", "\n\r\rA\r\rM1\r\n\nB", "", "", "A\nB", "A", "M1", "M1"},
        {"a line of separators keeps its position", "\r\r\nX\nSorvani-Desk\rM", "", "", "X\nSorvani-Desk",
         "Sorvani-Desk", "M", "M"},
        {"only separators", "\r\r\n\r", "", "", "", "", "", ""},
        {"empty", "", "", "", "", "", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The previous choice as a new manager finds it in the tree.
        lists.reset();
        // The old manager has to be gone by now: a live one empties names that are missing from
        // its lists, and the case would not start from these values.
        Put(PathSpectrumSelectedGroup, c.previousGroup);
        Put(PathSpectrumSelectedMeasurement, c.previousMeasurement);
        lists = std::make_unique<MeasurementManager>(PathSpectrum);
        lists->Update(wxString::FromUTF8(c.text));
        EXPECT_EQ(Get(PathSpectrumGroupNames), c.groupNames);
        EXPECT_EQ(Get(PathSpectrumSelectedGroup), c.group);
        EXPECT_EQ(Get(PathSpectrumSelectedMeasurement), c.measurement);
        EXPECT_EQ(Get(PathSpectrumMeasurementNames), c.measurementNames);
        EXPECT_EQ(lists->SelectedGroupName(), c.group);
        EXPECT_EQ(lists->SelectedMeasurementName(), c.measurement);
    }
}

TEST_F(MeasurementManagerTest, FollowsTheUsersChoice)
{
    lists->Update("A\rM1\rM2\nB");
    // Another group: its measurements, its first measurement, "Ready".
    Put(PathSpectrumSelectedGroup, "B");
    // B has no measurements, so its list and selection are empty and the status falls back from
    // ready to connected.
    EXPECT_EQ(Get(PathSpectrumMeasurementNames), "");
    EXPECT_EQ(Get(PathSpectrumSelectedMeasurement), "");
    EXPECT_EQ(Status(), analyser::kStatusConnected);
    Put(PathSpectrumSelectedGroup, "A");
    EXPECT_EQ(Get(PathSpectrumMeasurementNames), "M1\nM2");
    EXPECT_EQ(Get(PathSpectrumSelectedMeasurement), "M1");
    EXPECT_EQ(Status(), analyser::kStatusReady);
    Put(PathSpectrumSelectedMeasurement, "M2");
    EXPECT_EQ(lists->SelectedMeasurementName(), "M2");
    EXPECT_EQ(Status(), analyser::kStatusReady);

    // The same text again keeps the user's choice.
    lists->Update("A\rM1\rM2\nB");
    EXPECT_EQ(Get(PathSpectrumSelectedMeasurement), "M2");

    // Names that are not in the lists are emptied.
    Put(PathSpectrumSelectedMeasurement, "Nope");
    EXPECT_EQ(Get(PathSpectrumSelectedMeasurement), "");
    EXPECT_EQ(Status(), analyser::kStatusConnected);
    Put(PathSpectrumSelectedGroup, "Nope");
    // Clearing the group takes the measurement and the measurement list with it, so no measurement
    // stays selected without a group.
    EXPECT_EQ(Get(PathSpectrumSelectedGroup), "");
    EXPECT_EQ(Get(PathSpectrumSelectedMeasurement), "");
    EXPECT_EQ(Get(PathSpectrumMeasurementNames), "");
    EXPECT_EQ(Status(), analyser::kStatusConnected);
    EXPECT_FALSE(lists->HasSelection());
}

}  // namespace
