#pragma once
// The web pop-up: a page shown over the whole screen, whose every address is reported to the
// caller before it loads, so the caller can catch a redirect to its own address (an OAuth
// callback) and stop it there. On a phone this is the platform's web view; on the desktop the
// page opens in the system browser and only the return to the callback address comes back
// (DesktopWebPopup); tests drive a scripted one (tests/support/scriptedWebPopup.h).

#include <functional>
#include <string>

namespace qh::web {

struct UrlEvent {
    enum class Type {
        Loading,  // the pop-up is about to load url
        Closed    // the player closed the pop-up, or it could not be shown; url is empty
    };
    Type type = Type::Loading;
    std::string url;
    // Closed: it never showed (no browser to send, no port to wait on), so no player closed it.
    bool failed = false;
};

// Runs on the main thread. For Loading, returns true to let the pop-up load the address and
// false to stop it; the answer to Closed is ignored. The handler may call close() itself.
using UrlEventHandler = std::function<bool(const UrlEvent&)>;

class WebPopup {
public:
    virtual ~WebPopup() = default;
    // Opens the pop-up on url (closing one that is open). The first event is url itself.
    virtual void show(const std::string& url, UrlEventHandler onUrlEvent) = 0;
    // Closes it without any event; safe to call when it is not open.
    virtual void close() = 0;
    virtual bool isOpen() const = 0;
};

}  // namespace qh::web
