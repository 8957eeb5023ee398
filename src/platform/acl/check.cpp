/*
 * Decides whether a page may call a command. matching_grants returns nothing for a denied command;
 * otherwise it filters the command's allowed grants down to those whose origin and labels fit the
 * caller. check_command_access then turns an empty result into an error only when
 * grant_test_applies says that the call needs a grant. Callers are built once through local_page
 * or remote_page, so a remote URL is parsed before any check.
 */
#include "platform/acl/check.hpp"

#include <algorithm>

namespace zuva::acl {
namespace {

constexpr std::string_view kPluginPrefix = "plugin:";

bool origin_matches(const GrantOrigin& origin, const CallerContext& caller) {
    // Local and remote never match each other: a local grant covers only local callers, and a
    // remote grant covers only remote ones.
    if (origin.is_local() || caller.local) {
        return origin.is_local() && caller.local;
    }
    // A remote caller whose URL did not parse matches no remote grant.
    return caller.page_url.has_value() && origin.pattern()->matches(*caller.page_url);
}

bool any_matches(const std::vector<LabelPattern>& patterns, std::string_view label) {
    return std::any_of(patterns.begin(), patterns.end(),
                       [label](const LabelPattern& pattern) { return pattern.matches(label); });
}

bool grant_covers(const CommandGrant& grant, const CallerContext& caller) {
    // Either label may match, so a grant that lists only window patterns still covers a caller
    // whose window label matches.
    return origin_matches(grant.origin, caller) &&
           (any_matches(grant.webview_patterns, caller.webview_label) ||
            any_matches(grant.window_patterns, caller.window_label));
}

GrantList matching_grants(const PermissionAuthority& authority, const CallerContext& caller,
                          std::string_view command) {
    GrantList kept;
    // A denied command has no grant, whatever `allowed` holds.
    if (authority.denied.contains(command)) {
        return kept;
    }
    const auto entry = authority.allowed.find(command);
    if (entry == authority.allowed.end()) {
        return kept;
    }
    for (const CommandGrant& grant : entry->second) {
        if (grant_covers(grant, caller)) {
            // Matching grants are copied and keep their order from the allowed list.
            kept.push_back(grant);
        }
    }
    return kept;
}

}  // namespace

CallerContext CallerContext::local_page(std::string window_label, std::string webview_label) {
    return CallerContext{true, std::nullopt, std::move(window_label), std::move(webview_label)};
}

CallerContext CallerContext::remote_page(std::string_view page_url, std::string window_label,
                                         std::string webview_label) {
    Result<url::ParsedUrl> parsed = url::parse_url(page_url);
    std::optional<url::ParsedUrl> url;
    // A URL that fails to parse is stored as absent rather than failing construction.
    if (parsed) {
        url = std::move(parsed).value();
    }
    return CallerContext{false, std::move(url), std::move(window_label), std::move(webview_label)};
}

bool grant_test_applies(const PermissionAuthority& authority, const CallerContext& caller,
                        std::string_view command) noexcept {
    if (command == kChannelFetchCommand) {
        return false;
    }
    // A local caller of an unprefixed command needs no grant while the application declares no
    // manifest of its own.
    return command.starts_with(kPluginPrefix) || !caller.local || authority.has_own_manifest;
}

Result<GrantList> check_command_access(const PermissionAuthority& authority, const CallerContext& caller,
                                       std::string_view command) {
    GrantList kept = matching_grants(authority, caller, command);
    // Example: a local page calling "greet" with no own manifest and no grant gets an empty list,
    // not an error.
    if (kept.empty() && grant_test_applies(authority, caller, command)) {
        return make_error(not_allowed_message(command));
    }
    return kept;
}

std::string not_allowed_message(std::string_view command) {
    std::string message = "Command ";
    message.append(command).append(" not allowed by ACL");
    return message;
}

}  // namespace zuva::acl
