#pragma once
// The frame table of one sprite sheet. Frames are numbered from 1 in the order the sheet's data
// lists them; everything else in the game asks for frames by name, because the numbers differ
// from world to world.

#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace qh {

struct FrameRect {
    int x = 0, y = 0, width = 0, height = 0;
};

class Atlas {
public:
    // Reads the on-disk form: {"name", "width", "height" (optional), "frames": [{"name", "x",
    // "y", "width", "height"}, ...]}. On bad input returns nothing and says why in error.
    static std::optional<Atlas> parse(std::string_view json, std::string& error);
    // A one-frame atlas for a single picture (terrain mask, previews, achievement images).
    static Atlas single(std::string name, int width, int height);

    const std::string& name() const { return name_; }
    int sheetWidth() const { return sheetW_; }   // 0 when the atlas gives no sheet size
    int sheetHeight() const { return sheetH_; }
    int frameCount() const { return static_cast<int>(frames_.size()); }
    // number in 1..frameCount(); anything else yields an empty rectangle.
    const FrameRect& frame(int number) const;
    const std::string& frameName(int number) const;
    std::optional<int> getFrameIndex(std::string_view frameName) const;
    const std::unordered_map<std::string, int>& frameIndex() const { return index_; }

private:
    std::string name_;
    int sheetW_ = 0, sheetH_ = 0;
    std::vector<FrameRect> frames_;
    std::vector<std::string> names_;
    std::unordered_map<std::string, int> index_;
};

}  // namespace qh
