#pragma once
// Readable, stable names for table-driven cases: CTest shows a parameter's printed value in the test
// name, so each case prints as its texts with every character outside [A-Za-z0-9._-] turned into "_".

#include <ostream>
#include <string_view>

namespace zuva::url::testing {

inline void print_name_part(std::string_view text, std::ostream* os) {
    for (char c : text) {
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                           c == '.' || c == '-';
        *os << (plain ? c : '_');
    }
}

}  // namespace zuva::url::testing
