#pragma once
// The windows of the application: top-level GTK windows holding WebKit web views, sharing one web
// context (website data under the XDG data folder, our two URI schemes, the page scripts).

#include <webkit2/webkit2.h>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/backend/gtk/local_schemes.hpp"
#include "platform/backend/gtk/support/glib_ptr.hpp"
#include "platform/backend/gtk/web_trust.hpp"
#include "platform/backend/gtk/web_view_window.hpp"
#include "platform/core/backend.hpp"
#include "platform/core/context.hpp"

namespace zuva::gtk {

struct WebOptions {
    std::string identifier;                               // names the website data folder
    std::shared_ptr<const platform::AssetSource> assets;  // served through the local scheme
    std::vector<std::string> global_scripts;              // run at document start, after the bridge
    std::optional<platform::IconImage> default_window_icon;
    std::string extra_ca_file;  // empty: the system's roots only
};

// A page script is a boxed type, not a GObject: it has its own release function.
struct UserScriptUnref {
    void operator()(WebKitUserScript* script) const noexcept { webkit_user_script_unref(script); }
};
using UserScriptPtr = std::unique_ptr<WebKitUserScript, UserScriptUnref>;

class GtkWindowBackend final : public platform::WindowBackend {
  public:
    // `loop` carries answers to page calls to the main thread; it must outlive this.
    GtkWindowBackend(WebOptions options, platform::EventLoop& loop);
    ~GtkWindowBackend() override;
    GtkWindowBackend(const GtkWindowBackend&) = delete;
    GtkWindowBackend& operator=(const GtkWindowBackend&) = delete;

    Result<platform::WindowId> create_window(const platform::WindowSettings& settings,
                                             platform::WindowCallbacks callbacks) override;
    Status show_window(platform::WindowId id) override;
    Status hide_window(platform::WindowId id) override;
    Status unminimize_window(platform::WindowId id) override;
    Status focus_window(platform::WindowId id) override;
    Status run_page_script(platform::WindowId id, const std::string& script) override;
    Result<bool> is_visible(platform::WindowId id) override;
    void destroy_all_windows() override;

  private:
    Status ensure_context();
    WebWindow* find(platform::WindowId id);
    WebWindow* find_by_view(WebKitWebView* view);
    platform::WindowId window_id_of(const WebWindow* window) const;
    void handle_bridge_request(WebKitURISchemeRequest* request);

    static void on_local_request(WebKitURISchemeRequest* request, gpointer self) noexcept;
    static void on_bridge_request(WebKitURISchemeRequest* request, gpointer self) noexcept;
    static bool on_tls_error(void* self, WebKitWebView* view, const char* failing_uri,
                             GTlsCertificate* certificate, GTlsCertificateFlags errors);

    WebOptions options_;
    std::string invoke_key_;
    std::unique_ptr<ExtraCaTrust> trust_;
    ObjectPtr<GCancellable> cancel_reads_;  // cancelled when the backend goes
    ObjectPtr<WebKitWebContext> context_;
    std::vector<UserScriptPtr> scripts_;
    WebViewEnvironment environment_;
    BridgeAnswers answers_;
    std::map<platform::WindowId, std::unique_ptr<WebWindow>> windows_;
    platform::WindowId next_id_ = 1;
};

}  // namespace zuva::gtk
