/*
 * Runs SdlAudio against SDL_mixer on the dummy driver and compares what the Audio interface
 * reports with what the Mix_ functions show. The fixture writes small sound files for each test,
 * and Completions records the end-of-play callbacks, which arrive only from update(). Engine
 * channels count from 1 and mixer channels from 0, so engine channel 2 is mixer channel 1
 * throughout. Channel 0 means "first free" to play(), but all channels to stop(), rewind() and the
 * volume setters. A stream on channel 1 goes through the mixer's separate music player, which is
 * why many tests repeat their steps for several routes.
 */
#include "engine/sdl/sdlAudio.h"

#include <SDL.h>
#include <SDL_mixer.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <numbers>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/log.h"
#include "tests/support/tempDir.h"

namespace qh {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using ::testing::Pair;

// 0.29 s of a 440 Hz tone, 8 kHz mono, made for these tests with an MP3 encoder: small enough to
// live here, so the MP3 decoder is exercised without any game asset.
const unsigned char kToneMp3[] = {
    0xff, 0xe3, 0x18, 0xc4, 0x00, 0x0b, 0xa0, 0x03, 0x02, 0x59, 0x41, 0x00, 0x02, 0x92, 0x30, 0x25,
    0xff, 0xfe, 0x00, 0x07, 0xc1, 0xf0, 0x7c, 0x1f, 0x02, 0x02, 0x00, 0x80, 0x20, 0x72, 0x5c, 0xff,
    0x2e, 0x0f, 0xcc, 0x88, 0x01, 0x07, 0x64, 0xf8, 0x80, 0x10, 0x94, 0xe5, 0x03, 0xfc, 0x1c, 0x76,
    0x50, 0x1f, 0xd6, 0x0e, 0x1c, 0xd0, 0x0f, 0xf0, 0x23, 0xb9, 0xfe, 0x85, 0x03, 0x08, 0x30, 0x00,
    0x03, 0x22, 0xf1, 0x34, 0x63, 0xfe, 0x5d, 0x20, 0xff, 0xe3, 0x18, 0xc4, 0x0c, 0x0f, 0xb8, 0xfa,
    0xc4, 0x51, 0x94, 0x28, 0x00, 0x24, 0xd1, 0x02, 0xff, 0x10, 0x98, 0x72, 0x40, 0xd6, 0x02, 0x06,
    0xe7, 0x4d, 0x00, 0x0a, 0xd0, 0xd0, 0x94, 0xc0, 0xd2, 0x1d, 0x1d, 0xe0, 0x28, 0x02, 0x00, 0x89,
    0x07, 0x83, 0xdf, 0xfe, 0x11, 0x00, 0x40, 0x11, 0x20, 0xf0, 0x78, 0xa1, 0xdf, 0xf0, 0x90, 0x34,
    0x25, 0x09, 0x03, 0x5f, 0xf8, 0x94, 0xe8, 0x34, 0x24, 0x92, 0x3f, 0xd1, 0x26, 0xcd, 0xc8, 0x3f,
    0xff, 0xe3, 0x18, 0xc4, 0x08, 0x0f, 0x01, 0x2e, 0xb0, 0x29, 0x95, 0x38, 0x00, 0xf9, 0x91, 0x50,
    0xa0, 0x39, 0x91, 0x78, 0x06, 0x41, 0x3c, 0x0a, 0x52, 0x29, 0xa0, 0x61, 0x04, 0x68, 0xe7, 0x95,
    0x03, 0x2c, 0x00, 0x22, 0x28, 0x6e, 0x7f, 0xf8, 0xd8, 0x02, 0x0b, 0x00, 0x61, 0x52, 0x7f, 0xff,
    0xe3, 0xe4, 0xe4, 0xd0, 0x10, 0x77, 0xfe, 0x11, 0x03, 0xbc, 0x73, 0xbf, 0xf9, 0x4d, 0x3f, 0xff,
    0xe8, 0x19, 0x52, 0x28, 0x2e, 0x62, 0x3b, 0xfc, 0xff, 0xe3, 0x18, 0xc4, 0x07, 0x0e, 0xd9, 0x42,
    0xb0, 0x01, 0x92, 0x68, 0x00, 0x50, 0x42, 0xfc, 0x42, 0x61, 0x9f, 0xaf, 0xf0, 0xc5, 0x20, 0x40,
    0xc0, 0xf3, 0x40, 0xd0, 0xfa, 0xfc, 0x15, 0xa1, 0x74, 0x4a, 0x44, 0xf4, 0x72, 0x8f, 0xcb, 0xff,
    0xe5, 0xd3, 0x23, 0xe6, 0x46, 0xc6, 0x29, 0x18, 0xff, 0xff, 0xb1, 0x88, 0x08, 0xb0, 0x18, 0x0b,
    0xff, 0x95, 0x2a, 0x02, 0x2c, 0xa2, 0xbf, 0xfe, 0x55, 0x75, 0x4c, 0x41, 0x4d, 0x45, 0x33, 0x2e,
    0xff, 0xe3, 0x18, 0xc4, 0x06, 0x00, 0x00, 0x03, 0x48, 0x01, 0xc0, 0x00, 0x00, 0x31, 0x30, 0x30,
    0x55, 0x55, 0x55, 0x55, 0x55, 0x55, 0x55, 0x55, 0x55, 0x55, 0x55, 0x55, 0x55, 0x55, 0x55, 0x55,
    0x55, 0x55, 0x55, 0x55, 0x55, 0x55, 0x55, 0x55, 0x55, 0x55, 0x55, 0x55, 0x55, 0x55, 0x55, 0x55,
    0x55, 0x55, 0x55, 0x55, 0x55, 0x55, 0x55, 0x55, 0x55, 0x55, 0x55, 0x55, 0x55, 0x55, 0x55, 0x55,
    0x55, 0x55, 0x55, 0x55, 0x55, 0x55, 0x55, 0x55,
};

// Replaces an existing file and writes exactly the given bytes; binary mode keeps them unchanged,
// and the stream is flushed and closed when it goes out of scope.
void writeBytes(const fs::path& path, const void* data, std::size_t size) {
    std::ofstream out(path, std::ios::binary);
    out.write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
}

// A mono 16-bit PCM WAV of a sine tone.
std::vector<unsigned char> sineWav(int milliseconds, int rate = 22050) {
    // The default rate and 20 ms give 22050 * 20 / 1000 = 441 samples, or 882 data bytes. The
    // product is computed in int, so at this rate the length must stay below about 97 seconds.
    const std::uint32_t samples = static_cast<std::uint32_t>(rate * milliseconds / 1000);
    const std::uint32_t dataBytes = samples * 2;
    std::vector<unsigned char> out;
    // WAV numbers are little-endian whatever the host is, so the bytes are pushed lowest first:
    // 918 (0x396) becomes 96 03 00 00.
    auto u32 = [&](std::uint32_t v) {
        for (int i = 0; i < 4; ++i) out.push_back(static_cast<unsigned char>(v >> (8 * i)));
    };
    auto u16 = [&](std::uint16_t v) {
        out.push_back(static_cast<unsigned char>(v));
        out.push_back(static_cast<unsigned char>(v >> 8));
    };
    // Copies four characters and no terminator, so a tag must have at least four; "fmt " needs its
    // trailing space.
    auto tag = [&](const char* t) { out.insert(out.end(), t, t + 4); };
    tag("RIFF");
    // The RIFF size leaves out the tag and the size field itself. With 882 data bytes the file has
    // 44 + 882 = 926 bytes and this field holds 918.
    u32(36 + dataBytes);
    tag("WAVE");
    tag("fmt ");
    // Length of the format block that follows: 2 + 2 + 4 + 4 + 2 + 2 bytes.
    u32(16);
    u16(1);  // PCM
    u16(1);  // mono
    u32(static_cast<std::uint32_t>(rate));
    // Bytes per second, then bytes per sample frame: one channel of two bytes, so 44100 and 2 at
    // the default rate.
    u32(static_cast<std::uint32_t>(rate * 2));
    u16(2);
    u16(16);
    tag("data");
    u32(dataBytes);
    for (std::uint32_t i = 0; i < samples; ++i) {
        const double s = std::sin(2.0 * std::numbers::pi * 440.0 * i / rate);
        // The step through int16_t matters: converting a negative double straight to an unsigned
        // type is undefined, while int16_t to uint16_t keeps the two's complement bits. The peak
        // of 12000 stays well within the 16-bit range.
        u16(static_cast<std::uint16_t>(static_cast<std::int16_t>(s * 12000)));
    }
    return out;
}

// Sets an environment variable for one scope and puts the old value back.
class EnvOverride {
public:
    EnvOverride(const char* name, const char* value) : name_(name) {
        // The old value is copied before setenv(), which may invalidate the pointer getenv()
        // returned.
        if (const char* old = std::getenv(name)) old_ = old;
        setenv(name, value, 1);
    }
    ~EnvOverride() {
        // An empty option means the variable was not set before, which is different from set but
        // empty; such a variable is removed again.
        if (old_)
            setenv(name_, old_->c_str(), 1);
        else
            unsetenv(name_);
    }
    // A copy would restore the variable a second time, possibly after someone else had changed it.
    EnvOverride(const EnvOverride&) = delete;
    EnvOverride& operator=(const EnvOverride&) = delete;

private:
    // Only the pointer is kept, so the name must outlive this object; a string literal does.
    const char* name_;
    std::optional<std::string> old_;
};

// Records each completion as (channel, ran to its end), in order of arrival. The sink holds a
// pointer to this object, so the object must stay alive and in place for as long as a callback may
// still run.
struct Completions {
    std::vector<std::pair<int, bool>> seen;
    std::function<void(int, bool)> sink() {
        return [this](int ch, bool completed) { seen.emplace_back(ch, completed); };
    }
};

class SdlAudioTest : public ::testing::Test {
protected:
    // Runs once, before the suite's first test opens a device. The final 0 keeps a driver already
    // chosen in the environment.
    static void SetUpTestSuite() { setenv("SDL_AUDIODRIVER", "dummy", 0); }

