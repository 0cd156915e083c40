/*
 * Checks model::DevicePath, which reads a gum::Path by the meaning of its components, from the
 * device down to a part of a channel's element. A path goes in through the constructor, or through
 * BelowDevices when it starts at the device; the With methods return a changed copy and leave the
 * viewed path as it is. The Make and Selected functions go the other way and build full paths from
 * names. The tests keep each viewed path in a variable that outlives its DevicePath.
 */
#include "model/device_path.h"

#include "model/names.h"

#include <gtest/gtest.h>

namespace {

using model::DevicePath;

// Gives the text of a name for comparison with the plain strings of the tables. A component the
// path does not reach is expected to come out empty.
wxString Text(gum::PathName name)
{
    return name.Text();
}

TEST(DevicePath, ComponentsByMeaning)
{
    // The bools are the expected InDevice, IsNode and InChannel. The strings follow the components
    // from left to right, with "" for one that is not there.
    struct Case {
        const char* path;
        const char* property;
        bool inDevice, node, inChannel;
        const char *device, *section, *area, *channel, *element, *part;
    };
    const Case cases[] = {
        {"/Global/Project/Devices/12AB/Audio/Outputs/Out 3/PEQ/Band 2", "Gain", true, false, true, "12AB",
         "Audio", "Outputs", "Out 3", "PEQ", "Band 2"},
        {"/Global/Project/Devices/12AB/Audio/Inputs/In A/Mute", "Mute", true, false, true, "12AB", "Audio",
         "Inputs", "In A", "Mute", ""},
        {"/Global/Project/Devices/12AB/Audio/Mix Mtx/Out 1", "", true, false, true, "12AB", "Audio",
         "Mix Mtx", "Out 1", "", ""},
        // Audio/Local IO/Inputs:Label In A: "Inputs" stands where a channel
        // would, and is none.
        {"/Global/Project/Devices/12AB/Audio/Local IO/Inputs", "Label In A", true, false, false, "12AB",
         "Audio", "Local IO", "Inputs", "", ""},
        {"/Global/Project/Devices/12AB/Audio/Outputs", "Layout", true, false, false, "12AB", "Audio",
         "Outputs", "", "", ""},
        {"/Global/Project/Devices/12AB/About", "Online", true, false, false, "12AB", "About", "", "", "", ""},
        // A section named like a channel path is no channel of the audio section.
        {"/Global/Project/Devices/12AB/Settings/Network/Out 3/X", "", true, false, false, "12AB", "Settings",
         "Network", "Out 3", "X", ""},
        {"/Global/Project/Devices/12AB", "", true, true, false, "12AB", "", "", "", "", ""},
        // The node's property is no node.
        {"/Global/Project/Devices/12AB", "Label", true, false, false, "12AB", "", "", "", "", ""},
        {"/Global/Project/Devices/$SELECTED_DEVICE/Audio/Outputs/$SELECTED_CHN_OUT/Limiter", "Threshold",
         true, false, true, "$SELECTED_DEVICE", "Audio", "Outputs", "$SELECTED_CHN_OUT", "Limiter", ""},
        // Not in a device's tree: the devices node itself, the root, a
        // clipboard copy of the same shape.
        {"/Global/Project/Devices", "", false, false, false, "", "", "", "", "", ""},
        {"", "", false, false, false, "", "", "", "", "", ""},
        {"/Local/Temp/Clipboard/12AB/Audio/Outputs/Out 3/PEQ", "Gain", false, false, false, "12AB", "Audio",
         "Outputs", "Out 3", "PEQ", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.path) + ":" + c.property);
        const gum::Path path(c.path, c.property);
        const DevicePath p(path);
        // InDevice looks at where the path lies, while the component readers go by position alone.
        // In the clipboard row InDevice is false, yet Device gives 12AB, because that name is the
        // fourth component there too.
        EXPECT_EQ(p.InDevice(), c.inDevice);
        EXPECT_EQ(p.IsNode(), c.node);
        EXPECT_EQ(p.InChannel(), c.inChannel);
        EXPECT_EQ(Text(p.Device()), c.device);
        EXPECT_EQ(Text(p.Section()), c.section);
        EXPECT_EQ(Text(p.Area()), c.area);
        EXPECT_EQ(Text(p.Channel()), c.channel);
        EXPECT_EQ(Text(p.Element()), c.element);
        EXPECT_EQ(Text(p.Part()), c.part);
        EXPECT_EQ(Text(p.Property()), c.property);
        // Outside the devices the node path is empty, even where a name stands at the device's
        // position.
        EXPECT_EQ(p.NodePath(),
                  c.inDevice ? gum::Path(wxString("/Global/Project/Devices/") + c.device) : gum::Path());
        // The area alone decides here, so the clipboard row counts as an output without being in a
        // device. A caller that needs both has to ask InDevice as well.
        EXPECT_EQ(p.IsInput(), wxString(c.area) == "Inputs");
        EXPECT_EQ(p.IsOutput(), wxString(c.area) == "Outputs");
        EXPECT_EQ(p.IsMix(), wxString(c.area) == "Mix Mtx");
    }
    // The positions are those of the devices node's children.
    EXPECT_EQ(DevicePath::kDevice, gum::DevicesPath.Size());
}

