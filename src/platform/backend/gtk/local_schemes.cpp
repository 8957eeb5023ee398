#include "platform/backend/gtk/local_schemes.hpp"

#include <libsoup/soup.h>

#include <array>
#include <functional>
#include <utility>

#include "platform/backend/gtk/support/glib_ptr.hpp"
#include "platform/backend/gtk/support/main_thread.hpp"
#include "platform/backend/gtk/support/safe_call.hpp"

namespace zuva::gtk {

namespace {

// Runs `work` on the main thread: now when already there, else queued on the default context.
void run_on_main(std::function<void()> work) {
    if (on_gtk_main_thread()) {
        work();
        return;
    }
    auto* heap = new std::function<void()>(std::move(work));
    g_main_context_invoke_full(
        nullptr, G_PRIORITY_DEFAULT,
        [](gpointer data) noexcept -> gboolean {
            call_safely("a bridge answer", [data] { (*static_cast<std::function<void()>*>(data))(); });
            return G_SOURCE_REMOVE;
        },
        heap, [](gpointer data) noexcept { delete static_cast<std::function<void()>*>(data); });
}

}  // namespace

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

PendingAnswer::PendingAnswer(WebKitURISchemeRequest* request, std::string allow_origin)
    : request_(WEBKIT_URI_SCHEME_REQUEST(g_object_ref(request))), allow_origin_(std::move(allow_origin)) {}

PendingAnswer::~PendingAnswer() {
    WebKitURISchemeRequest* request = request_;
    run_on_main([request, answered = answered_, origin = std::move(allow_origin_)] {
        if (!answered)
            finish_scheme_request(request, 400, "text/plain; charset=utf-8",
                                  "the call was dropped unanswered", origin);
        g_object_unref(request);
    });
}

void PendingAnswer::answer(Result<std::string> result) {
    if (answered_)
        return;
    answered_ = true;
    auto* request = WEBKIT_URI_SCHEME_REQUEST(g_object_ref(request_));
    run_on_main([request, origin = allow_origin_, result = std::move(result)] {
        if (result)
            finish_scheme_request(request, 200, "application/json", *result, origin);
        else
            finish_scheme_request(request, 400, "text/plain; charset=utf-8", result.error().message, origin);
        g_object_unref(request);
    });
}

std::function<void(Result<std::string>)> reply_to(WebKitURISchemeRequest* request, std::string allow_origin) {
    auto pending = std::make_shared<PendingAnswer>(request, std::move(allow_origin));
    return [pending](Result<std::string> result) { pending->answer(std::move(result)); };
}

}  // namespace zuva::gtk
