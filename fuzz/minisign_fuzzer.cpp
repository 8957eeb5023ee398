// libFuzzer target for the minisign readers: any bytes as a public-key file and as a signature file
// give a clear result, and a signature that reads is checked (and refused) against fixed data.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/updater/minisign.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    (void)zuva::updater::parse_public_key(input);
    auto signature = zuva::updater::parse_signature(input);
    if (signature.ok()) {
        const zuva::updater::PublicKey key{};
        (void)zuva::updater::verify_signature("release bytes", key, signature.value());
    }
    // Both files at once, split at the first blank line, as the updater passes them.
    const std::size_t split = input.find("\n\n");
    if (split != std::string_view::npos)
        (void)zuva::updater::verify_minisign("release bytes", input.substr(0, split),
                                             input.substr(split + 2));
    return 0;
}
