// The desktop backend in this process, on a desktop of its own: the main loop's ordering, a local
// page's calls over the command bridge, and the window's close request.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <atomic>
#include <chrono>
#include <map>
#include <mutex>
#include <thread>

#include "context/configuration.hpp"
#include "context/tables/global_scripts.hpp"
#include "e2e/window/desktop_session.hpp"
#include "platform/backend/gtk/gtk_backend.hpp"
#include "platform/core/builder.hpp"
#include "platform/core/command_call.hpp"
#include "platform/core/events.hpp"
#include "platform/core/windows.hpp"
#include "support/scoped_env.hpp"

namespace zuva::e2e {
namespace {

// Pages served through the local scheme, by exact path.
class TestAssets final : public platform::AssetSource {
  public:
    // The std::less<> comparator makes the map transparent, so lookup finds a string_view key
    // without building a std::string.
    explicit TestAssets(std::map<std::string, std::string, std::less<>> pages) : pages_(std::move(pages)) {}
    std::optional<std::string> lookup(std::string_view path) const override {
        auto found = pages_.find(path);
        // Any path not given to the constructor has nothing from this source.
        return found == pages_.end() ? std::nullopt : std::optional<std::string>(found->second);
    }

  private:
    std::map<std::string, std::string, std::less<>> pages_;
};

// Each test gets its own DesktopSession, named after the test, and its environment, so the GTK
// backend it makes talks to that desktop.
class BackendTest : public ::testing::Test {
  protected:
    void SetUp() override {
        const std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        session_ = std::make_unique<DesktopSession>("backend-" + name);
        // This process becomes a program on the session's desktop, until the test ends.
        for (const std::string& entry : session_->env()) {
            // Each entry is "NAME=value"; splitting at the first '=' keeps a value that contains
            // '=' whole.
            auto eq = entry.find('=');
            env_.push_back(
                std::make_unique<zuva::test::ScopedEnv>(entry.substr(0, eq), entry.substr(eq + 1)));
        }
    }

    // The backend with the real global scripts and `pages` behind the local scheme.
    std::unique_ptr<gtk::GtkBackend> make_backend(
        std::map<std::string, std::string, std::less<>> pages = {}) {
        gtk::GtkBackendOptions options;
        options.identifier = "app.korvane.desktop";
        options.arguments = {"backend-test"};
        // The fixture keeps the assets, because build() hands the same source to the application
        // context.
        assets_ = std::make_shared<TestAssets>(std::move(pages));
        options.assets = assets_;
        for (std::string_view script : context::global_scripts()) options.global_scripts.emplace_back(script);
        auto made = gtk::make_gtk_backend(std::move(options));
        // The failure is recorded and nullptr returned, so a test's ASSERT_TRUE(backend) ends it.
        if (!made) {
            ADD_FAILURE() << made.error().message;
            return nullptr;
        }
        // build_application connects too; the tests that use the loop alone need the display as well.
        if (auto connected = (*made)->backend().desktop.connect_desktop(); !connected) {
            ADD_FAILURE() << connected.error().message;
            return nullptr;
        }
        return std::move(made).value();
    }

    platform::ApplicationHandle build(gtk::GtkBackend& backend, platform::Builder builder) {
        auto context = context::build_app_context(assets_);
        EXPECT_TRUE(context) << (context ? "" : context.error().message);
        // parts_ is a fixture member, so the Backend given to build_application lasts until the
        // fixture goes, past the test body's locals.
        parts_ = std::make_unique<platform::Backend>(backend.backend());
        auto app = platform::build_application(std::move(builder), std::move(context).value(), *parts_);
        EXPECT_TRUE(app);
        return std::move(app).value();
    }

    // The path "/index.html" is the one each test's page map serves; all sizes are in the
    // settings' inner units.
    static platform::WindowSettings local_window(bool visible = true) {
        platform::WindowSettings settings;
        settings.label = "main";
        settings.url = url::parse_url("zuva-local://localhost/index.html").value();
        settings.title = "ZUVA";
        settings.inner_width = 800;
        settings.inner_height = 600;
        settings.min_inner_width = 380;
        settings.min_inner_height = 600;
        settings.visible = visible;
        return settings;
    }

