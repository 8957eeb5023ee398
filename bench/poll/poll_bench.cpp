// CPU time per status-poll attempt with an unchanged state over a kept connection, and the main
// thread's wake-ups per unchanged attempt (the goal is none). Runs against the stand-in on the
// build's status origin, with the sleep between attempts shortened.

#include <benchmark/benchmark.h>

#include <thread>

#include "context/configuration.hpp"
#include "lib/tray/status_poll.hpp"
#include "platform/backend/headless/headless_backend.hpp"
#include "platform/core/app.hpp"
#include "support/standin.hpp"

namespace {

void BM_UnchangedPollAttempt(benchmark::State& state) {
    zuva::test::Standin standin(zuva::test::StandinOptions{ZUVA_STANDIN_CERT_DIR, {}, {}, ZUVA_STANDIN_PORT});
    standin.set_tray_state("green");
    static auto* backend = new zuva::headless::HeadlessBackend;  // outlives the loop thread
    auto parts = backend->backend();
    auto context = zuva::context::build_app_context(zuva::context::prepare_asset_table());
    auto app = zuva::platform::build_application(zuva::platform::default_builder(),
                                                 std::move(context).value(), parts);
    std::thread loop([&] { backend->run([] {}); });
    backend->wait_for([](const std::vector<std::string>& lines) { return !lines.empty(); });

    const auto wakeups_before = backend->tasks_run();
    long attempts = 0;
    for (auto _ : state) {
        zuva::poll_tray_status(*app, "0123456789abcdef", {std::chrono::milliseconds(0), 200});
        attempts += 200;
    }
    backend->run_on_main([] {});
    const auto wakeups = backend->tasks_run() - wakeups_before - 1;  // less the barrier itself
    state.counters["attempts"] = static_cast<double>(attempts);
    // Each run's first attempt sees a change (its own last state starts empty): one post each.
    const double unchanged = static_cast<double>(attempts - static_cast<long>(state.iterations()));
    state.counters["wakeups_per_unchanged_poll"] =
        (static_cast<double>(wakeups) - static_cast<double>(state.iterations())) / unchanged;
    state.counters["handshakes"] = standin.stats().handshakes;
    state.SetItemsProcessed(attempts);
    backend->quit(0);
    loop.join();
}
BENCHMARK(BM_UnchangedPollAttempt)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
