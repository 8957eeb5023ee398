#pragma once
// The resolved grants that decide which commands pages may call, with the manifests they came from.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/acl/manifest.hpp"
#include "platform/base/result.hpp"
#include "platform/url/origin_pattern.hpp"
#include "platform/url/window_pattern.hpp"

namespace zuva::acl {

// A shell-style wildcard for window and web-view labels: the text and its compiled tokens.
class LabelPattern {
  public:
    [[nodiscard]] static Result<LabelPattern> compile(std::string_view text);

    [[nodiscard]] const std::string& text() const noexcept { return compiled_.source(); }
    [[nodiscard]] bool matches(std::string_view label) const { return compiled_.matches(label); }

  private:
    explicit LabelPattern(url::WindowPattern compiled) : compiled_(std::move(compiled)) {}

    url::WindowPattern compiled_;
};

// Local pages come from the application's own embedded assets; remote pages are matched against
// an origin pattern. The compiled pattern is shared, so copying a grant compiles nothing.
class GrantOrigin {
  public:
    [[nodiscard]] static GrantOrigin local() noexcept { return GrantOrigin(nullptr); }
    [[nodiscard]] static Result<GrantOrigin> remote(std::string_view pattern_text);

    [[nodiscard]] bool is_local() const noexcept { return pattern_ == nullptr; }
    // The pattern text as given; empty for a local origin.
    [[nodiscard]] std::string_view pattern_text() const noexcept {
        return pattern_ ? std::string_view(pattern_->source()) : std::string_view();
    }
    // The compiled pattern; null for a local origin.
    [[nodiscard]] const std::shared_ptr<const url::OriginPattern>& pattern() const noexcept {
        return pattern_;
    }

  private:
    explicit GrantOrigin(std::shared_ptr<const url::OriginPattern> pattern) noexcept
        : pattern_(std::move(pattern)) {}

    std::shared_ptr<const url::OriginPattern> pattern_;
};

struct CommandGrant {
    GrantOrigin origin = GrantOrigin::local();
    std::vector<LabelPattern> window_patterns;
    std::vector<LabelPattern> webview_patterns;
    std::optional<std::uint64_t> scope_key;
};

using GrantList = std::vector<CommandGrant>;

// Scope entries granted and refused together; no grant of ours refers to one.
struct ScopeRecord {
    std::vector<ScopeEntry> allow;
    std::vector<ScopeEntry> deny;
};

struct PermissionAuthority {
    ManifestTable manifests;
    NameMap<GrantList> allowed;  // command key to its grants, byte order of the keys
    NameMap<GrantList> denied;   // a key here means no grant, whatever `allowed` holds
    std::map<std::uint64_t, ScopeRecord> command_scopes;
    NameMap<ScopeRecord> shared_scopes;
    bool has_own_manifest = false;  // the application declares a manifest for its own commands
};

}  // namespace zuva::acl
