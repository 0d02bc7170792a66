#include "services/html/htmlParser.h"

#include <algorithm>
#include <array>
#include <unordered_map>
#include <utility>

namespace qh::html {

Node::~Node() {
    // Children are freed from a work list rather than by destructor recursion, so freeing a tree
    // costs no stack however the tree was built.
    std::vector<std::unique_ptr<Node>> pending = std::move(children);
    while (!pending.empty()) {
        std::unique_ptr<Node> node = std::move(pending.back());
        pending.pop_back();
        for (auto& child : node->children) pending.push_back(std::move(child));
        node->children.clear();
    }
}

std::string decodeEntities(std::string_view raw) {
    static constexpr std::array<std::pair<std::string_view, char>, 5> kEntities{{
        {"&nbsp;", ' '}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&amp;", '&'}}};
    std::string out;
    out.reserve(raw.size());
    std::size_t i = 0;
    while (i < raw.size()) {
        const std::size_t amp = raw.find('&', i);
        if (amp == std::string_view::npos) {
            out.append(raw.substr(i));
            break;
        }
        out.append(raw.substr(i, amp - i));
        i = amp;
        bool replaced = false;
        for (const auto& [name, ch] : kEntities) {
            if (raw.substr(i, name.size()) == name) {
                out.push_back(ch);
                i += name.size();
                replaced = true;
                break;
            }
        }
        if (!replaced) {
            out.push_back('&');
            ++i;
        }
    }
    return out;
}

namespace {

// Past this many open elements, further elements are kept in the tree but no longer remembered
// as open (they behave as if closed at once), so the list of open elements stays small even for
// megabytes of unclosed tags.
constexpr std::size_t kMaxOpen = 1u << 16;
// An end tag looks for its open element no further down than this; an end tag that would
// have to look deeper is taken as stray. This keeps every end tag a bounded amount of work.
constexpr std::size_t kEndTagReach = 1024;

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }
bool isAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
char toLower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

std::string lowered(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = toLower(c);
    return out;
}

template <std::size_t N>
bool contains(const std::array<std::string_view, N>& set, std::string_view name) {
    return std::find(set.begin(), set.end(), name) != set.end();
}

constexpr auto kVoid = std::to_array<std::string_view>(
    {"area", "base", "basefont", "br", "col", "frame", "hr", "img", "input", "isindex", "link",
     "meta", "param"});

// What may not stand inside a paragraph (or a dt): the block-level and table elements.
constexpr auto kBlock = std::to_array<std::string_view>(
    {"address", "article", "aside", "blockquote", "body", "caption", "center", "col",
     "colgroup", "dd", "details", "dialog", "dir", "div", "dl", "dt", "fieldset", "figcaption",
     "figure", "footer", "form", "frameset", "h1", "h2", "h3", "h4", "h5", "h6", "head",
     "header", "hgroup", "hr", "html", "isindex", "li", "main", "menu", "nav", "noframes", "ol",
     "p", "pre", "section", "summary", "table", "tbody", "td", "tfoot", "th", "thead", "tr",
     "ul"});

// What a table cell may not hold: the parts of the table around it.
constexpr auto kEndsCell = std::to_array<std::string_view>(
    {"caption", "col", "colgroup", "tbody", "td", "tfoot", "th", "thead", "tr"});

bool isBlock(std::string_view n) { return contains(kBlock, n); }

// Whether the start of element `next` closes the open element `open`, whose end tag may be
// left out. Both names are lower case. The rules follow the HTML 4 content models.
bool startCloses(std::string_view open, std::string_view next) {
    if (open == "p") return isBlock(next);
    if (open == "li") return next == "li";
    if (open == "dt") return next == "dt" || next == "dd" || isBlock(next);
    if (open == "dd") return next == "dt" || next == "dd";
    if (open == "option") return true;  // holds text only
    if (open == "colgroup") return next != "col";
    if (open == "thead" || open == "tbody" || open == "tfoot") return next != "tr";
    if (open == "tr") return next != "td" && next != "th";
    if (open == "td" || open == "th") return contains(kEndsCell, next);
    return false;
}

bool isRawText(std::string_view lowerName) { return lowerName == "script" || lowerName == "style"; }

class Parser {
public:
    explicit Parser(std::string_view source) : src_(source) { root_._tag = "#document"; }

    Node run() {
        while (pos_ < src_.size()) {
            if (src_[pos_] == '<') {
                markup();
            } else {
                const std::size_t lt = src_.find('<', pos_);
                const std::size_t end = lt == std::string_view::npos ? src_.size() : lt;
                addText(decodeEntities(src_.substr(pos_, end - pos_)));
                pos_ = end;
            }
        }
        // Whatever is still open ends with the page.
        open_.clear();
        return std::move(root_);
    }

private:
    struct Open {
        std::string lowerName;
        Node* node;  // null past kMaxDepth: such an element lives in the tree but takes no children
    };

    // Closes every open element from `size` upwards.
    void closeTo(std::size_t size) {
        while (open_.size() > size) {
            --openCount_[open_.back().lowerName];
            open_.pop_back();
        }
    }

    Node* target() {
        const std::size_t depth = std::min(open_.size(), kMaxDepth);
        return depth == 0 ? &root_ : open_[depth - 1].node;
    }

    void addText(std::string text) {
        if (text.empty()) return;
        Node* parent = target();
        // A text interrupted only by a comment or a stray end tag stays one text.
        if (!parent->children.empty() && parent->children.back()->isText()) {
            parent->children.back()->text += text;
            return;
        }
        auto node = std::make_unique<Node>();
        node->kind = Node::Kind::Text;
        node->text = std::move(text);
        parent->children.push_back(std::move(node));
    }

    char peek(std::size_t offset) const {
        return pos_ + offset < src_.size() ? src_[pos_ + offset] : '\0';
    }

    void skipPast(std::string_view terminator) {
        const std::size_t at = src_.find(terminator, pos_);
        pos_ = at == std::string_view::npos ? src_.size() : at + terminator.size();
    }

    void markup() {
        const char next = peek(1);
        if (isAsciiLetter(next)) {
            startTag();
        } else if (next == '/') {
            if (isAsciiLetter(peek(2))) {
                endTag();
            } else {
                skipPast(">");  // "</>" or "</ junk>": nothing
            }
        } else if (next == '!') {
            if (src_.substr(pos_, 4) == "<!--") {
                pos_ += 4;
                // "<!-->" and "<!--->" are whole (empty) comments in browsers too.
                if (peek(0) == '>') {
                    ++pos_;
                } else if (src_.substr(pos_, 2) == "->") {
                    pos_ += 2;
                } else {
                    skipPast("-->");
                }
            } else {
                skipPast(">");  // doctype and other declarations
            }
        } else if (next == '?') {
            skipPast(">");
        } else {
            addText("<");  // a lone '<' is just a character
            ++pos_;
        }
    }

    std::string_view readName() {
        const std::size_t begin = pos_;
        while (pos_ < src_.size() && !isSpace(src_[pos_]) && src_[pos_] != '/' && src_[pos_] != '>') {
            ++pos_;
        }
        return src_.substr(begin, pos_ - begin);
    }

    void skipSpace() {
        while (pos_ < src_.size() && isSpace(src_[pos_])) ++pos_;
    }

    // Reads the attributes up to and including '>'; returns whether the tag ended in "/>".
    bool readAttributes(Node& element) {
        while (true) {
            skipSpace();
            if (pos_ >= src_.size()) return false;
            const char c = src_[pos_];
            if (c == '>') {
                ++pos_;
                return false;
            }
            if (c == '/') {
                ++pos_;
                if (peek(0) == '>') {
                    ++pos_;
                    return true;
                }
                continue;
            }
            const std::size_t begin = pos_;
            ++pos_;  // a name has at least one character, even '=' or a quote
            while (pos_ < src_.size() && !isSpace(src_[pos_]) && src_[pos_] != '=' &&
                   src_[pos_] != '>' && src_[pos_] != '/') {
                ++pos_;
            }
            const std::string_view name = src_.substr(begin, pos_ - begin);
            skipSpace();
            std::string value;
            if (peek(0) == '=') {
                ++pos_;
                skipSpace();
                value = decodeEntities(readValue());
            }
            // The first of two same-named attributes counts, as in browsers.
            element._attr.emplace(std::string(name), std::move(value));
        }
    }

    std::string_view readValue() {
        const char quote = peek(0);
        if (quote == '"' || quote == '\'') {
            const std::size_t begin = pos_ + 1;
            const std::size_t close = src_.find(quote, begin);
            const std::size_t end = close == std::string_view::npos ? src_.size() : close;
            pos_ = close == std::string_view::npos ? src_.size() : close + 1;
            return src_.substr(begin, end - begin);
        }
        const std::size_t begin = pos_;
        while (pos_ < src_.size() && !isSpace(src_[pos_]) && src_[pos_] != '>') ++pos_;
        return src_.substr(begin, pos_ - begin);
    }

    void startTag() {
        ++pos_;  // '<'
        auto element = std::make_unique<Node>();
        element->_tag = std::string(readName());
        std::string lowerName = lowered(element->_tag);
        const bool selfClosed = readAttributes(*element);

        while (!open_.empty() && startCloses(open_.back().lowerName, lowerName)) closeTo(open_.size() - 1);

        Node* node = element.get();
        target()->children.push_back(std::move(element));

        if (contains(kVoid, lowerName) || selfClosed) return;
        if (isRawText(lowerName)) rawText(*node, lowerName);
        if (open_.size() < kMaxOpen) {
            ++openCount_[lowerName];
            open_.push_back({std::move(lowerName), open_.size() < kMaxDepth ? node : nullptr});
        }
    }

    // Script and style bodies are kept as they are, up to their own end tag, which the main
    // loop then reads as usual.
    void rawText(Node& element, std::string_view lowerName) {
        const std::size_t begin = pos_;
        std::size_t at = begin;
        while (true) {
            at = src_.find("</", at);
            if (at == std::string_view::npos) {
                at = src_.size();
                break;
            }
            const std::size_t after = at + 2 + lowerName.size();
            if (lowered(src_.substr(at + 2, lowerName.size())) == lowerName &&
                (after >= src_.size() || isSpace(src_[after]) || src_[after] == '>' ||
                 src_[after] == '/')) {
                break;
            }
            at += 2;
        }
        if (at > begin) {
            auto text = std::make_unique<Node>();
            text->kind = Node::Kind::Text;
            text->text = std::string(src_.substr(begin, at - begin));
            element.children.push_back(std::move(text));
        }
        pos_ = at;
    }

    void endTag() {
        pos_ += 2;  // "</"
        const std::string lowerName = lowered(readName());
        skipPast(">");
        // Most stray end tags name nothing open at all; they cost one look-up, not a search.
        const auto count = openCount_.find(lowerName);
        if (count == openCount_.end() || count->second == 0) return;
        const std::size_t reach = std::min(open_.size(), kEndTagReach);
        for (std::size_t i = 0; i < reach; ++i) {
            const std::size_t index = open_.size() - 1 - i;
            if (open_[index].lowerName == lowerName) {
                closeTo(index);
                return;
            }
        }
        // No open element of that name: a stray end tag, ignored.
    }

    std::string_view src_;
    std::size_t pos_ = 0;
    Node root_;
    std::vector<Open> open_;
    std::unordered_map<std::string, std::size_t> openCount_;  // open elements by lower-case name
};

}  // namespace

Node parse(std::string_view source) { return Parser(source).run(); }

}  // namespace qh::html
