/*
 * Turns the command line into one options record and refuses what it cannot read with a message
 * meant for the player. The argc/argv form gathers the arguments and hands them to the vector
 * form, which walks them once from left to right, checks each value with the small readers at the
 * top and stops at the first error. Rules that tie two options together are checked after the
 * walk. Nothing there touches the disk: checkOptionPaths does that in a separate call on the
 * parsed record. The help text is written by hand beside the parser, so the two have to be changed
 * together.
 */
#include "engine/sdl/options.h"

#include <charconv>
#include <filesystem>
#include <string>
#include <cstdlib>
#include <limits>
#include <utility>

namespace qh {

namespace {

// The error text of --window spells this number out, so a change here needs the same change there.
constexpr int kMaxWindowSide = 16384;  // SDL's own texture limit on most drivers

// Reads a whole number in decimal that must fill the entire string and lie in [min, max], both
// ends included. On failure out keeps its old value, so callers may pass an option's field
// directly and its default survives.
template <class T>
bool readNumber(const std::string& s, T& out, T min, T max) {
    if (s.empty()) return false;
    T v{};
    // from_chars skips no blanks and takes no leading plus, and a minus only for signed types. A
    // number too big for T comes back as an error instead of wrapping. It stops quietly at the
    // first foreign character, which is why the next line compares end: "12ab" parses as 12 but is
    // refused.
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (ec != std::errc{} || end != s.data() + s.size() || v < min || v > max) return false;
    out = v;
    return true;
}

// An ad server is reached by plain HTTP(S) GETs with paths appended, so only an absolute http or
// https address with a host is taken; a blank or control character inside it would end up in a
// request line.
bool readServer(const std::string& s, std::string& out) {
    std::string rest;
    for (const char* scheme : {"http://", "https://"})
        if (s.rfind(scheme, 0) == 0) rest = s.substr(std::char_traits<char>::length(scheme));
    if (rest.empty() || rest[0] == '/' || rest[0] == ':') return false;
    // Read as unsigned, bytes of 0x80 and above compare greater than a blank and pass; as signed
    // chars they would be negative and be refused.
    for (unsigned char c : s)
        if (c <= ' ' || c == 0x7f) return false;
    out = s;
    if (out.back() != '/') out += '/';  // the paths "addecision/" and the rest are appended to it
    return true;
}

// Splits at the first x: "1280x720" gives 1280 and 720, while "1x2x3" fails because "2x3" is no
// whole number. w may already be written when the height is refused, so the caller must not use
// the size after a false.
bool readSize(const std::string& s, int& w, int& h) {
    const auto x = s.find_first_of("xX");
    if (x == std::string::npos) return false;
    return readNumber(s.substr(0, x), w, 1, kMaxWindowSide) && readNumber(s.substr(x + 1), h, 1, kMaxWindowSide);
}

}  // namespace

// When an option is repeated the later one wins. After an error the options hold whatever was read
// up to that point, so the caller has to look at the error first.
ParsedOptions parseOptions(const std::vector<std::string>& args) {
    ParsedOptions r;
    Options& o = r.options;
    for (size_t i = 0; i < args.size(); ++i) {
        std::string name = args[i];
        std::optional<std::string> inlineValue;
        // Only the first '=' splits, so a value may contain more of them, as an address with a
        // query does. Arguments without the leading "--" are left whole.
        if (auto eq = name.find('='); name.rfind("--", 0) == 0 && eq != std::string::npos) {
            inlineValue = name.substr(eq + 1);
            name = name.substr(0, eq);
        }
        // For options without a value: "--mute=1" is an error instead of being taken as plain
        // "--mute".
        auto flag = [&]() {
            if (inlineValue) r.error = name + " takes no value";
            return r.ok();
        };
        // The value of an option: inline, or the next argument.
        auto value = [&](std::string& out) {
            if (inlineValue) {
                out = *inlineValue;
            } else if (i + 1 < args.size()) {
                // Moving i on keeps the loop from reading the value again as an option. The next
                // argument is taken whatever it looks like, even when it starts with "--".
                out = args[++i];
            } else {
                r.error = name + " needs a value";
                return false;
            }
            // Catches an empty value in both forms, "--scene=" and "--scene" followed by an empty
            // argument, so the branches below never see an empty string.
            if (out.empty()) r.error = name + " needs a value";
            return r.ok();
        };
        std::string v;
        if (name == "--headless") {
            if (!flag()) return r;
            o.headless = true;
        } else if (name == "--help" || name == "-h") {
            if (!flag()) return r;
            o.help = true;
        } else if (name == "--version") {
            if (!flag()) return r;
            o.version = true;
        } else if (name == "--fullscreen" || name == "--windowed") {
            if (!flag()) return r;
            o.fullscreen = name == "--fullscreen";
        } else if (name == "--mute") {
            if (!flag()) return r;
            o.mute = true;
        } else if (name == "--ad-server") {
            if (!value(v)) return r;
            if (!readServer(v, o.adServer)) {
                r.error = "--ad-server wants an http:// or https:// address, like http://localhost:8780/, not \"" + v + "\"";
                return r;
            }
        } else if (name == "--screenshot") {
            if (!value(o.screenshot)) return r;
        } else if (name == "--at") {
            int64_t ms = 0;
            if (!value(v)) return r;
            // The limit is half the range of int64_t, so two such times can be added without
            // overflow.
            if (!readNumber<int64_t>(v, ms, 0, std::numeric_limits<int64_t>::max() / 2)) {
                r.error = "--at wants a game time in whole milliseconds (0 or more), not \"" + v + "\"";
                return r;
            }
            o.atMs = ms;
        } else if (name == "--data-dir") {
            if (!value(o.dataDir)) return r;
        } else if (name == "--resources") {
            if (!value(o.resourceDir)) return r;
        } else if (name == "--seed") {
            uint64_t seed = 0;
            if (!value(v)) return r;
            // The bounds are the whole range of the type; what gets refused here is a sign, stray
            // characters or a number beyond 64 bits.
            if (!readNumber<uint64_t>(v, seed, 0, std::numeric_limits<uint64_t>::max())) {
                r.error = "--seed wants a whole number, not \"" + v + "\"";
                return r;
            }
            o.seed = seed;
        } else if (name == "--window") {
            if (!value(v)) return r;
            if (!readSize(v, o.windowW, o.windowH)) {
                r.error = "--window wants WIDTHxHEIGHT in pixels (1 to 16384 each), like 1280x720, not \"" + v + "\"";
                return r;
            }
        } else if (name == "--answer-alerts") {
            if (!value(v)) return r;
            if (!readNumber(v, o.answerAlerts, 1, 3)) {
                r.error = "--answer-alerts wants the button to press, 1 to 3, not \"" + v + "\"";
                return r;
            }
        } else if (name == "--scene") {
            if (!value(o.scene)) return r;
        } else if (name == "--open") {
            // The word "list" from the help text gets no special treatment here and is stored like
            // any other value.
            if (!value(o.open)) return r;
        } else if (name == "--world") {
            if (!value(v)) return r;
            if (!readNumber(v, o.world, 1, 4)) {
                r.error = "--world wants a world number, 1 to 4, not \"" + v + "\"";
                return r;
            }
        } else if (name == "--autoplay") {
            if (!flag()) return r;
            o.autoplay = true;
        } else if (name == "--autoplay-reaction") {
            if (!value(v)) return r;
            if (!readNumber(v, o.autoplayReactionMs, 0, 60000)) {
                r.error = "--autoplay-reaction wants milliseconds, 0 to 60000, not \"" + v + "\"";
                return r;
            }
            // Each setting of the bot also switches the bot on, so --autoplay need not be given
            // beside it.
            o.autoplay = true;
        } else if (name == "--autoplay-errors") {
            if (!value(v)) return r;
            char* end = nullptr;
            const double rate = std::strtod(v.c_str(), &end);
            // The range test is written as a negated "inside" so that "nan", which strtod accepts,
            // is refused too: each comparison with it is false. The end test refuses trailing text
            // such as "0.1x".
            if (end != v.c_str() + v.size() || !(rate >= 0 && rate <= 1)) {
                r.error = "--autoplay-errors wants a share of wrong taps, 0 to 1, not \"" + v + "\"";
                return r;
            }
            o.autoplayErrorRate = rate;
            o.autoplay = true;
        } else if (name == "--autoplay-pause") {
            if (!value(v)) return r;
            const auto colon = v.find(':');
            int64_t at = 0, length = 0;
            constexpr int64_t kLongest = 3600000;
            // The colon is tested first because the two substr calls rely on it. "32000:60000"
            // gives at 32000 and length 60000; both land in locals, so the options change only
            // when both halves are good.
            if (colon == std::string::npos || !readNumber<int64_t>(v.substr(0, colon), at, 0, kLongest) ||
                !readNumber<int64_t>(v.substr(colon + 1), length, 1, kLongest)) {
                r.error = "--autoplay-pause wants AT:FOR in milliseconds (AT 0 to 3600000, FOR 1 to 3600000), like "
                          "32000:60000, not \"" + v + "\"";
                return r;
            }
            o.autoplayPauseAtMs = at;
            o.autoplayPauseForMs = length;
            o.autoplay = true;
        } else if (name == "--report") {
            if (!value(o.report)) return r;
        } else if (name == "--replay") {
            if (!value(o.replay)) return r;
        } else if (name == "--video") {
            if (!value(o.video)) return r;
        } else if (name == "--force") {
            if (!flag()) return r;
            o.force = true;
        } else {
            // Quotes the argument as it was typed, with any "=value" part. That works because no
            // branch that moves i has run for it.
            r.error = "unknown option \"" + args[i] + "\"";
            return r;
        }
    }
    // These wait until the walk is over so that the order of the options does not matter. At most
    // one of the two can apply, since the first needs a video and the second needs none, so
    // neither message overwrites the other.
    if (!o.video.empty() && o.replay.empty()) r.error = "--video wants a replay to encode: give it with --replay FILE";
    if (o.force && o.video.empty()) r.error = "--force only says that --video may replace its file; there is no --video";
    return r;
}

ParsedOptions parseOptions(int argc, char** argv) {
    std::vector<std::string> args;
    // Starts at 1 to skip the program's name.
    for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
    return parseOptions(args);
}

// Returns the first problem found, or an empty string when there is none. Options that were not
// given are skipped.
std::string checkOptionPaths(const Options& o) {
    namespace fs = std::filesystem;
    // With an error code passed in, is_directory answers false for a path it cannot examine
    // instead of throwing.
    std::error_code ec;
    if (!o.resourceDir.empty() && !fs::is_directory(fs::path(o.resourceDir) / "graph", ec))
        return "--resources wants the folder that holds the game's graph/ folder; \"" + o.resourceDir +
               "\" has none";
    // The pairs hold references to the option strings, so o has to outlive the loop, and a further
    // output file needs only another pair here.
    for (const auto& [name, file] : {std::pair<const char*, const std::string&>{"--screenshot", o.screenshot},
                                     std::pair<const char*, const std::string&>{"--report", o.report},
                                     std::pair<const char*, const std::string&>{"--video", o.video}}) {
        if (file.empty()) continue;
        const fs::path folder = fs::path(file).parent_path();
        if (fs::is_directory(file, ec)) return std::string(name) + " wants a file name, \"" + file + "\" is a folder";
        // A bare file name has an empty parent, meaning the working directory. Without the empty
        // test is_directory would answer false for it and "shot.png" would be refused.
        if (!folder.empty() && !fs::is_directory(folder, ec))
            return std::string(name) + " cannot write \"" + file + "\": there is no folder \"" + folder.string() + "\"";
    }
    return {};
}

// The ranges and defaults in this text are typed in, not taken from the parser's limits.
std::string usage(const std::string& program) {
    return "usage: " + program +
           " [options]\n"
           "  --window WxH         window size in pixels (default 960x640); in headless mode the frame size\n"
           "  --fullscreen         start in fullscreen; --windowed starts in a window (the default)\n"
           "  --headless           no window: the game clock runs as fast as it can\n"
           "  --screenshot FILE    write the frame at --at (else the first one) as a PNG and exit\n"
           "  --at MS              game time in milliseconds of the screenshot (or of the exit)\n"
           "  --data-dir DIR       documents directory (default $XDG_DATA_HOME/quillhaven)\n"
           "  --resources DIR      folder that holds graph/, soundsWithBooost/ and fonts/\n"
           "  --seed N             seed of the gameplay generator\n"
           "  --mute               no sound in this run (the stored sound setting stays as it is)\n"
           "  --ad-server URL      address of the ad server for this run (ad_server_base in quillhaven.conf)\n"
           "  --answer-alerts K    answer every alert with its K-th button half a second after it opens\n"
           "  --scene NAME         after start-up go straight to this scene\n"
           "  --open WHAT          then open one of its dialogs or overlays (for screenshots; --open list\n"
           "                       names them, with the scene each opens over)\n"
           "  --world N            play in world N (1 to 4)\n"
           "  --autoplay           a bot plays (with --autoplay-reaction MS and --autoplay-errors P)\n"
           "  --autoplay-pause AT:FOR  the bot pauses its game AT ms in and resumes it FOR ms later\n"
           "  --report FILE        write a JSON summary of the run when it ends\n"
           "  --replay FILE        watch a recorded game; with --headless check it (exit 0 same result,\n"
           "                       3 another result, 2 a damaged file or one of another version)\n"
           "  --video OUT.mp4      with --replay: encode the replay as a 30 fps video (needs ffmpeg); an\n"
           "                       existing OUT (a file, or a link: the link is replaced) needs --force\n"
           "  --force              let --video replace what is at OUT\n"
           "  --version            the game's version\n"
           "  --help               this text\n"
           "keys: colour buttons 1 2 3 4 (left) and 7 8 9 0 (right), power-ups 5 and 6, P pause, H key hints,\n"
           "Escape back, Enter or Space answers an alert, F11 or Alt+Enter fullscreen; gamepads work too\n";
}

}  // namespace qh
