// Changes of the tree reaching simulated amplifiers over loopback: the
// values and blocks each parameter sends, firmware differences, the FIR
// sequence, and the fan-out through device, channel and function gangs.
#include "tests/links/dispatchtesting.h"

#include "protocol/requests.h"

#include <wx/arrstr.h>

#include <cmath>
#include <future>
#include <set>

using namespace dispatchtest;

namespace {

using Dispatch = DispatchWorld;

// The members of a gang list text, in any order.
std::set<wxString> Members(const wxString& text)
{
    std::set<wxString> out;
    for (const wxString& group : wxSplit(text, ';', '\0'))
        for (const wxString& member : wxSplit(group, ',', '\0'))
            out.insert(member);
    return out;
}

TEST_F(Dispatch, GainLeavesAsLinearFactorWithPolarity)
{
    Unit& a = Add(0xA1);
    ASSERT_TRUE(Set(At(a.path, "Audio/Inputs/In A/Gain", "Gain"), -6.0f));
    ASSERT_EQ(Await(a, 1).size(), 1u);
    ASSERT_TRUE(Set(At(a.path, "Audio/Inputs/In A/Polarity", "Reverse"), true));
    auto got = Await(a, 2);
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].id, 0x2060u);
    EXPECT_EQ(got[0].type, 4u);
    EXPECT_NEAR(got[0].Float(), 0.501187f, 1e-5);
    // The polarity shares the gain's id and negates its factor.
    EXPECT_EQ(got[1].id, 0x2060u);
    EXPECT_NEAR(got[1].Float(), -0.501187f, 1e-5);
    EXPECT_EQ(m_recent.Size(), 0u);  // one device, no gang: nothing recorded
}

// Simple settings: the value on the wire for a tree value, per firmware.
TEST_F(Dispatch, SimpleSettingsCarryTheirEncodings)
{
    struct Case {
        const char* element;
        const char* property;
        uint32_t firmware;
        int kind;  // 0 bool, 1 int, 2 float, 3 text
        double value;
        uint32_t id, type;
        uint32_t wire;  // expected u32 (or float bits) at value offset 0
    };
    const Case cases[] = {
        {"Audio/Local IO/Inputs", "Max level", kFirmware16, 1, 0, 0x2055, 0, 3},
        {"Audio/Local IO/Outputs", "Max level", kFirmware16, 1, 3, 0x2056, 0, 2},
        {"Audio/Local IO/Inputs", "Gnd Lift", kFirmware16, 0, 1, 0x2054, 0, 1},
        {"Settings/Audio Sync", "Sample rate", kFirmware16, 1, 5, 0x2053, 0, 5},
        {"Settings/Environment", "Humidity", 0x01020000, 2, 45.7, 0x207D, 2, 45},
        {"Settings/LCD", "Backlight", kFirmware16, 1, 80, 0x207E, 2, 80},
        {"Settings/LCD", "Contrast", 0x01050000, 1, 30, 0x2163, 2, 30},
        {"Audio/Outputs/Out 2/Mute", "Mute", kFirmware16, 0, 1, 0x2069, 2, 1},
    };
    uint64_t id = 0x100;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.property);
        Unit& u = Add(++id, 1, c.firmware);
        const gum::Path p = At(u.path, c.element, c.property);
        if (c.kind == 0)
            ASSERT_TRUE(Set(p, c.value != 0));
        else if (c.kind == 1)
            ASSERT_TRUE(Set(p, static_cast<int32_t>(c.value)));
        else
            ASSERT_TRUE(Set(p, static_cast<float>(c.value)));
        auto got = Await(u, 1);
        ASSERT_EQ(got.size(), 1u);
        EXPECT_EQ(got[0].id, c.id);
        EXPECT_EQ(got[0].type, c.type);
        EXPECT_EQ(got[0].U32(), c.wire);
    }
    // Humidity travels as a float from firmware 1.2.1 on.
    Unit& u = Add(++id, 1, 0x01020100);
    ASSERT_TRUE(Set(At(u.path, "Settings/Environment", "Humidity"), 45.7f));
    auto got = Await(u, 1);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].type, 4u);
    EXPECT_FLOAT_EQ(got[0].Float(), 45.7f);
}

TEST_F(Dispatch, SettingsTheFirmwareLacksAreNotSent)
{
    Unit& a = Add(0xA2, 1, kFirmware14);
    ASSERT_TRUE(Set(At(a.path, "Settings/LCD", "Contrast"), int32_t{20}));
    EXPECT_TRUE(Drain(a).empty());
    // A property that maps to no id, and the network settings, send nothing.
    ASSERT_TRUE(Set(At(a.path, "Audio/Inputs/In A/Meter", "RMS"), -20.0f, gum::kLevelCommunication));
    ASSERT_TRUE(Set(At(a.path, "Settings/Network", "Subnet mask"), wxString("255.0.0.0")));
    EXPECT_TRUE(Drain(a).empty());
}

