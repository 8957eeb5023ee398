// Peak memory of a Linux update of 100 MiB: the download over HTTPS from the stand-in, streamed
// into the new program file while it is hashed, the verification, the kind check and the rename
// over the old program; the new program's start is only recorded. One case per process (run it with
// --benchmark_filter), so that the process's peak RSS belongs to that case alone.
//
// Arg 0: a prehashed signature (the digest is made while the bytes stream by); Arg 1: a legacy one
// (the written file is read back once, mapped, to check the signature over the bytes).
//
// Counters: baseline_MiB (peak RSS before), peak_MiB (after), added_MiB (the difference), file_MiB
// and added_per_file (added_MiB over the file's size; the goal is well under 1).

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "bench_files.hpp"
#include "platform/updater/updater.hpp"
#include "support/standin.hpp"

namespace {

double peak_rss_mib() {
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

struct NoStart : zuva::updater::InstallerHost {
    void before_exit() override {}
    zuva::Status shell_execute(const std::string&, const std::string&) override { return {}; }
    void release_instance() override {}
    void reclaim_instance() override {}
    zuva::Status start_program(const std::filesystem::path&, const std::vector<std::string>&) override {
        return {};
    }
};

void BM_LinuxUpdatePeakMemory(benchmark::State& state) {
    const bool legacy = state.range(0) != 0;
    zuva::bench::SignedDownload files;
    zuva::test::Standin standin;
    zuva::test::StandinRoute route;
    route.body = zuva::bench::download_block();
    route.repeat = zuva::bench::kBlocks;  // the server sends the file without our process holding it
    standin.set_route("/downloads/zuva-desktop", route);
    route = {};

    const std::filesystem::path program = files.folder() / "zuva-desktop";
    zuva::updater::UpdaterConfig config;
    config.pubkey = files.pubkey_base64();
    config.current_version = zuva::semver::parse_version("0.2.1").value();
    config.app_name = "ZUVA";
    config.ca_file = standin.ca_file();
    config.target = {zuva::updater::TargetSystem::Linux, zuva::updater::kBuildTarget.architecture};
    config.program_file = program;
    const zuva::updater::Updater updater(config);
    const zuva::updater::UpdateInfo release{"0.3.0",
                                            standin.url("/downloads/zuva-desktop", "korvane.localhost"),
                                            files.signature_base64(legacy), std::nullopt, std::nullopt};

    const double file_mib =
        static_cast<double>(zuva::bench::kBlocks * zuva::bench::kBlockBytes) / (1024.0 * 1024.0);
    const double baseline = peak_rss_mib();
    for (auto _ : state) {
        state.PauseTiming();
        std::ofstream(program, std::ios::binary | std::ios::trunc) << "the old program";
        state.ResumeTiming();
        NoStart host;
        const zuva::Status installed = updater.download_and_install(release, nullptr, nullptr, host);
        if (!installed.ok()) {
            state.SkipWithError(installed.error().message.c_str());
            break;
        }
    }
    const double peak = peak_rss_mib();
    state.counters["baseline_MiB"] = baseline;
    state.counters["peak_MiB"] = peak;
    state.counters["added_MiB"] = peak - baseline;
    state.counters["file_MiB"] = file_mib;
    state.counters["added_per_file"] = (peak - baseline) / file_mib;
    state.SetLabel(legacy ? "legacy" : "prehashed");
}

BENCHMARK(BM_LinuxUpdatePeakMemory)
    ->Arg(0)
    ->Arg(1)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
