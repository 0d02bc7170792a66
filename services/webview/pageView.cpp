/*
 * Draws a simple ad page without a browser engine. An address goes from request() through load(),
 * where the handler and then the scheme check may stop it, to an HTTP fetch whose answer comes
 * back to onPage(); that follows redirects by calling load() again or hands the body to
 * showPage(). There the parsed page becomes tap areas and picture fetches, placed about the
 * frame's centre. Callbacks hold the view weakly and check removed_ and current_ before drawing,
 * so a late answer finds a view that is gone or has moved on and does nothing.
 */
#include "services/webview/pageView.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "services/html/htmlParser.h"

namespace qh::webview {

std::string schemeOf(const std::string& url) {
    // RFC 3986: a letter, then letters, digits, "+", "-", "." up to the ":".
    if (url.empty() || !std::isalpha(static_cast<unsigned char>(url[0]))) return {};
    for (std::size_t i = 1; i < url.size(); ++i) {
        // The character functions take only unsigned char values (or EOF); a plain char may be
        // negative for bytes above 127.
        const unsigned char c = static_cast<unsigned char>(url[i]);
        if (c == ':') {
            std::string s = url.substr(0, i);
            for (char& ch : s) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
            return s;
        }
        if (!std::isalnum(c) && c != '+' && c != '-' && c != '.') return {};
    }
    return {};
}

std::string resolveUrl(const std::string& base, const std::string& ref) {
    if (!schemeOf(ref).empty()) return ref;
    const std::size_t schemeEnd = base.find("://");
    if (schemeEnd == std::string::npos) return ref;
    const std::size_t hostEnd = base.find('/', schemeEnd + 3);
    const std::string origin = hostEnd == std::string::npos ? base : base.substr(0, hostEnd);
    if (ref.rfind("//", 0) == 0) return base.substr(0, schemeEnd + 1) + ref;
    if (!ref.empty() && ref[0] == '/') return origin + ref;
    std::string dir = hostEnd == std::string::npos ? origin + "/" : base.substr(0, base.rfind('/') + 1);
    // A query or fragment of the page is not part of its folder.
    if (const std::size_t q = dir.find_first_of("?#"); q != std::string::npos) dir = dir.substr(0, dir.rfind('/', q) + 1);
    return dir + ref;
}

namespace {

// Reads the leading number and ignores what follows, so "640px" gives 640. A missing, negative,
// non-finite or huge value gives nothing, and the caller's default takes its place. Zero passes,
// so callers that divide must check for it.
std::optional<double> number(const html::Node& n, const char* name) {
    const auto it = n._attr.find(name);
    if (it == n._attr.end()) return std::nullopt;
    double v = 0;
    const std::string& s = it->second;
    const auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (ec != std::errc() || p == s.data() || !std::isfinite(v) || v < 0 || v > 100000) return std::nullopt;
    return v;
}

std::string attr(const html::Node& n, const char* name) {
    const auto it = n._attr.find(name);
    return it == n._attr.end() ? std::string() : it->second;
}

// Depth first, in page order. The result points into the tree and is good only as long as the tree
// is.
const html::Node* findFirst(const html::Node& n, std::string_view tag, int depth = 0) {
    if (n.isElement() && n._tag == tag) return &n;
    if (depth > static_cast<int>(html::kMaxDepth) + 2) return nullptr;
    for (const auto& c : n.children)
        if (const html::Node* f = findFirst(*c, tag, depth + 1)) return f;
    return nullptr;
}

struct Picture {
    std::string src;
    double x = 0, y = 0, w = 0, h = 0;
    // Points into the parsed page, so a Picture must not outlive it; showPage() keeps both in the
    // same call.
    const html::Node* link = nullptr;  // the <a> around it
};

// Pictures in page order with the link each one sits in. The parser bounds the depth, so this
// walk cannot run away.
void collect(const html::Node& n, const html::Node* link, std::vector<Picture>& out, double pageW, double pageH) {
    if (n.isText()) return;
    // link is a by-value parameter: the change reaches this node's children but not its siblings,
    // and an inner link replaces an outer one.
    if (n._tag == "a" && n._attr.count("href")) link = &n;
    if (n._tag == "img" && n._attr.count("src")) {
        Picture p;
        p.src = attr(n, "src");
        p.x = number(n, "x").value_or(0);
        p.y = number(n, "y").value_or(0);
        p.w = number(n, "width").value_or(pageW);
        p.h = number(n, "height").value_or(pageH);
        p.link = link;
        out.push_back(std::move(p));
    }
    for (const auto& c : n.children) collect(*c, link, out, pageW, pageH);
}

}  // namespace

// The constructor is private, which rules out make_shared. A shared owner must exist before load()
// runs, since it calls shared_from_this() and weak_from_this().
std::shared_ptr<PageView> PageView::create(PageViewServices services, Frame frame, ShouldLoad shouldLoad) {
    return std::shared_ptr<PageView>(new PageView(std::move(services), frame, std::move(shouldLoad)));
}

PageView::PageView(PageViewServices services, Frame frame, ShouldLoad shouldLoad)
    : svc_(std::move(services)), frame_(frame), shouldLoad_(std::move(shouldLoad)) {
    Group* parent = svc_.parent ? svc_.parent : &svc_.engine.overlay();
    group_ = newGroup(parent);
    group_->name = "webview";
    // The group's origin is the frame's centre: left 100 and width 640 put x at 420.
    group_->x = frame_.left + frame_.width / 2;
    group_->y = frame_.top + frame_.height / 2;
    // Page contents get a group of their own, so showPage() can empty it without touching the
    // outer group that callers hold and move.
    content_ = newGroup(group_.get());
}

// Cancelling goes through the HTTP client held by reference, so that client has to outlive the
// view.
PageView::~PageView() { cancelAll(); }

void PageView::cancelAll() {
    if (pageRequest_) svc_.http.cancel(pageRequest_);
    pageRequest_ = 0;
    for (auto id : imageRequests_) svc_.http.cancel(id);
    imageRequests_.clear();
}

void PageView::removeSelf() {
    if (removed_) return;
    // Set before the clean-up, so a repeated call returns at once and later answers see the view
    // as gone.
    removed_ = true;
    cancelAll();
    svc_.engine.tweens.cancelAll(group_.get());
    group_->removeSelf();
}

void PageView::request(const std::string& url) { load(url, 0); }

void PageView::load(const std::string& url, int redirects) {
    if (removed_) return;
    reported.push_back(url);
    if (shouldLoad_) {
        // The handler may remove this view, or drop the last owner of it: hold on meanwhile.
        const auto self = shared_from_this();
        const ShouldLoad handler = shouldLoad_;
        // The handler may agree and still have removed the view, so both are checked.
        if (!handler(url) || removed_) return;
    }
    const std::string scheme = schemeOf(url);
    if (scheme != "http" && scheme != "https") {
        log("web view: cannot load a " + (scheme.empty() ? std::string("relative") : scheme) + " address: " + url);
        loadFailed();
        return;
    }
    loaded.push_back(url);
    // One page fetch at a time: a newer address replaces the one still under way. Pictures of the
    // shown page go on loading until a new page arrives.
    if (pageRequest_) svc_.http.cancel(pageRequest_);
    http::Request req;
    req.url = url;
    req.connectTimeoutMs = svc_.connectTimeoutMs;
    req.timeoutMs = svc_.timeoutMs;
    req.maxResponseBytes = kMaxPageBytes;
    std::weak_ptr<PageView> weak = weak_from_this();
    pageRequest_ = svc_.http.get(std::move(req), [weak, url, redirects](const http::Response& r) {
        if (auto self = weak.lock()) self->onPage(url, redirects, r);
    });
}

void PageView::onPage(const std::string& url, int redirects, const http::Response& r) {
    // Cleared first: this request is finished, and a redirect below would otherwise cancel it in
    // load().
    pageRequest_ = 0;
    if (removed_) return;
    if (!r.answered()) {
        log("web view: " + url + " did not load: " + r.error);
        loadFailed();
        return;
    }
    if (r.status >= 300 && r.status < 400 && !r.header("Location").empty()) {
        // The first address comes with redirects 0, so five redirects are followed and a sixth
        // fails.
        if (redirects >= kMaxRedirects) {
            log("web view: too many redirects at " + url);
            loadFailed();
            return;
        }
        // A redirect is one more address the page is about to load: the handler hears it too.
        load(resolveUrl(url, r.header("Location")), redirects + 1);
        return;
    }
    if (!r.ok()) {
        log("web view: " + url + " answered " + std::to_string(r.status));
        loadFailed();
        return;
    }
    showPage(url, r.body);
}

void PageView::loadFailed() {
    // A view that never got a page shows nothing and offers nothing to close it by: it goes. One
    // that shows a page keeps it when a later address fails, as a browser does.
    if (current_.empty()) removeSelf();
}

void PageView::showPage(const std::string& url, const std::string& body) {
    // Old pictures are dropped before the new page is built, so they are neither counted nor drawn
    // on it.
    for (auto id : imageRequests_) svc_.http.cancel(id);
    imageRequests_.clear();
    links_.clear();
    picturesShown_ = 0;
    content_->removeAll();
    // Set before any picture is fetched: fetchPicture() remembers this address and later compares
    // it to tell whether its page is still shown.
    current_ = url;

    const html::Node page = html::parse(body);
    double pageW = frame_.width, pageH = frame_.height;
    if (const html::Node* b = findFirst(page, "body")) {
        pageW = number(*b, "width").value_or(pageW);
        pageH = number(*b, "height").value_or(pageH);
    }
    // Guards the divisions below against a page that declares a zero size.
    if (pageW <= 0 || pageH <= 0) return;
    // The smaller ratio makes the whole page fit. A 640 x 110 page in a 320 x 110 frame gets scale
    // 0.5, so x0 is -160 and y0 is -27.5.
    const double scale = std::min(frame_.width / pageW, frame_.height / pageH);
    // Page (0, 0) in the view's coordinates: the page centred in the frame.
    const double x0 = -pageW * scale / 2, y0 = -pageH * scale / 2;

    // A transparent pad over the frame: a tap on the ad never falls through to the game below.
    auto pad = newRect(content_.get(), 0, 0, frame_.width, frame_.height);
    pad->setFillColor(0, 0, 0, 0);
    // The view owns content_, which holds the pad and its callback; a strong pointer here would
    // close a cycle and keep the view alive.
    std::weak_ptr<PageView> weak = weak_from_this();
    pad->onTap = [weak](const TapEvent& e) {
        if (auto self = weak.lock()) self->tapAt(e.x, e.y);
        return true;
    };

    std::vector<Picture> pictures;
    collect(page, nullptr, pictures, pageW, pageH);
    // The limit counts places, before repeated addresses are merged. Links on the pictures cut off
    // are not tappable either.
    if (pictures.size() > kMaxImages) {
        log("web view: " + url + " has " + std::to_string(pictures.size()) + " pictures; showing the first " +
            std::to_string(kMaxImages));
        pictures.resize(kMaxImages);
    }
    // A picture the page uses more than once is fetched once, as a browser's cache would, and
    // drawn in every place: one fault in it is one failed fetch, not one per place.
    std::vector<std::pair<std::string, std::vector<Bounds>>> fetches;
    for (const Picture& p : pictures) {
        const Bounds area{x0 + p.x * scale, y0 + p.y * scale, x0 + (p.x + p.w) * scale, y0 + (p.y + p.h) * scale};
        // The tap area is recorded now, whatever becomes of the picture, so a link works before
        // its picture arrives or when it fails.
        if (p.link) links_.push_back(PageLink{resolveUrl(url, attr(*p.link, "href")), attr(*p.link, "target"), area});
        const std::string src = resolveUrl(url, p.src);
        // Compares resolved addresses, so "a.png" and its full address share one fetch.
        auto same = std::find_if(fetches.begin(), fetches.end(), [&src](const auto& f) { return f.first == src; });
        if (same == fetches.end())
            fetches.emplace_back(src, std::vector<Bounds>{area});
        else
            same->second.push_back(area);
    }
    for (auto& [src, areas] : fetches) fetchPicture(src, std::move(areas));
}

void PageView::fetchPicture(const std::string& src, std::vector<Bounds> areas) {
    const std::string scheme = schemeOf(src);
    if (scheme != "http" && scheme != "https") {
        log("web view: skipped a picture that is not on the web: " + src);
        return;
    }
    http::Request req;
    req.url = src;
    req.connectTimeoutMs = svc_.connectTimeoutMs;
    req.timeoutMs = svc_.timeoutMs;
    req.maxResponseBytes = kMaxImageBytes;
    std::weak_ptr<PageView> weak = weak_from_this();
    std::weak_ptr<Group> content = content_;
    const std::string page = current_;
    // The callback needs its own request's id, which is known only once get() returns; the shared
    // value lets it be filled in afterwards.
    auto id = std::make_shared<http::AsyncHttp::RequestId>(0);
    *id = svc_.http.get(std::move(req), [weak, content, page, src, areas = std::move(areas), id](const http::Response& r) {
        auto self = weak.lock();
        if (!self) return;
        // Done before any early return, so failed pictures stop counting as pending too.
        std::erase(self->imageRequests_, *id);
        if (self->removed_ || self->current_ != page) return;
        if (!r.ok()) {
            log("web view: picture " + src + " did not load" + (r.answered() ? "" : ": " + r.error));
            return;
        }
        if (!self->svc_.decodeImage) return;
        self->svc_.decodeImage(r.body, [weak, content, page, src, areas](SheetPtr sheet) {
            // Later, perhaps: the view may have gone or moved on meanwhile.
            auto self = weak.lock();
            if (!self || self->removed_ || self->current_ != page) return;
            auto group = content.lock();
            if (!sheet || !group) {
                log("web view: picture " + src + " is no picture we can show");
                return;
            }
            for (const Bounds& area : areas) {
                auto img = newImage(group.get(), sheet, 1);
                img->width = area.xMax - area.xMin;
                img->height = area.yMax - area.yMin;
                // Images are placed by their centre while areas hold edges: -160 to 160 gives x 0
                // and width 320.
                img->x = (area.xMin + area.xMax) / 2;
                img->y = (area.yMin + area.yMax) / 2;
                // Counts places, not files: one picture used three times adds three.
                ++self->picturesShown_;
            }
        });
    });
    imageRequests_.push_back(*id);
}

bool PageView::tapAt(double contentX, double contentY) {
    if (removed_) return false;
    // Noted before the link is followed, so a handler called from request() already finds this tap
    // with tappedWithin(). Taps that hit no link count as well.
    noteTap();
    double lx = 0, ly = 0;
    // Link areas are in the group's own coordinates, so the tap is converted through the group as
    // it stands now, moved or scaled.
    group_->contentToLocal(contentX, contentY, lx, ly);
    // The topmost link first: later pictures are drawn over earlier ones.
    for (auto it = links_.rbegin(); it != links_.rend(); ++it) {
        if (it->area.contains(lx, ly)) {
            const std::string url = it->url;  // request() may clear the links
            request(url);
            return true;
        }
    }
    return false;
}

}  // namespace qh::webview
