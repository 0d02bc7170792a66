/*
 * Checks two searches over a parsed HTML page, searchTag and searchEmptyTag, and the attribute
 * reader getAttr. The tests parse literal or built-up pages, search the tree and compare the hits
 * by pointer, count, attribute or first text. searchTag adds an element once per condition it
 * meets, while searchEmptyTag goes by the tag alone. The hits are pointers to nodes of the parsed
 * page, so each test keeps that page in a local while it reads them.
 */
#include "ads/velmoraparser.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "services/html/htmlParser.h"

namespace qh::velmoraparser {
namespace {

// A banner description as the ad server writes it, untidy the way hand-written pages are.
constexpr const char* kBannerPage = R"(<!DOCTYPE html>
<html><head><title>ad 17</title>
<script>var d = "<div id='type'>fake</div>";</script></head>
<body>
<div id="ad">
  <img src="http://ads.example/img/17.png">
  <div id="type">Banner</div>
  <div id="width">640</div>
  <div id="height">110</div>
  <div id="aspect">0.171875</div>
  <div id="ad_id">17</div>
  <div id="country">PL</div>
  <p>Tap to play<br>
  <a href="market://details?id=com.example.game&amp;ref=qh" target="_blank">Get it</a>
</div>
</body></html>)";

// Only the first child counts: an element that is empty or starts with another element gives the
// marker text, so a mismatch fails the comparison without touching a child that is not there.
std::string firstText(const html::Node& element) {
    if (element.children.empty() || !element.children.front()->isText()) return "<none>";
    return element.children.front()->text;
}

// Keeps the order and the repeats of the hits, so comparing the lists checks the walk as well. An
// absent attribute becomes the marker, a present but empty one stays empty.
std::vector<std::string> attrs(const std::vector<const html::Node*>& nodes, const char* name) {
    std::vector<std::string> out;
    for (const html::Node* node : nodes) out.push_back(getAttr(*node, name).value_or("<none>"));
    return out;
}

struct OneCondition {
    const char* tag;
    const char* attr;
    const char* value;
    const char* text;  // the single hit's first child, or null for no hit
};

class VelmoraparserOnBannerPage : public ::testing::TestWithParam<OneCondition> {};

// The page's script holds text that looks like a second div with id type. The "Banner" row passes
// only while that text is not parsed into an element, since a second hit would break the size of
// one.
TEST_P(VelmoraparserOnBannerPage, FindsExactlyTheNamedDiv) {
    const html::Node page = html::parse(kBannerPage);
    const OneCondition& c = GetParam();
    const auto found = searchTag(page, {c.tag, {{c.attr, c.value}}});
    if (c.text == nullptr) {
        EXPECT_TRUE(found.empty()) << found.size() << " hits";
        return;
    }
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0]->_tag, c.tag);
    EXPECT_EQ(firstText(*found[0]), c.text);
}

INSTANTIATE_TEST_SUITE_P(
    VelmoraConditions, VelmoraparserOnBannerPage,
    ::testing::Values(OneCondition{"div", "id", "type", "Banner"},
                      OneCondition{"div", "id", "width", "640"},
                      OneCondition{"div", "id", "height", "110"},
                      OneCondition{"div", "id", "ad_id", "17"},
                      OneCondition{"div", "id", "country", "PL"},
                      OneCondition{"a", "target", "_blank", "Get it"},
                      // Exact comparison, case included, of tag, attribute name and value.
                      OneCondition{"DIV", "id", "type", nullptr},
                      OneCondition{"div", "ID", "type", nullptr},
                      OneCondition{"div", "id", "Type", nullptr},
                      OneCondition{"div", "id", "typ", nullptr},
                      OneCondition{"span", "id", "type", nullptr},
                      OneCondition{"div", "id", "missing", nullptr}));

TEST(Velmoraparser, AdDescriptionReadsAsTheAdClientReadsIt) {
    const html::Node page = html::parse(kBannerPage);
    const auto imgs = searchEmptyTag(page, {"img"});
    ASSERT_EQ(imgs.size(), 1u);
    EXPECT_EQ(getAttr(*imgs[0], "src"), "http://ads.example/img/17.png");
    EXPECT_EQ(getAttr(*imgs[0], "alt"), std::nullopt);

    const auto links = searchEmptyTag(page, {"a"});
    ASSERT_EQ(links.size(), 1u);
    // The page writes the ampersand as an entity; the attribute must come back decoded.
    EXPECT_EQ(getAttr(*links[0], "href"), "market://details?id=com.example.game&ref=qh");
    EXPECT_EQ(getAttr(*links[0], "target"), "_blank");
}

