/*
 * Covers the error record and the guard that turns exceptions into such records. Copying one of
 * the shared constants into a record carries over both code and message, and SetMessage then
 * replaces the text alone. Guarded runs a callable and returns its result; if the callable throws,
 * the caller gets the fallback value instead and the record, if there is one, is filled in.
 */
#include "gum/error.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace gum {
namespace {

TEST(ErrorTest, DefaultRecordAndConstants)
{
    const Error e;
    EXPECT_EQ(e.m_code, 0);
    EXPECT_EQ(e.m_message, "No message");

    struct Case {
        const Error& constant;
        int code;
        const char* message;
    };
    const Case cases[] = {
        {Error::Success, 0, "success"},
        {Error::ElementNotFound, 404, "element not found"},
        {Error::PropertyNotFound, 404, "property not found"},
        {Error::InsufficientAccessRights, 411, "insufficient access rights"},
        {Error::ValueOutOfRange, 407, "value out of range"},
        {Error::IncompatibleType, 406, "incompatible type"},
        {Error::InvalidParameter, 2, "invalid parameter"},
        {Error::ValueUnchanged, 405, "value unchanged"},
        {Error::InternalError, 2, "internal error"},
    };
    // Codes alone don't tell the constants apart: 404 and 2 each appear twice, so the message is
    // compared as well.
    for (const Case& c : cases) {
        Error record;
        record = c.constant;
        EXPECT_EQ(record.m_code, c.code) << c.message;
        EXPECT_EQ(record.m_message, c.message);
    }
}

TEST(ErrorTest, SetMessageKeepsCodeAndSelfAssignmentIsHarmless)
{
    Error e = Error::InsufficientAccessRights;
    e.SetMessage("no way");
    EXPECT_EQ(e.m_code, 411);
    EXPECT_EQ(e.m_message, "no way");
    Error& alias = e;
    e = alias;
    EXPECT_EQ(e.m_code, 411);
    EXPECT_EQ(e.m_message, "no way");
}

TEST(ErrorTest, GuardedTurnsExceptionsIntoCodeTwo)
{
    Error e;
    bool done = false;
    const bool standard = Guarded("GetProperty", "/src/gum/tree.cpp", &e, false, [&]() -> bool {
        done = true;  // work before the exception stays done
        throw std::runtime_error("disk on fire");
    });
    EXPECT_FALSE(standard);
    EXPECT_TRUE(done);
    EXPECT_EQ(e.m_code, 2);
    EXPECT_EQ(e.m_message, "disk on fire");

    // A thrown int carries no text, so the message is built from the operation name and the last
    // part of the path: "/src/gum/tree.cpp" becomes "tree.cpp". It replaces "disk on fire" from
    // the call before.
    const int other = Guarded("GetElement", "/src/gum/tree.cpp", &e, -1, []() -> int { throw 42; });
    EXPECT_EQ(other, -1);
    EXPECT_EQ(e.m_code, 2);
    EXPECT_EQ(e.m_message, "an unhandled exception occurs in GetElement in file tree.cpp");

    // Without a record the result is the same.
    EXPECT_EQ(Guarded("GetElement", "x.cpp", nullptr, -1, []() -> int { throw 1; }), -1);
    EXPECT_EQ(Guarded("GetElement", "x.cpp", nullptr, -1, []() { return 7; }), 7);
}

}  // namespace
}  // namespace gum
