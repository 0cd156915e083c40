// Preset images read from and written into real device trees built by the
// model templates.
#include "preset/presettree.h"

#include "preset/presetformat.h"
#include "model/device_model.h"
#include "presettesting.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace {

// The model number indexes the table directly without a range check, so it must be one of the
// known models. Tests with more than one device give the others names of their own.
gum::ElementPtr Device(int model, const char* name = "0x1")
{
    return model::kDeviceModels[model].builder(name);
}

// Looks properties up at level 8, while Capture and Apply open the device at kLevelGui. The result
// can be null, so callers test it before use, as Value and SetValue do.
gum::PropertyPtr Prop(const gum::ElementPtr& device, const char* element, const char* property)
{
    PresetElementAccess access(device, 8);
    return access.Find(gum::Path(element, property), false);
}

// A missing property or a failed read records a failure but does not stop the test: the caller
// goes on with T{}, that is false, 0 or an empty text. The && keeps a null property from being
// dereferenced.
template <class T>
T Value(const gum::ElementPtr& device, const char* element, const char* property)
{
    T v{};
    const gum::PropertyPtr p = Prop(device, element, property);
    EXPECT_TRUE(p && p->GetValue(v)) << element << ":" << property;
    return v;
}

// ASSERT_TRUE leaves only this helper, which must return void for that reason. The calling test is
// marked as failed but runs on, with the property unset.
template <class T>
void SetValue(const gum::ElementPtr& device, const char* element, const char* property, const T& v)
{
    const gum::PropertyPtr p = Prop(device, element, property);
    ASSERT_TRUE(p) << element << ":" << property;
    p->SetValue(v);
}

// Visits every property below an element with its path relative to the
// starting element.
template <class F>
void ForEachProperty(const gum::ElementPtr& e, const wxString& path, F&& f)
{
    // An element's own properties come before those of its children, and the properties of the
    // starting element get an empty path. The order is fixed by the tree, which Scramble depends
    // on for repeatable values.
    for (const gum::PropertyPtr& p : e->PropertyList())
        f(path, p);
    // A slash is added only below the first level: the root's child Audio gets "Audio" and its
    // child Inputs "Audio/Inputs". Without a leading slash the paths stay relative, as Differences
    // needs them for its lookup in the other device.
    for (const gum::ElementPtr& c : e->ChildList())
        ForEachProperty(c, path.empty() ? c->GetName() : path + "/" + c->GetName(), f);
}

// Gives every property the GUI may write a value of its own within its
// limits (texts short enough for every image field).
void Scramble(const gum::ElementPtr& device, unsigned seed)
{
    // The seed fixes the whole sequence, so the same seed on the same tree gives the same values
    // and a failure can be repeated.
    std::mt19937 rng(seed);
    ForEachProperty(device, wxString(), [&](const wxString& path, const gum::PropertyPtr& p) {
        if (p->GetWriteLevel() > gum::kLevelGui)
            return;
        switch (p->GetTypeId()) {
        case gum::kTypeBool: p->SetValue(static_cast<bool>(rng() & 1)); break;
        case gum::kTypeEnum: {
            wxArrayString choices;
            // The value is an index into the choices: three of them give 0 to 2. The check for an
            // empty list also prevents a modulo by zero.
            if (p->GetChoices(choices) && !choices.empty())
                p->SetValue(static_cast<std::int32_t>(rng() % choices.size()));
            break;
        }
        case gum::kTypeString:
            // The text runs from "t0" to "t99999", six characters at most.
            p->SetValue(wxString::Format("t%u", static_cast<unsigned>(rng() % 100000)));
            break;
        case gum::kTypeFloat32:
        case gum::kTypeFloat64: {
            double lo = 0, hi = 0;
            // An infinite limit would turn the interpolation below into infinity or NaN, so such
            // properties keep their value.
            if (!p->GetMin(lo) || !p->GetMax(hi) || !std::isfinite(lo) || !std::isfinite(hi))
                break;
            // Spreads 1000 steps over the range with both ends reachable: with limits of -10 and
            // 10, step 0 gives -10 and step 999 gives 10.
            p->SetValue(lo + (hi - lo) * static_cast<double>(rng() % 1000) / 999.0);
            break;
        }
        case gum::kTypeInt8:
        case gum::kTypeInt16:
        case gum::kTypeInt32:
        case gum::kTypeInt64: {
            std::int64_t lo = 0, hi = 0;
            if (!p->GetMin(lo) || !p->GetMax(hi) || hi < lo)
                break;
            // Subtracting as unsigned keeps a range as wide as the whole 64-bit type from
            // overflowing. The span is then capped at 999, so adding 1 cannot wrap to 0: limits 0
            // and 3 give 0 to 3, while 0 and 1000000 give only 0 to 999.
            const std::uint64_t span = static_cast<std::uint64_t>(hi) - static_cast<std::uint64_t>(lo);
            p->SetValue(lo + static_cast<std::int64_t>(rng() % (std::min<std::uint64_t>(span, 999) + 1)));
            break;
        }
        // Other types, float vectors such as the FIR coefficients among them, keep the values the
        // template gave them.
        default: break;
        }
    });
}

