#pragma once
// The display tree. A parent owns its children (shared_ptr in its child list); everyone else —
// timers, tweens, callbacks, actors that only point at an object — should keep a weak handle,
// so that an object that was removed is simply absent. removeSelf() detaches at once; the memory
// goes when the last owner lets go, never while a callback still runs on it.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/atlas.h"

namespace qh {

class Group;
struct TouchEvent;
struct TapEvent;

struct Color {
    uint8_t r = 255, g = 255, b = 255, a = 255;
    friend bool operator==(const Color&, const Color&) = default;
};

// A 2D affine transform: (x, y) -> (a*x + c*y + tx, b*x + d*y + ty).
struct Affine {
    double a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;
    Affine operator*(const Affine& o) const;  // this after o
    void apply(double x, double y, double& ox, double& oy) const;
    Affine inverse() const;
};

struct Bounds {
    double xMin = 0, yMin = 0, xMax = 0, yMax = 0;
    bool contains(double x, double y) const { return x >= xMin && x <= xMax && y >= yMin && y <= yMax; }
};

// A loaded sprite sheet: its frame table and whatever the renderer made of its image. The
// texture is opaque here; the SDL backend owns what it points to.
struct Sheet {
    std::string path;
    Atlas atlas;
    std::shared_ptr<void> texture;
    int pixelWidth = 0, pixelHeight = 0;  // of the image as loaded
    // Of its texture, when that is larger than the picture (0: the picture's own size): the
    // renderer paints its shape strip below the picture, from texel row shapesRow (-1: none).
    int textureWidth = 0, textureHeight = 0;
    int shapesRow = -1;
    // By frame number: every texel of the frame fully opaque. Checked when the sheet loads, for
    // frames of 64 x 64 texels or more (a background can hide everything drawn before it).
    std::vector<bool> solid;
    // By frame, for the same frames: the box of its texels that are not wholly clear, from the
    // frame's top-left (width 0: not looked at, or nothing in it shows).
    std::vector<FrameRect> shows;
    std::optional<int> frameOf(std::string_view name) const { return atlas.getFrameIndex(name); }
};
using SheetPtr = std::shared_ptr<const Sheet>;

// Text size as the font backend measures it; the core keeps a rough stand-in for tests.
class TextMetrics {
public:
    virtual ~TextMetrics() = default;
    // Size of the laid-out text; boxWidth 0 means one line per '\n'.
    virtual void measure(const std::string& font, double size, const std::string& text, double boxWidth,
                         double& w, double& h) const;
};

enum class NodeType { Group, Image, Rect, RoundedRect, Circle, Text, Sprite };

struct MaskSpec {
    SheetPtr image;  // white lets the masked object through, black hides it
    double x = 0, y = 0, xScale = 1, yScale = 1;  // mask placement relative to the object
};

class Node : public std::enable_shared_from_this<Node> {
public:
    explicit Node(NodeType t) : type_(t) {}
    virtual ~Node() = default;
    Node(const Node&) = delete;
    Node& operator=(const Node&) = delete;

    NodeType type() const { return type_; }

    double x = 0, y = 0;
    double rotation = 0;  // degrees, clockwise on screen (y grows downwards)
    double xScale = 1, yScale = 1;
    double alpha = 1;
    bool visible = true;
    bool isHitTestable = false;  // takes touches even while invisible or transparent
    double anchorX = 0.5, anchorY = 0.5;
    std::string name;
    std::shared_ptr<MaskSpec> mask;

    // Listeners answer true when they handled the event, which stops it; false lets it pass to
    // the object below.
    std::function<bool(const TouchEvent&)> onTouch;
    std::function<bool(const TapEvent&)> onTap;

    // For the keyboard's ring (engine/core/keyFocus.h): the control it starts on when it comes up
    // over a screen, the screen's primary or safe choice; and what the control does when the ring
    // comes onto it (a row of tabs selects as the ring passes).
    bool focusDefault = false;
    std::function<void()> onFocus;

