#include "state/replays.h"

#include <algorithm>
#include <cstdio>
#include <set>

#include "state/save.h"
#include "state/sceneNames.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "state/achiev.h"
#include "services/files/atomicFile.h"

namespace qh {

namespace fs = std::filesystem;

namespace {

// The "paused" board: over the three buttons of the pause menu, which stand 100 apart on the
// hen house.
constexpr double kPausedW = 300, kPausedH = 330;

bool sameLayout(const Letterbox& a, const Replay& r) {
    return a.ox == r.ox && a.oy == r.oy && a.whW == r.whW && a.whH == r.whH;
}

ReplayResult resultOf(const GameState& gs, const char* end) {
    ReplayResult r;
    r.score = gs.score;
    r.waves = gs.waveCount;
    r.lifes = gs.lifes;
    r.kills = gs.fcounter2;
    r.gameTimeMs = gs.svc.engine.now() - gs.startGameTime;
    r.end = end;
    return r;
}

}  // namespace

// --- the replay being watched -----------------------------------------------------------------

class Replays::Player {
public:
    Player(GameState& gs, Replay replay, WatchOptions options)
        : gs(gs), engine(gs.svc.engine), r(std::move(replay)), o(std::move(options)) {}

    GameState& gs;
    Engine& engine;
    Replay r;
    WatchOptions o;
    std::shared_ptr<int> alive = std::make_shared<int>(0);  // the start timer's guard

    // What the player had, back when the replay ends.
    Settings stash;
    Random::State stashRandom{}, stashCosmetic{};
    Letterbox screen;

    int64_t startAt = 0;  // when the game is built: the recorded start's place in the second
    bool started = false, built = false, ended = false, leaving = false;
    int64_t baseMs = 0, baseFrame = 0;
    size_t next = 0;
    int speed = 1;
    bool paused = false;
    // What is left of the current paused stretch's time on screen, in real ms.
    int64_t pauseShownLeft = kPauseShownMs;
    GroupPtr pausedMark;

    // The banner and the controls over the game.
    struct Control {
        std::string what;  // "pause", "1", "2", "4", "leave"
        double x, y, w, h;
        std::shared_ptr<Shape> plate;
        std::shared_ptr<Text> label;
    };
    GroupPtr bar;
    std::vector<Control> controls;
    std::string pressed;

    void begin() {
        if (started) return;
        started = true;
        // The game is laid out for the recorded screen; a window of another shape shows that
        // screen fitted into itself.
        screen = engine.letterbox();
        const bool relayout = !sameLayout(screen, r);
        if (relayout) engine.setWindowSize(r.whW, r.whH);
        // Through the relay scene, as a restart goes: the scene on show (a game-over screen
        // among them, whose end resets the game's values) is gone before the game is built.
        engine.scenes.gotoScene(scenes::tempScene);
        // The next line relies on the scene change having happened: built is set by
        // gameStarting(), which has to run within this call.
        engine.scenes.applyPending();
        if (!built) log("replay: the game could not be built at its moment; the replay will not match");
        const Letterbox built = engine.letterbox();
        if (o.controls) buildBar(built);
        if (relayout && o.laidOut) {
            engine.setWindowSize(screen.whW * screen.scale, screen.whH * screen.scale);
            o.laidOut(built);
        }
    }

