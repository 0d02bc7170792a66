/*
 * Implements the scene tree: transforms, sizes, ordering, removal and sprite animation. A group
 * owns its children through shared pointers, while a child points back with a plain pointer that
 * insertion sets and removal clears. Positions are resolved by multiplying local transforms up the
 * parent chain, and sizes come from each node's contentSize, shifted by its anchor. Sprites keep
 * their played time and register with an animator on play; the animator holds them weakly and
 * steps them with the clock it is given.
 */
#include "engine/core/display.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "engine/core/log.h"

namespace qh {

// The product applies o first, then this. A move by 10 times a scale by 2 takes x = 3 to 6, then
// to 16, so a parent's transform belongs on the left.
Affine Affine::operator*(const Affine& o) const {
    return Affine{a * o.a + c * o.b, b * o.a + d * o.b, a * o.c + c * o.d,
                  b * o.c + d * o.d, a * o.tx + c * o.ty + tx, b * o.tx + d * o.ty + ty};
}

void Affine::apply(double x, double y, double& ox, double& oy) const {
    ox = a * x + c * y + tx;
    oy = b * x + d * y + ty;
}

Affine Affine::inverse() const {
    const double det = a * d - b * c;
    if (std::abs(det) < 1e-12) return Affine{0, 0, 0, 0, 0, 0};  // a zero scale hides everything
    const double ia = d / det, ib = -b / det, ic = -c / det, id = a / det;
    // The inverse offset is the old offset sent through the inverted 2x2 part and negated, so
    // applying both transforms in turn returns the starting point.
    return Affine{ia, ib, ic, id, -(ia * tx + ic * ty), -(ib * tx + id * ty)};
}

void TextMetrics::measure(const std::string&, double size, const std::string& text, double boxWidth, double& w,
                          double& h) const {
    // Without a font backend: half an em per character, lines of 1.2 em. Good enough for
    // hit-testing in tests; the SDL backend replaces it with real metrics.
    const double charW = size * 0.5;
    double widest = 0;
    int lines = 0;
    size_t start = 0;
    // The comparison includes the end, so empty text still counts as one line and a trailing
    // newline adds an empty one.
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        double lineW = static_cast<double>(end - start) * charW;
        if (boxWidth > 0 && lineW > boxWidth) {
            // Wrapping is by width alone, not at words: 25 bytes at size 20 make 250, which in a
            // box of 100 takes 3 lines, giving a height of 3 * 20 * 1.2 = 72.
            lines += static_cast<int>(std::ceil(lineW / boxWidth));
            lineW = boxWidth;
        } else {
            ++lines;
        }
        widest = std::max(widest, lineW);
        start = end + 1;
    }
    w = boxWidth > 0 ? boxWidth : widest;
    h = lines * size * 1.2;
}

// --- Node ---------------------------------------------------------------------------------

void Node::removeSelf() {
    if (parent_) {
        parent_->remove(this);  // may free this object; nothing below may touch it
        return;
    }
    markRemoved();
}

// Only this node loses its parent link. Descendants are flagged as removed but stay attached to
// one another, so a removed group keeps its subtree for whoever still holds it.
void Node::markRemoved() {
    removed_ = true;
    parent_ = nullptr;
    if (type_ == NodeType::Group) {
        // Iterative, so a very deep tree cannot exhaust the stack.
        std::vector<Group*> todo{static_cast<Group*>(this)};
        while (!todo.empty()) {
            Group* g = todo.back();
            todo.pop_back();
            for (auto& c : g->children_) {
                c->removed_ = true;
                if (c->type_ == NodeType::Group) todo.push_back(static_cast<Group*>(c.get()));
            }
        }
    }
}

void Node::toFront() {
    if (!parent_) return;
    auto& v = parent_->children_;
    auto it = std::find_if(v.begin(), v.end(), [this](const NodePtr& p) { return p.get() == this; });
    // Rotating moves this node to the end and keeps the order of the rest: [A, B, C] with A to the
    // front becomes [B, C, A].
    if (it != v.end()) std::rotate(it, it + 1, v.end());
}

