#include "platform/backend/gtk/local_schemes.hpp"

#include <libsoup/soup.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <utility>

#include "platform/backend/gtk/support/glib_ptr.hpp"
#include "platform/backend/gtk/support/main_thread.hpp"

namespace zuva::gtk {

platform::PageOrigin page_origin_from_header(const char* origin) {
    platform::PageOrigin result;
    if (origin == nullptr)
        return result;
    std::string_view text(origin);
    if (text == kLocalOrigin) {
        result.local = true;
        return result;
    }
    // An origin is a URL without a path; the permission check matches URLs, so give it the root.
    // "null" (an opaque origin) gives "null/", which parses as no URL and matches no grant.
    result.page_url = std::string(text) + "/";
    return result;
}

std::string_view asset_content_type(std::string_view path) {
    static constexpr std::array<std::pair<std::string_view, std::string_view>, 10> kTypes{{
        {".html", "text/html; charset=utf-8"},
        {".htm", "text/html; charset=utf-8"},
        {".js", "text/javascript; charset=utf-8"},
        {".mjs", "text/javascript; charset=utf-8"},
        {".css", "text/css; charset=utf-8"},
        {".json", "application/json"},
        {".svg", "image/svg+xml"},
        {".png", "image/png"},
        {".ico", "image/vnd.microsoft.icon"},
        {".wasm", "application/wasm"},
    }};
    for (const auto& [extension, type] : kTypes)
        if (path.ends_with(extension))
            return type;
    return "application/octet-stream";
}

void finish_scheme_request(WebKitURISchemeRequest* request, int status, std::string_view content_type,
                           std::string_view body, std::string_view allow_origin) {
    BytesPtr bytes(g_bytes_new(body.data(), body.size()));
    ObjectPtr<GInputStream> stream(g_memory_input_stream_new_from_bytes(bytes.get()));
    ObjectPtr<WebKitURISchemeResponse> response(
        webkit_uri_scheme_response_new(stream.get(), static_cast<gint64>(body.size())));
    webkit_uri_scheme_response_set_status(response.get(), static_cast<guint>(status), nullptr);
    std::string type(content_type);
    webkit_uri_scheme_response_set_content_type(response.get(), type.c_str());
    SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    soup_message_headers_append(headers, "Cache-Control", "no-store");
    if (!allow_origin.empty()) {
        std::string origin(allow_origin);
        soup_message_headers_append(headers, "Access-Control-Allow-Origin", origin.c_str());
        soup_message_headers_append(headers, "Access-Control-Allow-Methods", "POST");
        std::string allowed = std::string("Content-Type, ") + kInvokeKeyHeader;
        soup_message_headers_append(headers, "Access-Control-Allow-Headers", allowed.c_str());
        soup_message_headers_append(headers, "Vary", "Origin");
    }
    webkit_uri_scheme_response_set_http_headers(response.get(), headers);  // takes the headers
    webkit_uri_scheme_request_finish_with_response(request, response.get());
}

void serve_asset(WebKitURISchemeRequest* request, const platform::AssetSource* assets) {
    const char* raw_path = webkit_uri_scheme_request_get_path(request);
    std::string path = raw_path != nullptr && raw_path[0] != '\0' ? raw_path : "/";
    if (path == "/")
        path = "/index.html";
    std::optional<std::string> page = assets != nullptr ? assets->lookup(path) : std::nullopt;
    if (!page) {
        finish_scheme_request(request, 404, "text/plain; charset=utf-8", "not found");
        return;
    }
    finish_scheme_request(request, 200, asset_content_type(path), *page);
}

namespace {

constexpr std::string_view kDroppedText = "the call was dropped unanswered";

struct OpenRequest {
    WebKitURISchemeRequest* request = nullptr;  // one reference, ours
    std::string allow_origin;
};

// Main thread: answers with `result`, or with the dropped-call error when there is none, and lets go.
void answer_and_release(OpenRequest open, const std::optional<Result<std::string>>& result) {
    assert_main_thread();
    if (!result)
        finish_scheme_request(open.request, 400, "text/plain; charset=utf-8", kDroppedText,
                              open.allow_origin);
    else if (*result)
        finish_scheme_request(open.request, 200, "application/json", **result, open.allow_origin);
    else
        finish_scheme_request(open.request, 400, "text/plain; charset=utf-8", result->error().message,
                              open.allow_origin);
    g_object_unref(open.request);
}

}  // namespace

struct BridgeAnswers::Shared {
    std::mutex mutex;
    platform::EventLoop* loop;  // null once the answers are closed
    std::map<std::uint64_t, OpenRequest> open;
    std::uint64_t next_id = 1;