    // The recorded inputs up to `target` on the clock, each at its own moment.
    void runTo(int64_t target) {
        // Before the build there are no inputs to give: a target short of startAt only moves the
        // clock, and a later one stops at startAt first, so the build falls on that exact
        // millisecond.
        if (!started) {
            if (target < startAt) {
                engine.advance(target - engine.now());
                return;
            }
            engine.advance(startAt - engine.now());  // with a start timer, the game is built there
            // Does nothing if the start timer has already called it during the advance above.
            begin();
        }
        // The flags are read again for every input because an advance or a delivery can end the
        // game, through gameEnding() and finish(), and the remaining inputs must then stay
        // undelivered.
        while (next < r.inputs.size() && built && !ended && !leaving) {
            const ReplayInput& in = r.inputs[next];
            InputEvent e = in.e;
            if (e.afterFrame) {
                // Frame numbers are relative to the build: with baseFrame 900, an input of frame
                // 30 belongs to frame 930. If that is due at 31000 ms, the clock is first taken to
                // 30999, so the frame has not run when the input is handed over.
                const int64_t frame = baseFrame + in.frame;
                const int64_t due = Engine::frameTime(frame);
                if (due > target) break;
                // Everything before that frame; the input then waits for the frame's end.
                if (engine.frameCount() < frame && due - 1 > engine.now()) engine.advance(due - 1 - engine.now());
                engine.deliver(e);
            } else {
                const int64_t at = baseMs + in.t;
                // Not due yet, so it stays at next for a later call. With baseMs 12000 and t 350
                // it is due at 12350, and a target of 12340 leaves it waiting. Stopping here
                // relies on the inputs being in time order.
                if (at > target) break;
                if (at > engine.now()) engine.advance(at - engine.now());
                engine.deliver(e);
            }
            ++next;
        }
        if (target > engine.now()) engine.advance(target - engine.now());
    }

    // The recorded game stands paused, its pause menu up (not the stillness of its end).
    bool standing() const { return built && !ended && !leaving && gs.paused && !gs.koniec; }

    // `ms` of real time at the chosen speed. A paused stretch is shown for kPauseShownMs at most;
    // then the clock goes on to each next recorded input until the game runs again, through
    // every frame and timer on the way (a wave step's delay, a Frenzy's end and the scene's
    // tweens run on in a pause), so the game is the same, only not shown standing.
    void play(int64_t ms) {
        int64_t left = ms;
        while (left > 0 && !ended && !leaving) {
            if (!standing()) {
                pauseShownLeft = kPauseShownMs;  // the next stretch gets its whole time
                runTo(engine.now() + left * speed);
                break;
            }
            if (pauseShownLeft > 0) {
                const int64_t shown = std::min(left, pauseShownLeft);
                pauseShownLeft -= shown;
                left -= shown;
                runTo(engine.now() + shown * speed);
                continue;
            }
            if (next >= r.inputs.size()) {
                // Nothing recorded will resume it: it stands until the overrun ends the replay.
                runTo(engine.now() + left * speed);
                break;
            }
            const ReplayInput& in = r.inputs[next];
            runTo(std::max(engine.now(), in.e.afterFrame ? Engine::frameTime(baseFrame + in.frame) : baseMs + in.t));
        }
        showPausedMark(standing());
    }

    // Over the pause menu, which in a replay answers nothing the viewer does: a board that hides
    // it, with the pause sign and "paused". It takes no touch, so the recorded taps on the menu
    // under it reach the menu as they did.
    void showPausedMark(bool on) {
        if (on && !pausedMark) {
            pausedMark = newGroup(&engine.overlay());
            pausedMark->name = "replayPaused";
            const double x = gs.sX, y = gs.sY;
            auto board = newRoundedRect(pausedMark.get(), x, y, kPausedW, kPausedH, 18);
            board->name = "replayPausedBoard";
            board->setFillColor(20, 14, 8);
            board->setStrokeColor(255, 210, 60, 200);
            board->strokeWidth = 3;
            for (const double dx : {-18.0, 18.0}) {
                auto bar = newRoundedRect(pausedMark.get(), x + dx, y - 45, 20, 64, 5);
                bar->setFillColor(255, 210, 60);
            }
            auto text = newText(pausedMark.get(), "paused", x, y + 40, "system-bold", 44, 0, 0, TextAlign::Center);
            text->setFillColor(255, 210, 60);
        }
        if (!pausedMark) return;
        if (on && !pausedMark->visible) pausedMark->toFront();
        pausedMark->visible = on;
        // The viewer's own controls stay over it.
        if (on && bar) bar->toFront();
    }

