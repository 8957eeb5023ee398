/*
 * Keeps the application's windows and the single WebKit web context they share, and serves that
 * context's two URI schemes. ensure_context builds the context on the first create_window and
 * fills environment_, from which every WebWindow is built. Local-scheme requests go to
 * serve_asset. Bridge-scheme requests are checked step by step in handle_bridge_request, their
 * body is read by read_call_body, and each then reaches the calling window as a PageCall whose
 * reply goes through answers_. Windows are looked up by the numeric id handed out at creation.
 */
#include "platform/backend/gtk/gtk_window_backend.hpp"

#include <libsoup/soup.h>

#include <filesystem>

#include "platform/backend/gtk/bridge_script.hpp"
#include "platform/backend/gtk/call_body.hpp"
#include "platform/backend/gtk/local_schemes.hpp"
#include "platform/backend/gtk/support/main_thread.hpp"
#include "platform/backend/gtk/support/safe_call.hpp"
#include "platform/core/system.hpp"

namespace zuva::gtk {

namespace {

Error no_window() {
    return Error("no such window");
}

std::string percent_decoded(const char* text) {
    if (text == nullptr)
        return {};
    CharPtr decoded(g_uri_unescape_string(text, nullptr));
    return decoded ? std::string(decoded.get()) : std::string();
}

}  // namespace

// One invoke key is made per backend and baked into every page's bridge script. trust_ stays null
// without an extra CA file, and then no TLS error handler is installed.
GtkWindowBackend::GtkWindowBackend(WebOptions options, platform::EventLoop& loop)
    : options_(std::move(options)),
      invoke_key_(make_invoke_key()),
      cancel_reads_(g_cancellable_new()),
      answers_(loop) {
    if (!options_.extra_ca_file.empty())
        trust_ = ExtraCaTrust::load(options_.extra_ca_file);
}

// After this body, members are destroyed in reverse declaration order, so windows_ goes before
// answers_, environment_, scripts_ and context_, from which the windows were built.
GtkWindowBackend::~GtkWindowBackend() {
    g_cancellable_cancel(cancel_reads_.get());  // reads still under way find no backend to call
    answers_.close();                           // calls still open are answered while their pages live
    destroy_all_windows();
}

// Runs once; later calls return at once. Website data and the cache live under the application's
// data folder (e.g. <data>/cache), and a missing folder fails the window being created.
Status GtkWindowBackend::ensure_context() {
    if (context_)
        return {};
    auto data_dir = platform::app_data_dir(options_.identifier);
    if (!data_dir)
        return Error("no folder for the web view's data: " + data_dir.error().message);
    const std::string data = data_dir->string();
    const std::string cache = (*data_dir / "cache").string();
    ObjectPtr<WebKitWebsiteDataManager> manager(WEBKIT_WEBSITE_DATA_MANAGER(
        g_object_new(WEBKIT_TYPE_WEBSITE_DATA_MANAGER, "base-data-directory", data.c_str(),
                     "base-cache-directory", cache.c_str(), nullptr)));
    context_.reset(webkit_web_context_new_with_website_data_manager(manager.get()));
    // Cookies, the web application's sign-in among them, outlive the process.
    const std::string cookies = (*data_dir / "cookies.sqlite").string();
    webkit_cookie_manager_set_persistent_storage(webkit_web_context_get_cookie_manager(context_.get()),
                                                 cookies.c_str(), WEBKIT_COOKIE_PERSISTENT_STORAGE_SQLITE);

    WebKitSecurityManager* security = webkit_web_context_get_security_manager(context_.get());
    // Both schemes are treated as secure and CORS-enabled. Each handler receives this backend as
    // its data, with no destroy function.
    for (const char* scheme : {kLocalScheme, kIpcScheme}) {
        webkit_security_manager_register_uri_scheme_as_secure(security, scheme);
        webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme);
    }
    webkit_web_context_register_uri_scheme(context_.get(), kLocalScheme, &GtkWindowBackend::on_local_request,
                                           this, nullptr);
    webkit_web_context_register_uri_scheme(context_.get(), kIpcScheme, &GtkWindowBackend::on_bridge_request,
                                           this, nullptr);

    // The bridge script comes first, so the global scripts can already use window.__zuvaIpc at
    // document start; every script is injected into the top frame only.
    std::vector<std::string> sources;
    sources.push_back(make_bridge_script(invoke_key_));
    sources.insert(sources.end(), options_.global_scripts.begin(), options_.global_scripts.end());
    for (const std::string& source : sources) {
        scripts_.emplace_back(webkit_user_script_new(source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                     WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr,
                                                     nullptr));
    }

