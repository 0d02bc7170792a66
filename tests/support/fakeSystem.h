#pragma once
// The machine as tests see it: fixed facts, and a record of what the game asked for.

#include <string>
#include <vector>

#include "engine/core/system.h"

namespace qh {

class FakeSystem : public System {
public:
    std::string platform = "Linux", lang = "en", ctry = "US";
    std::string documents = "/tmp/quillhaven-docs", resources = ".", temporary = "/tmp";
    std::vector<std::string> openedUrls;
    // exitApp() only sets this and returns, so the caller's code runs on; nothing here sets it
    // back.
    bool exited = false;
    int garbageCollections = 0;
    bool activityIndicator = false;

    std::string platformName() const override { return platform; }
    std::string language() const override { return lang; }
    std::string country() const override { return ctry; }
    std::string documentsDir() const override { return documents; }
    std::string resourceDir() const override { return resources; }
    std::string temporaryDir() const override { return temporary; }
    void openUrl(const std::string& url) override { openedUrls.push_back(url); }
    bool lastUrlFailed() override { return noBrowser && !openedUrls.empty(); }
    bool noBrowser = false;  // every address opened finds no browser
    void exitApp() override { exited = true; }
    bool exitRequested() const override { return exited; }
    void collectGarbage() override { ++garbageCollections; }
    void setActivityIndicator(bool on) override { activityIndicator = on; }
};

}  // namespace qh