    void SetUp() override {
        const auto tone = sineWav(20);
        writeBytes(wav(), tone.data(), tone.size());
        writeBytes(mp3(), kToneMp3, sizeof kToneMp3);
        const std::string junk = "this is a text file, not a sound\n";
        writeBytes(dir / "junk.mp3", junk.data(), junk.size());
        // 30 bytes are the 12 of the RIFF header, the 8 that open the format block and 10 of its
        // 16, so the file ends inside the byte rate.
        writeBytes(dir / "cut.wav", tone.data(), 30);  // a WAV header that stops half-way
    }
    std::string wav() const { return (dir / "tone.wav").string(); }
    std::string mp3() const { return (dir / "tone.mp3").string(); }
    std::string path(const char* name) const { return (dir / name).string(); }

    // The dummy driver consumes audio in real time, so a sound that should end needs the clock to
    // move; this waits for that and nothing else, and gives up only after half a minute.
    static bool pumpUntil(Audio& audio, const std::function<bool()>& done) {
        for (int i = 0; i < 15000; ++i) {
            // Must come before the check, because update() is what delivers completions to the
            // callbacks that done() looks at.
            audio.update();
            if (done()) return true;
            SDL_Delay(2);
        }
        return false;
    }

    // Declared before dir, which is initialised from its path; members are initialised in
    // declaration order.
    test::TempDir tmp{"sdl-audio"};
    fs::path dir = tmp.path;
    Completions done;
};

TEST_F(SdlAudioTest, OpensTheDummyDeviceWithThirtyTwoChannels) {
    SdlAudio audio;
    ASSERT_TRUE(audio.hasDevice());
    // Passing -1 only asks for the number of channels and changes nothing.
    EXPECT_EQ(Mix_AllocateChannels(-1), 32);
    int frequency = 0, channels = 0;
    Uint16 format = 0;
    ASSERT_NE(Mix_QuerySpec(&frequency, &format, &channels), 0);
    EXPECT_EQ(frequency, 44100);
    EXPECT_EQ(channels, 2);
}

TEST_F(SdlAudioTest, LoadsWavAndMp3WholeAndStreamed) {
    SdlAudio audio;
    ASSERT_TRUE(audio.hasDevice());
    // Starts after the device is open, so only lines from loading are captured.
    LogCapture said;
    const std::vector<SoundId> ids = {audio.loadSound(wav()), audio.loadSound(mp3()),
                                      audio.loadStream(wav()), audio.loadStream(mp3())};
    for (SoundId id : ids) EXPECT_NE(id, 0);
    EXPECT_EQ(std::set<SoundId>(ids.begin(), ids.end()).size(), ids.size()) << "ids are distinct";
    // The streamed message is evaluated only when the check fails, and then there is at least one
    // line for front() to return.
    EXPECT_TRUE(said.lines().empty()) << said.lines().front();
}

TEST_F(SdlAudioTest, MissingAndBrokenFilesGiveZeroAndALineNamingThem) {
    SdlAudio audio;
    ASSERT_TRUE(audio.hasDevice());
    for (const std::string& file : {path("missing.mp3"), path("junk.mp3"), path("cut.wav")}) {
        for (bool stream : {false, true}) {
            SCOPED_TRACE(file + (stream ? " as stream" : " as sound"));
            // A fresh capture for each attempt, so that "exactly one line" holds for this load
            // alone.
            LogCapture said;
            const SoundId id = stream ? audio.loadStream(file) : audio.loadSound(file);
            EXPECT_EQ(id, 0);
            ASSERT_EQ(said.lines().size(), 1u);
            EXPECT_THAT(said.lines()[0], ::testing::HasSubstr(file));
            // play() answers with the channel it used, or 0 when nothing was started; the failed
            // load's id 0 starts nothing.
            EXPECT_EQ(audio.play(id, {.channel = 2}), 0);
        }
    }
    LogCapture said;
    EXPECT_EQ(audio.loadSound(""), 0);
    EXPECT_EQ(said.lines().size(), 1u);
}

// The channel and how the mixer shows it: a mixer channel, or the music stream for channel 1.
struct Route {
    const char* name;
    bool stream;
    int channel;
    bool onMusic;
};
const Route kRoutes[] = {
    {"sound on 2", false, 2, false},
    {"stream on 1", true, 1, true},
    {"stream on 4", true, 4, false},  // off channel 1 a stream is played as a chunk
    {"sound on 1", false, 1, false},
};

// Mix_Playing() and Mix_PlayingMusic() also count a paused play as playing, so pausing has to be
// asked for separately through mixerPaused().
bool mixerPlays(const Route& r) {
    return r.onMusic ? Mix_PlayingMusic() != 0 : Mix_Playing(r.channel - 1) != 0;
}
bool mixerPaused(const Route& r) {
    return r.onMusic ? Mix_PausedMusic() != 0 : Mix_Paused(r.channel - 1) != 0;
}

TEST_F(SdlAudioTest, PlayPauseResumeAndStopReachTheMixer) {
    for (const Route& r : kRoutes) {
        SCOPED_TRACE(r.name);
        // A new backend for each route, so no channel state carries over from the route before.
        SdlAudio audio;
        ASSERT_TRUE(audio.hasDevice());
        const SoundId id = r.stream ? audio.loadStream(mp3()) : audio.loadSound(wav());
        Completions done;
        // Looping without end keeps the 20 ms tone from running out between the checks.
        ASSERT_EQ(audio.play(id, {.channel = r.channel, .loops = -1, .onComplete = done.sink()}),
                  r.channel);
        EXPECT_TRUE(audio.isChannelPlaying(r.channel));
        EXPECT_TRUE(mixerPlays(r));
        EXPECT_EQ(Mix_PlayingMusic() != 0, r.onMusic) << "only channel 1's stream is music";

        audio.pause(r.channel);
        EXPECT_FALSE(audio.isChannelPlaying(r.channel));
        EXPECT_TRUE(audio.isChannelPaused(r.channel));
        EXPECT_TRUE(mixerPaused(r));

        audio.resume(r.channel);
        EXPECT_TRUE(audio.isChannelPlaying(r.channel));
        EXPECT_FALSE(mixerPaused(r));

        audio.stop(r.channel);
        EXPECT_FALSE(audio.isChannelPlaying(r.channel));
        EXPECT_FALSE(audio.isChannelPaused(r.channel));
        EXPECT_FALSE(mixerPlays(r));
        EXPECT_TRUE(done.seen.empty()) << "completions wait for update()";
        audio.update();
        // The second update() shows that the completion is handed over once and not repeated;
        // false in the pair says the play was stopped and did not reach its end.
        audio.update();
        EXPECT_THAT(done.seen, ElementsAre(Pair(r.channel, false)));
    }
}

TEST_F(SdlAudioTest, ReplacingASoundReportsTheOldOneOnlyAndLeavesTheNewOnePlaying) {
    // Halting a channel makes SDL_mixer report it finished; that report must not end the play
    // that takes the channel over right after.
    for (const Route& r : kRoutes) {
        SCOPED_TRACE(r.name);
        SdlAudio audio;
        const SoundId id = r.stream ? audio.loadStream(wav()) : audio.loadSound(wav());
        Completions first, second;
        audio.play(id, {.channel = r.channel, .loops = -1, .onComplete = first.sink()});
        audio.stop(r.channel);
        audio.play(id, {.channel = r.channel, .loops = -1, .onComplete = first.sink()});
        audio.play(id, {.channel = r.channel, .loops = -1, .onComplete = second.sink()});
        audio.update();
        // One report comes from the explicit stop() and one from the third play() taking over the
        // busy channel. Both are delivered after the new play has started, and must not be taken
        // for its end.
        EXPECT_THAT(first.seen, ElementsAre(Pair(r.channel, false), Pair(r.channel, false)));
        EXPECT_TRUE(second.seen.empty());
        EXPECT_TRUE(audio.isChannelPlaying(r.channel));
        EXPECT_TRUE(mixerPlays(r));
    }
}

TEST_F(SdlAudioTest, ASoundThatRunsOutCompletesOnTheMainThread) {
    for (const Route& r : kRoutes) {
        SCOPED_TRACE(r.name);
        SdlAudio audio;
        const SoundId id = r.stream ? audio.loadStream(wav()) : audio.loadSound(wav());
        Completions done;
        ASSERT_EQ(audio.play(id, {.channel = r.channel, .onComplete = done.sink()}), r.channel);
        // The mixer notices the end on its audio thread, but the callback runs inside an update()
        // call made here.
        ASSERT_TRUE(pumpUntil(audio, [&] { return !done.seen.empty(); }));
        EXPECT_THAT(done.seen, ElementsAre(Pair(r.channel, true)));
        EXPECT_FALSE(audio.isChannelPlaying(r.channel));
        EXPECT_FALSE(audio.isChannelPaused(r.channel));
        // On the two channel 1 routes the answer 1 needs the ended play to be cleared away; on the
        // others channel 1 was never taken.
        EXPECT_EQ(audio.play(id, {.channel = 0}), 1) << "an ended channel is free again";
    }
}

TEST_F(SdlAudioTest, RewindRestartsWithoutEndingThePlay) {
    SdlAudio audio;
    const SoundId music = audio.loadStream(mp3());
    const SoundId note = audio.loadSound(wav());
    audio.play(music, {.channel = 1, .loops = -1, .onComplete = done.sink()});
    audio.play(note, {.channel = 2, .loops = -1, .onComplete = done.sink()});
    audio.play(note, {.channel = 3, .loops = -1, .onComplete = done.sink()});
    audio.pause(3);

    audio.rewind(0);
    // Would deliver any completion the restart had queued, so the empty list below means there was
    // none.
    audio.update();
    EXPECT_TRUE(done.seen.empty());
    EXPECT_TRUE(audio.isChannelPlaying(1));
    EXPECT_TRUE(Mix_PlayingMusic());
    EXPECT_TRUE(audio.isChannelPlaying(2));
    EXPECT_TRUE(Mix_Playing(1));
    EXPECT_TRUE(audio.isChannelPaused(3)) << "rewinding does not unpause";

    audio.resume(3);
    EXPECT_TRUE(audio.isChannelPlaying(3));
    // Mixer channel 2 is engine channel 3, whose sound was rewound while paused: it must still be
    // there to resume.
    EXPECT_TRUE(Mix_Playing(2));
    EXPECT_FALSE(Mix_Paused(2));
    audio.stop(0);
    audio.update();
    // A single stop(0) ends all three plays, reported in channel order.
    EXPECT_THAT(done.seen, ElementsAre(Pair(1, false), Pair(2, false), Pair(3, false)));
}

TEST_F(SdlAudioTest, VolumeReachesTheMixerAsMinimumOfVolumeAndMaximumTimesMaster) {
    struct Case {
        int channel;
        double volume, maxVolume, master;
        int expect;  // out of MIX_MAX_VOLUME = 128
    };
    // Each result is min(volume, maximum) * master * 128, rounded to nearest: 0.85 gives 108.8 and
    // so 109. The row 0.5, 0.85, 0.5 gives 0.5 * 0.5 * 128 = 32, where multiplying all three would
    // give about 27. A volume of 3.0 is held at full.
    const Case cases[] = {
        {2, 1.0, 1.0, 1.0, 128}, {2, 0.5, 1.0, 1.0, 64},  {2, 1.0, 0.85, 1.0, 109},
        {2, 0.5, 0.85, 0.5, 32}, {2, 0.0, 1.0, 1.0, 0},   {2, 3.0, 1.0, 1.0, 128},
        {1, 0.5, 1.0, 1.0, 64},  {1, 1.0, 1.0, 0.25, 32}, {32, 0.125, 1.0, 1.0, 16},
    };
    SdlAudio audio;
    ASSERT_TRUE(audio.hasDevice());
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "channel " << c.channel << " volume " << c.volume
                                          << " max " << c.maxVolume << " master " << c.master);
        audio.setVolume(c.channel, c.volume);
        audio.setMaxVolume(c.channel, c.maxVolume);
        audio.setMasterVolume(c.master);
        // A volume of -1 reads the current value without setting it.
        EXPECT_EQ(Mix_Volume(c.channel - 1, -1), c.expect);
        if (c.channel == 1) {
            EXPECT_EQ(Mix_VolumeMusic(-1), c.expect) << "music follows channel 1";
        }
        EXPECT_EQ(SdlAudio::mixerVolume(c.volume, c.maxVolume, c.master), c.expect);
    }
    // Master reaches channels that were never set, and all-channel volume reaches the music.
    audio.setMasterVolume(0.5);
    // Mixer channel 16 is engine channel 17, which no case touched: full volume * 0.5 * 128 = 64.
    EXPECT_EQ(Mix_Volume(16, -1), 64);
    audio.setVolume(0, 0.25);
    EXPECT_EQ(Mix_VolumeMusic(-1), 16);
    // 0.25 * 0.5 * 128 = 16. Engine channel 32 still had volume 0.125 from the last case, which
    // would give 8, so the all-channel call replaced it.
    EXPECT_EQ(Mix_Volume(31, -1), 16);
}

