// Our minisign verification of a 100 MiB download beside the minisign tool's own `minisign -V` on
// the same file, key and signature, in the same run. Both signature kinds: prehashed (the tool's
// default) and legacy.
//
// BM_Ours: the bytes already in memory, as the updater has them after the download.
// BM_OursFromDisk: the file mapped into memory first, as the tool has to get at it too.
// BM_MinisignTool: the tool started and waited for; its peak RSS is reported too.
// BM_OursVerifyAndWrite: verify + write of a Linux update from the same file, started and waited for
// as the tool is (bench_updater_install_file).
// BM_CopyTool: `dd ... conv=fsync` of the same file, timed the same way: the write alone.

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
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

// Starts `args` and waits for it, once per iteration; its peak RSS goes into the counters.
void time_process(benchmark::State& state, std::vector<std::string> args) {
    std::vector<char*> argv;
    for (std::string& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    long peak_kib = 0;
    for (auto _ : state) {
        pid_t pid = 0;
        if (::posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) {
            state.SkipWithError(("cannot start " + args[0]).c_str());
            break;
        }
        int status = 0;
        rusage usage{};
        ::wait4(pid, &status, 0, &usage);
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            state.SkipWithError((args[0] + " failed").c_str());
            break;
        }
        peak_kib = std::max(peak_kib, usage.ru_maxrss);
    }
    state.counters["peak_rss_MiB"] = static_cast<double>(peak_kib) / 1024.0;
}

void BM_MinisignTool(benchmark::State& state) {
    const bool legacy = state.range(0) != 0;
    time_process(state, {"minisign", "-V", "-q", "-p", files().pubkey_file().string(), "-x",
                         files().signature_file(legacy).string(), "-m", files().file().string()});
    state.SetLabel(legacy ? "legacy" : "prehashed");
}

// Verify + write of the Linux update from the same file, as a process of its own timed as the tool
// is: streamed into a new file beside a program, synced, verified, checked, renamed over it.
void BM_OursVerifyAndWrite(benchmark::State& state) {
    const bool legacy = state.range(0) != 0;
    const std::filesystem::path folder = files().folder();
    const std::filesystem::path key = folder / "key.base64";
    const std::filesystem::path signature = folder / (legacy ? "legacy.base64" : "prehashed.base64");
    const std::filesystem::path program = folder / "zuva-desktop";
    std::ofstream(key, std::ios::binary | std::ios::trunc) << files().pubkey_base64();
    std::ofstream(signature, std::ios::binary | std::ios::trunc) << files().signature_base64(legacy);
    std::ofstream(program, std::ios::binary | std::ios::trunc) << "the old program";
    time_process(state, {ZUVA_INSTALL_FILE_PROGRAM, files().file().string(), key.string(), signature.string(),
                         program.string()});
    state.SetLabel(legacy ? "legacy" : "prehashed");
}

// The write alone, by the system's tools: the same file copied in 64 KiB blocks and synced, as ours
// writes it. With minisign -V it makes the tools' time for the same work.
void BM_CopyTool(benchmark::State& state) {
    const std::filesystem::path copy = files().folder() / "copy.bin";
    time_process(state, {"dd", "if=" + files().file().string(), "of=" + copy.string(), "bs=64k", "conv=fsync",
                         "status=none"});
}

BENCHMARK(BM_Ours)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);
BENCHMARK(BM_OursFromDisk)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);
BENCHMARK(BM_MinisignTool)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);
BENCHMARK(BM_CopyTool)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);
BENCHMARK(BM_OursVerifyAndWrite)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);

}  // namespace

BENCHMARK_MAIN();
