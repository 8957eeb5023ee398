#include "platform/net/http_client.hpp"

#include <curl/curl.h>
#include <unistd.h>

#include <cstring>
#include <exception>
#include <mutex>
#include <new>
#include <utility>

#include "platform/net/response_head.hpp"

namespace zuva::net {
namespace {

// Debian's ca-certificates keeps the public roots (the Mozilla list) here; reading it at run time
// lets root updates reach the program. Elsewhere libcurl's own default is used.
constexpr const char* kSystemBundle = "/etc/ssl/certs/ca-certificates.crt";

// The client's own user agent when the caller sets none: it names this client and the engine's
// version, the way a library's default agent does.
std::string default_user_agent() {
    const curl_version_info_data* info = curl_version_info(CURLVERSION_NOW);
    return std::string("zuva-net (libcurl/") + (info != nullptr ? info->version : "unknown") + ")";
}

// libcurl's global set-up is process-wide and must run once before any handle is made; a
// function-local once flag makes that safe from any thread without global objects of ours.
void ensure_curl_global_init() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// Frees the request's header list and unhooks it from the handle when a transfer ends.
class HeaderList {
  public:
    HeaderList() = default;
    ~HeaderList() { curl_slist_free_all(list_); }
    HeaderList(const HeaderList&) = delete;
    HeaderList& operator=(const HeaderList&) = delete;

    bool append(const std::string& line) {
        curl_slist* grown = curl_slist_append(list_, line.c_str());
        if (grown == nullptr) {
            return false;
        }
        list_ = grown;
        return true;
    }
    curl_slist* get() const { return list_; }

  private:
    curl_slist* list_ = nullptr;
};

}  // namespace

// The state of the one transfer in flight, reached from libcurl's callbacks.
struct Transfer {
    const HttpRequest* request = nullptr;
    CURL* easy = nullptr;
    HttpResponse response;
    std::size_t body_cap = 0;
    std::size_t received = 0;
    bool head_delivered = false;
    bool cap_exceeded = false;
    bool stopped_by_caller = false;
    std::exception_ptr failure;  // thrown inside a callback, rethrown once libcurl has returned
};

struct HttpClient::Impl {
    HttpClientOptions options;
    CURL* easy = nullptr;
    std::string setup_error;  // a set-up step that failed makes every request fail with it
    char error_buffer[CURL_ERROR_SIZE] = {};
    Transfer* transfer = nullptr;
    // The URL the handle holds; a repeated request (the status poll's) does not set it again, which
    // spares libcurl copying and parsing it anew on every attempt.
    std::string current_url;

    explicit Impl(HttpClientOptions opts) : options(std::move(opts)) {
        ensure_curl_global_init();
        easy = curl_easy_init();
        if (easy == nullptr) {
            throw std::bad_alloc();
        }
        configure();
    }
    ~Impl() { curl_easy_cleanup(easy); }
    Impl(const Impl&) = delete;
    Impl& operator=(const Impl&) = delete;

    template <typename Value>
    void set(CURLoption option, Value value, const char* what) {
        const CURLcode rc = curl_easy_setopt(easy, option, value);
        if (rc != CURLE_OK && setup_error.empty()) {
            setup_error = std::string("cannot set ") + what + ": " + curl_easy_strerror(rc);
        }
    }

