// The WebKitGTK side of services/webview/webEngine.h, built as the module quillhaven-webkit.so.
//
// Each page is a WebKitWebView in a GtkOffscreenWindow: GTK lays it out and WebKit paints it as
// if it were on a screen, but nothing is ever mapped. Hardware acceleration is off: the pages
// are small, and WebKit's accelerated path draws through GL surfaces that an off-screen window
// cannot read back (measured under Xvfb: the read-back is the blank page colour), while the
// software path paints into the widget, which we draw into a picture of our own whenever the
// window reports damage.
//
// Navigation: every address the page itself asks for goes to PageCallbacks::navigate before
// WebKit acts on it; a new window is never opened, its address loads in this page when allowed.
// The loads of the page's own frames (an <iframe src>) are parts of the page, not ways out of it,
// and are not reported: WebKitGTK does not say which frame a navigation is for, so a navigation
// that no tap started waits while a script asks the page whether one of its frames has that
// address; an http or https one that is loads, anything else is reported as before. The
// frame's word is not taken on trust: WebKit does say, of every answer, whether it is the main
// frame's document, and a main-frame document whose address the game never agreed to (a page
// gave a hidden frame the address it then sends itself to) is reported as the page's own
// navigation and shown only when the game agrees.
//
// Bounds: every web process has a memory limit (WebKit's memory pressure handler ends it past
// the limit), and every page is asked all the time, in our script world, where its close links
// are; one that does not answer within EngineOptions::answerWithinMs has its process ended.
// Both come back as crashed(), and the game takes the view away.

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "services/webview/webEngine.h"

namespace qh::webengine {
namespace {

// What the pages share of the engine: the bound on answers, and how often the main loop has been
// run empty (an answer that had the chance to come and did not).
struct Watch {
    std::chrono::milliseconds answerWithin{3000};
    uint64_t drained = 0;
};

class WebKitPage final : public Page {
public:
    WebKitPage(WebKitWebContext* context, const Watch& watch, int width, int height, double zoom,
               PageCallbacks callbacks)
        : cb_(std::move(callbacks)), watch_(watch) {
        WebKitSettings* settings = webkit_settings_new();
        webkit_settings_set_hardware_acceleration_policy(settings, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
        // window.open from script reaches decide-policy (and so the game) instead of being
        // dropped silently by the pop-up blocker.
        webkit_settings_set_javascript_can_open_windows_automatically(settings, TRUE);
        webkit_settings_set_enable_developer_extras(settings, FALSE);
        webkit_settings_set_enable_back_forward_navigation_gestures(settings, FALSE);
        view_ = GTK_WIDGET(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, "settings", settings, nullptr));
        g_object_unref(settings);
        // The ad's frame is see-through where the page paints nothing, as an ad view over a game
        // is expected to be.
        const GdkRGBA clear{0, 0, 0, 0};
        webkit_web_view_set_background_color(WEBKIT_WEB_VIEW(view_), &clear);

        window_ = gtk_offscreen_window_new();
        gtk_container_add(GTK_CONTAINER(window_), view_);
        g_signal_connect(window_, "damage-event", G_CALLBACK(onDamage), this);
        g_signal_connect(view_, "decide-policy", G_CALLBACK(onDecidePolicy), this);
        g_signal_connect(view_, "load-changed", G_CALLBACK(onLoadChanged), this);
        g_signal_connect(view_, "load-failed", G_CALLBACK(onLoadFailed), this);
        g_signal_connect(view_, "web-process-terminated", G_CALLBACK(onTerminated), this);
        g_signal_connect(view_, "create", G_CALLBACK(onCreate), this);
        // GTK paints the off-screen window on every frame of its own; by default into a surface
        // on the X server, which costs round trips for a picture nobody looks at. One in
        // memory instead: we take our pictures from the web view itself.
        gtk_widget_realize(window_);
        if (GdkWindow* w = gtk_widget_get_window(window_))
            g_signal_connect(w, "create-surface", G_CALLBACK(onCreateSurface), nullptr);
        resize(width, height, zoom);
        gtk_widget_show_all(window_);
    }

