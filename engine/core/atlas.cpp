/*
 * Builds the frame table from JSON text, or from one picture's size, and answers lookups by number
 * or name. Parsing fills a local atlas and returns it only after every frame has passed its
 * checks, so a caller gets a whole table or nothing. Rectangles, names and the name index grow
 * together: frame n sits at position n - 1 in both lists, and the index maps its name to n.
 */
#include "engine/core/atlas.h"

#include <nlohmann/json.hpp>

#include "engine/core/boundedJson.h"

namespace qh {

namespace {
// Lookups return references, so a number out of range needs an object that outlives the call;
// these two serve every such miss.
const FrameRect kNoFrame{};
const std::string kNoName;

// A missing key and a value such as 12.0 or "12" both give false and leave out unchanged.
bool readInt(const nlohmann::json& j, const char* key, int& out) {
    auto it = j.find(key);
    if (it == j.end() || !it->is_number_integer()) return false;
    out = it->get<int>();
    return true;
}
}  // namespace

std::optional<Atlas> Atlas::parse(std::string_view text, std::string& error) {
    nlohmann::json j = parseBoundedJson(text).value;
    if (j.is_discarded() || !j.is_object()) {
        error = "atlas is not a JSON object";
        return std::nullopt;
    }
    Atlas a;
    if (auto it = j.find("name"); it != j.end() && it->is_string()) a.name_ = it->get<std::string>();
    // Either key alone makes both required. With neither, the size stays 0 by 0 and the edge check
    // below is skipped.
    if (j.contains("width") || j.contains("height")) {
        if (!readInt(j, "width", a.sheetW_) || !readInt(j, "height", a.sheetH_) || a.sheetW_ <= 0 ||
            a.sheetH_ <= 0) {
            error = "atlas sheet size is not a pair of positive whole numbers";
            return std::nullopt;
        }
    }
    auto frames = j.find("frames");
    if (frames == j.end() || !frames->is_array() || frames->empty()) {
        error = "atlas has no frames";
        return std::nullopt;
    }
    for (const auto& f : *frames) {
        FrameRect r;
        // Taken before the push, so the first frame is number 1; messages and the index use the
        // same number.
        const int number = static_cast<int>(a.frames_.size()) + 1;
        if (!f.is_object() || !f.contains("name") || !f["name"].is_string() || !readInt(f, "x", r.x) ||
            !readInt(f, "y", r.y) || !readInt(f, "width", r.width) || !readInt(f, "height", r.height)) {
            error = "frame " + std::to_string(number) + " is malformed";
            return std::nullopt;
        }
        std::string name = f["name"].get<std::string>();
        if (r.x < 0 || r.y < 0 || r.width <= 0 || r.height <= 0) {
            error = "frame \"" + name + "\" has a negative or empty rectangle";
            return std::nullopt;
        }
        // Some frames were cut one pixel too wide by the packer and reach one pixel past the
        // sheet's edge; the renderer clamps them, so they are accepted. More than that is a
        // broken sheet.
        if (a.sheetW_ > 0 && (r.x + r.width > a.sheetW_ + 1 || r.y + r.height > a.sheetH_ + 1)) {
            // On a sheet 256 wide, a frame at x 200 may be 57 wide (257 is one past the edge) but
            // not 58.
            error = "frame \"" + name + "\" lies outside the sheet";
            return std::nullopt;
        }
        // emplace leaves an existing entry alone and reports false, which is how a repeated name
        // is caught.
        if (!a.index_.emplace(name, number).second) {
            error = "frame name \"" + name + "\" appears twice";
            return std::nullopt;
        }
        a.frames_.push_back(r);
        a.names_.push_back(std::move(name));
    }
    return a;
}

Atlas Atlas::single(std::string name, int width, int height) {
    Atlas a;
    a.name_ = name;
    a.sheetW_ = width;
    a.sheetH_ = height;
    a.frames_.push_back(FrameRect{0, 0, width, height});
    a.names_.push_back(name);
    // The name is moved only here, after the two copies above have been taken from it.
    a.index_.emplace(std::move(name), 1);
    return a;
}

const FrameRect& Atlas::frame(int number) const {
    if (number < 1 || number > frameCount()) return kNoFrame;
    return frames_[static_cast<size_t>(number - 1)];
}

const std::string& Atlas::frameName(int number) const {
    if (number < 1 || number > frameCount()) return kNoName;
    return names_[static_cast<size_t>(number - 1)];
}

std::optional<int> Atlas::getFrameIndex(std::string_view frameName) const {
    // The map is keyed by std::string, so the view is copied into one for the search.
    auto it = index_.find(std::string(frameName));
    if (it == index_.end()) return std::nullopt;
    return it->second;
}

}  // namespace qh