    std::unique_ptr<DesktopSession> session_;
    std::vector<std::unique_ptr<zuva::test::ScopedEnv>> env_;
    std::shared_ptr<TestAssets> assets_;
    std::unique_ptr<platform::Backend> parts_;
};

// Checks that run calls its ready callback first, then every posted task on the main thread, each
// poster's tasks in posting order, and that run returns the code given to quit.
TEST_F(BackendTest, PostedTasksRunOnTheMainThreadInCallOrderAfterReady) {
    auto backend = make_backend();
    ASSERT_TRUE(backend);
    platform::EventLoop& loop = backend->backend().loop;
    // Only main-thread tasks touch seen, so it needs no lock.
    std::vector<std::string> seen;  // main thread only
    std::thread::id main_id;
    // Set by any task that finds itself off the main thread; checked after run returns.
    std::atomic<bool> off_main{false};

    ASSERT_TRUE(loop.post([&] { seen.push_back("posted before run"); }));
    constexpr int kThreads = 4;
    constexpr int kTasks = 500;
    std::vector<std::vector<int>> order(kThreads);
    // run returns once a task calls quit; here the code must be 7.
    const int code = loop.run([&] {
        main_id = std::this_thread::get_id();
        seen.push_back("ready");
        EXPECT_TRUE(loop.on_main_thread());
        // Four threads post at once; each one's tasks must come in its own order.
        auto done = std::make_shared<std::atomic<int>>(0);
        for (int t = 0; t < kThreads; ++t) {
            std::thread([&, t, done] {
                EXPECT_FALSE(loop.on_main_thread());
                for (int i = 0; i < kTasks; ++i) {
                    loop.post([&, t, i] {
                        if (std::this_thread::get_id() != main_id)
                            off_main = true;
                        order[static_cast<std::size_t>(t)].push_back(i);
                    });
                }
                // The last of the four threads to finish posting is the one that asks to quit.
                if (++*done == kThreads)
                    loop.post([&] { loop.quit(7); });
            }).detach();
        }
    });
    EXPECT_EQ(code, 7);
    ASSERT_GE(seen.size(), 2u);
    // The task posted before run waits until the ready callback has run.
    EXPECT_EQ(seen[0], "ready");
    EXPECT_EQ(seen[1], "posted before run");
    EXPECT_FALSE(off_main);
    for (int t = 0; t < kThreads; ++t) {
        // Each thread's list must hold all 500 tasks, in the order 0 to 499.
        ASSERT_EQ(order[static_cast<std::size_t>(t)].size(), static_cast<std::size_t>(kTasks)) << t;
        for (int i = 0; i < kTasks; ++i)
            ASSERT_EQ(order[static_cast<std::size_t>(t)][static_cast<std::size_t>(i)], i);
    }
    // Once the loop is gone, nothing more is taken.
    EXPECT_FALSE(loop.post([] {}));
}

// The page calls framework and test commands through the bridge, turns each answer into {value} or
// {error}, and sends them all back through "report".
TEST_F(BackendTest, ALocalPageCallsCommandsAndGetsTheFrameworkAnswers) {
    const std::string page = R"(<!doctype html><meta charset="utf-8"><title>local</title><script>
      const call = (command, args) => window.__ZUVA__.core.invoke(command, args).then(
        (value) => ({ value }), (error) => ({ error: String(error) }));
      (async () => {
        const results = {
          version: await call("plugin:app|version"),
          green: await call("set_tray_state", { state: "green" }),
          number: await call("set_tray_state", { state: 5 }),
          missing: await call("set_tray_state", {}),
          unknown: await call("no_such_command"),
          bytes: await call("set_tray_state", new Uint8Array([1, 2, 3])),
        };
        await call("report", results);
      })();
    </script>)";
    auto backend = make_backend({{"/index.html", page}});
    ASSERT_TRUE(backend);
    std::vector<bool> origins_local;
    nlohmann::json results;
    platform::ApplicationHandle* app_ptr = nullptr;
    auto builder = platform::default_builder();
    // Returning true claims the call; returning false leaves it to the framework, which answers
    // the version command and reports an unknown name as not found.
    builder.set_command_handler([&](platform::CommandCall& call) {
        origins_local.push_back(call.raw().origin.local);
        if (call.name() == "set_tray_state") {
            // The text of a failed argument read is what the page receives through reject, as the
            // expectations below show.
            auto state = platform::invoke_command_arg(call, "state");
            if (!state)
                call.reject(state.error().message);
            else
                call.resolve(nullptr);
            return true;
        }
        if (call.name() == "report") {
            // The report's arguments are the page's whole results object.
            results = nlohmann::json::parse(call.raw().json_args);
            call.resolve(nullptr);
            // app_ptr is set before run, and the handler only runs inside run, so the pointer is
            // set by then.
            platform::request_exit(*app_ptr, 0);
            return true;
        }
        return false;
    });
    auto app = build(*backend, std::move(builder));
    app_ptr = &app;
    const int code =
        backend->backend().loop.run([&] { ASSERT_TRUE(platform::open_web_window(app, local_window())); });
    EXPECT_EQ(code, 0);
    EXPECT_EQ(results.at("version"), nlohmann::json({{"value", "0.2.1"}}));
    EXPECT_EQ(results.at("green"), nlohmann::json({{"value", nullptr}}));
    // The integer 5 fails the argument read because a string is expected.
    EXPECT_EQ(
        results.at("number").at("error"),
        "invalid args `state` for command `set_tray_state`: invalid type: integer `5`, expected a string");
    EXPECT_EQ(results.at("missing").at("error"),
              "invalid args `state` for command `set_tray_state`: command set_tray_state missing required "
              "key state");
    EXPECT_EQ(results.at("unknown").at("error"), "Command no_such_command not found");
    EXPECT_EQ(
        results.at("bytes").at("error"),
        "invalid args `state` for command `set_tray_state`: command set_tray_state expected a value for key "
        "state but the IPC call used a bytes payload");
    ASSERT_FALSE(origins_local.empty());
    for (bool local : origins_local)
        EXPECT_TRUE(local);  // the engine's Origin header named the local scheme every time
}

// A page's call is judged by who calls what before its body is read; a body over the cap is
// refused with a text, and the bridge serves the next call as before.
TEST_F(BackendTest, ACallIsCheckedBeforeItsBodyIsReadAndTheBodyIsCapped) {
    // The page sends 5 MiB bodies against a 4 MiB cap; the call to a command the access list
    // refuses carries one too, to show it is judged before its body is read.
    const std::string page = R"(<!doctype html><meta charset="utf-8"><title>local</title><script>
      const call = (command, args) => window.__ZUVA__.core.invoke(command, args).then(
        (value) => ({ value }), (error) => ({ error: String(error) }));
      (async () => {
        const big = "x".repeat(5 * 1024 * 1024);
        const results = {
          refused: await call("plugin:nothing|here", { pad: big }),
          tooLarge: await call("set_tray_state", { state: big }),
          rawTooLarge: await call("set_tray_state", new Uint8Array(5 * 1024 * 1024)),
          withinCap: await call("set_tray_state", { state: "green", pad: "y".repeat(1000) }),
        };
        await call("report", results);
      })();
    </script>)";
    auto backend = make_backend({{"/index.html", page}});
    ASSERT_TRUE(backend);
    nlohmann::json results;
    std::vector<std::size_t> body_sizes;
    platform::ApplicationHandle* app_ptr = nullptr;
    auto builder = platform::default_builder();
    builder.set_command_handler([&](platform::CommandCall& call) {
        if (call.name() == "report") {
            results = nlohmann::json::parse(call.raw().json_args);
            call.resolve(nullptr);
            platform::request_exit(*app_ptr, 0);
            return true;
        }
        // Records the body size of each call that reaches the handler, raw or JSON.
        body_sizes.push_back(call.raw().is_raw ? call.raw().raw_body.size() : call.raw().json_args.size());
        call.resolve(nullptr);
        return true;
    });
    auto app = build(*backend, std::move(builder));
    app_ptr = &app;
    const int code =
        backend->backend().loop.run([&] { ASSERT_TRUE(platform::open_web_window(app, local_window())); });
    EXPECT_EQ(code, 0);
    EXPECT_EQ(results.at("refused").at("error"), "Command plugin:nothing|here not allowed by ACL");
    // 4194304 is 4 * 1024 * 1024; the 5 MiB string is over it as JSON args and the 5 MiB array as
    // a raw body.
    EXPECT_EQ(results.at("tooLarge").at("error"), "the call's body is larger than 4194304 bytes");
    EXPECT_EQ(results.at("rawTooLarge").at("error"), "the call's body is larger than 4194304 bytes");
    EXPECT_EQ(results.at("withinCap"), nlohmann::json({{"value", nullptr}}));
    // Only the call within the cap reached a command.
    ASSERT_EQ(body_sizes.size(), 1u);
    // The call within the cap carries state plus a 1000-character pad, so its JSON body is over
    // 1000 bytes.
    EXPECT_GT(body_sizes[0], 1000u);
}

