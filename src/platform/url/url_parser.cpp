// The basic URL parser (URL Standard, "URL parsing"), without state overrides: this toolkit has no
// setters. The parser writes the serialisation straight into the record's buffer, component after
// component, so the output never has to be assembled a second time. The state machine follows the
// standard's states; where a state reads a run of code points at once, the comment names the step.

#include <algorithm>
#include <cstring>

#include "platform/text/utf8.hpp"
#include "platform/url/host.hpp"
#include "platform/url/percent_encode.hpp"
#include "platform/url/url.hpp"

namespace zuva::url {
namespace detail {
namespace {

// Each special scheme gets its own value so that default_port_of can tell them apart. Every other
// scheme is kNotSpecial.
enum class SchemeType : std::uint8_t { kNotSpecial, kHttp, kHttps, kWs, kWss, kFtp, kFile };

// The switch is on length first, so each scheme is compared with at most two literals. Matching is
// exact and case-sensitive, so callers pass a lowercased scheme.
SchemeType scheme_type(std::string_view scheme) noexcept {
    switch (scheme.size()) {
        case 2:
            if (scheme == "ws")
                return SchemeType::kWs;
            break;
        case 3:
            if (scheme == "wss")
                return SchemeType::kWss;
            if (scheme == "ftp")
                return SchemeType::kFtp;
            break;
        case 4:
            if (scheme == "http")
                return SchemeType::kHttp;
            if (scheme == "file")
                return SchemeType::kFile;
            break;
        case 5:
            if (scheme == "https")
                return SchemeType::kHttps;
            break;
        default:
            break;
    }
    return SchemeType::kNotSpecial;
}

// Only http, https, ws, wss and ftp have a default port. file and non-special schemes give -1, so
// port_state never drops a port for them.
int default_port_of(SchemeType type) noexcept {
    switch (type) {
        case SchemeType::kHttp:
        case SchemeType::kWs:
            return 80;
        case SchemeType::kHttps:
        case SchemeType::kWss:
            return 443;
        case SchemeType::kFtp:
            return 21;
        default:
            return -1;
    }
}

// Both ":" and "|" count, so "c|" is a drive letter here. path_state rewrites the "|" to ":" when
// it keeps such a segment.
constexpr bool is_windows_drive_letter(std::string_view s) noexcept {
    return s.size() == 2 && is_ascii_alpha(s[0]) && (s[1] == ':' || s[1] == '|');
}

// "starts with a Windows drive letter"
constexpr bool starts_with_windows_drive_letter(std::string_view s) noexcept {
    if (s.size() < 2 || !is_windows_drive_letter(s.substr(0, 2)))
        return false;
    if (s.size() == 2)
        return true;
    const char c = s[2];
    // After the two characters only a path, query or fragment delimiter may follow. "c:/x" starts
    // with a drive letter; "c:x" does not.
    return c == '/' || c == '\\' || c == '?' || c == '#';
}

// A serialized path ("/seg/seg") whose first segment is a normalized Windows drive letter.
constexpr bool first_segment_is_normalized_drive(std::string_view path) noexcept {
    // Only ":" counts here because the path is already serialised. "/c:" and "/c:/x" match; "/c|"
    // and "/cd:" do not.
    return path.size() >= 3 && path[0] == '/' && is_ascii_alpha(path[1]) && path[2] == ':' &&
           (path.size() == 3 || path[3] == '/');
}

bool is_single_dot(std::string_view s) noexcept {
    // Besides ".", "%2e" in either case counts as a single dot, so "/a/%2E/b" shortens like
    // "/a/./b".
    return s == "." || (s.size() == 3 && s[0] == '%' && s[1] == '2' && (s[2] == 'e' || s[2] == 'E'));
}

bool is_double_dot(std::string_view s) noexcept {
    // dot_at consumes one dot, plain or percent-encoded, and moves i past it.
    auto dot_at = [&s](std::size_t& i) {
        if (i < s.size() && s[i] == '.') {
            i += 1;
            return true;
        }
        if (i + 2 < s.size() && s[i] == '%' && s[i + 1] == '2' && (s[i + 2] == 'e' || s[i + 2] == 'E')) {
            i += 3;
            return true;
        }
        return false;
    };
    // A double dot is two such dots, so it is 2, 4 or 6 bytes long, e.g. "..", ".%2e" or "%2e%2E".
    // Any other length is refused before scanning.
    if (s.size() != 2 && s.size() != 4 && s.size() != 6)
        return false;
    std::size_t i = 0;
    // Requiring i == s.size() refuses leftovers, e.g. "..ab" passes the length check but stops at
    // i == 2.
    return dot_at(i) && dot_at(i) && i == s.size();
}

}  // namespace

// One parse of one input. run() steps through the states until kDone. Each state advances pos_ and
// appends to url_.href_, setting the record's offsets as it goes. run moves url_ out at the end,
// so a parser is used once.
class UrlParser {
  public:
    UrlParser(std::string_view input, const ParsedUrl* base) : in_(input), base_(base) {}

