// The amplifier's access blocks against the tree's levels and flags, both
// ways, on real device trees built from the model templates.
#include "protocol/accessflags.h"

#include "protocol/packet.h"
#include "protocol/treewrite.h"
#include "preset/presetconvert.h"
#include "preset/presetformat.h"
#include "preset/presettree.h"
#include "preset/virtualdevice.h"
#include "gum/guarded.h"
#include "gum/proxy.h"
#include "gum/tree.h"
#include "model/device_model.h"
#include "model/registry.h"

#include <gtest/gtest.h>

using namespace IComm;

namespace {

constexpr uint64_t B(int n)
{
    return uint64_t{1} << n;
}

// Counts the ganging pane's refresh trigger.
class TriggerCounter : public gum::Proxy {
public:
    TriggerCounter() { Subscribe(gum::Path("/Local/GUI/Triggers", "Refresh ganging panel")); }
    void OnPropertyChanged(const gum::Path&) override { ++count; }
    int count = 0;
};

class AccessFlagsTest : public testing::Test {
protected:
    void SetUp() override
    {
        gum::Init();
        model::RegisterTemplates();
        comm_ = std::make_unique<gum::Proxy>();
        comm_->SetLevel(6);
    }
    void TearDown() override
    {
        comm_.reset();
        gum::Shutdown();
    }

    gum::Path AddDevice(const char* name, int model)
    {
        gum::Path p("/Global/Project/Devices");
        p.Append(gum::Intern(name));
        EXPECT_TRUE(comm_->AddElement(p, PresetModelTypeName(model)));
        return p;
    }
    void SetBool(const gum::Path& device, const char* element, const char* property, bool v)
    {
        gum::GuardedSet(gum::Tree::Get(), 6, comm_.get(), device + gum::Path(element, property),
                        &gum::Property::SetValue, v);
        EXPECT_EQ(GetBool(device, element, property), v) << element << ":" << property;
    }
    bool GetBool(const gum::Path& device, const char* element, const char* property)
    {
        bool v = false;
        EXPECT_TRUE(gum::GuardedGet(gum::Tree::Get(), 7, device + gum::Path(element, property),
                                    &gum::Property::GetValue, v))
            << element << ":" << property;
        return v;
    }
    void Lock(const gum::Path& device, const char* element, uint32_t read, uint32_t write)
    {
        comm_->SetElementReadLevel(device + gum::Path(element), read);
        comm_->SetElementWriteLevel(device + gum::Path(element), write);
        EXPECT_EQ(Levels(device, element), std::make_pair(read, write)) << element;
    }
    std::pair<uint32_t, uint32_t> Levels(const gum::Path& device, const char* element)
    {
        uint32_t r = 99, w = 99;
        EXPECT_TRUE(comm_->GetElementReadLevel(device + gum::Path(element), r)) << element;
        EXPECT_TRUE(comm_->GetElementWriteLevel(device + gum::Path(element), w)) << element;
        return {r, w};
    }

