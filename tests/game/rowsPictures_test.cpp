// The colour rows as a player sees them: real games of the scene "scene" in each of the four
// worlds, on three screen shapes, drawn by the software renderer and read back as pixels. A row's
// slots must show at their places whatever they pass over (the fence, the buttons, the key
// badges, the hen house, the score board, an achievement banner, the screen's edge); a cleared
// slot must show the field through it, nothing of a colour; a fox that runs off shows a faded
// row; a press shows on its button, from SDL's own key and mouse events.
//
// "Shows at its place" is checked exactly: the slot's frame is opaque, so a slot that nothing
// covers has the same pixel in the game as in a picture of the rows alone.
//
// With QH_SHOTS set, every picture is also kept as QH_SHOTS + name + ".png", for a person to look
// at (QH_SHOTS is a prefix: "/tmp/shots/" or "/tmp/shots/run1-").

#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "state/gameState.h"
#include "state/settings.h"
#include "state/save.h"
#include "app/sceneFlow.h"
#include "engine/core/engine.h"
#include "engine/sdl/platform.h"
#include "engine/sdl/screenshot.h"
#include "engine/sdl/sdl_fixture.h"
#include "game/bear.h"
#include "game/fox.h"
#include "game/pointSys.h"
#include "game/power.h"
#include "game/scene.h"
#include "game/transit.h"
#include "state/achiev.h"
#include "services/gamenet/gameNetwork.h"

namespace qh {
using DrawnShape = Shape;  // the display tree's; Shape below is a world on a screen

namespace {

using test::TempDir;

struct Shape {
    int world, w, h;
};

std::string nameOf(const Shape& s) {
    return "world" + std::to_string(s.world) + "_" + std::to_string(s.w) + "x" + std::to_string(s.h);
}

int dist(SDL_Color a, SDL_Color b) {
    return std::max({std::abs(a.r - b.r), std::abs(a.g - b.g), std::abs(a.b - b.b)});
}

struct RowsGame {
    Shape shape;
    TempDir dir;
    Platform platform;
    Engine engine{platform.audio(), platform.system(), 5};
    Save save{dir.file("docs")};
    GameState gs{GameServices{engine, platform.sheets(), save}};
    std::unique_ptr<GameNetwork> net;

    static Options options(const TempDir& t, const Shape& s, bool windowed) {
        Options o;
        o.headless = !windowed;  // SDL's dummy video driver has windows, and they can be resized
        o.dataDir = t.file("docs");
        o.resourceDir = QH_SOURCE_DIR;
        o.windowW = s.w;
        o.windowH = s.h;
        return o;
    }

    explicit RowsGame(Shape s, bool windowed = false) : shape(s), platform(options(dir, s, windowed)) {
        std::filesystem::create_directories(dir.file("docs"));
        platform.attach(engine);
        gs.gamestyle = s.world;
        gs.muted = true;
        gs.wh = {engine.letterbox().whW, engine.letterbox().whH};
        gs.powers = defaultSettings().powers;
        gs.slot.left = powerups::BulletTime;
        gs.slot.right = powerups::GooseSquadron;
        gs.changeGameStyle();
        gs.emask = platform.sheets().loadImage("graph/terenmaska.png");
        gs.restart();
        GameNetworkOptions no;
        no.documentsDir = dir.file("docs");
        net = std::make_unique<GameNetwork>(engine.timers, no);
        loadAchiev(gs, *net, [] { return std::string("06/15/2013"); });
        registerScenes(gs);
        engine.scenes.replaceScene(scenes::scene, [this] { return makeGameScene(gs, GameSceneOptions{}); });
    }
    ~RowsGame() {
        engine.scenes.removeAll();
        gs.points.reset();
        gs.foxes.clear();
        gs.skunks.clear();
        gs.bears.clear();
        gs.gooses.clear();
    }

    GameScene& start() {
        engine.scenes.gotoScene(scenes::scene);
        engine.advance(0);
        // Only what a test puts on the field is there.
        engine.timers.pause(gs.foxTimer);
        engine.timers.pause(gs.levelTimer);
        return scene();
    }
    GameScene& scene() { return *dynamic_cast<GameScene*>(engine.scenes.scene(scenes::scene)); }
    const Letterbox& lb() const { return engine.letterbox(); }

    // A fox standing at (x, y) with these colours, listed in `foxes`, its row settled over it.
    std::shared_ptr<Fox> standingFox(double x, double y, const std::vector<std::string>& colours) {
        auto fox = Fox::create(gs, scene().foxContext(), x, y, 2000);
        gs.foxes.push_back(fox);
        std::vector<std::string> six;
        if (colours.size() == 1) six.assign(6, colours[0]);
        if (colours.size() == 2) six = {colours[0], colours[0], colours[0], colours[1], colours[1], colours[1]};
        if (colours.size() == 3) six = {colours[0], colours[0], colours[1], colours[1], colours[2], colours[2]};
        fox->makeScarf(six);
        fox->makeRect(static_cast<int>(colours.size()));
        fox->trans->cancelAll();
        return fox;
    }