    // Why the replay cannot end by itself any more, or nothing. So that every watch finishes in
    // time bounded by the game it holds (the file's times are bounded when it is read).
    std::string stuck() const {
        if (ended) return {};
        if (started && !built) return "the game was never built, so it cannot end";
        if (!built || next < r.inputs.size()) return {};
        const int64_t recordedEnd = r.result ? r.result->gameTimeMs : 0;
        if (engine.now() - baseMs > recordedEnd + kOverrunMs)
            return "the game went on " + std::to_string(kOverrunMs / 1000) + " s past its recorded end with no input left";
        return {};
    }

    void buildBar(const Letterbox& lb) {
        bar = newGroup(&engine.overlay());
        bar->name = "replayBar";
        const double y = lb.oy + 78;  // under the pause button's row
        auto plate = newRoundedRect(bar.get(), 482, y, 500, 52, 12);
        plate->setFillColor(0, 0, 0, 170);
        auto title = newText(bar.get(), "REPLAY", 300, y, "system-bold", 26, 0, 0, TextAlign::Center);
        title->setFillColor(255, 210, 60);
        const struct {
            const char* what;
            const char* text;
            double x, w;
        } items[] = {{"pause", "pause", 420, 86}, {"1", "x1", 500, 52}, {"2", "x2", 560, 52}, {"4", "x4", 620, 52},
                     {"leave", "leave", 692, 76}};
        for (const auto& it : items) {
            Control c{it.what, it.x, y, it.w, 38, nullptr, nullptr};
            c.plate = newRoundedRect(bar.get(), it.x, y, it.w, 38, 8);
            c.label = newText(bar.get(), it.text, it.x, y, "system-bold", 22, 0, 0, TextAlign::Center);
            controls.push_back(c);
        }
        showState();
    }

    void showState() {
        for (Control& c : controls) {
            const bool on = (c.what == "pause" && paused) || c.what == std::to_string(speed);
            if (c.plate) c.plate->setFillColor(on ? 255 : 70, on ? 210 : 70, on ? 60 : 70, 230);
            if (c.label) {
                c.label->setFillColor(on ? 0 : 255, on ? 0 : 255, on ? 0 : 255);
                if (c.what == "pause") c.label->text = paused ? "play" : "pause";
            }
        }
        if (o.redraw) o.redraw();
    }

    // Whatever is not one of the two names goes to std::stoi, which throws on text that is no
    // number, so callers pass only "1", "2" or "4" besides them. Leaving just raises a flag for
    // drive() to act on.
    void act(const std::string& what) {
        if (what == "pause") paused = !paused;
        else if (what == "leave") leaving = true;
        else speed = std::stoi(what);
        showState();
    }

    // A control's x and y are its centre: "pause", at 420 and 86 wide, takes touches from 377 to
    // 463, edges included.
    const Control* hit(double x, double y) const {
        for (const Control& c : controls)
            if (std::abs(x - c.x) <= c.w / 2 && std::abs(y - c.y) <= c.h / 2) return &c;
        return nullptr;
    }