// The paths under which two devices' property values differ.
std::vector<wxString> Differences(const gum::ElementPtr& a, const gum::ElementPtr& b)
{
    std::vector<wxString> diffs;
    PresetElementAccess other(b, 8);
    // Only the tree of a is walked. A property that b lacks counts as a difference, but one that
    // only b has goes unnoticed.
    ForEachProperty(a, wxString(), [&](const wxString& path, const gum::PropertyPtr& p) {
        const gum::PropertyPtr q = other.Find(gum::Path(path, p->GetName()), false);
        wxString va, vb;
        bool same;
        // Gains are stored as linear factors and come back as dB, so floats need a tolerance. It
        // is relative above 1 and absolute below: 0.1 for a value of 1000, 0.0001 for a value of
        // 0.01. The test for equality comes first because two equal infinities have a NaN
        // difference.
        if (p->GetTypeId() == gum::kTypeFloat32 || p->GetTypeId() == gum::kTypeFloat64) {
            double x = 0, y = 0;
            same = q && p->GetValue(x) && q->GetValue(y) &&
                   (x == y || std::fabs(x - y) <= 1e-4 * std::max(1.0, std::fabs(x)));
        } else if (p->GetTypeId() == gum::kTypeVectorFloat32) {
            gum::FloatVector x, y;
            same = q && p->GetValue(x) && q->GetValue(y) && x == y;
        } else {
            // Remaining types are compared as text. Both reads must succeed or both fail, so a
            // value that neither side can give as text is not reported for that reason alone.
            same = q && p->GetValue(va) == q->GetValue(vb) && va == vb;
        }
        if (!same)
            diffs.push_back(path + ":" + p->GetName());
    });
    return diffs;
}

// The model stored in the data is derived from the device's type name; the model argument is only
// what the test expects it to be.
PresetFileData Capture(const gum::ElementPtr& device, int model, bool newTimestamp = false)
{
    PresetElementAccess access(device, gum::kLevelGui);
    PresetFileData data = CapturePresetImage(access, device->GetExType(), newTimestamp);
    EXPECT_EQ(data.model, model);
    return data;
}

// The target's model is passed separately because the data carries the model it was captured from,
// and the two may differ. The fixed source text is what the first test looks for under "Preset
// source".
void Apply(const gum::ElementPtr& device, int targetModel, const PresetFileData& data, bool channelsOnly)
{
    PresetElementAccess access(device, gum::kLevelGui);
    ApplyPresetData(access, targetModel, data, "file:x.svp", channelsOnly);
}

