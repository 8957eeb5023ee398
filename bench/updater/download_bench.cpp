// Peak memory of the updater's download path for a 100 MiB installer: download over HTTPS from the
// stand-in, verification, writing the installer; the shell execution is only recorded. One
// iteration in a fresh process, so that the process's peak RSS belongs to this path alone.
//
// Counters: baseline_MiB (peak RSS before), peak_MiB (after), added_MiB (the difference) and
// added_per_file (added_MiB over the file's size; the whole file is held in memory once, so the
// floor is 1.0).

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <filesystem>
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
    std::string file;
    void before_exit() override {}
    void shell_execute(const std::string& f, const std::string&) override { file = f; }
};

void BM_DownloadPathPeakMemory(benchmark::State& state) {
    zuva::bench::SignedDownload files;
    zuva::test::Standin standin;
    zuva::test::StandinRoute route;
    route.body = zuva::bench::download_block();
    route.repeat = zuva::bench::kBlocks;  // the server sends the file without our process holding it
    standin.set_route("/downloads/setup.exe", route);
    route = {};

    zuva::updater::UpdaterConfig config;
    config.pubkey = files.pubkey_base64();
    config.current_version = zuva::semver::parse_version("0.2.1").value();
    config.app_name = "ZUVA";
    config.ca_file = standin.ca_file();
    const zuva::updater::Updater updater(config);
    const zuva::updater::UpdateInfo release{"0.3.0", standin.url("/downloads/setup.exe", "korvane.localhost"),
                                            files.signature_base64(false), std::nullopt, std::nullopt};

    const double file_mib =
        static_cast<double>(zuva::bench::kBlocks * zuva::bench::kBlockBytes) / (1024.0 * 1024.0);
    const double baseline = peak_rss_mib();
    for (auto _ : state) {
        NoStart host;
        const zuva::Status installed = updater.download_and_install(release, nullptr, nullptr, host);
        if (!installed.ok()) {
            state.SkipWithError(installed.error().message.c_str());
            break;
        }
        state.PauseTiming();
        std::error_code ec;
        std::filesystem::remove_all(std::filesystem::path(host.file).parent_path(), ec);
        state.ResumeTiming();
    }
    const double peak = peak_rss_mib();
    state.counters["baseline_MiB"] = baseline;
    state.counters["peak_MiB"] = peak;
    state.counters["added_MiB"] = peak - baseline;
    state.counters["added_per_file"] = (peak - baseline) / file_mib;
}

BENCHMARK(BM_DownloadPathPeakMemory)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
