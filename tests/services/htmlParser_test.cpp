/*
 * Feeds HTML text to the parser and checks the tree that comes back. Small inputs are turned into
 * a compact string and compared with the expected tree, one parameter table for each group of
 * rules. Large, deeply nested or random inputs are measured by a loop instead, and only general
 * promises are checked: bounded depth, no children under void elements, no empty texts. Together
 * the tables record how forgiving the parser is: wrong input is repaired or dropped, and a tree is
 * returned in each case.
 */
#include "services/html/htmlParser.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <memory>
#include <ostream>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace qh::html {
namespace {

// A compact picture of a tree: tag[name=value ...](child,child) for elements, "text" for texts.
// Small fixtures only; the deep-tree tests below measure with loops instead.
std::string dump(const Node& node) {
    // Quotes inside a text are not escaped, so a text containing "d" shows its own quotes within
    // the outer pair.
    if (node.isText()) return '"' + node.text + '"';
    std::string out = node._tag;
    if (!node._attr.empty()) {
        out += '[';
        bool first = true;
        // Attributes appear in the order the container yields them, which the expected strings
        // show to be by name and not as written: href, target, data-x, checked comes out as
        // checked, data-x, href, target.
        for (const auto& [name, value] : node._attr) {
            if (!first) out += ' ';
            first = false;
            out += name + '=' + value;
        }
        out += ']';
    }
    if (!node.children.empty()) {
        out += '(';
        for (std::size_t i = 0; i < node.children.size(); ++i) {
            if (i > 0) out += ',';
            // Calls itself once per level, which is why it is kept for shallow trees.
            out += dump(*node.children[i]);
        }
        out += ')';
    }
    return out;
}

// The document's children only, which is what every case below is about.
std::string dumpBody(const Node& root) {
    std::string out;
    for (std::size_t i = 0; i < root.children.size(); ++i) {
        if (i > 0) out += ',';
        out += dump(*root.children[i]);
    }
    return out;
}

// What the large tests look at. The two flags become true as soon as one node breaks the rule and
// stay so.
struct Shape {
    std::size_t elements = 0;
    std::size_t maxDepth = 0;  // in elements below the root
    bool voidWithChildren = false;
    bool emptyText = false;
};

// Walks the tree with its own stack on the heap, so the depth of the tree costs memory there and
// not call depth. Nodes are visited in no useful order, which does not matter for a count, a
// maximum and two flags.
Shape measure(const Node& root) {
    Shape shape;
    std::vector<std::pair<const Node*, std::size_t>> stack{{&root, 0}};
    while (!stack.empty()) {
        const auto [node, depth] = stack.back();
        stack.pop_back();
        // Texts are checked for being empty but count neither as elements nor towards the depth: a
        // div holding the text x has depth 1, not 2.
        if (node->isText()) {
            shape.emptyText = shape.emptyText || node->text.empty();
            continue;
        }
        // The root is at depth 0 and is not counted, so the numbers can be compared directly with
        // the number of tags in the input.
        if (node != &root) ++shape.elements;
        shape.maxDepth = std::max(shape.maxDepth, depth);
        const bool isVoid = node->_tag == "img" || node->_tag == "br" || node->_tag == "hr" ||
                            node->_tag == "input" || node->_tag == "meta" || node->_tag == "link";
        shape.voidWithChildren = shape.voidWithChildren || (isVoid && !node->children.empty());
        for (const auto& child : node->children) stack.emplace_back(child.get(), depth + 1);
    }
    return shape;
}

// Reserves the final size first, so inputs of several megabytes are built without copying them
// over and over.
std::string repeat(std::string_view piece, std::size_t times) {
    std::string out;
    out.reserve(piece.size() * times);
    for (std::size_t i = 0; i < times; ++i) out += piece;
    return out;
}

// One row of a table: the test's name, the input, and the tree in the notation of dump. The name
// becomes part of the test's name, so it may hold only letters, digits and underscores.
struct Case {
    const char* name;
    const char* html;
    const char* tree;
};

// Found by GoogleTest through the argument's namespace; without it a failing row would be printed
// in a less readable form.
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class HtmlParserTree : public ::testing::TestWithParam<Case> {};

// The body shared by all the tables below. The root must be the document node without attributes,
// whatever the input was.
TEST_P(HtmlParserTree, BuildsTheExpectedTree) {
    const Node root = parse(GetParam().html);
    EXPECT_EQ(root._tag, "#document");
    EXPECT_TRUE(root._attr.empty());
    EXPECT_EQ(dumpBody(root), GetParam().tree) << "input: " << GetParam().html;
}

// Five entities are decoded: nbsp, lt, gt, quot and amp, with exact case and a closing semicolon.
// So &amp without one stays as written, as do &NBSP; and numeric forms such as &#65;. The same
// rules hold in attribute values, quoted or not, where a decoded > does not end the tag.
INSTANTIATE_TEST_SUITE_P(
    HtmlEntities, HtmlParserTree,
    ::testing::Values(
        Case{"fiveInText", "<p>a&nbsp;b &lt;c&gt; &quot;d&quot; &amp;</p>", R"(p("a b <c> "d" &"))"},
        // One pass only: "&amp;lt;" is the text "&lt;", not "<".
        Case{"decodedOnce", "<p>&amp;lt;&amp;amp;</p>", R"(p("&lt;&amp;"))"},
        Case{"othersAsWritten", "<p>&copy; &#65; &#x41; &amp &NBSP; &Lt; &lt &unknown;</p>",
             R"(p("&copy; &#65; &#x41; &amp &NBSP; &Lt; &lt &unknown;"))"},
        Case{"inAttributes",
             R"(<a href="x?a=1&amp;b=&lt;2&gt;" title='&quot;hi&quot;&nbsp;' alt=&copy;>)",
             R"(a[alt=&copy; href=x?a=1&b=<2> title="hi" ])"},
        Case{"trailingAmpersand", "x &", R"("x &")"}),
    [](const auto& info) { return std::string(info.param.name); });

// Tag and attribute names keep their spelling in the tree, although end tags are matched without
// regard to case. An attribute without a value is stored with an empty one, shown as checked=, and
// of two attributes with the same name the first wins, so id=1 id=2 gives 1.
INSTANTIATE_TEST_SUITE_P(
    HtmlNames, HtmlParserTree,
    ::testing::Values(
        Case{"caseKept", R"(<DIV Id="Type">x</DIV><Span>y</span>)", R"(DIV[Id=Type]("x"),Span("y"))"},
        // End tags find their element whatever the case, or the p would land inside the DIV.
        Case{"endTagAnyCase", "<DIV>x</div><p>y</p>", R"(DIV("x"),p("y"))"},
        Case{"attributeForms", R"(<a href=x target=_blank data-x='1 2' checked>)",
             R"(a[checked= data-x=1 2 href=x target=_blank])"},
        Case{"firstOfTwinsCounts", "<a id=1 id=2>", "a[id=1]"},
        Case{"spacedEquals", "<a href = \"y\"\n\tclass=c>", "a[class=c href=y]"}),
    [](const auto& info) { return std::string(info.param.name); });

// Void elements take no children, so what follows becomes their sibling. End tags for them are
// dropped without splitting the text: a</br>b gives one text "ab". A closing slash ends other
// elements too, so in <div/>x the x stands beside the div. In <base href=/> the slash is the
// attribute's value.
INSTANTIATE_TEST_SUITE_P(
    HtmlVoidElements, HtmlParserTree,
    ::testing::Values(
        Case{"noChildren", "<div><img src=a.png>text<br>more<hr/><input type=text>end</div>",
             R"(div(img[src=a.png],"text",br,"more",hr,input[type=text],"end"))"},
        Case{"anyCase", "<IMG src=x><Br>after", R"(IMG[src=x],Br,"after")"},
        Case{"headVoids", "<head><meta charset=utf-8><link rel=x><base href=/></head>",
             "head(meta[charset=utf-8],link[rel=x],base[href=/])"},
        Case{"strayVoidEnd", "<div>a</br>b</img></div>", R"(div("ab"))"},
        Case{"selfClosedNonVoid", "<div/>x<span/>", R"(div,"x",span)"}),
    [](const auto& info) { return std::string(info.param.name); });

// A start tag can end elements still open before it. A div ends an open paragraph, so in
// <p>x<div>y</div>z the z lands at the top level, while b and img stay inside. The effect stops at
// the enclosing list or table: an li in an inner ul leaves the outer li open, and cells of a
// nested table leave the outer cell open.
INSTANTIATE_TEST_SUITE_P(
    HtmlImpliedEnds, HtmlParserTree,
    ::testing::Values(
        Case{"paragraphByParagraph", "<p>one<p>two", R"(p("one"),p("two"))"},
        Case{"paragraphByBlock", "<p>x<div>y</div>z", R"(p("x"),div("y"),"z")"},
        Case{"paragraphKeepsInline", "<p>x<b>y</b><img>z", R"(p("x",b("y"),img,"z"))"},
        Case{"listItems", "<ul><li>a<li>b</ul>", R"(ul(li("a"),li("b")))"},
        Case{"nestedLists", "<ul><li>a<ul><li>b</ul><li>c</ul>",
             R"(ul(li("a",ul(li("b"))),li("c")))"},
        Case{"definitions", "<dl><dt>t<dd>d<p>q<dt>u</dl>",
             R"(dl(dt("t"),dd("d",p("q")),dt("u")))"},
        Case{"termByBlock", "<dl><dt>t<div>d</div></dl>", R"(dl(dt("t"),div("d")))"},
        Case{"options", "<select><option>a<option selected>b</select>",
             R"(select(option("a"),option[selected=]("b")))"},
        Case{"rowsAndCells", "<table><tr><td>1<td>2<tr><th>h<td>3</table>",
             R"(table(tr(td("1"),td("2")),tr(th("h"),td("3"))))"},
        Case{"paragraphInCell", "<table><tr><td><p>x<td>y</table>",
             R"(table(tr(td(p("x")),td("y"))))"},
        Case{"columnGroups", "<table><colgroup><col><col><tr><td>x</table>",
             R"(table(colgroup(col,col),tr(td("x"))))"},
        Case{"headAndBody", "<table><thead><tr><th>h<tbody><tr><td>d<tfoot><tr><td>f</table>",
             R"(table(thead(tr(th("h"))),tbody(tr(td("d"))),tfoot(tr(td("f")))))"},
        Case{"tableInCell", "<table><tr><td><table><tr><td>in</table><td>out</table>",
             R"(table(tr(td(table(tr(td("in")))),td("out"))))"}),
    [](const auto& info) { return std::string(info.param.name); });

// An end tag without an open partner is dropped and the text around it stays one node, so x</b>y
// is "xy". One with a partner also closes what is open inside it. Elements open at the end of the
// input are kept, even when the cut falls inside an attribute value. A < that starts no tag is
// plain text.
INSTANTIATE_TEST_SUITE_P(
    HtmlRecovery, HtmlParserTree,
    ::testing::Values(
        Case{"strayEndTags", "</div>a</span><p>b</i></p>c", R"("a",p("b"),"c")"},
        Case{"strayKeepsTextWhole", "<div>x</b>y</div>", R"(div("xy"))"},
        Case{"endTagClosesInner", "<div><span><b>a</div>b", R"(div(span(b("a"))),"b")"},
        Case{"openAtEnd", "<div><span>a", R"(div(span("a")))"},
        Case{"cutInsideEndTag", "<div>a</di", R"(div("a"))"},
        Case{"cutInsideAttribute", R"(<div class="x)", "div[class=x]"},
        Case{"loneAngles", "a < b <3 <> <=", R"("a < b <3 <> <=")"},
        Case{"emptyEndTag", "a</>b</ 1>c", R"("abc")"}),
    [](const auto& info) { return std::string(info.param.name); });

// Comments, doctype and processing instructions leave no node, and text on both sides is joined:
// a<!-->b<!--->c gives "abc", because those two short forms are complete comments. A comment that
// does not end takes the rest of the input with it, but the element before it is kept.
INSTANTIATE_TEST_SUITE_P(
    HtmlSkipped, HtmlParserTree,
    ::testing::Values(
        Case{"commentsAndDoctype", "<!DOCTYPE html><!-- c <div> --><p>x</p><?xml v?><!---->",
             R"(p("x"))"},
        Case{"emptyCommentForms", "a<!-->b<!--->c", R"("abc")"},
        Case{"unendedComment", "<p>a<!-- never ends <div>", R"(p("a"))"}),
    [](const auto& info) { return std::string(info.param.name); });

// Inside script and style nothing is parsed or decoded until the matching end tag, so the <b, the
// </div> and the &amp; stay in the text. The end tag may differ in case and carry a space, but its
// name must stop there: </styles> does not end a style. An empty script gets no text child.
INSTANTIATE_TEST_SUITE_P(
    HtmlRawText, HtmlParserTree,
    ::testing::Values(
        Case{"scriptKeptRaw", R"(<script>if (a<b && c>d) x="</div>&amp;";</script><p>after)",
             R"(script("if (a<b && c>d) x="</div>&amp;";"),p("after"))"},
        Case{"endInAnyCase", "<SCRIPT>x</Script >y", R"(SCRIPT("x"),"y")"},
        Case{"longerNameIsNotTheEnd", "<style>a</styles>b</style>", R"(style("a</styles>b"))"},
        Case{"unendedScript", "<script>var s = '<p>';", R"(script("var s = '<p>';"))"},
        Case{"emptyScript", "<script src=x></script>", "script[src=x]"}),
    [](const auto& info) { return std::string(info.param.name); });

// Uses exactly kMaxDepth levels, the deepest nesting that must survive unchanged. The paragraph
// accounts for the one extra element, and finding it as the second child of the root shows that
// all the divs were closed again.
TEST(HtmlParserDepth, NestingBelowTheBoundIsKeptExactly) {
    const std::size_t n = kMaxDepth;
    const Node root = parse(repeat("<div>", n) + "x" + repeat("</div>", n) + "<p>after");
    const Shape shape = measure(root);
    EXPECT_EQ(shape.maxDepth, n);
    EXPECT_EQ(shape.elements, n + 1);
    ASSERT_EQ(root.children.size(), 2u);
    EXPECT_EQ(root.children[1]->_tag, "p");
}

// Each div past the bound becomes a child of the element at the bound instead of the div before
// it. With 44 too many, that element ends up with 45 children: 44 empty divs and the text.
TEST(HtmlParserDepth, DeeperElementsAttachAtTheBound) {
    const std::size_t extra = 44;
    const Node root = parse(repeat("<div>", kMaxDepth + extra) + "deep");
    const Node* node = &root;
    // Follows the first child down kMaxDepth times, which ends on the element at the bound. The
    // ASSERT comes first because front() on an empty list is undefined.
    for (std::size_t depth = 0; depth < kMaxDepth; ++depth) {
        ASSERT_FALSE(node->children.empty()) << "at depth " << depth;
        node = node->children.front().get();
    }
    // The element at the bound holds every deeper element, and the text, side by side.
    ASSERT_EQ(node->children.size(), extra + 1);
    for (std::size_t i = 0; i < extra; ++i) {
        EXPECT_EQ(node->children[i]->_tag, "div");
        EXPECT_TRUE(node->children[i]->children.empty());
    }
    EXPECT_EQ(node->children.back()->text, "deep");
}

// Depth is limited by flattening, not by dropping: all 100000 elements are still counted. The
// limit is kMaxDepth + 1 because elements attached to the one at the bound sit one level below it.
TEST(HtmlParserDepth, HundredThousandNestedDivs) {
    const std::size_t n = 100000;
    const Node unclosed = parse(repeat("<div>", n));
    const Shape shape = measure(unclosed);
    EXPECT_EQ(shape.elements, n);
    EXPECT_LE(shape.maxDepth, kMaxDepth + 1);

    // Closed again, the page goes on at the top level.
    const Node closed = parse(repeat("<div>", n) + repeat("</div>", n) + "<p>after</p>");
    // End tags of flattened divs must be used up as well. If they closed nothing or too much, the
    // paragraph would not come out as the last child of the document.
    ASSERT_FALSE(closed.children.empty());
    EXPECT_EQ(dump(*closed.children.back()), R"(p("after"))");
}

// One end tag has to close the 1000 spans in between. Were the search for its partner limited to
// fewer, the paragraph would end up inside the innermost span.
TEST(HtmlParserDepth, EndTagClosesThroughManyOpenElements) {
    const Node root = parse("<div>" + repeat("<span>", 1000) + "</div><p>after");
    ASSERT_EQ(root.children.size(), 2u);
    EXPECT_EQ(root.children[1]->_tag, "p");
}

// No li is ever closed in the input, so each must end the one before it. The depth stays 2, the ul
// at 1 and its items at 2, and the depth bound plays no part, which is why the ul has all n
// children directly.
TEST(HtmlParserDepth, ImpliedEndsKeepLongListsFlat) {
    const std::size_t n = 100000;
    const Node root = parse("<ul>" + repeat("<li>item", n) + "</ul>");
    ASSERT_EQ(root.children.size(), 1u);
    EXPECT_EQ(root.children[0]->children.size(), n);
    EXPECT_EQ(measure(root).maxDepth, 2u);
}

TEST(HtmlParserDepth, FreeingAVeryDeepHandBuiltTreeDoesNotRecurse) {
    // Deeper than any stack could take by recursion, sanitizers included.
    Node root;
    // Points at the newest node. The nodes are held by unique pointers, so the address stays good
    // while the chain grows.
    Node* tip = &root;
    for (int i = 0; i < 1000000; ++i) {
        tip->children.push_back(std::make_unique<Node>());
        tip = tip->children.back().get();
    }
    root = Node{};  // frees the old chain
    EXPECT_TRUE(root.children.empty());
}

// Owns its input as a std::string, since the inputs are built at run time and some contain NUL
// bytes, which would cut a C string short.
struct Hostile {
    const char* name;
    std::string html;
};

// Prints the name alone, keeping megabytes of input out of the test output.
void PrintTo(const Hostile& h, std::ostream* os) { *os << h.name; }

class HtmlParserHostile : public ::testing::TestWithParam<Hostile> {};

// Each of these would take quadratic time, or the whole stack, in a careless parser; here
// each must simply come back with a tree that keeps the parser's promises.
TEST_P(HtmlParserHostile, ReturnsATreeThatKeepsItsPromises) {
    const Node root = parse(GetParam().html);
    EXPECT_EQ(root._tag, "#document");
    const Shape shape = measure(root);
    EXPECT_LE(shape.maxDepth, kMaxDepth + 1);
    EXPECT_FALSE(shape.voidWithChildren);
    EXPECT_FALSE(shape.emptyText);
}

// An empty alphabet stands for all 256 byte values; otherwise characters are picked from the given
// set. Both ends of the range are included, hence the size minus 1. The seed is fixed by the
// caller, so a failure can be repeated with the same standard library.
std::string randomBytes(std::size_t size, unsigned seed, std::string_view alphabet) {
    std::mt19937 gen(seed);
    std::uniform_int_distribution<std::size_t> pick(0, alphabet.empty() ? 255 : alphabet.size() - 1);
    std::string out(size, '\0');
    for (char& c : out) c = alphabet.empty() ? static_cast<char>(pick(gen)) : alphabet[pick(gen)];
    return out;
}

// The sizes make repeated rescanning show: 50000 stray end tags, each searched for among 70000
// open divs, would take 3.5 billion steps. The 19 characters of the five-tag piece times 530000
// give the ten megabytes. In the last row the length 17 is passed because the literal holds NUL
// bytes, at which a plain conversion would stop.
INSTANTIATE_TEST_SUITE_P(
    HtmlInputs, HtmlParserHostile,
    ::testing::Values(
        Hostile{"unendedComment", "<!--" + repeat("<div>", 800000)},
        Hostile{"unendedQuote", "<a href=\"" + repeat("<div>", 800000)},
        Hostile{"almostEndedScript", "<script>" + repeat("</scrip", 500000)},
        Hostile{"manyUnclosedTags", repeat("<a><b><i><span>", 50000)},
        // Ten megabytes of elements that never end, nested and side by side.
        Hostile{"tenMegabytesUnclosed", repeat("<div><p><li><td><b>", 530000) + repeat("<div class=x>", 100)},
        Hostile{"strayEndTagsOnDeepStack", repeat("<div>", 70000) + repeat("</x>", 50000)},
        Hostile{"tableSoup", repeat("<tr><p><td><li><dt><option><colgroup><thead><tbody>", 20000)},
        Hostile{"angles", std::string(1000000, '<')},
        Hostile{"ampersands", std::string(1000000, '&')},
        Hostile{"garbageBytes", randomBytes(4000000, 7, "")},
        Hostile{"markupShards", randomBytes(2000000, 11, "<</>!-=\"' abcdivpliBR&;")},
        Hostile{"nulBytes", std::string("<d\0v a\0=\0>\0</d\0v>", 17) + std::string(1000, '\0')}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace qh::html