    Group* parent() const { return parent_; }
    bool removed() const { return removed_; }
    void removeSelf();
    void toFront();
    void toBack();
    void scale(double sx, double sy) { xScale *= sx; yScale *= sy; }
    void translate(double dx, double dy) { x += dx; y += dy; }

    // Untransformed size of the object's own content, before anchoring; 0 x 0 for a group.
    virtual void contentSize(const TextMetrics& m, double& w, double& h) const;
    Bounds localBounds(const TextMetrics& m) const;
    Affine localTransform() const;
    Affine worldTransform() const;  // to content coordinates
    void contentToLocal(double cx, double cy, double& lx, double& ly) const;
    void localToContent(double lx, double ly, double& cx, double& cy) const;
    // Sum of alpha and visibility up the tree: is any of it on screen?
    bool effectivelyVisible() const;

protected:
    friend class Group;
    void markRemoved();

private:
    NodeType type_;
    Group* parent_ = nullptr;
    bool removed_ = false;
};
using NodePtr = std::shared_ptr<Node>;
using NodeHandle = std::weak_ptr<Node>;

struct ClipRect {
    double x = 0, y = 0, w = 0, h = 0;  // in the group's own coordinates
};

class Group : public Node {
public:
    Group() : Node(NodeType::Group) {}
    ~Group() override;

    void insert(const NodePtr& child);              // on top
    void insert(int index, const NodePtr& child);   // index 0 is the bottom
    void remove(Node* child);
    int numChildren() const { return static_cast<int>(children_.size()); }
    const NodePtr& child(int i) const { return children_[static_cast<size_t>(i)]; }
    int indexOf(const Node* child) const;
    const std::vector<NodePtr>& children() const { return children_; }
    void removeAll();  // last first, as a scene tears down

    std::optional<ClipRect> clip;  // draw and hit-test children only inside it

private:
    friend class Node;
    std::vector<NodePtr> children_;
};
using GroupPtr = std::shared_ptr<Group>;

class Image : public Node {
public:
    Image(SheetPtr s, int f);
    SheetPtr sheet;
    int frame = 1;
    double width = 0, height = 0;  // display size: the frame's own unless stretched
    Color fill{};                   // tint, multiplied with the image
    void setFillColor(uint8_t r, uint8_t g, uint8_t b, uint8_t a = 255) { fill = {r, g, b, a}; }
    void contentSize(const TextMetrics& m, double& w, double& h) const override;
};

class Shape : public Node {
public:
    explicit Shape(NodeType t) : Node(t) {}
    double width = 0, height = 0;  // rectangles
    double cornerRadius = 0;       // rounded rectangles
    double radius = 0;             // circles
    Color fill{};
    Color stroke{0, 0, 0, 255};
    double strokeWidth = 0;
    void setFillColor(uint8_t r, uint8_t g, uint8_t b, uint8_t a = 255) { fill = {r, g, b, a}; }
    void setStrokeColor(uint8_t r, uint8_t g, uint8_t b, uint8_t a = 255) { stroke = {r, g, b, a}; }
    void contentSize(const TextMetrics& m, double& w, double& h) const override;
};

enum class TextAlign { Left, Center, Right };

class Text : public Node {
public:
    Text() : Node(NodeType::Text) {}
    std::string text;
    std::string font;
    double fontSize = 24;
    Color color{0, 0, 0, 255};
    double boxWidth = 0, boxHeight = 0;  // 0 = no box; a box wraps lines at its width
    TextAlign align = TextAlign::Left;
    void setFillColor(uint8_t r, uint8_t g, uint8_t b, uint8_t a = 255) { color = {r, g, b, a}; }
    void contentSize(const TextMetrics& m, double& w, double& h) const override;

private:
    // The last measure, kept with what it was measured from: a tap hit-tests every text on the
    // screen, and the renderer sizes each one every frame, while a text rarely changes.
    struct Measured {
        const TextMetrics* metrics = nullptr;
        std::string font, text;
        double fontSize = 0, boxWidth = 0, w = 0, h = 0;
    };
    mutable Measured measured_;
};

struct SpriteSequence {
    std::string name;
    std::vector<int> frames;  // frame numbers in the sprite's sheet
    int64_t time = 0;         // ms of one cycle; 0 = one frame per display frame
    int loopCount = 0;        // cycles; 0 = endless
};

struct SpriteEvent {
    enum class Phase { Began, Next, Loop, Ended } phase;
    std::string sequence;
};

class SpriteAnimator;
struct NamedSequence;

class Sprite : public Node {
public:
    Sprite(SheetPtr s, std::vector<SpriteSequence> seqs);
    SheetPtr sheet;
    Color fill{};
    void setFillColor(uint8_t r, uint8_t g, uint8_t b, uint8_t a = 255) { fill = {r, g, b, a}; }

