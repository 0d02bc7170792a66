#include "state/gameState.h"

#include <filesystem>

#include "state/replayHooks.h"
#include "state/save.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/core/sheets.h"

namespace qh {

namespace {
// In the three later worlds the tints are near-white or near-black and differ by a unit or
// four: the fill barely shows, the symbols show the colour, and the triple still tells the
// colours apart when a button is matched against a slot.
const std::map<std::string, Tint> kTints[4] = {
    {{"red", {255, 0, 0}}, {"green", {0, 255, 0}}, {"blue", {0, 0, 255}}, {"white", {255, 255, 255}},
     {"cyan", {0, 255, 255}}, {"magenta", {255, 0, 255}}, {"yellow", {255, 255, 0}}, {"black", {0, 0, 0}}},
    {{"red", {255, 252, 255}}, {"green", {255, 253, 255}}, {"blue", {255, 254, 255}}, {"white", {255, 255, 255}},
     {"cyan", {255, 255, 251}}, {"magenta", {255, 255, 252}}, {"yellow", {255, 255, 253}}, {"black", {255, 255, 254}}},
    {{"red", {254, 255, 255}}, {"green", {255, 254, 255}}, {"blue", {255, 255, 254}}, {"white", {255, 255, 255}},
     {"cyan", {255, 254, 254}}, {"magenta", {254, 255, 254}}, {"yellow", {254, 254, 255}}, {"black", {254, 254, 254}}},
    {{"red", {1, 0, 0}}, {"green", {0, 1, 0}}, {"blue", {0, 0, 1}}, {"white", {1, 1, 1}},
     {"cyan", {0, 1, 1}}, {"magenta", {1, 0, 1}}, {"yellow", {1, 1, 0}}, {"black", {0, 0, 0}}},
};

const WorldStyle kWorlds[4] = {
    {"tmap1", "tmap2", "tmap3", "#130bpm#technosmall.mp3", {0, 0, 0},
     {"stopTime.mp3", "gesi.mp3", "kurnik.mp3", "frenzy Classic.mp3", "nuke.mp3"}},
    {"tmap1_s", "tmap2_s", nullptr, "Steampunk.mp3", {0, 0, 0},
     {"steampunk_czas.mp3", "gesiSteampunk.mp3", "kurnik.mp3", "frenzy Steampunk2.mp3", "atom.mp3"}},
    {"tmap1_z", "tmap2_z", "tmap3_z", "Zima.mp3", {0, 0, 0},
     {"stopTime.mp3", "kruki.mp3", "kurnik.mp3", "frenzy Zima.mp3", "atom.mp3"}},
    {"tmap1_c", "tmap2_c", "tmap3_c", "Cmentarz.mp3", {255, 255, 255},
     {"stopTime.mp3", "gesiZombie.mp3", "henDefZombie.mp3", "frenzy.mp3", "nuke.mp3"}},
};

int worldIndex(int gamestyle) { return gamestyle >= 1 && gamestyle <= 4 ? gamestyle - 1 : 0; }
}  // namespace

const std::map<std::string, Tint>& worldTints(int gamestyle) { return kTints[worldIndex(gamestyle)]; }
const WorldStyle& worldStyle(int gamestyle) { return kWorlds[worldIndex(gamestyle)]; }

std::string GameState::resource(const std::string& relative) const {
    return (std::filesystem::path(svc.engine.system().resourceDir()) / relative).string();
}

void GameState::restart() { static_cast<GameRound&>(*this) = GameRound{}; }

GameState::GameState(GameServices services) : svc(services) {
    keyMapId = svc.engine.setKeyMap([this](KeyEvent& e) { e.action = bindings.actionOf(e.keyName); });
}

GameState::~GameState() { svc.engine.clearKeyMap(keyMapId); }

bool GameState::changeGameStyle() {
    const int world = gamestyle.value_or(1);
    const WorldStyle& style = worldStyle(world);
    Audio& audio = svc.engine.audio();
    // The pictures decode on their own threads while the sounds below load.
    std::vector<std::string> pictures{"graph/" + std::string(style.sheet1) + ".png",
                                      "graph/" + std::string(style.sheet2) + ".png", "graph/tmap_store.png"};
    if (style.sheet3) pictures.push_back("graph/" + std::string(style.sheet3) + ".png");
    svc.sheets.prefetch(pictures);

    // The previous world's sounds are let go: only one world is ever played at a time.
    const SoundId oldMusic = backgroundMusic2;
    std::vector<SoundId> oldSounds;
    for (const char* key : kPowerSoundKeys)
        if (auto it = soundStash.find(key); it != soundStash.end() && it->second) oldSounds.push_back(it->second);

    backgroundMusic2 = audio.loadStream(resource(std::string(kSoundDir) + style.music));
    for (size_t i = 0; i < kPowerSoundKeys.size(); ++i)
        soundStash[kPowerSoundKeys[i]] = audio.loadSound(resource(std::string(kSoundDir) + style.powerSounds[i]));
    if (oldMusic && oldMusic != backgroundMusic2) audio.dispose(oldMusic);
    for (SoundId id : oldSounds) audio.dispose(id);
    colors = worldTints(world);
    fontColor = style.fontColor;

    auto load = [&](const std::string& name) {
        return svc.sheets.loadSheet("graph/" + name + ".png", "graph/" + name + ".json");
    };
    bool ok = true;
    SheetPtr first = load(style.sheet1), second = load(style.sheet2);
    SheetPtr store = svc.sheets.loadSheet("graph/tmap_store.png", "graph/tmap-store.json");
    ok = first && second && store;
    // A world that fails to load keeps the sheets of the one before, so the game still draws.
    if (first) sheet = sI = first;
    if (second) sheet1 = sI1 = second;
    if (store) shopSheet = sI3 = store;
    if (style.sheet3) {
        // Steampunk has no third sheet and never reads it: the last one stays.
        if (SheetPtr third = load(style.sheet3)) {
            sheet2 = sI2 = third;
        } else if (world == 1) {
            // Classic's symbols are only worn with the option "Colour symbols": without them
            // Classic still plays, and it must never borrow another world's symbols instead.
            sheet2 = sI2 = nullptr;
            log("Classic's colour symbols could not be loaded; Classic shows colours only");
        } else {
            ok = false;
        }
    }
    if (!ok) log("world " + std::to_string(world) + ": some of its sheets could not be loaded");

    const std::string platform = svc.engine.system().platformName();
    if (platform == "Android") {
        font = "LavanderiaSturdy";
        font2 = "Cambria";
        device = "Android";
    } else if (platform == "iPhone OS") {
        font = "Lavanderia-Sturdy";
        font2 = "Cambria";
        device = "IOS";
    } else {
        font = "Lavanderia-Sturdy";
        font2 = "Cambria Italic";
        device = "IOS";
    }
    return ok;
}

void GameState::mute() {
    if (muted) return;
    Audio& audio = svc.engine.audio();
    for (int ch = 1; ch <= Audio::kChannels; ++ch) audio.setVolume(ch, 0);  // the music runs on, silent
    muted = true;
    if (svc.engine.scenes.current() == "menu") backgroundMusicChannel.reset();
}

void GameState::unmute() {
    if (!muted) return;
    Audio& audio = svc.engine.audio();
    PlayOptions forever;
    forever.channel = 1;
    forever.loops = -1;
    if (svc.engine.scenes.current() == "menu") {
        if (!backgroundMusicChannel)
            audio.play(backgroundMusic, forever);
        else
            audio.resume(1);
    } else if (!backgroundMusicChannel) {
        backgroundMusicChannel = 1;
        audio.play(backgroundMusic2, forever);
    } else {
        audio.resume(1);
        // Music that was stopped rather than paused leaves the channel idle: start it again.
        if (!audio.isChannelPlaying(1)) audio.play(backgroundMusic2, forever);
    }
    audio.setVolume(1, musicVolume);
    for (int ch = 2; ch <= Audio::kChannels; ++ch) audio.setVolume(ch, soundVolume);
    muted = false;
}

bool GameState::IsUnlocked(int n) const {
    if (n == 1) return true;
    if (n < 2 || n > 4) return false;
    return worlds.size() >= static_cast<size_t>(n) && worlds[static_cast<size_t>(n - 1)] == '1';
}

void GameState::unlockWorld(int n) {
    std::string next;
    for (int i = 1; i <= 4; ++i) next += (IsUnlocked(i) || i == n) ? '1' : '0';
    worlds = next;
    store([&](nlohmann::json& rec) { rec["worlds"] = next; });
}

std::optional<std::string> GameState::getColors(int i) const {
    if (i < 1 || i > 8) return std::nullopt;
    return kColorNames[static_cast<size_t>(i - 1)];
}

nlohmann::json GameState::settingsRecord() const { return toJson(static_cast<const Settings&>(*this)); }

bool GameState::guideDue() const { return !tutorial && !noGuide && !(replays && replays->watching()); }

bool GameState::store(const std::function<void(nlohmann::json&)>& change) {
    return writeBack(svc.save, settingsRecord(), change);
}

}  // namespace qh