// The first page listens and moves on to a second page; the second page hears only its own event.
TEST_F(BackendTest, APagesListenersEndWhenTheNextPageComes) {
    // The first page registers a "ping" listener and then navigates to /b.html.
    const std::string first = R"(<!doctype html><meta charset="utf-8"><title>a</title><script>
      (async () => {
        await window.__ZUVA__.event.listen("ping", () => {});
        location.assign("/b.html");
      })();
    </script>)";
    // The second page wraps __deliver so each event name that reaches it is recorded, and it
    // reports once "pong" arrives.
    const std::string second = R"(<!doctype html><meta charset="utf-8"><title>b</title><script>
      const event = window.__ZUVA__.event;
      const deliver = event.__deliver;
      const seen = [];
      event.__deliver = (name, payload) => {
        seen.push(name);
        deliver(name, payload);
        if (name === "pong") window.__ZUVA__.core.invoke("report", { seen });
      };
      (async () => {
        await event.listen("pong", () => {});
        await window.__ZUVA__.core.invoke("ready");
      })();
    </script>)";
    auto backend = make_backend({{"/index.html", first}, {"/b.html", second}});
    ASSERT_TRUE(backend);
    nlohmann::json seen;
    platform::ApplicationHandle* app_ptr = nullptr;
    auto builder = platform::default_builder();
    builder.set_command_handler([&](platform::CommandCall& call) {
        // ping goes out before pong, so if the first page's listener still counted, "ping" would
        // appear before "pong" in the report.
        if (call.name() == "ready") {
            call.resolve(nullptr);
            platform::emit_event(*app_ptr, "ping", "1");
            platform::emit_event(*app_ptr, "pong", "2");
            return true;
        }
        if (call.name() == "report") {
            seen = nlohmann::json::parse(call.raw().json_args).at("seen");
            call.resolve(nullptr);
            platform::request_exit(*app_ptr, 0);
            return true;
        }
        return false;
    });
    auto app = build(*backend, std::move(builder));
    app_ptr = &app;
    const int code =
        backend->backend().loop.run([&] { ASSERT_TRUE(platform::open_web_window(app, local_window())); });
    EXPECT_EQ(code, 0);
    EXPECT_EQ(seen, nlohmann::json::array({"pong"})) << "the first page's listener reached the second page";
}

