/*
 * Passes each address the test names to the handler and keeps those it allows, with no fetching.
 */
#include "tests/support/scriptedWebPopup.h"

namespace qh::web {

void ScriptedWebPopup::show(const std::string& url, UrlEventHandler onUrlEvent) {
    close();
    open_ = true;
    ++generation_;
    handler_ = std::move(onUrlEvent);
    shown.push_back(url);
    navigate(url);
}

// show() calls this too, so replacing an open pop-up adds to closeCount.
void ScriptedWebPopup::close() {
    if (!open_) return;
    open_ = false;
    ++closeCount;
}

bool ScriptedWebPopup::navigate(const std::string& url) {
    if (!open_ || !handler_) return false;
    // A copy: the handler may close this pop-up or open another one while it runs.
    const UrlEventHandler handler = handler_;
    const unsigned generation = generation_;
    const bool load = handler(UrlEvent{UrlEvent::Type::Loading, url});
    // A handler that calls show() leaves open_ true but raises the generation, so the old address
    // is neither listed nor reported as loaded.
    if (load && open_ && generation == generation_) loaded.push_back(url);
    return load && open_ && generation == generation_;
}

void ScriptedWebPopup::dismiss() {
    if (!open_) return;
    const UrlEventHandler handler = handler_;
    open_ = false;
    ++closeCount;
    if (handler) handler(UrlEvent{UrlEvent::Type::Closed, {}});
}

}  // namespace qh::web
