// The status poll at its real cadence beside a small libcurl probe process that makes the identical
// request at the same moments (poll_probe.c): CPU time per unchanged poll and voluntary context
// switches (wake-ups) per poll of the poll thread, and of the probe's one thread. Both are read the
// same way, from the thread's scheduler figures in /proc (schedstat: nanoseconds on the CPU;
// status: voluntary_ctxt_switches), between a moment after the first attempt (the handshake) and
// one after the last, both in the middle of a sleep. Also the main thread's tasks for unchanged
// polls (the goal is none). Runs against the stand-in on the build's status origin.
//
//     bench_poll [POLLS [INTERVAL_MS]]   (default 20 polls, 3000 ms apart; run inside a private
//                                         network namespace. A short interval serves instruction
//                                         counts under callgrind, not the cadence figures.)

#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "context/configuration.hpp"
#include "context/hosts.hpp"
#include "lib/tray/status_poll.hpp"
#include "platform/backend/headless/headless_backend.hpp"
#include "platform/core/builder.hpp"
#include "platform/core/tasks.hpp"
#include "platform/core/trust.hpp"
#include "support/standin.hpp"

extern char** environ;

namespace {

using namespace std::chrono_literals;

struct ThreadFigures {
    double cpu_ns = 0;
    double voluntary = 0;
};

ThreadFigures read_thread(long pid, long tid) {
    ThreadFigures figures;
    const std::string base = "/proc/" + std::to_string(pid) + "/task/" + std::to_string(tid);
    std::ifstream schedstat(base + "/schedstat");
    schedstat >> figures.cpu_ns;
    std::ifstream status(base + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("voluntary_ctxt_switches:", 0) == 0)
            figures.voluntary = std::stod(line.substr(line.find(':') + 1));
    return figures;
}

void row(const char* label, double ours, double peer, double goal) {
    const double ratio = peer > 0 ? ours / peer : 0.0 / 0.0;
    const bool met = ratio == ratio && ratio <= goal;
    std::printf("  %-46s %12.2f %12.2f %7.2f  %s (goal <= %g)\n", label, ours, peer, ratio,
                met ? "met" : "not met", goal);
}

}  // namespace

int main(int argc, char** argv) {
    const long polls = argc > 1 ? std::atol(argv[1]) : 20;
    if (polls < 2) {
        std::fprintf(stderr, "usage: bench_poll [POLLS >= 2]\n");
        return 2;
    }
    const std::chrono::milliseconds kInterval(argc > 2 ? std::atol(argv[2]) : 3000);
    zuva::test::Standin standin(zuva::test::StandinOptions{ZUVA_STANDIN_CERT_DIR, {}, {}, ZUVA_STANDIN_PORT});
    standin.set_tray_state("green");
    static auto* backend = new zuva::headless::HeadlessBackend;  // outlives the loop thread
    auto parts = backend->backend();
    auto context = zuva::context::build_app_context(zuva::context::prepare_asset_table());
    auto app = zuva::platform::build_application(zuva::platform::default_builder(),
                                                 std::move(context).value(), parts);
    std::thread loop([&] { backend->run([] {}); });
    backend->wait_for([](const std::vector<std::string>& lines) { return !lines.empty(); });

    // The probe first, so that its attempts and ours fall at the same moments.
    const std::string url =
        std::string(zuva::context::kStatusOrigin) + "/api/desktop/tray?token=0123456789abcdef";
    const std::string probe = ZUVA_POLL_PROBE;
    const std::string ca_file(zuva::platform::kExtraCaFile);
    const std::string attempts = std::to_string(polls + 1);
    const std::string interval = std::to_string(std::chrono::milliseconds(kInterval).count());
    std::vector<char*> probe_argv = {const_cast<char*>(probe.c_str()),    const_cast<char*>(url.c_str()),
                                     const_cast<char*>(ca_file.c_str()),  const_cast<char*>(attempts.c_str()),
                                     const_cast<char*>(interval.c_str()), nullptr};
    pid_t probe_pid = 0;
    if (::posix_spawn(&probe_pid, probe.c_str(), nullptr, nullptr, probe_argv.data(), environ) != 0) {
        std::fprintf(stderr, "cannot start %s\n", probe.c_str());
        return 1;
    }
    std::atomic<long> poll_tid{0};
    const auto tasks_before = backend->tasks_run();
    std::thread poller([&] {
        poll_tid = ::syscall(SYS_gettid);
        zuva::poll_tray_status(*app, "0123456789abcdef", {kInterval, polls + 1});
    });

    // Half a cadence after the first attempt, and again after `polls` more.
    const auto start = std::chrono::steady_clock::now();
    std::this_thread::sleep_until(start + kInterval / 2);
    const ThreadFigures ours_first = read_thread(::getpid(), poll_tid);
    const ThreadFigures probe_first = read_thread(probe_pid, probe_pid);
    std::this_thread::sleep_until(start + kInterval / 2 + kInterval * polls);
    const ThreadFigures ours_last = read_thread(::getpid(), poll_tid);
    const ThreadFigures probe_last = read_thread(probe_pid, probe_pid);

    poller.join();
    int probe_status = 0;
    ::waitpid(probe_pid, &probe_status, 0);
    backend->run_on_main([] {});
    const auto tasks = backend->tasks_run() - tasks_before - 1;  // less the barrier itself
    const long requests = static_cast<long>(standin.requests().size());
    const long handshakes = standin.stats().handshakes;
    backend->quit(0);
    loop.join();

    const double n = static_cast<double>(polls);
    std::printf(
        "Status poll at its real cadence (%ld unchanged polls %lld ms apart), beside a libcurl probe "
        "process\n",
        polls, static_cast<long long>(kInterval.count()));
    std::printf("  %-46s %12s %12s %7s  %s\n", "", "ours", "probe", "ratio", "verdict");
    row("CPU per unchanged poll (us)", (ours_last.cpu_ns - ours_first.cpu_ns) / n / 1e3,
        (probe_last.cpu_ns - probe_first.cpu_ns) / n / 1e3, 1.5);
    // The request itself costs the probe its wake-ups too (the sleep's end, the answer's arrival);
    // a tenth over it allows for TLS records that arrive apart, and catches any timer of ours.
    row("voluntary switches per poll", (ours_last.voluntary - ours_first.voluntary) / n,
        (probe_last.voluntary - probe_first.voluntary) / n, 1.1);
    // The first attempt sees a change (its last state starts empty): one task for it, none after.
    std::printf("  main-thread tasks for unchanged polls: %llu (goal 0: %s)\n",
                static_cast<unsigned long long>(tasks > 0 ? tasks - 1 : 0), tasks <= 1 ? "met" : "not met");
    std::printf(
        "  requests %ld, TLS handshakes %ld (one per side: the connections are kept)%s\n", requests,
        handshakes,
        WIFEXITED(probe_status) && WEXITSTATUS(probe_status) == 0 ? "" : "; the probe missed answers");
    return 0;
}
