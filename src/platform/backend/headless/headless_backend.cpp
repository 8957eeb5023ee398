/*
 * Backend that does no desktop work. Each operation updates in-memory records of windows, trays,
 * notifications, launched programs and autostart names, then appends a text line through record.
 * One mutex guards all of this state, and one condition variable serves both the event loop's
 * wake-ups and wait_for. run pumps the task queue on the thread that calls it; the driving methods
 * move to that thread through run_on_main and call the callbacks stored at creation outside the
 * lock. The fail_* and refuse_* fields make chosen operations fail, and the reading methods return
 * copies taken under the lock.
 */
#include "platform/backend/headless/headless_backend.hpp"

#include <unistd.h>

#include <cstdio>
#include <future>
#include <iostream>

#include "platform/core/navigation_report.hpp"
#include "platform/updater/program_file.hpp"
#include "platform/updater/spawn_program.hpp"

namespace zuva::headless {

using platform::TrayId;
using platform::WindowId;

namespace {

std::string on_off(bool value) {
    return value ? "on" : "off";
}

}  // namespace

// Entries are joined with "|". For example, an enabled plain entry "quit" with text "Quit",
// followed by a separator, becomes "plain:quit:Quit:on|sep".
std::string describe_menu(const TrayMenu& menu) {
    std::string out;
    for (const auto& entry : menu.entries) {
        if (!out.empty())
            out += "|";
        if (const auto* plain = std::get_if<platform::PlainEntry>(&entry)) {
            out += "plain:" + plain->id + ":" + plain->text + ":" + on_off(plain->enabled);
        } else if (const auto* check = std::get_if<platform::CheckEntry>(&entry)) {
            out += "check:" + check->id + ":" + check->text + ":" + on_off(check->enabled) + ":" +
                   on_off(check->checked);
        } else {
            out += "sep";
        }
    }
    return out;
}

HeadlessBackend::HeadlessBackend() = default;
HeadlessBackend::~HeadlessBackend() = default;

// The sink is copied under the lock and called after it is released, so a sink may call back into
// the backend. The notify comes after the push, so wait_for sees the new line.
void HeadlessBackend::record(std::string line) {
    std::function<void(const std::string&)> sink;
    {
        std::lock_guard lock(mutex_);
        effects_.push_back(line);
        sink = effect_sink;
    }
    changed_.notify_all();
    if (sink)
        sink(line);
}

// ---- event loop ----

int HeadlessBackend::run(std::function<void()> on_ready) {
    {
        std::lock_guard lock(mutex_);
        // This is recorded so terminate_process can tell whether it is running on the loop's
        // thread.
        main_thread_ = std::this_thread::get_id();
    }
    queue().start(std::move(on_ready));
    record("loop ready");
    for (;;) {
        {
            std::unique_lock lock(mutex_);
            // The loop sleeps until wake() or an exit code. woken_ is cleared under the lock, so a
            // wake that arrives during pump sets it again and the next wait returns at once.
            changed_.wait(lock, [&] { return woken_ || queue().exit_code().has_value(); });
            woken_ = false;
        }
        // The exit code is checked before pumping, so tasks still queued when it is set are not
        // run; the queue is closed instead.
        if (auto code = queue().exit_code()) {
            queue().close();
            return *code;
        }
        // The pump runs without the mutex held, so tasks may call any method that takes the lock.
        const std::size_t ran = queue().pump();
        std::lock_guard lock(mutex_);
        tasks_run_ += ran;
    }
}

void HeadlessBackend::wake() {
    {
        std::lock_guard lock(mutex_);
        woken_ = true;
    }
    changed_.notify_all();
}

// quit does not set woken_; the notify alone makes the loop re-check exit_code.
void HeadlessBackend::quit(int exit_code) {
    (void)queue().request_stop(exit_code);
    changed_.notify_all();
}

// On the loop thread the task runs inline, because waiting for itself would never end. From any
// other thread it is posted and this call blocks until it has run. If post refuses the task, this
// returns without running it.
void HeadlessBackend::run_on_main(const std::function<void()>& task) {
    if (on_main_thread()) {
        task();
        return;
    }
    // The promise is shared with the posted lambda, so it lives as long as that lambda does.
    auto done = std::make_shared<std::promise<void>>();
    auto future = done->get_future();
    if (!post([task, done] {
            task();
            done->set_value();
        }))
        return;
    future.wait();
}

// ---- windows ----

WindowRecord* HeadlessBackend::find_window(WindowId id) {
    // Callers must already hold mutex_; every caller in this file does.
    auto found = windows_.find(id);
    return found == windows_.end() ? nullptr : &found->second;
}

Result<WindowId> HeadlessBackend::create_window(const platform::WindowSettings& settings,
                                                platform::WindowCallbacks callbacks) {
    // The failure is checked before an id is drawn, so a failed creation uses up no id.
    if (fail_window_creation)
        return Error(*fail_window_creation);
    WindowId id;
    {
        std::lock_guard lock(mutex_);
        // Windows and trays draw from the same counter, so no window id equals a tray id.
        id = next_id_++;
        WindowRecord window;
        window.settings = settings;
        window.callbacks = std::move(callbacks);
        window.visible = settings.visible;
        // Creation records window.load right away, so loading is marked as started.
        window.loading_started = true;
        windows_.emplace(id, std::move(window));
    }
    record("window.create label=" + settings.label + " url=" + settings.url.href() +
           " title=" + settings.title + " size=" + std::to_string(static_cast<int>(settings.inner_width)) +
           "x" + std::to_string(static_cast<int>(settings.inner_height)) +
           " min=" + std::to_string(static_cast<int>(settings.min_inner_width)) + "x" +
           std::to_string(static_cast<int>(settings.min_inner_height)) +
           " visible=" + on_off(settings.visible) + " user_agent=" + settings.user_agent);
    record("window.load label=" + settings.label + " url=" + settings.url.href());
    return id;
}

// Each generated operation looks up the window, applies the body and reads the label under the
// lock, then records the effect after it. A missing window returns an error and records nothing.
#define ZUVA_WINDOW_OP(name, effect, body)               \
    Status HeadlessBackend::name(WindowId id) {          \
        std::string label;                               \
        {                                                \
            std::lock_guard lock(mutex_);                \
            WindowRecord* window = find_window(id);      \
            if (window == nullptr)                       \
                return Error("the window is gone");      \
            body;                                        \
            label = window->settings.label;              \
        }                                                \
        record(std::string(effect) + " label=" + label); \
        return {};                                       \
    }

ZUVA_WINDOW_OP(show_window, "window.show", window->visible = true)
ZUVA_WINDOW_OP(hide_window, "window.hide", window->visible = false)
ZUVA_WINDOW_OP(unminimize_window, "window.unminimize", window->minimized = false)
ZUVA_WINDOW_OP(focus_window, "window.focus", window->focused = true)
#undef ZUVA_WINDOW_OP

Status HeadlessBackend::run_page_script(WindowId id, const std::string& script) {
    std::string label;
    {
        std::lock_guard lock(mutex_);
        WindowRecord* window = find_window(id);
        if (window == nullptr)
            return Error("the window is gone");
        // Scripts are kept in call order for tests to inspect.
        window->scripts.push_back(script);
        label = window->settings.label;
    }
    record("window.script label=" + label + " script=" + script);
    return {};
}

Result<bool> HeadlessBackend::is_visible(WindowId id) {
    std::lock_guard lock(mutex_);
    WindowRecord* window = find_window(id);
    if (window == nullptr)
        return Error("the window is gone");
    return window->visible;
}

// Records are dropped without calling any callbacks, and nothing is recorded when no windows were
// left.
void HeadlessBackend::destroy_all_windows() {
    {
        std::lock_guard lock(mutex_);
        if (windows_.empty())
            return;
        windows_.clear();
    }
    record("window.destroy-all");
}

// ---- tray ----

Result<TrayId> HeadlessBackend::create_tray(const platform::TraySpec& spec,
                                            platform::TrayCallbacks callbacks) {
    if (fail_tray_creation)
        return Error(*fail_tray_creation);
    TrayId id;
    {
        std::lock_guard lock(mutex_);
        id = next_id_++;
        // A new tray starts with removed set to false.
        trays_.emplace(id, TrayRecord{spec, std::move(callbacks), false});
    }
    record("tray.create id=" + spec.id + " icon=" + std::to_string(spec.icon.width) + "x" +
           std::to_string(spec.icon.height) + " tooltip=" + spec.tooltip + " title=" + spec.title +
           " left_menu=" + on_off(spec.show_menu_on_left_click) + " menu=" + describe_menu(spec.menu));
    return id;
}

Status HeadlessBackend::set_tray_icon(TrayId id, const IconImage& icon) {
    std::string tray_id;
    {
        std::lock_guard lock(mutex_);
        auto found = trays_.find(id);
        if (found == trays_.end() || found->second.removed)
            return Error("the tray icon is gone");
        found->second.spec.icon = icon;
        tray_id = found->second.spec.id;
    }
    // The first red, green and blue of the first opaque pixel tell the tint apart in tests.
    std::string tint;
    // The bound i + 3 < size keeps only whole pixels. For a 2x1 icon {10,20,30,0, 40,50,60,255},
    // the tint is "40,50,60"; with no opaque pixel the tint stays empty.
    for (std::size_t i = 0; i + 3 < icon.rgba.size(); i += 4) {
        if (icon.rgba[i + 3] == 255) {
            tint = std::to_string(icon.rgba[i]) + "," + std::to_string(icon.rgba[i + 1]) + "," +
                   std::to_string(icon.rgba[i + 2]);
            break;
        }
    }
    record("tray.icon id=" + tray_id + " size=" + std::to_string(icon.width) + "x" +
           std::to_string(icon.height) + " tint=" + tint);
    return {};
}

Status HeadlessBackend::set_tray_tooltip(TrayId id, const std::string& tooltip) {
    std::string tray_id;
    {
        std::lock_guard lock(mutex_);
        auto found = trays_.find(id);
        if (found == trays_.end() || found->second.removed)
            return Error("the tray icon is gone");
        found->second.spec.tooltip = tooltip;
        tray_id = found->second.spec.id;
    }
    record("tray.tooltip id=" + tray_id + " text=" + tooltip);
    return {};
}

Status HeadlessBackend::set_tray_menu(TrayId id, const TrayMenu& menu) {
    std::string tray_id;
    {
        std::lock_guard lock(mutex_);
        auto found = trays_.find(id);
        if (found == trays_.end() || found->second.removed)
            return Error("the tray icon is gone");
        found->second.spec.menu = menu;
        tray_id = found->second.spec.id;
    }
    record("tray.menu id=" + tray_id + " menu=" + describe_menu(menu));
    return {};
}

void HeadlessBackend::remove_all_trays() {
    // The delay happens before the lock is taken, so other calls are not held up while removal is
    // slow.
    if (slow_tray_removal.count() > 0)
        std::this_thread::sleep_for(slow_tray_removal);
    bool any = false;
    {
        std::lock_guard lock(mutex_);
        // Trays are only marked removed, so tray() still finds them while the setters and driving
        // calls treat them as gone. An effect is recorded only if at least one tray was still
        // present.
        for (auto& [id, tray] : trays_) {
            any = any || !tray.removed;
            tray.removed = true;
        }
    }
    if (any)
        record("tray.remove-all");
}

// ---- desktop services ----

Status HeadlessBackend::show_notification(const std::string& app_identifier,
                                          const platform::NotificationRequest& request) {
    if (fail_notifications) {
        // A failed notification is still recorded as a line, but not stored with the
        // notifications.
        record("notify-failed title=" + request.title);
        return Error(*fail_notifications);
    }
    {
        std::lock_guard lock(mutex_);
        notifications_.push_back(request);
    }
    // Every notification is recorded with sound=off.
    record("notify app=" + app_identifier + " title=" + request.title + " body=" + request.body +
           " sound=off");
    return {};
}

Status HeadlessBackend::open_with_system_handler(const std::string& url) {
    {
        std::lock_guard lock(mutex_);
        opened_urls_.push_back(url);
    }
    record("open-external url=" + url);
    return {};
}

Status HeadlessBackend::shell_execute(const std::string& file, const std::string& parameters) {
    {
        std::lock_guard lock(mutex_);
        shell_executions_.emplace_back(file, parameters);
    }
    record("shell-execute file=" + file + " parameters=" + parameters);
    return {};
}

Status HeadlessBackend::relaunch_self() {
    record("relaunch");
    return {};
}

Result<std::filesystem::path> HeadlessBackend::program_file() {
    {
        std::lock_guard lock(mutex_);
        // The override is read under the lock; without one, the real program file is resolved.
        if (program_file_override)
            return *program_file_override;
    }
    return updater::own_program_file();
}

Status HeadlessBackend::start_program(const std::filesystem::path& file,
                                      const std::vector<std::string>& argv) {
    std::string joined;
    // Arguments are joined with "|", so {"a","b"} becomes "a|b".
    for (const std::string& arg : argv) joined += (joined.empty() ? "" : "|") + arg;
    // The program really is started; the effect line appends the failure message if starting
    // failed.
    auto started = updater::spawn_program(file, argv);
    record("start-program file=" + file.string() + " argv=" + joined +
           (started ? std::string() : " failed=" + started.error().message));
    return started;
}

Status HeadlessBackend::autostart_enable(const std::string& name) {
    {
        std::lock_guard lock(mutex_);
        autostart_.insert(name);
    }
    record("autostart.enable name=" + name);
    return {};
}

Status HeadlessBackend::autostart_disable(const std::string& name) {
    {
        std::lock_guard lock(mutex_);
        // Removing a name that is not present is an error and records nothing.
        if (autostart_.erase(name) == 0)
            return Error("no start-on-boot entry");
    }
    record("autostart.disable name=" + name);
    return {};
}

Result<bool> HeadlessBackend::autostart_is_enabled(const std::string& name) {
    std::lock_guard lock(mutex_);
    // The query failure is checked on each call, before the stored names are consulted.
    if (fail_autostart_query)
        return Error(*fail_autostart_query);
    return autostart_.count(name) != 0;
}

std::vector<std::string> HeadlessBackend::program_arguments() {
    std::lock_guard lock(mutex_);
    return arguments;
}

Result<platform::JoinHandle> HeadlessBackend::start_thread(std::optional<std::string> name,
                                                           std::optional<std::size_t> stack_size,
                                                           std::function<void()> body) {
    {
        std::lock_guard lock(mutex_);
        if (refuse_threads)
            return Error(*refuse_threads);
    }
    // Unless threads are refused, a real thread is started.
    return platform::spawn_thread(std::move(name), stack_size, std::move(body));
}

void HeadlessBackend::terminate_process(int code) {
    bool first;
    bool main;
    {
        std::lock_guard lock(mutex_);
        // The first call's code wins. If one thread ends with 3 and another later asks for 5, both
        // see 3 and only "exit code=3" is recorded.
        first = !exit_code_.has_value();
        if (first)
            exit_code_ = code;
        else
            code = *exit_code_;  // the loop ended because another thread ended the process
        // Before the loop ever ran, the only thread of the program is the one that called run.
        main = main_thread_ == std::thread::id() || std::this_thread::get_id() == main_thread_;
    }
    if (first)
        record("exit code=" + std::to_string(code));
    // In this mode the main thread throws ProcessExit for the test to catch. Any other thread
    // stops the loop (only the first caller asks for that) and then parks forever, since code
    // after a real exit never runs.
    if (throw_on_exit) {
        if (!main) {
            // Another thread ended "the process": stop the loop, and let this thread go no further,
            // as it would not in a real exit.
            if (first)
                quit(code);
            for (;;) std::this_thread::sleep_for(std::chrono::hours(1));
        }
        throw ProcessExit{code};
    }
    // _exit skips stdio's buffer flushing, so buffered output is flushed by hand first.
    std::fflush(stdout);
    std::fflush(stderr);
    ::_exit(code);
}

// ---- test hooks ----

Status HeadlessBackend::may_set_up_extension(std::string_view name) {
    {
        std::lock_guard lock(mutex_);
        // Only the extension whose name matches the configured value fails; every other one is
        // recorded as set up.
        if (fail_extension_setup && *fail_extension_setup == name)
            return Error("the extension could not be set up");
    }
    record("extension.setup name=" + std::string(name));
    return {};
}

Status HeadlessBackend::may_make_menu_entry(const platform::MenuEntry& entry) {
    std::lock_guard lock(mutex_);
    if (!fail_menu_entry_id)
        return {};
    std::string id;
    // Entries are matched by their id; a separator is matched by the word "separator".
    if (const auto* plain = std::get_if<platform::PlainEntry>(&entry))
        id = plain->id;
    else if (const auto* check = std::get_if<platform::CheckEntry>(&entry))
        id = check->id;
    else
        id = "separator";
    if (id == *fail_menu_entry_id)
        return Error("menu entry `" + id + "` could not be created");
    return {};
}

// ---- driving ----

void HeadlessBackend::choose_menu_entry(const std::string& entry_id) {
    // The handler is taken from the last non-removed tray the loop visits and called outside the
    // lock. Capturing by reference works because run_on_main does not return before the task has
    // finished or been refused.
    run_on_main([&] {
        std::function<void(const std::string&)> handler;
        {
            std::lock_guard lock(mutex_);
            for (auto& [id, tray] : trays_)
                if (!tray.removed)
                    handler = tray.callbacks.on_menu_choice;
        }
        if (handler)
            handler(entry_id);
    });
}

void HeadlessBackend::tray_pointer(const platform::TrayPointerEvent& event) {
    run_on_main([&] {
        std::function<void(const platform::TrayPointerEvent&)> handler;
        {
            std::lock_guard lock(mutex_);
            for (auto& [id, tray] : trays_)
                if (!tray.removed)
                    handler = tray.callbacks.on_pointer;
        }
        if (handler)
            handler(event);
    });
}

void HeadlessBackend::send_window_event(const std::string& label, platform::WindowEventKind kind) {
    run_on_main([&] {
        std::function<void(platform::WindowEvent&)> handler;
        {
            std::lock_guard lock(mutex_);
            for (auto& [id, window] : windows_)
                if (window.settings.label == label)
                    handler = window.callbacks.on_event;
        }
        // The event is built even without a handler, and then nothing receives it.
        platform::WindowEvent event(kind);
        if (handler)
            handler(event);
    });
}

void HeadlessBackend::load_new_document(const std::string& label) {
    // These are two hops to the loop thread, always in this order: navigation start, then new
    // document.
    start_navigation(label);
    commit_document(label);
}

void HeadlessBackend::start_navigation(const std::string& label) {
    run_on_main([&] {
        std::function<void()> handler;
        {
            std::lock_guard lock(mutex_);
            for (auto& [id, window] : windows_)
                if (window.settings.label == label)
                    handler = window.callbacks.on_navigation_start;
        }
        // The line is recorded before the handler runs, so effects the handler causes come after
        // it.
        record("window.navigation-start label=" + label);
        if (handler)
            handler();
    });
}

void HeadlessBackend::commit_document(const std::string& label) {
    run_on_main([&] {
        std::function<void()> handler;
        {
            std::lock_guard lock(mutex_);
            for (auto& [id, window] : windows_)
                if (window.settings.label == label)
                    handler = window.callbacks.on_new_document;
        }
        record("window.new-document label=" + label);
        if (handler)
            handler();
    });
}

bool HeadlessBackend::request_close(const std::string& label) {
    bool closed = false;
    run_on_main([&] {
        std::function<void(platform::WindowEvent&)> handler;
        WindowId target = 0;
        {
            std::lock_guard lock(mutex_);
            for (auto& [id, window] : windows_)
                if (window.settings.label == label) {
                    handler = window.callbacks.on_event;
                    target = id;
                }
        }
        // With no window of that label, nothing is sent or recorded, and the result stays false.
        if (target == 0)
            return;
        platform::WindowEvent event(platform::WindowEventKind::CloseRequested);
        if (handler)
            handler(event);
        // The same handler first gets CloseRequested. Unless it refused the close, the handler
        // then gets Destroyed, the record is erased, and only then does the result become true.
        if (!event.close_refused()) {
            platform::WindowEvent destroyed(platform::WindowEventKind::Destroyed);
            if (handler)
                handler(destroyed);
            {
                std::lock_guard lock(mutex_);
                windows_.erase(target);
            }
            record("window.closed label=" + label);
            closed = true;
        } else {
            record("window.close-refused label=" + label);
        }
    });
    return closed;
}

bool HeadlessBackend::navigate(const std::string& label, const std::string& url) {
    bool decision = true;
    bool left_to_engine = false;
    run_on_main([&] {
        platform::NavigationHandler handler;
        {
            std::lock_guard lock(mutex_);
            for (auto& [id, window] : windows_)
                if (window.settings.label == label)
                    handler = window.callbacks.navigation;
        }
        // With no window or no handler, the navigation is reported as allowed without asking
        // anyone.
        if (!handler)
            return;
        auto parsed = url::parse_url(url);
        if (!parsed) {
            decision = false;  // as the gtk backend: an unparsable target does not start
            return;
        }
        // Targets the engine keeps for itself are recorded as "engine", while the returned
        // decision stays true.
        if (platform::engine_keeps_navigation(*parsed)) {
            left_to_engine = true;
            return;
        }
        decision = handler(*parsed);
    });
    const char* outcome = decision ? "allow" : "refuse";
    if (left_to_engine)
        outcome = "engine";
    // A line is recorded in every case, including when no window has the label.
    record("navigation label=" + label + " url=" + url + " decision=" + outcome);
    return decision;
}

Result<std::string> HeadlessBackend::page_call(const std::string& label, bool local,
                                               const std::string& page_url, const std::string& command,
                                               const std::string& json_args, bool raw) {
    // The reply may come later from any thread, and possibly more than once. The shared promise
    // and once_flag keep only the first answer and stay alive as long as the reply function does.
    auto answer = std::make_shared<std::promise<Result<std::string>>>();
    auto future = answer->get_future();
    auto answered = std::make_shared<std::once_flag>();
    run_on_main([&] {
        std::function<void(platform::PageCall)> handler;
        {
            std::lock_guard lock(mutex_);
            for (auto& [id, window] : windows_)
                if (window.settings.label == label)
                    handler = window.callbacks.on_page_call;
        }
        platform::PageCall call;
        call.origin.local = local;
        call.origin.page_url = page_url;
        call.window_label = label;
        // The view label is set to the window label, since each window here holds a single view.
        call.webview_label = label;
        call.command = command;
        if (raw) {
            call.is_raw = true;
            call.raw_body = json_args;
        } else {
            call.json_args = json_args;
        }
        call.reply = [answer, answered](Result<std::string> result) {
            std::call_once(*answered, [&] { answer->set_value(std::move(result)); });
        };
        if (handler)
            handler(std::move(call));
        else
            std::call_once(*answered, [&] { answer->set_value(Error("no such window")); });
    });
    // A reply that never arrives becomes an error after 10 seconds instead of blocking the caller
    // forever.
    if (future.wait_for(std::chrono::seconds(10)) != std::future_status::ready)
        return Error("the call was not answered");
    return future.get();
}

// ---- reading ----

std::vector<std::string> HeadlessBackend::effects() const {
    std::lock_guard lock(mutex_);
    return effects_;
}

// A copy is returned so the caller can read it without the lock; with duplicate labels, the first
// match wins.
std::optional<WindowRecord> HeadlessBackend::window(const std::string& label) const {
    std::lock_guard lock(mutex_);
    for (const auto& [id, window] : windows_)
        if (window.settings.label == label)
            return window;
    return std::nullopt;
}

std::optional<TrayRecord> HeadlessBackend::tray(const std::string& tray_id) const {
    std::lock_guard lock(mutex_);
    for (const auto& [id, tray] : trays_)
        if (tray.spec.id == tray_id)
            return tray;
    return std::nullopt;
}

std::vector<platform::NotificationRequest> HeadlessBackend::notifications() const {
    std::lock_guard lock(mutex_);
    return notifications_;
}

std::vector<std::string> HeadlessBackend::opened_urls() const {
    std::lock_guard lock(mutex_);
    return opened_urls_;
}

std::vector<std::pair<std::string, std::string>> HeadlessBackend::shell_executions() const {
    std::lock_guard lock(mutex_);
    return shell_executions_;
}

bool HeadlessBackend::autostart_enabled() const {
    std::lock_guard lock(mutex_);
    // This is true when any name at all is enabled.
    return !autostart_.empty();
}

std::uint64_t HeadlessBackend::tasks_run() const {
    std::lock_guard lock(mutex_);
    return tasks_run_;
}

std::optional<int> HeadlessBackend::exit_code() const {
    std::lock_guard lock(mutex_);
    return exit_code_;
}

bool HeadlessBackend::wait_for(const std::function<bool(const std::vector<std::string>&)>& predicate,
                               std::chrono::milliseconds timeout) const {
    std::unique_lock lock(mutex_);
    // The predicate runs under the lock on each notify from record, wake or quit, and on spurious
    // wake-ups. The call returns false if the timeout passes first.
    return changed_.wait_for(lock, timeout, [&] { return predicate(effects_); });
}

}  // namespace zuva::headless
