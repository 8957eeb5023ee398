#pragma once
// One top-level window holding one web view. Lives on the main thread; GTK and WebKit call back
// into it through static functions that take it as user data, so it is never copied or moved.

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/core/backend.hpp"

namespace zuva::gtk {

// What every web view of the application shares; owned by the window backend.
struct WebViewEnvironment {
    WebKitWebContext* context = nullptr;
    std::vector<WebKitUserScript*> user_scripts;  // injected at document start, in this order
    const platform::IconImage* icon = nullptr;    // the default window icon, when there is one
    // Called when a page's load fails on a certificate problem; true when it was handled (the
    // load is retried). Set only in builds pointed at the stand-in service.
    bool (*tls_error_handler)(void* data, WebKitWebView* view, const char* failing_uri,
                              GTlsCertificate* certificate, GTlsCertificateFlags errors) = nullptr;
    void* tls_error_data = nullptr;
};

class WebWindow {
  public:
    WebWindow(const platform::WindowSettings& settings, platform::WindowCallbacks callbacks,
              const WebViewEnvironment& environment);
    ~WebWindow();
    WebWindow(const WebWindow&) = delete;
    WebWindow& operator=(const WebWindow&) = delete;

    const std::string& label() const { return label_; }
    // The web view, or nothing once the window has been destroyed.
    WebKitWebView* view() const { return view_; }
    bool alive() const { return window_ != nullptr; }

    Status show();
    Status hide();
    Status unminimize();
    Status focus();
    Status run_script(const std::string& script);
    Result<bool> is_visible() const;
    // Takes the window down without telling the listeners (the exit clean-up).
    void destroy_quietly();

    // A command call from one of this window's pages.
    void deliver_page_call(platform::PageCall call);
    // Whether the window's caller may call the command (origin, window and command name only).
    [[nodiscard]] Status may_call(const platform::PageCall& call) const;

  private:
    bool decide_navigation(const char* target);
    void send_event(platform::WindowEventKind kind);
    void disconnect_all();

    static gboolean on_delete(GtkWidget* widget, GdkEvent* event, gpointer self) noexcept;
    static void on_destroy(GtkWidget* widget, gpointer self) noexcept;
    static gboolean on_focus_in(GtkWidget* widget, GdkEvent* event, gpointer self) noexcept;
    static gboolean on_focus_out(GtkWidget* widget, GdkEvent* event, gpointer self) noexcept;
    static gboolean on_configure(GtkWidget* widget, GdkEvent* event, gpointer self) noexcept;
    static gboolean on_decide_policy(WebKitWebView* view, WebKitPolicyDecision* decision,
                                     WebKitPolicyDecisionType type, gpointer self) noexcept;
    static void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer self) noexcept;
    static gboolean on_tls_error(WebKitWebView* view, const char* failing_uri, GTlsCertificate* certificate,
                                 GTlsCertificateFlags errors, gpointer self) noexcept;

    std::string label_;
    platform::WindowCallbacks callbacks_;
    const WebViewEnvironment& environment_;
    GtkWidget* window_ = nullptr;  // owned by GTK's list of top-levels; cleared on "destroy"
    WebKitWebView* view_ = nullptr;
    std::vector<std::pair<gpointer, gulong>> handlers_;
    int last_x_ = 0, last_y_ = 0, last_width_ = 0, last_height_ = 0;
};

}  // namespace zuva::gtk
