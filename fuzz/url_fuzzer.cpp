// libFuzzer target for the URL parser: parse, serialise, parse the serialisation again, and require
// the second serialisation to equal the first. Also runs every getter and the query-pair decoder, so
// that sanitizers see them touch each component.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "platform/url/form_urlencoded.hpp"
#include "platform/url/url.hpp"

namespace {

[[noreturn]] void fail(const char* what, std::string_view first, std::string_view second) {
    std::fprintf(stderr, "%s\nfirst:  %.*s\nsecond: %.*s\n", what, static_cast<int>(first.size()),
                 first.data(), static_cast<int>(second.size()), second.data());
    std::abort();
}

void check_round_trip(const zuva::url::ParsedUrl& url) {
    auto again = zuva::url::parse_url(url.href());
    if (!again.ok())
        fail("the serialisation does not parse", url.href(), "");
    if (again->href() != url.href())
        fail("the serialisation changed on reparse", url.href(), again->href());
    // Touch every component.
    std::size_t total = url.protocol().size() + url.host().size() + url.hostname().size() +
                        url.port_text().size() + url.pathname().size() + url.search().size() +
                        url.hash().size() + url.origin().size() + url.username().size() +
                        url.password().size();
    if (total > url.href().size() * 3 + 64)
        fail("components are longer than the URL", url.href(), "");
    (void)zuva::url::url_query_pairs(url);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    auto url = zuva::url::parse_url(input);
    if (url.ok())
        check_round_trip(url.value());

    // The same input as a relative reference, against a special and a non-special base.
    static const auto special_base = zuva::url::parse_url("https://user:pw@app.zuva.example:8443/a/b/c?q#f");
    static const auto other_base = zuva::url::parse_url("zuva://auth/callback/x?token=t");
    for (const auto* base : {&special_base.value(), &other_base.value()}) {
        auto relative = zuva::url::parse_url(input, base);
        if (relative.ok())
            check_round_trip(relative.value());
    }
    (void)zuva::url::url_query_pairs(input);
    return 0;
}
