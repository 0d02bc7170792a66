// Parsing time against page size. The parser must stay linear, so bytes per second should be
// flat from 10 KB to 10 MB, for ordinary pages and for hostile ones alike. Each parse is put
// beside a plain scan for '<' over the same bytes, the least any parser has to do.
//
// Then the one page the game really reads: a 10 KB house-ad description, parsed and searched the
// way the ad client does it, and beside it libxml2's HTML parser doing the same parse and the
// same searches on the same bytes (when the build found libxml2; the game never links it).

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <string>

#include "ads/clouds.h"
#include "services/html/htmlParser.h"

#ifdef QH_WITH_LIBXML2
#include <libxml/HTMLparser.h>
#include <libxml/tree.h>

#include <cstring>
#include <utility>
#include <vector>
#endif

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

// --- a house-ad description ------------------------------------------------------------------

// The fields the ad client reads, then the kind of filler a hand-written description carries
// (styles, a table of terms, a script, paragraphs with entities), up to about 10 KB.
std::string adDescription() {
    std::string page =
        "<!DOCTYPE html><html><head><title>Quillhaven: Winter world</title>"
        "<meta charset=\"utf-8\"><style>body{margin:0} .ad{width:100%}</style></head><body>\n"
        "<div id=\"type\">banner</div><div id=\"width\">480</div><div id=\"height\">320</div>"
        "<div id=\"ad_id\">winter-2026-11</div><div id=\"country\">PL</div>\n"
        "<a href=\"market://details?id=com.quillhaven.winter&amp;ref=house\" target=\"_blank\">"
        "<img src=\"https://ads.example.org/img/winter_480x320.png\" alt=\"Winter world\"></a>\n";
    int i = 0;
    while (page.size() < 10 * 1024 - 200) {
        ++i;
        page += "<div class=\"ad\"><p>Foxes in the snow &amp; geese over the fence&nbsp;&mdash; offer " +
                std::to_string(i) +
                "<p>Tap &lt;here&gt; to get it<ul><li>new art<li>new music<li>\"snow\" power-ups</ul>"
                "<table><tr><td>level<td>" +
                std::to_string(i % 9 + 1) +
                "<tr><td>price<td>1200</table><!-- row --><br><span title='&quot;tip&quot;'>tail</span></div>\n";
        if (i % 5 == 0) page += "<script>var shown = " + std::to_string(i) + " < 10 && \"</div>\";</script>\n";
    }
    page += "</body></html>\n";
    return page;
}

void adReadOurs(benchmark::State& state) {
    const std::string page = adDescription();
    for (auto _ : state) {
        auto ad = qh::ads::readDescription(page);
        if (!ad) {
            state.SkipWithError("the description did not read");
            break;
        }
        benchmark::DoNotOptimize(ad->ad_id.data());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(page.size()));
    state.counters["bytes"] = static_cast<double>(page.size());
}
BENCHMARK(adReadOurs)->Name("adDescription/ours")->Unit(benchmark::kMicrosecond);

void adParseOurs(benchmark::State& state) {
    const std::string page = adDescription();
    for (auto _ : state) {
        qh::html::Node root = qh::html::parse(page);
        benchmark::DoNotOptimize(root.children.data());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(page.size()));
}
BENCHMARK(adParseOurs)->Name("adParseOnly/ours")->Unit(benchmark::kMicrosecond);

#ifdef QH_WITH_LIBXML2
// The same searches as the ad client makes, on libxml2's tree: the first img and a with their
// attributes, and the text of five divs by id. Depth first, children before the element, as our
// tag search walks.
struct XmlFound {
    xmlNode* img = nullptr;
    xmlNode* a = nullptr;
    std::vector<std::pair<std::string, xmlNode*>> divs;
};

void xmlWalk(xmlNode* n, XmlFound& out) {
    for (xmlNode* c = n; c; c = c->next) {
        if (c->type != XML_ELEMENT_NODE) continue;
        xmlWalk(c->children, out);
        const char* name = reinterpret_cast<const char*>(c->name);
        if (!out.img && !std::strcmp(name, "img")) out.img = c;
        if (!out.a && !std::strcmp(name, "a")) out.a = c;
        if (!std::strcmp(name, "div")) {
            if (xmlChar* id = xmlGetProp(c, reinterpret_cast<const xmlChar*>("id"))) {
                out.divs.emplace_back(reinterpret_cast<const char*>(id), c);
                xmlFree(id);
            }
        }
    }
}

std::string xmlAttr(xmlNode* n, const char* name) {
    std::string s;
    if (xmlChar* v = n ? xmlGetProp(n, reinterpret_cast<const xmlChar*>(name)) : nullptr) {
        s = reinterpret_cast<const char*>(v);
        xmlFree(v);
    }
    return s;
}

void adReadLibxml2(benchmark::State& state) {
    const std::string page = adDescription();
    const int options = HTML_PARSE_RECOVER | HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING | HTML_PARSE_NONET;
    for (auto _ : state) {
        htmlDocPtr doc = htmlReadMemory(page.data(), static_cast<int>(page.size()), nullptr, "utf-8", options);
        XmlFound found;
        xmlWalk(xmlDocGetRootElement(doc), found);
        std::string src = xmlAttr(found.img, "src"), href = xmlAttr(found.a, "href"), target = xmlAttr(found.a, "target");
        std::string id;
        for (const char* want : {"type", "width", "height", "ad_id", "country"})
            for (auto& [name, node] : found.divs)
                if (name == want && node->children && node->children->type == XML_TEXT_NODE) {
                    id = reinterpret_cast<const char*>(node->children->content);
                    break;
                }
        if (src.empty() || href.empty() || target.empty() || id.empty()) {
            state.SkipWithError("libxml2 did not find the fields");
            xmlFreeDoc(doc);
            break;
        }
        benchmark::DoNotOptimize(id.data());
        xmlFreeDoc(doc);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(page.size()));
}
BENCHMARK(adReadLibxml2)->Name("adDescription/libxml2")->Unit(benchmark::kMicrosecond);

void adParseLibxml2(benchmark::State& state) {
    const std::string page = adDescription();
    const int options = HTML_PARSE_RECOVER | HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING | HTML_PARSE_NONET;
    for (auto _ : state) {
        htmlDocPtr doc = htmlReadMemory(page.data(), static_cast<int>(page.size()), nullptr, "utf-8", options);
        benchmark::DoNotOptimize(doc);
        xmlFreeDoc(doc);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(page.size()));
}
BENCHMARK(adParseLibxml2)->Name("adParseOnly/libxml2")->Unit(benchmark::kMicrosecond);
#endif

}  // namespace

BENCHMARK_MAIN();
