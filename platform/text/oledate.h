#pragma once
// OLE dates: days since 1899-12-30 as a double, the fraction being the time
// of day (for dates before 1899-12-30 the fraction still counts forward from
// midnight, as the platform defines it).
#include <cstdint>
#include <string>
#include <string_view>

namespace dravolen::text {

struct DateParts {
    int year = 1899, month = 12, day = 30;
    int hour = 0, minute = 0, second = 0, millisecond = 0;
};

using OleDate = double;

// False for an impossible date or time.
bool encodeDate(const DateParts& p, OleDate& out);
DateParts decodeDate(OleDate d);

// Current local time.
DateParts nowLocal();
OleDate nowOle();

// Pattern formatting with the letters the service uses:
// yyyy, mm (month, or minutes right after hh), dd, hh, nn (minutes), ss, zzz.
// Any other character is copied.
std::string formatDate(const DateParts& p, std::string_view pattern);

// A text read as a date under the fixed Polish regional settings, as the
// platform's variant conversion reads it: the short date "yyyy-mm-dd"
// (month and day of one or two digits), optionally followed by blanks and
// "hh:nn" or "hh:nn:ss"; blanks around it are ignored. False for any other
// text and for an impossible date or time.
bool parseShortDateTime(std::string_view text, OleDate& out);

}  // namespace dravolen::text