TEST_F(Dispatch, TextsTravelAsUtf16WithTerminator)
{
    Unit& a = Add(0xA3);
    ASSERT_TRUE(Set(At(a.path, "About", "Label"), wxString::FromUTF8("Bühne")));
    auto got = Await(a, 1);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].id, 0x0002u);
    EXPECT_EQ(got[0].type, 6u);
    ASSERT_GE(got[0].value.size(), 12u);
    EXPECT_EQ(LoadU16(&got[0].value[2]), 0xFCu);
    EXPECT_EQ(LoadU16(&got[0].value[10]), 0u);
}

// Blocks carry the whole function, read from the tree around the change.
TEST_F(Dispatch, BlocksCarryTheWholeFunction)
{
    Unit& a = Add(0xA4);
    const gum::Path band3 = a.path + gum::Path("Audio/Outputs/Out 2/PEQ/Band 3");
    ASSERT_TRUE(Set(band3.WithProperty(gum::Intern("Type")), int32_t{9}));
    ASSERT_EQ(Await(a, 1).size(), 1u);
    ASSERT_TRUE(Set(band3.WithProperty(gum::Intern("Frequency")), 250.0f));
    auto got = Await(a, 2);
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[1].id, 0x2096u);
    EXPECT_EQ(got[1].type, 32776u);
    ASSERT_EQ(got[1].value.size(), kPeqBlockSize);
    EXPECT_EQ(got[1].value[12 + 24 * 2], 12);  // type index 9 is code 12
    EXPECT_FLOAT_EQ(LoadF32(&got[1].value[16 + 24 * 2]), 250.0f);

    ASSERT_TRUE(Set(At(a.path, "Audio/Mix Mtx/Out 3/In B", "Level"), -3.0f));
    ASSERT_EQ(Await(a, 3).size(), 3u);
    ASSERT_TRUE(Set(At(a.path, "Audio/Mix Mtx/Out 3/In B", "Route"), true));
    ASSERT_TRUE(Set(At(a.path, "Audio/Outputs/Out 1/X-over/Low-pass", "Frequency"), 800.0f));
    ASSERT_TRUE(Set(At(a.path, "Settings/Meters", "Peak hold"), 1.5f));
    got = Await(a, 2 + 2 + 1 + 12);
    ASSERT_EQ(got.size(), 17u);
    EXPECT_EQ(got[3].id, 0x20A5u);
    ASSERT_EQ(got[3].value.size(), kMixBlockSize);
    EXPECT_EQ(LoadU32(&got[3].value[32 * 1 + 4 * 2]), 1u);
    EXPECT_FLOAT_EQ(LoadF32(&got[3].value[128 + 32 * 1 + 4 * 2]), -3.0f);
    EXPECT_EQ(got[4].id, 0x209Du);
    EXPECT_FLOAT_EQ(LoadF32(&got[4].value[20]), 800.0f);
    for (uint32_t i = 0; i < 12; ++i) {
        EXPECT_EQ(got[5 + i].id, 0x20B2u + i);
        EXPECT_FLOAT_EQ(LoadF32(&got[5 + i].value[8]), 1.5f);
    }
}

TEST_F(Dispatch, DelayAndLimiterBlocksFollowTheFirmware)
{
    Unit& old = Add(0xB1, 1, kFirmware14);
    Unit& mid = Add(0xB2, 1, 0x01050700);
    Unit& cur = Add(0xB3, 1, 0x01060000);
    // Changes of one queue key wait for each other: a newer one replaces
    // one still waiting.
    for (Unit* u : {&old, &mid}) {
        ASSERT_TRUE(Set(At(u->path, "Audio/Outputs/Out 4/Drv Align", "Distance"), 1.25f));
        ASSERT_EQ(Await(*u, 1).size(), 1u);
        ASSERT_TRUE(Set(At(u->path, "Audio/Outputs/Out 4/Delay", "Distance"), 3.5f));
    }
    // Before 1.5 one block carries the delay and the driver alignment.
    auto got = Await(old, 2);
    ASSERT_EQ(got.size(), 2u);
    for (const auto& r : got) {
        EXPECT_EQ(r.id, 0x20ADu);
        EXPECT_EQ(r.type, 32780u);
        EXPECT_EQ(r.value.size(), kLongDelayBlockSize);
    }
    EXPECT_FLOAT_EQ(LoadF32(&got[1].value[20]), 3.5f);
    EXPECT_FLOAT_EQ(LoadF32(&got[1].value[24]), 1.25f);
    got = Await(mid, 2);
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(Ids(got), (std::vector<uint32_t>{0x215E, 0x20AD}));
    EXPECT_EQ(got[0].value.size(), kShortDelayBlockSize);
    EXPECT_FLOAT_EQ(LoadF32(&got[1].value[8]), 3.5f);

    for (Unit* u : {&mid, &cur})
        ASSERT_TRUE(Set(At(u->path, "Audio/Outputs/Out 1/Limiter", "Attack"), 7.0f));
    got = Await(mid, 3);
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(got[2].id, 0x20C2u);
    EXPECT_EQ(got[2].type, 32785u);
    EXPECT_EQ(got[2].value.size(), kShortLimiterBlockSize);
    got = Await(cur, 1);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].value.size(), kLongLimiterBlockSize);
    EXPECT_FLOAT_EQ(LoadF32(&got[0].value[12]), 7.0f);
}

