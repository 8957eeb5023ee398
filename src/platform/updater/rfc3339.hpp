#pragma once
// RFC 3339 date-time texts, as the update manifest's "pub_date" carries them.

#include <string_view>

namespace zuva::updater {

// True only for a text of the RFC's date-time production (section 5.6), whole: full-date "T"
// full-time with a "Z" or numeric offset, the day valid for its month and year. "T" and "Z" may be
// lower case (the grammar's literals are case-insensitive); a blank in place of "T" is not accepted.
[[nodiscard]] bool is_rfc3339_date_time(std::string_view text);

}  // namespace zuva::updater
