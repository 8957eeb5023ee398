// Time per permission check with the real grants: a granted remote call and refused ones. The page's
// URL is parsed once, outside the loop, as the bridge does when it builds the caller; the check
// itself compiles nothing, which the "patterns_compiled" counter confirms by comparing the kept
// grant's pattern with the stored one.

#include <benchmark/benchmark.h>

#include <cstdlib>

#include "context/tables/permission_tables.hpp"
#include "platform/acl/check.hpp"

namespace {

using zuva::acl::CallerContext;
using zuva::acl::PermissionAuthority;

const PermissionAuthority& authority() {
    static const PermissionAuthority built = [] {
        auto result = zuva::context::build_permission_authority(zuva::context::build_manifest_table(),
                                                                "app.zuva.example", "korvane.example");
        if (!result)
            std::abort();
        return std::move(result).value();
    }();
    return built;
}

void run_check(benchmark::State& state, const CallerContext& caller, std::string_view command, bool granted) {
    const PermissionAuthority& table = authority();
    double compiled = 0;
    for (auto _ : state) {
        auto result = zuva::acl::check_command_access(table, caller, command);
        if (result.ok() != granted)
            state.SkipWithError("unexpected outcome");
        benchmark::DoNotOptimize(result);
    }
    if (granted) {
        auto result = zuva::acl::check_command_access(table, caller, command);
        const auto& stored = table.allowed.find(command)->second;
        for (const auto& kept : *result) {
            bool shared = false;
            for (const auto& grant : stored) shared |= grant.origin.pattern() == kept.origin.pattern();
            compiled += shared ? 0 : 1;
        }
    }
    state.counters["patterns_compiled"] = compiled;
}

void BM_CheckGrantedRemote(benchmark::State& state) {
    const CallerContext caller =
        CallerContext::remote_page("https://app.zuva.example/games/42?tab=open", "main", "main");
    run_check(state, caller, "plugin:window|is_visible", true);
}

void BM_CheckRefusedRemote(benchmark::State& state) {
    const CallerContext caller =
        CallerContext::remote_page("https://app.zuva.example/games/42?tab=open", "main", "main");
    run_check(state, caller, "plugin:window|show", false);
}

void BM_CheckRefusedOwnCommandRemote(benchmark::State& state) {
    const CallerContext caller = CallerContext::remote_page("https://app.zuva.example/", "main", "main");
    run_check(state, caller, "set_tray_state", false);
}

void BM_CheckRefusedWrongOrigin(benchmark::State& state) {
    const CallerContext caller = CallerContext::remote_page("http://app.zuva.example/", "main", "main");
    run_check(state, caller, "plugin:window|is_visible", false);
}

// What the bridge pays once per call to describe a remote caller: one URL parse.
void BM_RemoteCallerFromUrl(benchmark::State& state) {
    for (auto _ : state) {
        CallerContext caller =
            CallerContext::remote_page("https://app.zuva.example/games/42?tab=open", "main", "main");
        benchmark::DoNotOptimize(caller);
    }
}

BENCHMARK(BM_CheckGrantedRemote);
BENCHMARK(BM_CheckRefusedRemote);
BENCHMARK(BM_CheckRefusedOwnCommandRemote);
BENCHMARK(BM_CheckRefusedWrongOrigin);
BENCHMARK(BM_RemoteCallerFromUrl);

}  // namespace

BENCHMARK_MAIN();
