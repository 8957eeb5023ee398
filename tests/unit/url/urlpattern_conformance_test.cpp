// urlpatterntestdata.json from web-platform-tests, over the subset this toolkit supports, and our own
// cases in zuva-urlpatterntestdata.json (same shape, every case inside the subset).
//
// The subset, decided per case by these rules alone:
//   - the pattern is one constructor string, or one dictionary without "baseURL", and no options;
//   - no component of the pattern holds a custom regular expression (a "(...)" group), which
//     compiling refuses; such a case is counted as skipped;
//   - inputs, when present, are one URL string (no base URL), or none.
// Every case inside the subset must pass: compile errors, pattern strings, match or no match, and
// each component's input and groups.

#include <gtest/gtest.h>

#include <iostream>

#include "platform/url/url_pattern.hpp"
#include "unit/url/wpt_data.hpp"

namespace zuva::url::pattern {
namespace {

using nlohmann::json;

bool holds_regexp_group(const std::string& text) {
    // A "(" that is not escaped starts a regexp token.
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\\') {
            ++i;
        } else if (text[i] == '(') {
            return true;
        }
    }
    return false;
}

std::optional<zuva::Result<UrlPattern>> build(const json& c) {
    const json& args = c["pattern"];
    if (args.size() != 1)
        return std::nullopt;
    if (args[0].is_string()) {
        const std::string text = args[0];
        if (holds_regexp_group(text))
            return std::nullopt;
        auto init = parse_constructor_string(text);
        if (!init.ok())
            return zuva::Result<UrlPattern>(init.error());
        return compile(std::move(init).value());
    }
    if (!args[0].is_object() || args[0].contains("baseURL"))
        return std::nullopt;
    Init init;
    for (std::size_t i = 0; i < kComponentCount; ++i) {
        if (!args[0].contains(kComponentNames[i]))
            continue;
        const std::string value = args[0][kComponentNames[i]];
        if (holds_regexp_group(value))
            return std::nullopt;
        init[i] = value;
    }
    return compile(std::move(init));
}

bool in_subset_inputs(const json& c) {
    if (!c.contains("inputs"))
        return true;
    const json& inputs = c["inputs"];
    return inputs.empty() || (inputs.size() == 1 && inputs[0].is_string());
}

bool run_case(const json& c) {
    const std::string label = c["pattern"].dump() + " " + (c.contains("inputs") ? c["inputs"].dump() : "");
    auto built = build(c);
    auto& pattern = *built;
    const bool expect_error = c.contains("expected_obj") && c["expected_obj"] == "error";
    if (expect_error) {
        EXPECT_FALSE(pattern.ok()) << label << ": compiled";
        return !pattern.ok();
    }
    EXPECT_TRUE(pattern.ok()) << label << ": " << (pattern.ok() ? "" : pattern.error().message);
    if (!pattern.ok())
        return false;
    std::vector<std::string> exactly_empty;
    if (c.contains("exactly_empty_components"))
        exactly_empty = c["exactly_empty_components"].get<std::vector<std::string>>();
    auto is_exactly_empty = [&](const std::string& name) {
        return std::find(exactly_empty.begin(), exactly_empty.end(), name) != exactly_empty.end();
    };
    bool ok = true;
    if (c.contains("expected_obj") && c["expected_obj"].is_object()) {
        for (std::size_t i = 0; i < kComponentCount; ++i) {
            const std::string name = kComponentNames[i];
            std::string expected = is_exactly_empty(name) ? "" : "*";
            if (c["expected_obj"].contains(name))
                expected = c["expected_obj"][name];
            const std::string& actual = pattern->component(static_cast<Component>(i)).pattern_string();
            EXPECT_EQ(actual, expected) << label << ": pattern string of " << name;
            ok = ok && actual == expected;
        }
    }
    if (!c.contains("inputs") || c["inputs"].empty() || !c.contains("expected_match"))
        return ok;
    const json& expected = c["expected_match"];
    const auto result = pattern->exec(c["inputs"][0].get<std::string>());
    if (expected.is_null() || expected == "error") {
        EXPECT_FALSE(result.has_value()) << label << ": matched";
        return ok && !result.has_value();
    }
    EXPECT_TRUE(result.has_value()) << label << ": did not match";
    if (!result)
        return false;
    for (std::size_t i = 0; i < kComponentCount; ++i) {
        const std::string name = kComponentNames[i];
        json want = {{"input", ""}, {"groups", json::object()}};
        if (!is_exactly_empty(name))
            want["groups"]["0"] = "";
        if (expected.contains(name))
            want = expected[name];
        json got = {{"input", (*result)[i].input}, {"groups", json::object()}};
        for (const auto& [group, value] : (*result)[i].groups) {
            got["groups"][group] = value ? json(*value) : json(nullptr);
        }
        EXPECT_EQ(got.dump(), want.dump()) << label << ": " << name;
        ok = ok && got == want;
    }
    return ok;
}

TEST(UrlPatternConformance, SupportedSubset) {
    const json cases = testing::load_wpt("urlpatterntestdata.json");
    int ran = 0;
    int passed = 0;
    int skipped = 0;
    for (const auto& c : cases) {
        if (!c.is_object())
            continue;
        if (!in_subset_inputs(c) || !build(c).has_value()) {
            ++skipped;
            continue;
        }
        ++ran;
        passed += run_case(c) ? 1 : 0;
    }
    std::cout << "urlpatterntestdata.json: " << ran << " cases ran, " << passed << " passed, " << skipped
              << " outside the supported subset\n";
    EXPECT_GT(ran, 0);
}

TEST(UrlPatternConformance, OurCases) {
    const json cases = testing::load_wpt("zuva-urlpatterntestdata.json");
    int ran = 0;
    for (const auto& c : cases) {
        if (!c.is_object())
            continue;
        ASSERT_TRUE(in_subset_inputs(c) && build(c).has_value())
            << c.dump() << ": our cases must stay inside the supported subset";
        ++ran;
        run_case(c);
    }
    EXPECT_GT(ran, 0);
}

}  // namespace
}  // namespace zuva::url::pattern
