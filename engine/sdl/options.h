#pragma once
// The desktop command line. Everything the game reads at start-up from its arguments lives in one
// struct, parsed in one place, so a typo in an unattended run (a test, the README's screenshot
// line) stops at once with a clear message instead of running something else for a minute.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace qh {

struct Options {
    bool headless = false;           // no window; the clock runs as fast as it can
    std::string screenshot;          // PNG to write, "" = none
    std::optional<int64_t> atMs;     // game time of the screenshot (or of the exit)
    std::string dataDir;             // documents directory, "" = the XDG default
    std::string resourceDir;         // where graph/ lies, "" = search beside the executable
    std::optional<uint64_t> seed;    // gameplay generator; none = chosen at start-up
    int windowW = 960, windowH = 640;
    int answerAlerts = 0;            // 0 = alerts wait for the player
    std::string scene;               // start-up as usual, then straight to this scene
    std::string open;                // a dialog or overlay to open over its scene, "" = none
    int world = 0;                   // 0 = the stored world
    bool autoplay = false;           // a bot plays through the same input path as a player
    int autoplayReactionMs = 450;    // how long the bot takes to see a fox and tap
    double autoplayErrorRate = 0.05; // share of its taps on a wrong colour, 0 to 1
    // --autoplay-pause AT:FOR: the bot pauses its game AT ms in and resumes it FOR ms later.
    std::optional<int64_t> autoplayPauseAtMs;
    int64_t autoplayPauseForMs = 0;
    std::string report;              // JSON summary written when the process ends, "" = none
    std::optional<bool> fullscreen;  // --fullscreen / --windowed; none = a window
    bool mute = false;               // silent for this run; the stored sound setting stays
    std::string adServer;            // overrides ad_server_base of quillhaven.conf, "" = keep
    std::string replay;              // a replay file to watch (or, headless, to check), "" = none
    std::string video;               // with --replay: encode it as this video file, "" = none
    bool force = false;              // --video may replace a file or link already at its name
    bool help = false;
    bool version = false;
};

struct ParsedOptions {
    Options options;
    std::string error;  // "" when the command line was good
    bool ok() const { return error.empty(); }
};

// args without the program name. Accepts "--name value" and "--name=value". An error is one line
// that names the option.
ParsedOptions parseOptions(const std::vector<std::string>& args);
ParsedOptions parseOptions(int argc, char** argv);
std::string usage(const std::string& program);

// The checks of a good command line against this machine's folders, made before anything runs:
// --resources must hold graph/, and the folders that --screenshot and --report write into must
// exist, so a long unattended run does not end by failing to write what it was for. "" when
// everything is there, else one line that names the option.
std::string checkOptionPaths(const Options& options);

}  // namespace qh
