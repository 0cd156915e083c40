#include "widgets/repeataction.h"

#include "widgets_test_util.h"

namespace {

class Repeat : public guitest::FrameTest {
protected:
    // Events in the order they were handled: id and repeated flag.
    std::vector<std::pair<int, bool>> Handled()
    {
        guitest::Pump();
        auto out = handled;
        handled.clear();
        return out;
    }
    void SetUp() override
    {
        FrameTest::SetUp();
        frame->Bind(EVT_REPEAT_ACTION,
                    [this](RepeatActionEvent& e) { handled.emplace_back(e.GetId(), e.IsRepeated()); });
    }
    void Tick(int n)
    {
        for (int i = 0; i < n; ++i)
            RepeatActionTimer::Get()->Notify();
    }
    std::vector<std::pair<int, bool>> handled;
};

TEST_F(Repeat, FirstRepeatOnTheTenthTickThenEveryTick)
{
    RepeatAction action(frame);
    ASSERT_NE(RepeatActionTimer::Get(), nullptr);
    wtest::HandDriveRepeatTimer();

    action.Press();
    // Queued, not handled inside Press.
    EXPECT_TRUE(handled.empty());
    auto events = Handled();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_FALSE(events[0].second);
    EXPECT_EQ(events[0].first, action.GetId());

    Tick(9);
    EXPECT_TRUE(Handled().empty());
    action.Press();  // pressed again while waiting: ignored
    Tick(1);
    events = Handled();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_TRUE(events[0].second);
    Tick(15);
    events = Handled();
    EXPECT_EQ(events.size(), 15u);
    for (auto& e : events)
        EXPECT_TRUE(e.second);

    action.Release();
    Tick(20);
    EXPECT_TRUE(Handled().empty());
    action.Release();  // idle: still nothing
    EXPECT_TRUE(Handled().empty());

    // Press then release before the tenth tick: one event only.
    action.Press();
    Tick(9);
    action.Release();
    Tick(10);
    EXPECT_EQ(Handled().size(), 1u);
}

TEST_F(Repeat, ActionsRepeatIndependentlyInAddressOrder)
{
    auto a = std::make_unique<RepeatAction>(frame);
    auto b = std::make_unique<RepeatAction>(frame);
    RepeatAction silent(nullptr);  // no owner: changes state, posts nothing
    wtest::HandDriveRepeatTimer();
    a->Press();
    Tick(5);
    b->Press();
    silent.Press();
    Handled();
    Tick(5);  // a's tenth tick
    auto events = Handled();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].first, a->GetId());
    Tick(4);  // a repeats on every tick
    EXPECT_EQ(Handled().size(), 4u);
    Tick(1);  // b's tenth tick: both fire, lower address first
    events = Handled();
    ASSERT_EQ(events.size(), 2u);
    const int first = a.get() < b.get() ? a->GetId() : b->GetId();
    EXPECT_EQ(events[0].first, first);
    EXPECT_EQ(silent.GetState(), 2);
    EXPECT_NE(a->GetId(), b->GetId());
}

TEST_F(Repeat, TimerLivesAsLongAsAnActionAndTicksOnlyWhileOneIsHeld)
{
    {
        RepeatAction one(frame), two(frame);
        ASSERT_NE(RepeatActionTimer::Get(), nullptr);
    }
    EXPECT_EQ(RepeatActionTimer::Get(), nullptr);
    RepeatAction again(frame), other(frame);
    RepeatActionTimer* timer = RepeatActionTimer::Get();
    ASSERT_NE(timer, nullptr);
    // Nothing held: no timer wakes the program.
    EXPECT_FALSE(timer->IsRunning());
    again.Press();
    EXPECT_TRUE(timer->IsRunning());
    EXPECT_EQ(timer->GetInterval(), 80);
    other.Press();
    again.Release();
    timer->Notify();  // one action still held
    EXPECT_TRUE(timer->IsRunning());
    other.Release();
    timer->Notify();  // the tick after the last release stops it
    EXPECT_FALSE(timer->IsRunning());
    // Driven by hand (tests), a press never starts it.
    timer->DriveByHand();
    again.Press();
    EXPECT_FALSE(timer->IsRunning());
    again.Release();
    Handled();
}

}  // namespace
