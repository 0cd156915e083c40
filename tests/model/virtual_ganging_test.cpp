/*
 * Checks how VirtualDeviceGanging copies a change on one channel to the others of its group. The
 * fixture starts the library and creates the ganging object and a plain proxy that plays the pane.
 * A test adds a device, writes group masks in which bit i stands for channel i, sets one property
 * as the pane and reads the other channels. The reads follow the write directly, so the copies
 * must be made before the write returns.
 */
#include "model/virtual_ganging.h"

#include "model/names.h"
#include "model/registry.h"

#include "gum/guarded.h"
#include "gum/tree.h"

#include <gtest/gtest.h>

namespace {

// Counts value changes of the paths it subscribes to.
class Recorder : public gum::Proxy {
public:
    // Counts notifications, not distinct paths, so repeated changes of one path add up.
    int changes = 0;
    void OnPropertyChanged(const gum::Path&) override { ++changes; }
};

class VirtualGangingTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The library must be started first, and the templates registered before a test adds a
        // device by its model name.
        gum::Init();
        model::RegisterTemplates();
        m_ganging = std::make_unique<VirtualDeviceGanging>();
        m_pane = std::make_unique<gum::Proxy>();  // level 5, like a pane
    }

    void TearDown() override
    {
        // Both objects work on the tree, so they are destroyed before the library shuts down.
        m_pane.reset();
        m_ganging.reset();
        gum::Shutdown();
    }

    // The model names contain non-ASCII characters, hence FromUTF8. EXPECT is used because gtest's
    // ASSERT macros need a function that returns void.
    gum::Path AddDevice(const char* name, const char* model = "Sorvani-K² 48")
    {
        const gum::Path path = gum::DevicesPath + gum::Path(gum::Intern(name));
        EXPECT_TRUE(m_pane->AddElement(path, wxString::FromUTF8(model)));
        return path;
    }

    void SetMask(const gum::Path& device, const gum::Path& mask, int32_t bits)
    {
        gum::GuardedSet<int32_t>(gum::Tree::Get(), 5, m_pane.get(), device + mask, &gum::Property::SetValue,
                                 bits);
    }

    // Writes a float as the pane does (the pane is the originator).
    void SetFloat(const gum::Path& path, float value)
    {
        // A failed ASSERT leaves only this helper; the calling test goes on.
        ASSERT_TRUE(
            gum::GuardedSet<float>(gum::Tree::Get(), 5, m_pane.get(), path, &gum::Property::SetValue, value))
            << path.ToString();
    }

    float GetFloat(const gum::Path& path)
    {
        // No test writes or expects -1000, so a read that leaves it unchanged cannot pass for a
        // ganged value or for the untouched 0.
        float value = -1000;
        EXPECT_TRUE(gum::Tree::Get()->GetProperty(path)->GetValue(value)) << path.ToString();
        return value;
    }

    std::unique_ptr<VirtualDeviceGanging> m_ganging;
    std::unique_ptr<gum::Proxy> m_pane;
};

gum::Path InGain(const gum::Path& device, int i)
{
    return device + kPathIn[i] + kPathGainGain;
}
gum::Path OutGain(const gum::Path& device, int j)
{
    return device + kPathOut[j] + kPathGainGain;
}

