#include "app/app.h"

#include <filesystem>
#include <string>
#include <vector>

#include "ads/adStack.h"
#include "state/replays.h"
#include "state/save.h"
#include "app/sceneFlow.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/core/sheets.h"
#include "game/scene.h"
#include "menus/optmenu.h"
#include "progress/gameOver.h"
#include "services/analytics/analytics.h"
#include "services/config/config.h"
#include "services/gamenet/gameNetwork.h"
#include "social/sharing.h"
#include "services/gamenet/gameNetworkSignIn.h"

namespace qh {

App::App(AppServices services)
    : gs(GameServices{services.engine, services.sheets, services.save, &services.gamenet}),
      svc_(services),
      replays_(std::make_unique<Replays>(gs)) {}

App::~App() {
    if (backKey_) svc_.engine.input.removeKeyListener(backKey_);
    keyFocus_.reset();
    if (suspend_) svc_.engine.suspended.remove(suspend_);
    // The scenes hold references to this state: they go before it does.
    svc_.engine.scenes.removeAll();
    replays_.reset();
}

void App::loadSettings() {
    std::optional<Settings> loaded;
    std::vector<std::string> repaired;
    std::optional<nlohmann::json> record = svc_.save.loadTable(settingsFile);
    if (record) loaded = settingsFromJson(*record, &repaired);
    if (loaded) {
        static_cast<Settings&>(gs) = *loaded;
        gs.isFirst = false;
        if (!repaired.empty() || svc_.save.wasTrimmed(settingsFile)) {
            // Some fields took their defaults: the file as it was goes aside (a value the game
            // could not use may still mean something to the player), and every writer from now
            // on builds on a record that reads cleanly.
            svc_.save.keepAside(settingsFile);
            svc_.save.saveTable(repairedRecord(*record, *loaded), settingsFile);
        }
        return;
    }
    // Nothing usable: this counts as a first start. A file that is there but does not read is
    // kept aside first, so whatever the player had can still be recovered by hand.
    if (std::filesystem::exists(svc_.save.documentsDir() / settingsFile)) svc_.save.keepAside(settingsFile);
    const Settings defaults = defaultSettings();
    svc_.save.saveTable(toJson(defaults), settingsFile);
    static_cast<Settings&>(gs) = defaults;
    gs.isFirst = true;
}

void App::startMenuMusic() {
    PlayOptions forever;
    forever.channel = 1;
    forever.loops = -1;
    svc_.engine.audio().play(gs.backgroundMusic, forever);
    gs.backgroundMusicChannel = 1;
}

void App::start() {
    Engine& engine = svc_.engine;
    System& sys = engine.system();

    // 1-2. Analytics, and one event naming the platform and the device's language and country.
    // A replay watched from the command line sends nothing anywhere (here and at step 14).
    const bool replaying = svc_.save.replaying();
    if (!replaying) {
        svc_.analytics.init(svc_.config.analyticsKey());
        svc_.analytics.logEvent(sys.platformName() + " " + sys.language() + sys.country());
    }

    // 3-5. The settings, or the defaults on a first start.
    loadSettings();
    if (!gs.gamestyle) gs.gamestyle = 1;

    // 6-10. Sounds, screen, world, terrain mask, per-game values.
    gs.soundStash.clear();
    gs.wh = {engine.letterbox().whW, engine.letterbox().whH};
    svc_.sheets.prefetch({"graph/terenmaska.png"});
    gs.changeGameStyle();
    gs.emask = svc_.sheets.loadImage("graph/terenmaska.png");
    gs.achievStash.clear();
    gs.facebook = nlohmann::json::object();
    gs.restart();

    // 11-12. The notes, the menu music, and the point every enemy heads for.
    Audio& audio = engine.audio();
    for (size_t i = 0; i < kNoteFiles.size(); ++i)
        gs.soundStash[std::to_string(i + 1)] = audio.loadSound(gs.resource(std::string(kSoundDir) + kNoteFiles[i]));
    gs.backgroundMusic = audio.loadStream(gs.resource(std::string(kSoundDir) + kMenuMusic));
    gs.sX = 480;
    gs.sY = 320;

    // 13. The hardware back key, for the whole run.
    registerScenes(gs, &svc_.config);
    // Three scenes need what only this run has; the registry's own stand for them in tests and
    // replays, and are replaced here on purpose.
    // The options screen signs in again through this run's sign-in, made a step further down.
    engine.scenes.replaceScene(scenes::optmenu, [this] {
        OptionsHooks hooks;
        hooks.signInAgain = [this] {
            signInAsked_ = true;
            if (signIn_) signIn_->initAgain();
        };
        return makeOptionsScene(gs, hooks);
    });
    // Game over ends with an ad from our ad service (when no rating prompt is due).
    ads_ = std::make_unique<ads::AdStack>(engine, svc_.sheets, svc_.config);
    engine.scenes.replaceScene(scenes::gameOver, [this] {
        ads::Clouds& clouds = ads_->clouds();
        return makeGameOverScene(gs, svc_.config,
                                 GameOverAds{[&clouds](int game) { clouds.initCloud(game); }, [&clouds] { clouds.getAd(); }});
    });
    // The free-grains screen's cards post through this run's Facebook and Twitter clients.
    // (Not for a replay from the command line: it opens no token store.)
    if (!replaying) sharing_ = std::make_unique<Sharing>(engine, gs, svc_.config);
    engine.scenes.replaceScene(scenes::sliderScene,
                                [this] { return sharing_ ? makeSliderScene(gs, sharing_->hooks()) : makeSliderScene(gs); });
    // The keyboard's focus listens below everything else; in a running game every key is a
    // colour or a slot, so it stands aside until the pause menu is up.
    keyFocus_ = std::make_unique<KeyFocus>(engine);
    keyFocus_->active = [this] {
        Engine& e = svc_.engine;
        return !(e.scenes.current() == scenes::scene && !gs.paused && !gs.koniec);
    };
    backKey_ = engine.input.addKeyListener([this](const KeyEvent& e) { return onBackKey(gs, e); });
    // A player who turns away from a game finds it paused on return, its menu open.
    suspend_ = engine.suspended.add([this] {
        Engine& e = svc_.engine;
        if (e.scenes.current() != scenes::scene) return;
        if (auto* game = dynamic_cast<GameScene*>(e.scenes.scene(scenes::scene))) game->pause();
    });

    // 14. The game network.
    signIn_ = std::make_unique<GameNetworkSignIn>(svc_.gamenet, [this](int status) {
        gs.loggedInStatus = status;
        // Only a sign-in the player asked for speaks up: the one at start-up fails quietly.
        if (status == GameNetworkSignIn::kLoginFailed && signInAsked_)
            svc_.engine.alerts.show("Game Center", kSignInFailed, {"OK"}, [](int) {});
        if (status == GameNetworkSignIn::kLoginFailed || status == GameNetworkSignIn::kSignedIn) signInAsked_ = false;
    });
    if (!replaying) signIn_->start();

    // 15-16. The sound question on a first start, otherwise straight to the menu.
    // A replay started from the command line asks nothing: it writes no setting either.
    if (gs.isFirst && !replaying) {
        engine.alerts.show("Quillhaven", "Play sounds?", {"Yes", "No"}, [this](int button) {
            startMenuMusic();
            if (button == 2) gs.muted = true;
            svc_.engine.scenes.gotoScene(scenes::menu);
        });
        return;
    }
    if (!gs.muted) {
        startMenuMusic();
        audio.setVolume(1, gs.musicVolume);
    }
    engine.scenes.gotoScene(scenes::menu);
}

}  // namespace qh
