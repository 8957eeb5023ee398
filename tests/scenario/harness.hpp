#pragma once
// Runs the real entry (`zuva::run`) on the headless backend in-process: the run thread plays the
// main thread, the test drives events through the backend and reads the recorded effects.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "context/configuration.hpp"
#include "lib/run.hpp"
#include "lib/tray/tray_actions.hpp"
#include "lib/tray/tray_menu.hpp"
#include "lib/tray/tray_state.hpp"
#include "platform/backend/headless/headless_backend.hpp"
#include "platform/core/builder.hpp"
#include "platform/core/tray.hpp"
#include "platform/core/windows.hpp"
#include "support/process_values.hpp"
#include "support/scoped_env.hpp"

namespace zuva::testing {

// A private folder tree for one test, removed afterwards; XDG variables point into it while it
// lives and get their old values back when it goes.
class TempHome {
  public:
    TempHome() {
        char pattern[] = "/tmp/zuva-test-XXXXXX";
        root_ = ::mkdtemp(pattern);
        std::filesystem::create_directories(root_ / "config");
        std::filesystem::create_directories(root_ / "data");
        std::filesystem::create_directories(root_ / "runtime");
        std::filesystem::permissions(root_ / "runtime", std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::replace);
        const std::pair<const char*, const char*> folders[] = {
            {"XDG_CONFIG_HOME", "config"}, {"XDG_DATA_HOME", "data"}, {"XDG_RUNTIME_DIR", "runtime"}};
        for (const auto& [variable, folder] : folders)
            env_.push_back(std::make_unique<test::ScopedEnv>(variable, (root_ / folder).string()));
    }
    ~TempHome() {
        std::error_code ignored;
        std::filesystem::remove_all(root_, ignored);
    }
    const std::filesystem::path& root() const { return root_; }
    std::filesystem::path settings_dir() const { return root_ / "config" / "app.korvane.desktop"; }

  private:
    std::filesystem::path root_;
    std::vector<std::unique_ptr<test::ScopedEnv>> env_;
};

inline bool has_line(const std::vector<std::string>& lines, std::string_view prefix) {
    for (const auto& line : lines)
        if (line.starts_with(prefix))
            return true;
    return false;
}

inline std::vector<std::string> lines_with(const std::vector<std::string>& lines, std::string_view prefix) {
    std::vector<std::string> out;
    for (const auto& line : lines)
        if (line.starts_with(prefix))
            out.push_back(line);
    return out;
}

class Harness {
    // First, so that it goes last: the process-wide values are cleared once the program has ended.
    test::ProcessValuesReset process_values_;

  public:
    Harness() { backend.throw_on_exit = true; }
    ~Harness() {
        if (thread_.joinable()) {
            if (!backend.exit_code())
                backend.quit(0);
            thread_.join();
        }
    }

    // Starts the program; returns once setup has finished (the greeting was asked for) or the
    // process ended.
    void start(RunSeams seams = {}) {
        thread_ = std::thread([this, seams] {
            try {
                auto parts = backend.backend();
                zuva::run(parts, seams);
            } catch (const headless::ProcessExit&) {
            }
        });
        backend.wait_for([this](const std::vector<std::string>& lines) {
            return has_line(lines, "notify") || has_line(lines, "exit code=");
        });
    }

    // Waits for the program to end and returns its exit code.
    std::optional<int> wait_exit() {
        if (thread_.joinable())
            thread_.join();
        return backend.exit_code();
    }

    std::vector<std::string> effects() const { return backend.effects(); }

    TempHome home;
    // The program's detached threads (status poll, update check, instance listener) keep using the
    // backend after the test, as they do until the process ends; so it is never destroyed.
    headless::HeadlessBackend& backend = *new headless::HeadlessBackend;

  private:
    std::thread thread_;
};

// The application without the entry: built from the real context with no extensions, its loop
// running on a thread of its own. For calling the system's functions directly on the main thread.
class AppFixture {
    // First, so that it goes last: the process-wide values are cleared once the loop has ended.
    test::ProcessValuesReset process_values_;

  public:
    // `adjust` may change the context before the application is built (tests point the updater at
    // a stand-in and at their own key).
    explicit AppFixture(const std::function<void(platform::EmbeddedContext&)>& adjust = {}) {
        backend.throw_on_exit = true;
        auto context = context::build_app_context(context::prepare_asset_table());
        if (adjust)
            adjust(context.value());
        auto built =
            platform::build_application(platform::default_builder(), std::move(context).value(), parts_);
        app.emplace(std::move(built).value());
        loop_ = std::thread([this] { exit_code_ = backend.run([] {}); });
        backend.wait_for([](const std::vector<std::string>& lines) { return has_line(lines, "loop ready"); });
    }
    ~AppFixture() {
        backend.quit(0);
        if (loop_.joinable())
            loop_.join();
    }
    // The code the loop ended with, once it has ended.
    int loop_exit_code() {
        if (loop_.joinable())
            loop_.join();
        return exit_code_;
    }
    void on_main(const std::function<void()>& task) { backend.run_on_main(task); }
    std::vector<std::string> effects() const { return backend.effects(); }

    // A window labelled "main" for the operations to find, as setup would make it.
    void open_main_window(bool visible) {
        on_main([&] {
            platform::WindowSettings settings;
            settings.label = "main";
            settings.url = url::parse_url("https://example.invalid/").value();
            settings.visible = visible;
            ASSERT_TRUE(platform::open_web_window(*app, std::move(settings)));
        });
    }

    // The tray icon "zuva-tray" with the gray menu and the system's handlers, as setup makes it.
    void create_tray() {
        on_main([&] {
            platform::TraySettings settings;
            settings.spec.id = std::string(kTrayId);
            settings.spec.icon = platform::get_default_window_icon(*app);
            settings.spec.tooltip = "ZUVA \u2014 watching for your matches";
            settings.spec.menu = build_tray_menu(*app, "gray").value();
            settings.spec.show_menu_on_left_click = false;
            settings.menu_choice_event = [](const ApplicationHandle& owner, const std::string& id) {
                handle_menu_event(owner, id);
            };
            settings.tray_pointer_event = [](const TrayHandle& tray,
                                             const platform::TrayPointerEvent& event) {
                handle_tray_click(tray, event);
            };
            ASSERT_TRUE(platform::create_tray_icon(*app, std::move(settings)));
        });
    }

    TempHome home;
    headless::HeadlessBackend backend;

  private:
    platform::Backend parts_ = backend.backend();

  public:
    std::optional<platform::ApplicationHandle> app;

  private:
    std::thread loop_;
    int exit_code_ = -1;
};

}  // namespace zuva::testing
