/*
 * Turns the text of a house-ad page into an AdDescription, or into nothing. The page is parsed
 * once; the first img and a tags give the attributes, and divs looked up by id give the texts, two
 * of which positive() turns into numbers. All of it is gathered before a field is filled, so a
 * caller gets a whole description or none.
 */
#include "ads/adDescription.h"

#include <charconv>
#include <cmath>

#include "ads/velmoraparser.h"
#include "services/html/htmlParser.h"

namespace qh::ads {

namespace vp = velmoraparser;

std::string trim(std::string s) {
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (!s.empty() && blank(s.back())) s.pop_back();
    std::size_t i = 0;
    while (i < s.size() && blank(s[i])) ++i;
    return s.substr(i);
}

namespace {

// A div's text is its first child; a div whose first child is an element has none.
std::optional<std::string> divText(const html::Node& tree, const char* id) {
    const auto found = vp::searchTag(tree, vp::TagQuery{"div", {{"id", id}}});
    if (found.empty() || found.front()->children.empty()) return std::nullopt;
    const html::Node& first = *found.front()->children.front();
    if (!first.isText()) return std::nullopt;
    return first.text;
}

std::optional<double> positive(const std::optional<std::string>& text) {
    if (!text) return std::nullopt;
    const std::string t = trim(*text);
    double v = 0;
    // from_chars stops at the first character that cannot belong to the number, so "320px" leaves
    // p short of the end and is refused. It does accept "inf" and "nan", hence the isfinite test:
    // a NaN would slip past v <= 0.
    const auto [p, ec] = std::from_chars(t.data(), t.data() + t.size(), v);
    if (ec != std::errc() || p != t.data() + t.size() || !std::isfinite(v) || v <= 0) return std::nullopt;
    return v;
}

}  // namespace

std::optional<AdDescription> readDescription(const std::string& page) {
    const html::Node tree = html::parse(page);
    AdDescription ad;
    const auto imgs = vp::searchEmptyTag(tree, vp::TagQuery{"img"});
    const auto links = vp::searchEmptyTag(tree, vp::TagQuery{"a"});
    if (imgs.empty() || links.empty()) return std::nullopt;
    const auto src = vp::getAttr(*imgs.front(), "src");
    const auto href = vp::getAttr(*links.front(), "href");
    const auto target = vp::getAttr(*links.front(), "target");
    const auto type = divText(tree, "type");
    const auto width = positive(divText(tree, "width"));
    const auto height = positive(divText(tree, "height"));
    const auto id = divText(tree, "ad_id");
    const auto country = divText(tree, "country");
    if (!src || !href || !target || !type || !width || !height || !id || !country) return std::nullopt;
    ad.imagelink = *src;
    ad.adlink = *href;
    ad.adtarget = *target;
    ad.ad_type = trim(*type);
    ad.ad_id = trim(*id);
    ad.ad_country = trim(*country);
    ad.width = *width;
    ad.height = *height;
    // positive() has ruled out a zero width. A size of 320 by 50 gives 0.15625.
    ad.aspect = ad.height / ad.width;
    return ad;
}

}  // namespace qh::ads