TEST_F(BackendTest, ACloseRequestGoesToTheListenerWhichMayRefuseIt) {
    auto backend = make_backend({{"/index.html", "<!doctype html><title>ZUVA</title><body>local</body>"}});
    ASSERT_TRUE(backend);
    std::atomic<int> close_requests{0};
    platform::ApplicationHandle* app_ptr = nullptr;
    auto builder = platform::default_builder();
    builder.add_window_event_listener(
        [&](const platform::WindowHandle& window, platform::WindowEvent& event) {
            // Only close requests are handled; any other window event passes untouched.
            if (event.kind() != platform::WindowEventKind::CloseRequested)
                return;
            ++close_requests;
            (void)platform::hide_window(window);
            event.refuse_close();
        });
    auto app = build(*backend, std::move(builder));
    app_ptr = &app;
    platform::EventLoop& loop = backend->backend().loop;
    platform::WindowBackend& windows = backend->backend().windows;
    std::optional<bool> visible_after_close;
    bool alive_after_close = false;
    const int code = loop.run([&] {
        auto window = platform::open_web_window(app, local_window());
        ASSERT_TRUE(window);
        // The desktop asks the window to close, from a thread of its own, once the window is mapped.
        std::thread([&, id = window->native_id()] {
            std::vector<std::string> mapped;
            wait_until([&] { return !(mapped = session_->visible_windows(::getpid(), "ZUVA")).empty(); });
            // wait_until may give up, so the close is sent only if a window was found.
            if (!mapped.empty())
                session_->close_window(mapped.front());
            wait_until([&] { return close_requests.load() > 0; });
            // The check is a posted task, so it runs on the main thread after the close request
            // has been handled.
            loop.post([&, id] {
                auto visible = windows.is_visible(id);
                // is_visible succeeding shows the window still exists after the refused close.
                alive_after_close = visible.ok();
                if (visible)
                    visible_after_close = *visible;
                platform::request_exit(*app_ptr, 3);
            });
        }).detach();
    });
    EXPECT_EQ(code, 3);
    // One close from the desktop must give exactly one request.
    EXPECT_EQ(close_requests.load(), 1);
    EXPECT_TRUE(alive_after_close);
    EXPECT_EQ(visible_after_close, false);
}

