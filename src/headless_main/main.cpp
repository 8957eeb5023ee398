// The headless program: the real wiring on the in-memory backend. Effects go to standard output as
// lines; events come in as lines on standard input (see platform/backend/headless/control.hpp).
// Failure injections, for process tests only, come from ZUVA_HEADLESS_* environment variables.

#include <chrono>
#include <cstdlib>
#include <iostream>
#include <mutex>
#include <string>
#include <thread>

#include "lib/run.hpp"
#include "platform/backend/headless/control.hpp"
#include "platform/backend/headless/headless_backend.hpp"

namespace {

std::optional<std::string> env(const char* name) {
    if (const char* value = std::getenv(name))
        return std::string(value);
    return std::nullopt;
}

}  // namespace

int main(int argc, char** argv) {
    static zuva::headless::HeadlessBackend backend;
    static std::mutex out_mutex;
    backend.arguments.assign(argv, argv + argc);
    backend.effect_sink = [](const std::string& line) {
        std::lock_guard lock(out_mutex);
        std::cout << line << '\n' << std::flush;
    };
    backend.fail_window_creation = env("ZUVA_HEADLESS_FAIL_WINDOW");
    backend.fail_tray_creation = env("ZUVA_HEADLESS_FAIL_TRAY");
    backend.fail_menu_entry_id = env("ZUVA_HEADLESS_FAIL_MENU_ENTRY");
    backend.fail_extension_setup = env("ZUVA_HEADLESS_FAIL_EXTENSION");
    backend.refuse_threads = env("ZUVA_HEADLESS_REFUSE_THREADS");
    backend.fail_autostart_query = env("ZUVA_HEADLESS_FAIL_AUTOSTART_QUERY");
    if (auto slow = env("ZUVA_HEADLESS_SLOW_TRAY_REMOVAL_MS"))
        backend.slow_tray_removal = std::chrono::milliseconds(std::atol(slow->c_str()));

    zuva::RunSeams seams;
    seams.version_text = env("ZUVA_HEADLESS_VERSION_TEXT");
    seams.updater_pubkey = env("ZUVA_HEADLESS_UPDATER_PUBKEY");

    std::thread control([] {
        std::string line;
        while (std::getline(std::cin, line)) {
            std::string answer = zuva::headless::run_control_line(backend, line);
            if (!answer.empty()) {
                std::lock_guard lock(out_mutex);
                std::cout << answer << '\n' << std::flush;
            }
        }
    });
    control.detach();

    auto parts = backend.backend();
    zuva::run(parts, seams);
}