TEST(PresetTreeTest, ACapturedDeviceAppliedToAnotherOfItsModelGivesTheSameTree)
{
    for (int model = 0; model < kPresetModelCount; ++model) {
        SCOPED_TRACE(model);
        const gum::ElementPtr source = Device(model), target = Device(model, "0x2");
        // Different seeds make the two devices disagree beforehand, so a setting lost in capturing
        // or applying can show up as a difference.
        Scramble(source, 100 + static_cast<unsigned>(model));
        Scramble(target, 200 + static_cast<unsigned>(model));
        // Valid gangs (a channel in one group at most) travel unchanged.
        SetValue(source, "Audio/Ganging", "In group 0", std::int32_t{0x3});
        SetValue(source, "Audio/Ganging", "In group 1", std::int32_t{0});
        // Bit n stands for channel n + 1: 0x3 gangs inputs A and B, 0xC gangs outputs 3 and 4.
        SetValue(source, "Audio/Ganging", "Out group 0", std::int32_t{0xC});
        for (const char* g : {"Out group 1", "Out group 2", "Out group 3"})
            SetValue(source, "Audio/Ganging", g, std::int32_t{0});
        const PresetFileData data = Capture(source, model);
        ASSERT_EQ(data.size(), PresetImageSize(model));
        Apply(target, model, data, false);

        // What a preset does not carry, and the marks of an applied preset.
        std::vector<wxString> diffs;
        // Some of the skipped paths are carried after all, such as the labels and the sample rate,
        // and are checked one by one below. The output layout is expected to match for model 5
        // alone, just as BusyImage sets a layout other than 0 only there.
        for (const wxString& d : Differences(source, target)) {
            if (d.StartsWith("About:") || d.Contains("/FIR filter:") || d.StartsWith("Settings/") ||
                d.StartsWith("Security") || d.StartsWith("Presets") || d.StartsWith("Audio/GUI/") ||
                d.EndsWith(":Auto TC") || d.EndsWith(":Gnd Lift") ||
                (model != 5 && d == "Audio/Outputs:Layout"))
                continue;
            diffs.push_back(d);
        }
        wxString all;
        for (const wxString& d : diffs)
            all += d + "\n";
        EXPECT_TRUE(diffs.empty()) << all;
        EXPECT_EQ(Value<wxString>(target, "About", "Label"), Value<wxString>(source, "About", "Label"));
        // The current preset on the target is named after the source's About label, not after the
        // source's own current preset. The description below follows the same rule.
        EXPECT_EQ(Value<wxString>(target, "Presets/Current", "Label"),
                  Value<wxString>(source, "About", "Label"));
        EXPECT_EQ(Value<wxString>(target, "About", "Preset description"),
                  Value<wxString>(source, "About", "Preset description"));
        EXPECT_EQ(Value<wxString>(target, "Presets/Current", "Description"),
                  Value<wxString>(source, "About", "Preset description"));
        EXPECT_EQ(Value<wxString>(target, "Presets/Current", "Owner"),
                  Value<wxString>(source, "Presets/Current", "Owner"));
        EXPECT_EQ(Value<std::int32_t>(target, "Settings/Audio Sync", "Sample rate"),
                  Value<std::int32_t>(source, "Settings/Audio Sync", "Sample rate"));
        EXPECT_EQ(Value<std::int64_t>(target, "Presets/Current", "Timestamp"),
                  Value<std::int64_t>(source, "Presets/Current", "Timestamp"));
        EXPECT_EQ(Value<wxString>(target, "About", "Preset source"), "file:x.svp");
        // Applying a full preset marks the target as virtual and online. With channelsOnly the
        // virtual mark stays off, as a later test checks.
        EXPECT_TRUE(Value<bool>(target, "About", "Virtual device"));
        EXPECT_TRUE(Value<bool>(target, "About", "Online"));
    }
}