// Which channels carry the value after one change, for a table of masks.
TEST_F(VirtualGangingTest, ChangesFollowTheFirstGroupThatHoldsTheChannel)
{
    struct Case {
        const char* model;
        // Group and mask pairs: 0x5 holds channels 0 and 2, 0x81 holds 0 and 7, 0xF0 holds 4 to 7,
        // and -1 sets all bits.
        std::vector<std::pair<const gum::Path*, int32_t>> masks;
        bool input;
        int changed;
        std::vector<int> ganged;  // channels that end up with the value
    };
    // With 0x3 in the first group and 0x5 in the second, channel 0 is in both and the first one
    // decides: the value goes to channel 1, not 2. Channel 2 is only in the second group, so its
    // change goes to channel 0. That copy does not travel on to channel 1 through the first group.
    const Case cases[] = {
        {"Sorvani-K² 48", {{&kPathGangingInGroup[0], 0x3}}, true, 0, {0, 1}},
        {"Sorvani-K² 48", {{&kPathGangingInGroup[0], 0x3}}, true, 2, {2}},
        {"Sorvani-K² 48", {{&kPathGangingInGroup[0], 0x3}, {&kPathGangingInGroup[1], 0x5}}, true, 0, {0, 1}},
        {"Sorvani-K² 48", {{&kPathGangingInGroup[0], 0x3}, {&kPathGangingInGroup[1], 0x5}}, true, 2, {0, 2}},
        {"Sorvani-K² 48", {{&kPathGangingOutGroup[1], 0xF0}}, false, 4, {4, 5, 6, 7}},
        {"Sorvani-K² 48", {{&kPathGangingOutGroup[3], 0x81}}, false, 7, {0, 7}},
        // The 2 x 6 model reads one input group and three output groups,
        // and looks at two inputs and six outputs only.
        {"Sorvani-K² 26", {{&kPathGangingInGroup[1], 0x3}}, true, 0, {0}},
        {"Sorvani-K² 26", {{&kPathGangingOutGroup[3], 0x3}}, false, 0, {0}},
        {"Sorvani-K² 26", {{&kPathGangingOutGroup[2], -1}}, false, 5, {0, 1, 2, 3, 4, 5}},
        // The 4 x 4 models read two output groups.
        {"Sorvani-T³ 10", {{&kPathGangingOutGroup[2], 0xF}}, false, 0, {0}},
        {"Pellan W44", {{&kPathGangingOutGroup[1], 0xF}}, false, 3, {0, 1, 2, 3}},
    };
    // Devices of earlier rows stay in the tree, so each row needs a name of its own. The number
    // comes after the "Virtual device" text that the ganging looks for.
    int n = 0;
    for (const Case& c : cases) {
        const std::string name = "Virtual device #" + std::to_string(++n);
        const gum::Path device = AddDevice(name.c_str(), c.model);
        for (const auto& [mask, bits] : c.masks)
            SetMask(device, *mask, bits);
        const int channels = c.input ? (std::string(c.model) == "Sorvani-K² 26" ? 2 : 4)
                                     : (std::string(c.model) == "Sorvani-K² 26"   ? 6
                                        : std::string(c.model) == "Sorvani-K² 48" ? 8
                                                                                  : 4);
        SetFloat(c.input ? InGain(device, c.changed) : OutGain(device, c.changed), -6.0f);
        for (int ch = 0; ch < channels; ++ch) {
            // Each channel is checked both ways: those listed must carry the value, the others
            // must not, which also catches copies that go too far.
            const bool expected = std::find(c.ganged.begin(), c.ganged.end(), ch) != c.ganged.end();
            const float value = GetFloat(c.input ? InGain(device, ch) : OutGain(device, ch));
            EXPECT_EQ(value == -6.0f, expected) << name << " " << c.model << " channel " << ch;
        }
    }
}

TEST_F(VirtualGangingTest, AnyPropertyBelowTheChannelIsGangedButMute)
{
    const gum::Path device = AddDevice("Virtual device #1");
    SetMask(device, kPathGangingOutGroup[0], 0x3);
    // Relative to the channel, so that the same path serves each output. It lies two elements
    // deep, which shows that ganging is not limited to the channel's direct children.
    const gum::Path band = gum::Path("PEQ/Band 3", "Gain");
    SetFloat(device + kPathOut[0] + band, 4.5f);
    EXPECT_EQ(GetFloat(device + kPathOut[1] + band), 4.5f);
    EXPECT_EQ(GetFloat(device + kPathOut[2] + band), 0.0f);

    auto setBool = [&](const gum::Path& path, bool value) {
        ASSERT_TRUE(
            gum::GuardedSet<bool>(gum::Tree::Get(), 5, m_pane.get(), path, &gum::Property::SetValue, value));
    };
    auto getBool = [&](const gum::Path& path) {
        bool value = false;
        gum::Tree::Get()->GetProperty(path)->GetValue(value);
        return value;
    };
    // Mute and polarity use the same device and mask. The polarity copy shows that the group is
    // active, so the missing mute copy is an exception and not a group that does nothing.
    setBool(device + kPathOut[0] + kPathMuteMute, true);
    EXPECT_FALSE(getBool(device + kPathOut[1] + kPathMuteMute));
    setBool(device + kPathOut[0] + kPathPolarityReverse, true);
    EXPECT_TRUE(getBool(device + kPathOut[1] + kPathPolarityReverse));
}