    zuva::Result<ParsedUrl> run();

  private:
    enum class State : std::uint8_t {
        kSchemeStart,
        kScheme,
        kNoScheme,
        kSpecialRelativeOrAuthority,
        kPathOrAuthority,
        kRelative,
        kRelativeSlash,
        kSpecialAuthoritySlashes,
        kSpecialAuthorityIgnoreSlashes,
        kAuthority,
        kHost,
        kPort,
        kFile,
        kFileSlash,
        kFileHost,
        kPathStart,
        kPath,
        kOpaquePath,
        kQuery,
        kFragment,
        kDone,
    };

    // The code point at the pointer, or 0 standing for EOF (a NUL in the input is never compared
    // against 0 without checking at_end()).
    bool at_end() const noexcept { return pos_ >= in_.size(); }
    char c() const noexcept { return pos_ < in_.size() ? in_[pos_] : '\0'; }
    bool remaining_starts_with(char ch) const noexcept {
        // Looks one past the pointer. It is true for "//" when c() is the first "/".
        return pos_ + 1 < in_.size() && in_[pos_ + 1] == ch;
    }
    // A backslash counts as a slash only when special_ is set, so set_scheme must run before any
    // state that calls this.
    bool is_slash(char ch) const noexcept { return ch == '/' || (url_.special_ && ch == '\\'); }

    // Truncates the buffer size to 32 bits, the width of ParsedUrl's offsets.
    std::uint32_t size() const noexcept { return static_cast<std::uint32_t>(out().size()); }
    std::string& out() noexcept { return url_.href_; }
    const std::string& out() const noexcept { return url_.href_; }

    void set_scheme(std::string_view lower_scheme);
    void copy_base_scheme();
    void copy_base_authority();
    void copy_base_path();
    void copy_base_query();
    // The relative and file states, once the base's path is taken: the end keeps the base's query,
    // "?" and "#" start the input's own. False when the input goes on with a path instead.
    bool end_or_query_after_base_path();
    void write_empty_host();
    // path_start_ is set once, by whichever step first begins a path, query or fragment. A query
    // with no path therefore leaves an empty path at that point.
    void begin_path() {
        if (!path_started_) {
            url_.path_start_ = size();
            path_started_ = true;
        }
    }
    void shorten_path();
    void begin_query() {
        begin_path();
        url_.query_start_ = size();
        out().push_back('?');
    }
    void begin_fragment() {
        begin_path();
        url_.fragment_start_ = size();
        out().push_back('#');
    }

    bool authority_state();
    bool host_state();
    bool port_state();
    void file_host_state();
    void path_state();
    void opaque_path_state();
    void query_state();
    void fragment_state();
    void finish();