TEST(PresetTreeTest, ConvertsGainsMaximumLevelsFirListsAndBandTypes)
{
    const gum::ElementPtr device = Device(1);
    SetValue(device, "Audio/Inputs/In B/Gain", "Gain", -6.0f);
    SetValue(device, "Audio/Inputs/In B/Polarity", "Reverse", true);
    SetValue(device, "Audio/Outputs/Out 2/FIR filter", "Coefficients", gum::FloatVector{0.5f, 0.25f, 0.125f});
    SetValue(device, "Audio/Inputs/In A/PEQ/Band 3", "Type", std::int32_t{9});
    SetValue(device, "Audio/Local IO/Outputs", "Max level", std::int32_t{1});
    SetValue(device, "Audio/Local IO/Inputs", "Max level", std::int32_t{0});
    auto image = presettest::DefaultImage(4);
    PresetElementAccess access(device, gum::kLevelGui);
    ReadPresetImageFields(access, *image, 4, 8);
    // -6 dB is 10^(-6/20) = 0.501187, and the reversed polarity is stored as the minus sign.
    EXPECT_NEAR(image->inputs[1].gain, -0.501187, 1e-5);
    // Taps are stored last coefficient first: 0.5, 0.25, 0.125 become 0.125, 0.25, 0.5, and the
    // places after the count are 0.
    EXPECT_EQ(image->outputs[1].fir.tapCount, 3);
    EXPECT_EQ(image->outputs[1].fir.taps[0], 0.125f);
    EXPECT_EQ(image->outputs[1].fir.taps[2], 0.5f);
    EXPECT_EQ(image->outputs[1].fir.taps[3], 0.0f);
    // Band numbers start at 1 in the tree, so Band 3 is bands[2]. Its type 9 has the stored code
    // 12.
    EXPECT_EQ(image->inputs[0].peq.bands[2].type, 12);
    // The tree and the image number the maximum levels differently: 0 in the tree is stored as 3,
    // and 1 is stored as 0.
    EXPECT_EQ(image->trailer.inputMaxLevel, 3);
    EXPECT_EQ(image->trailer.outputMaxLevel, 0);
    // Captured delays carry their distance unit, although the default image
    // has none; a limiter, whose switch the tree lacks, keeps the default.
    EXPECT_EQ(image->inputs[3].delay.unit, 5);
    EXPECT_EQ(image->outputs[7].drvAlign.unit, 5);
    EXPECT_EQ(image->outputs[5].limiter.bypass, 0xFFFFFFFFu);

    // And back: a gain of -0.5 is -6.02 dB reversed; stored 3 is 0, 0 is 1.
    image->outputs[0].gain = -0.5f;
    image->trailer.inputMaxLevel = 0;
    image->trailer.outputMaxLevel = 3;
    WritePresetImageFields(access, *image, 4, 8, 1, true, wxString());
    // The sign and the size are split again: 20 * log10(0.5) gives -6.0206 dB, and the minus sign
    // goes to the polarity.
    EXPECT_NEAR(Value<double>(device, "Audio/Outputs/Out 1/Gain", "Gain"), -6.0206, 1e-3);
    EXPECT_TRUE(Value<bool>(device, "Audio/Outputs/Out 1/Polarity", "Reverse"));
    EXPECT_EQ(Value<std::int32_t>(device, "Audio/Local IO/Inputs", "Max level"), 1);
    EXPECT_EQ(Value<std::int32_t>(device, "Audio/Local IO/Outputs", "Max level"), 0);
    // The image still holds the code 12 read above, so this closes the round trip from 9 to 12 and
    // back to 9.
    EXPECT_EQ(Value<std::int32_t>(device, "Audio/Inputs/In A/PEQ/Band 3", "Type"), 9);

    // A model-3 preset leaves the inputs' maximum level alone.
    image->trailer.inputMaxLevel = 2;
    // The property must keep the 1 from the write before, although the image now says 2.
    WritePresetImageFields(access, *image, 4, 8, 3, true, wxString());
    EXPECT_EQ(Value<std::int32_t>(device, "Audio/Local IO/Inputs", "Max level"), 1);
}

