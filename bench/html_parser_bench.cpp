// Parsing time against page size. The parser must stay linear, so bytes per second should be
// flat from 10 KB to 10 MB, for ordinary pages and for hostile ones alike. Each parse is put
// beside a plain scan for '<' over the same bytes, the least any parser has to do.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <string>

#include "services/html/HtmlParser.h"

namespace {

// An ad-like page: nested blocks, unclosed paragraphs and list items, a table with implied
// ends, entities, comments and a script, repeated until the page has the wanted size.
std::string ordinaryPage(std::size_t size) {
    static constexpr const char* kBlock =
        "<div class=\"ad\" id=\"type\"><p>Play &amp; win&nbsp;now<p>Second &lt;para&gt;\n"
        "<ul><li>one<li>two<li><a href=\"market://details?id=x&amp;y=1\" target=_blank>get</a>"
        "</ul><table><tr><td>1<td>2<tr><td>3<td><img src=a.png></table>"
        "<!-- tracking pixel --><script>var a = 1 < 2 && \"</div>\";</script>"
        "<br><span title='&quot;hi&quot;'>tail &copy; text</span></div>\n";
    std::string page = "<!DOCTYPE html><html><body>";
    while (page.size() < size) page += kBlock;
    return page;
}

// Deep unclosed nesting with stray end tags, the shape that hurts careless parsers most.
std::string hostilePage(std::size_t size) {
    std::string page;
    while (page.size() < size) page += "<div><span></x><b>";
    return page;
}

template <std::string (*Make)(std::size_t)>
void parsePage(benchmark::State& state) {
    const std::string page = Make(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) {
        qh::html::Node root = qh::html::parse(page);
        benchmark::DoNotOptimize(root.children.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(page.size()));
    state.SetComplexityN(static_cast<std::int64_t>(page.size()));
}

template <std::string (*Make)(std::size_t)>
void scanReference(benchmark::State& state) {
    const std::string page = Make(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) {
        benchmark::DoNotOptimize(std::count(page.begin(), page.end(), '<'));
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(page.size()));
}

constexpr std::int64_t kSmallest = 10 << 10;
constexpr std::int64_t kLargest = 10 << 20;

BENCHMARK(parsePage<ordinaryPage>)
    ->Name("HtmlParse/ordinary")
    ->RangeMultiplier(10)
    ->Range(kSmallest, kLargest)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);
BENCHMARK(parsePage<hostilePage>)
    ->Name("HtmlParse/hostile")
    ->RangeMultiplier(10)
    ->Range(kSmallest, kLargest)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);
BENCHMARK(scanReference<ordinaryPage>)
    ->Name("ScanReference/ordinary")
    ->RangeMultiplier(10)
    ->Range(kSmallest, kLargest)
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
