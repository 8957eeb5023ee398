#include "platform/backend/gtk/web_view_window.hpp"

#include <cmath>

#include "platform/backend/gtk/support/glib_ptr.hpp"
#include "platform/backend/gtk/support/safe_call.hpp"
#include "platform/core/navigation_report.hpp"

namespace zuva::gtk {

namespace {

int logical(double units) {
    return static_cast<int>(std::lround(units));
}

ObjectPtr<GdkPixbuf> pixbuf_of(const platform::IconImage& icon) {
    const std::size_t stride = std::size_t{icon.width} * 4;
    if (icon.width == 0 || icon.height == 0 || icon.rgba.size() != stride * icon.height)
        return nullptr;
    BytesPtr bytes(g_bytes_new(icon.rgba.data(), icon.rgba.size()));
    return ObjectPtr<GdkPixbuf>(
        gdk_pixbuf_new_from_bytes(bytes.get(), GDK_COLORSPACE_RGB, TRUE, 8, static_cast<int>(icon.width),
                                  static_cast<int>(icon.height), static_cast<int>(stride)));
}

Error gone() {
    return Error("the window is gone");
}

}  // namespace

WebWindow::WebWindow(const platform::WindowSettings& settings, platform::WindowCallbacks callbacks,
                     const WebViewEnvironment& environment)
    : label_(settings.label), callbacks_(std::move(callbacks)), environment_(environment) {
    ObjectPtr<WebKitUserContentManager> content(webkit_user_content_manager_new());
    for (WebKitUserScript* script : environment_.user_scripts)
        webkit_user_content_manager_add_script(content.get(), script);

    ObjectPtr<WebKitSettings> web_settings(webkit_settings_new());
    if (!settings.user_agent.empty())
        webkit_settings_set_user_agent(web_settings.get(), settings.user_agent.c_str());

    view_ = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", environment_.context,
                                         "user-content-manager", content.get(), "settings",
                                         web_settings.get(), nullptr));

    window_ = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    GtkWindow* window = GTK_WINDOW(window_);
    gtk_window_set_title(window, settings.title.c_str());
    // GTK sizes are in logical units: it applies the display's scale itself.
    gtk_window_set_default_size(window, logical(settings.inner_width), logical(settings.inner_height));
    if (settings.min_inner_width > 0 || settings.min_inner_height > 0) {
        GdkGeometry hints{};
        hints.min_width = logical(settings.min_inner_width);
        hints.min_height = logical(settings.min_inner_height);
        gtk_window_set_geometry_hints(window, nullptr, &hints, GDK_HINT_MIN_SIZE);
    }
    if (environment_.icon != nullptr) {
        if (auto pixbuf = pixbuf_of(*environment_.icon))
            gtk_window_set_icon(window, pixbuf.get());
    }
    gtk_container_add(GTK_CONTAINER(window_), GTK_WIDGET(view_));
    gtk_widget_show(GTK_WIDGET(view_));

    auto connect = [this](gpointer instance, const char* signal, GCallback callback) {
        handlers_.emplace_back(instance, g_signal_connect(instance, signal, callback, this));
    };
    connect(window_, "delete-event", G_CALLBACK(&WebWindow::on_delete));
    connect(window_, "destroy", G_CALLBACK(&WebWindow::on_destroy));
    connect(window_, "focus-in-event", G_CALLBACK(&WebWindow::on_focus_in));
    connect(window_, "focus-out-event", G_CALLBACK(&WebWindow::on_focus_out));
    connect(window_, "configure-event", G_CALLBACK(&WebWindow::on_configure));
    connect(view_, "decide-policy", G_CALLBACK(&WebWindow::on_decide_policy));
    connect(view_, "load-changed", G_CALLBACK(&WebWindow::on_load_changed));
    if (environment_.tls_error_handler != nullptr)
        connect(view_, "load-failed-with-tls-errors", G_CALLBACK(&WebWindow::on_tls_error));

    // The page starts loading now, whether or not the window is shown.
    webkit_web_view_load_uri(view_, settings.url.href().c_str());
    if (settings.visible)
        gtk_widget_show(window_);
}

