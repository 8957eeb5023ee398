// libFuzzer target for the payload of a deep-link event: any bytes give a link or nothing, and a link
// given is one the URL parser takes back unchanged.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "lib/shell/deep_link_payload.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view payload(reinterpret_cast<const char*>(data), size);
    auto link = zuva::deep_link_from_payload(payload);
    if (!link)
        return 0;
    auto again = zuva::url::parse_url(link->href());
    if (!again || again->href() != link->href()) {
        std::fprintf(stderr, "the link's serialisation does not parse back to itself: %s\n",
                     link->href().c_str());
        std::abort();
    }
    return 0;
}
