#pragma once

// The build configuration: application keys, ids, addresses and the store link, the things a
// phone build bakes in and a desktop build of ours reads from "quillhaven.conf".
//
// Layers, each overriding the one before:
//   1. the built-in defaults below (secrets have none here: an empty text),
//   2. quillhaven.conf in the resource directory (shipped with the game; holds every default,
//      the built-in keys and secrets included),
//   3. quillhaven.conf in the documents directory (a player's or tester's own changes),
//   4. environment variables QUILLHAVEN_<KEY IN UPPER CASE>, e.g. QUILLHAVEN_AD_SERVER_BASE.
//
// The file is plain `key = value` lines; a line whose first non-blank is '#' is a comment and
// blank lines are skipped. Everything after the first '=' is the value, blanks trimmed at both
// ends, so a '#' inside a value (an address fragment) stays part of it. A bad line, an unknown
// key or a value of the wrong type is logged and skipped; a layer never stops the game.
//
// Values of keys whose names contain "secret" or "key" never reach a log: describe() masks them
// and no diagnostic repeats a line's text.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace qh {

class Config {
public:
    static constexpr const char* kFileName = "quillhaven.conf";
    static constexpr const char* kEnvPrefix = "QUILLHAVEN_";

    enum class Type { Text, Integer, Flag };
    enum class Source { BuiltIn, ResourceFile, DocumentsFile, Environment };

    struct Key {
        const char* name;
        Type type;
        const char* builtIn;  // "" for the secrets: their defaults live only in the shipped file
        const char* meaning;
    };
    // Every key the game knows, in the order the shipped file lists them.
    static std::span<const Key> keys();
    static const Key* findKey(std::string_view name);
    // True for a key whose value must never be logged.
    static bool isSecretName(std::string_view name);
    // "ad_server_base" -> "QUILLHAVEN_AD_SERVER_BASE".
    static std::string envName(std::string_view key);

    // Looks an environment variable up; nothing when it is not set.
    using Environment = std::function<std::optional<std::string>(const std::string& name)>;
    static std::optional<std::string> processEnvironment(const std::string& name);

    // The built-in defaults only.
    Config();

    // All four layers. A missing file is no fault (the documents one is usually absent).
    static Config load(const std::filesystem::path& resourceDir,
                       const std::filesystem::path& documentsDir,
                       const Environment& env = processEnvironment);

    // Applies one file or text on top of what is there; `origin` names it in log lines.
    void applyFile(const std::filesystem::path& path, Source source);
    void applyText(std::string_view text, std::string_view origin, Source source);
    void applyEnvironment(const Environment& env);

    // Raw typed reads by key name; an unknown key gives the empty text, 0 or false.
    std::string text(std::string_view key) const;
    int64_t integer(std::string_view key) const;
    bool flag(std::string_view key) const;
    Source sourceOf(std::string_view key) const;

    std::string analyticsKey() const { return text("analytics_key"); }
    std::string facebookAppId() const { return text("facebook_app_id"); }
    std::string facebookDialogBase() const { return text("facebook_dialog_base"); }
    std::string facebookGraphBase() const { return text("facebook_graph_base"); }
    std::string facebookRedirectUrl() const { return text("facebook_redirect_url"); }
    std::string twitterConsumerKey() const { return text("twitter_consumer_key"); }
    std::string twitterConsumerSecret() const { return text("twitter_consumer_secret"); }
    std::string twitterCallbackUrl() const { return text("twitter_callback_url"); }
    std::string twitterApiBase() const { return text("twitter_api_base"); }
    std::string storeLink() const { return text("store_link"); }
    std::string packageId() const { return text("package_id"); }
    std::string adServerBase() const { return text("ad_server_base"); }
    std::string adNetworkAndroidId() const { return text("ad_network_android_id"); }
    std::string adNetworkIosId() const { return text("ad_network_ios_id"); }
    std::string videoAdAppId() const { return text("video_ad_app_id"); }
    bool gameNetworkFailInit() const { return flag("gamenet_fail_init"); }
    bool gameNetworkFailLogin() const { return flag("gamenet_fail_login"); }
    int64_t gameNetworkAnswerDelayMs() const { return integer("gamenet_answer_delay_ms"); }

    // One line per key, "key = value (source)", secrets masked; logDescription() logs them.
    std::vector<std::string> describe() const;
    void logDescription() const;

private:
    struct Value {
        std::string text;
        Source source = Source::BuiltIn;
    };
    std::map<std::string, Value, std::less<>> values_;
    std::vector<std::string> unknownLogged_;  // each unknown key is reported once per load

    void set(const Key& key, std::string value, Source source, std::string_view origin);
};

}  // namespace qh