TEST(Velmoraparser, EveryMetConditionAddsTheElementOnceMore) {
    const html::Node page =
        html::parse(R"(<div id="type" class="kind" title="t">Banner</div><div id="type">x</div>)");
    // Nothing stands between the two divs in the source, so children 0 and 1 are the divs
    // themselves.
    const auto firstDiv = page.children[0].get();
    const auto secondDiv = page.children[1].get();

    // The first div meets both id and class and is listed twice, the second meets only id and is
    // listed once: 2 + 1 = 3 entries. Conditions add hits, they do not narrow the search.
    EXPECT_EQ(searchTag(page, {"div", {{"id", "type"}, {"class", "kind"}}}),
              (std::vector<const html::Node*>{firstDiv, firstDiv, secondDiv}));
    // One condition met out of two: once.
    EXPECT_EQ(searchTag(page, {"div", {{"class", "kind"}, {"title", "other"}}}),
              (std::vector<const html::Node*>{firstDiv}));
    // No conditions at all: nothing is met, so nothing is found.
    EXPECT_TRUE(searchTag(page, {"div", {}}).empty());
}

TEST(Velmoraparser, UpperCaseElementIsNotADiv) {
    const html::Node page = html::parse(R"(<DIV id="type">Banner</DIV>)");
    EXPECT_TRUE(searchTag(page, {"div", {{"id", "type"}}}).empty());
    EXPECT_TRUE(searchEmptyTag(page, {"div"}).empty());
    // Proves the element is in the tree under its tag as written, so the empty results above come
    // from the comparison.
    EXPECT_EQ(searchTag(page, {"DIV", {{"id", "type"}}}).size(), 1u);
}

// Children come before their element, siblings in page order: the walk is depth first,
// post-order, across the whole page.
TEST(Velmoraparser, ChildrenBeforeTheirElementSiblingsInPageOrder) {
    const html::Node page = html::parse(
        R"(<div k=x n=1><span><div k=x n=2>inner</div></span><div k=x n=3></div></div>)"
        R"(<p><div k=x n=4></div><div k=y n=5><div k=x n=6></div></div>)");
    // Divs 2 and 3 lie inside 1 and so precede it; 4 follows, then 6 from inside 5. Div 5 has k=y
    // and is missing here, while the search by tag alone lists it last, after its child.
    const std::vector<std::string> order{"2", "3", "1", "4", "6"};
    EXPECT_EQ(attrs(searchTag(page, {"div", {{"k", "x"}}}), "n"), order);
    EXPECT_EQ(attrs(searchEmptyTag(page, {"div"}), "n"),
              (std::vector<std::string>{"2", "3", "1", "4", "6", "5"}));
}

TEST(Velmoraparser, EmptyTagSearchIgnoresConditionsAndFindsVoidElements) {
    const html::Node page = html::parse(R"(<p><img><img src=a.png alt=""><br><IMG src=b></p>)");
    // No image meets this condition, yet two come back; the upper-case IMG stays out because the
    // tag is still compared exactly.
    const auto imgs = searchEmptyTag(page, {"img", {{"src", "nothing-like-this"}}});
    ASSERT_EQ(imgs.size(), 2u);
    EXPECT_EQ(getAttr(*imgs[0], "src"), std::nullopt);
    EXPECT_EQ(getAttr(*imgs[1], "src"), "a.png");
    // Present but empty is not the same as absent.
    EXPECT_EQ(getAttr(*imgs[1], "alt"), "");
}

TEST(Velmoraparser, PageWithoutMatchesGivesEmptyLists) {
    // Divs written inside a comment or a script are text, not elements, so they must not be found.
    for (const char* html : {"", "just text", "<!-- <div id=type> -->", "<p>a<p>b",
                             "<script><div id=\"type\"></div></script>"}) {
        const html::Node page = html::parse(html);
        EXPECT_TRUE(searchTag(page, {"div", {{"id", "type"}}}).empty()) << html;
        EXPECT_TRUE(searchEmptyTag(page, {"div"}).empty()) << html;
    }
}

TEST(Velmoraparser, SearchesReachElementsPastTheDepthBound) {
    std::string html;
    for (std::size_t i = 0; i < html::kMaxDepth + 10; ++i) html += "<div>";
    html += R"(<div id="type">Banner</div>)";
    const html::Node page = html::parse(html);
    const auto found = searchTag(page, {"div", {{"id", "type"}}});
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(getAttr(*found[0], "id"), "type");
    // The loop opens kMaxDepth + 10 divs and the one with the id makes kMaxDepth + 11, each listed
    // once.
    EXPECT_EQ(searchEmptyTag(page, {"div"}).size(), html::kMaxDepth + 11);
}

}  // namespace
}  // namespace qh::velmoraparser