TEST(PresetTreeTest, ASmallerModelsPresetLeavesTheOtherOutputsAtTheDefaults)
{
    const gum::ElementPtr source = Device(4), target = Device(1, "0x2");
    Scramble(source, 7);
    Scramble(target, 8);
    Apply(target, 1, Capture(source, 4), false);
    const gum::ElementPtr fresh = Device(1, "0x3");
    // The reference device goes through the same apply as the target but starts unscrambled. What
    // the two share on the outputs the source lacks therefore comes from the apply and not from
    // earlier values.
    Apply(fresh, 1, Capture(Device(4, "0x4"), 4), false);  // the default image everywhere
    EXPECT_EQ(Value<bool>(target, "Audio/Outputs/Out 1/PEQ", "Enable"),
              Value<bool>(source, "Audio/Outputs/Out 1/PEQ", "Enable"));
    // Outputs 5 to 8 are those of the default image: as on a device that got
    // the default image everywhere.
    std::vector<wxString> diffs;
    // "Audio/Outputs/Out " is 18 characters long, so d[18] is the output's digit and '5' or more
    // selects outputs 5 to 8. This holds only while output numbers have one digit.
    for (const wxString& d : Differences(target, fresh))
        if (d.StartsWith("Audio/Outputs/Out ") && d[18] >= '5' && !d.Contains("/FIR filter:") &&
            !d.EndsWith(":Auto TC"))
            diffs.push_back(d);
    EXPECT_TRUE(diffs.empty()) << diffs.size() << " differ, first "
                               << (diffs.empty() ? wxString() : diffs[0]);
    // The default bypass of 0xFFFFFFFF appears in the tree the other way round, as Enable being
    // false.
    EXPECT_FALSE(Value<bool>(target, "Audio/Outputs/Out 6/Delay", "Enable"));
    EXPECT_FALSE(Value<bool>(target, "Audio/Outputs/Out 7/X-over/High-pass", "Enable"));
    EXPECT_EQ(Value<wxString>(target, "Audio/Local IO/Outputs", "Label Out 6"),
              Value<wxString>(fresh, "Audio/Local IO/Outputs", "Label Out 6"));
}

TEST(PresetTreeTest, ChannelsOnlyLeavesTheDeviceIdentityAlone)
{
    const gum::ElementPtr source = Device(1), target = Device(1, "0x2");
    Scramble(source, 3);
    // Scrambled texts on the source are a "t" with digits, so these two can survive only if the
    // apply leaves them alone.
    SetValue(target, "About", "Label", wxString("Stage left"));
    SetValue(target, "Presets/Current", "Owner", wxString("Ann"));
    Apply(target, 1, Capture(source, 1), true);
    EXPECT_EQ(Value<wxString>(target, "About", "Label"), "Stage left");
    EXPECT_EQ(Value<wxString>(target, "Presets/Current", "Owner"), "Ann");
    EXPECT_FALSE(Value<bool>(target, "About", "Virtual device"));
    // Input labels count as channel data and are taken over, unlike the label of the device
    // itself.
    EXPECT_EQ(Value<wxString>(target, "Audio/Local IO/Inputs", "Label In C"),
              Value<wxString>(source, "Audio/Local IO/Inputs", "Label In C"));
}

TEST(PresetTreeTest, AnOwnerOfSixteenCharactersIsAppliedWithoutThePassword)
{
    const gum::ElementPtr source = Device(1), target = Device(1, "0x2");
    // Comparing whole strings catches both a name cut short of its sixteenth character and a read
    // that runs on into text stored behind it.
    SetValue(source, "Presets/Current", "Owner", wxString("ABCDEFGHIJKLMNOP"));
    SetValue(source, "Presets/Current", "Password", wxString("secret12"));
    Apply(target, 1, Capture(source, 1), false);
    EXPECT_EQ(Value<wxString>(target, "Presets/Current", "Owner"), "ABCDEFGHIJKLMNOP");
    EXPECT_EQ(Value<wxString>(target, "Presets/Current", "Password"), "secret12");
}

// Records the order of the writes that took effect.
class RecordingAccess : public PresetElementAccess {
public:
    using PresetElementAccess::PresetElementAccess;
    // Paths are kept in the order of the calls, so a position in the list tells when a write
    // happened.
    void Changed(const gum::Path& relative) override { writes.push_back(relative.ToString()); }
    std::vector<wxString> writes;
};