// The model and the full mask are the same as for a ganged device; only the name differs. A
// lower-case "virtual device" does not count either, so the match is case-sensitive.
TEST_F(VirtualGangingTest, RealDevicesAndOtherBranchesAreLeftAlone)
{
    const gum::Path real = AddDevice("00A1B2C3");
    SetMask(real, kPathGangingInGroup[0], 0xF);
    SetFloat(InGain(real, 0), 3.0f);
    EXPECT_EQ(GetFloat(InGain(real, 1)), 0.0f);

    const gum::Path lower = AddDevice("virtual device");
    SetMask(lower, kPathGangingInGroup[0], 0xF);
    SetFloat(InGain(lower, 0), 3.0f);
    EXPECT_EQ(GetFloat(InGain(lower, 1)), 0.0f);

    // A removed virtual device takes its subscriptions with it.
    const std::size_t before = m_ganging->SubscriptionCount();
    const gum::Path gone = AddDevice("Virtual device #9");
    EXPECT_EQ(m_ganging->SubscriptionCount(), before + 2);
    ASSERT_TRUE(m_pane->RemoveElement(gone));
    EXPECT_EQ(m_ganging->SubscriptionCount(), before);
}

TEST_F(VirtualGangingTest, EachChangeMakesExactlyOnePass)
{
    const gum::Path device = AddDevice("Virtual device #1");
    SetMask(device, kPathGangingInGroup[0], 0xF);
    // Subscribed only after the mask is written, and to the gains alone, so the count covers just
    // the one change below. As a local it is destroyed before TearDown shuts the library down.
    Recorder recorder;
    for (int i = 0; i < 4; ++i)
        ASSERT_TRUE(recorder.Subscribe(InGain(device, i)));
    // The final values alone would not reveal a second pass, since writing -3 again leaves the
    // gains the same; the count is there for that.
    SetFloat(InGain(device, 2), -3.0f);
    // The change itself and one copy to each of the three other channels.
    EXPECT_EQ(recorder.changes, 4);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(GetFloat(InGain(device, i)), -3.0f);
}

TEST_F(VirtualGangingTest, ChannelNamesOutsideTheTableAreIgnored)
{
    const gum::Path device = AddDevice("Virtual device #1");
    // With every bit set, the mask cannot hide a wrong index: whatever bit a channel name led to
    // would be found set.
    SetMask(device, kPathGangingInGroup[0], -1);
    // Channels that no model has: their index must not reach the mask.
    for (const char* odd : {"In a", "In Z", "In", "Inputs"}) {
        const gum::Path channel = device + kPathAudioInputs + gum::Path(gum::Intern(odd));
        ASSERT_TRUE(m_pane->AddElement(channel, "Input channel")) << odd;
        ASSERT_TRUE(m_pane->AddProperty(channel, gum::kTypeFloat32, "Gain", "Gain")) << odd;
        // The odd channel is made by hand with its Gain directly on it. The write must succeed,
        // yet leave the four real inputs at 0.
        SetFloat(channel.WithProperty(gum::Intern("Gain")), 1.0f);
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(GetFloat(InGain(device, i)), 0.0f) << odd;
    }
}

}  // namespace
