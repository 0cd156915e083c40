// When the answers to access blocks are taken into the decoding: only once
// the listener has read everything that reached its socket before them.
#include "links/accessanswers.h"

#include "protocol/peer.h"
#include "protocol/packet.h"

#include <gtest/gtest.h>

#include <memory>

using namespace IComm;

namespace {

TEST(AccessAnswers, AnAnswerIsTakenInOnceTheDatagramsBeforeItAreRead)
{
    auto a = std::make_shared<Peer>(1, gum::Intern("0x1"), kMagicTolm);
    auto b = std::make_shared<Peer>(1, gum::Intern("0x2"), kMagicTolm);
    AccessAnswers answers;
    constexpr size_t kBuffer = 1000;
    constexpr size_t kHeld = kBuffer + 2 * 65536;  // the buffer, one datagram beyond it and one being read
    answers.SetSocketCapacity(kBuffer);
    EXPECT_FALSE(answers.Waiting());
    EXPECT_TRUE(answers
                    .TakeIn([] {
                        ADD_FAILURE() << "the socket is looked at with no answer waiting";
                        return true;
                    })
                    .empty());

    answers.Read(500);
    answers.Ended(a, true);
    answers.Ended(b, false);
    EXPECT_TRUE(answers.Waiting());
    // Datagrams still wait in the socket: both answers wait, still naming
    // their devices.
    EXPECT_TRUE(answers.TakeIn([] { return false; }).empty());
    // The socket found empty: both are taken in, in order; one noted while
    // the socket was looked at waits for the next look.
    auto taken = answers.TakeIn([&] {
        answers.Ended(a, false);
        return true;
    });
    ASSERT_EQ(taken.size(), 2u);
    EXPECT_EQ(taken[0].device.lock(), a);
    EXPECT_TRUE(taken[0].deviceBlock);
    EXPECT_EQ(taken[1].device.lock(), b);
    EXPECT_FALSE(taken[1].deviceBlock);
    EXPECT_TRUE(answers.Waiting());

    // A socket never found empty: the answer goes once more has been read
    // since than the socket could hold.
    answers.Read(kHeld - 1);
    EXPECT_TRUE(answers.TakeIn([] { return false; }).empty());
    answers.Read(1);
    taken = answers.TakeIn([] { return false; });
    ASSERT_EQ(taken.size(), 1u);
    EXPECT_EQ(taken[0].device.lock(), a);
    EXPECT_FALSE(taken[0].deviceBlock);
    EXPECT_FALSE(answers.Waiting());
}

}  // namespace