TEST_F(SdlAudioTest, FadeInReachesTheMixerAndTheVolumeSetMeanwhileHolds) {
    SdlAudio audio;
    const SoundId music = audio.loadStream(mp3());
    const SoundId note = audio.loadSound(wav());
    audio.play(music, {.channel = 1, .loops = -1, .fadeInMs = 500});
    audio.play(note, {.channel = 2, .loops = -1, .fadeInMs = 30});
    EXPECT_EQ(Mix_FadingMusic(), MIX_FADING_IN);
    EXPECT_EQ(Mix_FadingChannel(1), MIX_FADING_IN);
    // SDL_mixer remembers the target volume when a fade starts and sets it again when the fade
    // ends, which would undo a change made in between.
    audio.setVolume(2, 0.5);  // a mute or a slider moved while the note still rises
    ASSERT_TRUE(pumpUntil(audio, [] { return Mix_FadingChannel(1) == MIX_NO_FADING; }));
    // pumpUntil() looks at the fade after its own update(), so the fade may have ended between the
    // two. This call is certain to come after the end.
    audio.update();
    EXPECT_EQ(Mix_Volume(1, -1), 64);
}

TEST_F(SdlAudioTest, TheFirstFreeChannelSkipsTheMusic) {
    SdlAudio audio;
    const SoundId music = audio.loadStream(mp3());
    const SoundId note = audio.loadSound(wav());
    ASSERT_EQ(audio.play(music, {.channel = 1, .loops = -1}), 1);
    // Mixer channel 0 is idle while the music plays through Mix_Music; it is still taken.
    EXPECT_EQ(audio.play(note, {.channel = 0, .loops = -1}), 2);
    EXPECT_EQ(audio.play(note, {.channel = 0, .loops = -1}), 3);
    // Fills the remaining channels by number, so the next request for a free one finds none and
    // gets 0.
    for (int ch = 4; ch <= Audio::kChannels; ++ch) audio.play(note, {.channel = ch, .loops = -1});
    EXPECT_EQ(audio.play(note, {.channel = 0}), 0);
}