    std::unique_ptr<gum::Proxy> comm_;
};

TEST_F(AccessFlagsTest, DeviceBlockFromTheTree)
{
    const gum::Path d = AddDevice("0x1", 1);
    SetBool(d, "Security", "Front locked", true);
    SetBool(d, "Security", "Allow recall", false);
    SetBool(d, "Security", "Allow mute", true);
    SetBool(d, "Presets/Category 2/Preset 4", "Modify", false);
    SetBool(d, "Presets/Category 9/Preset 9", "Erase", false);
    // Category 0 is never taken from the tree.
    SetBool(d, "Presets/Category 0/Preset 0", "Recall", false);
    SetBool(d, "Presets/Category 0/Preset 1", "Modify", true);

    DeviceAccessFlags f = ReadDeviceAccessFlags(*comm_, d);
    EXPECT_EQ(f.flags, 0x3u);
    EXPECT_EQ(f.modify[2], 0x0010);
    EXPECT_EQ(f.erase[9], 0x0200);
    EXPECT_EQ(f.recall[0], 0x0000);
    EXPECT_EQ(f.modify[0], 0xFFFF);
    EXPECT_EQ(f.erase[0], 0xFFFF);
    for (int c = 1; c <= 9; ++c)
        EXPECT_EQ(f.recall[c], 0) << c;

    // Network locks: read and write level give both bits, write alone one.
    struct Case {
        uint32_t read, write;
        uint64_t bits;
    };
    for (const Case& c : {Case{3, 3, 0x300}, Case{0, 3, 0x200}, Case{0, 0, 0}}) {
        Lock(d, "Settings/Network", c.read, c.write);
        EXPECT_EQ(ReadDeviceAccessFlags(*comm_, d).flags & 0xF00, c.bits) << c.read << "/" << c.write;
    }
    Lock(d, "Settings/Audio Sync/Sources", 4, 4);
    EXPECT_EQ(ReadDeviceAccessFlags(*comm_, d).flags & 0xF00, 0xC00u);

    // The 72 bytes: flags, then recall, modify and erase lists, 4 zero bytes.
    const std::vector<uint8_t> wire = EncodeDeviceAccess(f);
    ASSERT_EQ(wire.size(), 72u);
    EXPECT_EQ(LoadU64(&wire[0]), 0x3u);
    EXPECT_EQ(LoadU16(&wire[28]), 0xFFFF);
    EXPECT_EQ(LoadU16(&wire[28 + 4]), 0x0010);
    EXPECT_EQ(LoadU16(&wire[48 + 18]), 0x0200);
    EXPECT_EQ(LoadU32(&wire[68]), 0u);
    EXPECT_EQ(DecodeDeviceAccess(wire.data(), wire.size()), f);
}

TEST_F(AccessFlagsTest, DeviceBlockIntoTheTree)
{
    const gum::Path d = AddDevice("0x2", 1);
    SetBool(d, "Presets/Category 0/Preset 3", "Erase", true);
    DeviceAccessFlags f;
    f.flags = kAccessNetworkRead | kAccessAllowMute;  // read lock alone locks writing too
    f.erase[3] = 0x0001;
    f.erase[0] = 0x0008;  // category 0: not applied
    f.recall[0] = 0xFFFF;
    Command::setdeviceflags apply(d, EncodeDeviceAccess(f).data(), 72);
    apply.Stamp(comm_.get(), 0);
    apply();

    EXPECT_EQ(Levels(d, "Settings/Network"), std::make_pair(3u, 3u));
    EXPECT_EQ(Levels(d, "Settings/Audio Sync/Sources"), std::make_pair(0u, 0u));
    EXPECT_FALSE(GetBool(d, "Security", "Front locked"));
    EXPECT_TRUE(GetBool(d, "Security", "Allow mute"));
    EXPECT_FALSE(GetBool(d, "Security", "Allow recall"));
    EXPECT_FALSE(GetBool(d, "Presets/Category 3/Preset 0", "Erase"));
    for (const char* p : {"Presets/Category 3/Preset 1", "Presets/Category 3/Preset 9"}) {
        EXPECT_TRUE(GetBool(d, p, "Erase")) << p;
        EXPECT_TRUE(GetBool(d, p, "Recall")) << p;
    }
    EXPECT_TRUE(GetBool(d, "Presets/Category 0/Preset 3", "Erase"));
    EXPECT_TRUE(GetBool(d, "Presets/Category 0/Preset 0", "Recall"));

    // Without a writer the functor writes nothing.
    DeviceAccessFlags front;
    front.flags = kAccessFrontLocked;
    Command::setdeviceflags lone(d, front);
    lone();
    EXPECT_FALSE(GetBool(d, "Security", "Front locked"));
}

TEST_F(AccessFlagsTest, PresetBlockFromTheTree)
{
    const gum::Path d = AddDevice("0x3", 1);
    EXPECT_EQ(ReadPresetAccessFlags(*comm_, d), PresetAccessWords{});

    Lock(d, "Audio/Outputs/Out 1/PEQ/Band 12", 4, 4);
    Lock(d, "Audio/Mix Mtx/Out 3", 0, 4);
    Lock(d, "Audio/Inputs/In B/Compressor", 0, 4);
    Lock(d, "Audio/Outputs/Out 8/X-over/Low-pass", 4, 4);
    Lock(d, "Audio/Outputs/Out 2/Limiter", 4, 4);
    EXPECT_TRUE(comm_->SetPropertyReadLevel(d + gum::Path("Settings/Audio Sync", "Sample rate"), 4));
    PresetAccessWords w = ReadPresetAccessFlags(*comm_, d);
    EXPECT_EQ(w[4], B(38) | B(39));
    EXPECT_EQ(w[6], B(61));
    EXPECT_EQ(w[1], B(57));
    EXPECT_EQ(w[11], B(50) | B(51));
    EXPECT_EQ(w[5], B(58) | B(59));
    EXPECT_EQ(w[12], 3u);

    // A locked Local IO element marks every channel word and the device word.
    Lock(d, "Audio/Local IO/Inputs", 4, 4);
    Lock(d, "Audio/Local IO/Outputs", 0, 4);
    w = ReadPresetAccessFlags(*comm_, d);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(w[i] & 3, 3u) << i;
    for (int n = 4; n < 12; ++n)
        EXPECT_EQ(w[n] & 3, 2u) << n;
    EXPECT_EQ(w[12], 3u | kLocalInputsRead | kLocalInputsWrite | kLocalOutputsWrite);

    // The 104 bytes are the 13 words, little-endian.
    const std::vector<uint8_t> wire = EncodePresetAccess(w);
    ASSERT_EQ(wire.size(), 104u);
    EXPECT_EQ(LoadU64(&wire[32]), w[4]);
    EXPECT_EQ(DecodePresetAccess(wire.data(), wire.size()), w);
}

TEST_F(AccessFlagsTest, PresetBlockIntoTheTreeMergesLocalIoAndRefreshesOnlyOnChange)
{
    const gum::Path d = AddDevice("0x4", 1);
    TriggerCounter refresh;
    PresetAccessWords w{};
    w[2] = 2;                    // In C alone write-locks Local IO inputs
    w[0] = B(4) | B(5) | B(16);  // In A gain locked, band 1 read-locked
    w[6] = B(61);                // mix row of output 3
    w[11] = B(52) | B(53);       // FIR filter of output 8
    w[12] = 1;                   // sample rate read-locked
    Command::setpresetflags apply(d, w);
    apply.Stamp(comm_.get(), 0);
    apply();

    EXPECT_EQ(Levels(d, "Audio/Local IO/Inputs"), std::make_pair(0u, 4u));
    EXPECT_EQ(Levels(d, "Audio/Local IO/Outputs"), std::make_pair(0u, 0u));
    EXPECT_EQ(Levels(d, "Audio/Inputs/In A/Gain"), std::make_pair(4u, 4u));
    EXPECT_EQ(Levels(d, "Audio/Inputs/In A/PEQ/Band 1"), std::make_pair(4u, 4u));
    EXPECT_EQ(Levels(d, "Audio/Inputs/In A/PEQ/Band 2"), std::make_pair(0u, 0u));
    EXPECT_EQ(Levels(d, "Audio/Mix Mtx/Out 3"), std::make_pair(0u, 4u));
    EXPECT_EQ(Levels(d, "Audio/Outputs/Out 8/FIR filter"), std::make_pair(4u, 4u));
    uint32_t r = 0, wr = 0;
    ASSERT_TRUE(comm_->GetPropertyReadLevel(d + gum::Path("Settings/Audio Sync", "Sample rate"), r));
    ASSERT_TRUE(comm_->GetPropertyWriteLevel(d + gum::Path("Settings/Audio Sync", "Sample rate"), wr));
    EXPECT_EQ(r, 4u);
    EXPECT_EQ(wr, 4u);
    EXPECT_EQ(refresh.count, 1);

    // The same block again changes nothing and refreshes nothing; reading
    // gives back what was applied, with Local IO spread over the words.
    apply();
    EXPECT_EQ(refresh.count, 1);
    const PresetAccessWords back = ReadPresetAccessFlags(*comm_, d);
    EXPECT_EQ(back[0], w[0] | B(17) | 2);  // a read lock comes with the write lock
    EXPECT_EQ(back[11], w[11]);
    EXPECT_EQ(back[6], w[6]);
    EXPECT_EQ(back[12], 3u | kLocalInputsWrite);

    // Clearing every word unlocks again.
    Command::setpresetflags clear(d, PresetAccessWords{});
    clear.Stamp(comm_.get(), 0);
    clear();
    EXPECT_EQ(Levels(d, "Audio/Inputs/In A/Gain"), std::make_pair(0u, 0u));
    EXPECT_EQ(Levels(d, "Audio/Local IO/Inputs"), std::make_pair(0u, 0u));
    EXPECT_EQ(refresh.count, 2);
}

// A block write walks every lock of its amplifier: it is expected to take
// as long as the last one took, and a batch that has not that much of its
// time left leaves it to its next part, where it runs first.
TEST_F(AccessFlagsTest, ABlockWriteIsExpectedToTakeAsLongAsTheLastAndWaitsForTheNextPart)
{
    const gum::Path d = AddDevice("0x4", 1);
    Command::setdeviceflags device(d, DeviceAccessFlags{});
    Command::setpresetflags preset(d, PresetAccessWords{});
    for (ProxyFunctor* f : std::initializer_list<ProxyFunctor*>{&device, &preset}) {
        f->Stamp(comm_.get(), 0);
        (*f)();
    }
    const int64_t expected = Command::setpresetflags(d, PresetAccessWords{}).ExpectedMicros();
    ASSERT_GT(expected, 0);
    EXPECT_GT(Command::setdeviceflags(d, DeviceAccessFlags{}).ExpectedMicros(), 0);

    constexpr int64_t kBudget = 4'000;
    int64_t now = 0;
    std::vector<std::unique_ptr<FunctorBatch>> parts;
    FunctorQueue q([&](std::unique_ptr<FunctorBatch> b) { parts.push_back(std::move(b)); });
    q.SetBatchBudget(kBudget, [&] { return now; });
    PresetAccessWords locked{};
    locked[0] = B(4);  // In A gain read-locked
    FunctorBatch batch;
    // The first result leaves exactly the block's expected time.
    batch.push_back(
        std::make_unique<CallFunctor>(gum::DevicesPath, kFunctorOrdinary, [&] { now = kBudget - expected; }));
    batch.push_back(std::make_unique<Command::setpresetflags>(d, locked));
    batch.back()->Stamp(comm_.get(), 0);
    q.Execute(batch);
    EXPECT_EQ(Levels(d, "Audio/Inputs/In A/Gain"), std::make_pair(0u, 0u));
    ASSERT_EQ(parts.size(), 1u);
    ASSERT_EQ(parts[0]->size(), 1u);
    now = 0;
    q.Execute(*parts[0]);
    EXPECT_EQ(Levels(d, "Audio/Inputs/In A/Gain"), std::make_pair(4u, 4u));
    EXPECT_EQ(parts.size(), 1u);  // nothing left over
}

TEST_F(AccessFlagsTest, TheTwoBySixModelTakesTwoInputsAndSixOutputs)
{
    const gum::Path d = AddDevice("0x5", 0);
    PresetAccessWords all;
    all.fill(B(4) | B(5));  // gain locked in every word
    Command::setpresetflags apply(d, all);
    apply.Stamp(comm_.get(), 0);
    apply();
    EXPECT_EQ(Levels(d, "Audio/Inputs/In B/Gain"), std::make_pair(4u, 4u));
    EXPECT_EQ(Levels(d, "Audio/Outputs/Out 6/Gain"), std::make_pair(4u, 4u));
    const PresetAccessWords back = ReadPresetAccessFlags(*comm_, d);
    for (int k : {2, 3, 10, 11})
        EXPECT_EQ(back[k], 0u) << k;
    EXPECT_EQ(back[9], B(4) | B(5));
}

TEST_F(AccessFlagsTest, PresetImagesCarryTheLocksUnlessOnlyTheChannelsAreApplied)
{
    const gum::Path a = AddDevice("0xa", 2), b = AddDevice("0xb", 2), c = AddDevice("0xc", 2);
    Lock(a, "Audio/Outputs/Out 2/Limiter", 4, 4);
    Lock(a, "Audio/Inputs/In D/GEQ", 0, 4);
    const PresetFileData data = ReadPresetImageFromDevice(a, false);
    ASSERT_EQ(data.model, 2);

    ASSERT_TRUE(ApplyPresetImage(b, data, "", false));
    EXPECT_EQ(Levels(b, "Audio/Outputs/Out 2/Limiter"), std::make_pair(4u, 4u));
    EXPECT_EQ(Levels(b, "Audio/Inputs/In D/GEQ"), std::make_pair(0u, 4u));
    EXPECT_EQ(ReadPresetAccessFlags(*comm_, b), ReadPresetAccessFlags(*comm_, a));

    ASSERT_TRUE(ApplyPresetImage(c, data, "", true));
    EXPECT_EQ(Levels(c, "Audio/Outputs/Out 2/Limiter"), std::make_pair(0u, 0u));
}

TEST_F(AccessFlagsTest, ACapturedLimiterKeepsTheDefaultSwitch)
{
    // The tree holds no limiter switch: a preset made from a device stores
    // the image's default for it (bypassed), as for any missing property,
    // and does not switch on limiters that were off where it is loaded.
    const gum::Path a = AddDevice("0xd", 4);
    const PresetFileData data = ReadPresetImageFromDevice(a, false);
    auto image = std::make_unique<PresetImage>();
    InitPresetImage(*image, 4);
    image->outputs[0].limiter.bypass = 0;  // decoding must overwrite it
    ASSERT_TRUE(ConvertDevicePreset(*image, data.bytes, 4, kPresetFormatWritten));
    for (int o = 0; o < 4; ++o)
        EXPECT_EQ(image->outputs[o].limiter.bypass, 0xFFFFFFFFu) << o;
}

}  // namespace
