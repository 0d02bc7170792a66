/*
 * Turns a recorded game into JSON text that carries its own check sum, and turns such text back
 * into a game or into one line saying why it was refused. On the way out the inputs become byte
 * deltas, then Base64, then one field of a record that is hashed as compact text. On the way in
 * the same steps run backwards, and nothing is handed to the caller until the whole text has
 * passed. Packing and unpacking mirror each other byte for byte, so a change to the head bits, the
 * delta order or the hashed text must be made on both sides, and files already written no longer
 * read.
 */
#include "state/replay.h"

#include <openssl/evp.h>

#include <cmath>

#include "engine/core/boundedJson.h"
#include "engine/core/log.h"
#include "state/settings.h"
#include "services/files/atomicFile.h"

#ifndef QH_VERSION
#define QH_VERSION "unknown"
#endif

namespace qh {

namespace {

using ojson = nlohmann::ordered_json;

// Doubles as a key: its presence marks the text as a replay, and its value is the format number.
constexpr const char* kMagic = "quillhaven replay";
// A character's position here is its 6-bit value. Encoding indexes the table and decoding searches
// it, so the order is part of the file format.
constexpr const char* kB64 = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Packs three bytes into 24 bits and writes them as four characters. A short last group is filled
// with '=': the single byte 0x41 gives "QQ==".
std::string base64(const std::string& in) {
    std::string out;
    out.reserve((in.size() + 2) / 3 * 4);
    for (size_t i = 0; i < in.size(); i += 3) {
        // The cast to uint8_t comes first because char may be signed; a byte of 0x80 or more would
        // otherwise smear ones over the higher bits.
        uint32_t n = static_cast<uint8_t>(in[i]) << 16;
        if (i + 1 < in.size()) n |= static_cast<uint8_t>(in[i + 1]) << 8;
        if (i + 2 < in.size()) n |= static_cast<uint8_t>(in[i + 2]);
        out += kB64[(n >> 18) & 63];
        out += kB64[(n >> 12) & 63];
        out += i + 1 < in.size() ? kB64[(n >> 6) & 63] : '=';
        out += i + 2 < in.size() ? kB64[n & 63] : '=';
    }
    return out;
}

// Reverses base64(). Gives nothing when the length is not a multiple of four or a character is
// outside the table; line breaks and spaces count as such characters. Empty text gives an empty
// string.
std::optional<std::string> unbase64(const std::string& in) {
    if (in.size() % 4) return std::nullopt;
    std::string out;
    out.reserve(in.size() / 4 * 3);
    for (size_t i = 0; i < in.size(); i += 4) {
        uint32_t n = 0;
        int pad = 0;
        for (size_t k = 0; k < 4; ++k) {
            const char c = in[i + k];
            int v = 0;
            // Padding may stand only in the last two places of the last group, and once one '=' is
            // seen no ordinary character may follow, so "QQ=A" is refused. A pad adds six zero
            // bits, which keeps the real bytes in their usual place in n.
            if (c == '=' && i + 4 == in.size() && k >= 2) {
                ++pad;
            } else if (pad) {
                return std::nullopt;
            } else {
                // The search covers exactly 64 characters, so the table's closing NUL never
                // matches a NUL in the input.
                const char* p = std::char_traits<char>::find(kB64, 64, c);
                if (!p) return std::nullopt;
                v = static_cast<int>(p - kB64);
            }
            n = (n << 6) | static_cast<uint32_t>(v);
        }
        out += static_cast<char>((n >> 16) & 255);
        // One pad means two real bytes in the group, two pads mean one.
        if (pad < 2) out += static_cast<char>((n >> 8) & 255);
        if (pad < 1) out += static_cast<char>(n & 255);
    }
    return out;
}

// The digest as lowercase hex, two characters a byte, so 64 for SHA-256. If the digest call fails
// the result is empty.
std::string sha256(const std::string& text) {
    unsigned char md[EVP_MAX_MD_SIZE];
    unsigned int len = 0;
    if (EVP_Digest(text.data(), text.size(), md, &len, EVP_sha256(), nullptr) != 1) return {};
    static const char* hex = "0123456789abcdef";
    std::string out;
    for (unsigned int i = 0; i < len; ++i) {
        out += hex[md[i] >> 4];
        out += hex[md[i] & 15];
    }
    return out;
}

// --- the packed inputs ---------------------------------------------------------------------
// Per input: one byte of kind and flags, the time and frame deltas, then for a touch the
// finger and the position's change since the last touch (1/64 units), for a key its name.

void putVarint(std::string& out, uint64_t v) {
    while (v >= 0x80) {
        out += static_cast<char>((v & 0x7f) | 0x80);
        v >>= 7;
    }
    out += static_cast<char>(v);
}
void putSigned(std::string& out, int64_t v) {
    // Zigzag folds the sign into the lowest bit, so small steps either way stay short: 0, -1, 1,
    // -2 become 0, 1, 2, 3. Without it each negative delta would take ten bytes.
    putVarint(out, (static_cast<uint64_t>(v) << 1) ^ static_cast<uint64_t>(v >> 63));
}

// A cursor over the packed bytes. A failed read returns 0 and sets `bad`, which is never cleared,
// so a caller may read several values and test once, before using them. It holds a reference, so
// the string must outlive it.
struct Reader {
    const std::string& s;
    size_t at = 0;
    bool bad = false;
    uint64_t varint() {
        uint64_t v = 0;
        // Shifts run 0, 7, ... 63, so at most ten bytes are taken. Data that ends early, or a
        // tenth byte that still announces another, falls through to `bad`.
        for (int shift = 0; shift < 64; shift += 7) {
            if (at >= s.size()) break;
            const auto b = static_cast<uint8_t>(s[at++]);
            v |= static_cast<uint64_t>(b & 0x7f) << shift;
            if (!(b & 0x80)) return v;
        }
        bad = true;
        return 0;
    }
    int64_t sgn() {
        const uint64_t z = varint();
        // Undoes the zigzag: 3 gives 1 ^ -1, which is -2.
        return static_cast<int64_t>(z >> 1) ^ -static_cast<int64_t>(z & 1);
    }
};

// Rounds to the nearest 1/64: 10.3 becomes 659, which reads back as 10.296875.
int64_t toGrid(double v) { return static_cast<int64_t>(std::llround(v * 64)); }

std::string packInputs(const std::vector<ReplayInput>& inputs) {
    std::string out;
    int64_t t = 0, frame = 0, gx = 0, gy = 0;
    for (const ReplayInput& in : inputs) {
        const InputEvent& e = in.e;
        // Bits 0 and 1 hold the kind and bit 2 holds afterFrame. The bits from 3 up depend on the
        // kind: the phase for a touch, or down, alt, ctrl and shift for a key. unpackInputs()
        // masks the same places.
        uint8_t head = static_cast<uint8_t>(e.kind) | (e.afterFrame ? 4 : 0);
        if (e.kind == InputEvent::Kind::Touch) head |= static_cast<uint8_t>(static_cast<int>(e.phase) << 3);
        if (e.kind == InputEvent::Kind::Key)
            head |= (e.key.down ? 8 : 0) | (e.key.alt ? 16 : 0) | (e.key.ctrl ? 32 : 0) | (e.key.shift ? 64 : 0);
        out += static_cast<char>(head);
        putSigned(out, in.t - t);
        putSigned(out, in.frame - frame);
        t = in.t;
        frame = in.frame;
        if (e.kind == InputEvent::Kind::Touch) {
            putSigned(out, e.id);
            // Deltas are taken between rounded positions, so rounding errors do not add up over a
            // long drag. Keys leave gx and gy alone; the next touch counts from the last touch,
            // even one by another finger.
            const int64_t x = toGrid(e.x), y = toGrid(e.y);
            putSigned(out, x - gx);
            putSigned(out, y - gy);
            gx = x;
            gy = y;
        } else if (e.kind == InputEvent::Kind::Key) {
            putVarint(out, e.key.keyName.size());
            out += e.key.keyName;
            putVarint(out, e.key.action.size());
            out += e.key.action;
        }
    }
    return out;
}

// Every delta is checked before it is added, so no sum can run past what a game holds (and no
// signed value can overflow on the way).
constexpr int64_t kMaxGrid = int64_t{100000} * 64;  // far beyond any screen, in 1/64 units

// Compares the delta with the room left instead of adding first. With a sum of 100 and a range of
// 0 to 120, a delta of 30 exceeds the 20 left, so it is refused and the sum stays 100. The sum
// must already lie within lo and hi, or the subtractions lose their meaning.
bool addWithin(int64_t& sum, int64_t delta, int64_t lo, int64_t hi) {
    if (delta < lo - sum || delta > hi - sum) return false;
    sum += delta;
    return true;
}

// Rebuilds the inputs by keeping the same running sums as packInputs(). The data must hold exactly
// `count` inputs and end on the last byte of the last one; otherwise there is no result at all,
// not a shortened list.
std::optional<std::vector<ReplayInput>> unpackInputs(const std::string& data, size_t count) {
    // Each input takes at least three bytes; a count that the data cannot hold is a lie.
    if (count > data.size() / 3) return std::nullopt;
    std::vector<ReplayInput> inputs;
    inputs.reserve(count);
    Reader r{data};
    int64_t t = 0, frame = 0, gx = 0, gy = 0;
    const int64_t maxFrame = Replay::kMaxGameMs * Engine::kFps / 1000 + 2;
    while (r.at < data.size() && !r.bad) {
        const auto head = static_cast<uint8_t>(data[r.at++]);
        ReplayInput in;
        InputEvent& e = in.e;
        const int kind = head & 3;
        // Two bits can hold 0 to 3, but only 0 to 2 are accepted, so the cast below never sees a
        // 3.
        if (kind > 2) return std::nullopt;
        e.kind = static_cast<InputEvent::Kind>(kind);
        e.afterFrame = (head & 4) != 0;
        // Times only go forward.
        if (!addWithin(t, r.sgn(), t, Replay::kMaxGameMs) || !addWithin(frame, r.sgn(), frame, maxFrame))
            return std::nullopt;
        in.t = t;
        in.frame = frame;
        // Frames fall every 1000/30 ms, so an input's frame and its time tell the same moment
        // (give or take the frame it waited for).
        const int64_t frameOfT = t * Engine::kFps / 1000;
        // Both sides add the 2 rather than subtract it. At 30 frames a second an input at 1000 ms
        // belongs to frame 30, and frames 28 to 32 are accepted.
        if (frame > frameOfT + 2 || frame + 2 < frameOfT) return std::nullopt;
        if (e.kind == InputEvent::Kind::Touch) {
            const int phase = (head >> 3) & 3;
            e.phase = static_cast<TouchPhase>(phase);
            e.id = r.sgn();
            if (!addWithin(gx, r.sgn(), -kMaxGrid, kMaxGrid) || !addWithin(gy, r.sgn(), -kMaxGrid, kMaxGrid))
                return std::nullopt;
            e.x = static_cast<double>(gx) / 64;
            e.y = static_cast<double>(gy) / 64;
        } else if (e.kind == InputEvent::Kind::Key) {
            e.key.down = head & 8;
            e.key.alt = head & 16;
            e.key.ctrl = head & 32;
            e.key.shift = head & 64;
            for (std::string* text : {&e.key.keyName, &e.key.action}) {
                const uint64_t n = r.varint();
                // The length is held to 64 before it is added to the position, so the sum cannot
                // wrap round and pass the end test.
                if (r.bad || n > 64 || r.at + n > data.size()) return std::nullopt;
                *text = data.substr(r.at, n);
                r.at += n;
            }
        }
        // The one test for all the reads above that came back as 0. The size test catches data
        // left over after `count` inputs, before one too many is stored.
        if (r.bad || inputs.size() == count) return std::nullopt;
        inputs.push_back(std::move(in));
    }
    // Reached with too few inputs when the data ends before the count is met.
    if (r.bad || inputs.size() != count) return std::nullopt;
    return inputs;
}

// The compact text of a value, exactly as dump() writes it, but walked with a stack of its own:
// the check sum never recurses, however the file is nested. Scalars and keys are written by the
// library's own serialiser, so the text is the same byte for byte.
std::string flatDump(const ojson& root) {
    std::string out;
    struct Step {
        const ojson* v;
        ojson::const_iterator it;
        bool first;
    };
    std::vector<Step> stack;
    // Writes a scalar at once, but only opens a container and leaves its children to the loop. An
    // empty object thus gets its '{' here and its '}' on the next turn.
    auto open = [&](const ojson& v) {
        if (v.is_object() || v.is_array()) {
            out += v.is_object() ? '{' : '[';
            stack.push_back({&v, v.cbegin(), true});
        } else {
            out += v.dump();
        }
    };
    open(root);
    while (!stack.empty()) {
        Step& top = stack.back();
        // For {"a":[1,2]} the object writes its brace and "a":, the array goes on top and is
        // finished with 1,2], and only then does the object reach its own end.
        if (top.it == top.v->cend()) {
            out += top.v->is_object() ? '}' : ']';
            stack.pop_back();
            continue;
        }
        if (!top.first) out += ',';
        top.first = false;
        const ojson& child = *top.it;
        if (top.v->is_object()) {
            // Keys go through the serialiser as string values so that quotes and control
            // characters are escaped as dump() would do it.
            out += ojson(top.it.key()).dump();
            out += ':';
        }
        // Advanced before the child is opened, because opening may move the stack's storage and
        // leave `top` dangling.
        ++top.it;
        open(child);  // may grow the stack: `top` is not used after this
    }
    return out;
}

// Parsed with the settings' bound on nesting: anything deeper is left out and `deep` says so.
ojson parseBounded(const std::string& text, bool& deep) {
    deep = false;
    ojson::parser_callback_t keep = [&deep](int depth, ojson::parse_event_t event, ojson&) {
        // Returning false at the start of a container drops it with all its content, so the tree
        // that comes back is never deeper than the bound. That tree is then incomplete, which is
        // why the caller has to look at `deep`. A syntax error gives a discarded value and does
        // not throw.
        if ((event == ojson::parse_event_t::object_start || event == ojson::parse_event_t::array_start) &&
            depth >= kMaxJsonDepth) {
            deep = true;
            return false;
        }
        return true;
    };
    return ojson::parse(text, keep, /*allow_exceptions=*/false);
}

ojson stateJson(const Random::State& s) { return ojson::array({s[0], s[1], s[2], s[3]}); }

// Wants exactly four non-negative whole numbers; JSON integers keep all 64 bits here. After a
// failure `out` may be partly filled, so it must not be used.
bool readState(const ojson& j, Random::State& out) {
    if (!j.is_array() || j.size() != 4) return false;
    for (size_t i = 0; i < 4; ++i) {
        if (!j[i].is_number_unsigned()) return false;
        out[i] = j[i].get<uint64_t>();
    }
    return true;
}

// Everything the check sum covers, in the order it is hashed. The ordered type keeps keys as
// inserted, so moving a line here changes both the file and its sum.
ojson body(const Replay& r) {
    ojson j;
    j[kMagic] = Replay::kFormat;
    j["version"] = r.version;
    j["date"] = r.date;
    j["world"] = r.world;
    j["screen"] = {{"ox", r.ox}, {"oy", r.oy}, {"w", r.whW}, {"h", r.whH}};
    j["start"] = {{"ms", r.startMs},
                  {"frameDue", r.frameDue},
                  {"random", stateJson(r.random)},
                  {"cosmetic", stateJson(r.cosmetic)}};
    // Goes through text because Replay holds the settings in the plain JSON type, while this
    // record uses the ordered one.
    j["settings"] = ojson::parse(r.settings.dump());
    j["inputs"] = {{"count", r.inputs.size()}, {"data", base64(packInputs(r.inputs))}};
    // A replay without a result has no "result" key at all, and decodeReplay() takes its absence
    // as valid.
    if (r.result) j["result"] = ojson::parse(toJson(*r.result).dump());
    return j;
}

}  // namespace

std::string buildVersion() { return QH_VERSION; }

nlohmann::json toJson(const ReplayResult& r) {
    return {{"score", r.score},   {"waves", r.waves},           {"lifes", r.lifes},
            {"kills", r.kills},   {"gameTimeMs", r.gameTimeMs}, {"end", r.end}};
}

std::string describeDifference(const ReplayResult& a, const ReplayResult& b) {
    std::string out;
    // Values are compared as the text that would be shown, and a comma is put in only once
    // something has been written.
    auto field = [&](const char* name, const std::string& x, const std::string& y) {
        if (x == y) return;
        if (!out.empty()) out += ", ";
        out += std::string(name) + " " + x + " (recorded " + y + ")";
    };
    field("score", std::to_string(a.score), std::to_string(b.score));
    field("waves", std::to_string(a.waves), std::to_string(b.waves));
    field("lives", std::to_string(a.lifes), std::to_string(b.lifes));
    field("kills", std::to_string(a.kills), std::to_string(b.kills));
    field("game time", std::to_string(a.gameTimeMs) + " ms", std::to_string(b.gameTimeMs) + " ms");
    field("end", a.end, b.end);
    return out;
}

// The sum is made over the compact text without "check", while the file itself is indented.
// decodeReplay() hashes the parsed content again, so changes to spacing alone do not break the
// sum, but a different key order does.
std::string encodeReplay(const Replay& replay) {
    ojson j = body(replay);
    ojson out;
    out[kMagic] = Replay::kFormat;
    out["check"] = sha256(flatDump(j));
    for (auto it = j.begin(); it != j.end(); ++it)
        if (it.key() != kMagic) out[it.key()] = it.value();
    return out.dump(1) + "\n";
}

namespace {

// Typed reads that say which field was wrong and keep every number inside what a game holds.
struct Fields {
    const ojson& j;
    std::string path;
    const ojson& at(const char* key) const {
        if (!j.is_object() || !j.contains(key)) throw std::runtime_error("no " + path + key);
        return j.at(key);
    }
    Fields sub(const char* key) const {
        const ojson& v = at(key);
        if (!v.is_object()) throw std::runtime_error(path + key + " is not a record");
        return Fields{v, path + key + "."};
    }
    int64_t whole(const char* key, int64_t lo, int64_t hi) const {
        const ojson& v = at(key);
        if (!v.is_number_integer()) throw std::runtime_error(path + key + " is not a whole number");
        if (v.is_number_unsigned() ? v.get<uint64_t>() > static_cast<uint64_t>(hi) : v.get<int64_t>() < lo ||
                                                                                          v.get<int64_t>() > hi)
            throw std::runtime_error(path + key + " is out of range");
        return v.get<int64_t>();
    }
    double number(const char* key, double lo, double hi) const {
        const ojson& v = at(key);
        if (!v.is_number()) throw std::runtime_error(path + key + " is not a number");
        const double d = v.get<double>();
        // Written as a negated "inside" test, so a NaN, for which both comparisons are false, is
        // refused as well.
        if (!(d >= lo && d <= hi)) throw std::runtime_error(path + key + " is out of range");
        return d;
    }
    std::string text(const char* key, size_t longest) const {
        const ojson& v = at(key);
        if (!v.is_string()) throw std::runtime_error(path + key + " is not a text");
        // Measured through a reference, so an overlong text is turned away before it is copied.
        if (v.get_ref<const std::string&>().size() > longest) throw std::runtime_error(path + key + " is too long");
        return v.get<std::string>();
    }
    bool flag(const char* key) const {
        const ojson& v = at(key);
        if (!v.is_boolean()) throw std::runtime_error(path + key + " is not true or false");
        return v.get<bool>();
    }
};

}  // namespace

// The checks go from cheap and general to particular, so the reason given is the most basic one:
// size, JSON, format key, nesting, format number, check sum, version, then the fields.
// `out.replay` is filled only at the very end, so each refusal returns an error and no replay.
ReplayRead decodeReplay(const std::string& text, const std::string& version) {
    ReplayRead out;
    auto refuse = [&](const std::string& why) {
        out.error = why;
        return out;
    };
    if (text.size() > Replay::kMaxFileBytes) return refuse("not a replay file (too big)");
    bool deep = false;
    ojson j = parseBounded(text, deep);
    if (j.is_discarded() || !j.is_object()) return refuse("not a replay file (not JSON)");
    if (!j.contains(kMagic)) return refuse("not a replay file");
    if (deep)
        return refuse("damaged replay: nested more than " + std::to_string(kMaxJsonDepth) +
                      " levels deep, which no replay is");
    if (!j[kMagic].is_number_integer() || j[kMagic].get<int64_t>() != Replay::kFormat)
        return refuse("a replay of another file format (" + describeJson(nlohmann::json::parse(j[kMagic].dump())) +
                      ", this build reads " + std::to_string(Replay::kFormat) + ")");
    if (!j.contains("check") || !j["check"].is_string()) return refuse("damaged replay: no check sum");
    const std::string check = j["check"].get<std::string>();
    // The sum was made before "check" existed, so it has to leave the record before the rest is
    // hashed.
    j.erase("check");
    if (sha256(flatDump(j)) != check) return refuse("damaged replay: its check sum does not match its content");
    try {
        const Fields f{j, ""};
        Replay r;
        r.version = f.text("version", 64);
        if (r.version != version)
            return refuse("a replay of another version (" + describeJson(nlohmann::json(r.version)) + "; this is " +
                          version + "): its game may play differently here");
        r.date = f.text("date", 32);
        r.world = static_cast<int>(f.whole("world", 1, 4));
        const Fields screen = f.sub("screen");
        r.ox = screen.number("ox", -1e5, 0);
        r.oy = screen.number("oy", -1e5, 0);
        r.whW = screen.number("w", 1, 1e5);
        r.whH = screen.number("h", 1, 1e5);
        // One side at its minimum is enough: 1280 by 600 passes, 800 by 600 does not.
        if (!(r.whW >= 960 || r.whH >= 640)) return refuse("damaged replay: its world or screen is out of range");
        const Fields start = f.sub("start");
        // The clock when the game was built: a run of the game, not more than a few years.
        r.startMs = start.whole("ms", 0, int64_t{1} << 42);
        r.frameDue = start.flag("frameDue");
        if (!readState(start.at("random"), r.random) || !readState(start.at("cosmetic"), r.cosmetic))
            return refuse("damaged replay: the generators' state does not read");
        // The stored values are held to the settings' own checks (each field's type and range).
        const ojson& settings = f.at("settings");
        if (!settings.is_object()) return refuse("damaged replay: its stored values are not a record");
        r.settings = nlohmann::json::parse(flatDump(settings));
        // Only the verdict is used here; r.settings keeps the record as it was stored.
        if (!settingsFromJson(r.settings)) return refuse("damaged replay: its stored values do not read");
        const Fields inputs = f.sub("inputs");
        const auto count = static_cast<size_t>(inputs.whole("count", 0, static_cast<int64_t>(Replay::kMaxFileBytes)));
        const auto packed = unbase64(inputs.text("data", Replay::kMaxFileBytes));
        // Broken Base64 and broken input data end in the same refusal. The count read above is
        // tied to the real amount of data inside unpackInputs().
        auto list = packed ? unpackInputs(*packed, count) : std::nullopt;
        if (!list) return refuse("damaged replay: the inputs do not read");
        r.inputs = std::move(*list);
        if (j.contains("result")) {
            const Fields res = f.sub("result");
            ReplayResult rr;
            rr.score = res.whole("score", 0, int64_t{1} << 40);
            // The ceilings for waves and kills follow from the longest game, a day: 86400 waves
            // (one a second) and 8640000 kills (one every 10 ms).
            rr.waves = static_cast<int>(res.whole("waves", 0, Replay::kMaxGameMs / 1000));
            rr.lifes = static_cast<int>(res.whole("lifes", -100, 100));
            rr.kills = static_cast<int>(res.whole("kills", 0, Replay::kMaxGameMs / 10));
            rr.gameTimeMs = res.whole("gameTimeMs", 0, Replay::kMaxGameMs);
            rr.end = res.text("end", 16);
            if (rr.end != "over" && rr.end != "menu" && rr.end != "restart")
                return refuse("damaged replay: result.end is none of over, menu, restart");
            r.result = rr;
        }
        // Where the game must have got to: its last input, and the end no later than a game goes
        // on without any.
        const int64_t lastInput = r.inputs.empty() ? 0 : r.inputs.back().t;
        // Without a recorded result the end is the last input itself, and both tests below pass.
        // With one, an input at 60000 ms allows an end up to 960000 ms.
        const int64_t end = r.result ? r.result->gameTimeMs : lastInput;
        if (lastInput > end) return refuse("damaged replay: it has inputs after its recorded end");
        if (end - lastInput > Replay::kMaxIdleMs)
            return refuse("damaged replay: its recorded end (" + std::to_string(end) + " ms) cannot be reached from "
                          "its inputs (the last at " + std::to_string(lastInput) + " ms)");
        out.replay = std::move(r);
    } catch (const std::exception& e) {
        return refuse(std::string("damaged replay: ") + e.what());
    }
    return out;
}

// A file that cannot be read is reported as "not read: ...", which keeps it apart from one that
// was read and refused. The size limit is passed along, so it applies to the reading too.
ReplayRead readReplayFile(const std::filesystem::path& file, const std::string& version) {
    std::string why;
    auto text = readRegularFile(file, Replay::kMaxFileBytes, why);
    if (!text) return {std::nullopt, "not read: " + why};
    return decodeReplay(*text, version);
}

bool writeReplayFile(const std::filesystem::path& file, const Replay& replay) {
    std::error_code ec;
    // True only when a folder was really created, so one that already existed is never removed
    // below. An error here is not acted on: the write that follows decides the outcome.
    const bool made = std::filesystem::create_directories(file.parent_path(), ec);
    if (writeFileAtomically(file, encodeReplay(replay))) return true;
    // A folder made for nothing (a full disk) is not left behind.
    if (made) std::filesystem::remove(file.parent_path(), ec);
    return false;
}

}  // namespace qh