TEST_F(SdlAudioTest, DisposeSilencesWhatPlaysTheSound) {
    SdlAudio audio;
    const SoundId music = audio.loadStream(mp3());
    const SoundId note = audio.loadSound(wav());
    audio.play(music, {.channel = 1, .loops = -1, .onComplete = done.sink()});
    audio.play(note, {.channel = 5, .loops = -1, .onComplete = done.sink()});
    // Disposing of a sound also ends its plays; they are reported as not completed at the next
    // update(), like a stop().
    audio.dispose(music);
    audio.dispose(note);
    EXPECT_FALSE(Mix_PlayingMusic());
    EXPECT_FALSE(Mix_Playing(4));
    EXPECT_EQ(audio.play(note, {.channel = 5}), 0);
    audio.update();
    EXPECT_THAT(done.seen, ElementsAre(Pair(1, false), Pair(5, false)));
}

TEST_F(SdlAudioTest, WithoutADeviceItRunsSilentAndKeepsState) {
    // An optional lets the backend be built while the driver variable is overridden and still live
    // on after the old value is back.
    std::optional<SdlAudio> audio;
    LogCapture said;
    {
        // A driver name SDL does not know makes opening the device fail, which is the case under
        // test.
        EnvOverride noDriver("SDL_AUDIODRIVER", "quillhaven-no-such-driver");
        audio.emplace();
    }
    // SDL reads the variable only when its audio starts up; if that has already happened, the
    // override has no effect and the test cannot reach its case.
    if (audio->hasDevice()) GTEST_SKIP() << "SDL's audio was already up in this process";
    EXPECT_TRUE(said.contains("Audio is off"));
    EXPECT_EQ(said.lines().size(), 1u);

    // Files are still checked without a device: a missing one gives 0, while the two that exist
    // get usable ids.
    EXPECT_EQ(audio->loadSound(path("missing.wav")), 0);
    const SoundId note = audio->loadSound(wav());
    const SoundId music = audio->loadStream(mp3());
    ASSERT_NE(note, 0);
    ASSERT_NE(music, 0);

    EXPECT_EQ(audio->play(music, {.channel = 1, .loops = -1, .onComplete = done.sink()}), 1);
    // Channel 1 is held by the loop, so the first free one is 2, just as with a device.
    EXPECT_EQ(audio->play(note, {.channel = 0, .onComplete = done.sink()}), 2);
    EXPECT_EQ(audio->play(note, {.channel = 3, .onComplete = done.sink()}), 3);
    // Paused before the first update(), which ends the silent one-shots that are not paused.
    audio->pause(3);
    EXPECT_TRUE(audio->isChannelPlaying(2));
    audio->update();
    EXPECT_THAT(done.seen, ElementsAre(Pair(2, true))) << "a silent one-shot ends by next frame";
    EXPECT_TRUE(audio->isChannelPlaying(1)) << "a loop plays on";
    EXPECT_TRUE(audio->isChannelPaused(3)) << "a paused one waits";
    audio->resume(3);
    audio->update();
    EXPECT_THAT(done.seen, ElementsAre(Pair(2, true), Pair(3, true)));

    audio->setMaxVolume(0, 0.85);
    audio->setVolume(1, 2.0);
    audio->setMasterVolume(0.5);
    // The 2.0 was clamped to 1.0. Neither the 0.85 maximum nor the master shows here, as
    // getVolume() returns the channel's own setting.
    EXPECT_DOUBLE_EQ(audio->getVolume(1), 1.0);
    EXPECT_DOUBLE_EQ(audio->getMasterVolume(), 0.5);
}