TEST_F(Dispatch, FirChangeGoesMuteFilterUnmute)
{
    Unit& a = Add(0xC1);
    ASSERT_TRUE(Set(At(a.path, "Audio/Outputs/Out 2/FIR filter", "Enable"), true));
    ASSERT_TRUE(a.amp->WaitForRequests(1, 3000));
    ASSERT_TRUE(Drain(a).size() >= 1);  // the enable's own sequence
    a.amp->ClearRequests();

    const std::vector<float> taps = {0.5f, 0.25f, 0.125f};
    ASSERT_TRUE(Set(At(a.path, "Audio/Outputs/Out 2/FIR filter", "Coefficients"), taps));
    ASSERT_TRUE(a.amp->WaitForRequests(5, 3000));  // mute, start, block, finish, unmute
    std::vector<uint32_t> codes;
    const auto requests = a.amp->Requests();
    for (const auto& r : requests)
        codes.push_back(r.code);
    ASSERT_EQ(codes, (std::vector<uint32_t>{ampsim::kCmdSetProperty, kCmdFirStart, kCmdFirBlock,
                                            kCmdFirFinish, ampsim::kCmdSetProperty}));
    auto sets = SetRequests(*a.amp);
    EXPECT_EQ(sets[0].id, 0x2069u);
    EXPECT_EQ(sets[0].U32(), 1u);
    EXPECT_EQ(sets[1].id, 0x2069u);
    EXPECT_EQ(sets[1].U32(), 0u);
    // The coefficients travel last first.
    const auto stored = a.amp->Catalogue().fir;
    ASSERT_EQ(stored.count(1), 1u);
    EXPECT_EQ(stored.at(1).coefficients, (std::vector<float>{0.125f, 0.25f, 0.5f}));
    EXPECT_FALSE(stored.at(1).bypass);

    // A muted output is not muted again nor unmuted.
    ASSERT_TRUE(Set(At(a.path, "Audio/Outputs/Out 2/Mute", "Mute"), true));
    ASSERT_EQ(Await(a, 3).size(), 3u);
    a.amp->ClearRequests();
    ASSERT_TRUE(Set(At(a.path, "Audio/Outputs/Out 2/FIR filter", "Coefficients"), std::vector<float>{1.0f}));
    ASSERT_TRUE(a.amp->WaitForRequests(3, 3000));
    EXPECT_TRUE(Drain(a).empty());
    EXPECT_EQ(a.amp->Requests().size(), 4u);  // start, block, finish, and the marker
}

// Each member of a gang is sent what its own tree holds around the copied
// value: a muted member's output is not unmuted by a filter change made on
// an unmuted one.
TEST_F(Dispatch, GangMembersAreSentTheirOwnSettings)
{
    Unit& a = Add(0xC3);
    Unit& b = Add(0xC4);
    ASSERT_TRUE(Set(At(b.path, "Audio/Outputs/Out 1/Mute", "Mute"), true));
    ASSERT_EQ(Await(b, 1).size(), 1u);
    b.amp->ClearRequests();
    SetGangs(kPathLocalGangingInterDevice, "/0xc3,/0xc4");
    ASSERT_TRUE(Set(At(a.path, "Audio/Outputs/Out 1/FIR filter", "Coefficients"), std::vector<float>{0.5f}));
    EXPECT_EQ(Get<gum::FloatVector>(At(b.path, "Audio/Outputs/Out 1/FIR filter", "Coefficients")),
              gum::FloatVector{0.5f});
    ASSERT_TRUE(b.amp->WaitForRequests(3, 3000));  // start, block, finish
    EXPECT_TRUE(Drain(b).empty());                 // no unmute
    // A's filter is off: no mute before, the unmute after all the same.
    const auto sentToA = Drain(a);
    ASSERT_EQ(Ids(sentToA), std::vector<uint32_t>{0x2068});
    EXPECT_EQ(sentToA[0].U32(), 0u);
    EXPECT_TRUE(Get<bool>(At(b.path, "Audio/Outputs/Out 1/Mute", "Mute")));
}