    explicit Shared(platform::EventLoop& event_loop) : loop(&event_loop) {}

    // Main thread: settles request `id` unless that was done already.
    void settle(std::uint64_t id, const std::optional<Result<std::string>>& result) {
        OpenRequest request;
        {
            std::lock_guard lock(mutex);
            auto found = open.find(id);
            if (found == open.end())
                return;
            request = std::move(found->second);
            open.erase(found);
        }
        answer_and_release(std::move(request), result);
    }
};

namespace {

// Settles request `id` on the main thread: at once when already there, else through the loop's
// queue. The loop is reached under the lock, as it may be gone the moment the lock is let go. When
// the queue takes nothing any more (the loop has ended), or drops the task unrun, the request
// stays open, for close() to settle on the main thread.
void settle_on_main(const std::shared_ptr<BridgeAnswers::Shared>& shared, std::uint64_t id,
                    std::optional<Result<std::string>> result) {
    std::unique_lock lock(shared->mutex);
    if (shared->loop == nullptr)
        return;
    if (shared->loop->on_main_thread()) {
        lock.unlock();
        shared->settle(id, result);
        return;
    }
    (void)shared->loop->post([shared, id, result = std::move(result)] { shared->settle(id, result); });
}

// Held by every copy of one call's reply function: the call is answered once, and settled as
// dropped when the last copy goes unanswered.
class PendingAnswer {
  public:
    PendingAnswer(std::shared_ptr<BridgeAnswers::Shared> shared, std::uint64_t id)
        : shared_(std::move(shared)), id_(id) {}
    ~PendingAnswer() {
        if (!answered_.exchange(true))
            settle_on_main(shared_, id_, std::nullopt);
    }
    PendingAnswer(const PendingAnswer&) = delete;
    PendingAnswer& operator=(const PendingAnswer&) = delete;

    void answer(Result<std::string> result) {
        if (!answered_.exchange(true))
            settle_on_main(shared_, id_, std::move(result));
    }

  private:
    std::shared_ptr<BridgeAnswers::Shared> shared_;
    std::uint64_t id_;
    std::atomic<bool> answered_ = false;
};

}  // namespace

BridgeAnswers::BridgeAnswers(platform::EventLoop& loop) : shared_(std::make_shared<Shared>(loop)) {}

BridgeAnswers::~BridgeAnswers() {
    close();
}

std::function<void(Result<std::string>)> BridgeAnswers::reply_to(WebKitURISchemeRequest* request,
                                                                 std::string allow_origin) {
    assert_main_thread();
    std::uint64_t id = 0;
    {
        std::lock_guard lock(shared_->mutex);
        id = shared_->next_id++;
        shared_->open.emplace(
            id, OpenRequest{WEBKIT_URI_SCHEME_REQUEST(g_object_ref(request)), std::move(allow_origin)});
    }
    auto pending = std::make_shared<PendingAnswer>(shared_, id);
    return [pending](Result<std::string> result) { pending->answer(std::move(result)); };
}

void BridgeAnswers::close() {
    std::map<std::uint64_t, OpenRequest> open;
    {
        std::lock_guard lock(shared_->mutex);
        shared_->loop = nullptr;
        open.swap(shared_->open);
    }
    for (auto& [id, request] : open) answer_and_release(std::move(request), std::nullopt);
}

}  // namespace zuva::gtk