    // environment_ holds raw pointers into context_, scripts_ and options_. These outlive the
    // windows because windows_ is declared after them and is destroyed first.
    environment_.context = context_.get();
    environment_.user_scripts.clear();
    for (const auto& script : scripts_) environment_.user_scripts.push_back(script.get());
    environment_.icon = options_.default_window_icon ? &*options_.default_window_icon : nullptr;
    if (trust_) {
        trust_->allow_known_server(context_.get());
        environment_.tls_error_handler = &GtkWindowBackend::on_tls_error;
        environment_.tls_error_data = this;
    }
    return {};
}

Result<platform::WindowId> GtkWindowBackend::create_window(const platform::WindowSettings& settings,
                                                           platform::WindowCallbacks callbacks) {
    assert_main_thread();
    ZUVA_TRY(ensure_context());
    // Ids start at 1 and only grow, so no id is ever given to a second window.
    const platform::WindowId id = next_id_++;
    windows_.emplace(id, std::make_unique<WebWindow>(settings, std::move(callbacks), environment_));
    return id;
}

WebWindow* GtkWindowBackend::find(platform::WindowId id) {
    assert_main_thread();
    auto found = windows_.find(id);
    // A window still in the map but no longer alive counts as missing, so every id-based operation
    // on it fails with "no such window".
    return found == windows_.end() || !found->second->alive() ? nullptr : found->second.get();
}

WebWindow* GtkWindowBackend::find_by_view(WebKitWebView* view) {
    // A linear search over all windows; a null view matches none.
    if (view == nullptr)
        return nullptr;
    for (auto& [id, window] : windows_)
        if (window->view() == view)
            return window.get();
    return nullptr;
}

Status GtkWindowBackend::show_window(platform::WindowId id) {
    WebWindow* window = find(id);
    return window != nullptr ? window->show() : Status(no_window());
}

Status GtkWindowBackend::hide_window(platform::WindowId id) {
    WebWindow* window = find(id);
    return window != nullptr ? window->hide() : Status(no_window());
}

Status GtkWindowBackend::unminimize_window(platform::WindowId id) {
    WebWindow* window = find(id);
    return window != nullptr ? window->unminimize() : Status(no_window());
}

Status GtkWindowBackend::focus_window(platform::WindowId id) {
    WebWindow* window = find(id);
    return window != nullptr ? window->focus() : Status(no_window());
}

Status GtkWindowBackend::run_page_script(platform::WindowId id, const std::string& script) {
    WebWindow* window = find(id);
    return window != nullptr ? window->run_script(script) : Status(no_window());
}

Result<bool> GtkWindowBackend::is_visible(platform::WindowId id) {
    WebWindow* window = find(id);
    if (window == nullptr)
        return no_window();
    return window->is_visible();
}

void GtkWindowBackend::destroy_all_windows() {
    for (auto& [id, window] : windows_) window->destroy_quietly();
}

// ---- the two schemes ----

void GtkWindowBackend::on_local_request(WebKitURISchemeRequest* request, gpointer self) noexcept {
    call_safely("the local page scheme",
                [&] { serve_asset(request, static_cast<GtkWindowBackend*>(self)->options_.assets.get()); });
}

void GtkWindowBackend::on_bridge_request(WebKitURISchemeRequest* request, gpointer self) noexcept {
    call_safely("the command bridge",
                [&] { static_cast<GtkWindowBackend*>(self)->handle_bridge_request(request); });
}

