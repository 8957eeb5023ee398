// ParsedUrl's getters: views into the serialisation, and the URL class's derived texts.

#include <string>

#include "platform/url/url.hpp"

namespace zuva::url {

std::string_view ParsedUrl::username() const noexcept {
    if (!has_credentials())
        return {};
    // The username runs from just past "://" to username_end_. has_credentials is true only when
    // the host starts later than that, which happens once an "@" was written.
    return slice(scheme_end_ + 3, username_end_);
}

std::string_view ParsedUrl::password() const noexcept {
    // username_end_ sits on the ":" when there is a password. When only the "@" follows the
    // username, username_end_ + 1 reaches host_start_ and there is no password.
    if (!has_credentials() || username_end_ + 1 >= host_start_)
        return {};
    // The slice skips the ":" and stops before the "@". For "u:p@h" it gives "p".
    return slice(username_end_ + 1, host_start_ - 1);
}

std::optional<std::string> ParsedUrl::host_text() const {
    if (!has_host())
        return std::nullopt;
    return std::string(host_view());
}

std::optional<std::uint16_t> ParsedUrl::port() const noexcept {
    if (port_ < 0)
        return std::nullopt;
    return static_cast<std::uint16_t>(port_);
}

std::optional<std::string_view> ParsedUrl::query() const noexcept {
    if (query_start_ == kAbsent)
        return std::nullopt;
    // The query ends at the "#" when a fragment follows, or else at the end of the serialisation.
    // The "?" itself is skipped.
    const std::uint32_t end =
        fragment_start_ != kAbsent ? fragment_start_ : static_cast<std::uint32_t>(href_.size());
    return slice(query_start_ + 1, end);
}

std::optional<std::string_view> ParsedUrl::fragment() const noexcept {
    if (fragment_start_ == kAbsent)
        return std::nullopt;
    return slice(fragment_start_ + 1, static_cast<std::uint32_t>(href_.size()));
}

std::string ParsedUrl::host() const {
    if (!has_host())
        return {};
    return std::string(slice(host_start_, path_start_));
}

std::string ParsedUrl::port_text() const {
    return port_ < 0 ? std::string() : std::to_string(port_);
}

std::string ParsedUrl::search() const {
    const auto q = query();
    // An empty query gives "" just as an absent one does, so a URL ending in a bare "?" has no
    // search text.
    if (!q || q->empty())
        return {};
    std::string text;
    text.reserve(q->size() + 1);
    text.push_back('?');
    text.append(*q);
    return text;
}

std::string ParsedUrl::hash() const {
    const auto f = fragment();
    if (!f || f->empty())
        return {};
    std::string text;
    text.reserve(f->size() + 1);
    text.push_back('#');
    text.append(*f);
    return text;
}

std::string ParsedUrl::origin() const {
    const std::string_view s = scheme();
    if (s == "blob") {
        // A blob URL's origin is that of the URL in its path, when that is an http(s) URL.
        auto inner = parse_url(path_view());
        if (inner.ok() && (inner->scheme() == "http" || inner->scheme() == "https"))
            return inner->origin();
        return "null";
    }
    if (!special_ || s == "file")
        return "null";
    std::string text;
    text.reserve(s.size() + 3 + (path_start_ - host_start_));
    text.append(s);
    text.append("://");
    text.append(slice(host_start_, path_start_));
    return text;
}

}  // namespace zuva::url
