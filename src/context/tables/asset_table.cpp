#include "context/tables/asset_table.hpp"

#include <brotli/decode.h>

#include <memory>

#include "context/tables/generated_assets.hpp"

namespace zuva::context {
namespace {

struct DecoderDeleter {
    void operator()(BrotliDecoderState* state) const noexcept { BrotliDecoderDestroyInstance(state); }
};

// Streams the whole brotli input into a growing buffer; the unpacked size is not stored, and a
// stream that ends early, carries trailing bytes or is corrupt gives nothing.
std::optional<std::vector<std::uint8_t>> unpack(std::span<const std::uint8_t> stored) {
    std::unique_ptr<BrotliDecoderState, DecoderDeleter> decoder(
        BrotliDecoderCreateInstance(nullptr, nullptr, nullptr));
    if (!decoder) {
        return std::nullopt;
    }
    std::vector<std::uint8_t> out;
    std::size_t available_in = stored.size();
    const std::uint8_t* next_in = stored.data();
    std::uint8_t chunk[4096];
    for (;;) {
        std::size_t available_out = sizeof chunk;
        std::uint8_t* next_out = chunk;
        const BrotliDecoderResult result = BrotliDecoderDecompressStream(
            decoder.get(), &available_in, &next_in, &available_out, &next_out, nullptr);
        out.insert(out.end(), chunk, next_out);
        if (result == BROTLI_DECODER_RESULT_SUCCESS) {
            if (available_in != 0) {
                return std::nullopt;
            }
            return out;
        }
        if (result != BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT) {
            return std::nullopt;  // corrupt, or the input ended before the stream did
        }
    }
}

constexpr AssetEntry kEntries[] = {
    {"/index.html", generated::kIndexHtml},
};

}  // namespace

std::optional<std::vector<std::uint8_t>> AssetTable::find(std::string_view path) const {
    for (const AssetEntry& entry : entries_) {
        if (entry.path == path) {
            return unpack(entry.stored);
        }
    }
    return std::nullopt;
}

std::vector<std::string_view> AssetTable::csp_hashes(std::string_view path) const {
    std::vector<std::string_view> hashes(global_csp_hashes_.begin(), global_csp_hashes_.end());
    for (const PageCspHashes& page : page_csp_hashes_) {
        if (page.path == path) {
            hashes.insert(hashes.end(), page.hashes.begin(), page.hashes.end());
        }
    }
    return hashes;
}

AssetTable embedded_asset_table() noexcept {
    // No content-security policy is configured, so there are no hashes at all.
    return AssetTable(kEntries, {}, {});
}

}  // namespace zuva::context