    std::string_view in_;
    const ParsedUrl* base_;
    ParsedUrl url_;
    // Index into in_ of the next byte to read.
    std::size_t pos_ = 0;
    SchemeType type_ = SchemeType::kNotSpecial;
    State state_ = State::kSchemeStart;
    // True once path_start_ is set; begin_path checks it so that path_start_ is set only once.
    bool path_started_ = false;
    // Set only by file_host_state, which cannot return an error itself. run checks it after that
    // state.
    bool failed_ = false;
    // The number of "/"-led segments in the path written so far. shorten_path, the drive-letter
    // rule and the "/." rule in finish all read it.
    std::uint32_t segments_ = 0;
};

// The scheme text must already be at the start of the buffer. scheme_end_ is taken as its length,
// which is also the index of the ":" written next.
void UrlParser::set_scheme(std::string_view lower_scheme) {
    type_ = scheme_type(lower_scheme);
    url_.special_ = type_ != SchemeType::kNotSpecial;
    url_.scheme_end_ = static_cast<std::uint32_t>(lower_scheme.size());
}

void UrlParser::copy_base_scheme() {
    // Copies the base's scheme together with its ":".
    out().append(base_->href_, 0, static_cast<std::size_t>(base_->scheme_end_) + 1);
    set_scheme(base_->scheme());
}

// url's username, password, host and port become base's.
void UrlParser::copy_base_authority() {
    // A base without a host gives no authority. finish later points the host offsets just past the
    // ":".
    if (base_->host_kind_ == HostKind::kNone)
        return;
    // Offsets move from base's buffer to ours; the schemes are equal, but do not rely on it.
    const std::uint32_t shift = size() - (base_->scheme_end_ + 1);
    // Copies everything from just after the ":" up to path_start_: the "//", the user information,
    // the host and the port.
    out().append(base_->href_, static_cast<std::size_t>(base_->scheme_end_) + 1,
                 base_->path_start_ - base_->scheme_end_ - 1);
    url_.username_end_ = base_->username_end_ + shift;
    url_.host_start_ = base_->host_start_ + shift;
    url_.host_end_ = base_->host_end_ + shift;
    url_.host_kind_ = base_->host_kind_;
    url_.port_ = base_->port_;
}

// url's path becomes a clone of base's path.
void UrlParser::copy_base_path() {
    begin_path();
    const std::string_view path = base_->path_view();
    out().append(path);
    // Each serialised segment begins with "/", so counting slashes counts segments. "/a/b" gives
    // 2.
    segments_ = static_cast<std::uint32_t>(std::count(path.begin(), path.end(), '/'));
}

bool UrlParser::end_or_query_after_base_path() {
    // With no input left, the base's query is kept. A "?" starts the input's own query and drops
    // the base's. A "#" keeps the base's query and then starts a fragment.
    if (at_end()) {
        copy_base_query();
        state_ = State::kDone;
    } else if (c() == '?') {
        begin_query();
        ++pos_;
        state_ = State::kQuery;
    } else if (c() == '#') {
        copy_base_query();
        begin_fragment();
        ++pos_;
        state_ = State::kFragment;
    } else {
        return false;
    }
    return true;
}

void UrlParser::copy_base_query() {
    // An absent base query writes nothing, while an empty one still writes "?".
    if (auto query = base_->query()) {
        begin_query();
        out().append(*query);
    }
}

void UrlParser::write_empty_host() {
    // All three host offsets point just after "//", so the user information and the host are
    // empty.
    out().append("//");
    url_.username_end_ = url_.host_start_ = url_.host_end_ = size();
    url_.host_kind_ = HostKind::kEmpty;
}

// "shorten a URL's path"
void UrlParser::shorten_path() {
    const std::string_view path = std::string_view(out()).substr(url_.path_start_);
    // A file path that holds only a normalized drive letter, such as "/c:", is left as it is, so
    // ".." cannot climb above the drive.
    if (type_ == SchemeType::kFile && segments_ == 1 && first_segment_is_normalized_drive(path))
        return;
    if (segments_ == 0)
        return;
    // Cuts from the last "/" to the end, so "/a/b" becomes "/a" and "/a" becomes "". This needs
    // segments_ to match the slashes actually in the path.
    out().resize(url_.path_start_ + path.rfind('/'));
    --segments_;
}

zuva::Result<ParsedUrl> UrlParser::run() {
    // Room for the input plus the few bytes the parser adds, such as "//", "/" and ":". Escaping
    // can still make the buffer grow.
    out().reserve(in_.size() + 16);
    while (state_ != State::kDone) {
        switch (state_) {
            case State::kSchemeStart:
                state_ = (!at_end() && is_ascii_alpha(c())) ? State::kScheme : State::kNoScheme;
                break;

            case State::kScheme: {
                // Read the whole run of scheme code points; a ":" after it ends the scheme.
                std::size_t end = pos_;
                while (end < in_.size() && (is_ascii_alpha(in_[end]) || is_ascii_digit(in_[end]) ||
                                            in_[end] == '+' || in_[end] == '-' || in_[end] == '.')) {
                    ++end;
                }
                // With no ":" after the run, e.g. in "a.b/c", the text is not a scheme. The whole
                // input is read again as relative; nothing has been written to the buffer yet.
                if (end >= in_.size() || in_[end] != ':') {
                    // Not a scheme: start over in the no scheme state.
                    pos_ = 0;
                    state_ = State::kNoScheme;
                    break;
                }
                // The lowered scheme is written first so that set_scheme can take its length from
                // a buffer that holds nothing else.
                for (std::size_t i = pos_; i < end; ++i) out().push_back(ascii_lower(in_[i]));
                set_scheme(out());
                out().push_back(':');
                pos_ = end + 1;
                if (type_ == SchemeType::kFile) {
                    state_ = State::kFile;
                } else if (url_.special_ && base_ != nullptr && base_->scheme() == url_.scheme()) {
                    state_ = State::kSpecialRelativeOrAuthority;
                } else if (url_.special_) {
                    state_ = State::kSpecialAuthoritySlashes;
                } else if (!at_end() && c() == '/') {
                    state_ = State::kPathOrAuthority;
                    ++pos_;
                } else {
                    url_.opaque_path_ = true;
                    state_ = State::kOpaquePath;
                }
                break;
            }

            case State::kNoScheme:
                // Without a base there is nothing to resolve against. A base with an opaque path
                // takes only an input that starts with "#", such as "#f".
                if (base_ == nullptr || (base_->opaque_path_ && (at_end() || c() != '#')))
                    return Error("invalid URL");
                if (base_->opaque_path_) {
                    // Same scheme, path and query as base; the fragment follows.
                    copy_base_scheme();
                    url_.opaque_path_ = true;
                    copy_base_path();
                    copy_base_query();
                    begin_fragment();
                    // Steps past the "#"; the rest of the input is the fragment.
                    ++pos_;
                    state_ = State::kFragment;
                } else {
                    copy_base_scheme();
                    state_ = type_ == SchemeType::kFile ? State::kFile : State::kRelative;
                }
                break;

            case State::kSpecialRelativeOrAuthority:
                // c() gives '\0' at the end, so at EOF both tests fail and the input is treated as
                // relative.
                if (c() == '/' && remaining_starts_with('/')) {
                    pos_ += 2;
                    state_ = State::kSpecialAuthorityIgnoreSlashes;
                } else {
                    state_ = State::kRelative;
                }
                break;

            case State::kPathOrAuthority:
                if (!at_end() && c() == '/') {
                    ++pos_;
                    state_ = State::kAuthority;
                } else {
                    state_ = State::kPath;
                }
                break;

            case State::kRelative:
                if (!at_end() && is_slash(c())) {
                    ++pos_;
                    state_ = State::kRelativeSlash;
                    break;
                }
                copy_base_authority();
                copy_base_path();
                if (!end_or_query_after_base_path()) {
                    shorten_path();
                    state_ = State::kPath;
                }
                break;

            case State::kRelativeSlash:
                // The first slash is already consumed. A second one, or a backslash for special
                // URLs, means the input brings its own authority, as in "//other/x".
                if (url_.special_ && !at_end() && (c() == '/' || c() == '\\')) {
                    ++pos_;
                    state_ = State::kSpecialAuthorityIgnoreSlashes;
                } else if (!at_end() && c() == '/') {
                    ++pos_;
                    state_ = State::kAuthority;
                } else {
                    copy_base_authority();
                    state_ = State::kPath;
                }
                break;

            case State::kSpecialAuthoritySlashes:
                // The two slashes are optional. Missing, extra or backslash slashes are all
                // skipped in the next state, so "http:h" still finds host h.
                if (c() == '/' && remaining_starts_with('/'))
                    pos_ += 2;
                state_ = State::kSpecialAuthorityIgnoreSlashes;
                break;

            case State::kSpecialAuthorityIgnoreSlashes:
                while (!at_end() && (c() == '/' || c() == '\\')) ++pos_;
                state_ = State::kAuthority;
                break;

            case State::kAuthority:
                if (!authority_state())
                    return Error("invalid URL");
                state_ = State::kHost;
                break;

            // host_state picks the next state itself, either kPort or kPathStart.
            case State::kHost:
                if (!host_state())
                    return Error("invalid URL");
                break;

            case State::kPort:
                if (!port_state())
                    return Error("invalid URL");
                state_ = State::kPathStart;
                break;

            case State::kFile:
                if (!at_end() && (c() == '/' || c() == '\\')) {
                    ++pos_;
                    state_ = State::kFileSlash;
                } else if (base_ != nullptr && base_->scheme() == "file") {
                    copy_base_authority();
                    copy_base_path();
                    if (!end_or_query_after_base_path()) {
                        // An input that starts with a drive letter, such as "d:/x", replaces the
                        // whole base path instead of only its last segment.
                        if (!starts_with_windows_drive_letter(in_.substr(pos_))) {
                            shorten_path();
                        } else {
                            // Truncating to path_start_ removes the copied path entirely, and
                            // segments_ is reset to match.
                            out().resize(url_.path_start_);
                            segments_ = 0;
                        }
                        state_ = State::kPath;
                    }
                } else {
                    write_empty_host();
                    state_ = State::kPath;
                }
                break;

            case State::kFileSlash:
                if (!at_end() && (c() == '/' || c() == '\\')) {
                    ++pos_;
                    state_ = State::kFileHost;
                    break;
                }
                if (base_ != nullptr && base_->scheme() == "file") {
                    copy_base_authority();
                    begin_path();
                    const std::string_view base_path = base_->path_view();
                    if (!starts_with_windows_drive_letter(in_.substr(pos_)) &&
                        first_segment_is_normalized_drive(base_path)) {
                        // Copies "/c:", the base's first segment, and counts it as one segment.
                        out().append(base_path.substr(0, 3));
                        segments_ = 1;
                    }
                } else {
                    write_empty_host();
                }
                state_ = State::kPath;
                break;

            case State::kFileHost:
                // file_host_state reports failure through failed_ and picks the next state itself.
                file_host_state();
                if (failed_)
                    return Error("invalid URL");
                break;

            case State::kPathStart:
                begin_path();
                // A special URL's path always begins with "/". One slash or backslash is consumed
                // here, and path_state writes its own "/" for each segment.
                if (url_.special_) {
                    if (!at_end() && (c() == '/' || c() == '\\'))
                        ++pos_;
                    state_ = State::kPath;
                } else if (at_end()) {
                    state_ = State::kDone;
                } else if (c() == '?') {
                    begin_query();
                    ++pos_;
                    state_ = State::kQuery;
                } else if (c() == '#') {
                    begin_fragment();
                    ++pos_;
                    state_ = State::kFragment;
                } else {
                    if (c() == '/')
                        ++pos_;
                    state_ = State::kPath;
                }
                break;

            case State::kPath:
                path_state();
                break;

            case State::kOpaquePath:
                opaque_path_state();
                break;

            case State::kQuery:
                query_state();
                break;

            case State::kFragment:
                fragment_state();
                break;

            case State::kDone:
                break;
        }
    }
    // finish runs once every state is done, because inserting "/." shifts the query and fragment
    // offsets.
    finish();
    // url_ is moved out, which is why a parser runs only once.
    return std::move(url_);
}

// Authority state: the buffer runs to the first "/", "?", "#" (or "\" for special URLs); everything
// before the last "@" in it is user information, split at its first ":".
bool UrlParser::authority_state() {
    // The "//" goes in first. The user information is then rewritten percent-encoded rather than
    // copied.
    out().append("//");
    const std::uint32_t username_start = size();
    std::size_t end = pos_;
    while (end < in_.size() && !is_slash(in_[end]) && in_[end] != '?' && in_[end] != '#') ++end;
    const std::string_view authority = in_.substr(pos_, end - pos_);
    // The last "@" is the one used, so in "u:p@ss@h" the first "@" belongs to the password and is
    // encoded as "%40".
    const std::size_t at = authority.rfind('@');
    if (at != std::string_view::npos) {
        const std::string_view userinfo = authority.substr(0, at);
        // The first ":" splits the username from the password, so later colons belong to the
        // password.
        const std::size_t colon = userinfo.find(':');
        append_encoded(out(), userinfo.substr(0, colon), kUserinfoSet);
        url_.username_end_ = size();
        if (colon != std::string_view::npos) {
            out().push_back(':');
            append_encoded(out(), userinfo.substr(colon + 1), kUserinfoSet);
            // When the password encodes to nothing, the ":" just written is removed again.
            if (size() == url_.username_end_ + 1)
                out().pop_back();  // empty password
        }
        // An "@" is written only when some user information remains, so "@h" and ":@h" give no
        // credentials.
        if (size() != username_start)
            out().push_back('@');
        pos_ += at + 1;
        // "If atSignSeen is true and buffer is the empty string, host-missing validation error,
        // return failure."
        if (pos_ == end)
            return false;
    } else {
        // With no user information, username_end_ equals its start, and has_credentials stays
        // false.
        url_.username_end_ = username_start;
    }
    url_.host_start_ = size();
    return true;
}

// Host state (and hostname state): the buffer runs to ":" outside brackets or the end of the
// authority.
bool UrlParser::host_state() {
    // A ":" inside "[...]" belongs to an IPv6 address, not to a port.
    bool inside_brackets = false;
    std::size_t end = pos_;
    for (; end < in_.size(); ++end) {
        const char ch = in_[end];
        if (ch == ':' && !inside_brackets)
            break;
        if (is_slash(ch) || ch == '?' || ch == '#')
            break;
        if (ch == '[')
            inside_brackets = true;
        if (ch == ']')
            inside_brackets = false;
    }
    const std::string_view buffer = in_.substr(pos_, end - pos_);
    const bool colon = end < in_.size() && in_[end] == ':';
    // An empty host is refused when a port follows, and always for special schemes. For a
    // non-special URL with no port, it goes on to parse_host.
    if (buffer.empty() && (colon || url_.special_))
        return false;
    url_.host_start_ = size();
    // parse_host appends the serialised host to the buffer, or returns nothing on failure. The
    // second argument is true for non-special schemes.
    const auto kind = parse_host(buffer, !url_.special_, out());
    if (!kind)
        return false;
    url_.host_kind_ = *kind;
    url_.host_end_ = size();
    // When a ":" ended the host it is skipped, and the port state reads what follows.
    pos_ = colon ? end + 1 : end;
    state_ = colon ? State::kPort : State::kPathStart;
    return true;
}

bool UrlParser::port_state() {
    std::size_t end = pos_;
    std::uint32_t value = 0;
    while (end < in_.size() && is_ascii_digit(in_[end])) {
        // Saturate: anything past 65535 fails, however many digits follow.
        value = std::min<std::uint32_t>(value * 10 + static_cast<std::uint32_t>(in_[end] - '0'), 100000);
        ++end;
    }
    // Any other character after the digits, as in "h:8x", fails the parse.
    if (end < in_.size() && !is_slash(in_[end]) && in_[end] != '?' && in_[end] != '#')
        return false;
    // With no digits, as in "h:/", there is no port and no ":" is written.
    if (end > pos_) {
        if (value > 65535)
            return false;
        if (static_cast<int>(value) != default_port_of(type_)) {
            url_.port_ = static_cast<std::int32_t>(value);
            out().push_back(':');
            out().append(std::to_string(value));
        }
    }
    pos_ = end;
    return true;
}

void UrlParser::file_host_state() {
    std::size_t end = pos_;
    // Only "/" and "\" end the host here, since a file URL is always special.
    while (end < in_.size() && in_[end] != '/' && in_[end] != '\\' && in_[end] != '?' && in_[end] != '#')
        ++end;
    const std::string_view buffer = in_.substr(pos_, end - pos_);
    write_empty_host();
    if (is_windows_drive_letter(buffer)) {
        // The "host" is a drive letter: it is the path's first segment instead.
        state_ = State::kPath;
        return;
    }
    if (!buffer.empty()) {
        const auto kind = parse_host(buffer, false, out());
        if (!kind) {
            failed_ = true;
            return;
        }
        url_.host_kind_ = *kind;
        if (std::string_view(out()).substr(url_.host_start_) == "localhost") {
            out().resize(url_.host_start_);
            url_.host_kind_ = HostKind::kEmpty;
        }
        // Set after any "localhost" truncation. With an empty buffer, host_end_ keeps the value
        // write_empty_host gave it.
        url_.host_end_ = size();
    }
    pos_ = end;
    state_ = State::kPathStart;
}

// Path state, one segment per round: the buffer is written percent-encoded right away and taken
// back when it turns out to be a dot segment.
void UrlParser::path_state() {
    begin_path();
    const EncodeSet& set = kPathSet;
    while (true) {
        const std::uint32_t segment_start = size();
        out().push_back('/');
        std::size_t end = pos_;
        while (end < in_.size() && !is_slash(in_[end]) && in_[end] != '?' && in_[end] != '#') ++end;
        // The segment is encoded into the buffer before it is examined, so the dot checks read the
        // encoded form and "%2e" and "." are treated alike.
        append_encoded(out(), in_.substr(pos_, end - pos_), set);
        pos_ = end;
        // A slash after the segment means more segments follow, which decides whether a dot
        // segment leaves a trailing "/".
        const bool slash = !at_end() && is_slash(c());
        const std::string_view segment = std::string_view(out()).substr(segment_start + 1);
        // A ".." removes itself and the segment before it. At the end of the path it leaves a
        // trailing "/", so "/a/b/.." gives "/a/".
        if (is_double_dot(segment)) {
            out().resize(segment_start);
            shorten_path();
            if (!slash) {
                out().push_back('/');
                ++segments_;
            }
        } else if (is_single_dot(segment)) {
            out().resize(segment_start);
            if (!slash) {
                out().push_back('/');
                ++segments_;
            }
        } else {
            // Only the first segment of a file path can be a drive letter. segment_start + 2 is
            // its second character, so "/c|" becomes "/c:".
            if (type_ == SchemeType::kFile && segments_ == 0 && is_windows_drive_letter(segment)) {
                out()[segment_start + 2] = ':';
            }
            ++segments_;
        }
        if (at_end()) {
            state_ = State::kDone;
            return;
        }
        const char ch = c();
        // Steps past the delimiter, which is a slash, "?" or "#". After a slash the loop starts
        // the next segment.
        ++pos_;
        if (ch == '?') {
            begin_query();
            state_ = State::kQuery;
            return;
        }
        if (ch == '#') {
            begin_fragment();
            state_ = State::kFragment;
            return;
        }
    }
}

void UrlParser::opaque_path_state() {
    begin_path();
    // Reads up to "?" or "#". Only C0 controls and bytes from 0x7F up are escaped, so slashes and
    // dots stay as they were typed.
    std::size_t end = pos_;
    while (end < in_.size() && in_[end] != '?' && in_[end] != '#') ++end;
    for (std::size_t i = pos_; i < end; ++i) {
        const char ch = in_[i];
        if (ch == ' ' && i + 1 == end && end < in_.size()) {
            // A space right before "?" or "#" is escaped, so that it survives a reparse.
            out().append("%20");
        } else {
            append_encoded(out(), ch, kC0ControlSet);
        }
    }
    pos_ = end;
    if (at_end()) {
        state_ = State::kDone;
        return;
    }
    const char ch = c();
    ++pos_;
    if (ch == '?') {
        begin_query();
        state_ = State::kQuery;
    } else {
        begin_fragment();
        state_ = State::kFragment;
    }
}

void UrlParser::query_state() {
    // Only "#" ends the query. Special schemes also escape "'".
    std::size_t end = in_.find('#', pos_);
    if (end == std::string_view::npos)
        end = in_.size();
    append_encoded(out(), in_.substr(pos_, end - pos_), url_.special_ ? kSpecialQuerySet : kQuerySet);
    pos_ = end;
    if (at_end()) {
        state_ = State::kDone;
        return;
    }
    ++pos_;
    begin_fragment();
    state_ = State::kFragment;
}

void UrlParser::fragment_state() {
    // The fragment takes all the remaining input, any further "#" included.
    append_encoded(out(), in_.substr(pos_), kFragmentSet);
    pos_ = in_.size();
    state_ = State::kDone;
}

// The serializer's one rewrite: a path that starts with an empty segment, without a host, gets "/."
// in front so that the "//" is not read back as an authority.
void UrlParser::finish() {
    // Makes sure path_start_ is set even if no state began a path.
    begin_path();
    // This applies only with no host and a path of at least two segments whose first is empty.
    // Then "//x" is written as "/.//x", and path_start_ moves past the "/." so that path_view
    // still gives "//x".
    if (url_.host_kind_ == HostKind::kNone && !url_.opaque_path_ && segments_ > 1 &&
        out().compare(url_.path_start_, 2, "//") == 0) {
        out().insert(url_.path_start_, "/.");
        url_.path_start_ += 2;
        // The two inserted bytes shift the query and fragment offsets that come after them.
        if (url_.query_start_ != ParsedUrl::kAbsent)
            url_.query_start_ += 2;
        if (url_.fragment_start_ != ParsedUrl::kAbsent)
            url_.fragment_start_ += 2;
    }
    if (url_.host_kind_ == HostKind::kNone) {
        // With no host, all host offsets point just past the ":", so username, password and host
        // views are empty and has_credentials is false.
        url_.username_end_ = url_.host_start_ = url_.host_end_ = url_.scheme_end_ + 1;
    }
}

}  // namespace detail

namespace {

// Strips leading and trailing C0 controls and spaces and removes every tab and newline; makes the text
// well-formed UTF-8. Returns the input itself when nothing needs changing, which is nearly always.
std::string_view clean_input(std::string_view input, std::string& storage) {
    std::size_t begin = 0;
    std::size_t end = input.size();
    while (begin < end && static_cast<unsigned char>(input[begin]) <= 0x20) ++begin;
    while (end > begin && static_cast<unsigned char>(input[end - 1]) <= 0x20) --end;
    std::string_view text = input.substr(begin, end - begin);

    // Eight bytes at a time: any byte >= 0x80, and any tab, LF or CR.
    constexpr std::uint64_t kOnes = 0x0101010101010101ULL;
    constexpr std::uint64_t kHighs = 0x8080808080808080ULL;
    // XOR turns each byte equal to byte into zero. The zero-byte test then reports whether any of
    // the eight bytes matched.
    auto has_byte = [](std::uint64_t word, unsigned char byte) {
        const std::uint64_t x = word ^ (kOnes * byte);
        return ((x - kOnes) & ~x & kHighs) != 0;
    };
    bool has_tab_or_newline = false;
    bool has_non_ascii = false;
    std::size_t i = 0;
    for (; i + 8 <= text.size(); i += 8) {
        std::uint64_t word;
        // memcpy reads eight bytes whatever their alignment. Byte order does not matter, because
        // only the presence of a match is asked.
        std::memcpy(&word, text.data() + i, 8);
        has_non_ascii |= (word & kHighs) != 0;
        has_tab_or_newline |= has_byte(word, '\t') || has_byte(word, '\n') || has_byte(word, '\r');
    }
    for (; i < text.size(); ++i) {
        const char ch = text[i];
        has_tab_or_newline |= (ch == '\t' || ch == '\n' || ch == '\r');
        has_non_ascii |= static_cast<unsigned char>(ch) >= 0x80;
    }
    // storage is filled only when something changes. Otherwise the returned view points into
    // input.
    if (has_tab_or_newline) {
        storage.reserve(text.size());
        for (char ch : text) {
            if (ch != '\t' && ch != '\n' && ch != '\r')
                storage.push_back(ch);
        }
        text = storage;
    }
    // UTF-8 is checked only when a high byte was seen, since pure ASCII is always valid.
    if (has_non_ascii && !text::is_valid_utf8(text)) {
        // The parser works on scalar values: bytes that are not UTF-8 read as U+FFFD.
        storage = text::to_valid_utf8(text);
        text = storage;
    }
    // The result may point into storage, so storage must outlive every use of it, as in parse_url.
    return text;
}

}  // namespace

zuva::Result<ParsedUrl> parse_url(std::string_view input, const ParsedUrl* base) {
    // NOTE: the record keeps 32-bit offsets, and escaping or IDNA mapping can grow text several times
    // over, so inputs past this size are refused rather than parsed; the standard sets no limit.
    if (input.size() > kMaxInputBytes)
        return Error("URL too long");
    std::string storage;
    // storage lives in this frame until run returns, and the record copies everything it keeps
    // into its own buffer.
    const std::string_view text = clean_input(input, storage);
    return detail::UrlParser(text, base).run();
}

int default_port(std::string_view scheme) noexcept {
    // scheme_type compares exactly, so an uppercase scheme such as "HTTP" gives -1.
    return detail::default_port_of(detail::scheme_type(scheme));
}

}  // namespace zuva::url
