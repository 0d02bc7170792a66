/*
 * Holds the settings as text, one entry for each key of a fixed table, and lets later layers
 * overwrite earlier ones. load() starts from the built-in values, then applies the resource file,
 * the documents file and the environment in that order. Files pass through applyFile() and
 * applyText(), variables through applyEnvironment(), and both routes meet in set(), which checks
 * the type and records where the value came from. The typed reads parse the stored text again, and
 * describe() prints the result with secrets masked. A value that is refused leaves the one from
 * the layer below in force.
 */
#include "services/config/config.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <system_error>
#include <utility>

#include "engine/core/log.h"
#include "services/files/atomicFile.h"

namespace qh {

namespace fs = std::filesystem;

namespace {

// Secrets carry no built-in value: a build without its quillhaven.conf simply has none, and the
// source never holds one. Every default is written out, with its meaning, in quillhaven.conf.
constexpr std::array<Config::Key, 24> kKeys{{
    {"analytics_key", Config::Type::Text, "",
     "application key at the analytics service, 20 upper-case letters and digits"},
    {"facebook_app_id", Config::Type::Text, "100000000000001",
     "the game's Facebook application id, 15 decimal digits"},
    {"facebook_dialog_base", Config::Type::Text, "http://localhost:8785",
     "scheme, host and version path of Facebook's login dialog, without a trailing slash"},
    {"facebook_graph_base", Config::Type::Text, "http://localhost:8785",
     "scheme, host and version path of Facebook's Graph service, without a trailing slash"},
    {"facebook_redirect_url", Config::Type::Text, "http://localhost:8784/facebook/callback",
     "where Facebook's login dialog sends the browser back; a loopback address with its port"},
    {"twitter_consumer_key", Config::Type::Text, "",
     "the game's OAuth consumer key at Twitter, 21 letters and digits"},
    {"twitter_consumer_secret", Config::Type::Text, "",
     "the game's OAuth consumer secret at Twitter, 41 letters and digits"},
    {"twitter_callback_url", Config::Type::Text, "http://localhost:8780/twitter/callback",
     "the OAuth callback address, a page of ours that the sign-in pop-up lands on"},
    {"twitter_api_base", Config::Type::Text, "http://localhost:8781",
     "scheme and host of the Twitter service, without a trailing slash"},
    {"store_link", Config::Type::Text,
     "https://play.google.com/store/apps/details?id=com.orrowick.quillhaven",
     "the game's store page, appended to every post"},
    {"package_id", Config::Type::Text, "com.orrowick.quillhaven",
     "the game's package id in the store, for the rating pop-up"},
    {"ad_server_base", Config::Type::Text, "http://localhost:8782/",
     "scheme and host of our ad server, ending with a slash"},
    {"ad_network_android_id", Config::Type::Text, "000000000000000000000a01",
     "the game's id at the full-screen ad network on Android, 24 hexadecimal digits"},
    {"ad_network_ios_id", Config::Type::Text, "000000000000000000000b01",
     "the game's id at the full-screen ad network on iOS, 24 hexadecimal digits"},
    {"video_ad_app_id", Config::Type::Text, "quillhaven-local-video",
     "the game's app id at the video-ad network"},
    {"ad_partner_word", Config::Type::Text, "partner",
     "the word by which the ad server's decision names the full-screen ad network"},
    {"ad_video_word", Config::Type::Text, "video",
     "the word by which the ad server's decision names the video-ad network"},
    {"ad_close_url", Config::Type::Text, "quillhaven-ad:close",
     "the address a house-ad page loads to close itself, a custom scheme ending in \":close\""},
    {"ad_network_link", Config::Type::Text, "https://play.google.com/store/apps/developer?id=Orrowick",
     "the full-screen ad network's own ad link, offered by the exit prompt"},
    {"ad_web_engine", Config::Type::Flag, "true",
     "draw house-ad pages with the web engine (WebKitGTK) when it can start; false: our own page view"},
    {"ad_wait_for_answers", Config::Type::Flag, "false",
     "wait each frame for the ad server's answers: for headless screenshots only, never for play"},
    {"gamenet_fail_init", Config::Type::Flag, "false",
     "make the local game network answer its initialisation with an error"},
    {"gamenet_fail_login", Config::Type::Flag, "false",
     "make the local game network answer every login with an error"},
    {"gamenet_answer_delay_ms", Config::Type::Integer, "50",
     "how long the local game network takes to answer a request, in ms"},
}};

// Returns a view into the same characters, so the result is valid just as long as the text it was
// cut from. Text made of blanks alone gives an empty view.
std::string_view trim(std::string_view s) {
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (!s.empty() && blank(s.front())) s.remove_prefix(1);
    while (!s.empty() && blank(s.back())) s.remove_suffix(1);
    return s;
}

std::string lower(std::string_view s) {
    std::string out(s);
    // std::tolower() is undefined for a negative char, hence the cast to unsigned char first.
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// A key we are willing to repeat in a log line: short and made of name characters. Anything
// else may be a stray value (a pasted secret, say) and is reported by line number only.
bool looksLikeName(std::string_view s) {
    // The length limit counts too: a name of 65 letters is turned down, although each character is
    // allowed.
    if (s.empty() || s.size() > 64) return false;
    return std::all_of(s.begin(), s.end(), [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-' || c == '.';
    });
}

// Decimal digits with an optional minus sign. A leading plus is refused, and so is a number too
// large for 64 bits, instead of being cut to fit.
std::optional<int64_t> parseInteger(std::string_view s) {
    int64_t v = 0;
    const char* end = s.data() + s.size();
    const auto [ptr, ec] = std::from_chars(s.data(), end, v);
    // The comparison with end refuses trailing characters: "50ms" parses as 50 but stops at the m,
    // so it gives nothing.
    if (ec != std::errc() || ptr != end || s.empty()) return std::nullopt;
    return v;
}

// Case does not matter: "Yes", "ON" and "1" all give true. Nothing is returned for other words or
// for an empty text, so the caller can tell a wrong value from false.
std::optional<bool> parseFlag(std::string_view s) {
    const std::string v = lower(s);
    if (v == "true" || v == "yes" || v == "on" || v == "1") return true;
    if (v == "false" || v == "no" || v == "off" || v == "0") return false;
    return std::nullopt;
}

const char* sourceName(Config::Source source) {
    switch (source) {
        case Config::Source::BuiltIn: return "built-in";
        case Config::Source::ResourceFile: return "resource file";
        case Config::Source::DocumentsFile: return "documents file";
        case Config::Source::Environment: return "environment";
    }
    // Reached just by a value outside the enumerators, since the switch covers all four.
    return "?";
}

}  // namespace

std::span<const Config::Key> Config::keys() { return kKeys; }

// The comparison is exact, case included: "Store_Link" is an unknown key. The pointer leads into
// the constant table, so it stays valid for the whole run.
const Config::Key* Config::findKey(std::string_view name) {
    for (const Key& k : kKeys)
        if (name == k.name) return &k;
    return nullptr;
}

// Matches anywhere in the name: "analytics_key" and "twitter_consumer_secret" are masked,
// "facebook_app_id" is not. A new setting that must stay out of the logs needs one of these two
// words in its name, otherwise describe() prints it.
bool Config::isSecretName(std::string_view name) {
    const std::string n = lower(name);
    return n.find("secret") != std::string::npos || n.find("key") != std::string::npos;
}

// Dashes and dots become underscores as well, so two keys that differ in nothing but these
// characters would share one variable.
std::string Config::envName(std::string_view key) {
    std::string out = kEnvPrefix;
    for (char c : key)
        out += c == '-' || c == '.' ? '_' : static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

std::optional<std::string> Config::processEnvironment(const std::string& name) {
    // Read once at start-up, on the main thread, before anything else could change it.
    const char* v = std::getenv(name.c_str());  // NOLINT(concurrency-mt-unsafe)
    // A variable that is set but empty is different from one that is not set: it comes back as an
    // empty text and counts as a value.
    if (v == nullptr) return std::nullopt;
    return std::string(v);
}

// Gives every key in the table an entry. describe() relies on this, as it looks the keys up with
// at(), which throws when one is missing.
Config::Config() {
    for (const Key& k : kKeys) values_[k.name] = Value{k.builtIn, Source::BuiltIn};
}

// The order of these calls is the order of precedence, because set() overwrites whatever is there
// without comparing sources. Swapping the two files would let the shipped one undo the player's
// changes.
Config Config::load(const fs::path& resourceDir, const fs::path& documentsDir, const Environment& env) {
    Config config;
    config.applyFile(resourceDir / kFileName, Source::ResourceFile);
    config.applyFile(documentsDir / kFileName, Source::DocumentsFile);
    config.applyEnvironment(env);
    return config;
}

void Config::applyFile(const fs::path& path, Source source) {
    std::error_code ec;
    // The form with an error code does not throw, so a path that cannot be examined does not stop
    // the start.
    const fs::file_status status = fs::status(path, ec);
    if (!fs::exists(status)) {
        // The documents file is optional; the shipped one should always be there.
        if (source == Source::ResourceFile)
            log("config: " + path.string() + " not found, using the built-in defaults");
        return;
    }
    // A directory of that name, for example, ends here with a log line, and the layer is skipped.
    if (!fs::is_regular_file(status)) {
        log("config: " + path.string() + " is not a file, ignored");
        return;
    }
    // Refuses, without blocking, whatever took the file's place since the check above.
    std::string why;
    // The size limit is passed along with the path; when no content comes back, why supplies the
    // text of the log line.
    const auto content = readRegularFile(path, kMaxStateFileBytes, why);
    if (!content) {
        log("config: " + why + ", ignored");
        return;
    }
    applyText(*content, path.string(), source);
}

void Config::applyText(std::string_view text, std::string_view origin, Source source) {
    if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);  // a BOM from a Windows editor
    int lineNo = 0;
    while (!text.empty()) {
        const size_t nl = text.find('\n');
        // On a last line without a newline nl is npos, and substr() then takes all that remains.
        std::string_view line = text.substr(0, nl);
        // Drops the line and its newline. The npos case is handled apart because npos + 1 wraps
        // round to 0, which would remove nothing and loop for ever.
        text.remove_prefix(nl == std::string_view::npos ? text.size() : nl + 1);
        ++lineNo;
        // Trimming also removes the carriage return that Windows line ends leave behind.
        line = trim(line);
        if (line.empty() || line.front() == '#') continue;
        const std::string where = std::string(origin) + ":" + std::to_string(lineNo);
        // The first '=' divides the line, so "store_link = a?id=b" has the value "a?id=b". With
        // nothing after the sign the value is empty, which replaces a text setting but is refused
        // for a number or a flag.
        const size_t eq = line.find('=');
        const std::string_view name = eq == std::string_view::npos ? std::string_view{} : trim(line.substr(0, eq));
        if (eq == std::string_view::npos || !looksLikeName(name)) {
            log("config: " + where + ": not a `key = value` line, ignored");
            continue;
        }
        const Key* key = findKey(name);
        if (key == nullptr) {
            // The list belongs to the object and not to one file, so a key unknown in both files
            // is logged for the first one alone.
            if (std::find(unknownLogged_.begin(), unknownLogged_.end(), name) == unknownLogged_.end()) {
                unknownLogged_.emplace_back(name);
                log("config: " + where + ": unknown key \"" + std::string(name) + "\", ignored");
            }
            continue;
        }
        set(*key, std::string(trim(line.substr(eq + 1))), source, where);
    }
}

void Config::applyEnvironment(const Environment& env) {
    // Calling an empty std::function throws, so a caller may pass an empty one to leave this layer
    // out.
    if (!env) return;
    // Goes through the known keys and asks for each one's variable. A misspelt QUILLHAVEN_
    // variable is therefore never noticed or logged.
    for (const Key& k : kKeys) {
        const std::string name = envName(k.name);
        if (auto v = env(name)) set(k, std::string(trim(*v)), Source::Environment, name);
    }
}

// The one place that changes a value after construction. Wrong numbers and flags return early, so
// both the old text and its source stay; text settings are taken as they are, with no check of
// their form.
void Config::set(const Key& key, std::string value, Source source, std::string_view origin) {
    // The value is never repeated here: a wrong value may be a secret typed into the wrong line.
    if (key.type == Type::Integer) {
        const auto v = parseInteger(value);
        if (!v) {
            log("config: " + std::string(origin) + ": " + key.name + " wants a whole number, ignored");
            return;
        }
        // Stored in one plain form: "050" becomes "50", just as a flag written "Yes" becomes
        // "true" below. Later reads and describe() then see the same spelling whatever the layer
        // wrote.
        value = std::to_string(*v);
    } else if (key.type == Type::Flag) {
        const auto v = parseFlag(value);
        if (!v) {
            log("config: " + std::string(origin) + ": " + key.name + " wants true or false, ignored");
            return;
        }
        value = *v ? "true" : "false";
    }
    values_[key.name] = Value{std::move(value), source};
}

// Looks up without building a std::string, which the map's std::less<> allows. Returns a copy, so
// the result outlives later changes.
std::string Config::text(std::string_view key) const {
    const auto it = values_.find(key);
    return it == values_.end() ? std::string() : it->second.text;
}

// Reading a text setting this way gives 0 unless its text happens to be a whole number; a stored 0
// and an unknown key look the same here.
int64_t Config::integer(std::string_view key) const { return parseInteger(text(key)).value_or(0); }

bool Config::flag(std::string_view key) const { return parseFlag(text(key)).value_or(false); }

// An unknown key also answers BuiltIn, so this cannot be used to find out whether a key exists.
Config::Source Config::sourceOf(std::string_view key) const {
    const auto it = values_.find(key);
    return it == values_.end() ? Source::BuiltIn : it->second.source;
}

// Lines follow the order of the table, not the alphabetical order of the map. An empty secret is
// shown as empty instead of hidden, which tells a reader that it was not set.
std::vector<std::string> Config::describe() const {
    std::vector<std::string> lines;
    for (const Key& k : kKeys) {
        const Value& v = values_.at(k.name);
        // A masked value keeps only whether it is set, not even its length.
        const std::string shown = isSecretName(k.name) && !v.text.empty() ? "<hidden>" : v.text;
        lines.push_back("config: " + std::string(k.name) + " = " + shown + " (" + sourceName(v.source) + ")");
    }
    return lines;
}

void Config::logDescription() const {
    for (const std::string& line : describe()) log(line);
}

}  // namespace qh
