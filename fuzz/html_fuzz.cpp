// The house-ad page reader: our forgiving HTML parser and the tag search run over its tree.
// The first bytes choose the query (a tag name, one attribute and its wanted value), the rest is
// the page. Besides not crashing or recursing away:
// - no element lies deeper than the parser's bound;
// - searchEmptyTag finds exactly the elements of that name, and searchTag exactly those of them
//   whose attribute has the wanted value, each answer carrying that attribute;
// - decoding entities never makes a text longer, and text without "&" comes back as it was;
// - the ad client's description reader either gives up or gives a shape of positive, finite
//   size whose aspect is height over width.

#include <fuzzer/FuzzedDataProvider.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "ads/adDescription.h"
#include "ads/velmoraparser.h"
#include "fuzzSupport.h"
#include "services/html/htmlParser.h"

namespace {

using qh::html::Node;

struct Counts {
    std::size_t named = 0, matching = 0, deepest = 0;
};

// Our own walk, with its own stack, to check the search against.
Counts count(const Node& root, const qh::velmoraparser::TagQuery& q, const std::string& attr, const std::string& value) {
    Counts c;
    std::vector<std::pair<const Node*, std::size_t>> stack{{&root, 0}};
    while (!stack.empty()) {
        const auto [node, depth] = stack.back();
        stack.pop_back();
        c.deepest = std::max(c.deepest, depth);
        if (node->isElement() && node->_tag == q.tag) {
            ++c.named;
            const auto it = node->_attr.find(attr);
            if (it != node->_attr.end() && it->second == value) ++c.matching;
        }
        for (const auto& child : node->children) stack.emplace_back(child.get(), depth + 1);
    }
    return c;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    qh::fuzz::quietLogs();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 20)) return -1;
    FuzzedDataProvider in(data, size);
    qh::velmoraparser::TagQuery query;
    query.tag = in.ConsumeRandomLengthString(16);
    const std::string attr = in.ConsumeRandomLengthString(16);
    const std::string value = in.ConsumeRandomLengthString(32);
    query.conditions[attr] = value;
    const std::string page = in.ConsumeRemainingBytesAsString();

    const Node tree = qh::html::parse(page);
    qh::fuzz::check(tree._tag == "#document", "the root is not #document");
    const Counts c = count(tree, query, attr, value);
    // Elements past the bound become children of the element at it; their texts one level more.
    qh::fuzz::check(c.deepest <= qh::html::kMaxDepth + 2, "the tree is deeper than the parser's bound");

    const auto all = qh::velmoraparser::searchEmptyTag(tree, query);
    qh::fuzz::check(all.size() == c.named, "searchEmptyTag missed or invented elements");
    for (const Node* n : all) qh::fuzz::check(n->_tag == query.tag, "searchEmptyTag gave another tag");

    const auto found = qh::velmoraparser::searchTag(tree, query);
    qh::fuzz::check(found.size() == c.matching, "searchTag missed or invented elements");
    for (const Node* n : found) {
        qh::fuzz::check(n->_tag == query.tag, "searchTag gave another tag");
        qh::fuzz::check(qh::velmoraparser::getAttr(*n, attr) == value, "searchTag gave an element without the value");
    }

    if (const auto ad = qh::ads::readDescription(page)) {
        qh::fuzz::check(std::isfinite(ad->width) && std::isfinite(ad->height) && ad->width > 0 && ad->height > 0,
                        "an ad description gave a size that is not a positive number");
        qh::fuzz::check(ad->aspect == ad->height / ad->width, "an ad's aspect is not height over width");
    }

    const std::string decoded = qh::html::decodeEntities(page);
    qh::fuzz::check(decoded.size() <= page.size(), "decoding entities made the text longer");
    if (page.find('&') == std::string::npos) qh::fuzz::check(decoded == page, "text without entities changed");
    return 0;
}
