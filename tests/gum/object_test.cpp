/*
 * Exercises gum::Object: the static validators, the repairing constructor, the checking setters
 * and the functions that turn numeric kinds, levels and types into display text. Two policies for
 * bad text meet here: construction quietly repairs it, whereas a setter refuses it, reports
 * through an Error and leaves the stored field as it was. Most text rules are rows of a table run
 * through one loop, with the text streamed into the assertion so that a failing row can be
 * identified.
 */
#include "gum/object.h"
#include "gum/types.h"

#include <gtest/gtest.h>

namespace gum {
namespace {

TEST(ObjectTest, NameAndExtendedTypeValidation)
{
    struct Case {
        wxString text;
        int nameCode;
        const char* nameMessage;
        int exTypeCode;
    };
    // The validators share the forbidden characters but differ on length: 65 characters give code
    // 3 for a name and code 5 for an extended type, and the empty text is refused as a name only.
    const Case cases[] = {
        {wxString('a', 64), 0, "the name is valid", 0},
        {wxString('a', 65), 3, "the name is too long", 5},
        {"", 3, "the name is too short", 0},
        {"In A", 0, "the name is valid", 0},
        {" In A ", 0, "the name is valid", 0},  // validators do not trim
        {"a$b", 3, "the name contains forbidden characters", 3},
        {"a/b", 3, "the name contains forbidden characters", 3},
        {"a\\b", 3, "the name contains forbidden characters", 3},
        {"a?b", 3, "the name contains forbidden characters", 3},
        {"*", 3, "the name contains forbidden characters", 3},
    };
    for (const Case& c : cases) {
        // One Error serves both calls, so a success has to overwrite an earlier failure: for the
        // empty text the name check leaves 3 and the type check must set it back to 0.
        Error e;
        EXPECT_EQ(Object::IsNameValid(c.text, &e), c.nameCode == 0) << c.text;
        EXPECT_EQ(e.m_code, c.nameCode) << c.text;
        EXPECT_EQ(e.m_message, c.nameMessage) << c.text;
        EXPECT_EQ(Object::IsExTypeValid(c.text, &e), c.exTypeCode == 0) << c.text;
        EXPECT_EQ(e.m_code, c.exTypeCode) << c.text;
    }
    // Lengths count UTF-16 code units: 32 non-BMP characters are 64 units.
    wxString wide;
    for (int i = 0; i < 32; ++i)
        wide += wxString::FromUTF8("\xF0\x9F\x8E\xB5");
    EXPECT_TRUE(Object::IsNameValid(wide));
    // The extra "x" makes 65 units although there are only 33 characters. Where wxString holds
    // 32-bit characters its own length would be 33, so it cannot stand in for the unit count.
    EXPECT_FALSE(Object::IsNameValid(wide + "x"));
}

TEST(ObjectTest, ConstructorRepairsNameAndExtendedType)
{
    struct Case {
        wxString given;
        wxString stored;
    };
    // Each forbidden character becomes one underscore, outer whitespace goes and the rest is cut
    // at 64. Blank text ends up as an empty name, which IsNameValid would refuse, so a constructed
    // object does not necessarily have a valid name.
    const Case cases[] = {
        {"Audio/Gain", "Audio_Gain"},
        {"a\\b?c*d", "a_b_c_d"},
        {wxString('x', 70), wxString('x', 64)},
        {"  In A\t", "In A"},
        {"   ", ""},
        // An outside name never becomes a variable reference.
        {"$SELECTED_DEVICE", "_SELECTED_DEVICE"},
    };
    for (const Case& c : cases) {
        const Object o(kElementKind, c.given, c.given, 1, 2);
        EXPECT_EQ(o.GetName(), c.stored) << c.given;
        EXPECT_EQ(o.GetExType(), c.stored) << c.given;
        EXPECT_FALSE(o.GetNameId().IsVariable());
    }
    const Object o(kPropertyKind, "Gain", "", 3, 6);
    EXPECT_EQ(o.GetNameId(), Intern("Gain"));
    EXPECT_TRUE(o.IsProperty());
    EXPECT_EQ(o.GetDescription(), "");
    EXPECT_EQ(o.GetReadLevel(), 3u);
    EXPECT_EQ(o.GetWriteLevel(), 6u);
}

TEST(ObjectTest, SettersValidateAndLeaveFieldsOnFailure)
{
    Object o(kElementKind, "Gain", "Gain", 0, 0);
    Error e;

    // Setters trim before they validate, unlike the bare validators. That is why three blanks
    // further down fail as too short.
    EXPECT_TRUE(o.SetName("  Level ", &e));
    EXPECT_EQ(o.GetName(), "Level");
    EXPECT_EQ(e.m_message, "name successfully modified");
    EXPECT_TRUE(o.SetName("Level", &e));  // the current name again succeeds
    EXPECT_FALSE(o.SetName("a$b", &e));
    EXPECT_EQ(e.m_code, 3);
    EXPECT_FALSE(o.SetName("   ", &e));
    EXPECT_EQ(e.m_message, "the name is too short");
    EXPECT_EQ(o.GetName(), "Level");

    EXPECT_TRUE(o.SetExType("", &e));
    EXPECT_FALSE(o.SetExType("x*", &e));
    EXPECT_EQ(e.m_code, 3);
    EXPECT_FALSE(o.SetExType(wxString('t', 65), &e));
    EXPECT_EQ(e.m_code, 5);
    EXPECT_EQ(o.GetExType(), "");

    // The limit applies after trimming: 260 characters are given here, and the 256 that remain
    // just fit.
    EXPECT_TRUE(o.SetDescription("  " + wxString('d', 256) + " \n", &e));
    EXPECT_EQ(o.GetDescription(), wxString('d', 256));
    EXPECT_EQ(e.m_message, "description successfully modified");
    EXPECT_FALSE(o.SetDescription(wxString('d', 257), &e));
    EXPECT_EQ(e.m_code, 5);
    EXPECT_EQ(e.m_message, "description too long");
    EXPECT_EQ(o.GetDescription(), wxString('d', 256));
}

TEST(ObjectTest, LevelSetters)
{
    Object o(kPropertyKind, "Gain", "", 0, 0);
    Error e;
    EXPECT_TRUE(o.SetReadLevel(8, &e));
    EXPECT_EQ(e.m_message, "access rights successfully modified");
    EXPECT_FALSE(o.SetReadLevel(9, &e));
    EXPECT_EQ(e.m_code, 2);
    EXPECT_EQ(e.m_message, "invalid access right level");
    // Setting the level it already has is refused with 405, in contrast to SetName, which accepts
    // the current name. A caller must not read false here as a bad level.
    EXPECT_FALSE(o.SetReadLevel(8, &e));
    EXPECT_EQ(e.m_code, 405);
    EXPECT_EQ(o.GetReadLevel(), 8u);

    EXPECT_TRUE(o.SetWriteLevel(6, nullptr));
    EXPECT_FALSE(o.SetWriteLevel(6, &e));
    EXPECT_EQ(e.m_code, 405);
    EXPECT_EQ(o.GetWriteLevel(), 6u);
}

TEST(ObjectTest, NamesOfKindsLevelsAndTypes)
{
    EXPECT_EQ(ObjectKindName(0), "Element");
    EXPECT_EQ(ObjectKindName(1), "Property");
    EXPECT_EQ(ObjectKindName(2), "Unknown");
    EXPECT_EQ(GetLevelName(0), "Guest");
    EXPECT_EQ(GetLevelName(5), "GUI");
    EXPECT_EQ(GetLevelName(7), "Internal");
    EXPECT_EQ(GetLevelName(9), "Level 9");

    EXPECT_EQ(GetTypeName(0), "8-bit integer");
    EXPECT_EQ(GetTypeName(7), "IP address");
    EXPECT_EQ(GetTypeName(12), "healthstate (list of ints)");
    EXPECT_EQ(GetTypeName(13), "unknown type");
    // The cast gives 4294967295, so the range check must hold for the largest index and not just
    // for 13, the first one past the end.
    EXPECT_EQ(GetTypeName(static_cast<uint32_t>(-1)), "unknown type");
    const wxArrayString names = GetTypeNames();
    ASSERT_EQ(names.size(), 13u);
    // A position in the list doubles as the type number, so the list must keep the order of
    // GetTypeName.
    for (uint32_t i = 0; i < names.size(); ++i)
        EXPECT_EQ(names[i], GetTypeName(i));
}

}  // namespace
}  // namespace gum