    ~WebKitPage() override {
        // Navigations still waiting for the frame check are refused and their checks forgotten.
        for (FrameCheck* c : checks_) {
            c->page = nullptr;
            webkit_policy_decision_ignore(c->decision);
            g_cancellable_cancel(c->cancel);
        }
        if (ping_) {
            ping_->page = nullptr;
            g_cancellable_cancel(ping_->cancel);
        }
        g_signal_handlers_disconnect_by_data(view_, this);
        g_signal_handlers_disconnect_by_data(window_, this);
        if (GdkWindow* w = gtk_widget_get_window(window_))
            g_signal_handlers_disconnect_matched(w, G_SIGNAL_MATCH_FUNC, 0, 0, nullptr,
                                                 reinterpret_cast<gpointer>(onCreateSurface), nullptr);
        if (damage_) cairo_region_destroy(damage_);
        gtk_widget_destroy(window_);
    }

    void load(const std::string& url) override {
        asked_ = url;
        approve(url);
        webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view_), url.c_str());
    }

    void resize(int width, int height, double zoom) override {
        width_ = width < 1 ? 1 : width;
        height_ = height < 1 ? 1 : height;
        gtk_widget_set_size_request(view_, width_, height_);
        gtk_window_resize(GTK_WINDOW(window_), width_, height_);
        webkit_web_view_set_zoom_level(WEBKIT_WEB_VIEW(view_), zoom > 0 ? zoom : 1);
        damageAll();
    }

    void pointer(Pointer what, double x, double y) override {
        GdkWindow* w = gtk_widget_get_window(view_);
        if (!w) return;
        GdkEvent* e = nullptr;
        if (what == Pointer::Move) {
            e = gdk_event_new(GDK_MOTION_NOTIFY);
            e->motion.window = GDK_WINDOW(g_object_ref(w));
            e->motion.send_event = TRUE;
            e->motion.time = GDK_CURRENT_TIME;
            e->motion.x = e->motion.x_root = x;
            e->motion.y = e->motion.y_root = y;
            e->motion.state = pressed_ ? GDK_BUTTON1_MASK : 0;
        } else {
            e = gdk_event_new(what == Pointer::Press ? GDK_BUTTON_PRESS : GDK_BUTTON_RELEASE);
            e->button.window = GDK_WINDOW(g_object_ref(w));
            e->button.send_event = TRUE;
            e->button.time = GDK_CURRENT_TIME;
            e->button.x = e->button.x_root = x;
            e->button.y = e->button.y_root = y;
            e->button.button = 1;
            e->button.state = what == Pointer::Release ? GDK_BUTTON1_MASK : 0;
            pressed_ = what == Pointer::Press;
        }
        send(e);
    }

    void scroll(double x, double y, double dx, double dy) override {
        GdkWindow* w = gtk_widget_get_window(view_);
        if (!w) return;
        GdkEvent* e = gdk_event_new(GDK_SCROLL);
        e->scroll.window = GDK_WINDOW(g_object_ref(w));
        e->scroll.send_event = TRUE;
        e->scroll.time = GDK_CURRENT_TIME;
        e->scroll.x = e->scroll.x_root = x;
        e->scroll.y = e->scroll.y_root = y;
        e->scroll.direction = GDK_SCROLL_SMOOTH;
        e->scroll.delta_x = dx;
        e->scroll.delta_y = dy;
        send(e);
    }

    void runScript(const std::string& script) override {
        webkit_web_view_evaluate_javascript(WEBKIT_WEB_VIEW(view_), script.c_str(), -1, nullptr, nullptr, nullptr,
                                            nullptr, nullptr);
    }

    std::vector<Rect> changed() override {
        std::vector<Rect> out;
        if (!damage_) return out;
        const cairo_rectangle_int_t page{0, 0, width_, height_};
        cairo_region_intersect_rectangle(damage_, &page);
        const int n = cairo_region_num_rectangles(damage_);
        // Many small parts cost more in calls than the pixels they spare: past a few, one box.
        if (n > 8) {
            cairo_rectangle_int_t box;
            cairo_region_get_extents(damage_, &box);
            out.push_back({box.x, box.y, box.width, box.height});
        } else {
            for (int i = 0; i < n; ++i) {
                cairo_rectangle_int_t r;
                cairo_region_get_rectangle(damage_, i, &r);
                out.push_back({r.x, r.y, r.width, r.height});
            }
        }
        cairo_region_destroy(damage_);
        damage_ = nullptr;
        return out;
    }

