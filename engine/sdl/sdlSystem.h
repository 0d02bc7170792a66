#pragma once
// System facts on the desktop: the platform name from SDL, language and country from the locale,
// the XDG data folder for documents, the folder that holds graph/ for resources, xdg-open for
// addresses. In headless runs an address is only written to the log: a test must never open a
// browser on the developer's desktop.

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <sys/types.h>

#include "engine/core/system.h"

namespace qh {

class SdlSystem final : public System {
public:
    // Reads the locale and the environment once; the folders can be overridden afterwards.
    SdlSystem();
    ~SdlSystem() override;
    SdlSystem(const SdlSystem&) = delete;
    SdlSystem& operator=(const SdlSystem&) = delete;

    std::string platformName() const override;
    std::string language() const override { return language_; }
    std::string country() const override { return country_; }
    std::string documentsDir() const override { return documents_; }
    std::string resourceDir() const override { return resources_; }
    std::string temporaryDir() const override { return temporary_; }
    void openUrl(const std::string& url) override;
    bool lastUrlFailed() override;
    void exitApp() override { exitRequested_ = true; }
    bool exitRequested() const override { return exitRequested_; }

    // The private temporary folders of runs, "<prefix><pid>-XXXXXX" in the system's temporary
    // folder: the run's own, and the scratch of a video made from inside the game.
    static constexpr const char* kRunFolderPrefix = "quillhaven-";
    static constexpr const char* kVideoFolderPrefix = "quillhaven-video-";
    // Clears, in `base`, those that killed runs left (each start does it before making its own).
    static void clearFoldersOfGoneRuns(const std::string& base);

    // Creates the folder when it is missing (a first start has none); logs when it cannot.
    void setDocumentsDir(const std::string& dir);
    void setResourceDir(const std::string& dir) { resources_ = dir; }
    void setHeadless(bool on) { headless_ = on; }

    // The pieces, separate so they can be checked without touching this machine's settings.
    // "pl_PL.UTF-8" -> {"pl", "PL"}; "C", "POSIX" and "" -> {"", ""}.
    static std::pair<std::string, std::string> parseLocale(std::string_view posixLocale);
    // $XDG_DATA_HOME/quillhaven, else $HOME/.local/share/quillhaven, else the same below the
    // home folder of the account the game runs as (a service or a cron job may have no HOME).
    // Only absolute folders count: a relative one would put the player's scores wherever the game
    // happened to be started. Empty when there is no such folder at all; the caller then needs a
    // folder of the player's choosing, never the working one.
    static std::string defaultDocumentsDir(const char* xdgDataHome, const char* home, const char* accountHome);
    // The same from this process's environment and account.
    static std::string defaultDocumentsDir();
    // The folders that may hold the game data, in the order they are tried: the executable's
    // own, its parent, the parent of that (the build tree runs from build/<type>/), the install
    // prefix's share/quillhaven, and the source tree that a build folder's marker file names.
    static std::vector<std::string> resourceCandidates(const std::string& exeDir);
    // The first of those that holds graph/; empty when none does.
    static std::string findResourceDir(const std::string& exeDir);
    // The folder of the running executable, with SDL's trailing slash; empty when unknown.
    static std::string executableDir();
    // The file that a build folder keeps beside its executables: one line, the source tree.
    static constexpr const char* kSourceTreeMarker = "quillhaven-source-dir";

private:
    void reapChildren();

    std::string language_ = "en", country_ = "US";
    std::string documents_, resources_, temporary_;
    bool ownTemporary_ = false;  // made for this run, removed at its end
    bool headless_ = false;
    bool exitRequested_ = false;
    std::vector<pid_t> children_;  // xdg-open runs we have not waited for yet
    pid_t last_ = 0;               // the run for the address opened last, while it runs
    bool lastFailed_ = false;
};

}  // namespace qh
