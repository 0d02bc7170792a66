#pragma once
// A local stand-in for our ad server: it answers the three paths the ad client asks for from a
// folder of ad descriptions, so a desktop build shows real house ads and the tests have a peer
// that speaks real HTTP.
//
// The folder (assets/ads/ in this repository):
//   decision              the decision's word, e.g. "orrowick" (the first word in the file)
//   descriptions/*.html   house-ad descriptions, served in name order, one per request
//   pages/<ad_id>/...     each ad's page (index.html) and its pictures
// Paths:
//   addecision/<number>/        -> the word
//   adcountrynetwork/<number>/  -> the next description
//   ads/<ad_id>/                -> pages/<ad_id>/index.html
//   ads/<ad_id>/<file>          -> pages/<ad_id>/<file>
// "{{base}}" in a description or page is replaced by the server's own address (ending in "/"),
// so a push ad's link can point back at this server whatever port it runs on.
//
// Names in a path are taken only when they are plain (letters, digits, "-", "_", "." and not
// starting with "."): nothing outside the folder can be asked for.

#include <cstddef>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "services/http/loopbackServer.h"

namespace qh::adserver {

struct AdServerOptions {
    std::filesystem::path dir;
    std::string decision;  // overrides the folder's word when not empty
    std::string ad;        // serve only this description (its file name without ".html")
    bool logRequests = false;  // one line on stdout per request
};

class AdServer {
public:
    explicit AdServer(AdServerOptions options);
    ~AdServer();
    AdServer(const AdServer&) = delete;
    AdServer& operator=(const AdServer&) = delete;

    // 0 when the port could not be bound.
    int start(int port = 0);
    void stop();
    // "http://127.0.0.1:<port>/"
    std::string baseUrl() const;

    // The answer to one request; the listener's threads call it.
    http::ServerResponse handle(const http::ServerRequest& request);
    // Every path asked for, in order.
    std::vector<std::string> requests() const;
    // The descriptions it serves, in order (file names without ".html").
    std::vector<std::string> descriptions() const;

private:
    std::string read(const std::filesystem::path& file) const;

    AdServerOptions options_;
    std::unique_ptr<http::LoopbackServer> server_;
    mutable std::mutex mutex_;
    std::vector<std::string> requests_;
    std::size_t next_ = 0;
};

bool plainName(const std::string& name);

}  // namespace qh::adserver