    void paint(const Rect& r, void* dst, int pitch) override {
        if (r.width <= 0 || r.height <= 0) return;
        auto* base = static_cast<unsigned char*>(dst);
        // GTK has painted the page into the window's picture before it reported the damage: the
        // pixels are copied from there. Only when that picture is not in memory does WebKit
        // paint again, straight into the caller's pixels.
        cairo_surface_t* shown = gtk_offscreen_window_get_surface(GTK_OFFSCREEN_WINDOW(window_));
        if (shown && cairo_surface_get_type(shown) == CAIRO_SURFACE_TYPE_IMAGE &&
            cairo_image_surface_get_format(shown) == CAIRO_FORMAT_ARGB32 &&
            cairo_image_surface_get_width(shown) >= r.x + r.width && cairo_image_surface_get_height(shown) >= r.y + r.height) {
            cairo_surface_flush(shown);
            const int stride = cairo_image_surface_get_stride(shown);
            const unsigned char* src = cairo_image_surface_get_data(shown);
            for (int y = 0; y < r.height; ++y)
                std::memcpy(base + static_cast<std::ptrdiff_t>(y) * pitch,
                            src + static_cast<std::ptrdiff_t>(r.y + y) * stride + static_cast<std::ptrdiff_t>(r.x) * 4,
                            static_cast<std::size_t>(r.width) * 4);
        } else {
            cairo_surface_t* target =
                cairo_image_surface_create_for_data(base, CAIRO_FORMAT_ARGB32, r.width, r.height, pitch);
            cairo_t* cr = cairo_create(target);
            cairo_set_operator(cr, CAIRO_OPERATOR_CLEAR);
            cairo_paint(cr);
            cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
            cairo_translate(cr, -r.x, -r.y);
            cairo_rectangle(cr, r.x, r.y, r.width, r.height);
            cairo_clip(cr);
            gtk_widget_draw(view_, cr);
            cairo_destroy(cr);
            cairo_surface_flush(target);
            cairo_surface_destroy(target);
        }

        // Cairo keeps alpha premultiplied; the game's renderer blends straight alpha (its fades
        // scale the alpha only). Most pixels of a page are opaque or clear and cost a compare.
        for (int y = 0; y < r.height; ++y) {
            auto* row = reinterpret_cast<uint32_t*>(base + static_cast<std::ptrdiff_t>(y) * pitch);
            for (int x = 0; x < r.width; ++x) {
                const uint32_t p = row[x];
                const uint32_t a = p >> 24;
                if (a == 255 || a == 0) continue;
                const auto un = [a](uint32_t c) { return std::min<uint32_t>(255, (c * 255 + a / 2) / a); };
                row[x] = (a << 24) | (un((p >> 16) & 255) << 16) | (un((p >> 8) & 255) << 8) | un(p & 255);
            }
        }
    }

    void killWebProcess() override { webkit_web_view_terminate_web_process(WEBKIT_WEB_VIEW(view_)); }

    void watchLinksTo(const std::string& url) override { watchedLink_ = url; }
    std::vector<Rect> linkAreas() const override { return linkAreas_; }

    // From the engine's pump: asks the page again once it has answered, and ends its process
    // when it has not answered for too long while the main loop ran.
    void watch(std::chrono::steady_clock::time_point now) {
        // Not before the first page is there: until then the web process may still be starting,
        // and the game's own deadline for the first page holds.
        if (stopped_ || !committed_) return;
        if (!ping_) {
            if (now - answered_ >= kAskEvery) ask(now);
            return;
        }
        if (now - ping_->sent >= watch_.answerWithin && watch_.drained - ping_->drainedAtSend >= kDrainsBeforeBlame) {
            stopped_ = true;
            webkit_web_view_terminate_web_process(WEBKIT_WEB_VIEW(view_));  // web-process-terminated follows
        }
    }

private:
    static constexpr std::chrono::milliseconds kAskEvery{250};
    static constexpr uint64_t kDrainsBeforeBlame = 3;

    // One question to the page at a time: where its watched links are. Any answer (an error
    // too, from a process that is going) shows the process is not stuck.
    struct Ping {
        WebKitPage* page;  // nullptr once the page is gone
        GCancellable* cancel;
        std::chrono::steady_clock::time_point sent;
        uint64_t drainedAtSend;
    };