    void play();
    void pause();
    bool isPlaying() const { return playing_; }
    // Switches sequence and rewinds it; the sprite stays paused until play().
    bool setSequence(const std::string& name);
    const std::string& sequence() const;
    int frame() const;           // current frame number in the sheet
    int frameInSequence() const { return index_ + 1; }
    void setFrame(int indexInSequence);  // 1-based, within the current sequence
    const std::vector<SpriteSequence>& sequences() const { return seqs_; }

    std::function<void(const SpriteEvent&)> onSprite;

    void contentSize(const TextMetrics& m, double& w, double& h) const override;

    // Called by the animator on each display frame.
    void step(int64_t now);

private:
    friend class SpriteAnimator;
    friend std::shared_ptr<Sprite> newSprite(Group*, SpriteAnimator&, SheetPtr, const std::vector<NamedSequence>&);
    std::vector<SpriteSequence> seqs_;
    size_t seq_ = 0;
    int index_ = 0;
    bool playing_ = false;
    int64_t elapsed_ = 0;    // ms played in this sequence, before the current run
    int64_t runStart_ = -1;  // clock time the current run began; -1 = not started yet
    int64_t lastNow_ = 0;
    SpriteAnimator* animator_ = nullptr;
};
using SpritePtr = std::shared_ptr<Sprite>;

// Steps every playing sprite on each display frame. Sprites register themselves when they play.
class SpriteAnimator {
public:
    explicit SpriteAnimator(const int64_t* clock) : clock_(clock) {}
    void track(const std::shared_ptr<Sprite>& s);
    void update(int64_t now);
    int64_t now() const { return *clock_; }
    size_t tracked() const { return sprites_.size(); }

private:
    const int64_t* clock_;
    std::vector<std::weak_ptr<Sprite>> sprites_;
};

// Makers. Each puts the new object on top of parent (when given) and returns it.
GroupPtr newGroup(Group* parent);
std::shared_ptr<Image> newImage(Group* parent, SheetPtr sheet, int frame);
// Looks the frame up by name; nothing when the sheet lacks it.
std::shared_ptr<Image> newImage(Group* parent, SheetPtr sheet, std::string_view frameName);
std::shared_ptr<Shape> newRect(Group* parent, double x, double y, double w, double h);
std::shared_ptr<Shape> newRoundedRect(Group* parent, double x, double y, double w, double h, double radius);
std::shared_ptr<Shape> newCircle(Group* parent, double x, double y, double radius);
std::shared_ptr<Text> newText(Group* parent, const std::string& text, double x, double y, const std::string& font,
                              double size, double boxWidth = 0, double boxHeight = 0,
                              TextAlign align = TextAlign::Left);
// Sequences given by frame name; unknown names are left out (with a log line).
struct NamedSequence {
    std::string name;
    std::vector<std::string> frames;
    int64_t time = 0;
    int loopCount = 0;
};
std::shared_ptr<Sprite> newSprite(Group* parent, SpriteAnimator& animator, SheetPtr sheet,
                                  const std::vector<NamedSequence>& sequences);

}  // namespace qh
