/*
 * Resolves a permission reference into the commands it allows. A reference names a manifest and an
 * entry, or only an entry, which then belongs to the holder's manifest. A default set expands
 * recursively into its members, and a permission contributes its allow_commands tagged with the
 * manifest's group. The Resolver collects results without duplicates, in first-seen order, and
 * reports a recursion deeper than the manifest count as a loop.
 */
#include "platform/acl/reference.hpp"

#include <algorithm>

namespace zuva::acl {
namespace {

constexpr std::string_view kCorePrefix = "core:";

// Sets only nest through default sets of other manifests; a deeper chain than the number of
// manifests can only be a loop.
class Resolver {
  public:
    explicit Resolver(const ManifestTable& table) : table_(table) {}

    Status resolve(std::string_view reference, std::string_view holder, std::size_t depth) {
        // Depth counts nested default sets; with three manifests, a depth of 4 can only come from
        // revisiting one, so it is reported as a self reference.
        if (depth > table_.size()) {
            return make_error("permission reference " + std::string(reference) + " refers to itself");
        }
        const EntryReference ref = split_reference(reference, holder);
        const auto manifest = table_.find(ref.manifest);
        if (manifest == table_.end()) {
            return make_error("permission reference " + std::string(reference) + " names no known manifest");
        }
        if (ref.entry == kDefaultSetName) {
            if (!manifest->second.default_set) {
                return make_error("manifest " + manifest->first + " has no default set");
            }
            for (const std::string& member : manifest->second.default_set->members) {
                // The set's own manifest becomes the holder, so unqualified members resolve there;
                // the first failing member stops the whole resolution.
                if (Status status = resolve(member, manifest->first, depth + 1); !status) {
                    return status;
                }
            }
            return {};
        }
        const auto permission = manifest->second.permissions.find(ref.entry);
        if (permission == manifest->second.permissions.end()) {
            return make_error("permission reference " + std::string(reference) + " names no permission of " +
                              manifest->first);
        }
        const std::string_view group = command_group(manifest->first);
        // Duplicates across permissions are dropped by a linear search, which keeps the first-seen
        // order.
        for (const std::string& command : permission->second.allow_commands) {
            GrantedCommand granted{std::string(group), command};
            if (std::find(out_.begin(), out_.end(), granted) == out_.end()) {
                out_.push_back(std::move(granted));
            }
        }
        return {};
    }

    std::vector<GrantedCommand> take() && { return std::move(out_); }

  private:
    const ManifestTable& table_;
    std::vector<GrantedCommand> out_;
};

}  // namespace

EntryReference split_reference(std::string_view member, std::string_view holder) noexcept {
    // The last colon splits the reference, so "core:window:allow-close" gives the manifest
    // "core:window" and the entry "allow-close"; with no colon, the holder names the manifest.
    const std::size_t colon = member.rfind(':');
    if (colon == std::string_view::npos) {
        return {holder, member};
    }
    return {member.substr(0, colon), member.substr(colon + 1)};
}

std::string_view command_group(std::string_view manifest_name) noexcept {
    if (manifest_name.starts_with(kCorePrefix)) {
        // Example: "core:window" gives the group "window"; a name without the prefix is returned
        // as it is.
        manifest_name.remove_prefix(kCorePrefix.size());
    }
    return manifest_name;
}

std::string command_key(std::string_view group, std::string_view command) {
    std::string key;
    // The 8 covers "plugin:" (7 characters) and "|" (1).
    key.reserve(8 + group.size() + command.size());
    // Example: group "window" and command "close" give "plugin:window|close".
    key.append("plugin:").append(group).append("|").append(command);
    return key;
}

Result<std::vector<GrantedCommand>> resolve_reference(const ManifestTable& table, std::string_view reference,
                                                      std::string_view holder) {
    Resolver resolver(table);
    if (Status status = resolver.resolve(reference, holder, 0); !status) {
        return std::move(status).error();
    }
    // Resolution starts at depth 0, and only a fully successful walk returns the collected list.
    return std::move(resolver).take();
}

}  // namespace zuva::acl
