// The page origin that the desktop backend takes from the engine's Origin header, through the real
// engine: pages of several origins call a command granted to the web application and the maker's
// sites, and the permission check answers each by the origin the engine named. The pages are loaded
// as HTML with a base address, so no page needs a server.

#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "context/configuration.hpp"
#include "context/hosts.hpp"
#include "context/tables/global_scripts.hpp"
#include "e2e/window/desktop_session.hpp"
#include "platform/backend/gtk/gtk_backend.hpp"
#include "platform/backend/gtk/local_schemes.hpp"
#include "platform/core/builder.hpp"
#include "platform/core/windows.hpp"
#include "platform/url/form_urlencoded.hpp"
#include "support/scoped_env.hpp"

namespace zuva::e2e {
namespace {

class NoAssets final : public platform::AssetSource {
  public:
    std::optional<std::string> lookup(std::string_view path) const override {
        // The first page says when it is in: only then do the test's pages replace it.
        if (path == "/index.html")
            return std::string(
                "<!doctype html><script>location.href = 'https://report.invalid/?start';</script>");
        return std::nullopt;
    }
};

// Each page calls the command and then reports by navigating to this host, which the window's
// navigation handler records and refuses.
constexpr std::string_view kReportHost = "report.invalid";
const std::string kCallingPage = R"(<!doctype html><meta charset="utf-8"><script>
  (async () => {
    let result;
    try {
      result = { value: await window.__ZUVA__.core.invoke("plugin:app|version") };
    } catch (error) {
      result = { error: String(error) };
    }
    location.href = "https://report.invalid/?origin=" + encodeURIComponent(self.origin) +
                    "&result=" + encodeURIComponent(JSON.stringify(result));
  })();
</script>)";

struct OriginCase {
    std::string name;
    std::optional<std::string> base;  // the page's address; none: about:blank, an opaque origin
    std::string engine_origin;        // what the page itself reads as its origin
    nlohmann::json result;            // the command's answer
};

WebKitWebView* find_web_view() {
    GList* toplevels = gtk_window_list_toplevels();
    WebKitWebView* found = nullptr;
    for (GList* item = toplevels; item != nullptr && found == nullptr; item = item->next) {
        GtkWidget* child = gtk_bin_get_child(GTK_BIN(item->data));
        if (child != nullptr && WEBKIT_IS_WEB_VIEW(child))
            found = WEBKIT_WEB_VIEW(child);
    }
    g_list_free(toplevels);
    return found;
}

TEST(PageOriginFromHeader, NamesTheCallersPage) {
    EXPECT_TRUE(gtk::page_origin_from_header("zuva-local://localhost").local);
    const std::pair<const char*, std::string> remote[] = {
        {"https://app.zuva.example", "https://app.zuva.example/"},
        {"https://app.zuva.example:8443", "https://app.zuva.example:8443/"},
        {"null", "null/"},  // parses as no URL: no grant matches it
    };
    for (const auto& [header, page_url] : remote) {
        const auto origin = gtk::page_origin_from_header(header);
        EXPECT_FALSE(origin.local) << header;
        EXPECT_EQ(origin.page_url, page_url) << header;
    }
    // No header at all: neither a local page nor any page address, so no grant can match.
    const auto none = gtk::page_origin_from_header(nullptr);
    EXPECT_FALSE(none.local);
    EXPECT_EQ(none.page_url, "");
}

TEST(PageOrigin, EachPageIsAnsweredByTheOriginTheEngineNames) {
    DesktopSession session("page-origin");
    std::vector<std::unique_ptr<test::ScopedEnv>> env;
    for (const std::string& entry : session.env()) {
        const auto eq = entry.find('=');
        env.push_back(std::make_unique<test::ScopedEnv>(entry.substr(0, eq), entry.substr(eq + 1)));
    }

    const std::string web_host(context::kWebHost);
    const std::string maker_subdomain = "https://www." + std::string(context::kMakerAuthority);
    const nlohmann::json granted = {{"value", context::kVersionText}};
    const nlohmann::json refused = {{"error", "Command plugin:app|version not allowed by ACL"}};
    const std::vector<OriginCase> cases = {
        {"web application", std::string(context::kWebOrigin) + "/", std::string(context::kWebOrigin),
         granted},
        {"maker subdomain", maker_subdomain + "/desktop/", maker_subdomain, granted},
        {"web host on another port", "https://" + web_host + ":1/", "https://" + web_host + ":1", refused},
        {"http page of the web host", "http://" + std::string(context::kWebAuthority) + "/",
         "http://" + std::string(context::kWebAuthority), refused},
        {"opaque origin", std::nullopt, "null", refused},
    };

    gtk::GtkBackendOptions options;
    options.identifier = std::string(context::kIdentifier);
    options.arguments = {"page-origin-test"};
    options.assets = std::make_shared<NoAssets>();
    for (std::string_view script : context::global_scripts()) options.global_scripts.emplace_back(script);
    auto made = gtk::make_gtk_backend(std::move(options));
    ASSERT_TRUE(made) << made.error().message;
    auto backend = std::move(made).value();
    auto context = context::build_app_context(std::make_shared<NoAssets>());
    ASSERT_TRUE(context) << context.error().message;
    auto parts = backend->backend();
    auto app = platform::build_application(platform::default_builder(), std::move(context).value(), parts);
    ASSERT_TRUE(app) << app.error().message;

    std::vector<std::pair<std::string, nlohmann::json>> reports;  // main thread only
    std::size_t next = 0;
    auto load_next = [&] {
        WebKitWebView* view = find_web_view();
        if (view == nullptr || next == cases.size()) {
            platform::request_exit(*app, view == nullptr ? 1 : 0);
            return;
        }
        const auto& c = cases[next++];
        webkit_web_view_load_html(view, kCallingPage.c_str(), c.base ? c.base->c_str() : nullptr);
    };

    struct Deadline {
        platform::ApplicationHandle* app;
        guint source = 0;
    } deadline{&*app};
    const int code = backend->backend().loop.run([&] {
        platform::WindowSettings settings;
        settings.label = "main";
        settings.url = url::parse_url("zuva-local://localhost/index.html").value();
        settings.title = "origins";
        settings.inner_width = 800;
        settings.inner_height = 600;
        settings.navigation_handler = [&](const url::ParsedUrl& target) {
            if (target.hostname() != kReportHost)
                return true;
            std::map<std::string, std::string> query;
            for (auto& [name, value] : url::url_query_pairs(target)) query[name] = value;
            if (!query.contains("start"))
                reports.emplace_back(query["origin"], nlohmann::json::parse(query["result"], nullptr, false));
            // The next page once this navigation is refused, not from inside the decision.
            (void)backend->backend().loop.post(load_next);
            return false;
        };
        ASSERT_TRUE(platform::open_web_window(*app, std::move(settings)));
        // A page that never reports ends the loop with 2 instead of hanging the test.
        deadline.source = g_timeout_add_seconds(
            60,
            [](gpointer data) -> gboolean {
                auto* self = static_cast<Deadline*>(data);
                self->source = 0;
                platform::request_exit(*self->app, 2);
                return G_SOURCE_REMOVE;
            },
            &deadline);
    });
    if (deadline.source != 0)
        g_source_remove(deadline.source);
    EXPECT_EQ(code, 0) << (code == 2 ? "a page did not report in time" : "the web view was not found");
    ASSERT_EQ(reports.size(), cases.size());
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].name);
        EXPECT_EQ(reports[i].first, cases[i].engine_origin);
        EXPECT_EQ(reports[i].second, cases[i].result);
    }
}

}  // namespace
}  // namespace zuva::e2e
