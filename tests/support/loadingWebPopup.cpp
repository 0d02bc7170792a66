/*
 * Runs a page load as a loop of reporting an address, asking the handler, fetching and perhaps
 * redirecting. show() and follow() both go through navigate(), which finishes before they return,
 * so a test can read status and page straight afterwards. The handler may close or reopen the
 * pop-up midway, which is why open_ and generation_ are compared again after it runs and after the
 * fetch.
 */
#include "tests/support/loadingWebPopup.h"

#include "engine/core/log.h"
#include "services/webview/pageView.h"

namespace qh::web {

namespace {

// Pages of a sign-in carry tokens in their queries; the log gets the address without them.
std::string forLog(const std::string& url) { return url.substr(0, url.find_first_of("?#")); }

}  // namespace

void LoadingWebPopup::show(const std::string& url, UrlEventHandler onUrlEvent) {
    close();
    open_ = true;
    ++generation_;
    handler_ = std::move(onUrlEvent);
    // Only status and page start afresh; reported and loaded keep growing from one show() to the
    // next.
    status = 0;
    page.clear();
    navigate(url);
}

void LoadingWebPopup::close() { open_ = false; }

// Each redirect hop is added to loaded, so a relative link is resolved against the address the
// redirects ended at.
void LoadingWebPopup::follow(const std::string& url) {
    if (open_) navigate(webview::resolveUrl(loaded.empty() ? url : loaded.back(), url));
}

void LoadingWebPopup::dismiss() {
    if (!open_) return;
    const UrlEventHandler handler = handler_;
    // Cleared before the handler runs, so a pop-up the handler opens in reply is not closed again
    // here.
    open_ = false;
    if (handler) handler(UrlEvent{UrlEvent::Type::Closed, {}});
}

void LoadingWebPopup::navigate(std::string url) {
    for (int redirects = 0;; ++redirects) {
        if (!open_ || !handler_) return;
        // A copy: the handler may close this pop-up or open another one while it runs.
        const UrlEventHandler handler = handler_;
        const unsigned generation = generation_;
        reported.push_back(url);
        const bool load = handler(UrlEvent{UrlEvent::Type::Loading, url});
        // If the handler called show(), open_ is true again but the generation has moved, say from
        // 1 to 2; going on would put the old address's page into the new pop-up.
        if (!load || !open_ || generation != generation_) return;
        const std::string scheme = webview::schemeOf(url);
        if (scheme != "http" && scheme != "https") {
            log("web pop-up: not loading an address of scheme \"" + scheme + "\"");
            return;
        }
        loaded.push_back(url);
        http::Request request;
        request.url = url;
        request.connectTimeoutMs = 2000;
        request.timeoutMs = 5000;
        request.maxResponseBytes = std::size_t{1} << 20;
        const http::Response r = http_.perform(request);
        if (!open_ || generation != generation_) return;
        if (!r.answered()) {
            log("web pop-up: " + forLog(url) + " gave no answer: " + r.error);
            return;
        }
        status = r.status;
        const std::string location = r.header("Location");
        if (r.status >= 300 && r.status < 400 && !location.empty()) {
            // The count starts at 0, so ten redirects are followed and eleven addresses fetched; a
            // redirect from the eleventh stops here, with status set and page left as it was.
            if (redirects == kMaxRedirects) {
                log("web pop-up: too many redirects from " + forLog(url));
                return;
            }
            url = webview::resolveUrl(url, location);
            continue;
        }
        page = r.body;
        return;
    }
}

}  // namespace qh::web
