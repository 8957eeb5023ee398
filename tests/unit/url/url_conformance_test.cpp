// The URL Standard's own test data: urltestdata.json, toascii.json, percent-encoding.json and
// IdnaTestV2.json from web-platform-tests, plus our cases in zuva-urltestdata.json and
// zuva-idnatest.json (same shapes).

#include <gtest/gtest.h>

#include <iostream>

#include "platform/url/form_urlencoded.hpp"
#include "platform/url/url.hpp"
#include "unit/url/wpt_data.hpp"

namespace zuva::url {
namespace {

using nlohmann::json;
using testing::load_wpt;

std::string describe(const json& c) {
    std::string text = "input " + json(c["input"]).dump();
    if (c.contains("base") && !c["base"].is_null())
        text += " base " + c["base"].dump();
    return text;
}

// Checks one case the way the URL constructor test does; returns true when it passed.
bool run_url_case(const json& c) {
    const std::string input = c["input"];
    std::optional<Result<ParsedUrl>> base;
    if (c.contains("base") && !c["base"].is_null()) {
        base.emplace(parse_url(c["base"].get<std::string>()));
    }
    const bool base_failed = base && !base->ok();
    const ParsedUrl* base_ptr = base && base->ok() ? &base->value() : nullptr;
    const bool expect_failure = c.value("failure", false);
    if (base_failed) {
        EXPECT_TRUE(expect_failure) << describe(c) << ": base does not parse";
        return expect_failure;
    }
    auto url = parse_url(input, base_ptr);
    if (expect_failure) {
        EXPECT_FALSE(url.ok()) << describe(c) << ": parsed as " << (url.ok() ? url->href() : "");
        const bool ok = !url.ok();
        // "relativeTo" only marks cases that upstream's in-document tests skip, because there a
        // document base would make the input resolve; on its own the input fails, as checked here.
        return ok;
    }
    EXPECT_TRUE(url.ok()) << describe(c) << ": failed, expected " << c["href"];
    if (!url.ok())
        return false;
    bool ok = true;
    auto check = [&](const char* key, const std::string& actual) {
        if (!c.contains(key))
            return;
        const std::string expected = c[key];
        EXPECT_EQ(actual, expected) << describe(c) << ": " << key;
        ok = ok && actual == expected;
    };
    check("href", url->href());
    check("protocol", url->protocol());
    check("username", std::string(url->username()));
    check("password", std::string(url->password()));
    check("host", url->host());
    check("hostname", url->hostname());
    check("port", url->port_text());
    check("pathname", url->pathname());
    check("search", url->search());
    check("hash", url->hash());
    check("origin", url->origin());
    if (c.contains("searchParams")) {
        check("searchParams", form_urlencode_pairs(url_query_pairs(url->query().value_or(""))));
    }
    // The serialisation parses back to itself.
    auto again = parse_url(url->href());
    EXPECT_TRUE(again.ok() && again->href() == url->href()) << describe(c) << ": reparse of " << url->href();
    return ok;
}

void run_url_file(const std::string& name) {
    const json cases = load_wpt(name);
    int ran = 0;
    int passed = 0;
    for (const auto& c : cases) {
        if (!c.is_object())
            continue;
        ++ran;
        passed += run_url_case(c) ? 1 : 0;
    }
    std::cout << name << ": " << ran << " cases ran, " << passed << " passed\n";
    EXPECT_GT(ran, 0);
}

TEST(UrlConformance, UrlTestData) {
    run_url_file("urltestdata.json");
}

TEST(UrlConformance, OurExtraUrlCases) {
    run_url_file("zuva-urltestdata.json");
}

// As the toascii test does: the host of "https://" + input + "/x".
void run_host_file(const std::string& name) {
    const json cases = load_wpt(name);
    int ran = 0;
    int passed = 0;
    for (const auto& c : cases) {
        if (!c.is_object())
            continue;
        const std::string input = c["input"];
        // As upstream: the empty input cannot be put through a URL as a host.
        if (input.empty())
            continue;
        ++ran;
        auto url = parse_url("https://" + input + "/x");
        bool ok;
        if (c["output"].is_null()) {
            ok = !url.ok();
            EXPECT_FALSE(url.ok()) << json(input).dump() << " parsed as " << (url.ok() ? url->href() : "");
        } else {
            const std::string output = c["output"];
            ok = url.ok() && url->host() == output && url->hostname() == output && url->pathname() == "/x" &&
                 url->href() == "https://" + output + "/x";
            EXPECT_TRUE(ok) << json(input).dump() << " expected " << output << " got "
                            << (url.ok() ? url->href() : "failure");
        }
        passed += ok ? 1 : 0;
    }
    std::cout << name << ": " << ran << " cases ran, " << passed << " passed\n";
    EXPECT_GT(ran, 0);
}

TEST(UrlConformance, ToAscii) {
    run_host_file("toascii.json");
}

TEST(UrlConformance, IdnaTestV2) {
    run_host_file("IdnaTestV2.json");
}

TEST(UrlConformance, OurIdnaCases) {
    run_host_file("zuva-idnatest.json");
}

// Only the UTF-8 outputs apply: a URL parsed outside a document always encodes its query as UTF-8.
TEST(UrlConformance, PercentEncoding) {
    const json cases = load_wpt("percent-encoding.json");
    int ran = 0;
    int passed = 0;
    for (const auto& c : cases) {
        if (!c.is_object() || !c["output"].contains("utf-8"))
            continue;
        ++ran;
        const std::string input = c["input"];
        const std::string expected = c["output"]["utf-8"];
        auto url = parse_url("https://doesnotmatter.invalid/?" + input + "#" + input);
        const bool ok = url.ok() && url->search() == "?" + expected;
        EXPECT_TRUE(ok) << json(input).dump() << " expected ?" << expected << " got "
                        << (url.ok() ? url->search() : "failure");
        passed += ok ? 1 : 0;
    }
    std::cout << "percent-encoding.json: " << ran << " cases ran, " << passed << " passed\n";
    EXPECT_GT(ran, 0);
}

}  // namespace
}  // namespace zuva::url
