// URL Pattern matching: the grant patterns against realistic page URLs (nanoseconds per check), and
// the adversarial shapes that once took quadratic or exponential time, at 1 KB, 100 KB and 1 MB,
// printed as nanoseconds per byte. Matching is linear when the time per byte stays flat as the text
// grows; the closing table puts the 1 MB figure beside the 1 KB one and gives a verdict.
//
//   bench_url_pattern [Google Benchmark flags]

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "platform/url/origin_pattern.hpp"
#include "platform/url/url_pattern.hpp"

namespace zuva::url::bench {
namespace {

// The grants' two kinds of pattern: the web application's host and the maker's subdomains.
constexpr const char* kGrantPatterns[] = {"https://app.zuva.example", "https://*.korvane.example"};

const std::vector<ParsedUrl>& pages() {
    static const std::vector<ParsedUrl> parsed = [] {
        std::vector<ParsedUrl> out;
        for (const char* text : {
                 "https://app.zuva.example/",
                 "https://app.zuva.example/games/42?tab=live#chat",
                 "https://app.zuva.example/marketplace/items/"
                 "9f2c1e7a-55b3-4c1d-9c07-0a1b2c3d4e5f?sort=price&page=3",
                 "https://www.korvane.example/desktop/latest.json",
                 "https://cdn.eu.korvane.example/assets/app.3f9a1c.js",
                 "https://evil.example/app.zuva.example",
                 "https://app.zuva.example.evil.example/login?next=%2F",
                 "http://app.zuva.example/",
             }) {
            out.push_back(parse_url(text).value());
        }
        return out;
    }();
    return parsed;
}

void BM_GrantPatternsAgainstPages(benchmark::State& state) {
    std::vector<OriginPattern> grants;
    for (const char* text : kGrantPatterns) grants.push_back(parse_origin_pattern(text).value());
    std::size_t checks = 0;
    for (auto _ : state) {
        for (const auto& page : pages()) {
            for (const auto& grant : grants) {
                benchmark::DoNotOptimize(grant.matches(page));
                ++checks;
            }
        }
    }
    state.counters["ns_per_check"] = benchmark::Counter(
        static_cast<double>(checks), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_GrantPatternsAgainstPages);

struct Shape {
    const char* name;
    const char* pathname;  // the pattern's pathname
    const char* unit;      // repeated to the text's length
    const char* lead;      // before the repetition
};

constexpr Shape kShapes[] = {
    {"two_wildcards", "/*/*.json", "a", "/"},    // once quadratic
    {"repeated_wildcard", "/*+.json", "/", ""},  // once exponential
    {"repeated_segments", "/:path*", "/a", ""},  // once one recursion per segment
};
constexpr std::int64_t kSizes[] = {1 << 10, 100 << 10, 1 << 20};

using pattern::ComponentPattern;

ComponentPattern pathname_pattern(const char* text) {
    pattern::Init init;
    init[static_cast<std::size_t>(pattern::Component::kProtocol)] = "https";
    init[static_cast<std::size_t>(pattern::Component::kPathname)] = text;
    return pattern::compile(std::move(init)).value().component(pattern::Component::kPathname);
}

std::string shape_text(const Shape& shape, std::size_t bytes) {
    std::string text = shape.lead;
    while (text.size() < bytes) text += shape.unit;
    text.resize(bytes);
    return text;
}

// Without groups as the permission check matches; with groups as exec does.
void BM_AdversarialShape(benchmark::State& state, const Shape& shape, bool groups) {
    const ComponentPattern pattern = pathname_pattern(shape.pathname);
    const std::string text = shape_text(shape, static_cast<std::size_t>(state.range(0)));
    std::vector<std::pair<std::string, std::optional<std::string>>> captured;
    for (auto _ : state) {
        benchmark::DoNotOptimize(groups ? pattern.match(text, &captured) : pattern.match(text));
    }
    state.counters["ns_per_byte"] =
        benchmark::Counter(static_cast<double>(text.size()),
                           benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// Keeps each shape's time per byte by size for the closing table.
class LinearityReporter : public benchmark::ConsoleReporter {
  public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            const auto counter = run.counters.find("ns_per_byte");
            if (counter == run.counters.end() || run.run_type != Run::RT_Iteration)
                continue;
            const std::string name = run.run_name.function_name;
            // Inverted rates are seconds per byte.
            figures_[name][run.run_name.args] = counter->second.value * 1e9;
        }
    }
    void Finalize() override {
        ConsoleReporter::Finalize();
        std::printf("\n%-42s %12s %12s %12s %8s  %s\n", "shape", "1 KB ns/B", "100 KB ns/B", "1 MB ns/B",
                    "1MB/1KB", "verdict");
        for (const auto& [name, by_size] : figures_) {
            const double small = by_size.count("1024") ? by_size.at("1024") : 0;
            const double middle = by_size.count("102400") ? by_size.at("102400") : 0;
            const double large = by_size.count("1048576") ? by_size.at("1048576") : 0;
            const double ratio = small > 0 ? large / small : 0;
            // A quadratic matcher's ratio is near 1000; allow caches and noise a factor of 4.
            std::printf("%-42s %12.3f %12.3f %12.3f %8.2f  %s\n", name.c_str(), small, middle, large, ratio,
                        ratio > 0 && ratio <= 4 ? "linear" : "NOT LINEAR");
        }
    }

  private:
    std::map<std::string, std::map<std::string, double>> figures_;
};

}  // namespace
}  // namespace zuva::url::bench

int main(int argc, char** argv) {
    using namespace zuva::url::bench;
    for (const Shape& shape : kShapes) {
        for (const bool groups : {false, true}) {
            const std::string name =
                std::string("BM_AdversarialShape/") + shape.name + (groups ? "/exec" : "/test");
            auto* bench = benchmark::RegisterBenchmark(
                name.c_str(),
                [&shape, groups](benchmark::State& state) { BM_AdversarialShape(state, shape, groups); });
            for (const auto size : kSizes) bench->Arg(size);
            bench->Unit(benchmark::kMicrosecond);
        }
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    LinearityReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
