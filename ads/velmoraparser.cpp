#include "ads/velmoraparser.h"

#include <cstddef>
#include <utility>

namespace qh::velmoraparser {
namespace {

// Visits every element, children before their parent. The parser bounds the depth of its
// trees, but the walk keeps its own stack anyway so that it never leans on that bound.
template <typename Visit>
void forEachElementChildrenFirst(const html::Node& tree, Visit&& visit) {
    std::vector<std::pair<const html::Node*, std::size_t>> stack;
    stack.emplace_back(&tree, 0);
    while (!stack.empty()) {
        auto& [node, nextChild] = stack.back();
        if (nextChild < node->children.size()) {
            const html::Node* child = node->children[nextChild++].get();
            // Pushing may move the stack, so `node` and `nextChild` are not touched after this.
            if (child->isElement()) stack.emplace_back(child, 0);
            continue;
        }
        const html::Node* done = node;
        stack.pop_back();
        visit(*done);
    }
}

}  // namespace

std::vector<const html::Node*> searchTag(const html::Node& tree, const TagQuery& query) {
    std::vector<const html::Node*> found;
    forEachElementChildrenFirst(tree, [&](const html::Node& element) {
        if (element._tag != query.tag) return;
        for (const auto& [name, wanted] : query.conditions) {
            const auto attr = element._attr.find(name);
            if (attr != element._attr.end() && attr->second == wanted) found.push_back(&element);
        }
    });
    return found;
}

std::vector<const html::Node*> searchEmptyTag(const html::Node& tree, const TagQuery& query) {
    std::vector<const html::Node*> found;
    forEachElementChildrenFirst(tree, [&](const html::Node& element) {
        if (element._tag == query.tag) found.push_back(&element);
    });
    return found;
}

std::optional<std::string> getAttr(const html::Node& node, std::string_view name) {
    const auto attr = node._attr.find(name);
    if (attr == node._attr.end()) return std::nullopt;
    return attr->second;
}

}  // namespace qh::velmoraparser
