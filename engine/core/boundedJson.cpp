/*
 * Parses JSON under a nesting bound, measures how deep a value goes and shortens values for log
 * lines. The parser's depth counts from 0 at the outermost container, so a bound of 2 turns
 * [[[1]]] into [[]].
 */
#include "engine/core/boundedJson.h"

#include <utility>
#include <vector>

namespace qh {

using nlohmann::json;

BoundedJson parseBoundedJson(std::string_view text, int maxDepth) {
    BoundedJson out;
    bool trimmed = false;
    // Returning false for the start of a container drops it with everything inside; the parser
    // then builds nothing for that part.
    json::parser_callback_t keep = [&trimmed, maxDepth](int depth, json::parse_event_t event, json&) {
        if ((event == json::parse_event_t::object_start || event == json::parse_event_t::array_start) &&
            depth >= maxDepth) {
            trimmed = true;
            return false;
        }
        return true;
    };
    out.value = json::parse(text.begin(), text.end(), keep, /*allow_exceptions=*/false);
    // Text that fails to parse reports only a discarded value, even if a deep part was dropped
    // before the error.
    out.trimmed = trimmed && !out.value.is_discarded();
    return out;
}

int jsonDepth(const json& value) {
    int deepest = 0;
    std::vector<std::pair<const json*, int>> todo{{&value, 0}};
    while (!todo.empty()) {
        // Copied out, since pop_back destroys the entry. For [[1]] the outer list gives 1, the
        // inner 2, and the number is skipped.
        const auto [v, depth] = todo.back();
        todo.pop_back();
        if (!v->is_structured()) continue;
        if (depth + 1 > deepest) deepest = depth + 1;
        for (const json& child : *v) todo.emplace_back(&child, depth + 1);
    }
    return deepest;
}

std::string describeJson(const json& value, size_t limit) {
    if (value.is_object()) return "a record of " + std::to_string(value.size()) + " fields";
    if (value.is_array()) return "a list of " + std::to_string(value.size()) + " items";
    if (value.is_string()) {
        const auto& s = value.get_ref<const std::string&>();
        if (s.size() <= limit) return json(s).dump(-1, ' ', false, json::error_handler_t::replace);
        // The cut counts bytes and may split a UTF-8 character; the replace handler substitutes
        // the broken piece where the default would throw.
        return json(s.substr(0, limit)).dump(-1, ' ', false, json::error_handler_t::replace) + "...";
    }
    std::string text = value.dump();
    if (text.size() > limit) text = text.substr(0, limit) + "...";
    return text;
}

}  // namespace qh
