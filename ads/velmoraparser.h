#pragma once

// velmoraparser: the tag search the ad client reads house-ad descriptions with. It finds
// elements of a parsed page by tag name and attribute value and reads their attributes.

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "services/html/htmlParser.h"

namespace qh::velmoraparser {

struct TagQuery {
    std::string tag;
    // Attribute name -> wanted value.
    std::map<std::string, std::string, std::less<>> conditions{};
};

// Every element named `query.tag` (exactly, case included), once for every condition it meets:
// once for the usual single condition, never when it meets none. The walk is depth first and
// takes an element's children, in page order, before the element itself.
std::vector<const html::Node*> searchTag(const html::Node& tree, const TagQuery& query);

// Every element named `query.tag`, whatever its attributes; the conditions are not looked at.
std::vector<const html::Node*> searchEmptyTag(const html::Node& tree, const TagQuery& query);

// The node's attribute of that name, if it has one.
std::optional<std::string> getAttr(const html::Node& node, std::string_view name);

}  // namespace qh::velmoraparser
