#pragma once
// What the game asks of the machine it runs on. The desktop build answers from the locale, the
// XDG folders and xdg-open; tests use a fake that remembers what was asked
// (tests/support/fakeSystem.h).

#include <string>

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
    // Whether the address opened last found nothing to show it: the opener could not be started,
    // or it ended saying there is no browser. The desktop learns it a moment after the opening,
    // so whoever waits for the browser asks again at every frame.
    virtual bool lastUrlFailed() { return false; }
    virtual void exitApp() = 0;
    virtual bool exitRequested() const = 0;
    virtual void collectGarbage() {}
    virtual void setActivityIndicator(bool on) { (void)on; }
};

}  // namespace qh