// Checks run in order and stop at the first failure, each answered with plain text and the page's
// Origin: a preflight gets 204, a non-POST request 405, a request from no known view 400, and a
// missing or wrong invoke key 403.
void GtkWindowBackend::handle_bridge_request(WebKitURISchemeRequest* request) {
    SoupMessageHeaders* headers = webkit_uri_scheme_request_get_http_headers(request);
    const char* origin_header =
        headers != nullptr ? soup_message_headers_get_one(headers, "Origin") : nullptr;
    const std::string origin = origin_header != nullptr ? origin_header : "";
    const char* method_text = webkit_uri_scheme_request_get_http_method(request);
    const std::string method = method_text != nullptr ? method_text : "GET";
    constexpr std::string_view kText = "text/plain; charset=utf-8";

    // OPTIONS is answered before the key check, since a CORS preflight does not carry the custom
    // key header.
    if (method == "OPTIONS") {  // the CORS preflight of a call
        finish_scheme_request(request, 204, kText, "", origin);
        return;
    }
    if (method != "POST") {
        finish_scheme_request(request, 405, kText, "command calls are POST requests", origin);
        return;
    }
    WebWindow* window = find_by_view(webkit_uri_scheme_request_get_web_view(request));
    if (window == nullptr) {
        finish_scheme_request(request, 400, kText, "the call comes from no window of this application",
                              origin);
        return;
    }
    // The header must equal the key exactly; a missing header is refused like a wrong one.
    const char* key = headers != nullptr ? soup_message_headers_get_one(headers, kInvokeKeyHeader) : nullptr;
    if (key == nullptr || invoke_key_ != key) {
        finish_scheme_request(request, 403, kText, "the call does not carry this application's invoke key",
                              origin);
        return;
    }
    const char* path = webkit_uri_scheme_request_get_path(request);
    // A leading "/" is dropped before decoding, so the path "/open%20file" gives the command "open
    // file"; a null path gives an empty command.
    std::string command = percent_decoded(path != nullptr && path[0] == '/' ? path + 1 : path);

    platform::PageCall call;
    // The caller's identity comes from the engine's Origin header, never from the body.
    call.origin = page_origin_from_header(origin_header);
    call.window_label = window->label();
    call.webview_label = window->label();
    call.command = std::move(command);
    const char* content_type =
        headers != nullptr ? soup_message_headers_get_content_type(headers, nullptr) : nullptr;
    // Only this exact content type marks a raw call; any other type, or none at all, means the
    // body is read as JSON arguments.
    call.is_raw = content_type != nullptr && std::string_view(content_type) == "application/octet-stream";

    // Who calls what is decided before a byte of the body is read: a refused call costs nothing.
    if (auto allowed = window->may_call(call); !allowed) {
        finish_scheme_request(request, 400, kText, allowed.error().message, origin);
        return;
    }
    // A declared length over the cap is refused before any reading; a body with no declared length
    // is still capped by read_call_body.
    if (headers != nullptr &&
        soup_message_headers_get_content_length(headers) > static_cast<goffset>(kMaxCallBodyBytes)) {
        finish_scheme_request(request, 400, kText, call_body_too_large_text(), origin);
        return;
    }
    // The reply is set up before the body is read, so every later failure, whether an over-cap
    // body or a vanished window, is answered through it.
    call.reply = answers_.reply_to(request, origin);
    // The body is read on a worker thread, capped; the call goes on on the main thread, to the
    // window it came from if that window is still there.
    const platform::WindowId id = window_id_of(window);
    // The call sits in a shared_ptr so the lambda stays copyable, as std::function requires.
    auto pending = std::make_shared<platform::PageCall>(std::move(call));
    read_call_body(request, kMaxCallBodyBytes, cancel_reads_.get(),
                   [this, id, pending](std::optional<std::string> body) {
                       platform::PageCall& waiting = *pending;
                       if (!body) {
                           waiting.reply(Error(call_body_too_large_text()));
                           return;
                       }
                       // The window is looked up again by id, because it may have been destroyed
                       // while the body was being read.
                       WebWindow* caller = find(id);
                       if (caller == nullptr) {
                           waiting.reply(Error("the call's window is gone"));
                           return;
                       }
                       if (waiting.is_raw)
                           waiting.raw_body = std::move(*body);
                       else
                           waiting.json_args = std::move(*body);
                       caller->deliver_page_call(std::move(waiting));
                   });
}

// A linear search by pointer. 0 comes back only for a window not in the map, and it never matches
// a real id because ids start at 1.
platform::WindowId GtkWindowBackend::window_id_of(const WebWindow* window) const {
    for (const auto& [id, candidate] : windows_)
        if (candidate.get() == window)
            return id;
    return 0;
}

bool GtkWindowBackend::on_tls_error(void* self, WebKitWebView* view, const char* failing_uri,
                                    GTlsCertificate* certificate, GTlsCertificateFlags errors) {
    auto* backend = static_cast<GtkWindowBackend*>(self);
    // Returns false, leaving the error as it is, when no extra trust store was loaded or when
    // retry_if_trusted declines.
    return backend->trust_ &&
           backend->trust_->retry_if_trusted(backend->context_.get(), view, failing_uri, certificate, errors);
}

}  // namespace zuva::gtk
