#pragma once
// The ad server's description of a house ad: a small HTML page of an image, a link and a few
// named divs. Read on its own, with nothing of the ad client around it, so it can be fuzzed.

#include <optional>
#include <string>

namespace qh::ads {

// What a house-ad description says, once every element was found.
struct AdDescription {
    std::string imagelink, ad_type, ad_id, ad_country, adlink, adtarget;
    double width = 0, height = 0, aspect = 0;
};
// Reads the description page; nothing when one of its elements is missing (or its size is no
// positive number).
std::optional<AdDescription> readDescription(const std::string& page);

// The page's text with its blanks at both ends cut away.
std::string trim(std::string s);

}  // namespace qh::ads