TEST_F(Dispatch, AnUnreadableValueSendsNothingAndIsLogged)
{
    ErrorRecorder errors;
    Unit& a = Add(0xC2);
    // The polarity goes out of the dispatch's reach: the gain cannot be
    // sent without it (a zero would be full attenuation, a wrong sign
    // a polarity flip).
    const gum::Path reverse = At(a.path, "Audio/Inputs/In B/Polarity", "Reverse");
    m_gui->SetLevel(gum::kLevelInternal);
    ASSERT_TRUE(m_gui->SetPropertyReadLevel(reverse, gum::kLevelInternal));
    m_gui->SetLevel(gum::kLevelGui);
    ASSERT_TRUE(Set(At(a.path, "Audio/Inputs/In B/Gain", "Gain"), -10.0f));
    EXPECT_TRUE(Drain(a).empty());
    const auto logged = errors.Errors();
    ASSERT_EQ(logged.size(), 1u);
    EXPECT_NE(logged[0].find("Reverse"), wxString::npos);
}

// ---------------------------------------------------------------- gangs

TEST_F(Dispatch, ChannelsGangedOnOneDeviceFollowInTheTree)
{
    Unit& a = Add(0xD1);
    // The first reply comes after the gain's 50 ms, as on a loaded machine:
    // the link sends that request again, which is no second change.
    ampsim::Faults late;
    late.delayedReplies = 1;
    late.replyDelayMs = 120;
    a.amp->SetFaults(late);
    // Inputs A and B ganged for gain: both take the value, both are sent.
    a.device->SetGangWord(Device::InputGangWord(0, 0), 0b0011);
    ASSERT_TRUE(Set(At(a.path, "Audio/Inputs/In B/Gain", "Gain"), -12.0f));
    EXPECT_FLOAT_EQ(Get<float>(At(a.path, "Audio/Inputs/In A/Gain", "Gain")), -12.0f);
    auto got = Await(a, 2);
    EXPECT_EQ(Ids(got), (std::vector<uint32_t>{0x2060, 0x2061}));
    EXPECT_NEAR(got[0].Float(), std::pow(10.0, -12.0 / 20.0), 1e-6);
    EXPECT_NEAR(got[1].Float(), std::pow(10.0, -12.0 / 20.0), 1e-6);
    // As a channel group only the group's lowest channel is sent.
    a.amp->ClearRequests();
    a.device->SetGangWord(Device::InputGangWord(0, 0), 0);
    a.device->SetInputGangGroup(0, 0b0011);
    ASSERT_TRUE(Set(At(a.path, "Audio/Inputs/In B/Gain", "Gain"), -3.0f));
    EXPECT_FLOAT_EQ(Get<float>(At(a.path, "Audio/Inputs/In A/Gain", "Gain")), -3.0f);
    EXPECT_EQ(Ids(Drain(a)), std::vector<uint32_t>{0x2060});
}

TEST_F(Dispatch, GroupWordsUpdateTheGangStateAndUseTheModelsKey)
{
    Unit& small = Add(0xD2, 0);  // the 2-input model
    ASSERT_TRUE(Set(At(small.path, "Audio/Ganging", "Out group 1"), int32_t{0b1100}));
    auto got = Await(small, 1);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].id, 0x5002u);
    EXPECT_EQ(got[0].U32(), 0b1100u);
    EXPECT_EQ(small.device->GangWord(Device::OutputGroupWord(1)), 0b1100u);
}

TEST_F(Dispatch, DeviceGangCopiesAndSendsToEveryMember)
{
    Unit& a = Add(0xE1);
    Unit& b = Add(0xE2);
    Unit& c = Add(0xE3);
    SetGangs(kPathLocalGangingInterDevice, "/0xe1,/0xe2,/0xe3");
    EXPECT_EQ(m_dispatcher->DeviceGangGroupOf(gum::Intern("0xe2")), 0);
    ASSERT_TRUE(Set(At(a.path, "Audio/Outputs/Out 3/Mute", "Mute"), true));
    for (Unit* u : {&a, &b, &c}) {
        EXPECT_TRUE(Get<bool>(At(u->path, "Audio/Outputs/Out 3/Mute", "Mute")));
        auto got = Await(*u, 1);
        ASSERT_EQ(got.size(), 1u);
        EXPECT_EQ(got[0].id, 0x206Au);
        EXPECT_EQ(got[0].U32(), 1u);
    }
    // One entry per (id, gang key), holding the time of the last send.
    EXPECT_EQ(m_recent.Size(), 1u);
    int64_t time = 0;
    ASSERT_TRUE(m_recent.Lookup(0x206A, 0, time));
    EXPECT_EQ(time, m_now);
}

