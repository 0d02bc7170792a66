#include "engine/sdl/sdlSystem.h"

#include <stdlib.h>

#include <SDL.h>
#include <pwd.h>
#include <spawn.h>
#include <unistd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <signal.h>
#include <cerrno>

#include <algorithm>
#include <cstring>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "engine/core/log.h"

extern char** environ;

namespace qh {

namespace fs = std::filesystem;

namespace {

bool isAsciiAlpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

std::string lower(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}

std::string upper(std::string s) {
    for (char& c : s)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return s;
}

}  // namespace

std::string SdlSystem::executableDir() {
    char* p = SDL_GetBasePath();
    if (!p) return {};
    std::string dir = p;
    SDL_free(p);
    return dir;
}

void SdlSystem::clearFoldersOfGoneRuns(const std::string& base) {
    // "quillhaven-<pid>-XXXXXX" (a run's own) and "quillhaven-video-<pid>-XXXXXX" (the scratch of
    // an in-game video): a run killed before its end leaves its folder behind. Only this
    // account's, only those whose run is no longer there; a run's folder is cleared only when
    // empty, a video's scratch (the child's log and lock, nothing else) whole.
    std::error_code ec;
    for (fs::directory_iterator it(base, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        bool video = name.rfind(kVideoFolderPrefix, 0) == 0;
        const size_t from = video ? std::strlen(kVideoFolderPrefix) : std::strlen(kRunFolderPrefix);
        if (!video && name.rfind(kRunFolderPrefix, 0) != 0) continue;
        const size_t dash = name.find('-', from);
        if (dash == std::string::npos || dash == from || name.size() != dash + 7) continue;
        long pid = 0;
        bool digits = true;
        for (size_t i = from; i < dash && digits; ++i) {
            digits = name[i] >= '0' && name[i] <= '9' && pid < 1'000'000'000;
            pid = pid * 10 + (name[i] - '0');
        }
        if (!digits || pid <= 0) continue;
        struct stat st {};
        if (::lstat(it->path().c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid()) continue;
        if (::kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH) continue;
        std::error_code ignored;
        if (video) fs::remove_all(it->path(), ignored);
        else ::rmdir(it->path().c_str());
    }
}

SdlSystem::SdlSystem() {
    // SDL asks the desktop for its preferred languages; LANG and friends are the fallback for
    // machines where SDL has no answer.
    if (SDL_Locale* locales = SDL_GetPreferredLocales()) {
        if (locales[0].language && *locales[0].language) {
            language_ = lower(locales[0].language);
            if (locales[0].country && *locales[0].country) country_ = upper(locales[0].country);
        }
        SDL_free(locales);
    } else {
        for (const char* var : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
            const char* v = std::getenv(var);
            if (!v || !*v) continue;
            auto [lang, ctry] = parseLocale(v);
            if (lang.empty()) continue;
            language_ = lang;
            if (!ctry.empty()) country_ = ctry;
            break;
        }
    }

    documents_ = defaultDocumentsDir();
    // Empty when nothing holds the data: the game's start-up refuses to go on then (never the
    // working folder, which would start a game with no art at all).
    resources_ = findResourceDir(executableDir());
    // A folder of this run's own (mkdtemp makes it 0700): nothing the game puts there can be
    // read, replaced or planted by another account, as it could in the shared /tmp.
    std::error_code ec;
    std::string base = fs::temp_directory_path(ec).string();
    if (ec || base.empty()) base = "/tmp";
    clearFoldersOfGoneRuns(base);
    std::string pattern = (fs::path(base) / (kRunFolderPrefix + std::to_string(::getpid()) + "-XXXXXX")).string();
    if (::mkdtemp(pattern.data())) {
        temporary_ = pattern;
        ownTemporary_ = true;
    } else {
        // The documents folder is the player's own as well.
        temporary_ = documents_;
    }
}

SdlSystem::~SdlSystem() {
    reapChildren();
    if (ownTemporary_) {
        std::error_code ec;
        fs::remove_all(temporary_, ec);
    }
}

std::string SdlSystem::platformName() const { return SDL_GetPlatform(); }

std::pair<std::string, std::string> SdlSystem::parseLocale(std::string_view s) {
    // language[_territory][.codeset][@modifier]
    const auto cut = s.find_first_of(".@");
    if (cut != std::string_view::npos) s = s.substr(0, cut);
    if (s == "C" || s == "POSIX") return {};
    std::string lang, ctry;
    size_t i = 0;
    while (i < s.size() && isAsciiAlpha(s[i])) lang += s[i++];
    if (lang.size() < 2 || lang.size() > 3) return {};
    if (i < s.size() && (s[i] == '_' || s[i] == '-')) {
        ++i;
        while (i < s.size() && isAsciiAlpha(s[i])) ctry += s[i++];
        if (ctry.size() != 2) ctry.clear();
    }
    return {lower(lang), upper(ctry)};
}

std::string SdlSystem::defaultDocumentsDir(const char* xdgDataHome, const char* home, const char* accountHome) {
    // The XDG rule: a relative XDG_DATA_HOME is invalid and must be ignored.
    if (xdgDataHome && xdgDataHome[0] == '/') return (fs::path(xdgDataHome) / "quillhaven").string();
    for (const char* h : {home, accountHome})
        if (h && h[0] == '/') return (fs::path(h) / ".local" / "share" / "quillhaven").string();
    return {};
}

std::string SdlSystem::defaultDocumentsDir() {
    std::string account;
    struct passwd pw {};
    struct passwd* found = nullptr;
    std::vector<char> buf(16384);
    if (getpwuid_r(getuid(), &pw, buf.data(), buf.size(), &found) == 0 && found && found->pw_dir)
        account = found->pw_dir;
    return defaultDocumentsDir(std::getenv("XDG_DATA_HOME"), std::getenv("HOME"), account.c_str());
}

std::vector<std::string> SdlSystem::resourceCandidates(const std::string& exeDir) {
    if (exeDir.empty()) return {};
    const fs::path exe = fs::path(exeDir).lexically_normal();
    const fs::path base = exe.has_filename() ? exe : exe.parent_path();
    std::vector<std::string> dirs = {base.string(), base.parent_path().string(),
                                     base.parent_path().parent_path().string(),
                                     (base.parent_path() / "share" / "quillhaven").string()};
    // A build folder anywhere on the disk: the configure step leaves the source tree's place
    // beside the executable, so the build needs no copy of the data.
    std::error_code ec;
    const fs::path marker = base / kSourceTreeMarker;
    if (fs::is_regular_file(marker, ec) && fs::file_size(marker, ec) < 4096) {
        std::ifstream in(marker);
        std::string line;
        if (std::getline(in, line) && !line.empty() && line[0] == '/') dirs.push_back(line);
    }
    std::vector<std::string> unique;
    for (auto& d : dirs)
        if (!d.empty() && std::find(unique.begin(), unique.end(), d) == unique.end()) unique.push_back(d);
    return unique;
}

std::string SdlSystem::findResourceDir(const std::string& exeDir) {
    for (const auto& dir : resourceCandidates(exeDir)) {
        std::error_code ec;
        if (fs::is_directory(fs::path(dir) / "graph", ec)) return dir;
    }
    return {};
}

void SdlSystem::setDocumentsDir(const std::string& dir) {
    documents_ = dir;
    if (dir.empty()) {
        log("no documents folder: nothing the game saves will be kept");
        return;
    }
    std::error_code ec;
    fs::create_directories(dir, ec);
    if (ec) log("cannot create the documents folder " + dir + ": " + ec.message());
}

void SdlSystem::openUrl(const std::string& url) {
    log("open url: " + url);
    lastFailed_ = false;
    last_ = 0;
    if (headless_) return;
    reapChildren();
    // The address goes to xdg-open as one argument, never through a shell, so nothing in it is
    // ever run as a command. One that starts with '-' would be read as an option of xdg-open.
    if (url.empty() || url[0] == '-') {
        log("not opening an address that is no address: \"" + url + "\"");
        lastFailed_ = true;
        return;
    }
    std::string prog = "xdg-open";
    std::string arg = url;
    char* argv[] = {prog.data(), arg.data(), nullptr};
    pid_t pid = 0;
    if (int err = posix_spawnp(&pid, "xdg-open", nullptr, nullptr, argv, environ); err != 0) {
        log("cannot run xdg-open: " + std::string(std::strerror(err)));
        lastFailed_ = true;
        return;
    }
    children_.push_back(pid);
    last_ = pid;
}

bool SdlSystem::lastUrlFailed() {
    reapChildren();
    return lastFailed_;
}

void SdlSystem::reapChildren() {
    // xdg-open hands the address to the browser and ends quickly; we collect it without waiting.
    std::erase_if(children_, [this](pid_t pid) {
        int status = 0;
        if (waitpid(pid, &status, WNOHANG) == 0) return false;
        // xdg-open ends with 3 when it found no browser, 4 when the one it found failed.
        if (pid == last_) {
            last_ = 0;
            if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
                lastFailed_ = true;
                log("xdg-open found no browser to open the address");
            }
        }
        return true;
    });
}

}  // namespace qh