TEST(PresetTreeTest, GroupMasksAreClearedFirstAndWrittenLast)
{
    const gum::ElementPtr device = Device(1);
    // The mask must start other than 0, since clearing one that is already 0 would change nothing
    // and leave no record.
    SetValue(device, "Audio/Ganging", "In group 0", std::int32_t{3});
    auto image = presettest::DefaultImage(4);
    image->trailer.inputGroups[0] = 12;
    image->trailer.outputGroups[3] = 0xC0;
    image->inputs[0].mute = 1;
    RecordingAccess access(device, gum::kLevelGui);
    WritePresetImageFields(access, *image, 4, 8, 1, true, wxString());
    // Stops here on a short list, because size() - 2 would wrap around for fewer than two entries.
    // Three is the least the test needs: one clearing and two new masks.
    ASSERT_GE(access.writes.size(), 3u);
    EXPECT_TRUE(access.writes.front().Contains("In group 0")) << access.writes.front();
    // The same property was first in the list too: it is cleared from 3 to 0 at the start and set
    // to 12 near the end. Masks that stay 0 add no entry between the last two.
    EXPECT_TRUE(access.writes[access.writes.size() - 2].Contains("In group 0"));
    EXPECT_TRUE(access.writes.back().Contains("Out group 3"));
    EXPECT_EQ(Value<std::int32_t>(device, "Audio/Ganging", "In group 0"), 12);
}

TEST(PresetTreeTest, TheTimeStampIsKeptUnlessItIsZeroOrANewOneIsAskedFor)
{
    const gum::ElementPtr device = Device(0);
    // Taken before any capture, this is the lower bound for a new time stamp; a second reading
    // after the capture is the upper one.
    const std::uint64_t before = CurrentLocalFileTime();
    struct Case {
        std::int64_t stored;
        bool renew;
        bool expectNow;
    };
    // A stored 0 is replaced by the current time even without a request, while 123456789 is
    // replaced only on request.
    for (const Case& c : {Case{0, false, true}, Case{123456789, false, false}, Case{123456789, true, true}}) {
        SetValue(device, "Presets/Current", "Timestamp", c.stored);
        const PresetFileData data = Capture(device, 0, c.renew);
        ASSERT_EQ(data.size(), 29654u);
        PresetReader in(data.bytes);
        auto image = presettest::DefaultImage(2);
        // The time stamp is checked in the captured bytes by decoding them again, with the two
        // inputs and six outputs of model 0.
        ASSERT_TRUE(DecodePresetFormat9(*image, in, 0, 2, 6));
        if (c.expectNow) {
            EXPECT_GE(image->header.timestamp, before);
            EXPECT_LE(image->header.timestamp, CurrentLocalFileTime());
        } else {
            EXPECT_EQ(image->header.timestamp, 123456789u);
        }
    }
    PresetElementAccess access(device, gum::kLevelGui);
    // The type name passed in decides the model, not the device: an unknown name gives empty data
    // and model -1, although the tree is a valid model 0.
    const PresetFileData none = CapturePresetImage(access, "Sorvani-X", false);
    EXPECT_TRUE(none.empty());
    EXPECT_EQ(none.model, -1);
}

TEST(PresetTreeTest, ModelNamesAndBandTypeTable)
{
    for (int m = 0; m < 6; ++m) {
        EXPECT_EQ(PresetModelFromType(PresetModelTypeName(m)), m);
        // The type name that a template gives its device must lead back to the same model, because
        // capturing relies on it.
        EXPECT_EQ(PresetModelFromType(Device(m)->GetExType()), m);
    }
    EXPECT_EQ(PresetModelFromType("Sorvani-X"), -1);
    // Going there and back proves that no two of the 16 types share a code; the codes themselves
    // are not checked here.
    for (int t = 0; t < 16; ++t)
        EXPECT_EQ(PeqCodeToType(PeqTypeToCode(t)), t);
    // Values without a counterpart give -1 in either direction.
    EXPECT_EQ(PeqTypeToCode(16), -1);
    EXPECT_EQ(PeqCodeToType(200), -1);
}

}  // namespace
