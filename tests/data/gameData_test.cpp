// The shipped game data: every atlas of every world with the frame names and orders the game
// looks up, the sheet sizes, the frames whose places are fixed, and every file the game loads by
// name decoding for real (images, sounds, fonts).

#include <gtest/gtest.h>

#include <SDL.h>
#include <SDL_image.h>
#include <SDL_mixer.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "engine/core/atlas.h"

namespace qh {
namespace {

// Checks the data files under kRoot by parsing the frame tables and decoding the images, sounds
// and fonts with the SDL libraries. The atlas tests load a JSON table through loadAtlas, flatten
// it with namesOf and compare it with expected lists, which secondFamily derives from the Classic
// list for the other worlds. Frame rectangles are then held against the sheet size, taken from the
// table or, for the store, from the decoded picture. Tests that decode files first create an Sdl
// object, whose lifetime brackets the library calls. Nothing is shared between tests except the
// constant lists.
const std::filesystem::path kRoot = QH_SOURCE_DIR;
using Names = std::vector<std::string>;

// The name carries neither folder nor extension: "tmap1_s" reads graph/tmap1_s.json. A file that
// cannot be opened reaches the parser as empty text. A failed parse is recorded with the parser's
// message but does not stop the test, so callers assert on the optional before using it.
std::optional<Atlas> loadAtlas(const std::string& name) {
    std::ifstream in(kRoot / "graph" / (name + ".json"));
    std::stringstream ss;
    ss << in.rdbuf();
    std::string err;
    auto a = Atlas::parse(ss.str(), err);
    EXPECT_TRUE(a) << name << ": " << err;
    return a;
}

// Frames are numbered from 1 and the last number is frameCount() itself, so the loop includes its
// upper bound. The result keeps the table's order, which makes a plain vector comparison check
// both names and positions.
Names namesOf(const Atlas& a) {
    Names n;
    for (int i = 1; i <= a.frameCount(); ++i) n.push_back(a.frameName(i));
    return n;
}

// All four worlds must match this one list exactly, so a frame added, dropped or moved in a tmap1
// table has to change in every world together.
const Names kFirst = {"fox1", "fox2", "fox3", "background", "poof1", "poof2", "poof3", "poof4", "button",
                      "feathers1", "feathers2", "feather", "kurnik", "egg1", "egg2", "egg3", "egg4", "scarf1",
                      "scarf2", "scarf3", "scarf4", "scarf5", "scarf6", "rect", "playB", "pauseB", "muteB",
                      "unmuteB", "logo", "Degg", "Quit the game", "Back to menu", "Connect to Twitter", "Back",
                      "??", "Sound feather", "Credits", "plank"};

// Besides being Classic's own expected order, this is the base from which secondFamily builds the
// other worlds. Moving "resume", "chicken2", "Sub", "Add" or "GameOver2" therefore changes their
// expected lists too.
const Names kSecondClassic = {
    "New game", "High scores", "Options", "Quit game", "Score1", "Score2", "Sound", "Music", "Sub", "Add",
    "GameOver1", "GameOver2", "Connect to game center", "Connect to facebook", "Rank", "clock", "foxhead",
    "skunk1", "skunk2", "skunk3", "toxic", "skull1", "skull2", "skunkh1", "skunkh2", "grass", "skip", "bear1",
    "bear2", "bear3", "goose1", "goose2", "ConfusedBear", "Bearhead1", "Bearhead2", "board", "restart",
    "shadow1", "shadow2", "shadow3", "achievementButton", "resetAchievement", "hiddenAchievement", "checkOff",
    "checkOn", "resume", "stone", "BulletTimeIcon", "heartIcon", "FrenzyIcon", "NukeIcon", "scoreBoard",
    "chicken1", "chicken2", "GooseSquadronIcon", "Connect to twitter", "HenGuardIcon", "cash", "cdd"};

// Copies the front of the list with `last` included, hence the + 1. `last` must be in the list,
// because stepping past end() is undefined.
Names upTo(const Names& n, const std::string& last) {
    return Names(n.begin(), std::find(n.begin(), n.end(), last) + 1);
}

// Builds the expected tmap2 order for a world suffix; an empty suffix is Classic. Classic's list
// up to "chicken2" has 54 names, so "_z" adds 5 to reach 59 and "_c" adds 6 to reach 60. These
// totals agree with the frame counts the atlas test checks separately.
Names secondFamily(const std::string& world) {
    Names n = upTo(kSecondClassic, "chicken2");
    if (world.empty()) return kSecondClassic;
    if (world == "_z") {
        for (const char* s : {"cash", "GooseSquadronIcon", "cdd", "HenGuardIcon", "Connect to twitter"}) n.push_back(s);
    } else if (world == "_c") {
        for (const char* s : {"chicken3", "GooseSquadronIcon", "cdd", "HenGuardIcon", "cash", "Connect to twitter"})
            n.push_back(s);
    } else {  // Steampunk
        // Steampunk departs from Classic earlier, so the prefix is cut again at "resume", giving
        // 46 names. "GameOver3" makes 47 and the 25 names below make 72.
        n = upTo(kSecondClassic, "resume");
        // Only the positions of these two names are exchanged; the rest of the prefix keeps
        // Classic's order.
        std::swap(*std::find(n.begin(), n.end(), "Sub"), *std::find(n.begin(), n.end(), "Add"));
        n.insert(std::find(n.begin(), n.end(), "GameOver2") + 1, "GameOver3");
        for (const char* s : {"stone", "clockIcon", "heartIcon", "aimIcon", "nuclearIcon", "chicken1", "chicken2",
                              "scoreBoard", "C_s1", "C_s2", "C_s3", "C_s4", "C_s5", "C_s6", "C_s7", "C_s8", "balon",
                              "NukeIcon", "FrenzyIcon", "BulletTimeIcon", "HenGuardIcon", "cdd", "cash",
                              "Connect to twitter", "GooseSquadronIcon"})
            n.push_back(s);
    }
    return n;
}

struct Sdl {
    Sdl() {
        // Decoding needs an open mixer, not a sound card.
        SDL_setenv("SDL_AUDIODRIVER", "dummy", 0);
        // The driver variable has to be set before this call, which reads it when it opens the
        // audio subsystem. Its overwrite flag is 0, so a driver already chosen in the environment
        // wins.
        SDL_Init(SDL_INIT_AUDIO);
        IMG_Init(IMG_INIT_PNG);
        TTF_Init();
        // A failure here is only remembered. The sound test asserts on it, while the image tests
        // can run without a mixer.
        audioOk = Mix_OpenAudio(44100, MIX_DEFAULT_FORMAT, 2, 1024) == 0;
        Mix_Init(MIX_INIT_MP3);
    }
    // Shuts down in reverse order, with SDL itself last because the other libraries rest on it.
    // The device is closed only if it was opened.
    ~Sdl() {
        if (audioOk) Mix_CloseAudio();
        Mix_Quit();
        TTF_Quit();
        IMG_Quit();
        SDL_Quit();
    }
    bool audioOk = false;
};

// A width or height of 0 means that side is not checked, so a call with only a path tests that the
// image decodes. The assertion returns from this helper alone; the calling test goes on to its
// next file.
void expectImage(const std::filesystem::path& p, int w = 0, int h = 0) {
    SDL_Surface* s = IMG_Load(p.c_str());
    ASSERT_NE(s, nullptr) << p << ": " << IMG_GetError();
    if (w) {
        EXPECT_EQ(s->w, w) << p;
    }
    if (h) {
        EXPECT_EQ(s->h, h) << p;
    }
    SDL_FreeSurface(s);
}

TEST(GameDataTest, AtlasesOfEveryWorldHaveTheFramesInOrder) {
    Sdl sdl;
    Names third;
    for (int i = 1; i <= 8; ++i) third.push_back("C_s" + std::to_string(i));
    for (const std::string w : {"", "_s", "_z", "_c"}) {
        SCOPED_TRACE("world suffix '" + w + "'");
        auto first = loadAtlas("tmap1" + w);
        auto second = loadAtlas("tmap2" + w);
        ASSERT_TRUE(first && second);
        EXPECT_EQ(namesOf(*first), kFirst);
        EXPECT_EQ(namesOf(*second), secondFamily(w));
        EXPECT_EQ(second->frameCount(), w == "_s" ? 72 : w == "_c" ? 60 : 59);
        for (const auto* a : {&*first, &*second}) {
            EXPECT_EQ(a->sheetWidth(), 1024);
            EXPECT_EQ(a->sheetHeight(), 1024);
        }
        expectImage(kRoot / "graph" / ("tmap1" + w + ".png"), 1024, 1024);
        expectImage(kRoot / "graph" / ("tmap2" + w + ".png"), 1024, 1024);
        // The background must sit at the same place in every world: 383 + 640 = 1023, so it ends
        // within the 1024-pixel sheet.
        const FrameRect& bg = first->frame(*first->getFrameIndex("background"));
        EXPECT_EQ((std::array<int, 4>{bg.x, bg.y, bg.width, bg.height}), (std::array<int, 4>{0, 383, 960, 640}));
        // The four round buttons reach one pixel past the sheet's edge and still load.
        for (const char* b : {"playB", "pauseB", "muteB", "unmuteB"}) {
            // One pixel over a 1024 sheet gives 1025, on the right or the bottom edge; either
            // satisfies the check.
            const FrameRect& r = first->frame(*first->getFrameIndex(b));
            EXPECT_TRUE(r.x + r.width == 1025 || r.y + r.height == 1025) << b;
        }
        EXPECT_FALSE(first->getFrameIndex("chicken3"));
        if (w != "_c") {
            EXPECT_FALSE(second->getFrameIndex("chicken3"));
        }
        if (w != "_s") {
            EXPECT_FALSE(second->getFrameIndex("C_s1"));
        }
        // Steampunk is left out because its C_s1 to C_s8 frames are already in its tmap2 table, as
        // secondFamily lists them. The other worlds keep them in a separate tmap3 sheet.
        if (w != "_s") {  // Classic's are worn only with the option "Colour symbols"
            auto t = loadAtlas("tmap3" + w);
            ASSERT_TRUE(t);
            EXPECT_EQ(namesOf(*t), third);
            EXPECT_EQ(t->sheetWidth(), 464);
            EXPECT_EQ(t->sheetHeight(), 240);
            expectImage(kRoot / "graph" / ("tmap3" + w + ".png"), 464, 240);
        }
    }
}

TEST(GameDataTest, TellingRowsKeepTheirPlacesAndSizes) {
    struct Row {
        const char* atlas;
        const char* frame;
        int x, y, w, h;  // x < 0: place free
    };
    // A row with x = -1 has its y ignored as well, so only the size is pinned. The scoreBoard rows
    // show why sizes are given per world: 358 by 66 in Classic, 78 by 366 in Steampunk.
    const Row rows[] = {
        {"tmap1", "fox1", 10, 0, 156, 54},      {"tmap1", "kurnik", 333, 6, 95, 116},
        {"tmap1", "rect", 977, 675, 25, 25},    {"tmap2", "bear1", 447, 781, 185, 233},
        {"tmap2_s", "bear1", -1, 0, 307, 154},  {"tmap2_s", "scoreBoard", -1, 0, 78, 366},
        {"tmap2", "scoreBoard", -1, 0, 358, 66}, {"tmap1_s", "fox1", -1, 0, 160, 55},
        {"tmap1_s", "fox3", -1, 0, 160, 55},     {"tmap3_c", "C_s1", 3, 13, 90, 87},
        {"tmap-store", "bigBoard", 2, 0, 443, 274},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(std::string(r.atlas) + " " + r.frame);
        auto a = loadAtlas(r.atlas);
        ASSERT_TRUE(a);
        auto n = a->getFrameIndex(r.frame);
        ASSERT_TRUE(n);
        const FrameRect& f = a->frame(*n);
        if (r.x >= 0) {
            EXPECT_EQ(f.x, r.x);
            EXPECT_EQ(f.y, r.y);
        }
        EXPECT_EQ(f.width, r.w);
        EXPECT_EQ(f.height, r.h);
    }
    // Classic's stone reaches past the edge like the round buttons.
    auto second = loadAtlas("tmap2");
    const FrameRect& stone = second->frame(*second->getFrameIndex("stone"));
    EXPECT_TRUE(stone.x + stone.width == 1025 || stone.y + stone.height == 1025);
}

TEST(GameDataTest, StoreAtlasHasEveryNamedFrame) {
    Sdl sdl;
    auto store = loadAtlas("tmap-store");
    ASSERT_TRUE(store);
    EXPECT_EQ(store->frameCount(), 50);
    EXPECT_EQ(store->sheetWidth(), 0) << "the store atlas gives no sheet size";
    for (const char* n : {"bigBoard", "circleBoard", "mediumBoard", "longBoard", "smallBoard", "youHave", "cash",
                          "cdd", "cart", "gooseSquadronIcon", "bulletTimeIcon", "leftHand", "seed", "frenzyIcon",
                          "henGuardIcon", "nukeIcon", "unlock", "levelUp", "blackSeed", "brownSeed", "yellowSeed",
                          "backBtn", "nextBtn", "rightHand", "bigLongBoard", "brownBoard", "getMoreBoard",
                          "titleBoard", "objectBoard", "priceBoard", "coins", "arrow", "promo", "unlocker", "locker",
                          "level", "leftSlotText", "rightSlotText", "foxhead", "okbutton", "nothanks", "cancel",
                          "play"})
        EXPECT_TRUE(store->getFrameIndex(n)) << n;
    // With no sheet size in the table, the picture supplies the bounds. Its name has an underscore
    // where the table's has a hyphen. The + 1 below allows the same one-pixel overhang as in the
    // world atlases.
    SDL_Surface* s = IMG_Load((kRoot / "graph/tmap_store.png").c_str());
    ASSERT_NE(s, nullptr);
    for (int i = 1; i <= store->frameCount(); ++i) {
        const FrameRect& r = store->frame(i);
        EXPECT_LE(r.x + r.width, s->w + 1) << store->frameName(i);
        EXPECT_LE(r.y + r.height, s->h + 1) << store->frameName(i);
    }
    SDL_FreeSurface(s);
}

TEST(GameDataTest, EveryFileTheGameLoadsByNameDecodes) {
    Sdl sdl;
    for (const char* p : {"graph/terenmaska.png", "graph/cl.png", "graph/st.png", "graph/zi.png", "graph/cm.png",
                          "Icon-72@2x.png"})
        expectImage(kRoot / p);
    const Names achievements = {
        "Socializer.png", "Flawless.png", "Quick fingers.png", "Hunter.png", "Eager to shoot.png",
        "Military chicken.png", "Panzerfaust.png", "Fat Boy.png", "Ranzeby Clucky.png", "Pest control.png",
        "Windowshoper.png", "ColorBlind.png", "ColorBlinder.png", "ColorBlinderer.png", "LowScorer.png",
        "MediumScorer.png", "HighScorer.png", "PointGrinder.png", "MassGenocide.png", "DestroyerOfWorlds.png",
        "DtpDesigner.png", "Printer.png", "DieHard.png", "Camper.png", "Grylls.png", "Daddy.png", "Stinker.png",
        "SuperStinker.png", "MegaSuperStinker.png", "UltraMegaSuperStinker.png", "QuickShooter.png",
        "sixsWonder.png", "TwoMinutesTheCharm.png", "ImHereToStay.png", "ImTotallyTakingAdumpRightNow.png"};
    ASSERT_EQ(achievements.size(), 35u);
    for (const auto& a : achievements) expectImage(kRoot / "achievements" / a);

    const Names sounds = {"D4.mp3", "E4.mp3", "F4.mp3", "G4.mp3", "A4.mp3", "B4.mp3", "C5.mp3", "D5.mp3",
                          "gesi.mp3", "gesiSteampunk.mp3", "kruki.mp3", "gesiZombie.mp3", "frenzy Classic.mp3",
                          "frenzy Steampunk2.mp3", "frenzy Zima.mp3", "frenzy.mp3", "stopTime.mp3",
                          "steampunk_czas.mp3", "kurnik.mp3", "henDefZombie.mp3", "nuke.mp3", "atom.mp3"};
    const Names music = {"#ambient#.mp3", "#130bpm#technosmall.mp3", "Steampunk.mp3", "Zima.mp3", "Cmentarz.mp3"};
    // Stops here when no mixer is open, since loading a chunk converts it to the open device's
    // format and would otherwise fail for every file.
    ASSERT_TRUE(sdl.audioOk) << Mix_GetError();
    for (const auto& s : sounds) {
        Mix_Chunk* c = Mix_LoadWAV((kRoot / "soundsWithBooost" / s).c_str());
        EXPECT_NE(c, nullptr) << s << ": " << Mix_GetError();
        if (c) {
            // alen counts decoded bytes. At the requested 16-bit stereo, 1000 bytes are 250 sample
            // frames, under 6 ms at 44100 Hz, so this only rules out files that decode to almost
            // nothing.
            EXPECT_GT(c->alen, 1000u) << s;
            Mix_FreeChunk(c);
        }
    }
    for (const auto& m : music) {
        Mix_Music* mu = Mix_LoadMUS((kRoot / "soundsWithBooost" / m).c_str());
        ASSERT_NE(mu, nullptr) << m << ": " << Mix_GetError();
        // The duration is in seconds and is negative when it cannot be determined, which also
        // fails this check.
        EXPECT_GE(Mix_MusicDuration(mu), 30.0) << m << " loops for at least half a minute";
        Mix_FreeMusic(mu);
    }
    size_t fonts = 0;
    for (const auto& e : std::filesystem::directory_iterator(kRoot / "fonts")) {
        // Other files in the folder are skipped and not counted.
        if (e.path().extension() != ".ttf" && e.path().extension() != ".otf") continue;
        TTF_Font* f = TTF_OpenFont(e.path().c_str(), 24);
        EXPECT_NE(f, nullptr) << e.path();
        if (f) TTF_CloseFont(f);
        // Counts font files found, including any that failed to open; those have already been
        // reported above.
        ++fonts;
    }
    EXPECT_GE(fonts, 4u) << "display, body regular and italic, system bold";
}

}  // namespace
}  // namespace qh
