#pragma once
// The pages of the front-end folder, stored brotli-compressed in the program and unpacked on request.

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace zuva::context {

struct AssetEntry {
    std::string_view path;                 // begins with "/"
    std::span<const std::uint8_t> stored;  // brotli stream
};

struct PageCspHashes {
    std::string_view path;
    std::span<const std::string_view> hashes;
};

// Refers to constant data only; copying the table copies a few views.
class AssetTable {
  public:
    AssetTable(std::span<const AssetEntry> entries, std::span<const std::string_view> global_csp_hashes,
               std::span<const PageCspHashes> page_csp_hashes) noexcept
        : entries_(entries), global_csp_hashes_(global_csp_hashes), page_csp_hashes_(page_csp_hashes) {}

    // The unpacked bytes of the page whose path is exactly `path` (no normalising, no query
    // stripping, case-sensitive); nothing for any other path, or when the stored stream does not
    // unpack.
    [[nodiscard]] std::optional<std::vector<std::uint8_t>> find(std::string_view path) const;

    // Every entry as path and stored bytes.
    [[nodiscard]] std::span<const AssetEntry> entries() const noexcept { return entries_; }

    [[nodiscard]] std::span<const std::string_view> global_csp_hashes() const noexcept {
        return global_csp_hashes_;
    }
    [[nodiscard]] std::span<const PageCspHashes> page_csp_hashes() const noexcept { return page_csp_hashes_; }

    // The hashes that apply to `path`: the global ones followed by the page's own.
    [[nodiscard]] std::vector<std::string_view> csp_hashes(std::string_view path) const;

  private:
    std::span<const AssetEntry> entries_;
    std::span<const std::string_view> global_csp_hashes_;
    std::span<const PageCspHashes> page_csp_hashes_;
};

// The program's own table: "/index.html" and no content-security hashes.
[[nodiscard]] AssetTable embedded_asset_table() noexcept;

}  // namespace zuva::context