void Node::toBack() {
    if (!parent_) return;
    auto& v = parent_->children_;
    auto it = std::find_if(v.begin(), v.end(), [this](const NodePtr& p) { return p.get() == this; });
    // The mirror case: [A, B, C] with C to the back becomes [C, A, B].
    if (it != v.end()) std::rotate(v.begin(), it, it + 1);
}

void Node::contentSize(const TextMetrics&, double& w, double& h) const { w = h = 0; }

Bounds Node::localBounds(const TextMetrics& m) const {
    double w = 0, h = 0;
    contentSize(m, w, h);
    // The anchor is the fraction of the size that lies before the origin: a width of 100 spans -50
    // to 50 at anchor 0.5, and 0 to 100 at anchor 0.
    return Bounds{-anchorX * w, -anchorY * h, (1 - anchorX) * w, (1 - anchorY) * h};
}

Affine Node::localTransform() const {
    const double r = rotation * std::numbers::pi / 180.0;
    const double cs = std::cos(r), sn = std::sin(r);
    // Scale acts first, then rotation in degrees, then the move to x, y. At 90 degrees and scale
    // 1, local (1, 0) lands on (x, y + 1).
    return Affine{cs * xScale, sn * xScale, -sn * yScale, cs * yScale, x, y};
}

Affine Node::worldTransform() const {
    Affine t = localTransform();
    // Each ancestor is multiplied on the left, so a point passes through the nearest parent first
    // and the root last.
    for (const Node* p = parent_; p; p = p->parent_) t = p->localTransform() * t;
    return t;
}

void Node::contentToLocal(double cx, double cy, double& lx, double& ly) const {
    worldTransform().inverse().apply(cx, cy, lx, ly);
}

void Node::localToContent(double lx, double ly, double& cx, double& cy) const {
    worldTransform().apply(lx, ly, cx, cy);
}

// One hidden or fully transparent ancestor is enough to hide the node, whatever its own settings
// are.
bool Node::effectivelyVisible() const {
    for (const Node* n = this; n; n = n->parent_)
        if (!n->visible || n->alpha <= 0) return false;
    return true;
}

// --- Group --------------------------------------------------------------------------------

Group::~Group() {
    // Tear children down without recursion: move grandchildren up into a flat list first.
    std::vector<NodePtr> pending;
    // Swapping empties children_ first, so the vector's own destructor has nothing left to free
    // recursively.
    pending.swap(children_);
    while (!pending.empty()) {
        NodePtr n = std::move(pending.back());
        pending.pop_back();
        n->parent_ = nullptr;
        n->removed_ = true;
        // A count of 1 means only this list holds the group, so its children can be taken and it
        // dies empty. A group that someone else still holds keeps its children.
        if (n->type() == NodeType::Group && n.use_count() == 1) {
            auto* g = static_cast<Group*>(n.get());
            for (auto& c : g->children_) pending.push_back(std::move(c));
            g->children_.clear();
        }
    }
}

void Group::insert(const NodePtr& child) { insert(numChildren(), child); }

void Group::insert(int index, const NodePtr& child) {
    if (!child || child.get() == this) return;
    for (const Node* p = this; p; p = p->parent_)
        if (p == child.get()) return;  // a group cannot hold its own ancestor
    // This reference keeps the child alive between leaving the old list and entering the new one.
    NodePtr keep = child;             // the old parent may hold the only reference
    if (child->parent_) {
        auto& v = child->parent_->children_;
        std::erase_if(v, [&](const NodePtr& p) { return p.get() == child.get(); });
    }
    // Clamped only after the child has left its old place, because moving within the same group
    // shortens the list. With [A, B, C], inserting A at 3 is clamped to 2 and gives [B, C, A].
    index = std::clamp(index, 0, numChildren());
    children_.insert(children_.begin() + index, keep);
    keep->parent_ = this;
    keep->removed_ = false;
}

