// The replay reader, fed as a forger would feed it: the check sum guards against damage, not
// against someone who seals a file anew, so besides the bytes as they come every input is also
// tried sealed (a JSON object gets its check sum put in), and as the packed inputs of an
// otherwise good replay (the first two bytes give the count).
//
// Besides not crashing and not recursing without bound, a replay that reads must be one that
// every consumer can finish:
// - every time and count in it lies within what a game holds, the times never go back, each
//   input's frame tells its time, and the recorded end lies where the inputs can reach;
// - written again and read back it is the same replay, and writing that gives the same file;
// - a refusal is one line.

#include <openssl/evp.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/core/boundedJson.h"
#include "state/replay.h"
#include "state/settings.h"
#include "fuzzSupport.h"

namespace {

using ojson = nlohmann::ordered_json;
const std::string kVersion = qh::buildVersion();

std::string sha256(const std::string& text) {
    unsigned char md[EVP_MAX_MD_SIZE];
    unsigned int len = 0;
    EVP_Digest(text.data(), text.size(), md, &len, EVP_sha256(), nullptr);
    static const char* hex = "0123456789abcdef";
    std::string out;
    for (unsigned int i = 0; i < len; ++i) {
        out += hex[md[i] >> 4];
        out += hex[md[i] & 15];
    }
    return out;
}

// A JSON object sealed anew, as a forger does; nothing when the input is no (shallow) object.
std::optional<std::string> sealed(const std::string& input) {
    bool deep = false;
    ojson::parser_callback_t keep = [&deep](int depth, ojson::parse_event_t event, ojson&) {
        if ((event == ojson::parse_event_t::object_start || event == ojson::parse_event_t::array_start) &&
            depth >= qh::kMaxJsonDepth) {
            deep = true;
            return false;
        }
        return true;
    };
    ojson j = ojson::parse(input, keep, false);
    if (deep || j.is_discarded() || !j.is_object()) return std::nullopt;
    j.erase("check");
    try {
        const std::string body = j.dump();
        ojson out;
        if (j.contains("quillhaven replay")) out["quillhaven replay"] = j["quillhaven replay"];
        out["check"] = sha256(body);
        for (auto it = j.begin(); it != j.end(); ++it)
            if (it.key() != "quillhaven replay") out[it.key()] = it.value();
        return out.dump(1);
    } catch (const nlohmann::json::exception&) {
        return std::nullopt;  // a text that is not UTF-8 cannot be dumped, so cannot be sealed
    }
}

// A good replay whose packed inputs are the fuzzer's.
std::string withPackedInputs(const std::string& input) {
    qh::Replay r;
    r.version = kVersion;
    r.date = "01/05/2027";
    r.settings = toJson(defaultSettings());
    r.result = qh::ReplayResult{100, 2, 0, 7, 30000, "over"};
    std::string text = qh::encodeReplay(r);
    ojson j = ojson::parse(text);
    const size_t count = input.size() < 2 ? 0 : (static_cast<uint8_t>(input[0]) | static_cast<uint8_t>(input[1]) << 8);
    static const char* b64 = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string data;
    const std::string packed = input.size() < 2 ? std::string() : input.substr(2);
    for (size_t i = 0; i < packed.size(); i += 3) {
        uint32_t n = static_cast<uint8_t>(packed[i]) << 16;
        if (i + 1 < packed.size()) n |= static_cast<uint8_t>(packed[i + 1]) << 8;
        if (i + 2 < packed.size()) n |= static_cast<uint8_t>(packed[i + 2]);
        data += b64[(n >> 18) & 63];
        data += b64[(n >> 12) & 63];
        data += i + 1 < packed.size() ? b64[(n >> 6) & 63] : '=';
        data += i + 2 < packed.size() ? b64[n & 63] : '=';
    }
    j["inputs"] = {{"count", count}, {"data", data}};
    return *sealed(j.dump());
}

void checkRead(const std::string& text) {
    const qh::ReplayRead read = qh::decodeReplay(text, kVersion);
    if (!read.replay) {
        qh::fuzz::check(!read.error.empty(), "a refusal says nothing");
        qh::fuzz::check(read.error.find('\n') == std::string::npos, "a refusal is more than one line");
        return;
    }
    const qh::Replay& r = *read.replay;
    int64_t t = 0, lastFrame = 0;
    for (const qh::ReplayInput& in : r.inputs) {
        qh::fuzz::check(in.t >= t && in.frame >= lastFrame, "an input goes back in time");
        qh::fuzz::check(in.t <= qh::Replay::kMaxGameMs, "an input lies past what a game holds");
        const int64_t frameOfT = in.t * qh::Engine::kFps / 1000;
        qh::fuzz::check(in.frame <= frameOfT + 2 && in.frame + 2 >= frameOfT, "an input's frame is not its time's");
        t = in.t;
        lastFrame = in.frame;
    }
    if (r.result) {
        qh::fuzz::check(r.result->gameTimeMs >= t, "an input after the recorded end");
        qh::fuzz::check(r.result->gameTimeMs - t <= qh::Replay::kMaxIdleMs, "an end that the inputs cannot reach");
    }
    qh::fuzz::check(r.world >= 1 && r.world <= 4 && r.startMs >= 0, "the world or the start is out of range");
    qh::fuzz::check(settingsFromJson(r.settings).has_value(), "stored values that do not read");

    const std::string again = qh::encodeReplay(r);
    const qh::ReplayRead back = qh::decodeReplay(again, kVersion);
    qh::fuzz::check(back.replay.has_value(), "a replay written again does not read");
    qh::fuzz::check(qh::encodeReplay(*back.replay) == again, "a replay written again is another replay");
    qh::fuzz::check(back.replay->inputs.size() == r.inputs.size(), "inputs lost on the way");
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    qh::fuzz::quietLogs();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 20)) return -1;
    const std::string input(reinterpret_cast<const char*>(data), size);
    checkRead(input);
    if (const auto text = sealed(input)) checkRead(*text);
    checkRead(withPackedInputs(input));
    return 0;
}