TEST(DevicePath, BuiltPathsAreTheWrittenOnes)
{
    const gum::PathName dev = gum::Intern("12AB");
    EXPECT_EQ(DevicePath::MakeNode(dev), gum::Path("/Global/Project/Devices/12AB"));
    // The name arrays start at 0 while the names start at 1 or A: index 2 is Out 3, and index 3 of
    // the inputs is In D.
    EXPECT_EQ(DevicePath::MakeChannel(dev, kNameOutputs, kNameOut[2]),
              gum::Path("/Global/Project/Devices/12AB/Audio/Outputs/Out 3"));
    EXPECT_EQ(DevicePath::MakeElement(dev, kNameInputs, kNameIn[3], kNameGeq),
              gum::Path("/Global/Project/Devices/12AB/Audio/Inputs/In D/GEQ"));
    // The variables go in unresolved, so the path follows the selection at the time it is
    // resolved.
    EXPECT_EQ(DevicePath::SelectedInput(kNameCompressor),
              gum::Path("/Global/Project/Devices/$SELECTED_DEVICE/Audio/Inputs/$SELECTED_CHN_IN/Compressor"));
    EXPECT_EQ(
        DevicePath::SelectedOutput(kNameFirFilter),
        gum::Path("/Global/Project/Devices/$SELECTED_DEVICE/Audio/Outputs/$SELECTED_CHN_OUT/FIR filter"));
    // What is built reads back by meaning.
    const gum::Path built = DevicePath::MakeElement(dev, kNameMixMtx, kNameOut[7], kNameIn[0]);
    const DevicePath p(built);
    EXPECT_TRUE(p.InChannel());
    EXPECT_TRUE(p.IsMix());
    // In the mix matrix the output bus stands at the channel's position and the input at the
    // element's.
    EXPECT_EQ(p.Channel(), kNameOut[7]);
    EXPECT_EQ(p.Element(), kNameIn[0]);
}

TEST(DevicePath, AnotherDeviceOrChannelKeepsTheRest)
{
    // Recursive, unlike the copies made from it: they have to drop that flag and keep the
    // property.
    gum::Path band("/Global/Project/Devices/12AB/Audio/Outputs/Out 3/PEQ/Band 2", "Gain", true);
    const DevicePath p(band);
    const gum::Path other = p.WithChannel(kNameOut[5]);
    EXPECT_EQ(other, gum::Path("/Global/Project/Devices/12AB/Audio/Outputs/Out 6/PEQ/Band 2", "Gain"));
    EXPECT_FALSE(other.IsRecursive());
    EXPECT_EQ(p.WithDevice(gum::Intern("99FF")),
              gum::Path("/Global/Project/Devices/99FF/Audio/Outputs/Out 3/PEQ/Band 2", "Gain"));
    EXPECT_EQ(band.ToString(),
              gum::Path("/Global/Project/Devices/12AB/Audio/Outputs/Out 3/PEQ/Band 2", "Gain").ToString())
        << "the viewed path is left alone";
    // A path that does not reach the channel comes back unchanged.
    const gum::Path about("/Global/Project/Devices/12AB/About", "Online");
    // Without this rule a channel name would end up below About.
    EXPECT_EQ(DevicePath(about).WithChannel(kNameOut[5]), about);
}

// Gang members are kept below the devices node: "<device>/Audio/...".
TEST(DevicePath, GangMembersReadLikeFullPaths)
{
    const gum::Path channel("12AB/Audio/Outputs/Out 3/Gain", "Gain");
    // Moves the positions so that the device is the first component. InDevice is then true
    // although the path lacks the "/Global/Project/Devices" prefix.
    const DevicePath member = DevicePath::BelowDevices(channel);
    EXPECT_TRUE(member.InDevice());
    EXPECT_FALSE(member.IsNode());
    EXPECT_TRUE(member.InChannel());
    EXPECT_TRUE(member.IsOutput());
    EXPECT_EQ(Text(member.Device()), "12AB");
    EXPECT_EQ(Text(member.Channel()), "Out 3");
    EXPECT_EQ(Text(member.Element()), "Gain");
    EXPECT_TRUE(gum::IsEmptyName(member.Part()));
    // Results keep the short form of the input and do not gain the prefix.
    EXPECT_EQ(member.NodePath(), gum::Path("12AB"));
    EXPECT_EQ(member.WithChannel(kNameOut[4]), gum::Path("12AB/Audio/Outputs/Out 5/Gain", "Gain"));

    const gum::Path device("12AB");
    EXPECT_TRUE(DevicePath::BelowDevices(device).IsNode());
    EXPECT_TRUE(gum::IsEmptyName(DevicePath::BelowDevices(device).Channel()));
    const gum::Path none;
    EXPECT_FALSE(DevicePath::BelowDevices(none).InDevice());
    EXPECT_TRUE(gum::IsEmptyName(DevicePath::BelowDevices(none).Device()));
}

}  // namespace

