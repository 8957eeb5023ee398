#pragma once
// Permission references and their resolution into granted commands.
//
// A set member is either a bare entry name of the manifest that holds the set, or a manifest name,
// ":" and an entry name; manifest names contain ":" themselves ("core:path"), so the reference is
// split at its last ":". The entry "default" is the manifest's default set, any other entry a
// permission.

#include <string>
#include <string_view>
#include <vector>

#include "platform/acl/manifest.hpp"
#include "platform/base/result.hpp"

namespace zuva::acl {

inline constexpr std::string_view kDefaultSetName = "default";

struct EntryReference {
    std::string_view manifest;
    std::string_view entry;

    friend bool operator==(const EntryReference&, const EntryReference&) = default;
};

// Splits `member` at its last ":"; a member without ":" names an entry of `holder`.
[[nodiscard]] EntryReference split_reference(std::string_view member, std::string_view holder) noexcept;

// The group a manifest's commands belong to: its name without a leading "core:".
[[nodiscard]] std::string_view command_group(std::string_view manifest_name) noexcept;

// "plugin:" + group + "|" + command.
[[nodiscard]] std::string command_key(std::string_view group, std::string_view command);

struct GrantedCommand {
    std::string group;
    std::string command;

    [[nodiscard]] std::string key() const { return command_key(group, command); }
    friend bool operator==(const GrantedCommand&, const GrantedCommand&) = default;
};

// Resolves `reference` (read as a member of a set of `holder`) into the commands it allows, each
// tagged with its group, in order of first appearance and without repeats. Fails when a manifest or
// entry is missing or when sets refer to each other in a loop.
[[nodiscard]] Result<std::vector<GrantedCommand>> resolve_reference(const ManifestTable& table,
                                                                    std::string_view reference,
                                                                    std::string_view holder = {});

}  // namespace zuva::acl
