#pragma once
// Readable names for the cases of parameterised tables. CTest lists each case under GoogleTest's own
// name (gtest_discover_tests with NO_PRETTY_VALUES), so that the name shown is the one that
// --gtest_filter takes; these generators make that name tell what the case is. GoogleTest allows
// only letters, digits and "_" in a case name: every other byte becomes "_".

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace zuva::test {

inline std::string case_name(std::string_view text) {
    constexpr std::size_t kMaxLength = 80;
    std::string out;
    for (const char c : text.substr(0, kMaxLength)) {
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
        out += plain ? c : '_';
    }
    return out.empty() ? "empty" : out;
}

// The case's position, then its text: unique even where two texts differ only in bytes that the
// name cannot hold ("1.2.3-" and "1.2.3+").
inline std::string indexed_case_name(std::size_t index, std::string_view text) {
    return std::to_string(index) + "_" + case_name(text);
}

// For tables whose cases print as text (a PrintTo of their own, or plain strings).
struct PrintedCaseName {
    template <typename Param>
    std::string operator()(const ::testing::TestParamInfo<Param>& info) const {
        std::string printed = ::testing::PrintToString(info.param);
        if (printed.size() >= 2 && printed.front() == '"' && printed.back() == '"')
            printed = printed.substr(1, printed.size() - 2);
        return indexed_case_name(info.index, printed);
    }
};

}  // namespace zuva::test
