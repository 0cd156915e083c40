#include "model/firmware_version.h"

#include <gtest/gtest.h>

namespace {

TEST(FirmwareVersion, ParsesWithoutWrapping)
{
    struct Case {
        const char* text;
        std::optional<uint32_t> word;
    };
    const Case cases[] = {
        {"2.2.0.0", 0x02020000u},
        {"2.4.1.0", 0x02040100u},
        {"2.4.0.255", 0x020400FFu},
        {"3.0.0.0", 0x03000000u},
        {"v2.1.9.9 (beta)", 0x02010909u},
        {"0002.4.1.0", 0x02040100u},
        {"255.255.255.255", 0xFFFFFFFFu},
        // A dotted-quad reader would spill these into the next byte and
        // report a newer version than the device has.
        {"2.256.0.0", std::nullopt},
        {"1.2.3.300", std::nullopt},
        {"99999999999.1.1.1", std::nullopt},
        {"", std::nullopt},
        {"2.4.1", std::nullopt},
        {"unknown", std::nullopt},
        // Any one character separates the runs, digits included.
        {"1234567", 0x01030507u},
        {"2-4 1_0", 0x02040100u},
    };
    for (const Case& c : cases)
        EXPECT_EQ(model::ParseFirmwareVersion(c.text), c.word) << c.text;
}

}  // namespace
