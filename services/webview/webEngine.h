#pragma once
// The seam between the game and a real web engine (WebKitGTK) that is loaded at run time.
//
// The engine lives in a module of its own (quillhaven-webkit.so) that the game opens the first
// time an ad page is to be shown: linking WebKitGTK and its GTK stack into the game would cost
// every start-up about a hundred more libraries to map, for a page most runs never show. So this
// header knows nothing of the game (no display tree, no SDL) and nothing of GLib: pages are
// driven by plain calls and give back plain pixels.
//
// Everything runs on the main thread. Callbacks come from inside pump() (and from load()), never
// from another thread; a page must not be destroyed from inside one of its own callbacks.

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace qh::webengine {

// How the engine bounds what a page may cost, for every page of the run (WebKit takes them once,
// before its first web process).
struct EngineOptions {
    // A page's web process that holds more than this is ended (WebKit's memory pressure handler,
    // which looks every memoryPollSeconds), and the page reports crashed: a script cannot take
    // the machine's memory.
    unsigned memoryLimitMb = 512;
    double memoryPollSeconds = 1;
    // A page whose web process answers nothing for this long (an endless script) is taken as
    // stopped: its process is ended and the page reports crashed. Counted only while the main
    // loop runs, so a game that does not pump for a while does not blame the page.
    int answerWithinMs = 3000;
};

struct PageCallbacks {
    // Before every navigation of the page after the one load() asked for: a link, a redirect,
    // script setting location, a form, a new window (newWindow true). False stops it.
    std::function<bool(const std::string& url, bool newWindow)> navigate;
    // The page's first bytes arrived and it replaces whatever was shown.
    std::function<void(const std::string& url)> committed;
    // The page did not come (no answer, an error status, stopped): why, in words.
    std::function<void(const std::string& url, const std::string& why)> failed;
    // The web process went away (crashed, killed, out of memory, stopped answering).
    std::function<void(const std::string& why)> crashed;
};

// A part of the page's picture, in pixels from its top-left corner.
struct Rect {
    int x = 0, y = 0, width = 0, height = 0;
};

enum class Pointer { Press, Move, Release };

class Page {
public:
    virtual ~Page() = default;
    // Loads url; the navigation callback does not hear about this address itself (the caller
    // asked for it), but it hears every redirect that follows.
    virtual void load(const std::string& url) = 0;
    // The page's size in pixels, and how many pixels one CSS pixel takes (the page is laid out
    // for width / zoom by height / zoom CSS pixels).
    virtual void resize(int width, int height, double zoom) = 0;
    // The primary button at a point of the page, in pixels from its top-left corner.
    virtual void pointer(Pointer what, double x, double y) = 0;
    // A wheel turn at a point: dx, dy in wheel steps (positive dy scrolls the page down).
    virtual void scroll(double x, double y, double dx, double dy) = 0;
    // Runs a script in the page (for tests and for closing animations); the result is not kept.
    virtual void runScript(const std::string& script) = 0;
    // The parts of the page's picture that changed since the last call (none: nothing did).
    virtual std::vector<Rect> changed() = 0;
    // Paints part r of the page into dst: r.width x r.height pixels of 32 bits, pitch bytes a row,
    // in the order of SDL's ARGB8888 (one native-endian uint32 per pixel, alpha in the top byte)
    // with straight (not premultiplied) alpha, which is how the game's renderer blends.
    virtual void paint(const Rect& r, void* dst, int pitch) = 0;
    // Ends the page's web process as a crash would (for tests of that path).
    virtual void killWebProcess() = 0;
    // Where on the page the links to url are (the ad's close control), in pixels, as the page
    // last told when asked (it is asked all the time, in a script world of our own): so a tap
    // there still closes the ad when the page's own script would not let the link work.
    virtual void watchLinksTo(const std::string& url) = 0;
    virtual std::vector<Rect> linkAreas() const = 0;
};

class Engine {
public:
    virtual ~Engine() = default;
    // A page of width x height pixels with nothing loaded yet.
    virtual std::unique_ptr<Page> open(int width, int height, double zoom, PageCallbacks callbacks) = 0;
    // Runs whatever the engine's main loop has ready, without waiting, at most maxEvents of it,
    // and none more once the clock has reached `until` (one that is running is not cut short).
    virtual void pump(int maxEvents, std::chrono::steady_clock::time_point until) = 0;
    // "WebKitGTK 2.50.6", for the log.
    virtual std::string name() const = 0;
};

// The module's one entry point, looked up by name: the engine, or nothing and why (no display,
// the engine would not start). The name changes with its signature, so a module of another
// build is refused rather than called wrongly.
using StartFunction = Engine* (*)(const EngineOptions& options, std::string* whyNot);
inline constexpr const char* kStartSymbol = "qh_web_engine_start_2";

}  // namespace qh::webengine
