#pragma once
// The permission check that every page command call passes before it is carried out.

#include <optional>
#include <string>
#include <string_view>

#include "platform/acl/authority.hpp"
#include "platform/base/result.hpp"
#include "platform/url/url.hpp"

namespace zuva::acl {

// The bridge's own command for fetching channel data; the grant test never applies to it.
inline constexpr std::string_view kChannelFetchCommand = "plugin:__channel|fetch";

// Who is calling, as the engine reports it (never as the page claims). The bridge parses a remote
// page's URL once, when it builds this record, so the check itself parses nothing.
struct CallerContext {
    bool local = false;
    // The remote page's URL; absent when the engine's URL did not parse, which matches no remote
    // grant. Not looked at for local pages.
    std::optional<url::ParsedUrl> page_url;
    std::string window_label;
    std::string webview_label;

    [[nodiscard]] static CallerContext local_page(std::string window_label, std::string webview_label);
    [[nodiscard]] static CallerContext remote_page(std::string_view page_url, std::string window_label,
                                                   std::string webview_label);
};

// Whether a call must be covered by a grant: "plugin:" calls, calls from remote pages, and every
// call once the application declares a manifest of its own; never the channel-data fetch.
[[nodiscard]] bool grant_test_applies(const PermissionAuthority& authority, const CallerContext& caller,
                                      std::string_view command) noexcept;

// The grants of `command` that cover `caller`, or the error "Command <name> not allowed by ACL" when
// the grant test applies and none does. A call outside the test goes on with whatever grants
// matched, possibly none.
[[nodiscard]] Result<GrantList> check_command_access(const PermissionAuthority& authority,
                                                     const CallerContext& caller, std::string_view command);

// "Command <name> not allowed by ACL".
[[nodiscard]] std::string not_allowed_message(std::string_view command);

}  // namespace zuva::acl
