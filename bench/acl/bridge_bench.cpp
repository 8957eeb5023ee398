// A page call's round trip through the real engine and our bridge: a local page in a WebKitGTK
// window calls set_tray_state over the command bridge (the engine's request, the invoke key, the
// permission check, the command handler, the answer back into the page) again and again, and times
// the calls itself. bench/acl/run_bench runs it on a private X server beside bench_acl_bare_bridge,
// the engine's own script-message round trip with nothing of ours in it.
//
//     bench_acl_bridge [CALLS]      (default 2000; prints "ns_per_call=N")

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>

#include <nlohmann/json.hpp>

#include "context/configuration.hpp"
#include "context/tables/global_scripts.hpp"
#include "platform/backend/gtk/gtk_backend.hpp"
#include "platform/core/builder.hpp"
#include "platform/core/command_call.hpp"
#include "platform/core/windows.hpp"

namespace {

class PageAssets final : public zuva::platform::AssetSource {
  public:
    explicit PageAssets(std::string page) : page_(std::move(page)) {}
    std::optional<std::string> lookup(std::string_view path) const override {
        return path == "/index.html" ? std::optional<std::string>(page_) : std::nullopt;
    }

  private:
    std::string page_;
};

// Warm-up calls first, then `calls` timed calls one after another, then the figure as a report.
std::string page(long calls) {
    return R"(<!doctype html><meta charset="utf-8"><title>bench</title><script>
      (async () => {
        const invoke = window.__ZUVA__.core.invoke;
        for (let i = 0; i < 200; i++) await invoke("set_tray_state", { state: "green" });
        const calls = )" +
           std::to_string(calls) + R"(;
        const start = performance.now();
        for (let i = 0; i < calls; i++) await invoke("set_tray_state", { state: "green" });
        const ns = (performance.now() - start) * 1e6 / calls;
        await invoke("report", { ns });
      })();
    </script>)";
}

}  // namespace

int main(int argc, char** argv) {
    const long calls = argc > 1 ? std::atol(argv[1]) : 2000;
    auto assets = std::make_shared<PageAssets>(page(calls));
    zuva::gtk::GtkBackendOptions options;
    options.identifier = std::string(zuva::context::kIdentifier);
    options.arguments = {"bench_acl_bridge"};
    options.assets = assets;
    for (std::string_view script : zuva::context::global_scripts())
        options.global_scripts.emplace_back(script);
    auto made = zuva::gtk::make_gtk_backend(std::move(options));
    if (!made) {
        std::fprintf(stderr, "%s\n", made.error().message.c_str());
        return 1;
    }
    auto backend = std::move(made).value();
    auto context = zuva::context::build_app_context(assets);
    if (!context) {
        std::fprintf(stderr, "%s\n", context.error().message.c_str());
        return 1;
    }
    double ns_per_call = -1;
    zuva::platform::ApplicationHandle* app_ptr = nullptr;
    auto builder = zuva::platform::default_builder();
    builder.set_command_handler([&](zuva::platform::CommandCall& call) {
        if (call.name() == "set_tray_state") {
            call.resolve(nullptr);
            return true;
        }
        if (call.name() == "report") {
            ns_per_call = nlohmann::json::parse(call.raw().json_args).at("ns").get<double>();
            call.resolve(nullptr);
            zuva::platform::request_exit(*app_ptr, 0);
            return true;
        }
        return false;
    });
    auto parts = backend->backend();
    auto app = zuva::platform::build_application(std::move(builder), std::move(context).value(), parts);
    if (!app) {
        std::fprintf(stderr, "%s\n", app.error().message.c_str());
        return 1;
    }
    app_ptr = &app.value();
    zuva::platform::WindowSettings settings;
    settings.label = "main";
    settings.url = zuva::url::parse_url("zuva-local://localhost/index.html").value();
    settings.title = "bench";
    settings.inner_width = 800;
    settings.inner_height = 600;
    const int code = parts.loop.run([&] {
        if (!zuva::platform::open_web_window(*app, settings))
            zuva::platform::request_exit(*app, 1);
    });
    if (code != 0 || ns_per_call < 0)
        return 1;
    std::printf("ns_per_call=%.1f\n", ns_per_call);
    std::fflush(stdout);
    std::_Exit(0);  // the engine's threads may still run: no static destructors
}
