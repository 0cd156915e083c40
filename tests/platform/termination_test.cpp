// The request to end (SIGTERM): handed to the program once, then the
// process ends after the grace time or at a second request, also where the
// starter left the signal blocked or ignored. Each case runs in a child
// process of its own (a death test); a child that is not ended waits 20 s
// and exits with status 0, which the expectations refuse.
#include "platform/termination.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include <signal.h>
#include <unistd.h>

namespace {

constexpr int kHanded = 7;  // the exit status of a child whose request was handed over

// What the child's starter may have left: nothing, the signal blocked, or
// ignored (both survive an exec).
enum class Inherited { Nothing, Blocked, Ignored };

void Inherit(Inherited state)
{
    if (state == Inherited::Blocked) {
        sigset_t set;
        sigemptyset(&set);
        sigaddset(&set, SIGTERM);
        pthread_sigmask(SIG_BLOCK, &set, nullptr);
    } else if (state == Inherited::Ignored) {
        signal(SIGTERM, SIG_IGN);
    }
}

[[noreturn]] void WaitToBeEnded()
{
    std::this_thread::sleep_for(std::chrono::seconds(20));
    _exit(0);
}

class TerminationTest : public ::testing::TestWithParam<Inherited> {
protected:
    void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

// The first request reaches the program, which ends itself.
TEST_P(TerminationTest, FirstRequestIsHandedToTheProgram)
{
    EXPECT_EXIT(
        {
            Inherit(GetParam());
            platform::WatchTerminationRequests([] { _exit(kHanded); }, 60'000);
            kill(getpid(), SIGTERM);
            WaitToBeEnded();
        },
        ::testing::ExitedWithCode(kHanded), "");
}

// A program that does not end (its GUI thread busy or stuck) is ended once
// the grace time has passed.
TEST_P(TerminationTest, ProgramThatDoesNotEndIsEndedAfterTheGraceTime)
{
    EXPECT_EXIT(
        {
            Inherit(GetParam());
            platform::WatchTerminationRequests([] {}, 200);
            kill(getpid(), SIGTERM);
            if (!platform::TerminationRequested())
                _exit(3);
            WaitToBeEnded();
        },
        ::testing::KilledBySignal(SIGTERM), "");
}

INSTANTIATE_TEST_SUITE_P(Inherited, TerminationTest,
                         ::testing::Values(Inherited::Nothing, Inherited::Blocked, Inherited::Ignored));

// A second request ends the process at once, within a grace time that has
// not passed.
TEST(Termination, SecondRequestEndsAtOnce)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            platform::WatchTerminationRequests([] {}, 60'000);
            kill(getpid(), SIGTERM);
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            kill(getpid(), SIGTERM);
            WaitToBeEnded();
        },
        ::testing::KilledBySignal(SIGTERM), "");
}

// Once watching has stopped (the program's shut-down is done), nothing is
// handed over and the request ends the process as it would without the
// watcher; before a request, TerminationRequested says no.
TEST(Termination, StoppedWatcherLeavesTheDefault)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            platform::WatchTerminationRequests([] { _exit(kHanded); }, 60'000);
            if (platform::TerminationRequested())
                _exit(3);
            platform::StopWatchingTerminationRequests();
            kill(getpid(), SIGTERM);
            WaitToBeEnded();
        },
        ::testing::KilledBySignal(SIGTERM), "");
}

}  // namespace
