#pragma once
// A blocking HTTP(S) client on one libcurl easy handle, so that connections are reused
// between requests made from the same thread. Not thread-safe: one client per thread.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/result.hpp"

namespace zuva::net {

struct HttpClientOptions {
    std::chrono::seconds connect_timeout{30};
    // An answer that delivers no byte for this long ends the attempt.
    std::chrono::seconds stall_timeout{60};
    long max_redirects = 5;  // only to http and https; a request that starts on https, only to https
    // Bodies larger than this (counted after decompression) fail as soon as the cap is passed;
    // 0 means no cap (used for downloads that stream to a sink).
    std::size_t body_cap = 10'485'760;
    bool accept_gzip = true;
    std::string user_agent;
    // PEM file of trusted roots; empty means the system's bundle of public roots.
    std::string ca_file;
};

struct HttpResponse {
    long status = 0;
    std::string reason;                           // the status line's reason phrase as sent, may be empty
    std::optional<std::uint64_t> content_length;  // when the header is a decimal number
    std::string body;                             // raw bytes (empty when a sink took them)
};

// Called once the status and headers are in, before any body bytes. Returning false aborts.
using HeadersCallback = std::function<bool(const HttpResponse& head)>;
// Called with each chunk of the body. Returning false aborts the transfer with an error.
using BodySink = std::function<bool(std::string_view chunk)>;

struct HttpRequest {
    std::string url;
    std::vector<std::string> headers;  // "Name: value"
    HeadersCallback on_headers;        // optional
    BodySink sink;                     // optional: when set, the body goes here and not into `body`
};

class HttpClient {
  public:
    explicit HttpClient(HttpClientOptions options = {});
    ~HttpClient();
    HttpClient(const HttpClient&) = delete;
    HttpClient& operator=(const HttpClient&) = delete;
    HttpClient(HttpClient&&) noexcept;
    HttpClient& operator=(HttpClient&&) noexcept;

    // Performs one GET. Transport failures (DNS, TLS, time-outs, the body cap, a refused redirect)
    // are errors; any HTTP status, 4xx and 5xx included, is a response.
    [[nodiscard]] Result<HttpResponse> get(const HttpRequest& request);

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// GET as text for the status poll: a status of 400 or above is an error; the body's invalid UTF-8
// is replaced by U+FFFD.
[[nodiscard]] Result<std::string> http_get_text(HttpClient& client, std::string_view url);

// The standard reason phrase of an HTTP status code, empty when the code has none.
std::string_view standard_reason_phrase(long status);

}  // namespace zuva::net
