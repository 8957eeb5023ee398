#pragma once
// The application/x-www-form-urlencoded parser and serializer of the URL Standard.

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/url/url.hpp"

namespace zuva::url {

// The parser: "&"-separated pieces, empty pieces skipped, name and value split at the first "=",
// "+" read as a space, percent-escapes resolved, bytes that are not UTF-8 replaced by U+FFFD.
std::vector<std::pair<std::string, std::string>> url_query_pairs(std::string_view query);
// The pairs of the URL's query; none when the query is null or empty.
std::vector<std::pair<std::string, std::string>> url_query_pairs(const ParsedUrl& url);

// The serializer's byte rule: " " becomes "+", ASCII alphanumerics and "*-._" stay, every other byte
// becomes "%XX" with upper-case hex digits.
std::string form_urlencode(std::string_view text);
// name=value pairs joined with "&", each side encoded with form_urlencode.
std::string form_urlencode_pairs(const std::vector<std::pair<std::string, std::string>>& pairs);

}  // namespace zuva::url