    // Everything that stays the same for the client's life is set once, so that the handle keeps
    // its connection cache between requests.
    void configure() {
        set(CURLOPT_ERRORBUFFER, error_buffer, "the error buffer");
        // Time-outs must not use signals: the client runs on background threads.
        set(CURLOPT_NOSIGNAL, 1L, "no signals");
        set(CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1), "HTTP/1.1");
#if LIBCURL_VERSION_NUM >= 0x075500
        set(CURLOPT_PROTOCOLS_STR, "http,https", "the protocols");
        set(CURLOPT_REDIR_PROTOCOLS_STR, "http,https", "the redirect protocols");
#else
        set(CURLOPT_PROTOCOLS, static_cast<long>(CURLPROTO_HTTP | CURLPROTO_HTTPS), "the protocols");
        set(CURLOPT_REDIR_PROTOCOLS, static_cast<long>(CURLPROTO_HTTP | CURLPROTO_HTTPS),
            "the redirect protocols");
#endif
        set(CURLOPT_FOLLOWLOCATION, options.max_redirects > 0 ? 1L : 0L, "redirect following");
        set(CURLOPT_MAXREDIRS, options.max_redirects, "the redirect limit");
        set(CURLOPT_CONNECTTIMEOUT, static_cast<long>(options.connect_timeout.count()),
            "the connect time-out");
        // The stall guard: fewer than 1 byte per second for the whole window ends the attempt.
        if (options.stall_timeout.count() > 0) {
            set(CURLOPT_LOW_SPEED_LIMIT, 1L, "the stall guard");
            set(CURLOPT_LOW_SPEED_TIME, static_cast<long>(options.stall_timeout.count()), "the stall guard");
        }
        if (options.accept_gzip) {
            // Offers gzip and decodes it; the cap below counts the decoded bytes.
            set(CURLOPT_ACCEPT_ENCODING, "gzip", "gzip");
        }
        const std::string agent = options.user_agent.empty() ? default_user_agent() : options.user_agent;
        set(CURLOPT_USERAGENT, agent.c_str(), "the user agent");  // libcurl copies the text

        // Certificates are always verified, against the given file or the system's bundle.
        set(CURLOPT_SSL_VERIFYPEER, 1L, "peer verification");
        set(CURLOPT_SSL_VERIFYHOST, 2L, "host verification");
        const char* bundle = nullptr;
        if (!options.ca_file.empty()) {
            bundle = options.ca_file.c_str();
        } else if (::access(kSystemBundle, R_OK) == 0) {
            bundle = kSystemBundle;
        }
        if (bundle != nullptr) {
            set(CURLOPT_CAINFO, bundle, "the CA file");
            // Only that file decides: no folder of further roots next to it.
            set(CURLOPT_CAPATH, static_cast<const char*>(nullptr), "the CA folder");
        }

        set(CURLOPT_HEADERFUNCTION, &Impl::on_header_line, "the header callback");
        set(CURLOPT_HEADERDATA, this, "the header callback");
        set(CURLOPT_WRITEFUNCTION, &Impl::on_body_bytes, "the body callback");
        set(CURLOPT_WRITEDATA, this, "the body callback");
    }

    // Each header line of every answer in a redirect chain passes here; a status line starts the
    // head of the next answer, so only the final answer's reason and length remain.
    static std::size_t on_header_line(char* data, std::size_t size, std::size_t count, void* user) noexcept {
        auto* self = static_cast<Impl*>(user);
        Transfer* t = self->transfer;
        const std::size_t length = size * count;
        try {
            const std::string_view line(data, length);
            if (auto reason = detail::status_line_reason(line)) {
                t->response.reason = std::move(*reason);
                t->response.content_length.reset();
            } else if (auto declared = detail::content_length_header(line)) {
                t->response.content_length = declared;
            }
        } catch (...) {
            t->failure = std::current_exception();
            return 0;  // anything but `length` aborts the transfer
        }
        return length;
    }

    static std::size_t on_body_bytes(char* data, std::size_t size, std::size_t count, void* user) noexcept {
        auto* self = static_cast<Impl*>(user);
        Transfer* t = self->transfer;
        const std::size_t length = size * count;
        try {
            if (!t->head_delivered && !deliver_head(*t)) {
                return 0;
            }
            t->received += length;
            if (t->body_cap != 0 && t->received > t->body_cap) {
                t->cap_exceeded = true;
                return 0;
            }
            const std::string_view chunk(data, length);
            if (t->request->sink) {
                if (!t->request->sink(chunk)) {
                    t->stopped_by_caller = true;
                    return 0;
                }
            } else {
                t->response.body.append(chunk);
            }
        } catch (...) {
            t->failure = std::current_exception();
            return 0;
        }
        return length;
    }