TEST_F(Dispatch, AReportFromOneMemberIsSentToTheOthersOnly)
{
    Unit& a = Add(0xE4);
    Unit& b = Add(0xE5);
    SetGangs(kPathLocalGangingInterDevice, "/0xe4,/0xe5");
    // The tree takes amplifier A's report while its origin is set.
    m_origin = 0xE4;
    ASSERT_TRUE(Set(At(a.path, "Audio/Outputs/Out 3/Mute", "Mute"), true, gum::kLevelCommunication));
    m_origin = 0;
    EXPECT_TRUE(Get<bool>(At(b.path, "Audio/Outputs/Out 3/Mute", "Mute")));
    EXPECT_EQ(Ids(Await(b, 1)), std::vector<uint32_t>{0x206A});
    EXPECT_TRUE(Drain(a).empty());
    EXPECT_EQ(m_recent.Size(), 0u);
}

TEST_F(Dispatch, AReportIsNotSentBackButItsGangedChannelsAre)
{
    Unit& a = Add(0xE6);
    a.device->SetGangWord(Device::InputGangWord(0, 0), 0b0011);
    m_origin = 0xE6;
    ASSERT_TRUE(Set(At(a.path, "Audio/Inputs/In A/Gain", "Gain"), -4.0f, gum::kLevelCommunication));
    m_origin = 0;
    EXPECT_FLOAT_EQ(Get<float>(At(a.path, "Audio/Inputs/In B/Gain", "Gain")), -4.0f);
    EXPECT_EQ(Ids(Drain(a)), std::vector<uint32_t>{0x2061});
}

// A report of a grouped channel other than the group's lowest, decoded
// before the amplifier's group was known and applied after it, is no value
// of the group: it is neither copied over the group nor sent to its lowest
// channel. The same change made by a user goes to the lowest channel.
TEST_F(Dispatch, ALateReportOfAGroupedChannelChangesNothingElse)
{
    Unit& a = Add(0xE7);
    Unit& b = Add(0xE8);
    SetGangs(kPathLocalGangingInterDevice, "/0xe7,/0xe8");
    a.device->SetOutputGangGroup(0, 0b0011);
    ASSERT_TRUE(Set(At(a.path, "Audio/Outputs/Out 1/Gain", "Gain"), -10.0f));
    auto settle = [&] {
        Drain(a);
        Drain(b);
        a.amp->ClearRequests();
        b.amp->ClearRequests();
    };
    settle();
    m_origin = 0xE7;
    ASSERT_TRUE(Set(At(a.path, "Audio/Outputs/Out 2/Gain", "Gain"), -6.0f, gum::kLevelCommunication));
    m_origin = 0;
    EXPECT_FLOAT_EQ(Get<float>(At(a.path, "Audio/Outputs/Out 1/Gain", "Gain")), -10.0f);
    EXPECT_FLOAT_EQ(Get<float>(At(b.path, "Audio/Outputs/Out 2/Gain", "Gain")), 0.0f);
    EXPECT_TRUE(Drain(a).empty());
    EXPECT_TRUE(Drain(b).empty());

    settle();
    ASSERT_TRUE(Set(At(a.path, "Audio/Outputs/Out 2/Gain", "Gain"), -3.0f));
    EXPECT_FLOAT_EQ(Get<float>(At(a.path, "Audio/Outputs/Out 1/Gain", "Gain")), -3.0f);
    EXPECT_EQ(Ids(Drain(a)), std::vector<uint32_t>{0x2074});
}