    // The frame as it stands; kept for a person when QH_SHOTS asks for it.
    SurfacePtr picture(const std::string& name) {
        const char* keep = std::getenv("QH_SHOTS");
        const std::string file = (keep ? std::string(keep) : dir.file("")) + name + "-" + nameOf(shape) + ".png";
        if (!platform.writeScreenshot(engine, file)) return nullptr;
        SurfacePtr loaded(IMG_Load(file.c_str()));
        if (!loaded) return nullptr;
        return SurfacePtr(SDL_ConvertSurfaceFormat(loaded.get(), SDL_PIXELFORMAT_RGBA32, 0));
    }
    // The same frame with only the given layers of the scene drawn (nothing of the overlay).
    SurfacePtr pictureOf(const std::string& name, const std::vector<const Node*>& keep) {
        Group* view = scene().view();
        std::vector<std::pair<NodePtr, bool>> was;
        auto hide = [&](Group& g) {
            for (const auto& c : g.children()) {
                const bool kept = std::find(keep.begin(), keep.end(), c.get()) != keep.end();
                was.emplace_back(c, c->visible);
                if (!kept) c->visible = false;
            }
        };
        hide(*view);
        hide(engine.overlay());
        auto p = picture(name);
        for (auto& [n, v] : was) n->visible = v;
        return p;
    }
    SurfacePtr withoutRows(const std::string& name) {
        const auto& l = scene().layers();
        std::vector<std::pair<NodePtr, bool>> was{{l.rows, l.rows->visible}, {l.bearRows, l.bearRows->visible}};
        l.rows->visible = l.bearRows->visible = false;
        auto p = picture(name);
        for (auto& [n, v] : was) n->visible = v;
        return p;
    }