// A call's answer reaches the page from any thread: one is resolved on a worker, and one whose last
// copy a worker lets go unanswered gets the dropped-call error. A call still held when the loop
// ends is answered and let go on a worker afterwards while the backend lives, and another copy is let
// go after the backend has gone: neither may crash or raise a GLib critical (G_DEBUG=fatal-criticals).
TEST_F(BackendTest, AnswersComeFromAnyThreadAndLateOnesAreDropped) {
    const std::string page = R"(<!doctype html><meta charset="utf-8"><title>local</title><script>
      const call = (command, args) => window.__ZUVA__.core.invoke(command, args).then(
        (value) => ({ value }), (error) => ({ error: String(error) }));
      (async () => {
        const results = {
          worker: await call("answer_on_worker"),
          dropped: await call("drop_on_worker"),
        };
        await call("report", results);
        call("hold");
      })();
    </script>)";
    auto backend = make_backend({{"/index.html", page}});
    ASSERT_TRUE(backend);
    nlohmann::json results;
    // The workers use no loop state after their answer, but joining them keeps every thread's end
    // inside the test.
    std::vector<std::thread> workers;  // joined before the loop's end is checked
    std::vector<platform::CommandCall> held;
    platform::ApplicationHandle* app_ptr = nullptr;
    auto builder = platform::default_builder();
    builder.set_command_handler([&](platform::CommandCall& call) {
        if (call.name() == "answer_on_worker") {
            // The copy is taken by value, so the answer is given after the handler has returned,
            // from another thread.
            workers.emplace_back([copy = call]() mutable {
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
                copy.resolve("from a worker");
            });
        } else if (call.name() == "drop_on_worker") {
            // The worker's copy is the last one: it goes once the handler's call is long gone.
            workers.emplace_back([copy = call]() mutable {
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
                // Moving into a local ends the last copy at the end of this scope, without an
                // answer.
                platform::CommandCall gone = std::move(copy);
            });
        } else if (call.name() == "report") {
            results = nlohmann::json::parse(call.raw().json_args);
            call.resolve(nullptr);
        } else if (call.name() == "hold") {
            // Two copies of the "hold" call; the page never awaits it.
            held = {call, call};
            // Exit is asked for while "hold" still has no answer.
            platform::request_exit(*app_ptr, 0);
        } else {
            return false;
        }
        return true;
    });
    {
        // The inner block ends the application before the workers are joined and the backend is
        // reset.
        auto app = build(*backend, std::move(builder));
        app_ptr = &app;
        const int code =
            backend->backend().loop.run([&] { ASSERT_TRUE(platform::open_web_window(app, local_window())); });
        EXPECT_EQ(code, 0);
    }
    for (std::thread& worker : workers) worker.join();
    EXPECT_EQ(results.at("worker"), nlohmann::json({{"value", "from a worker"}}));
    EXPECT_EQ(results.at("dropped"), nlohmann::json({{"error", "the call was dropped unanswered"}}));
    ASSERT_EQ(held.size(), 2u) << "the held call never came";

    // Resolving after the loop has ended is dropped, then this copy is let go, all while the
    // backend still lives.
    std::thread([first = std::move(held[0])]() mutable {
        first.resolve("after the loop");  // the loop is gone: dropped
        platform::CommandCall gone = std::move(first);
    }).join();
    // held[1] is still alive at this point.
    backend.reset();  // the backend answers what is still open, on this thread
    // Only let go: the core's reply reaches for the loop, which is gone with the backend.
    std::thread([second = std::move(held[1])]() mutable {
        // This last copy goes after the backend has; the test passes if nothing crashes or raises
        // a critical.
        platform::CommandCall gone = std::move(second);
    }).join();
    held.clear();
}

}  // namespace
}  // namespace zuva::e2e