    void ask(std::chrono::steady_clock::time_point now) {
        ping_ = new Ping{this, g_cancellable_new(), now, watch_.drained};
        const std::string script =
            "(function (u) {"
            "  var out = [];"
            "  if (u) for (const a of document.querySelectorAll('a[href]')) {"
            "    if (a.href !== u) continue;"
            "    const r = a.getBoundingClientRect();"
            "    if (r.width > 0 && r.height > 0) out.push([r.left, r.top, r.width, r.height]);"
            "  }"
            "  return JSON.stringify(out);"
            "})(" + jsString(watchedLink_) + ")";
        webkit_web_view_evaluate_javascript(WEBKIT_WEB_VIEW(view_), script.c_str(), -1, kOurWorld, nullptr,
                                            ping_->cancel, onAnswered, ping_);
    }

    static void onAnswered(GObject* view, GAsyncResult* result, gpointer data) {
        auto* ping = static_cast<Ping*>(data);
        GError* error = nullptr;
        JSCValue* value = webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(view), result, &error);
        if (WebKitPage* self = ping->page) {
            self->ping_ = nullptr;
            self->answered_ = std::chrono::steady_clock::now();
            if (value && jsc_value_is_string(value)) {
                char* text = jsc_value_to_string(value);
                self->linkAreas_ = self->areasOf(text ? text : "");
                g_free(text);
            }
        }
        if (value) g_object_unref(value);
        if (error) g_error_free(error);
        g_object_unref(ping->cancel);
        delete ping;
    }

    // "[[left, top, width, height], ...]" in CSS pixels -> the page's pixels. Anything else: none.
    std::vector<Rect> areasOf(const std::string& json) const {
        std::vector<Rect> out;
        const double zoom = webkit_web_view_get_zoom_level(WEBKIT_WEB_VIEW(view_));
        std::vector<double> numbers;
        const char* p = json.c_str();
        while (*p && out.size() < 16) {
            if ((*p >= '0' && *p <= '9') || *p == '-' || *p == '.') {
                char* end = nullptr;
                numbers.push_back(std::strtod(p, &end));
                if (end == p) break;
                p = end;
                if (numbers.size() == 4) {
                    const auto px = [zoom](double v) { return static_cast<int>(std::lround(v * zoom)); };
                    out.push_back({px(numbers[0]), px(numbers[1]), px(numbers[2]), px(numbers[3])});
                    numbers.clear();
                }
            } else {
                ++p;
            }
        }
        return out;
    }

    // The main frame may show what the game agreed to: the addresses load() was given and those
    // the handler allowed (a few, the latest).
    void approve(const std::string& url) {
        approved_.push_back(url);
        if (approved_.size() > 16) approved_.erase(approved_.begin());
    }
    bool approvedForMainFrame(const std::string& url) const {
        return std::find(approved_.begin(), approved_.end(), url) != approved_.end();
    }

    void send(GdkEvent* e) {
        GdkSeat* seat = gdk_display_get_default_seat(gtk_widget_get_display(view_));
        if (GdkDevice* mouse = seat ? gdk_seat_get_pointer(seat) : nullptr) gdk_event_set_device(e, mouse);
        gtk_widget_event(view_, e);
        gdk_event_free(e);
    }

    static gboolean onDamage(GtkWidget*, GdkEventExpose* e, gpointer data) {
        auto* self = static_cast<WebKitPage*>(data);
        if (!self->damage_) self->damage_ = cairo_region_create();
        if (e->region)
            cairo_region_union(self->damage_, e->region);
        else
            cairo_region_union_rectangle(self->damage_, &e->area);
        return FALSE;
    }
    static cairo_surface_t* onCreateSurface(GdkWindow*, gint width, gint height, gpointer) {
        return cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    }
    void damageAll() {
        if (damage_) cairo_region_destroy(damage_);
        const cairo_rectangle_int_t all{0, 0, width_, height_};
        damage_ = cairo_region_create_rectangle(&all);
    }

    static gboolean onDecidePolicy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                                   gpointer data) {
        auto* self = static_cast<WebKitPage*>(data);
        if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) {
            auto* response = WEBKIT_RESPONSE_POLICY_DECISION(decision);
            if (!webkit_response_policy_decision_is_main_frame_main_resource(response)) {
                webkit_policy_decision_use(decision);
                return TRUE;
            }
            WebKitURIResponse* answer = webkit_response_policy_decision_get_response(response);
            const guint status = webkit_uri_response_get_status_code(answer);
            const char* answerUri = webkit_uri_response_get_uri(answer);
            const std::string at = answerUri ? answerUri : "";
            // The main frame's own document, at an address the game never agreed to: it came
            // past the frame check (a frame of the page had, or was given, the same address).
            // WebKit knows now that it is the main frame's: it is the page's own navigation, and
            // the game decides it like any other.
            if (!self->approvedForMainFrame(at)) {
                if (self->cb_.navigate && self->cb_.navigate(at, false)) {
                    self->approve(at);
                } else {
                    webkit_policy_decision_ignore(decision);
                    return TRUE;
                }
            }
            // An error page is no ad: the page counts as not loaded, as a refused connection does.
            if (status >= 400) {
                self->refusedStatus_ = status;
                webkit_policy_decision_ignore(decision);
            } else if (!webkit_response_policy_decision_is_mime_type_supported(response)) {
                webkit_policy_decision_ignore(decision);  // a download: an ad page has no business there
            } else {
                webkit_policy_decision_use(decision);
            }
            return TRUE;
        }
        const bool newWindow = type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION;
        WebKitNavigationAction* action =
            webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
        const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
        const std::string url = uri ? uri : "";
        if (!newWindow && !self->asked_.empty() && url == self->asked_ && !webkit_navigation_action_is_redirect(action)) {
            // The address load() was called with: the caller has already agreed to it.
            self->asked_.clear();
            webkit_policy_decision_use(decision);
            return TRUE;
        }
        if (!newWindow && !webkit_navigation_action_is_user_gesture(action) &&
            !webkit_navigation_action_is_redirect(action)) {
            self->checkFrames(decision, url);
            return TRUE;
        }
        self->decide(decision, url, newWindow);
        return TRUE;
    }

    // What a frame of the page may show: the web, an empty frame, a document given inline.
    static bool frameAddress(const std::string& url) {
        for (const char* scheme : {"http://", "https://", "about:blank", "about:srcdoc", "data:"})
            if (url.rfind(scheme, 0) == 0) return true;
        return false;
    }

    // Asks the handler and acts on its answer.
    void decide(WebKitPolicyDecision* decision, const std::string& url, bool newWindow) {
        const bool allowed = cb_.navigate && cb_.navigate(url, newWindow);
        if (newWindow || !allowed) {
            webkit_policy_decision_ignore(decision);
            if (newWindow && allowed) load(url);  // there are no windows: it opens here
        } else {
            approve(url);
            webkit_policy_decision_use(decision);
        }
    }

    // A navigation held while the page is asked whether one of its frames has its address.
    struct FrameCheck {
        WebKitPage* page;  // nullptr once the page is gone
        WebKitPolicyDecision* decision;
        std::string url;
        GCancellable* cancel;
        guint timeout;
    };
    static constexpr guint kFrameCheckMs = 1000;
    static constexpr const char* kOurWorld = "quillhaven-frames";

    void checkFrames(WebKitPolicyDecision* decision, const std::string& url) {
        auto* c = new FrameCheck{this, WEBKIT_POLICY_DECISION(g_object_ref(decision)), url, g_cancellable_new(), 0};
        checks_.push_back(c);
        // The frames of this document and of every frame of it that the script may look into.
        const std::string script =
            "(function (u) {"
            "  function has(d) {"
            "    for (const f of d.querySelectorAll('iframe, frame')) {"
            "      if (f.src === u || (u === 'about:srcdoc' && f.hasAttribute('srcdoc')) ||"
            "          (u === 'about:blank' && !f.getAttribute('src'))) return true;"
            "      try { if (f.contentDocument && has(f.contentDocument)) return true; } catch (e) {}"
            "    }"
            "    return false;"
            "  }"
            "  try { return has(document); } catch (e) { return false; }"
            "})(" + jsString(url) + ")";
        // A page whose script never answers is not kept waiting: the check gives up and reports.
        c->timeout = g_timeout_add(kFrameCheckMs, onFrameCheckTimeout, c);
        // In a script world of our own: the page's scripts share the document but cannot change
        // what querySelectorAll answers here.
        webkit_web_view_evaluate_javascript(WEBKIT_WEB_VIEW(view_), script.c_str(), -1, kOurWorld, nullptr,
                                            c->cancel, onFrameChecked, c);
    }

    static gboolean onFrameCheckTimeout(gpointer data) {
        auto* c = static_cast<FrameCheck*>(data);
        c->timeout = 0;
        g_cancellable_cancel(c->cancel);  // onFrameChecked comes with the cancellation
        return G_SOURCE_REMOVE;
    }

    static void onFrameChecked(GObject* view, GAsyncResult* result, gpointer data) {
        auto* c = static_cast<FrameCheck*>(data);
        GError* error = nullptr;
        JSCValue* value = webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(view), result, &error);
        const bool frame = value && jsc_value_is_boolean(value) && jsc_value_to_boolean(value);
        if (value) g_object_unref(value);
        if (error) g_error_free(error);
        if (c->timeout) g_source_remove(c->timeout);
        if (WebKitPage* self = c->page) {
            std::erase(self->checks_, c);
            if (!frame)
                self->decide(c->decision, c->url, false);
            else if (frameAddress(c->url))
                webkit_policy_decision_use(c->decision);
            else
                webkit_policy_decision_ignore(c->decision);  // a frame cannot take the player to the store
        }
        g_object_unref(c->decision);
        g_object_unref(c->cancel);
        delete c;
    }

    static std::string jsString(const std::string& s) {
        std::string out = "'";
        for (const char ch : s) {
            if (ch == '\\' || ch == '\'') out += '\\';
            if (static_cast<unsigned char>(ch) < 0x20) continue;  // no address holds them
            out += ch;
        }
        return out + "'";
    }

    static void onLoadChanged(WebKitWebView* view, WebKitLoadEvent event, gpointer data) {
        auto* self = static_cast<WebKitPage*>(data);
        if (event == WEBKIT_LOAD_STARTED) self->refusedStatus_ = 0;
        if (event == WEBKIT_LOAD_COMMITTED) self->committed_ = true;
        if (event == WEBKIT_LOAD_COMMITTED && self->cb_.committed) {
            const char* uri = webkit_web_view_get_uri(view);
            self->cb_.committed(uri ? uri : "");
        }
    }

    static gboolean onLoadFailed(WebKitWebView*, WebKitLoadEvent, gchar* uri, GError* error, gpointer data) {
        auto* self = static_cast<WebKitPage*>(data);
        // Our own refusal of a navigation is no failure of the page: nothing was asked for.
        if (g_error_matches(error, WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_CANCELLED)) return TRUE;
        std::string why = error && error->message ? error->message : "failed";
        if (self->refusedStatus_) why = "answered " + std::to_string(self->refusedStatus_);
        if (self->cb_.failed) self->cb_.failed(uri ? uri : "", why);
        return TRUE;  // no error page of WebKit's own inside an ad
    }

    static void onTerminated(WebKitWebView*, WebKitWebProcessTerminationReason reason, gpointer data) {
        auto* self = static_cast<WebKitPage*>(data);
        const char* why = self->stopped_                                    ? "stopped answering"
                          : reason == WEBKIT_WEB_PROCESS_CRASHED              ? "crashed"
                          : reason == WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT ? "went past its memory limit"
                                                                              : "was ended";
        if (self->cb_.crashed) self->cb_.crashed(why);
    }

    static GtkWidget* onCreate(WebKitWebView*, WebKitNavigationAction* action, gpointer data) {
        // window.open comes here without a policy decision: the same rule as a new-window link.
        auto* self = static_cast<WebKitPage*>(data);
        const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
        const std::string url = uri ? uri : "";
        if (!url.empty() && self->cb_.navigate && self->cb_.navigate(url, true)) self->load(url);
        return nullptr;  // never a window of its own
    }

    PageCallbacks cb_;
    GtkWidget* window_ = nullptr;
    GtkWidget* view_ = nullptr;
    int width_ = 1, height_ = 1;
    cairo_region_t* damage_ = nullptr;  // what changed since the last changed()
    bool pressed_ = false;
    guint refusedStatus_ = 0;
    std::string asked_;
    std::vector<std::string> approved_;
    std::vector<FrameCheck*> checks_;
    const Watch& watch_;
    Ping* ping_ = nullptr;
    std::chrono::steady_clock::time_point answered_{};
    bool stopped_ = false;
    bool committed_ = false;
    std::string watchedLink_;
    std::vector<Rect> linkAreas_;
};