// A change reaches a gang member on the member's device and channel, the
// components below the member kept.
TEST(DevicePath, ChangesCarriedOverToGangMembers)
{
    struct Case {
        const char* changed;
        const char* member;
        const char* expected;
    };
    // The member's components are written over the changed path from the device's position on, and
    // what lies deeper stays. In the first row 34CD/Audio/Outputs/Out 1 replaces four components
    // and PEQ/Band 2 is kept.
    const Case cases[] = {
        // A channel gang: the element and part below the channel stay.
        {"/Global/Project/Devices/12AB/Audio/Outputs/Out 3/PEQ/Band 2", "34CD/Audio/Outputs/Out 1",
         "/Global/Project/Devices/34CD/Audio/Outputs/Out 1/PEQ/Band 2"},
        // A function gang of the input and output gains.
        {"/Global/Project/Devices/12AB/Audio/Inputs/In A/Gain", "34CD/Audio/Outputs/Out 8/Gain",
         "/Global/Project/Devices/34CD/Audio/Outputs/Out 8/Gain"},
        // A device gang.
        {"/Global/Project/Devices/12AB/Settings/LCD", "34CD", "/Global/Project/Devices/34CD/Settings/LCD"},
        // A member deeper than the changed path adds its components.
        {"/Global/Project/Devices/12AB", "34CD/Audio/Mix Mtx", "/Global/Project/Devices/34CD/Audio/Mix Mtx"},
        {"/Global/Project/Devices", "34CD", "/Global/Project/Devices/34CD"},
        // Above the devices node nothing is replaced.
        {"/Global/Project", "34CD", "/Global/Project"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.changed) + " on " + c.member);
        // The member brings no property, so the result has to carry the one of the changed path.
        const gum::Path changed(c.changed, "Gain");
        const gum::Path member(c.member);
        const gum::Path target = DevicePath(changed).WithMember(member);
        EXPECT_EQ(target, gum::Path(c.expected, "Gain")) << target.ToString();
    }
}

TEST(DevicePath, MemberAndModelKeysOfADevicePath)
{
    const gum::Path band("/Global/Project/Devices/12AB/Audio/Outputs/Out 3/PEQ/Band 2", "Gain");
    const DevicePath p(band);
    EXPECT_TRUE(p.HasSection() && p.HasChannel() && p.HasElement());
    // Member paths start at the device and drop the property, so two properties of one channel
    // share a member path.
    EXPECT_EQ(p.ChannelMember(), gum::Path("12AB/Audio/Outputs/Out 3"));
    EXPECT_EQ(p.ElementMember(), gum::Path("12AB/Audio/Outputs/Out 3/PEQ"));
    // This one leaves out the device and keeps the property, so the same setting has the same key
    // on two devices.
    EXPECT_EQ(p.BelowNode(), gum::Path("Audio/Outputs/Out 3/PEQ/Band 2", "Gain"));
    // The exchange goes by position: Band 2 stays below GEQ, although the GEQ template builds no
    // children.
    EXPECT_EQ(p.WithElement(kNameGeq),
              gum::Path("/Global/Project/Devices/12AB/Audio/Outputs/Out 3/GEQ/Band 2", "Gain"));
    // A member reads and changes the same way.
    const gum::Path member = p.ElementMember();
    EXPECT_EQ(DevicePath::BelowDevices(member).ChannelMember(), p.ChannelMember());
    EXPECT_EQ(DevicePath::BelowDevices(member).WithElement(kNameGain),
              gum::Path("12AB/Audio/Outputs/Out 3/Gain"));

    // A path that stops short reaches neither and keys the node's own
    // properties by the property alone.
    const gum::Path layout("/Global/Project/Devices/12AB/Audio/Outputs", "Layout");
    const DevicePath q(layout);
    EXPECT_TRUE(q.HasSection());
    EXPECT_FALSE(q.HasChannel());
    EXPECT_FALSE(q.HasElement());
    // A root path stands for "no member", so a caller can test the result itself.
    EXPECT_TRUE(q.ChannelMember().IsRoot());
    EXPECT_TRUE(q.ElementMember().IsRoot());
    EXPECT_EQ(q.WithElement(kNameGain), layout);
    const gum::Path label("/Global/Project/Devices/12AB", "Label");
    EXPECT_FALSE(DevicePath(label).HasSection());
    EXPECT_EQ(DevicePath(label).BelowNode(), gum::Path(wxString(), "Label"));
}

TEST(DevicePath, LocalIoSettingsAreNoChannel)
{
    const gum::PathName dev = gum::Intern("12AB");
    // The flag selects Inputs when true and Outputs when false; the property may be left out.
    const gum::Path label = DevicePath::MakeLocalIo(dev, true, "Label In A");
    EXPECT_EQ(label, gum::Path("/Global/Project/Devices/12AB/Audio/Local IO/Inputs", "Label In A"));
    EXPECT_EQ(label, DevicePath::MakeNode(dev) + kPathLocalIoInLabel[0]);
    EXPECT_EQ(DevicePath::MakeLocalIo(dev, false), DevicePath::MakeNode(dev) + kPathAudioLocalIoOutputs);
    EXPECT_FALSE(DevicePath(label).InChannel());
}
