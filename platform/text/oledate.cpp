/*
 * Converts between calendar fields, OLE dates and text. Calendar arithmetic runs on whole day
 * numbers counted from 1970-01-01, and kEpoch shifts them to the OLE origin. Both
 * parseShortDateTime and nowOle gather a DateParts and leave the final step to encodeDate, which
 * holds the range checks; decodeDate goes the other way, and its fields can be handed to
 * formatDate. Nothing is kept between calls but constant data.
 */
#include "platform/text/oledate.h"

#include <cmath>
#include <cstdio>
#include <ctime>

namespace dravolen::text {
namespace {

// Days from 0001-01-01 (proleptic Gregorian) to the given date.
std::int64_t daysFromCivil(int y, int m, int d) {
    // The year is taken to begin in March, so that the leap day is its last day and does not shift
    // the months before it.
    y -= m <= 2;
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    // The term with 153 gives the days before the month, counted from March: December is month 9,
    // (153 * 9 + 2) / 5 = 275, and the 30th makes day 304.
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<std::int64_t>(doe) - 719468;  // days since 1970-01-01
}

// The inverse of daysFromCivil, with the same 400-year eras of 146097 days and years that begin in
// March.
void civilFromDays(std::int64_t z, int& y, int& m, int& d) {
    z += 719468;
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    // The divisions take out the leap days, so that dividing by 365 gives the year of the era. For
    // 1899-12-30 the day of the era is 109511 and the year 299.
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    // January and February close the March-based year, so their calendar year is one higher.
    y = static_cast<int>(yoe + era * 400 + (m <= 2));
}

// This is -25569, the origin's distance from 1970-01-01.
const std::int64_t kEpoch = daysFromCivil(1899, 12, 30);

bool leap(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }
// The month must be 1 to 12, as it indexes the array; encodeDate tests it before calling.
int daysInMonth(int y, int m) {
    static const int dm[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return m == 2 && leap(y) ? 29 : dm[m - 1];
}

}  // namespace

bool encodeDate(const DateParts& p, OleDate& out) {
    if (p.year < 1 || p.year > 9999 || p.month < 1 || p.month > 12 || p.day < 1 ||
        p.day > daysInMonth(p.year, p.month) || p.hour < 0 || p.hour > 23 || p.minute < 0 ||
        p.minute > 59 || p.second < 0 || p.second > 59 || p.millisecond < 0 || p.millisecond > 999)
        return false;
    // From here the fields are valid. A refused date returns earlier and leaves `out` untouched.
    double days = static_cast<double>(daysFromCivil(p.year, p.month, p.day) - kEpoch);
    double frac = (p.hour * 3600000.0 + p.minute * 60000.0 + p.second * 1000.0 + p.millisecond) /
                  86400000.0;
    // Before the origin the fraction is subtracted, so that its size still tells the time from
    // midnight: 1899-12-29 06:00 is -1 - 0.25 = -1.25.
    out = days >= 0 ? days + frac : days - frac;
    return true;
}

DateParts decodeDate(OleDate d) {
    DateParts p;
    // Truncation goes toward zero, which separates -1.25 into day -1 and a fraction of 0.25, or
    // 06:00. Rounding down would give day -2.
    double whole = std::trunc(d);
    double frac = std::fabs(d - whole);
    auto ms = static_cast<std::int64_t>(std::llround(frac * 86400000.0));
    if (ms >= 86400000) {  // rounding reached the next day
        ms -= 86400000;
        whole += d >= 0 ? 1 : -1;
    }
    civilFromDays(static_cast<std::int64_t>(whole) + kEpoch, p.year, p.month, p.day);
    p.hour = static_cast<int>(ms / 3600000);
    p.minute = static_cast<int>(ms / 60000 % 60);
    p.second = static_cast<int>(ms / 1000 % 60);
    p.millisecond = static_cast<int>(ms % 1000);
    return p;
}

DateParts nowLocal() {
    timespec ts{};
    // One reading supplies both the seconds and the milliseconds, so the two cannot come from
    // different moments.
    clock_gettime(CLOCK_REALTIME, &ts);
    std::tm tm{};
    localtime_r(&ts.tv_sec, &tm);
    DateParts p;
    p.year = tm.tm_year + 1900;
    p.month = tm.tm_mon + 1;
    p.day = tm.tm_mday;
    p.hour = tm.tm_hour;
    p.minute = tm.tm_min;
    p.second = tm.tm_sec;
    p.millisecond = static_cast<int>(ts.tv_nsec / 1000000);
    return p;
}

OleDate nowOle() {
    // The zero is what the caller gets if encodeDate refuses the fields.
    OleDate d = 0;
    encodeDate(nowLocal(), d);
    return d;
}

std::string formatDate(const DateParts& p, std::string_view pat) {
    std::string out;
    char buf[16];
    // Tells whether "mm" means minutes. It is set by "hh" and survives copied characters, so
    // "hh:mm" gives minutes while "yyyy-mm-dd" gives the month.
    bool afterHour = false;
    for (size_t i = 0; i < pat.size();) {
        auto starts = [&](std::string_view t) { return pat.substr(i, t.size()) == t; };
        if (starts("yyyy")) {
            std::snprintf(buf, sizeof buf, "%04d", p.year);
            out += buf;
            i += 4;
            afterHour = false;
        } else if (starts("zzz")) {
            std::snprintf(buf, sizeof buf, "%03d", p.millisecond);
            out += buf;
            i += 3;
        } else if (starts("mm")) {
            std::snprintf(buf, sizeof buf, "%02d", afterHour ? p.minute : p.month);
            out += buf;
            i += 2;
            afterHour = false;
        } else if (starts("dd") || starts("hh") || starts("nn") || starts("ss")) {
            int v = pat[i] == 'd' ? p.day : pat[i] == 'h' ? p.hour : pat[i] == 'n' ? p.minute : p.second;
            afterHour = pat[i] == 'h';
            std::snprintf(buf, sizeof buf, "%02d", v);
            out += buf;
            i += 2;
        } else {
            // Letters that complete no pattern, such as a single "d", are copied too.
            out += pat[i++];
        }
    }
    return out;
}

bool parseShortDateTime(std::string_view t, OleDate& out) {
    auto blank = [](char c) { return c == ' ' || c == '\t'; };
    std::size_t i = 0, end = t.size();
    while (i < end && blank(t[i])) ++i;
    while (end > i && blank(t[end - 1])) --end;
    // A number of minDigits to maxDigits digits at i.
    auto number = [&](std::size_t minDigits, std::size_t maxDigits, int& v) {
        const std::size_t start = i;
        v = 0;
        while (i < end && i - start < maxDigits && t[i] >= '0' && t[i] <= '9') v = v * 10 + (t[i++] - '0');
        return i - start >= minDigits;
    };
    // Moves past the character only when it matches; the incremented i is never zero, so the
    // result is then true.
    auto separator = [&](char c) { return i < end && t[i] == c && ++i; };
    DateParts p;
    if (!number(4, 4, p.year) || !separator('-') || !number(1, 2, p.month) || !separator('-') ||
        !number(1, 2, p.day))
        return false;
    // Trailing blanks are already cut, so anything after the date must be a blank and a time.
    if (i < end) {
        if (!blank(t[i])) return false;
        while (i < end && blank(t[i])) ++i;
        if (!number(1, 2, p.hour) || !separator(':') || !number(1, 2, p.minute)) return false;
        // Seconds are optional, but a second colon demands them: "10:30:" is refused.
        if (separator(':') && !number(1, 2, p.second)) return false;
        if (i != end) return false;
    }
    // Only the shape has been checked so far; encodeDate refuses the likes of 2023-02-30 or 25:00.
    return encodeDate(p, out);
}

}  // namespace dravolen::text