TEST_F(Dispatch, ChannelAndFunctionGangsAcrossDevices)
{
    Unit& a = Add(0xF1);
    Unit& b = Add(0xF2);
    Unit& c = Add(0xF3);
    // Polarity follows a gain function gang, onto another channel.
    SetGangs(kPathLocalGangingInterDeviceFunction,
             "/0xf1/Audio/Inputs/In A/Gain,/0xf2/Audio/Inputs/In C/Gain;"
             "/0xf1/Audio/Outputs/Out 3/Mute,/0xf3/Audio/Outputs/Out 3/Mute;"
             "/0xf1/Audio/Outputs/Out 1/Mute,/0xf2/Audio/Outputs/Out 1/Mute");
    SetGangs(kPathLocalGangingInterDeviceChannel, "/0xf1/Audio/Outputs/Out 5,/0xf3/Audio/Outputs/Out 6");
    ASSERT_TRUE(Set(At(a.path, "Audio/Inputs/In A/Polarity", "Reverse"), true));
    EXPECT_TRUE(Get<bool>(At(b.path, "Audio/Inputs/In C/Polarity", "Reverse")));
    EXPECT_EQ(Ids(Await(b, 1)), std::vector<uint32_t>{0x2062});
    EXPECT_LT(Await(b, 1)[0].Float(), 0.0f);
    EXPECT_TRUE(Recorded(0x2060, 2000));

    // A mute gang of output 3 takes a mute of output 3, not the one of output 1.
    ASSERT_TRUE(Set(At(a.path, "Audio/Outputs/Out 3/Mute", "Mute"), true));
    EXPECT_TRUE(Get<bool>(At(c.path, "Audio/Outputs/Out 3/Mute", "Mute")));
    EXPECT_FALSE(Get<bool>(At(b.path, "Audio/Outputs/Out 1/Mute", "Mute")));
    EXPECT_FALSE(Get<bool>(At(a.path, "Audio/Outputs/Out 1/Mute", "Mute")));
    EXPECT_EQ(Ids(Await(c, 1)), std::vector<uint32_t>{0x206A});

    // A channel gang carries every function of the channel, not its mute.
    ASSERT_TRUE(Set(At(a.path, "Audio/Outputs/Out 5/Limiter", "Release"), 100.0f));
    EXPECT_FLOAT_EQ(Get<float>(At(c.path, "Audio/Outputs/Out 6/Limiter", "Release")), 100.0f);
    ASSERT_TRUE(Set(At(a.path, "Audio/Outputs/Out 5/Mute", "Mute"), true));
    EXPECT_FALSE(Get<bool>(At(c.path, "Audio/Outputs/Out 6/Mute", "Mute")));
    EXPECT_EQ(Ids(Drain(c)), (std::vector<uint32_t>{0x206A, 0x20C7}));
}

// Another client answering a gang copy with a change of its own (as panes
// and services do) is dispatched after the change in progress instead of
// locking up the device map.
TEST_F(Dispatch, ChangesMadeWhileACopyIsHeardFollowIt)
{
    Unit& a = Add(0x15);
    Unit& b = Add(0x16);
    SetGangs(kPathLocalGangingInterDevice, "/0x15,/0x16");
    struct Follower : gum::Proxy {
        void OnPropertyChanged(const gum::Path&) override
        {
            gum::GuardedSet<bool>(gum::Tree::Get(), GetLevel(), this, follow, &gum::Property::SetValue, true);
        }
        gum::Path follow;
    } follower;
    follower.follow = At(b.path, "Audio/Outputs/Out 4/Mute", "Mute");
    follower.Subscribe(At(b.path, "Audio/Outputs/Out 3/Mute", "Mute"));
    ASSERT_TRUE(Set(At(a.path, "Audio/Outputs/Out 3/Mute", "Mute"), true));
    EXPECT_TRUE(Get<bool>(At(a.path, "Audio/Outputs/Out 4/Mute", "Mute")));
    for (Unit* u : {&a, &b})
        EXPECT_EQ(Ids(Drain(*u)), (std::vector<uint32_t>{0x206A, 0x206B}));
}