    // A request that starts on https stays on it: a redirect to plain http would let anyone on the
    // path answer in the server's name, so it fails the request like any transport error.
    static bool starts_with_https(std::string_view url) {
        constexpr std::string_view kScheme = "https:";
        if (url.size() < kScheme.size())
            return false;
        for (std::size_t i = 0; i < kScheme.size(); ++i) {
            const char c = url[i];
            if ((c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c) != kScheme[i])
                return false;
        }
        return true;
    }

    CURLcode set_redirect_protocols(bool https_only) {
#if LIBCURL_VERSION_NUM >= 0x075500
        return curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, https_only ? "https" : "http,https");
#else
        return curl_easy_setopt(
            easy, CURLOPT_REDIR_PROTOCOLS,
            static_cast<long>(https_only ? CURLPROTO_HTTPS : CURLPROTO_HTTP | CURLPROTO_HTTPS));
#endif
    }

    // Hands the head to the caller's callback once; false when the caller stops the transfer.
    static bool deliver_head(Transfer& t) {
        t.head_delivered = true;
        long status = 0;
        curl_easy_getinfo(t.easy, CURLINFO_RESPONSE_CODE, &status);
        t.response.status = status;
        if (t.request->on_headers && !t.request->on_headers(t.response)) {
            t.stopped_by_caller = true;
            return false;
        }
        return true;
    }

    Result<HttpResponse> perform(const HttpRequest& request) {
        if (!setup_error.empty()) {
            return make_error(setup_error);
        }
        HeaderList headers;
        for (const std::string& line : request.headers) {
            if (!headers.append(line)) {
                return make_error("cannot add the request header: " + line);
            }
        }

        Transfer t;
        t.request = &request;
        t.easy = easy;
        t.body_cap = options.body_cap;
        error_buffer[0] = '\0';

        CURLcode rc = CURLE_OK;
        if (request.url != current_url) {
            current_url.clear();  // until libcurl has taken the new one
            rc = curl_easy_setopt(easy, CURLOPT_URL, request.url.c_str());
            // The redirect rule follows the URL's scheme, so it changes only with the URL.
            if (rc == CURLE_OK) {
                rc = set_redirect_protocols(starts_with_https(request.url));
            }
            if (rc == CURLE_OK) {
                current_url = request.url;
            }
        }
        if (rc == CURLE_OK && headers.get() != nullptr) {
            rc = curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headers.get());
        }
        if (rc == CURLE_OK) {
            transfer = &t;
            rc = curl_easy_perform(easy);
            transfer = nullptr;
        }
        // The list dies with this call: the handle must not keep pointing at it.
        if (headers.get() != nullptr) {
            curl_easy_setopt(easy, CURLOPT_HTTPHEADER, static_cast<curl_slist*>(nullptr));
        }

        if (t.failure) {
            std::rethrow_exception(t.failure);
        }
        if (t.cap_exceeded) {
            return make_error("the response body is larger than " + std::to_string(t.body_cap) + " bytes");
        }
        if (t.stopped_by_caller) {
            return make_error("the transfer was stopped by the caller");
        }
        if (rc != CURLE_OK) {
            std::string message = curl_easy_strerror(rc);
            if (error_buffer[0] != '\0') {
                message += ": ";
                message += error_buffer;
            }
            return make_error(std::move(message));
        }
        if (!t.head_delivered && !deliver_head(t)) {
            return make_error("the transfer was stopped by the caller");
        }
        return std::move(t.response);
    }
};

HttpClient::HttpClient(HttpClientOptions options) : impl_(std::make_unique<Impl>(std::move(options))) {}
HttpClient::~HttpClient() = default;
HttpClient::HttpClient(HttpClient&&) noexcept = default;
HttpClient& HttpClient::operator=(HttpClient&&) noexcept = default;

Result<HttpResponse> HttpClient::get(const HttpRequest& request) {
    if (!impl_) {
        return make_error("the HTTP client was moved from");
    }
    return impl_->perform(request);
}

}  // namespace zuva::net
