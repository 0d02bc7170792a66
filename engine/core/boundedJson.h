#pragma once
// JSON from outside the game (state files, network answers) read with a bound on nesting.
//
// nlohmann's parser itself keeps its stack on the heap, but copying, comparing and writing a
// value recurse once per level, so a file of a few hundred kilobytes of "[[[[..." would take the
// stack down long after it was read. Every value deeper than the bound is dropped while parsing,
// so nothing the game holds is ever deeper than that.

#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace qh {

// Far deeper than any record the game stores (settings are three levels deep).
inline constexpr int kMaxJsonDepth = 64;

struct BoundedJson {
    nlohmann::json value;   // discarded (is_discarded()) when the text is not JSON at all
    bool trimmed = false;   // some part was nested deeper than the bound and was left out
};

BoundedJson parseBoundedJson(std::string_view text, int maxDepth = kMaxJsonDepth);

// How deep a value goes (a scalar is 0, [] is 1); walks without recursion.
int jsonDepth(const nlohmann::json& value);

// A short description of a value for a log line: scalars and texts clipped to `limit`
// characters, records and lists by their kind and size only.
std::string describeJson(const nlohmann::json& value, size_t limit = 40);

}  // namespace qh