// The copies into ganged channels and devices notify the tree's other
// clients; such a client may call any listener service, which takes the
// device map. The map must not be held while the copies are made.
TEST_F(Dispatch, GangCopiesAreMadeWithoutHoldingTheDeviceMap)
{
    struct Case {
        const char* what;
        const gum::Path* list;  // null: the gang on the changed device itself
        const char* gangs;
        const char* changed;  // on the first device
        const char* copied;   // on the second device (on the first without a list)
        float value;          // written unless the change is a mute
    };
    const Case cases[] = {
        {"device gang", &kPathLocalGangingInterDevice, "/0xc1,/0xc2", "Audio/Outputs/Out 3/Mute:Mute",
         "Audio/Outputs/Out 3/Mute:Mute", 0.0f},
        {"channel gang", &kPathLocalGangingInterDeviceChannel,
         "/0xc1/Audio/Outputs/Out 5,/0xc2/Audio/Outputs/Out 6", "Audio/Outputs/Out 5/Limiter:Release",
         "Audio/Outputs/Out 6/Limiter:Release", 100.0f},
        {"function gang", &kPathLocalGangingInterDeviceFunction,
         "/0xc1/Audio/Inputs/In A/Gain,/0xc2/Audio/Inputs/In C/Gain", "Audio/Inputs/In A/Gain:Gain",
         "Audio/Inputs/In C/Gain:Gain", -3.0f},
        {"channels ganged on the device", nullptr, "", "Audio/Inputs/In B/Gain:Gain",
         "Audio/Inputs/In A/Gain:Gain", -6.0f},
    };
    Unit& a = Add(0xC1);
    Unit& b = Add(0xC2);
    a.device->SetGangWord(Device::InputGangWord(0, 0), 0b0011);
    // A client that, when told of the copy, asks another thread to take the
    // map, as a service called from its handler would in this thread.
    struct Prober : gum::Proxy {
        void OnPropertyChanged(const gum::Path&) override
        {
            ++heard;
            auto took = std::async(std::launch::async, [this] {
                std::unique_lock<std::mutex> lock(*map, std::try_to_lock);
                return lock.owns_lock();
            });
            mapFree = mapFree && took.get();
        }
        std::mutex* map = nullptr;
        int heard = 0;
        bool mapFree = true;
    };
    auto split = [](const Unit& u, const char* relative) {
        const wxString text = wxString::FromUTF8(relative);
        return u.path + gum::Path(text.BeforeFirst(':'), text.AfterFirst(':'));
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Only this case's gang (a list already empty does not change).
        for (const gum::Path* list : {&kPathLocalGangingInterDevice, &kPathLocalGangingInterDeviceChannel,
                                      &kPathLocalGangingInterDeviceFunction})
            Set(*list, list == c.list ? wxString::FromUTF8(c.gangs) : wxString());
        Prober prober;
        prober.map = &m_mapMutex;
        prober.Subscribe(split(c.list ? b : a, c.copied));
        const gum::Path changed = split(a, c.changed);
        if (changed.GetProperty() == kNameMute)
            ASSERT_TRUE(Set(changed, true));
        else
            ASSERT_TRUE(Set(changed, c.value));
        EXPECT_EQ(prober.heard, 1);
        EXPECT_TRUE(prober.mapFree);
    }
}

TEST_F(Dispatch, ADeviceGangWinsOverAChannelGang)
{
    Unit& a = Add(0x11);
    Unit& b = Add(0x12);
    Unit& c = Add(0x13);
    SetGangs(kPathLocalGangingInterDevice, "/0x11,/0x12");
    SetGangs(kPathLocalGangingInterDeviceChannel, "/0x11/Audio/Inputs/In A,/0x13/Audio/Inputs/In A");
    ASSERT_TRUE(Set(At(a.path, "Audio/Inputs/In A/Gain", "Gain"), -2.0f));
    EXPECT_FLOAT_EQ(Get<float>(At(b.path, "Audio/Inputs/In A/Gain", "Gain")), -2.0f);
    EXPECT_FLOAT_EQ(Get<float>(At(c.path, "Audio/Inputs/In A/Gain", "Gain")), 0.0f);
    EXPECT_EQ(Ids(Await(b, 1)), std::vector<uint32_t>{0x2060});
    EXPECT_TRUE(Drain(c).empty());
}

TEST_F(Dispatch, EnvironmentReachesEveryConnectedDeviceOnce)
{
    Unit& a = Add(0x21);
    Unit& b = Add(0x22);
    Unit& c = Add(0x23);
    Unit& d = Add(0x24);  // connected to none of them
    const gum::Path virtualDevice = AddElementOnly("Virtual device #0");
    SetGangs(kPathLocalGangingInterDeviceFunction,
             "/0x21/Audio/Outputs/Out 2/Delay,/0x22/Audio/Outputs/Out 7/Delay");
    SetGangs(kPathLocalGangingInterDevice, "/0x22,/0x23,/Virtual device #0");
    ASSERT_TRUE(Set(At(a.path, "Settings/Environment", "Temperature"), 30.0f));
    for (Unit* u : {&a, &b, &c}) {
        EXPECT_FLOAT_EQ(Get<float>(At(u->path, "Settings/Environment", "Temperature")), 30.0f);
        const auto got = Drain(*u);
        ASSERT_EQ(Ids(got), std::vector<uint32_t>{0x207C});
        EXPECT_FLOAT_EQ(got[0].Float(), 30.0f);
    }
    // The virtual device has no link: it gets nothing, not even the copy.
    EXPECT_FLOAT_EQ(Get<float>(At(virtualDevice, "Settings/Environment", "Temperature")), 21.0f);
    EXPECT_FLOAT_EQ(Get<float>(At(d.path, "Settings/Environment", "Temperature")), 21.0f);
    EXPECT_TRUE(Drain(d).empty());
    EXPECT_TRUE(Recorded(0x207C, 0));
}