void Group::remove(Node* child) {
    auto it = std::find_if(children_.begin(), children_.end(), [&](const NodePtr& p) { return p.get() == child; });
    if (it == children_.end()) return;
    // Held until the function returns, so the node is still alive while it is marked, even when
    // the list had the last reference.
    NodePtr keep = std::move(*it);
    children_.erase(it);
    keep->markRemoved();
}

int Group::indexOf(const Node* child) const {
    for (size_t i = 0; i < children_.size(); ++i)
        if (children_[i].get() == child) return static_cast<int>(i);
    return -1;
}

void Group::removeAll() {
    while (!children_.empty()) children_.back()->removeSelf();
}

// --- Leaves -------------------------------------------------------------------------------

Image::Image(SheetPtr s, int f) : Node(NodeType::Image), sheet(std::move(s)), frame(f) {
    // The size is copied once from the frame; changing frame later does not update it. A number
    // the atlas lacks gives 0 by 0.
    if (sheet) {
        const FrameRect& r = sheet->atlas.frame(frame);
        width = r.width;
        height = r.height;
    }
}

void Image::contentSize(const TextMetrics&, double& w, double& h) const {
    w = width;
    h = height;
}

void Shape::contentSize(const TextMetrics&, double& w, double& h) const {
    if (type() == NodeType::Circle) {
        w = h = radius * 2;
    } else {
        w = width;
        h = height;
    }
}

void Text::contentSize(const TextMetrics& m, double& w, double& h) const {
    Measured& c = measured_;
    // Measuring is repeated only when one of its inputs differs from the cached ones, including
    // which metrics object is asked. Any new input to measure must join this comparison, or a
    // stale size would be returned.
    if (c.metrics != &m || c.fontSize != fontSize || c.boxWidth != boxWidth || c.text != text || c.font != font) {
        m.measure(font, fontSize, text, boxWidth, c.w, c.h);
        c.metrics = &m;
        c.fontSize = fontSize;
        c.boxWidth = boxWidth;
        c.text = text;
        c.font = font;
    }
    w = c.w;
    h = c.h;
    // Applied after the cache, so changing boxHeight takes effect without measuring again.
    if (boxHeight > 0) h = boxHeight;
}

// --- Sprite -------------------------------------------------------------------------------

Sprite::Sprite(SheetPtr s, std::vector<SpriteSequence> seqs)
    : Node(NodeType::Sprite), sheet(std::move(s)), seqs_(std::move(seqs)) {}

const std::string& Sprite::sequence() const {
    static const std::string none;
    return seqs_.empty() ? none : seqs_[seq_].name;
}

int Sprite::frame() const {
    // 0 is no frame number, since atlas frames start at 1; contentSize then gets the empty
    // rectangle and reports 0 by 0.
    if (seqs_.empty() || seqs_[seq_].frames.empty()) return 0;
    return seqs_[seq_].frames[static_cast<size_t>(index_)];
}

void Sprite::contentSize(const TextMetrics&, double& w, double& h) const {
    w = h = 0;
    if (!sheet) return;
    const FrameRect& r = sheet->atlas.frame(frame());
    w = r.width;
    h = r.height;
}

// Resumes from elapsed_, so a paused sprite goes on where it was. Began is sent only when no time
// has been played yet, and calling this while already playing does nothing.
void Sprite::play() {
    if (seqs_.empty() || playing_) return;
    playing_ = true;
    runStart_ = -1;  // the run starts on the animator's next step, at the clock it reads then
    if (animator_) {
        runStart_ = animator_->now();
        animator_->track(std::static_pointer_cast<Sprite>(shared_from_this()));
    }
    if (onSprite && elapsed_ == 0) onSprite(SpriteEvent{SpriteEvent::Phase::Began, sequence()});
}