class WebKitEngine final : public Engine {
public:
    explicit WebKitEngine(const EngineOptions& options) {
        watch_.answerWithin = std::chrono::milliseconds(std::max(1, options.answerWithinMs));
        // Every web process of the context: past the limit WebKit first frees what it can, and
        // then ends the process (the kill threshold is the limit itself).
        WebKitMemoryPressureSettings* memory = webkit_memory_pressure_settings_new();
        webkit_memory_pressure_settings_set_memory_limit(memory, std::max(16u, options.memoryLimitMb));
        // (In this order: each threshold must stay below the next, as they are at each step.)
        webkit_memory_pressure_settings_set_kill_threshold(memory, 1.0);
        webkit_memory_pressure_settings_set_strict_threshold(memory, 0.75);
        webkit_memory_pressure_settings_set_conservative_threshold(memory, 0.5);
        webkit_memory_pressure_settings_set_poll_interval(memory, std::max(0.1, options.memoryPollSeconds));
        // Ad pages are seen once: no disk cache, cookies or local storage in the player's home.
        WebKitWebsiteDataManager* data = webkit_website_data_manager_new_ephemeral();
        context_ = WEBKIT_WEB_CONTEXT(g_object_new(WEBKIT_TYPE_WEB_CONTEXT, "website-data-manager", data,
                                                   "memory-pressure-settings", memory, nullptr));
        g_object_unref(data);
        webkit_memory_pressure_settings_free(memory);
        webkit_web_context_set_cache_model(context_, WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);
    }
    ~WebKitEngine() override { g_object_unref(context_); }