TEST_F(Dispatch, GangListsAreReadFromTheTreeAndEmptyTheEchoRecord)
{
    Unit& a = Add(0x31);
    Add(0x32);
    SetGangs(kPathLocalGangingInterDevice, "/0x31,/0x32");
    ASSERT_TRUE(Set(At(a.path, "Audio/Inputs/In A/Mute", "Mute"), true));
    EXPECT_TRUE(Recorded(0x2064, 0));
    SetGangs(kPathLocalGangingInterDeviceChannel, "/0x31/Audio/Inputs/In A,/0x32/Audio/Inputs/In B");
    EXPECT_EQ(m_recent.Size(), 0u);
    ASSERT_EQ(m_dispatcher->DeviceGangs().size(), 1u);
    ASSERT_EQ(m_dispatcher->ChannelGangs().size(), 1u);
}

TEST_F(Dispatch, LeavingInterDeviceGangs)
{
    Unit& a = Add(0x41);
    Add(0x42);
    Unit& c = Add(0x43);
    Add(0x44);
    SetGangs(kPathLocalGangingInterDevice, "/0x41,/0x42;/0x43,/0x44");
    SetGangs(kPathLocalGangingInterDeviceChannel,
             "/0x41/Audio/Inputs/In A,/0x43/Audio/Inputs/In A,/0x44/Audio/Inputs/In A");
    a.device->SetGangWord(Device::InputGangWord(1, 0), 0b0011);

    struct Watcher : gum::Proxy {
        void OnPropertyChanged(const gum::Path& p) override
        {
            heard.push_back(p.ToResolvedString() + ":" + p.GetProperty().Text());
        }
        std::vector<wxString> heard;
    } watcher;
    watcher.Subscribe(gum::Path("/Local/Ganging", "*"));
    watcher.Subscribe(gum::Path("/Local/GUI/Triggers", "*"));

    m_dispatcher->RemoveFromInterDeviceGanging(gum::Intern("0x41"));
    EXPECT_EQ(Members(Get<wxString>(kPathLocalGangingInterDevice)), (std::set<wxString>{"/0x43", "/0x44"}));
    EXPECT_EQ(Members(Get<wxString>(kPathLocalGangingInterDeviceChannel)),
              (std::set<wxString>{"/0x43/Audio/Inputs/In A", "/0x44/Audio/Inputs/In A"}));
    EXPECT_EQ(a.device->GangWord(Device::InputGangWord(1, 0)), 0u);
    EXPECT_EQ(m_dispatcher->DeviceGangGroupOf(gum::Intern("0x41")), -1);
    EXPECT_EQ(m_dispatcher->DeviceGangGroupOf(gum::Intern("0x44")), 0);
    EXPECT_EQ(watcher.heard.size(), 3u);

    // A device in no gang: nothing written, its gang state cleared all the
    // same and the pane told to refresh.
    watcher.heard.clear();
    c.device->SetGangWord(Device::OutputGangWord(5, 0), 0b0110);
    Unit& e = Add(0x45);
    e.device->SetGangWord(Device::OutputGangWord(5, 0), 0b0110);
    m_dispatcher->RemoveFromInterDeviceGanging(gum::Intern("0x45"));
    EXPECT_EQ(e.device->GangWord(Device::OutputGangWord(5, 0)), 0u);
    EXPECT_EQ(c.device->GangWord(Device::OutputGangWord(5, 0)), 0b0110u);
    ASSERT_EQ(watcher.heard.size(), 1u);
    EXPECT_EQ(watcher.heard[0], "/Local/GUI/Triggers:Refresh ganging panel");
}

TEST(DispatchNames, RemoveNameFromGroupsDropsShortGroups)
{
    gum::PathGroups groups;
    gum::ParsePathGroups(groups, "/0x1/Audio/Inputs/In A,/0x2/Audio/Inputs/In A;"
                                 "/0x1/Audio/Inputs/In B,/0x3/Audio/Inputs/In B,/0x4/Audio/Inputs/In B;"
                                 "/0x5,/0x6");
    EXPECT_TRUE(ChangeDispatcher::RemoveNameFromGroups(groups, gum::Intern("0x1")));
    ASSERT_EQ(groups.size(), 2u);
    EXPECT_EQ(groups[0].size(), 2u);
    EXPECT_FALSE(ChangeDispatcher::RemoveNameFromGroups(groups, gum::Intern("0x9")));
    EXPECT_EQ(ParseDeviceId("0x1a2B"), 0x1A2Bu);
    EXPECT_EQ(ParseDeviceId("ff zz"), 0xFFu);
    EXPECT_EQ(ParseDeviceId("Virtual device #0"), 0u);
}

}  // namespace