WebWindow::~WebWindow() {
    destroy_quietly();
}

void WebWindow::disconnect_all() {
    for (auto& [instance, id] : handlers_) g_signal_handler_disconnect(instance, id);
    handlers_.clear();
}

void WebWindow::destroy_quietly() {
    if (window_ == nullptr)
        return;
    disconnect_all();
    GtkWidget* window = window_;
    window_ = nullptr;
    view_ = nullptr;
    gtk_widget_destroy(window);
}

Status WebWindow::show() {
    if (window_ == nullptr)
        return gone();
    gtk_widget_show(window_);
    return {};
}

Status WebWindow::hide() {
    if (window_ == nullptr)
        return gone();
    gtk_widget_hide(window_);
    return {};
}

Status WebWindow::unminimize() {
    if (window_ == nullptr)
        return gone();
    gtk_window_deiconify(GTK_WINDOW(window_));
    return {};
}

Status WebWindow::focus() {
    if (window_ == nullptr)
        return gone();
    gtk_window_present(GTK_WINDOW(window_));
    return {};
}

Status WebWindow::run_script(const std::string& script) {
    if (view_ == nullptr)
        return gone();
    // No result is awaited: nobody asks for it, and a script that throws goes unnoticed.
    webkit_web_view_evaluate_javascript(view_, script.data(), static_cast<gssize>(script.size()), nullptr,
                                        nullptr, nullptr, nullptr, nullptr);
    return {};
}

Result<bool> WebWindow::is_visible() const {
    if (window_ == nullptr)
        return gone();
    return gtk_widget_get_visible(window_) != FALSE;
}

void WebWindow::deliver_page_call(platform::PageCall call) {
    if (callbacks_.on_page_call) {
        callbacks_.on_page_call(std::move(call));
    } else if (call.reply) {
        call.reply(Error("this window takes no command calls"));
    }
}

Status WebWindow::may_call(const platform::PageCall& call) const {
    return callbacks_.may_call ? callbacks_.may_call(call) : Status{};
}

void WebWindow::send_event(platform::WindowEventKind kind) {
    if (!callbacks_.on_event)
        return;
    platform::WindowEvent event(kind);
    callbacks_.on_event(event);
}

bool WebWindow::decide_navigation(const char* target) {
    if (!callbacks_.navigation)
        return true;
    // A target that the URL parser refuses is no web page the filter could judge: it does not start.
    auto parsed = url::parse_url(target != nullptr ? target : "");
    if (!parsed)
        return false;
    if (platform::engine_keeps_navigation(*parsed))
        return true;
    return callbacks_.navigation(*parsed);
}

// ---- GTK and WebKit callbacks ----

gboolean WebWindow::on_delete(GtkWidget*, GdkEvent*, gpointer self) noexcept {
    return call_safely("the close request", [self]() -> gboolean {
        auto* window = static_cast<WebWindow*>(self);
        platform::WindowEvent event(platform::WindowEventKind::CloseRequested);
        if (window->callbacks_.on_event)
            window->callbacks_.on_event(event);
        // TRUE stops GTK's default handler, which would destroy the window.
        return event.close_refused() ? TRUE : FALSE;
    });
}

void WebWindow::on_destroy(GtkWidget*, gpointer self) noexcept {
    call_safely("the window's destruction", [self] {
        auto* window = static_cast<WebWindow*>(self);
        window->handlers_.clear();  // GTK drops the window's handlers itself; the view goes with it
        window->window_ = nullptr;
        window->view_ = nullptr;
        window->send_event(platform::WindowEventKind::Destroyed);
    });
}

gboolean WebWindow::on_focus_in(GtkWidget*, GdkEvent*, gpointer self) noexcept {
    call_safely("a focus event",
                [self] { static_cast<WebWindow*>(self)->send_event(platform::WindowEventKind::Focused); });
    return FALSE;
}

gboolean WebWindow::on_focus_out(GtkWidget*, GdkEvent*, gpointer self) noexcept {
    call_safely("a focus event",
                [self] { static_cast<WebWindow*>(self)->send_event(platform::WindowEventKind::Unfocused); });
    return FALSE;
}

