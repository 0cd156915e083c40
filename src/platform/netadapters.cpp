/*
 * Formats hardware addresses as text and filters out the IPv4 address texts that cannot be used
 * for talking to devices.
 */
#include "platform/netadapters.h"

#include <cstdio>

namespace platform {

std::string FormatHardwareAddress(const std::vector<uint8_t>& bytes)
{
    std::string text;
    // Holds two digits and the terminator; bytes 0 and 10 give "00-0A".
    char part[4];
    for (size_t i = 0; i < bytes.size(); ++i) {
        std::snprintf(part, sizeof part, "%.2X", static_cast<unsigned>(bytes[i]));
        if (i)
            text += '-';
        text += part;
    }
    return text;
}

bool IsCommAddress(const std::string& ipAddress)
{
    return ipAddress != "0.0.0.0" && ipAddress != "127.0.0.1";
}

}  // namespace platform
