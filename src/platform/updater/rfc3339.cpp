/*
 * Checks an RFC 3339 date-time by reading fields at fixed offsets: a four-digit year, month and
 * day, then "T", then hour, minute and second. An optional fraction of any length may follow, and
 * the text must end with "Z" or a numeric offset. read_digits reads each fixed-width field, and
 * days_in_month rejects a day past the end of its month.
 */
#include "platform/updater/rfc3339.hpp"

#include <cstddef>

namespace zuva::updater {
namespace {

// Reads exactly `count` digits at `pos` as a number; false when any is not a digit.
bool read_digits(std::string_view text, std::size_t pos, std::size_t count, int& out) {
    // This bounds check comes before any index is read, so a short text fails instead of reading
    // past its end.
    if (pos + count > text.size())
        return false;
    int value = 0;
    for (std::size_t i = pos; i < pos + count; ++i) {
        if (text[i] < '0' || text[i] > '9')
            return false;
        value = value * 10 + (text[i] - '0');
    }
    out = value;
    return true;
}

// Gregorian rule: 2000 is a leap year, 1900 is not, and 2024 is.
bool is_leap_year(int year) {
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int days_in_month(int year, int month) {
    constexpr int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // The month must already be 1 to 12, which the caller checks first. Example: 2024-02 gives 29
    // and 2023-02 gives 28.
    return month == 2 && is_leap_year(year) ? 29 : days[month - 1];
}

}  // namespace

bool is_rfc3339_date_time(std::string_view text) {
    // full-date = date-fullyear "-" date-month "-" date-mday
    int year = 0, month = 0, day = 0;
    // read_digits guards its own range, and the size check covers text[4] and text[7] before they
    // are read; "2024-1-05" fails at text[7].
    if (!read_digits(text, 0, 4, year) || text.size() < 10 || text[4] != '-' ||
        !read_digits(text, 5, 2, month) || text[7] != '-' || !read_digits(text, 8, 2, day)) {
        return false;
    }
    if (month < 1 || month > 12 || day < 1 || day > days_in_month(year, month))
        return false;

    // Only "T" or "t" is accepted here; a blank in its place fails.
    if (text.size() < 11 || (text[10] != 'T' && text[10] != 't'))
        return false;

    // partial-time = time-hour ":" time-minute ":" time-second [time-secfrac]
    int hour = 0, minute = 0, second = 0;
    if (!read_digits(text, 11, 2, hour) || text.size() < 19 || text[13] != ':' ||
        !read_digits(text, 14, 2, minute) || text[16] != ':' || !read_digits(text, 17, 2, second)) {
        return false;
    }
    // time-second allows 60 for a leap second.
    if (hour > 23 || minute > 59 || second > 60)
        return false;

    std::size_t pos = 19;
    // The fraction is optional, but a dot must be followed by at least one digit; any number of
    // digits is taken.
    if (pos < text.size() && text[pos] == '.') {
        const std::size_t first = ++pos;
        while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9') ++pos;
        if (pos == first)
            return false;  // time-secfrac = "." 1*DIGIT
    }

    // time-offset = "Z" / time-numoffset; time-numoffset = ("+" / "-") time-hour ":" time-minute
    if (pos >= text.size())
        return false;
    // "Z" must be the last character, so "…Zx" fails.
    if (text[pos] == 'Z' || text[pos] == 'z')
        return pos + 1 == text.size();
    if (text[pos] != '+' && text[pos] != '-')
        return false;
    int offset_hour = 0, offset_minute = 0;
    // The pos + 3 check guards text[pos + 3], and the final test requires exactly six characters
    // from pos. Example: "+05:30" with pos on '+' ends at pos + 6.
    if (!read_digits(text, pos + 1, 2, offset_hour) || pos + 3 >= text.size() || text[pos + 3] != ':' ||
        !read_digits(text, pos + 4, 2, offset_minute)) {
        return false;
    }
    return offset_hour <= 23 && offset_minute <= 59 && pos + 6 == text.size();
}

}  // namespace zuva::updater