    // The pixel of the picture at a point of a node's own coordinates.
    SDL_Color at(const SDL_Surface& s, const Node& n, double lx = 0, double ly = 0) const {
        double cx = 0, cy = 0, px = 0, py = 0;
        n.localToContent(lx, ly, cx, cy);
        lb().toWindow(cx, cy, px, py);
        return pixelAt(s, static_cast<int>(std::floor(px)), static_cast<int>(std::floor(py)));
    }
    // Is a square of that side round the node's centre wholly inside the window?
    bool inWindow(const Node& n, double side) const {
        for (double dx : {-side / 2, side / 2})
            for (double dy : {-side / 2, side / 2}) {
                double cx = 0, cy = 0, px = 0, py = 0;
                n.localToContent(dx, dy, cx, cy);
                lb().toWindow(cx, cy, px, py);
                if (px < 0 || py < 0 || px > shape.w || py > shape.h) return false;
            }
        return true;
    }
    // The mean of r + g + b over the face of a button (a grid over its middle 100 x 100 units).
    double brightness(const SDL_Surface& s, const ButtonGroup& b) const {
        double sum = 0;
        int n = 0;
        for (int i = -50; i <= 50; i += 5)
            for (int j = -50; j <= 50; j += 5) {
                double px = 0, py = 0;
                lb().toWindow(b.xx + i, b.yy + j, px, py);
                const SDL_Color c = pixelAt(s, static_cast<int>(px), static_cast<int>(py));
                sum += c.r + c.g + c.b;
                ++n;
            }
        return sum / n;
    }
    const ButtonGroup& button(int nr) {
        for (const auto& b : scene().buttons())
            if (b.g->nr == nr) return *b.g;
        return *scene().buttons().front().g;
    }
    int buttonOf(const std::string& colour) {
        for (int nr = 1; nr <= 8; ++nr)
            if (colour == Button::colourName(nr)) return nr;
        return 0;
    }
    void push(SDL_Event e) { ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError(); }
    void mouse(bool down, double cx, double cy) {
        double px = 0, py = 0;
        lb().toWindow(cx, cy, px, py);
        SDL_Event e{};
        e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
        e.button.button = SDL_BUTTON_LEFT;
        e.button.state = down ? SDL_PRESSED : SDL_RELEASED;
        e.button.x = static_cast<int>(px);
        e.button.y = static_cast<int>(py);
        push(e);
    }
    void key(SDL_Keycode sym, bool down) {
        SDL_Event e{};
        e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
        e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
        e.key.keysym.sym = sym;
        push(e);
    }
};

// Every slot of a row: its frame shows at its place exactly as in the picture of the rows alone,
// wholly inside the window.
template <class Actor>
void expectWholeRow(RowsGame& g, const Actor& a, const SDL_Surface& game, const SDL_Surface& alone,
                    const std::string& who) {
    ASSERT_FALSE(a.slots().empty()) << who;
    for (size_t i = 0; i < a.slots().size(); ++i) {
        SCOPED_TRACE(who + ", slot " + std::to_string(i + 1));
        const auto& slot = a.slots()[i];
        auto frame = slot.frame.lock();
        ASSERT_TRUE(frame);
        if (!frame->visible) continue;  // cleared: checked on its own
        EXPECT_TRUE(g.inWindow(*frame, 25)) << "cut by the window's edge";
        // The middle, and a point inside each corner of the frame, so a badge or a button that
        // covers a part of it is seen too.
        for (auto [dx, dy] : {std::pair{0.0, 0.0}, {-6.0, -6.0}, {6.0, -6.0}, {-6.0, 6.0}, {6.0, 6.0}}) {
            const SDL_Color want = g.at(alone, *frame, dx, dy), got = g.at(game, *frame, dx, dy);
            EXPECT_LE(dist(want, got), 6) << "at " << dx << "," << dy << ": " << test::str(got) << " instead of "
                                          << test::str(want);
        }
    }
}

class RowPictures : public testing::TestWithParam<Shape> {};

// Foxes where the controls and the scenery are: in at the top edge under the fence, beside the
// colour buttons and over their key badges, behind the hen house, on the score board, under an
// achievement banner; then a bear on the power stone's badge in the corner.
TEST_P(RowPictures, EveryRowShowsWholeOverEverythingAndThePauseButtonIsFree) {
    RowsGame g(GetParam());
    GameScene& s = g.start();
    const Letterbox& lb = g.lb();
    showAchiev(g.gs, "Hunter");
    g.engine.advance(1200);  // the banner is in
    auto banner = g.gs.achiev->banner();
    ASSERT_TRUE(banner);
    EXPECT_EQ(banner->parent(), s.layers().achievBanners.get());

    const ButtonGroup& red = g.button(5);
    const ButtonGroup& black = g.button(4);
    const std::vector<std::shared_ptr<Fox>> foxes{
        g.standingFox(600, 0, {"red", "green", "blue"}),                            // in at the top
        g.standingFox(30, 2, {"white", "magenta", "yellow"}),                       // the top-left corner
        g.standingFox(red.xx + 58, red.yy + 94, {"black", "cyan", "white"}),         // over its "1" badge
        g.standingFox(black.xx - 10, black.yy, {"yellow", "red"}),                  // beside a button
        g.standingFox(463, 330, {"green", "white", "cyan"}),                        // behind the house
        g.standingFox(480, 640 - lb.oy - 5, {"magenta", "blue", "black"}),           // on the board
        g.standingFox(450, lb.oy + 110, {"blue", "yellow", "red"}),                  // on the banner
        g.standingFox(960, 320, {"cyan", "green"}),                                 // off at the right
    };
    g.engine.advance(100);  // the rows settle over their foxes
    auto game = g.picture("rows-field");
    auto alone = g.pictureOf("rows-field-alone", {s.layers().rows.get()});
    ASSERT_TRUE(game && alone);
    for (size_t i = 0; i < foxes.size(); ++i) expectWholeRow(g, *foxes[i], *game, *alone, "fox " + std::to_string(i));

    // The banner covers no control: the pause button looks the same without it, and answers.
    auto noBanner = g.pictureOf("rows-field-no-banner", {});
    banner->visible = false;
    auto bare = g.picture("rows-field-without-banner");
    banner->visible = true;
    ASSERT_TRUE(bare && noBanner);
    const std::vector<const Node*> controls{s.layers().pauseB.get(), s.layers().unmuteB.get(), &red, &g.button(1)};
    for (const Node* control : controls)
        for (auto [dx, dy] : {std::pair{0.0, 0.0}, {-20.0, -20.0}, {20.0, -20.0}, {20.0, 20.0}})
            EXPECT_LE(dist(g.at(*game, *control, dx, dy), g.at(*bare, *control, dx, dy)), 3)
                << "a control is covered by the banner";
    g.engine.touch(TouchPhase::Began, 1, s.layers().pauseB->x, s.layers().pauseB->y);
    g.engine.touch(TouchPhase::Ended, 1, s.layers().pauseB->x, s.layers().pauseB->y);
    EXPECT_TRUE(g.gs.paused);
    s.resume();

    // A bear in the bottom-right corner, its last slot on the power stone's "6" badge; its first
    // slot cleared. The foxes run from it.
    auto stone = s.powerUps().stone(PowerUps::Right);
    ASSERT_TRUE(stone);
    ASSERT_TRUE(s.bearArrives(SpawnPoint{stone->x + 60, 640 - lb.oy}, 8000,
                              {"white", "red", "green", "blue", "cyan", "black"}, 6));
    for (const auto& f : g.gs.foxes) f->rem();
    g.gs.foxes.clear();
    auto bear = g.gs.bears.front();
    bear->zgas(g.gs.colors.at("white"));
    g.engine.advance(500);  // the slot's poof is over
    auto bearGame = g.picture("rows-bear");
    auto bearAlone = g.pictureOf("rows-bear-alone", {s.layers().bearRows.get()});
    auto bearBare = g.withoutRows("rows-bear-without-row");
    ASSERT_TRUE(bearGame && bearAlone && bearBare);
    expectWholeRow(g, *bear, *bearGame, *bearAlone, "bear");
    // Cleared: the field shows through the middle of the slot, and its outline round it.
    auto sq = bear->slots()[0].square.lock();
    ASSERT_TRUE(sq);
    EXPECT_LE(dist(g.at(*bearGame, *sq), g.at(*bearBare, *sq)), 3) << "a cleared slot is filled";
    EXPECT_GT(dist(g.at(*bearGame, *sq, 10.5, 0), g.at(*bearBare, *sq, 10.5, 0)), 30) << "no outline";
}

// "white, magenta" after a red cleared: the first slot is empty, not a light square that reads
// as white; the fox that runs off with a hen shows a faded row and a tap of its colour is no miss.
TEST_P(RowPictures, ClearedSlotIsEmptyAndAFoxRunningOffIsFaded) {
    RowsGame g(GetParam());
    GameScene& s = g.start();
    auto fox = g.standingFox(300, 220, {"red", "white", "magenta"});
    g.engine.advance(100);
    s.pressButton(g.buttonOf("red"));
    ASSERT_EQ(fox->count, 2);
    g.engine.advance(450);  // the poof is over
    auto game = g.picture("cleared-first-slot");
    auto alone = g.pictureOf("cleared-first-slot-alone", {s.layers().rows.get()});
    auto bare = g.withoutRows("cleared-first-slot-without-row");
    ASSERT_TRUE(game && alone && bare);
    expectWholeRow(g, *fox, *game, *alone, "fox");
    auto sq = fox->slots()[0].square.lock();
    const double half = sq->width / 2;
    for (auto [dx, dy] : {std::pair{0.0, 0.0}, {-half / 2, -half / 2}, {half / 2, half / 2}})
        EXPECT_LE(dist(g.at(*game, *sq, dx, dy), g.at(*bare, *sq, dx, dy)), 3) << "the cleared slot is filled";
    EXPECT_GT(dist(g.at(*game, *sq, half - 0.5, 0), g.at(*bare, *sq, half - 0.5, 0)), 30) << "no outline";

    // A fox that grabs its hen: from the east side of its circle it dashes in at once.
    fox->rem();
    g.gs.foxes.clear();
    g.gs.toKill = 0;
    auto runner = Fox::create(g.gs, s.foxContext(), 700, 300, 300);
    g.gs.foxes.push_back(runner);
    runner->makeScarf(std::vector<std::string>(6, "green"));
    runner->makeRect(1);
    for (int i = 0; i < 200 && runner->faza != "faza4"; ++i) g.engine.advanceToNextFrame();
    ASSERT_EQ(runner->faza, "faza4");
    g.engine.advance(300);
    auto running = g.picture("fox-running-off");
    auto row = runner->r.lock();
    ASSERT_TRUE(row);
    row->alpha = 1;
    auto runningAlone = g.pictureOf("fox-running-off-row-unfaded", {s.layers().rows.get()});
    row->alpha = kUnhittableRowAlpha;
    auto runningBare = g.withoutRows("fox-running-off-without-row");
    ASSERT_TRUE(running && runningAlone && runningBare);
    auto frame = runner->slots()[0].frame.lock();
    const SDL_Color seen = g.at(*running, *frame), full = g.at(*runningAlone, *frame),
                    field = g.at(*runningBare, *frame);
    ASSERT_GT(dist(full, field), 40) << "the test needs a slot that stands out from the field";
    EXPECT_LT(dist(seen, field), dist(full, field) / 2) << "the row of a fox that cannot be hit is not faded";

    // Its colour is no miss: the fox multiplier stays. A colour nobody wears is one.
    g.gs.points->updateFmn();
    g.gs.points->updateFmn();
    ASSERT_EQ(g.gs.Fmnoznik, 3);
    s.pressButton(g.buttonOf("green"));
    EXPECT_EQ(g.gs.Fmnoznik, 3);
    s.pressButton(g.buttonOf("blue"));
    EXPECT_EQ(g.gs.Fmnoznik, 1);
    // The miss shows at its button: a cross over it, and the button shaken off its place.
    const ButtonGroup& blue = g.button(g.buttonOf("blue"));
    auto cueOn = [](const ButtonGroup& b) {
        for (const auto& c : b.children())
            if (c->name == "missCue" && !c->removed()) return true;
        return false;
    };
    EXPECT_TRUE(cueOn(blue));
    EXPECT_FALSE(cueOn(g.button(g.buttonOf("green"))));
    g.engine.advanceToNextFrame();
    EXPECT_NE(blue.x, blue.xx);
    EXPECT_TRUE(g.picture("miss-cue"));
    g.engine.advance(kMissCueMs);
    EXPECT_FALSE(cueOn(blue));
    EXPECT_DOUBLE_EQ(blue.x, blue.xx);

    // A life lost floats off the lives as a red minus one: red pixels beside the lives text.
    auto lives = g.gs.points->lifes();
    ASSERT_TRUE(lives);
    auto beforeLoss = g.picture("before-life-lost");
    g.gs.lifes -= 1;
    g.gs.points->remLife();
    g.engine.advance(100);
    auto lost = g.picture("life-lost");
    ASSERT_TRUE(beforeLoss && lost);
    int red = 0;
    for (int dx = -10; dx <= 70; ++dx)
        for (int dy = -25; dy <= 35; ++dy) {
            const SDL_Color was = g.at(*beforeLoss, *lives, dx, dy), now = g.at(*lost, *lives, dx, dy);
            if (now.r > 150 && now.g < 90 && now.b < 90 && dist(was, now) > 40) ++red;
        }
    EXPECT_GT(red, 40) << "no red minus one beside the lives";
}

// Presses through SDL's own events, as a real game gets them: the key "1" holds the red button
// down a few frames; a mouse button held on the magenta one keeps it down until it is let go,
// wherever that is.
TEST_P(RowPictures, APressShowsOnItsButtonFromKeyAndMouseEvents) {
    RowsGame g(GetParam());
    GameScene& s = g.start();
    const ButtonGroup& red = g.button(5);
    const ButtonGroup& magenta = g.button(2);
    g.engine.advance(100);
    auto before = g.picture("buttons-up");
    ASSERT_TRUE(before);

    g.key(SDLK_1, true);
    g.key(SDLK_1, false);
    ASSERT_TRUE(g.platform.pumpEvents(g.engine));
    EXPECT_TRUE(red.pressed());
    g.engine.advanceToNextFrame();
    g.mouse(true, magenta.xx, magenta.yy);
    ASSERT_TRUE(g.platform.pumpEvents(g.engine));
    EXPECT_TRUE(magenta.pressed());
    auto pressed = g.picture("buttons-pressed");
    ASSERT_TRUE(pressed);
    // The face sinks: smaller and darker, so the button as a whole is darker than it was.
    for (const ButtonGroup* b : {&red, &magenta})
        EXPECT_LT(g.brightness(*pressed, *b), g.brightness(*before, *b) - 15) << "button " << b->nr << " not pressed";

    // Three frames later the key's press is over; the mouse still holds its button.
    g.engine.advance(GameScene::kKeyPressMs + 40);
    EXPECT_FALSE(red.pressed());
    EXPECT_TRUE(magenta.pressed());
    g.mouse(false, 480, 320);  // let go over the field
    ASSERT_TRUE(g.platform.pumpEvents(g.engine));
    EXPECT_FALSE(magenta.pressed());
    g.engine.advance(kMissCueMs);  // both presses hit nothing: their cues are over too
    auto after = g.picture("buttons-up-again");
    ASSERT_TRUE(after);
    for (const ButtonGroup* b : {&red, &magenta})
        EXPECT_NEAR(g.brightness(*after, *b), g.brightness(*before, *b), 1) << "button " << b->nr << " stays down";
    (void)s;
}

// --- rows that read on anything ---------------------------------------------------------------
//
// The measure: for each slot, the mean colour of its face (the coloured square, 2 units in from
// its edge, symbol included) against the mean colour of what lies right round it (the bands
// 0.5 to 2.5 units above and below the slot's frame, as wide as the square: the sides would meet
// a neighbouring slot). The two must be at least kClearly apart in RGB (Euclidean, of 441): a
// white slot on the white button, a blue one on the blue button, Winter's white card on its ice
// button all come out near 0 on a row without a backing.
constexpr double kClearly = 100;

struct SlotContrast {
    double face[3]{}, ring[3]{};
    int faceN = 0, ringN = 0;
    double distance() const {
        double d = 0;
        for (int c = 0; c < 3; ++c) {
            const double x = face[c] / std::max(faceN, 1) - ring[c] / std::max(ringN, 1);
            d += x * x;
        }
        return std::sqrt(d);
    }
};

// What a box in content units is: left, top, right, bottom.
struct Area {
    double x0 = 1e18, y0 = 1e18, x1 = -1e18, y1 = -1e18;
    void add(double x, double y) {
        x0 = std::min(x0, x);
        y0 = std::min(y0, y);
        x1 = std::max(x1, x);
        y1 = std::max(y1, y);
    }
    bool meets(const Area& o) const { return x0 < o.x1 && o.x0 < x1 && y0 < o.y1 && o.y0 < y1; }
};
std::string str(const Area& a) {
    return "(" + std::to_string(int(a.x0)) + "," + std::to_string(int(a.y0)) + ")-(" + std::to_string(int(a.x1)) +
           "," + std::to_string(int(a.y1)) + ")";
}

// The box of a node's own content, in content units, local corners (x0, y0) to (x1, y1).
Area areaOf(const Node& n, double x0, double y0, double x1, double y1) {
    Area a;
    for (double lx : {x0, x1})
        for (double ly : {y0, y1}) {
            double cx = 0, cy = 0;
            n.localToContent(lx, ly, cx, cy);
            a.add(cx, cy);
        }
    return a;
}

// Every object the player presses or reads as a control, with what it is called.
void controlAreas(const Node& n, const TextMetrics& m, const std::string& what,
                  std::vector<std::pair<std::string, Area>>& out) {
    if (n.type() == NodeType::Group) {
        for (const auto& c : static_cast<const Group&>(n).children()) controlAreas(*c, m, what, out);
        return;
    }
    const Bounds b = n.localBounds(m);
    if (b.xMax > b.xMin && b.yMax > b.yMin) out.emplace_back(what, areaOf(n, b.xMin, b.yMin, b.xMax, b.yMax));
}

SlotContrast contrastOf(RowsGame& g, const SDL_Surface& pic, const DrawnShape& square, double frameHalf) {
    SlotContrast out;
    const double side = square.width, inner = side / 2 - 2;
    const double ringFrom = frameHalf + 0.5, ringTo = frameHalf + 2.5;
    const Area around = areaOf(square, -ringTo, -ringTo, ringTo, ringTo);
    double px0 = 0, py0 = 0, px1 = 0, py1 = 0;
    g.lb().toWindow(around.x0, around.y0, px0, py0);
    g.lb().toWindow(around.x1, around.y1, px1, py1);
    for (int py = std::max(0, int(py0) - 1); py <= std::min(pic.h - 1, int(py1) + 1); ++py)
        for (int px = std::max(0, int(px0) - 1); px <= std::min(pic.w - 1, int(px1) + 1); ++px) {
            double cx = 0, cy = 0, lx = 0, ly = 0;
            g.lb().toContent(px + 0.5, py + 0.5, cx, cy);
            square.contentToLocal(cx, cy, lx, ly);
            const SDL_Color c = pixelAt(pic, px, py);
            const double rgb[3] = {double(c.r), double(c.g), double(c.b)};
            if (std::abs(lx) <= inner && std::abs(ly) <= inner) {
                for (int k = 0; k < 3; ++k) out.face[k] += rgb[k];
                ++out.faceN;
            } else if (std::abs(lx) <= side / 2 && std::abs(ly) >= ringFrom && std::abs(ly) <= ringTo) {
                for (int k = 0; k < 3; ++k) out.ring[k] += rgb[k];
                ++out.ringN;
            }
        }
    return out;
}

class RowsOnControls : public testing::TestWithParam<Shape> {};

// A fox of each colour standing under each colour button, each power stone, the score board and
// a key badge (a picture for the buttons, one for the rest, colour by colour): its row lies clear
// of every control and every slot stands out from what is round it. Then a bear of six slots
// under each stone and the board.
TEST_P(RowsOnControls, EveryRowIsClearOfTheControlsAndEverySlotStandsOut) {
    RowsGame g(GetParam());
    GameScene& s = g.start();
    s.setKeyHints(true);
    const TextMetrics& metrics = g.engine.metrics();
    const auto& l = s.layers();
    std::vector<std::pair<std::string, Area>> controls;
    for (const auto& b : s.buttons()) controlAreas(*b.g, metrics, "button " + std::to_string(b.g->nr), controls);
    controlAreas(*l.keyHints, metrics, "a key badge", controls);
    controlAreas(*l.power, metrics, "a power stone", controls);
    controlAreas(*l.hud, metrics, "the score board", controls);
    controlAreas(*l.pauseB, metrics, "pause", controls);
    controlAreas(*l.soundToggle, metrics, "the sound toggle", controls);

    struct Spot {
        std::string what;
        double x, y;
    };
    // Neighbouring buttons in two pictures, so that the rows moved off them do not meet.
    std::vector<Spot> oddSpots, evenSpots, otherSpots;
    for (const auto& b : s.buttons())
        (b.g->nr % 2 ? oddSpots : evenSpots).push_back({"button " + std::to_string(b.g->nr), b.g->xx, b.g->yy});
    for (PowerUps::Side side : {PowerUps::Left, PowerUps::Right}) {
        auto stone = s.powerUps().stone(side);
        ASSERT_TRUE(stone);
        otherSpots.push_back({side == PowerUps::Left ? "left stone" : "right stone", stone->x, stone->y});
    }
    auto board = g.gs.points->scoreT();
    ASSERT_TRUE(board);
    otherSpots.push_back({"score board", board->x, board->y});
    ASSERT_GT(l.keyHints->numChildren(), 0);
    const Node& badge = *l.keyHints->child(0);  // the red button's
    otherSpots.push_back({"key badge", badge.x, badge.y});

    // Every slot of a row: clear of the controls, standing out from what is round it.
    auto check = [&](const std::vector<ColourSlot>& slots, const SDL_Surface& pic, double frameHalf,
                     const std::string& who, std::vector<Area>& rows) {
        Area row;
        for (size_t i = 0; i < slots.size(); ++i) {
            auto sq = slots[i].square.lock();
            ASSERT_TRUE(sq) << who;
            const Area a = areaOf(*sq, -frameHalf - 2.5, -frameHalf - 2.5, frameHalf + 2.5, frameHalf + 2.5);
            row.add(a.x0, a.y0);
            row.add(a.x1, a.y1);
            const SlotContrast c = contrastOf(g, pic, *sq, frameHalf);
            ASSERT_GT(c.faceN, 0) << who;
            ASSERT_GT(c.ringN, 0) << who;
            EXPECT_GE(c.distance(), kClearly) << who << ", slot " << i + 1 << ": face and surround only "
                                               << c.distance() << " apart";
        }
        for (const auto& [what, area] : controls)
            EXPECT_FALSE(row.meets(area)) << who << ": its row " << str(row) << " lies over " << what << " "
                                          << str(area);
        for (const Area& other : rows) ASSERT_FALSE(row.meets(other)) << who << ": rows overlap, the measure is unfair";
        rows.push_back(row);
    };
    const double foxHalf = 12.5 * (g.shape.world == 1 ? 1 : 1.4);
    for (int nr = 1; nr <= 8; ++nr) {
        const std::string colour = Button::colourName(nr);
        int n = 0;
        for (const auto* spots : {&oddSpots, &evenSpots, &otherSpots}) {
            std::vector<std::shared_ptr<Fox>> foxes;
            for (const Spot& at : *spots) foxes.push_back(g.standingFox(at.x, at.y, {colour}));
            g.engine.advance(100);  // the rows settle
            auto pic = g.picture("rows-on-controls-" + colour + std::to_string(++n));
            ASSERT_TRUE(pic);
            std::vector<Area> rows;
            for (size_t i = 0; i < foxes.size(); ++i) {
                const std::string who = "a " + colour + " fox under " + (*spots)[i].what;
                check(foxes[i]->slots(), *pic, foxHalf, who, rows);
                // Moved off its control, the row points at its fox: the pointer's dot stops just
                // short of the fox's middle.
                auto pointer = foxes[i]->rowPointer();
                ASSERT_TRUE(pointer && pointer->visible && pointer->numChildren() == 2) << who << ": no pointer";
                auto body = foxes[i]->body();
                double dx = 0, dy = 0;
                pointer->child(1)->localToContent(0, 0, dx, dy);
                EXPECT_LT(std::hypot(dx - body->x, dy - body->y), 20) << who << ": the pointer misses its fox";
            }
            for (const auto& f : foxes) f->rem();
            g.gs.foxes.clear();
        }
    }
    int n = 0;
    for (const Spot& at : otherSpots) {
        if (at.what == "key badge") continue;
        ASSERT_TRUE(s.bearArrives(SpawnPoint{at.x, at.y}, 8000, {"white", "black", "blue", "yellow", "cyan", "red"}, 6));
        auto bear = g.gs.bears.front();
        g.engine.advance(100);
        auto pic = g.picture("bear-on-controls" + std::to_string(++n));
        ASSERT_TRUE(pic);
        std::vector<Area> rows;
        check(bear->slots(), *pic, 12.5, "a bear under the " + at.what, rows);
        bear->rem();
        g.gs.bears.clear();
    }
}

INSTANTIATE_TEST_SUITE_P(WorldsAndScreens, RowsOnControls, testing::ValuesIn([] {
                             std::vector<Shape> out;
                             for (int world = 1; world <= 4; ++world)
                                 for (auto [w, h] : {std::pair{960, 640}, {1136, 640}, {800, 800}})
                                     out.push_back({world, w, h});
                             return out;
                         }()),
                         [](const testing::TestParamInfo<Shape>& i) { return nameOf(i.param); });

// --- a window resized in the middle of a game ------------------------------------------------
//
// The scene on show keeps the screen it was laid out for; past it, the window shows only the
// scene's backdrop, carried on without a seam, and dimmed with the scene when the game pauses.

// The scene's screen in window pixels.
SDL_Rect screenRect(const Letterbox& lb) {
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    lb.toWindow(lb.ox, lb.oy, x0, y0);
    lb.toWindow(lb.ox + lb.whW, lb.oy + lb.whH, x1, y1);
    return SDL_Rect{int(std::lround(x0)), int(std::lround(y0)), int(std::lround(x1 - x0)), int(std::lround(y1 - y0))};
}

double brightness(SDL_Color c) { return c.r + c.g + c.b; }

TEST(ResizedGame, PastItsScreenTheWindowShowsOnlyTheBackdropWithoutASeamAndDimmedWithTheGame) {
    struct Case {
        int world, w, h;
        std::vector<std::pair<int, int>> sizes;
    } cases[] = {{1, 960, 640, {{1400, 700}, {800, 800}}}, {3, 1136, 640, {{800, 800}, {1600, 600}}},
                 {4, 960, 640, {{1600, 600}}}};
    for (const Case& c : cases) {
        RowsGame g({c.world, c.w, c.h}, true);
        ASSERT_TRUE(g.platform.window());
        GameScene& s = g.start();
        // Foxes coming in past the screen's left and bottom edges, their rows, a slot's poof.
        auto left = g.standingFox(-20, 300, {"red", "green"});
        g.standingFox(480, 650, {"white"});
        g.engine.advance(100);
        s.pressButton(g.buttonOf("red"));
        g.engine.advance(60);
        for (auto [w, h] : c.sizes) {
            const std::string what = nameOf({c.world, c.w, c.h}) + " resized to " + std::to_string(w) + "x" +
                                     std::to_string(h);
            SCOPED_TRACE(what);
            SDL_SetWindowSize(g.platform.window(), w, h);
            ASSERT_TRUE(g.platform.pumpEvents(g.engine));
            const Letterbox lb = g.platform.screen(g.engine);
            const SDL_Rect in = screenRect(lb);
            ASSERT_TRUE(in.w < w || in.h < h) << "no bands to look at";
            const Image* backdrop = s.layers().background.get();
            ASSERT_TRUE(backdrop);
            const std::string to = "-to-" + std::to_string(w) + "x" + std::to_string(h);
            auto game = g.picture("resized" + to);
            std::vector<const Node*> bare{backdrop};
            for (const auto& n : s.view()->children())
                if (n->type() == NodeType::Rect) bare.push_back(n.get());  // the veils
            auto alone = g.pictureOf("resized-backdrop" + to, bare);
            s.pause();
            auto paused = g.picture("resized-paused" + to);
            s.resume();
            ASSERT_TRUE(game && alone && paused);
            ASSERT_EQ(game->w, w);

            // Past the screen (a pixel of slack for the clip's edge): the backdrop and nothing else.
            auto inBand = [&](int x, int y) {
                return x < in.x - 1 || y < in.y - 1 || x > in.x + in.w || y > in.y + in.h;
            };
            int band = 0, strays = 0;
            double bandLit = 0, bandDim = 0;
            for (int y = 0; y < h; y += 2)
                for (int x = 0; x < w; x += 2) {
                    if (!inBand(x, y)) continue;
                    ++band;
                    const SDL_Color a = pixelAt(*alone, x, y);
                    if (dist(pixelAt(*game, x, y), a) > 3) ++strays;
                    bandLit += brightness(a);
                    bandDim += brightness(pixelAt(*paused, x, y));
                }
            ASSERT_GT(band, 0);
            EXPECT_EQ(strays, 0) << "something but the backdrop is drawn past the screen";

            // No seam: across each edge of the screen that has a band, neighbouring pixels differ
            // no more than neighbouring pixels just inside do (the backdrop goes on as it was,
            // not another picture or a colour).
            double seam = 0, inside = 0, lit = 0, dim = 0;
            int n = 0;
            auto edge = [&](int xi, int yi, int dx, int dy) {  // (xi, yi) inside, (dx, dy) outwards
                const SDL_Color i = pixelAt(*alone, xi, yi);
                seam += dist(i, pixelAt(*alone, xi + dx, yi + dy));
                inside += dist(i, pixelAt(*alone, xi - dx, yi - dy));
                lit += brightness(i);
                dim += brightness(pixelAt(*paused, xi, yi));
                ++n;
            };
            if (in.x > 2)
                for (int y = in.y + 20; y < in.y + in.h - 20; ++y) {
                    edge(in.x, y, -1, 0);
                    edge(in.x + in.w - 1, y, 1, 0);
                }
            if (in.y > 2)
                for (int x = in.x + 20; x < in.x + in.w - 20; ++x) {
                    edge(x, in.y, 0, -1);
                    edge(x, in.y + in.h - 1, 0, 1);
                }
            ASSERT_GT(n, 0);
            EXPECT_LT(seam / n, 2 * inside / n + 6) << "a seam at the screen's edge";
            // Paused, the bands darken as much as the screen's edge does.
            ASSERT_GT(bandLit, 0);
            ASSERT_GT(lit, 0);
            EXPECT_NEAR(bandDim / bandLit, dim / lit, 0.05) << "the bands are not dimmed with the game";
            EXPECT_LT(dim / lit, 0.8) << "the test needs the pause to dim the game";
        }
        (void)left;
    }
}

std::vector<Shape> allShapes() {
    std::vector<Shape> out;
    for (int world = 1; world <= 4; ++world)
        for (auto [w, h] : {std::pair{1136, 640}, {960, 640}, {1024, 768}}) out.push_back({world, w, h});
    return out;
}

INSTANTIATE_TEST_SUITE_P(WorldsAndScreens, RowPictures, testing::ValuesIn(allShapes()),
                         [](const testing::TestParamInfo<Shape>& i) { return nameOf(i.param); });

}  // namespace
}  // namespace qh