    std::unique_ptr<Page> open(int width, int height, double zoom, PageCallbacks callbacks) override {
        auto page = std::make_unique<WebKitPage>(context_, watch_, width, height, zoom, std::move(callbacks));
        pages_.push_back(page.get());
        return std::unique_ptr<Page>(new Owned(std::move(page), pages_));
    }

    void pump(int maxEvents, std::chrono::steady_clock::time_point until) override {
        int i = 0;
        for (; i < maxEvents; ++i) {
            if (!g_main_context_iteration(nullptr, FALSE)) {
                ++watch_.drained;
                break;
            }
            if (std::chrono::steady_clock::now() >= until) break;
        }
        const auto now = std::chrono::steady_clock::now();
        for (WebKitPage* p : std::vector<WebKitPage*>(pages_)) p->watch(now);
    }

    std::string name() const override {
        return "WebKitGTK " + std::to_string(webkit_get_major_version()) + "." +
               std::to_string(webkit_get_minor_version()) + "." + std::to_string(webkit_get_micro_version());
    }

private:
    // The page as the game holds it: leaves the engine's list when it goes.
    class Owned final : public Page {
    public:
        Owned(std::unique_ptr<WebKitPage> page, std::vector<WebKitPage*>& list) : page_(std::move(page)), list_(list) {}
        ~Owned() override { std::erase(list_, page_.get()); }
        void load(const std::string& url) override { page_->load(url); }
        void resize(int width, int height, double zoom) override { page_->resize(width, height, zoom); }
        void pointer(Pointer what, double x, double y) override { page_->pointer(what, x, y); }
        void scroll(double x, double y, double dx, double dy) override { page_->scroll(x, y, dx, dy); }
        void runScript(const std::string& script) override { page_->runScript(script); }
        std::vector<Rect> changed() override { return page_->changed(); }
        void paint(const Rect& r, void* dst, int pitch) override { page_->paint(r, dst, pitch); }
        void killWebProcess() override { page_->killWebProcess(); }
        void watchLinksTo(const std::string& url) override { page_->watchLinksTo(url); }
        std::vector<Rect> linkAreas() const override { return page_->linkAreas(); }

    private:
        std::unique_ptr<WebKitPage> page_;
        std::vector<WebKitPage*>& list_;
    };

    Watch watch_;
    WebKitWebContext* context_ = nullptr;
    std::vector<WebKitPage*> pages_;
};

}  // namespace
}  // namespace qh::webengine

extern "C" __attribute__((visibility("default"))) qh::webengine::Engine* qh_web_engine_start_2(
    const qh::webengine::EngineOptions& options, std::string* whyNot) {
    // GTK needs a display even for windows that are never shown.
    if (!gtk_init_check(nullptr, nullptr)) {
        if (whyNot) *whyNot = "GTK found no display";
        return nullptr;
    }
    return new qh::webengine::WebKitEngine(options);
}
