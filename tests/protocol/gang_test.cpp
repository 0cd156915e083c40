// Gang state of a device: the group reducer, closures, leaders and targets.
#include "links/device.h"

#include <gtest/gtest.h>

using namespace IComm;

namespace {

// Gang state needs no worker: a device whose socket cannot open is enough.
std::shared_ptr<Device> MakeDevice(ModelType model)
{
    DeviceOptions o;
    o.localAddress = "192.0.2.1";
    return Device::Create(0x7F000001, 1, model, gum::Intern("0x9"), 0, o);
}

TEST(GangState, GroupReducesFunctionGangs)
{
    auto d = MakeDevice(1);
    d->SetGangWord(Device::InputGangWord(0, 0), 0b0111);
    d->SetInputGangGroup(0, 0b0110);
    EXPECT_EQ(d->GangWord(Device::InputGangWord(0, 0)), 0b0011u);
    EXPECT_EQ(d->GetGangedInputs(0, 2), 0b0111u);

    uint32_t first, own, ganged, targets;
    EXPECT_EQ(d->GetGangTargets(0x2062, first, own, ganged, targets), 0x2060u);  // In C's gain
    EXPECT_EQ(first, 0x2060u);
    EXPECT_EQ(own, 0b0100u);
    EXPECT_EQ(ganged, 0b0111u);
    EXPECT_EQ(targets, 0b0011u);  // In C is a non-lowest group member
    uint32_t peers;
    EXPECT_EQ(d->GetGangPeers(0x2062, first, targets, peers), 0x2060u);
    EXPECT_EQ(peers, 0b0011u);
}

TEST(GangState, ReducerClearsOneMemberWordsAndIgnoresUnchangedGroups)
{
    auto d = MakeDevice(1);
    d->SetGangWord(Device::InputGangWord(2, 1), 0b0011);
    d->SetInputGangGroup(1, 0b0011);
    EXPECT_EQ(d->GangWord(Device::InputGangWord(2, 1)), 0u);

    // Setting the group to the value it has leaves every word alone.
    d->SetGangWord(Device::InputGangWord(3, 0), 0b0011);
    d->SetInputGangGroup(1, 0b0011);
    EXPECT_EQ(d->GangWord(Device::InputGangWord(3, 0)), 0b0011u);

    // Output groups never touch the mix (function 0).
    d->SetGangWord(Device::OutputGangWord(0, 0), 0b0011);
    d->SetGangWord(Device::OutputGangWord(5, 0), 0b0011);
    d->SetOutputGangGroup(0, 0b0011);
    EXPECT_EQ(d->GangWord(Device::OutputGangWord(0, 0)), 0b0011u);
    EXPECT_EQ(d->GangWord(Device::OutputGangWord(5, 0)), 0u);
}

TEST(GangState, MixIsNotWidenedByGroups)
{
    auto d = MakeDevice(1);
    d->SetOutputGangGroup(0, 0b0011);
    EXPECT_EQ(d->GetGangedOutputs(0, 1), 0b0010u);
    EXPECT_EQ(d->GetGangedOutputs(5, 1), 0b0011u);
    uint32_t first, own, ganged, targets;
    EXPECT_EQ(d->GetGangTargets(0x2075, first, own, ganged, targets), 0x2074u);
    EXPECT_EQ(targets, 0b0001u);
    EXPECT_EQ(d->GetGangTargets(0x10000001, first, own, ganged, targets), 0x10000001u);
    EXPECT_EQ(ganged, 0b0010u);

    // A mix gang keeps its non-lowest members as targets.
    d->SetGangWord(Device::OutputGangWord(0, 0), 0b0111);
    EXPECT_EQ(d->GetGangTargets(0x10000002, first, own, ganged, targets), 0x10000000u);
    EXPECT_EQ(ganged, 0b0111u);
    EXPECT_EQ(targets, 0b0111u);
}

TEST(GangState, GroupLeader)
{
    auto d = MakeDevice(1);
    d->SetInputGangGroup(0, 0b0011);
    d->SetOutputGangGroup(0, 0b0011);
    EXPECT_FALSE(d->IsGroupLeader(0x2061));  // In B gain
    EXPECT_TRUE(d->IsGroupLeader(0x2060));
    EXPECT_FALSE(d->IsGroupLeader(0x20A7));     // In B delay
    EXPECT_TRUE(d->IsGroupLeader(0x10000001));  // mix: never
    EXPECT_FALSE(d->IsGroupLeader(0x2075));
    EXPECT_TRUE(d->IsGroupLeader(0x2065));  // a mute is in no block
}

TEST(GangState, OutsideEveryBlockAndCleared)
{
    auto d = MakeDevice(1);
    uint32_t first, own, ganged, targets;
    EXPECT_EQ(d->GetGangTargets(0x14000002, first, own, ganged, targets), 0x14000002u);
    EXPECT_EQ(first, 0x14000002u);
    EXPECT_EQ(own | ganged | targets, 1u);
    EXPECT_EQ(own & ganged & targets, 1u);

    d->SetInputGangGroup(0, 0b1100);
    d->SetGangWord(Device::InputGangWord(1, 0), 0b0011);
    d->ClearGanging();
    for (int f = 0; f < 5; ++f)
        EXPECT_EQ(d->GetGangedInputs(f, 3), 0b1000u);
    for (int i = 0; i < Device::kGangWords; ++i)
        EXPECT_EQ(d->GangWord(i), 0u);
}

TEST(GangState, TwoInputModelLooksAtFirstWordsOnly)
{
    auto d = MakeDevice(0);
    d->SetGangWord(Device::InputGangWord(0, 1), 0b0011);  // second gang word: ignored
    EXPECT_EQ(d->GetGangedInputs(0, 0), 0b0001u);
    d->SetInputGangGroup(1, 0b0011);  // ignored by getters...
    EXPECT_EQ(d->GetGangedInputs(-1, 0), 0b0001u);
    EXPECT_EQ(d->GangWord(Device::InputGangWord(0, 1)), 0u);  // ...but still reduces
    d->SetInputGangGroup(0, 0b0011);
    EXPECT_EQ(d->GetGangedInputs(-1, 1), 0b0011u);

    auto copy = MakeDevice(0);
    copy->CopyGanging(*d);
    for (int i = 0; i < Device::kGangWords; ++i)
        EXPECT_EQ(copy->GangWord(i), d->GangWord(i));
}

TEST(GangState, ClosureFollowsGroupsAndGangs)
{
    auto d = MakeDevice(1);
    d->SetOutputGangGroup(1, 0b1100);                      // outputs 3, 4
    d->SetGangWord(Device::OutputGangWord(3, 0), 0b0101);  // crossover: outputs 1 and 3
    EXPECT_EQ(d->GetGangedOutputs(3, 0), 0b1101u);
    uint32_t first, own, ganged, targets;
    EXPECT_EQ(d->GetGangTargets(0x20A0, first, own, ganged, targets), 0x209Du);  // Out 4 crossover
    EXPECT_EQ(ganged, 0b1101u);
    EXPECT_EQ(targets, 0b0101u);  // output 4 follows its group leader
}

}  // namespace
