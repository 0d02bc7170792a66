#pragma once

// Our own small, forgiving HTML parser. The ad server describes a house ad as a hand-written
// HTML page, and the tag search (ads/velmoraparser) reads it as a tree. Library parsers fold
// tag case and decode every entity; the ad descriptions rely on neither, so we keep our own.
//
// The parser never fails: any byte string gives a tree. It runs in time linear in the input,
// and it bounds the depth of the tree so that a hostile page cannot exhaust the stack of
// anyone who walks it.

#include <cstddef>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace qh::html {

// Elements nested deeper than this are still kept, but as children of the element at this
// depth, so no walk of the tree ever goes deeper than kMaxDepth + 1 levels below the root.
inline constexpr std::size_t kMaxDepth = 256;

struct Node {
    enum class Kind { Element, Text };

    Kind kind = Kind::Element;
    // The element's name as written in the page, case kept; "#document" for the root.
    // The tag search reads these two fields by these names.
    std::string _tag;
    std::map<std::string, std::string, std::less<>> _attr;
    // A text node's text, entities already replaced.
    std::string text;
    std::vector<std::unique_ptr<Node>> children;

    Node() = default;
    Node(Node&&) noexcept = default;
    Node& operator=(Node&&) noexcept = default;
    Node(const Node&) = delete;
    Node& operator=(const Node&) = delete;
    // Frees the subtree with a loop, not by recursion.
    ~Node();

    bool isText() const { return kind == Kind::Text; }
    bool isElement() const { return kind == Kind::Element; }
};

// Parses a whole page into a tree whose root is the element "#document".
Node parse(std::string_view source);

// Replaces &nbsp; (by a blank), &lt;, &gt;, &quot; and &amp;; every other reference is left
// exactly as written, as the ad pages expect.
std::string decodeEntities(std::string_view raw);

}  // namespace qh::html
