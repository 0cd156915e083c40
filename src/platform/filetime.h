// Conversions of Windows file times (100 ns units since 1 January 1601 UTC)
// to and from calendar fields. Stored times in presets and on the devices
// use this unit; no time-zone conversion is ever applied.
#pragma once

#include <cstdint>

namespace platform {

struct CalendarTime {
    int year = 1601;
    int month = 1;  // 1..12
    int day = 1;    // 1..31
    int hour = 0;
    int minute = 0;
    int second = 0;
    int millisecond = 0;
};

// Splits a file time into calendar fields. False for times the system
// cannot represent (at or above 2^63 units), like FileTimeToSystemTime.
bool FileTimeToCalendar(uint64_t fileTime, CalendarTime& out);

// The inverse; false when a field is out of range or the date lies
// before 1601.
bool CalendarToFileTime(const CalendarTime& time, uint64_t& fileTime);

}  // namespace platform