void Sprite::pause() {
    if (!playing_) return;
    const int64_t now = animator_ ? animator_->now() : lastNow_;
    // Time of the current run is banked here, so the clock may move on during the pause without
    // advancing the animation. A run whose start was never set adds nothing.
    if (runStart_ >= 0) elapsed_ += now - runStart_;
    playing_ = false;
    runStart_ = -1;
}

// Switching rewinds to the first frame and leaves the sprite stopped, so play() must follow. An
// unknown name changes nothing but is logged.
bool Sprite::setSequence(const std::string& name) {
    for (size_t i = 0; i < seqs_.size(); ++i) {
        if (seqs_[i].name == name) {
            seq_ = i;
            index_ = 0;
            elapsed_ = 0;
            playing_ = false;
            runStart_ = -1;
            return true;
        }
    }
    log("sprite has no sequence \"" + name + "\"");
    return false;
}

void Sprite::setFrame(int indexInSequence) {
    if (seqs_.empty()) return;
    const int n = static_cast<int>(seqs_[seq_].frames.size());
    // The argument counts from 1 while index_ counts from 0; values out of range land on the first
    // or last frame.
    index_ = std::clamp(indexInSequence - 1, 0, std::max(0, n - 1));
    const auto& s = seqs_[seq_];
    const int64_t perFrame = s.time > 0 ? s.time : 33;
    // Played time is set to match the frame: in a 400 ms cycle of 4 frames, frame 3 gives index 2
    // and 200 ms.
    elapsed_ = s.time > 0 ? (s.time * index_) / std::max(1, n) : perFrame * index_;
    // The run restarts at the current clock, otherwise time played before the jump would be added
    // on top.
    if (playing_) runStart_ = animator_ ? animator_->now() : lastNow_;
}

void Sprite::step(int64_t now) {
    lastNow_ = now;
    if (!playing_ || seqs_.empty()) return;
    if (runStart_ < 0) runStart_ = now;
    const SpriteSequence& s = seqs_[seq_];
    const int n = static_cast<int>(s.frames.size());
    // A sequence without frames stops here, ahead of the divisions by n.
    if (n == 0) return;
    const int64_t played = elapsed_ + (now - runStart_);
    // Frame k of a cycle shows from k*time/n; with no cycle time, one frame per display frame.
    int64_t k = s.time > 0 ? (played * n) / s.time : played / 33;
    // With 4 frames in 400 ms, 250 ms gives k = 2 in cycle 0, and 450 ms gives k = 4, which is
    // cycle 1 at index 0.
    const int64_t cycle = k / n;
    // A loopCount of 0 or less repeats without end. With a count of 1 the sprite above ends at 400
    // ms and stays on its last frame.
    if (s.loopCount > 0 && cycle >= s.loopCount) {
        index_ = n - 1;
        // The state is reset before the callback, so a handler may call play() or setSequence()
        // and its effect is kept.
        playing_ = false;
        elapsed_ = 0;
        runStart_ = -1;
        if (onSprite) onSprite(SpriteEvent{SpriteEvent::Phase::Ended, s.name});
        return;
    }
    const int newIndex = static_cast<int>(k % n);
    if (newIndex != index_) {
        // A lower index means the cycle wrapped. A slow step that skips several frames still sends
        // a single event.
        const bool looped = newIndex < index_;
        index_ = newIndex;
        if (onSprite) onSprite(SpriteEvent{looped ? SpriteEvent::Phase::Loop : SpriteEvent::Phase::Next, s.name});
    }
}

void SpriteAnimator::track(const std::shared_ptr<Sprite>& s) {
    for (auto& w : sprites_)
        if (w.lock() == s) return;
    sprites_.push_back(s);
}

