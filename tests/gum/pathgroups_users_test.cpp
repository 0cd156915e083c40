/*
 * Covers two independent parts: path groups, which are sets of paths read from and written to one
 * line of text, and the user manager with the clients that follow its logins. Group text separates
 * groups with ";" and members with ",", and a group with fewer than two distinct paths does not
 * survive parsing. The manager is a single shared instance that clients may precede or outlive, so
 * the user tests set the default accounts before creating it and restore them after destroying it.
 */
#include <gtest/gtest.h>

#include "gum/pathgroups.h"
#include "gum/users.h"
#include "tree_fixture.h"

namespace gum {
namespace {

TEST(PathGroupsTest, ParsingAndPrinting)
{
    ClearVariables();
    struct Case {
        const char* text;
        std::vector<std::size_t> sizes;
    };
    // Members are compared as parsed paths, so a missing leading slash or extra blanks do not make
    // a new member, and a group is judged by its size after duplicates have merged.
    const Case cases[] = {
        {"", {}},
        {";", {}},
        {";;;", {}},
        {"/D/A,D/A, /D/A ", {}},                    // one member three times: a lone path, dropped
        {"/D/A,/D/B;/D/C;/D/E,/D/F,/D/G", {2, 3}},  // middle group of one dropped
        {"/D/A,,/D/B", {3}},                        // empty piece: the root path
        {"/D/A,/D/B,;", {2}},                       // trailing separators add nothing
        {",/D/A", {2}},
    };
    for (const Case& c : cases) {
        // The output starts with old content to show that parsing replaces the groups instead of
        // adding to them, also when the text yields none.
        PathGroups groups{PathGroup{Path("stale"), Path("old")}};
        ParsePathGroups(groups, c.text);
        ASSERT_EQ(groups.size(), c.sizes.size()) << c.text;
        for (std::size_t i = 0; i < groups.size(); ++i)
            EXPECT_EQ(groups[i].size(), c.sizes[i]) << c.text;
    }
    PathGroups groups;
    ParsePathGroups(groups, "/D/A,/D/B;/D/C,/D/A");
    const wxString text = PathGroupsToString(groups);
    PathGroups again;
    ParsePathGroups(again, text);
    EXPECT_EQ(again, groups);
    EXPECT_EQ(text.Freq(';'), 1);
    EXPECT_EQ(text.Freq(','), 2);

    // A one-path group is written and dropped by the next parse.
    groups[0].erase(Path("/D/B"));
    ParsePathGroups(again, PathGroupsToString(groups));
    EXPECT_EQ(again.size(), 1u);
    // Printing resolves variables.
    StoreVariable(Intern("$SELECTED_DEVICE"), Intern("Z"));
    // The written text holds the value and not the variable, so a group read back from it no
    // longer follows the selection.
    const PathGroups withVariable{PathGroup{Path("/D/$SELECTED_DEVICE"), Path("/D/Y")}};
    EXPECT_NE(PathGroupsToString(withVariable).Find("/D/Z"), wxNOT_FOUND);
    ClearVariables();
}

TEST(PathGroupsTest, Membership)
{
    ClearVariables();
    PathGroups groups;
    ParsePathGroups(groups, "/D/A,/D/B;/D/B,/D/C");
    // "/D/B" belongs to both groups, and the lowest index wins.
    EXPECT_EQ(FindPathGroup(groups, Path("/D/B")), 0);
    EXPECT_EQ(FindPathGroup(groups, Path("D/C")), 1);
    EXPECT_EQ(FindPathGroup(groups, Path("/D/X")), -1);
    EXPECT_EQ(FindPathGroup({}, Path("/D/A")), -1);
    EXPECT_FALSE(IsInAnyPathGroup({}, Path("/D/A")));
    EXPECT_FALSE(IsInPathGroup(groups, 0, Path("/D/*")));  // no wildcard matching
    Error e;
    EXPECT_FALSE(IsInPathGroup(groups, 2, Path("/D/A"), &e));  // out of range: an error, not an exception
    EXPECT_EQ(e.m_code, 2);
    // Membership compares resolved paths: with the value "C" the variable path equals "/D/C" in
    // group 1.
    StoreVariable(Intern("$SELECTED_DEVICE"), Intern("C"));
    EXPECT_TRUE(IsInPathGroup(groups, 1, Path("/D/$SELECTED_DEVICE")));
    ClearVariables();
}

// Counts its callbacks and records the login level as seen from inside OnLogout; -1 means that no
// logout has arrived yet.
class Client : public LoginClient {
public:
    int logins = 0, logouts = 0, levelSeenAtLogout = -1;
    void OnLogin() override { ++logins; }
    void OnLogout() override
    {
        ++logouts;
        levelSeenAtLogout = GetLoginLevel();
    }
};

class UsersTest : public testing::TreeTest {
protected:
    void SetUp() override
    {
        TreeTest::SetUp();
        UserManager::DefaultUsers d;
        // The defaults are held statically and read by AddDefaultUsers, so they must be in place
        // before a test calls it.
        d.administratorLogin = "Boss";
        d.administratorPassword = "S3cret";
        d.guestLogin = "visitor";
        d.guestPassword = "";
        UserManager::SetDefaultUsers(d);
    }
    void TearDown() override
    {
        // The manager goes first, while the tree still exists. The defaults would otherwise carry
        // over into the next test, as they do not belong to the instance.
        UserManager::Destroy();
        UserManager::SetDefaultUsers(UserManager::DefaultUsers());
        TreeTest::TearDown();
    }
};

TEST_F(UsersTest, LoginsAndClients)
{
    Client early;  // made before the manager exists
    EXPECT_EQ(early.GetLoginLevel(), 0);
    ASSERT_TRUE(UserManager::Create());
    UserManager* um = UserManager::Get();
    EXPECT_FALSE(UserManager::Create());
    EXPECT_EQ(UserManager::Get(), um);
    ASSERT_TRUE(um->AddDefaultUsers());
    EXPECT_FALSE(um->AddDefaultUsers());
    const wxArrayString names = um->GetUserNames();
    ASSERT_EQ(names.size(), 2u);
    // Logins are kept in lower case, so "Boss" is listed as "boss" and "BOSS" finds the same
    // account below. Passwords are compared exactly.
    EXPECT_EQ(names[0], "boss");
    EXPECT_EQ(names[1], "visitor");

    Client late;
    EXPECT_EQ(late.GetLoginLevel(), 0);
    {
        Client gone;  // destroyed before the login: never called
    }
    EXPECT_FALSE(um->Login("boss", "s3cret"));  // passwords are case-sensitive
    EXPECT_FALSE(um->Login("visitor", ""));     // an empty password never logs in
    EXPECT_FALSE(um->Login("nobody", "S3cret"));
    // Failed logins notify nobody, and neither does a logout while no one is logged in.
    EXPECT_EQ(early.logins + late.logins, 0);
    EXPECT_FALSE(um->Logout());
    EXPECT_EQ(early.logouts, 0);

    ASSERT_TRUE(um->Login("BOSS", "S3cret"));  // logins are not
    EXPECT_EQ(early.logins, 1);
    EXPECT_EQ(late.logins, 1);
    EXPECT_EQ(late.GetLoginLevel(), 3);
    UserInfo user;
    ASSERT_TRUE(late.GetCurrentUser(user));
    EXPECT_EQ(user.displayName, "Administrator");

    ASSERT_TRUE(um->Logout());
    EXPECT_EQ(early.logouts, 1);
    // The level has already dropped to guest when OnLogout runs, so a client can refresh itself
    // from GetLoginLevel inside the callback.
    EXPECT_EQ(early.levelSeenAtLogout, 0);
    EXPECT_EQ(late.GetLoginLevel(), 0);
    EXPECT_FALSE(um->GetCurrentUser(user));

    ASSERT_TRUE(um->Login("boss", "S3cret"));
    um->RemoveAllUsers();
    // Removing the users also ends the current session and notifies the clients, which takes the
    // count from 1 to 2.
    EXPECT_EQ(late.logouts, 2);
    EXPECT_EQ(late.GetLoginLevel(), 0);
    EXPECT_FALSE(um->GetUser("boss", user));
    UserManager::Destroy();
    EXPECT_EQ(late.GetLoginLevel(), 0);  // no manager: no crash, guest level
}

}  // namespace
}  // namespace gum