    // Every input from outside while a replay runs: the replay's controls take it, the game never
    // sees it (the recorded inputs are the game's only ones).
    void control(const InputEvent& e) {
        if (!o.controls) return;
        switch (e.kind) {
            case InputEvent::Kind::Suspend:
                // act() toggles, so without the check a suspend during a pause would start the
                // replay again.
                if (!paused) act("pause");
                return;
            case InputEvent::Kind::Key: {
                if (!e.key.down) return;
                const std::string& k = e.key.keyName;
                if (k == "space" || k == "p") act("pause");
                else if (k == "1" || k == "2" || k == "4") act(k);
                else if (k == "back") act("leave");
                return;
            }
            case InputEvent::Kind::Touch: {
                const Control* c = hit(e.x, e.y);
                // A control acts only if the touch began and ended on it. An empty pressed matches
                // none of them, so a finger that slides in from outside does nothing.
                if (e.phase == TouchPhase::Began) pressed = c ? c->what : "";
                if (e.phase == TouchPhase::Ended && c && c->what == pressed) act(c->what);
                if (e.phase == TouchPhase::Ended || e.phase == TouchPhase::Cancelled) pressed.clear();
                return;
            }
        }
    }
};

// --- recording ---------------------------------------------------------------------------------

Replays::Replays(GameState& gs, std::string version) : gs_(gs), version_(std::move(version)) {
    gs_.replays = this;
    if (!gs_.svc.save.replaying()) clearUnlisted();
    gs_.svc.engine.inputTap = [this](const InputEvent& e) {
        if (player_) {
            player_->control(e);
            return true;
        }
        if (recording_) {
            Engine& engine = gs_.svc.engine;
            recording_->inputs.push_back(ReplayInput{engine.now() - recStartMs_, engine.frameCount() - recStartFrame_, e});
        }
        return false;
    };
}

Replays::~Replays() {
    // The tap captured this, so it must not outlive the object.
    gs_.svc.engine.inputTap = nullptr;
    if (gs_.replays == this) gs_.replays = nullptr;
}

void Replays::gameStarting() {
    Engine& engine = gs_.svc.engine;
    if (player_) {
        Player& p = *player_;
        if (p.built) return;
        p.built = true;
        engine.random.setState(p.r.random);
        engine.cosmetic.setState(p.r.cosmetic);
        p.baseMs = engine.now();
        p.baseFrame = engine.frameCount();
        return;
    }
    // A finished game whose game over never came (the scene could not be built) keeps its replay
    // now: whatever pay there was is written by this time.
    progressSaved();
    Replay r;
    r.version = version_;
    r.date = localDate();
    r.world = gs_.gamestyle.value_or(1);
    const Letterbox& lb = engine.letterbox();
    r.ox = lb.ox;
    r.oy = lb.oy;
    r.whW = lb.whW;
    r.whH = lb.whH;
    r.startMs = engine.now();
    r.frameDue = Engine::frameTime(engine.frameCount() + 1) == engine.now();
    r.random = engine.random.state();
    r.cosmetic = engine.cosmetic.state();
    r.settings = toJson(static_cast<const Settings&>(gs_));
    recording_ = std::move(r);
    recStartMs_ = engine.now();
    recStartFrame_ = engine.frameCount();
}

bool Replays::gameEnding(const char* end) {
    if (player_) {
        if (player_->built && !player_->ended) finish(resultOf(gs_, end));
        return true;
    }
    if (!recording_) return false;
    Replay r = std::move(*recording_);
    recording_.reset();
    r.result = resultOf(gs_, end);
    // A game left from the pause menu pays nothing: nothing to wait for.
    if (r.result->end == "over") unpaid_ = std::move(r);
    else keep(std::move(r));
    return false;
}

void Replays::progressSaved() {
    if (!unpaid_) return;
    Replay r = std::move(*unpaid_);
    unpaid_.reset();
    keep(std::move(r));
}

// --- the kept games ----------------------------------------------------------------------------

fs::path Replays::folder() const { return gs_.svc.save.documentsDir() / kFolder; }

namespace {

struct LinkFile {
    std::vector<ReplayLink> links;
    int64_t next = 1;
    bool read = true;  // false: the file is there but did not read (it is kept aside)
};

LinkFile readLinks(const fs::path& file) {
    LinkFile out;
    std::error_code ec;
    auto text = readWholeFile(file);
    if (!text) {
        out.read = !fs::exists(fs::symlink_status(file, ec));
        return out;
    }
    const auto j = nlohmann::json::parse(*text, nullptr, false);
    try {
        if (j.is_discarded()) throw std::runtime_error("not JSON");
        out.next = j.at("next").get<int64_t>();
        for (const auto& g : j.at("games")) {
            ReplayLink l;
            l.file = g.at("file").get<std::string>();
            l.score = g.at("score").get<int64_t>();
            l.date = g.at("date").get<std::string>();
            l.end = g.at("end").get<std::string>();
            l.number = g.at("number").get<int64_t>();
            // Only a plain name inside the folder: the file is deleted by this name later.
            if (l.file.empty() || l.file.find('/') != std::string::npos || l.file.front() == '.') continue;
            out.links.push_back(l);
        }
    } catch (const std::exception& e) {
        log("replays: " + file.string() + " does not read (" + e.what() + "), kept aside; starting afresh");
        keepAside(file);
        LinkFile none;
        none.read = false;
        return none;
    }
    return out;
}

// The names this game gives its replays: "game-<number>.qhreplay".
bool ownReplayName(const std::string& name) {
    const std::string head = "game-", tail = ".qhreplay";
    if (name.size() <= head.size() + tail.size() || name.compare(0, head.size(), head) != 0 ||
        name.compare(name.size() - tail.size(), tail.size(), tail) != 0)
        return false;
    for (size_t i = head.size(); i < name.size() - tail.size(); ++i)
        if (name[i] < '0' || name[i] > '9') return false;
    return true;
}

}  // namespace

std::vector<ReplayLink> Replays::links() const {
    return readLinks(gs_.svc.save.documentsDir() / kLinkFile).links;
}

bool Replays::writeLinks(const std::vector<ReplayLink>& links, int64_t next) const {
    nlohmann::json games = nlohmann::json::array();
    for (const auto& l : links)
        games.push_back({{"file", l.file}, {"score", l.score}, {"date", l.date}, {"end", l.end}, {"number", l.number}});
    return writeFileAtomically(gs_.svc.save.documentsDir() / kLinkFile,
                               nlohmann::json{{"next", next}, {"games", games}}.dump(1) + "\n");
}

void Replays::clearUnlisted() const {
    const LinkFile lf = readLinks(gs_.svc.save.documentsDir() / kLinkFile);
    // A list that did not read names nothing, yet its games may be worth a look by hand.
    if (!lf.read) return;
    std::set<std::string> listed;
    for (const auto& l : lf.links) listed.insert(l.file);
    std::error_code ec;
    for (fs::directory_iterator it(folder(), ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (!ownReplayName(name) || listed.count(name)) continue;
        std::error_code ignored;
        if (fs::remove(it->path(), ignored)) log("replays: " + it->path().string() + " is on no list, removed");
    }
}

void Replays::keep(Replay replay) {
    if (gs_.svc.save.replaying()) return;
    LinkFile lf = readLinks(gs_.svc.save.documentsDir() / kLinkFile);
    char name[40];
    std::snprintf(name, sizeof name, "game-%06lld.qhreplay", static_cast<long long>(lf.next));
    const fs::path file = folder() / name;
    if (!writeReplayFile(file, replay)) {
        log("replays: no room for the game's replay in " + file.string() + ": dropped (the game's progress is kept)");
        return;
    }
    lf.links.push_back(ReplayLink{name, replay.result->score, replay.date, replay.result->end, lf.next});
    ++lf.next;

    // The six best finished games (the score list's), and the last few of any kind.
    std::vector<ReplayLink> over;
    for (const auto& l : lf.links)
        if (l.end == "over") over.push_back(l);
    std::stable_sort(over.begin(), over.end(), [](const ReplayLink& a, const ReplayLink& b) { return a.score > b.score; });
    std::set<std::string> kept;
    for (size_t i = 0; i < over.size() && i < kBest; ++i) kept.insert(over[i].file);
    for (size_t i = lf.links.size() > kRecent ? lf.links.size() - kRecent : 0; i < lf.links.size(); ++i)
        kept.insert(lf.links[i].file);
    std::vector<ReplayLink> left, gone;
    for (const auto& l : lf.links) (kept.count(l.file) ? left : gone).push_back(l);
    // The new list first: until it is in place the old one names only files that are there.
    if (!writeLinks(left, lf.next)) {
        std::error_code ec;
        fs::remove(file, ec);
        log("replays: the list of replays could not be written: the game's replay is dropped");
        return;
    }
    lastWritten_ = file;
    for (const auto& l : gone) {
        std::error_code ec;
        fs::remove(folder() / l.file, ec);
    }
    log("replays: kept the game in " + file.string() + " (" + std::to_string(replay.inputs.size()) + " inputs)");
}

// Passing the same taken for row after row is what gives equal rows different replays; with null
// the first match is returned each time. A link whose file has gone is skipped.
std::optional<fs::path> Replays::replayFor(int64_t score, const std::string& date, std::vector<std::string>* taken) const {
    std::error_code ec;
    for (const auto& l : links()) {
        if (l.end != "over" || l.score != score || l.date != date) continue;
        if (taken && std::find(taken->begin(), taken->end(), l.file) != taken->end()) continue;
        if (!fs::is_regular_file(folder() / l.file, ec)) continue;
        if (taken) taken->push_back(l.file);
        return folder() / l.file;
    }
    return std::nullopt;
}

std::optional<fs::path> Replays::lastReplay() const {
    std::error_code ec;
    const auto all = links();
    for (auto it = all.rbegin(); it != all.rend(); ++it)
        if (fs::is_regular_file(folder() / it->file, ec)) return folder() / it->file;
    return std::nullopt;
}

// --- watching ----------------------------------------------------------------------------------

bool Replays::watch(const fs::path& file, WatchOptions options) {
    ReplayRead read = readReplayFile(file, version_);
    if (!read.replay) {
        error_ = file.string() + ": " + read.error;
        outcome_ = Outcome::Refused;
        log("replay: " + error_);
        return false;
    }
    return watch(std::move(*read.replay), std::move(options));
}

void Replays::setWindowHooks(std::function<void(const Letterbox&)> laidOut, std::function<void()> redraw) {
    laidOut_ = std::move(laidOut);
    redraw_ = std::move(redraw);
}

ReplayVideo& Replays::video() {
    // Made on first use and kept: destroying it would kill a child still at work.
    if (!video_) video_ = std::make_unique<ReplayVideo>(gs_.svc.engine, gs_.svc.engine.system().resourceDir());
    return *video_;
}

fs::path Replays::videoFor(const fs::path& replay) const {
    return gs_.svc.save.documentsDir() / "videos" / (replay.stem().string() + ".mp4");
}

// Whatever can refuse the replay is checked before the first change to the game, so a false return
// leaves the player's settings and a running recording untouched.
bool Replays::watch(Replay replay, WatchOptions options) {
    if (player_) return false;
    if (!options.laidOut) options.laidOut = laidOut_;
    if (!options.redraw) options.redraw = redraw_;
    const auto settings = settingsFromJson(replay.settings);
    if (!settings) {
        error_ = "damaged replay: its stored values do not read";
        outcome_ = Outcome::Refused;
        log("replay: " + error_);
        return false;
    }
    Engine& engine = gs_.svc.engine;
    recording_.reset();  // a game cut short for a replay is not kept
    auto p = std::make_unique<Player>(gs_, std::move(replay), std::move(options));
    p->stash = static_cast<const Settings&>(gs_);
    p->stashRandom = engine.random.state();
    p->stashCosmetic = engine.cosmetic.state();
    // Set before the swap, so the recorded values cannot reach the player's save file.
    gs_.svc.save.setReplaying(true);

    // The recorded values decide the game; how loud it is stays the player's own.
    Settings& s = gs_;
    s = *settings;
    s.muted = p->stash.muted;
    s.soundVolume = p->stash.soundVolume;
    s.musicVolume = p->stash.musicVolume;
    gs_.gamestyle = p->r.world;
    if (p->stash.gamestyle.value_or(1) != p->r.world) gs_.changeGameStyle();

    // The game is built at the same place in the second as it was (frames fall every 1000/30 ms
    // from the clock's zero, so that place decides which timers go before which frames).
    const int64_t now = engine.now();
    // The remainder can be negative in C++, hence the added 1000. With startMs 12340 and now 56700
    // the difference is -44360, the remainder -360 and wait 640, so the build falls at 57340. A
    // wait of 0 becomes a full second.
    int64_t wait = ((p->r.startMs - now) % 1000 + 1000) % 1000;
    if (wait == 0) wait = 1000;
    p->startAt = now + wait;
    if (p->r.frameDue) {
        // Built by a timer, before that moment's frame, as a curtain's or a restart's timer did.
        Player* raw = p.get();
        // raw stays valid when p moves into player_, as only the ownership changes hands and the
        // object stays where it is.
        engine.timers.performWithDelay(wait, [raw](const TimerEvent&) { raw->begin(); }, 1, p->alive);
    }
    player_ = std::move(p);
    outcome_ = Outcome::None;
    replayed_.reset();
    error_.clear();
    log("replay: watching a game of " + player_->r.date + " (" + std::to_string(player_->r.inputs.size()) + " inputs)");
    return true;
}

void Replays::drive(int64_t ms) {
    Engine& engine = gs_.svc.engine;
    if (!player_) {
        engine.advance(ms);
        return;
    }
    Player& p = *player_;
    if (!p.ended && !p.leaving) {
        if (!p.paused) p.play(ms);
        if (const std::string why = p.stuck(); !why.empty()) {
            log("replay: " + why);
            finish(std::nullopt);
        }
    }
    if (player_ && player_->leaving && !player_->ended) finish(std::nullopt);
    if (player_ && player_->ended) player_.reset();
}

void Replays::setSpeed(int speed) {
    if (player_ && (speed == 1 || speed == 2 || speed == 4)) player_->act(std::to_string(speed));
}
int Replays::speed() const { return player_ ? player_->speed : 1; }
void Replays::setPaused(bool paused) {
    // act("pause") toggles, so it is called only when the state has to change.
    if (player_ && player_->paused != paused) player_->act("pause");
}
bool Replays::paused() const { return player_ && player_->paused; }
void Replays::leave() {
    if (player_) player_->leaving = true;
}

void Replays::finish(std::optional<ReplayResult> result) {
    Player& p = *player_;
    p.ended = true;
    Engine& engine = gs_.svc.engine;
    const bool left = p.leaving && !result;
    replayed_ = result;
    if (left) {
        outcome_ = Outcome::None;
        log("replay: left before its end");
    } else if (result && p.r.result && *result == *p.r.result) {
        outcome_ = Outcome::Same;
        log("replay: same result as recorded (score " + std::to_string(result->score) + ", wave " +
            std::to_string(result->waves) + ", " + std::to_string(result->kills) + " kills, " +
            std::to_string(result->gameTimeMs) + " ms)");
    } else {
        outcome_ = Outcome::Differs;
        const std::string why = !result ? "the game did not end"
                                : !p.r.result ? "the file has no recorded result"
                                              : describeDifference(*result, *p.r.result);
        log("replay: differs from the recorded result: " + why);
        error_ = why;
    }
    // Everything the player had comes back before the next scene is built from it.
    if (p.bar) p.bar->removeSelf();
    if (p.pausedMark) p.pausedMark->removeSelf();
    const int style = p.stash.gamestyle.value_or(1);
    static_cast<Settings&>(gs_) = p.stash;
    if (style != p.r.world) gs_.changeGameStyle();
    engine.random.setState(p.stashRandom);
    engine.cosmetic.setState(p.stashCosmetic);
    gs_.svc.save.setReplaying(false);
    if (p.o.exitWhenDone) {
        engine.system().exitApp();
        return;
    }
    if (p.started && p.o.returning) p.o.returning();
    if (!p.o.back.empty()) engine.scenes.gotoScene(p.o.back);
}

}  // namespace qh
