#pragma once
// What the game asks of the machine it runs on. The desktop build answers from the locale, the
// XDG folders and xdg-open; tests use a fake that remembers what was asked.

#include <string>
#include <vector>

namespace qh {

class System {
public:
    virtual ~System() = default;
    virtual std::string platformName() const = 0;  // "Android", "iPhone OS", "Linux", ...
    virtual std::string language() const = 0;      // "en"
    virtual std::string country() const = 0;       // "US"
    virtual std::string documentsDir() const = 0;
    virtual std::string resourceDir() const = 0;
    virtual std::string temporaryDir() const = 0;
    virtual void openUrl(const std::string& url) = 0;
    virtual void exitApp() = 0;
    virtual bool exitRequested() const = 0;
    virtual void collectGarbage() {}
    virtual void setActivityIndicator(bool on) { (void)on; }
};

// For tests and headless runs: fixed facts, and a record of what the game asked for.
class FakeSystem : public System {
public:
    std::string platform = "Linux", lang = "en", ctry = "US";
    std::string documents = "/tmp/quillhaven-docs", resources = ".", temporary = "/tmp";
    std::vector<std::string> openedUrls;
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
    void exitApp() override { exited = true; }
    bool exitRequested() const override { return exited; }
    void collectGarbage() override { ++garbageCollections; }
    void setActivityIndicator(bool on) override { activityIndicator = on; }
};

}  // namespace qh
