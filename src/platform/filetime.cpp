/*
 * Converts between file-time units and calendar fields by way of a whole day count and the
 * remainder within the day. Both directions share the 1970-based day numbers of DaysFromCivil and
 * CivilFromDays and shift them by the day number of 1 January 1601. Input is checked before the
 * arithmetic, and a refused value leaves the output untouched.
 */
#include "platform/filetime.h"

namespace platform {
namespace {

constexpr uint64_t kUnitsPerSecond = 10'000'000;
constexpr int64_t kSecondsPerDay = 86'400;

// Days from 1 January 1970 of a proleptic Gregorian date (H. Hinnant).
int64_t DaysFromCivil(int64_t y, unsigned m, unsigned d)
{
    // Years run from March here, so January and February count to the year before and a leap day
    // comes last.
    y -= m <= 2;
    // Division truncates toward zero; taking off 399 first makes it round down, so year -1 falls
    // in era -1 as year 399 of it.
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    // Day within the March-based year: 1 March gives 0, and 1 January gives (153 * 10 + 2) / 5 =
    // 306.
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

void CivilFromDays(int64_t z, int64_t& y, unsigned& m, unsigned& d)
{
    z += 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    // Takes the leap days out before dividing by 365. The last day of an era, 146096, becomes
    // 145999 and gives year 399, not 400.
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    y = static_cast<int64_t>(yoe) + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    d = doy - (153 * mp + 2) / 5 + 1;
    // Months 0 to 9 are March to December, 10 and 11 are January and February, which belong to the
    // next calendar year.
    m = mp < 10 ? mp + 3 : mp - 9;
    y += m <= 2;
}

bool IsLeap(int y)
{
    return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}

int DaysInMonth(int y, int m)
{
    static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return m == 2 && IsLeap(y) ? 29 : kDays[m - 1];
}

// Negative, -134774, because the file-time origin lies before 1970.
const int64_t kEpochDays1601 = DaysFromCivil(1601, 1, 1);

}  // namespace

bool FileTimeToCalendar(uint64_t fileTime, CalendarTime& out)
{
    if (fileTime >= (uint64_t(1) << 63))
        return false;
    const uint64_t seconds = fileTime / kUnitsPerSecond;
    const uint64_t rest = fileTime % kUnitsPerSecond;
    const int64_t days = static_cast<int64_t>(seconds / kSecondsPerDay);
    const int64_t secOfDay = static_cast<int64_t>(seconds % kSecondsPerDay);
    int64_t y;
    unsigned m, d;
    CivilFromDays(kEpochDays1601 + days, y, m, d);
    out.year = static_cast<int>(y);
    out.month = static_cast<int>(m);
    out.day = static_cast<int>(d);
    out.hour = static_cast<int>(secOfDay / 3600);
    out.minute = static_cast<int>(secOfDay / 60 % 60);
    out.second = static_cast<int>(secOfDay % 60);
    // Units below a millisecond are dropped, so a round trip can lose up to 9,999 of them.
    out.millisecond = static_cast<int>(rest / 10'000);
    return true;
}

bool CalendarToFileTime(const CalendarTime& t, uint64_t& fileTime)
{
    // The month must be checked before DaysInMonth, which indexes its table with it. 30827 is the
    // last year that lies wholly below 2^63 units.
    if (t.year < 1601 || t.year > 30827 || t.month < 1 || t.month > 12 || t.day < 1 ||
        t.day > DaysInMonth(t.year, t.month) || t.hour < 0 || t.hour > 23 || t.minute < 0 || t.minute > 59 ||
        t.second < 0 || t.second > 59 || t.millisecond < 0 || t.millisecond > 999)
        return false;
    const int64_t days =
        DaysFromCivil(t.year, static_cast<unsigned>(t.month), static_cast<unsigned>(t.day)) - kEpochDays1601;
    const uint64_t seconds = static_cast<uint64_t>(days) * kSecondsPerDay +
                             static_cast<uint64_t>(t.hour) * 3600 + static_cast<uint64_t>(t.minute) * 60 +
                             static_cast<uint64_t>(t.second);
    fileTime = seconds * kUnitsPerSecond + static_cast<uint64_t>(t.millisecond) * 10'000;
    return true;
}

}  // namespace platform
