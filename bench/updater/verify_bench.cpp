// Our minisign verification of a 100 MiB download beside the minisign tool's own `minisign -V` on
// the same file, key and signature, in the same run. Both signature kinds: prehashed (the tool's
// default) and legacy.
//
// BM_Ours: the bytes already in memory, as the updater has them after the download.
// BM_OursFromDisk: the file mapped into memory first, as the tool has to get at it too.
// BM_MinisignTool: the tool started and waited for; its peak RSS is reported too.

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench_files.hpp"
#include "platform/updater/minisign.hpp"

extern char** environ;

namespace {

using zuva::bench::SignedDownload;

SignedDownload& files() {
    static SignedDownload download;  // made once, on first use, for this run
    return download;
}

void BM_Ours(benchmark::State& state) {
    const bool legacy = state.range(0) != 0;
    const std::string data = zuva::bench::read_whole(files().file());
    const std::string key = files().pubkey_base64();
    const std::string signature = files().signature_base64(legacy);
    for (auto _ : state) {
        const zuva::Status verified = zuva::updater::verify_minisign(data, key, signature);
        if (!verified.ok())
            state.SkipWithError(verified.error().message.c_str());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(data.size()));
    state.SetLabel(legacy ? "legacy" : "prehashed");
}

void BM_OursFromDisk(benchmark::State& state) {
    const bool legacy = state.range(0) != 0;
    const std::string key = files().pubkey_base64();
    const std::string signature = files().signature_base64(legacy);
    for (auto _ : state) {
        const int fd = ::open(files().file().c_str(), O_RDONLY | O_CLOEXEC);
        const auto size = static_cast<std::size_t>(::lseek(fd, 0, SEEK_END));
        void* mapped = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
        ::close(fd);
        if (mapped == MAP_FAILED) {
            state.SkipWithError("cannot map the file");
            break;
        }
        const zuva::Status verified = zuva::updater::verify_minisign(
            std::string_view(static_cast<const char*>(mapped), size), key, signature);
        ::munmap(mapped, size);
        if (!verified.ok())
            state.SkipWithError(verified.error().message.c_str());
    }
    state.SetLabel(legacy ? "legacy" : "prehashed");
}

void BM_MinisignTool(benchmark::State& state) {
    const bool legacy = state.range(0) != 0;
    std::vector<std::string> args = {"minisign",
                                     "-V",
                                     "-q",
                                     "-p",
                                     files().pubkey_file().string(),
                                     "-x",
                                     files().signature_file(legacy).string(),
                                     "-m",
                                     files().file().string()};
    std::vector<char*> argv;
    for (std::string& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    long peak_kib = 0;
    for (auto _ : state) {
        pid_t pid = 0;
        if (::posix_spawnp(&pid, "minisign", nullptr, nullptr, argv.data(), environ) != 0) {
            state.SkipWithError("cannot start minisign");
            break;
        }
        int status = 0;
        rusage usage{};
        ::wait4(pid, &status, 0, &usage);
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            state.SkipWithError("minisign -V refused the signature");
            break;
        }
        peak_kib = std::max(peak_kib, usage.ru_maxrss);
    }
    state.counters["peak_rss_MiB"] = static_cast<double>(peak_kib) / 1024.0;
    state.SetLabel(legacy ? "legacy" : "prehashed");
}

BENCHMARK(BM_Ours)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);
BENCHMARK(BM_OursFromDisk)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);
BENCHMARK(BM_MinisignTool)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);

}  // namespace

BENCHMARK_MAIN();
