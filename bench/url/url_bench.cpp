// Nanoseconds per URL for our parser over the web-platform-tests inputs (all of them, and apart the
// inputs that parse and those that fail, since a failure costs another path entirely) and realistic
// URLs, and the cost of one 1 MB URL beside 1,000 URLs of 1 KB (equal when cost is linear in length).
//
//   bench_url [--write-inputs=FILE] [Google Benchmark flags]
//
// --write-inputs writes the exact input lists for bench/url/node_url_bench.mjs (run_bench does both).

#include <benchmark/benchmark.h>

#include <cstring>
#include <fstream>
#include <string>

#include <nlohmann/json.hpp>

#include "platform/url/url.hpp"
#include "url_inputs.hpp"

namespace zuva::url::bench {
namespace {

const std::vector<Input>& wpt() {
    static const std::vector<Input> inputs = wpt_inputs(ZUVA_SOURCE_DIR);
    return inputs;
}

// Whether the input (with its base, when it has one) parses.
bool parses(const Input& input) {
    if (!input.base)
        return parse_url(input.url).ok();
    auto base = parse_url(*input.base);
    return base.ok() && parse_url(input.url, &base.value()).ok();
}

// The WPT inputs that parse (`parsing` true) or that fail.
const std::vector<Input>& wpt_split(bool parsing) {
    static const auto split = [] {
        std::pair<std::vector<Input>, std::vector<Input>> lists;
        for (const auto& input : wpt()) (parses(input) ? lists.first : lists.second).push_back(input);
        return lists;
    }();
    return parsing ? split.first : split.second;
}

const std::vector<Input>& realistic() {
    static const std::vector<Input> inputs = realistic_inputs(3000);
    return inputs;
}

// Parses each input; a base given as text is parsed too, as the URL class does with a text base.
void parse_all(benchmark::State& state, const std::vector<Input>& inputs) {
    for (auto _ : state) {
        for (const auto& input : inputs) {
            if (input.base) {
                auto base = parse_url(*input.base);
                if (base.ok()) {
                    auto url = parse_url(input.url, &base.value());
                    benchmark::DoNotOptimize(url);
                }
            } else {
                auto url = parse_url(input.url);
                benchmark::DoNotOptimize(url);
            }
        }
    }
    state.counters["urls"] = static_cast<double>(inputs.size());
    state.counters["ns_per_url"] =
        benchmark::Counter(static_cast<double>(inputs.size()) * 1e-9,
                           benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(inputs.size()));
}

void BM_ParseWptInputs(benchmark::State& state) {
    parse_all(state, wpt());
}
void BM_ParseWptInputsThatParse(benchmark::State& state) {
    parse_all(state, wpt_split(true));
}
void BM_ParseWptInputsThatFail(benchmark::State& state) {
    parse_all(state, wpt_split(false));
}
void BM_ParseRealisticUrls(benchmark::State& state) {
    parse_all(state, realistic());
}

void BM_OneUrlOf1MB(benchmark::State& state) {
    const std::string url = long_url(1 << 20);
    for (auto _ : state) {
        auto parsed = parse_url(url);
        benchmark::DoNotOptimize(parsed);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(url.size()));
}

void BM_ThousandUrlsOf1KB(benchmark::State& state) {
    std::vector<std::string> urls;
    for (int i = 0; i < 1000; ++i) urls.push_back(long_url(1 << 10));
    std::size_t bytes = 0;
    for (const auto& u : urls) bytes += u.size();
    for (auto _ : state) {
        for (const auto& u : urls) {
            auto parsed = parse_url(u);
            benchmark::DoNotOptimize(parsed);
        }
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(bytes));
}

// Each repetition runs at least half a second, as each of the Node script's runs does; run_bench
// compares the fastest repetition with Node's fastest run.
BENCHMARK(BM_ParseWptInputs)->MinTime(0.5);
BENCHMARK(BM_ParseWptInputsThatParse)->MinTime(0.5);
BENCHMARK(BM_ParseWptInputsThatFail)->MinTime(0.5);
BENCHMARK(BM_ParseRealisticUrls)->MinTime(0.5);
BENCHMARK(BM_OneUrlOf1MB)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ThousandUrlsOf1KB)->Unit(benchmark::kMicrosecond);

}  // namespace

// Adds the WPT inputs that parse and those that fail to the inputs file, as "wpt_parse" and
// "wpt_fail", so that Node times the very same two lists.
void add_split_lists(const std::string& path) {
    nlohmann::json document = nlohmann::json::parse(std::ifstream(path, std::ios::binary));
    auto to_json = [](const std::vector<Input>& inputs) {
        nlohmann::json list = nlohmann::json::array();
        for (const auto& input : inputs)
            list.push_back({input.url, input.base ? nlohmann::json(*input.base) : nlohmann::json(nullptr)});
        return list;
    };
    document["wpt_parse"] = to_json(wpt_split(true));
    document["wpt_fail"] = to_json(wpt_split(false));
    std::ofstream(path, std::ios::binary) << document.dump();
}

}  // namespace zuva::url::bench

int main(int argc, char** argv) {
    constexpr const char kWrite[] = "--write-inputs=";
    std::vector<char*> rest;
    for (int i = 0; i < argc; ++i) {
        if (std::strncmp(argv[i], kWrite, sizeof(kWrite) - 1) == 0) {
            const std::string path = argv[i] + sizeof(kWrite) - 1;
            zuva::url::bench::write_inputs_json(path, zuva::url::bench::wpt(), zuva::url::bench::realistic());
            zuva::url::bench::add_split_lists(path);
        } else {
            rest.push_back(argv[i]);
        }
    }
    int count = static_cast<int>(rest.size());
    benchmark::Initialize(&count, rest.data());
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