void SpriteAnimator::update(int64_t now) {
    // Sprites that stopped or were removed drop out of the list here; a callback may add new
    // ones while we step, so only the ones present at the start are stepped.
    const size_t n = sprites_.size();
    for (size_t i = 0; i < n; ++i) {
        // The lock keeps the sprite alive through its own callback, and indexing stays valid if a
        // callback's track() makes the list reallocate.
        auto s = sprites_[i].lock();
        if (s && !s->removed()) s->step(now);
    }
    // Pruned after the loop, so indices hold while stepping and a sprite restarted by its callback
    // stays listed.
    std::erase_if(sprites_, [](const std::weak_ptr<Sprite>& w) {
        auto s = w.lock();
        return !s || s->removed() || !s->isPlaying();
    });
}

// --- Makers -------------------------------------------------------------------------------

namespace {
template <class T>
std::shared_ptr<T> adopt(Group* parent, std::shared_ptr<T> n) {
    // Without a parent the returned pointer is the only reference, so the caller must keep it.
    if (parent) parent->insert(n);
    return n;
}
}  // namespace

GroupPtr newGroup(Group* parent) { return adopt(parent, std::make_shared<Group>()); }

std::shared_ptr<Image> newImage(Group* parent, SheetPtr sheet, int frame) {
    return adopt(parent, std::make_shared<Image>(std::move(sheet), frame));
}

std::shared_ptr<Image> newImage(Group* parent, SheetPtr sheet, std::string_view frameName) {
    // A missing sheet or an unknown name gives nullptr and inserts nothing, so callers must check
    // the result.
    if (!sheet) return nullptr;
    auto f = sheet->frameOf(frameName);
    if (!f) {
        log("no frame \"" + std::string(frameName) + "\" in " + sheet->atlas.name());
        return nullptr;
    }
    return newImage(parent, std::move(sheet), *f);
}

std::shared_ptr<Shape> newRect(Group* parent, double x, double y, double w, double h) {
    auto s = std::make_shared<Shape>(NodeType::Rect);
    s->x = x;
    s->y = y;
    s->width = w;
    s->height = h;
    return adopt(parent, s);
}

std::shared_ptr<Shape> newRoundedRect(Group* parent, double x, double y, double w, double h, double radius) {
    auto s = std::make_shared<Shape>(NodeType::RoundedRect);
    s->x = x;
    s->y = y;
    s->width = w;
    s->height = h;
    s->cornerRadius = radius;
    return adopt(parent, s);
}

std::shared_ptr<Shape> newCircle(Group* parent, double x, double y, double radius) {
    auto s = std::make_shared<Shape>(NodeType::Circle);
    s->x = x;
    s->y = y;
    s->radius = radius;
    return adopt(parent, s);
}

std::shared_ptr<Text> newText(Group* parent, const std::string& text, double x, double y, const std::string& font,
                              double size, double boxWidth, double boxHeight, TextAlign align) {
    auto t = std::make_shared<Text>();
    t->text = text;
    t->x = x;
    t->y = y;
    t->font = font;
    t->fontSize = size;
    t->boxWidth = boxWidth;
    t->boxHeight = boxHeight;
    t->align = align;
    return adopt(parent, t);
}

std::shared_ptr<Sprite> newSprite(Group* parent, SpriteAnimator& animator, SheetPtr sheet,
                                  const std::vector<NamedSequence>& sequences) {
    std::vector<SpriteSequence> seqs;
    for (const auto& ns : sequences) {
        SpriteSequence s{ns.name, {}, ns.time, ns.loopCount};
        for (const auto& f : ns.frames) {
            auto n = sheet ? sheet->frameOf(f) : std::nullopt;
            // Frames that are not found are logged and left out; the cycle time is then shared
            // among those that remain.
            if (n)
                s.frames.push_back(*n);
            else
                log("sprite sequence \"" + ns.name + "\": no frame \"" + f + "\"");
        }
        seqs.push_back(std::move(s));
    }
    auto sp = std::make_shared<Sprite>(std::move(sheet), std::move(seqs));
    // Only the animator's address is kept, so the animator must outlive any use of the sprite's
    // play, pause or setFrame.
    sp->animator_ = &animator;
    return adopt(parent, sp);
}

}  // namespace qh
