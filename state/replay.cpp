/*
 * Turns a Replay into checksummed JSON text and back, and moves that text to and from disk.
 * Writing runs from packInputs through base64 into body, whose compact dump encodeReplay hashes;
 * decodeReplay undoes these steps in reverse and hands over a Replay only once its last test has
 * passed. Both packing functions keep the same running time, frame and touch position, so a change
 * to the order or coding of the fields must be made in both, together with Replay::kFormat.
 * Damaged content comes back to the caller as an error line, not as an exception.
 */
#include "state/replay.h"

#include <openssl/evp.h>

#include <cmath>

#include "engine/core/log.h"
#include "services/files/atomicFile.h"

#ifndef QH_VERSION
#define QH_VERSION "unknown"
#endif

namespace qh {

namespace {

using ojson = nlohmann::ordered_json;

// This text is the key and the format number its value. The key is part of what is hashed, so
// changing it makes every existing file unreadable.
constexpr const char* kMagic = "quillhaven replay";
// A character's position is its six-bit value, so base64 indexes the table and unbase64 searches
// it.
constexpr const char* kB64 = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Three bytes become four characters, and a short last group is filled with '='. "Hi" gives the
// six-bit values 18, 6 and 36 and one filler: "SGk=".
std::string base64(const std::string& in) {
    std::string out;
    out.reserve((in.size() + 2) / 3 * 4);
    for (size_t i = 0; i < in.size(); i += 3) {
        // The cast keeps bytes above 127 from being sign-extended where char is signed, which
        // would set bits outside this byte's place.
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

// Strict inverse of base64: line breaks, foreign characters and a length that is no multiple of
// four all give nullopt. Empty input is valid and gives an empty string.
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
            // Filler counts only in the last two places of the last group. Elsewhere '=' falls
            // through to the table search and is refused, as is a real character after filler.
            if (c == '=' && i + 4 == in.size() && k >= 2) {
                ++pad;
            } else if (pad) {
                return std::nullopt;
            } else {
                // The length of 64 leaves the string's closing NUL out of the search, so a NUL
                // byte in the input is refused too.
                const char* p = std::char_traits<char>::find(kB64, 64, c);
                if (!p) return std::nullopt;
                v = static_cast<int>(p - kB64);
            }
            n = (n << 6) | static_cast<uint32_t>(v);
        }
        out += static_cast<char>((n >> 16) & 255);
        if (pad < 2) out += static_cast<char>((n >> 8) & 255);
        if (pad < 1) out += static_cast<char>(n & 255);
    }
    return out;
}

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
// Moves the sign into the lowest bit so that small negative deltas stay short: 3 becomes 6 and -3
// becomes 5. Without this, any negative number would take ten bytes.
void putSigned(std::string& out, int64_t v) {
    putVarint(out, (static_cast<uint64_t>(v) << 1) ^ static_cast<uint64_t>(v >> 63));
}

// A cursor over packed bytes, which must outlive it since it holds a reference. Once set, bad
// stays set, so a caller may read several values and test it once afterwards.
struct Reader {
    const std::string& s;
    size_t at = 0;
    bool bad = false;
    uint64_t varint() {
        uint64_t v = 0;
        // Ten bytes at most, enough for 64 bits. Running out of data or a tenth byte that still
        // asks for more ends in bad.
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
        // Bits 0 and 1 hold the kind and bit 2 afterFrame. From bit 3 on the meaning depends on
        // the kind: two bits of phase for a touch, or down, alt, ctrl and shift for a key.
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
            // Deltas are taken between rounded positions, so rounding errors don't add up over a
            // long game. All fingers share one last position.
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

// Rebuilds the inputs by adding up the deltas, in exactly the order packInputs wrote them. One
// unreadable input refuses the whole list.
std::optional<std::vector<ReplayInput>> unpackInputs(const std::string& data, size_t count) {
    std::vector<ReplayInput> inputs;
    Reader r{data};
    int64_t t = 0, frame = 0, gx = 0, gy = 0;
    while (r.at < data.size() && !r.bad) {
        const auto head = static_cast<uint8_t>(data[r.at++]);
        ReplayInput in;
        InputEvent& e = in.e;
        const int kind = head & 3;
        if (kind > 2) return std::nullopt;
        e.kind = static_cast<InputEvent::Kind>(kind);
        e.afterFrame = (head & 4) != 0;
        t += r.sgn();
        frame += r.sgn();
        in.t = t;
        in.frame = frame;
        if (e.kind == InputEvent::Kind::Touch) {
            const int phase = (head >> 3) & 3;
            e.phase = static_cast<TouchPhase>(phase);
            e.id = r.sgn();
            gx += r.sgn();
            gy += r.sgn();
            e.x = static_cast<double>(gx) / 64;
            e.y = static_cast<double>(gy) / 64;
        } else if (e.kind == InputEvent::Kind::Key) {
            e.key.down = head & 8;
            e.key.alt = head & 16;
            e.key.ctrl = head & 32;
            e.key.shift = head & 64;
            for (std::string* text : {&e.key.keyName, &e.key.action}) {
                const uint64_t n = r.varint();
                // The limit on n is tested before the sum, so a huge length cannot wrap around and
                // pass as being inside the data.
                if (r.bad || n > 64 || r.at + n > data.size()) return std::nullopt;
                *text = data.substr(r.at, n);
                r.at += n;
            }
        }
        if (r.bad || in.t < 0 || in.frame < 0) return std::nullopt;
        inputs.push_back(std::move(in));
    }
    // The count catches data that ends cleanly between two inputs, which the reader alone cannot
    // notice.
    if (r.bad || inputs.size() != count) return std::nullopt;
    return inputs;
}

ojson stateJson(const Random::State& s) { return ojson::array({s[0], s[1], s[2], s[3]}); }

// Accepts just four unsigned integers; a negative or fractional number fails. On false, out may be
// partly overwritten.
bool readState(const ojson& j, Random::State& out) {
    if (!j.is_array() || j.size() != 4) return false;
    for (size_t i = 0; i < 4; ++i) {
        if (!j[i].is_number_unsigned()) return false;
        out[i] = j[i].get<uint64_t>();
    }
    return true;
}

// The keys keep the order they are added in here, and that order is part of the hashed text.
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
    // Going through text converts between the two JSON types, here and for the result below.
    j["settings"] = ojson::parse(r.settings.dump());
    j["inputs"] = {{"count", r.inputs.size()}, {"data", base64(packInputs(r.inputs))}};
    if (r.result) j["result"] = ojson::parse(toJson(*r.result).dump());
    return j;
}

}  // namespace

std::string buildVersion() { return QH_VERSION; }

nlohmann::json toJson(const ReplayResult& r) {
    return {{"score", r.score},   {"waves", r.waves},           {"lifes", r.lifes},
            {"kills", r.kills},   {"gameTimeMs", r.gameTimeMs}, {"end", r.end}};
}

// The first argument is the replayed result and the second the recorded one; swapping them would
// reverse the message.
std::string describeDifference(const ReplayResult& a, const ReplayResult& b) {
    std::string out;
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

std::string encodeReplay(const Replay& replay) {
    ojson j = body(replay);
    ojson out;
    out[kMagic] = Replay::kFormat;
    // The hash covers the compact dump without "check" itself. decodeReplay parses, erases "check"
    // and dumps again, so the indentation of the file doesn't matter, but the order of its keys
    // does.
    out["check"] = sha256(j.dump());
    for (auto it = j.begin(); it != j.end(); ++it)
        if (it.key() != kMagic) out[it.key()] = it.value();
    return out.dump(1) + "\n";
}

ReplayRead decodeReplay(const std::string& text, const std::string& version) {
    ReplayRead out;
    auto refuse = [&](const std::string& why) {
        out.error = why;
        return out;
    };
    ojson j = ojson::parse(text, nullptr, false);
    if (j.is_discarded() || !j.is_object()) return refuse("not a replay file (not JSON)");
    if (!j.contains(kMagic)) return refuse("not a replay file");
    // Format comes before the checksum, so a file of another format is named as such and not
    // called damaged.
    if (!j[kMagic].is_number_integer() || j[kMagic].get<int>() != Replay::kFormat)
        return refuse("a replay of another file format (" + j[kMagic].dump() + ", this build reads " +
                      std::to_string(Replay::kFormat) + ")");
    if (!j.contains("check") || !j["check"].is_string()) return refuse("damaged replay: no check sum");
    const std::string check = j["check"].get<std::string>();
    j.erase("check");
    if (sha256(j.dump()) != check) return refuse("damaged replay: its check sum does not match its content");
    // at() and get() throw on a missing field or a wrong type; the catch below turns that into a
    // refusal.
    try {
        Replay r;
        r.version = j.at("version").get<std::string>();
        if (r.version != version)
            return refuse("a replay of another version (" + r.version + "; this is " + version +
                          "): its game may play differently here");
        r.date = j.at("date").get<std::string>();
        r.world = j.at("world").get<int>();
        const auto& screen = j.at("screen");
        r.ox = screen.at("ox").get<double>();
        r.oy = screen.at("oy").get<double>();
        r.whW = screen.at("w").get<double>();
        r.whH = screen.at("h").get<double>();
        const auto& start = j.at("start");
        r.startMs = start.at("ms").get<int64_t>();
        r.frameDue = start.at("frameDue").get<bool>();
        if (!readState(start.at("random"), r.random) || !readState(start.at("cosmetic"), r.cosmetic))
            return refuse("damaged replay: the generators' state does not read");
        r.settings = nlohmann::json::parse(j.at("settings").dump());
        const auto& inputs = j.at("inputs");
        const auto count = inputs.at("count").get<size_t>();
        const auto packed = unbase64(inputs.at("data").get<std::string>());
        auto list = packed ? unpackInputs(*packed, count) : std::nullopt;
        if (!list) return refuse("damaged replay: the inputs do not read");
        r.inputs = std::move(*list);
        if (j.contains("result")) {
            const auto& res = j["result"];
            ReplayResult rr;
            rr.score = res.at("score").get<int64_t>();
            rr.waves = res.at("waves").get<int>();
            rr.lifes = res.at("lifes").get<int>();
            rr.kills = res.at("kills").get<int>();
            rr.gameTimeMs = res.at("gameTimeMs").get<int64_t>();
            rr.end = res.at("end").get<std::string>();
            r.result = rr;
        }
        // One side reaching its minimum is enough: 960 x 540 passes, 800 x 600 does not.
        if (r.world < 1 || r.world > 4 || !(r.whW >= 960 || r.whH >= 640) || r.whW > 1e5 || r.whH > 1e5)
            return refuse("damaged replay: its world or screen is out of range");
        // Set last, so a refusal never carries a half-filled replay.
        out.replay = std::move(r);
    } catch (const std::exception& e) {
        return refuse(std::string("damaged replay: ") + e.what());
    }
    return out;
}

// File system errors go into ec instead of being thrown. A size that cannot be read comes back as
// the largest number and is refused as too big.
ReplayRead readReplayFile(const std::filesystem::path& file, const std::string& version) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(file, ec)) return {std::nullopt, "no replay file " + file.string()};
    // A ten-minute game is tens of kilobytes; anything far bigger is not one of ours.
    if (std::filesystem::file_size(file, ec) > 16u << 20) return {std::nullopt, "not a replay file (too big)"};
    auto text = readWholeFile(file);
    if (!text) return {std::nullopt, "cannot read " + file.string()};
    return decodeReplay(*text, version);
}

bool writeReplayFile(const std::filesystem::path& file, const Replay& replay) {
    std::error_code ec;
    // True only if this call created the folder, so a failed write never removes one that was
    // there before. The remove below takes an empty folder only.
    const bool made = std::filesystem::create_directories(file.parent_path(), ec);
    if (writeFileAtomically(file, encodeReplay(replay))) return true;
    // A folder made for nothing (a full disk) is not left behind.
    if (made) std::filesystem::remove(file.parent_path(), ec);
    return false;
}

}  // namespace qh
