#pragma once
// Permission manifests: for each command group, the permissions that allow or deny its commands and
// the group's default set.

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace zuva::acl {

// A scope entry as JSON text. No manifest of ours carries one; the field exists so that the record
// keeps its full shape.
using ScopeEntry = std::string;

struct Permission {
    std::optional<std::uint64_t> version;  // never 0 when present
    std::string identifier;                // equal to its key in PermissionManifest::permissions
    std::optional<std::string> description;
    std::vector<std::string> allow_commands;
    std::vector<std::string> deny_commands;
    std::optional<std::vector<ScopeEntry>> allow_scopes;
    std::optional<std::vector<ScopeEntry>> deny_scopes;
    std::optional<std::vector<std::string>> platforms;
};

// A named list of permissions and sets; the members keep their given order.
struct PermissionSet {
    std::string identifier;
    std::string description;
    std::vector<std::string> members;
};

// std::less<> lets look-ups take a std::string_view without building a std::string.
template <typename V>
using NameMap = std::map<std::string, V, std::less<>>;

struct PermissionManifest {
    std::optional<PermissionSet> default_set;
    NameMap<Permission> permissions;
    NameMap<PermissionSet> other_sets;
    std::optional<std::string> scope_schema;  // JSON text
};

// Manifest name to manifest, in the byte order of the names.
using ManifestTable = NameMap<PermissionManifest>;

}  // namespace zuva::acl
