// Untrusted JSON is measured before it is parsed: size, nesting and a leading byte order mark.
#include <gtest/gtest.h>

#include <string>

#include "platform/json/bounded_json.hpp"

namespace zuva::json {
namespace {

std::string nested(std::size_t levels, char open = '[', char close = ']') {
    return std::string(levels, open) + std::string(levels, close);
}

TEST(BoundedJson, RefusesWhatBreaksABoundAndParsesTheRest) {
    const std::string within(kMaxBytes - 2, ' ');
    struct Case {
        std::string text;
        const char* error;  // nullptr: parses
    };
    const Case cases[] = {
        {nested(128), nullptr},
        {nested(129), "nested deeper than 128 levels"},
        {nested(129, '{', '}'), "nested deeper than 128 levels"},
        // Far past what a recursive writer survives: refused by the scan, which does not recurse.
        {nested(200000), "nested deeper than 128 levels"},
        {std::string(200000, '['), "nested deeper than 128 levels"},
        // Brackets in strings, escaped quotes included, do not count.
        {"[\"" + std::string(500, '[') + "\\\"" + std::string(500, '{') + "\"]", nullptr},
        {"[" + within + "]", nullptr},
        {"[" + within + " ]", "larger than 1048576 bytes"},
        {"\xEF\xBB\xBF[1]", "begins with a byte order mark"},
        {" \t\r\n[1] ", nullptr},
        {"[1] x", "not valid JSON"},
        {"[1]\x0B", "not valid JSON"},
        {"]]]", "not valid JSON"},
        {"", "not valid JSON"},
    };
    for (const Case& c : cases) {
        auto parsed = parse_bounded(c.text);
        const std::string shown = c.text.substr(0, 40);
        if (c.error == nullptr) {
            EXPECT_TRUE(parsed.ok()) << shown << ": " << (parsed ? "" : parsed.error().message);
        } else {
            ASSERT_FALSE(parsed.ok()) << shown;
            EXPECT_EQ(parsed.error().message, c.error) << shown;
        }
    }
}

TEST(BoundedJson, BoundsCanBeChosen) {
    Bounds bounds;
    bounds.max_depth = 2;
    bounds.max_bytes = 8;
    bounds.byte_order_mark_allowed = true;
    EXPECT_TRUE(check_bounds("[[1]]", bounds).ok());
    EXPECT_EQ(check_bounds("[[[1]]]", bounds).error().message, "nested deeper than 2 levels");
    EXPECT_EQ(check_bounds("[1,2,3,4]", bounds).error().message, "larger than 8 bytes");
    auto with_mark = parse_bounded("\xEF\xBB\xBF[1]", bounds);
    ASSERT_TRUE(with_mark.ok());
    EXPECT_EQ(with_mark->dump(), "[1]");
}

}  // namespace
}  // namespace zuva::json
