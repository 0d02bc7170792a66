// quillhaven_adserver: our ad server's stand-in on this machine, serving the house ads of a
// folder (assets/ads/ by default). Start it, then the game with the same address:
//   ./build/release/quillhaven_adserver --port 8782 &
//   ./build/release/quillhaven --ad-server http://127.0.0.1:8782/

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "tools/adserver/adServer.h"

namespace {

// Turns the command line into AdServerOptions, runs one AdServer and keeps the process alive until
// SIGINT or SIGTERM. The handler only sets a flag, because little else is allowed inside a signal
// handler. The main thread polls that flag every 100 ms and then stops the server itself.
volatile std::sig_atomic_t stopRequested = 0;
void onSignal(int) { stopRequested = 1; }

int usage() {
    std::fputs(
        "usage: quillhaven_adserver [--port N] [--dir FOLDER] [--decision WORD] [--ad NAME]\n"
        "  --port N         port on 127.0.0.1 (default 8782)\n"
        "  --dir FOLDER     the folder of ads (default assets/ads)\n"
        "  --decision WORD  answer every decision with WORD (orrowick, partner, video, ...)\n"
        "  --ad NAME        serve only descriptions/NAME.html (default: all of them in turn)\n",
        stderr);
    // Exit status 2 means bad arguments, while main returns 1 when the port can't be bound.
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    qh::adserver::AdServerOptions options;
    options.dir = "assets/ads";
    options.logRequests = true;
    int port = 8782;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        // Each option takes a value, so a last argument without one, even "--help", ends in the
        // usage text.
        if (i + 1 >= argc) return usage();
        const std::string v = argv[++i];
        if (a == "--port") {
            char* end = nullptr;
            const long p = std::strtol(v.c_str(), &end, 10);
            // Trailing characters ("80x") are refused, and the range is checked while p is still a
            // long, before the cast to int.
            if (*end != '\0' || p < 0 || p > 65535) return usage();
            port = static_cast<int>(p);
        } else if (a == "--dir") {
            options.dir = v;
        } else if (a == "--decision") {
            options.decision = v;
        } else if (a == "--ad") {
            if (!qh::adserver::plainName(v)) return usage();
            options.ad = v;
        } else {
            return usage();
        }
    }
    qh::adserver::AdServer server(options);
    // Only a warning: the server still starts.
    if (server.descriptions().empty()) std::fprintf(stderr, "quillhaven_adserver: no descriptions in %s\n", options.dir.c_str());
    if (!server.start(port)) {
        std::fprintf(stderr, "quillhaven_adserver: cannot listen on 127.0.0.1:%d\n", port);
        return 1;
    }
    std::printf("quillhaven_adserver: serving %s at %s\n", options.dir.c_str(), server.baseUrl().c_str());
    // Stdout is usually block-buffered when piped, so without the flush a waiting script might not
    // see the address.
    std::fflush(stdout);
    std::signal(SIGINT, onSignal);
    std::signal(SIGTERM, onSignal);
    while (!stopRequested) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    server.stop();
    return 0;
}