gboolean WebWindow::on_configure(GtkWidget*, GdkEvent* event, gpointer self) noexcept {
    call_safely("a configure event", [event, self] {
        auto* window = static_cast<WebWindow*>(self);
        const GdkEventConfigure& configure = event->configure;
        const bool moved = configure.x != window->last_x_ || configure.y != window->last_y_;
        const bool resized =
            configure.width != window->last_width_ || configure.height != window->last_height_;
        window->last_x_ = configure.x;
        window->last_y_ = configure.y;
        window->last_width_ = configure.width;
        window->last_height_ = configure.height;
        if (moved)
            window->send_event(platform::WindowEventKind::Moved);
        if (resized)
            window->send_event(platform::WindowEventKind::Resized);
    });
    return FALSE;
}

// Which navigations reach the handler, and why not "only the main frame's".
//
// WebKitGTK 2.50 does not say, at the policy stage, which frame a navigation is for: a navigation
// action carries the request, the navigation type, the mouse button and modifiers, the user-gesture
// and redirect flags and the target name of a new window, and nothing else; main-frame and frame
// navigations arrive alike as WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION. The only frame tell on
// this side, webkit_response_policy_decision_is_main_frame_main_resource(), comes with the response,
// when the request has already been sent. The web-process extension API does know frames
// (WebKitFrame, webkit_frame_is_main_frame()), but none of its signals runs before the policy
// decision: WebKitWebPage::send-request fires once the load has been allowed, and there is no
// navigation signal in the web process at all. A guess (headers, navigation type, timing) could
// let the Steam sign-in be fetched inside the view, so none is made. Instead, targets that the
// engine makes from the page itself (about:, data:, blob:, javascript:) are left to it, wherever
// they are (see engine_keeps_navigation); every other navigation action of this view goes to the
// handler before its request leaves the view, frames included.
gboolean WebWindow::on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                                     WebKitPolicyDecisionType type, gpointer self) noexcept {
    if (type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
        // No navigation of this view: a page's request for a new window opens nothing and is
        // handed to nobody. (Left to WebKit, it would ask for a view that is never made.)
        webkit_policy_decision_ignore(decision);
        return TRUE;
    }
    if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION)
        return FALSE;  // responses keep WebKit's own handling
    return call_safely("the navigation handler", [decision, self]() -> gboolean {
        auto* navigation = WEBKIT_NAVIGATION_POLICY_DECISION(decision);
        WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(navigation);
        WebKitURIRequest* request =
            action != nullptr ? webkit_navigation_action_get_request(action) : nullptr;
        const char* target = request != nullptr ? webkit_uri_request_get_uri(request) : nullptr;
        // Decided here, before anything is fetched: a refused request never leaves the view.
        if (static_cast<WebWindow*>(self)->decide_navigation(target))
            webkit_policy_decision_use(decision);
        else
            webkit_policy_decision_ignore(decision);
        return TRUE;
    });
}

void WebWindow::on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer self) noexcept {
    // Started: a load that may replace the document (it precedes the new document's own scripts,
    // which run only once the load has committed). Committed: the new document has replaced the
    // old one (same-document moves do not get here).
    if (event != WEBKIT_LOAD_STARTED && event != WEBKIT_LOAD_COMMITTED)
        return;
    call_safely("a new document", [self, event] {
        const auto& callbacks = static_cast<WebWindow*>(self)->callbacks_;
        const auto callback =
            event == WEBKIT_LOAD_STARTED ? callbacks.on_navigation_start : callbacks.on_new_document;
        if (callback)
            callback();
    });
}

gboolean WebWindow::on_tls_error(WebKitWebView* view, const char* failing_uri, GTlsCertificate* certificate,
                                 GTlsCertificateFlags errors, gpointer self) noexcept {
    return call_safely("the certificate check", [&]() -> gboolean {
        const auto& environment = static_cast<WebWindow*>(self)->environment_;
        return environment.tls_error_handler(environment.tls_error_data, view, failing_uri, certificate,
                                             errors)
                   ? TRUE
                   : FALSE;
    });
}

}  // namespace zuva::gtk
