#pragma once
// A web pop-up for tests: nothing is drawn or fetched; the test plays the page by telling the
// pop-up which address it is about to load next, and reads what was shown and loaded.

#include <string>
#include <vector>

#include "services/web/webPopup.h"

namespace qh::web {

class ScriptedWebPopup : public WebPopup {
public:
    void show(const std::string& url, UrlEventHandler onUrlEvent) override;
    void close() override;
    bool isOpen() const override { return open_; }

    // The page wants to load url: reports it and returns whether the handler let it load.
    // False, and nothing reported, while the pop-up is closed.
    bool navigate(const std::string& url);
    // The player closes the pop-up: a Closed event, then it is closed.
    void dismiss();

    std::vector<std::string> shown;   // every address show() opened
    std::vector<std::string> loaded;  // every address the handler let load
    int closeCount = 0;               // close() calls while open

private:
    bool open_ = false;
    unsigned generation_ = 0;  // tells a handler's pop-up from the next one it opened
    UrlEventHandler handler_;
};

}  // namespace qh::web
