/*
 * Checks the shared name and path constants: their texts, their identity with interned names,
 * their validity, and how they combine into longer paths. Names are compared both as text and with
 * ==, since other code recognises elements by the name itself. The last test covers constants used
 * by another translation unit during its own static initialisation.
 */
#include "model/names.h"

#include "static_user.h"

#include <gtest/gtest.h>

#include <set>

namespace {

// Table indexes start at 0 but the labels differ: inputs use letters, outputs and bands count from
// 1, categories and presets from 0. So kNameOut[7] is "Out 8" while kNamePreset[9] is "Preset 9".
TEST(NameConstants, TablesFollowTheChannelBandPresetAndCategoryNumbering)
{
    struct Case {
        const gum::PathName& name;
        const char* text;
    };
    const Case cases[] = {
        {kNameIn[0], "In A"},
        {kNameIn[2], "In C"},
        {kNameIn[3], "In D"},
        {kNameOut[0], "Out 1"},
        {kNameOut[7], "Out 8"},
        {kNameBand[0], "Band 1"},
        {kNameBand[29], "Band 30"},
        {kNameCategory[0], "Category 0"},
        {kNameCategory[9], "Category 9"},
        {kNamePreset[0], "Preset 0"},
        {kNamePreset[9], "Preset 9"},
        {kNameSelectedDevice, "$SELECTED_DEVICE"},
        {kNameXOver, "X-over"},
        {kNameRmsThreshold, "RMS Threshold"},
        {kNamePeakRelease, "Peak release"},
        {kNameDrvAlign, "Drv Align"},
        {kNameAutoIp, "Auto-IP"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.name.Text(), wxString::FromUTF8(c.text));
        // Interning the same text anywhere gives the very same name.
        EXPECT_TRUE(c.name == gum::Intern(c.text)) << c.text;
    }
}

TEST(NameConstants, EmptyAndWildcardAreTheObjectModelsOwn)
{
    EXPECT_TRUE(kNameEmptyString == gum::EmptyName());
    EXPECT_TRUE(gum::IsEmptyName(kNameEmptyString));
    EXPECT_TRUE(kNameWildcard == gum::WildcardName());
}

// Two constants with the same text would collapse into one set entry and make the set smaller than
// the list.
TEST(NameConstants, AllDistinctAndCounted)
{
    const auto names = model::AllNameConstants();
    ASSERT_EQ(names.size(), model::kNameConstantCount);
    std::set<wxString> texts;
    for (const gum::PathName* name : names)
        texts.insert(name->Text());
    EXPECT_EQ(texts.size(), names.size());
}

TEST(PathConstants, EveryConstantIsValidAndNotRecursive)
{
    const auto paths = model::AllPathConstants();
    ASSERT_EQ(paths.size(), model::kPathConstantCount);
    // The error text is streamed only when the check fails, after IsValid has had the chance to
    // fill it.
    for (const gum::Path* path : paths) {
        gum::Error err;
        EXPECT_TRUE(path->IsValid(&err)) << path->ToString() << ": " << err.GetMessage();
        EXPECT_FALSE(path->IsRecursive()) << path->ToString();
    }
}

// In the ToString form, elements are joined by slashes and the property follows a colon. A path
// without a property therefore ends in a colon, as in "Audio/Inputs/In A:".
TEST(PathConstants, ComponentsAndProperties)
{
    struct Case {
        const gum::Path& path;
        const char* text;  // ToString form
    };
    const Case cases[] = {
        {kPathWildcard, "*:*"},
        {kPathIn[0], "Audio/Inputs/In A:"},
        {kPathOut[7], "Audio/Outputs/Out 8:"},
        {kPathMixMtxOut[5], "Audio/Mix Mtx/Out 6:"},
        {kPathLocalIoInLabel[3], "Audio/Local IO/Inputs:Label In D"},
        {kPathLocalIoOutLabel[7], "Audio/Local IO/Outputs:Label Out 8"},
        {kPathGangingInGroup[1], "Audio/Ganging:In group 1"},
        {kPathGangingOutGroup[3], "Audio/Ganging:Out group 3"},
        {kPathMuteMute, "Mute:Mute"},
        {kPathPolarityReverse, "Polarity:Reverse"},
        {kPathAboutVersionArm, "About/Version:ARM"},
        {kPathSettingsAudioSyncSourcesTertiary, "Settings/Audio Sync/Sources:Tertiary"},
        {kPathSettingsNetworkP2pRxPort, "Settings/Network:P2P RX port"},
        {kPathAudioLocalIoOutputsOut78Mode, "Audio/Local IO/Outputs:Out 78 mode"},
        {kPathSettingsMeters, "Settings/Meters:"},
        {kPathLocalGangingInterDeviceFunction, "Local/Ganging:InterDevice function"},
        {kPathLocalNetworkAdapters, "Local/Network/Adapters:"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.path.ToString(), wxString::FromUTF8(c.text));

    // Channel paths are built from the name constants: the components are
    // the constants themselves.
    EXPECT_TRUE(kPathIn[2].GetLast() == kNameIn[2]);
    // Components count from 0: Audio, Outputs, Out 4.
    EXPECT_TRUE(kPathOut[3].GetComponent(1) == kNameOutputs);
    EXPECT_TRUE(kPathMuteMute.GetProperty() == kNameMute);
}

TEST(PathConstants, AppendedToADevicePathReachTheChannelProperty)
{
    const gum::Path device = gum::DevicesPath + gum::Path("C0FFEE");
    const gum::Path gain = device + kPathIn[0] + kPathGainGain;
    // Three components come from DevicesPath, one is the device, three are Audio/Inputs/In A and
    // one is the Gain element. The Gain property is kept apart and not counted. ASSERT stops here
    // on a wrong size, before the loop indexes eight components.
    ASSERT_EQ(gain.Size(), 8u);
    const char* components[] = {"Global", "Project", "Devices", "C0FFEE", "Audio", "Inputs", "In A", "Gain"};
    for (std::size_t i = 0; i < 8; ++i)
        EXPECT_EQ(gain.GetComponent(i).Text(), components[i]);
    EXPECT_TRUE(gain.GetProperty() == kNameGain);
    EXPECT_FALSE(gain.IsRecursive());
    // Recognising a mute element by identity, as the ganging does.
    const gum::Path mute = device + kPathOut[0] + kPathMuteMute;
    // GetLast returns the last element, not the property; here both are named Mute.
    EXPECT_TRUE(gum::NamesEqual(kNameMute, mute.GetLast()));
}

// C++ does not fix the order of dynamic initialisation between translation units, so constants
// used by another unit's initialiser must not rely on their own unit running first. An unready
// constant would show up as a wrong text or a failed comparison.
TEST(PathConstants, UsableFromAnotherUnitsStaticInitialiser)
{
    EXPECT_EQ(StaticallyBuiltOnlinePath().ToString(), "Global/Project/Devices/1A2B3C/About:Online");
    EXPECT_EQ(StaticallyBuiltGainPath().ToString(), "Audio/Inputs/In B/Gain:Gain");
    EXPECT_TRUE(StaticallyComparedMute());
}

}  // namespace
