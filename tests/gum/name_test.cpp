/*
 * Exercises interned names and the variables that can stand in for them. Intern maps equal text to
 * one identity, so names compare without looking at their text, while NamesEqual and NamesDiffer
 * first replace a variable by its stored value. The index functions build on the same resolution
 * and read a number out of a name. Stored variables outlive a single test, so the fixture empties
 * the store around each one.
 */
#include "gum/name.h"

#include <gtest/gtest.h>

#include <set>
#include <thread>
#include <vector>

namespace gum {
namespace {

class NameTest : public ::testing::Test {
protected:
    void SetUp() override { ClearVariables(); }
    void TearDown() override { ClearVariables(); }
};

TEST_F(NameTest, InterningGivesOneIdentityPerExactText)
{
    const PathName gain = Intern("Gain");
    EXPECT_EQ(gain, Intern(wxString("Gain")));
    EXPECT_NE(gain, Intern("gain"));
    EXPECT_NE(gain, Intern("Gain "));
    EXPECT_NE(Intern("gain"), Intern("Gain "));
    EXPECT_EQ(gain.Text(), "Gain");

    EXPECT_EQ(Intern(""), EmptyName());
    EXPECT_EQ(PathName(), EmptyName());
    EXPECT_TRUE(IsEmptyName(Intern("")));
    EXPECT_TRUE(IsWildcard(Intern("*")));
    // Non-ASCII text is kept exactly.
    const wxString degree = wxString::FromUTF8("Temp \xC2\xB0"
                                               "C");
    EXPECT_EQ(Intern(degree).Text(), degree);
}

TEST_F(NameTest, ConcurrentInterningGivesOneIdentity)
{
    constexpr int kThreads = 8;
    constexpr int kWords = 200;
    // The outer vector gets its full size before any thread starts, and each thread appends only
    // to its own inner vector, so the test itself needs no lock.
    std::vector<std::vector<PathName>> seen(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        // The thread number is captured by value because the loop changes t while earlier threads
        // are still running.
        threads.emplace_back([t, &seen] {
            // Since 7 and 200 share no factor, each thread visits all 200 words once, in a shifted
            // order: word 7 comes at step 1 in thread 0 but at step 0 in thread 7.
            for (int i = 0; i < kWords; ++i)
                seen[t].push_back(Intern(wxString::Format("concurrent %d", (i * 7 + t) % kWords)));
        });
    }
    // The vectors may be read only after the joins.
    for (auto& th : threads)
        th.join();
    for (int t = 0; t < kThreads; ++t)
        for (int i = 0; i < kWords; ++i)
            ASSERT_EQ(seen[t][i], Intern(wxString::Format("concurrent %d", (i * 7 + t) % kWords)))
                << "thread " << t << " step " << i;
}

TEST_F(NameTest, VariablesResolveToTheirCurrentValue)
{
    const PathName selected = Intern("$SELECTED_DEVICE");
    const PathName other = Intern("$SELECTED_CHN_IN");
    const PathName devA = Intern("A1B2");
    const PathName devB = Intern("C3D4");

    // Unset: resolves to the empty name, equals the empty name and any other
    // unset variable, but is not the empty name itself.
    EXPECT_EQ(LookupVariable(selected), EmptyName());
    EXPECT_TRUE(NamesEqual(selected, EmptyName()));
    EXPECT_TRUE(NamesEqual(selected, other));
    EXPECT_FALSE(IsEmptyName(selected));

    EXPECT_TRUE(StoreVariable(selected, devA));
    EXPECT_TRUE(NamesEqual(selected, devA));
    EXPECT_TRUE(NamesEqual(devA, selected));
    EXPECT_FALSE(NamesDiffer(selected, devA));
    EXPECT_FALSE(NamesEqual(selected, other));

    EXPECT_TRUE(StoreVariable(selected, devB));  // overwrite
    EXPECT_FALSE(NamesEqual(selected, devA));
    EXPECT_TRUE(NamesEqual(selected, devB));

    // Resolution goes one level deep.
    StoreVariable(other, Intern("In A"));
    // $INDIRECT holds the name $SELECTED_CHN_IN, which in turn holds "In A". Resolving $INDIRECT
    // stops at the first of these.
    StoreVariable(Intern("$INDIRECT"), other);
    EXPECT_EQ(ResolveName(Intern("$INDIRECT")), other);

    EXPECT_TRUE(RemoveVariable(selected));
    EXPECT_FALSE(RemoveVariable(selected));
    EXPECT_EQ(ResolveName(selected), EmptyName());
}

TEST_F(NameTest, ChannelAndBandIndices)
{
    StoreVariable(Intern("$SELECTED_PEQ_BAND_IN"), Intern("Band 3"));
    StoreVariable(Intern("$SELECTED_CHN_OUT"), Intern("Out 4"));
    struct Case {
        const char* name;
        int band;
        int output;
    };
    const Case cases[] = {
        {"Band 1", 0, kInvalidIndex},
        {"Band 12", 11, kInvalidIndex},
        {"Band 16", 15, kInvalidIndex},
        {"$SELECTED_PEQ_BAND_IN", 2, kInvalidIndex},
        {"Out 1", kInvalidIndex, 0},
        {"Out 8", kInvalidIndex, 7},
        {"$SELECTED_CHN_OUT", kInvalidIndex, 3},
        // Malformed or too short names never give a valid or huge index.
        {"Band 0", kInvalidIndex, kInvalidIndex},
        {"Band", kInvalidIndex, kInvalidIndex},
        {"Band ", kInvalidIndex, kInvalidIndex},
        {"Ban", kInvalidIndex, kInvalidIndex},
        {"Band x", kInvalidIndex, kInvalidIndex},
        {"Band 3a", kInvalidIndex, kInvalidIndex},
        {"Band -2", kInvalidIndex, kInvalidIndex},
        {"Band 99999999999", kInvalidIndex, kInvalidIndex},
        {"Out", kInvalidIndex, kInvalidIndex},
        {"Out 0", kInvalidIndex, kInvalidIndex},
        {"", kInvalidIndex, kInvalidIndex},
        {"$UNSET", kInvalidIndex, kInvalidIndex},
    };
    // Names count from 1 and indices from 0, so "Band 12" gives 11. A variable is resolved first:
    // $SELECTED_CHN_OUT holds "Out 4" and gives 3.
    for (const Case& c : cases) {
        EXPECT_EQ(BandIndex(Intern(c.name)), c.band) << c.name;
        EXPECT_EQ(OutputIndex(Intern(c.name)), c.output) << c.name;
    }
}

TEST_F(NameTest, TrimAndUtf16Length)
{
    // Only the outer white space goes; the blank between a and b stays.
    EXPECT_EQ(detail::TrimWhite(" \t\r\n\v\fa b \n"), "a b");
    EXPECT_EQ(detail::TrimWhite("   "), "");
    // The character outside the BMP takes a surrogate pair, so the length is 1 + 2 = 3.
    EXPECT_EQ(detail::Utf16Length(wxString::FromUTF8("a\xF0\x9F\x8E\xB5")), 3u);  // one non-BMP character
}

}  // namespace
}  // namespace gum