TEST_F(SdlAudioTest, ASecondBackendWhileTheFirstLivesIsSilent) {
    SdlAudio first;
    ASSERT_TRUE(first.hasDevice());
    LogCapture said;
    {
        // Destroyed at the end of this block while the first backend is still in use; the play
        // below then proves that the device stayed open.
        SdlAudio second;
        EXPECT_FALSE(second.hasDevice());
        EXPECT_TRUE(said.contains("Audio is off"));
    }
    const SoundId note = first.loadSound(wav());
    EXPECT_EQ(first.play(note, {.channel = 2, .loops = -1}), 2);
    EXPECT_TRUE(Mix_Playing(1)) << "the second one's end left the device alone";
}

TEST_F(SdlAudioTest, TheGamesOwnSoundFilesLoad) {
    const fs::path folder = fs::path(QH_SOURCE_DIR) / "soundsWithBooost";
    std::vector<fs::path> files;
    // Iterating over a missing directory would throw, so it is tested first. An empty list then
    // skips the test, since a checkout may lack the sound files.
    if (fs::is_directory(folder))
        for (const auto& entry : fs::directory_iterator(folder))
            if (entry.path().extension() == ".mp3") files.push_back(entry.path());
    if (files.empty()) GTEST_SKIP() << "no sound files in " << folder;
    SdlAudio audio;
    // Loaded whole and not as streams; a failure names its file and the loop goes on to the rest.
    for (const fs::path& file : files) EXPECT_NE(audio.loadSound(file.string()), 0) << file;
}

}  // namespace
}  // namespace qh
