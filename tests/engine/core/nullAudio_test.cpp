/*
 * Checks the sound interface through a recorder that plays nothing: volumes, the 32 channels and
 * their states, loading, disposal and completion callbacks. A test loads or uses a sound, plays it
 * on a channel, changes the channel's state, and then calls update(), which is when completions
 * are delivered. Time does not end a sound here, so finish() stands for reaching the end. The
 * fixture is built anew for each test, so volumes and playing sounds do not carry over.
 */
#include "tests/support/audioRecorder.h"
#include "tests/support/fakeSystem.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <utility>
#include <vector>

#include "engine/core/log.h"

namespace qh {
namespace {

using ::testing::ElementsAre;
using ::testing::Pair;

// Every completion the backend hands out, in delivery order.
struct Completions {
    // The channel comes with true when the sound reached its end and false when it was stopped,
    // replaced or disposed of.
    std::vector<std::pair<int, bool>> seen;
    // The returned function keeps a pointer to this object, so the object must stay in place while
    // a sound that holds the function can still complete.
    std::function<void(int, bool)> sink() {
        return [this](int ch, bool completed) { seen.emplace_back(ch, completed); };
    }
};

class NullAudioTest : public ::testing::Test {
protected:
    // Has to be declared before the two sounds, because their initialisers call it and members are
    // built in the order of declaration.
    AudioRecorder audio;
    SoundId note = audio.loadSound("soundsWithBooost/D4.mp3");
    SoundId music = audio.loadStream("soundsWithBooost/#ambient#.mp3");
    Completions done;

    // Returns the channel the sound went to, or 0 if nothing was played. Channel 0 asks for the
    // first free one.
    int play(SoundId id, int channel, int loops = 0) {
        return audio.play(id, {.channel = channel, .loops = loops, .onComplete = done.sink()});
    }
};

// The result is the smaller of volume and maximum, times the master, with all three first clamped
// to 0 to 1. For 0.5, 0.85 and 0.5 that is 0.5 * 0.5 = 0.25. The maximum does not scale: a volume
// of 0.5 under a maximum of 0.85 stays 0.5.
TEST_F(NullAudioTest, VolumesClampAndCombineWithMaximumAndMaster) {
    // NaN fails every ordered comparison, so a clamp made of plain comparisons can let it through.
    // That is why it has a case of its own.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        double volume, maxVolume, master;
        double expectVolume, expectMaster, expectEffective;
    };
    const Case cases[] = {
        {0.5, 1.0, 1.0, 0.5, 1.0, 0.5},
        {1.5, 1.0, 1.0, 1.0, 1.0, 1.0},      // above the range
        {-0.25, 1.0, 1.0, 0.0, 1.0, 0.0},    // below it
        {nan, 1.0, 1.0, 0.0, 1.0, 0.0},      // nonsense is silence
        {1.0, 0.85, 1.0, 1.0, 1.0, 0.85},    // the maximum caps, getVolume keeps what was set
        {0.5, 0.85, 1.0, 0.5, 1.0, 0.5},     // below the maximum it does nothing
        {0.5, 0.85, 0.5, 0.5, 0.5, 0.25},    // master scales the result
        {1.0, 1.0, 2.0, 1.0, 1.0, 1.0},      // master clamps too
        {1.0, -1.0, 1.0, 1.0, 1.0, 0.0},     // and the maximum
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "volume " << c.volume << " max " << c.maxVolume
                                          << " master " << c.master);
        // All three values are set again for each case on the same channel, so no case inherits
        // anything from the one before.
        audio.setVolume(7, c.volume);
        audio.setMaxVolume(7, c.maxVolume);
        audio.setMasterVolume(c.master);
        EXPECT_DOUBLE_EQ(audio.getVolume(7), c.expectVolume);
        EXPECT_DOUBLE_EQ(audio.getMasterVolume(), c.expectMaster);
        EXPECT_DOUBLE_EQ(audio.effectiveVolume(7), c.expectEffective);
        EXPECT_DOUBLE_EQ(audio.getVolume(8), 1.0) << "a neighbouring channel was touched";
    }
}

TEST_F(NullAudioTest, ChannelZeroAddressesAllThirtyTwoChannels) {
    // For the setters, and for pause, resume, stop and rewind, channel 0 means all channels. In
    // play() the same number means any free channel.
    audio.setVolume(0, 0.25);
    audio.setMaxVolume(0, 0.85);
    for (int ch = 1; ch <= Audio::kChannels; ++ch) {
        EXPECT_DOUBLE_EQ(audio.getVolume(ch), 0.25) << ch;
        EXPECT_DOUBLE_EQ(audio.maxVolume(ch), 0.85) << ch;
    }

    // Both ends of the range are used, to catch a loop that misses channel 1 or channel 32.
    for (int ch : {1, 2, 32}) play(note, ch, -1);
    audio.pause(0);
    for (int ch : {1, 2, 32}) EXPECT_TRUE(audio.isChannelPaused(ch)) << ch;
    EXPECT_FALSE(audio.isChannelPaused(3)) << "an idle channel cannot be paused";
    audio.resume(0);
    for (int ch : {1, 2, 32}) EXPECT_TRUE(audio.isChannelPlaying(ch)) << ch;
    // Three channels were busy, so three completions follow, all with false. The idle channels
    // were stopped too but report nothing.
    audio.stop(0);
    for (int ch = 1; ch <= Audio::kChannels; ++ch) EXPECT_EQ(audio.soundOn(ch), 0) << ch;
    audio.update();
    EXPECT_THAT(done.seen, ElementsAre(Pair(1, false), Pair(2, false), Pair(32, false)));
}

TEST_F(NullAudioTest, NumbersThatAreNoChannelChangeNothingAndSaySo) {
    LogCapture said;
    // These lie just outside 0 to 32. Zero is not among them because it has a meaning of its own.
    for (int bad : {-1, 33}) {
        audio.setVolume(bad, 0.1);
        audio.setMaxVolume(bad, 0.1);
        audio.stop(bad);
        EXPECT_EQ(play(note, bad), 0);
        EXPECT_FALSE(audio.isChannelPlaying(bad));
        // A number that is no channel reads as volume 0, whereas an untouched real channel reads
        // as 1.
        EXPECT_DOUBLE_EQ(audio.getVolume(bad), 0.0);
    }
    EXPECT_TRUE(said.contains("channel 33"));
    EXPECT_TRUE(said.contains("channel -1"));
    // A bad number must not be taken for 0 or wrapped onto a real channel, so all 32 are checked
    // for their starting values.
    for (int ch = 1; ch <= Audio::kChannels; ++ch) {
        EXPECT_DOUBLE_EQ(audio.getVolume(ch), 1.0) << ch;
        EXPECT_DOUBLE_EQ(audio.maxVolume(ch), 1.0) << ch;
        EXPECT_EQ(audio.soundOn(ch), 0) << ch;
    }
}

// Playing and paused exclude each other, and a stopped channel is neither. The completion appears
// once, after the stop and the next update().
TEST_F(NullAudioTest, PauseResumeAndStopMoveAChannelThroughItsStates) {
    ASSERT_EQ(play(music, 1, -1), 1);
    EXPECT_TRUE(audio.isChannelPlaying(1));
    EXPECT_FALSE(audio.isChannelPaused(1));
    EXPECT_EQ(audio.pathOn(1), "soundsWithBooost/#ambient#.mp3");
    EXPECT_EQ(audio.loopsOn(1), -1);

    audio.pause(1);
    EXPECT_FALSE(audio.isChannelPlaying(1));
    EXPECT_TRUE(audio.isChannelPaused(1));
    audio.finish(1);  // a paused sound does not move, so it cannot reach its end
    audio.update();
    EXPECT_TRUE(done.seen.empty());

    audio.resume(1);
    EXPECT_TRUE(audio.isChannelPlaying(1));
    audio.stop(1);
    EXPECT_FALSE(audio.isChannelPlaying(1));
    EXPECT_FALSE(audio.isChannelPaused(1));
    EXPECT_TRUE(done.seen.empty()) << "completions wait for update()";
    audio.update();
    // The second update() shows that a completion is removed once it has been delivered.
    audio.update();
    EXPECT_THAT(done.seen, ElementsAre(Pair(1, false)));

    audio.stop(1);  // stopping an idle channel reports nothing
    audio.resume(1);
    audio.update();
    EXPECT_EQ(done.seen.size(), 1u);
    EXPECT_FALSE(audio.isChannelPlaying(1)) << "resume must not bring back a stopped sound";
}

// Channel 2 ends by itself and gives true. On channel 3 the first note is cut off and gives false,
// while its replacement is still playing and so adds no entry.
TEST_F(NullAudioTest, FinishCompletesAndReplacingStops) {
    ASSERT_EQ(play(note, 2), 2);
    audio.finish(2);
    EXPECT_FALSE(audio.isChannelPlaying(2));
    ASSERT_EQ(play(note, 3), 3);
    ASSERT_EQ(play(note, 3), 3);  // a second note on a busy channel cuts the first one off
    EXPECT_TRUE(audio.isChannelPlaying(3));
    audio.update();
    EXPECT_THAT(done.seen, ElementsAre(Pair(2, true), Pair(3, false)));
}

TEST_F(NullAudioTest, FirstFreeChannelSkipsPlayingAndPausedOnes) {
    play(music, 1, -1);
    play(note, 2);
    audio.pause(2);
    // Channel 1 is playing and channel 2 is paused. Both count as busy, so the note goes to 3.
    EXPECT_EQ(play(note, 0), 3);
    audio.stop(2);
    // No update() has run since the stop, so a channel is free at once and does not wait for its
    // completion to be delivered.
    EXPECT_EQ(play(note, 0), 2) << "a stopped channel is free again";
    // Channels 1 to 3 are already taken, and filling 4 to 32 leaves none. The next request returns
    // 0 and does not cut off a sound that is playing.
    for (int ch = 4; ch <= Audio::kChannels; ++ch) play(note, ch);
    EXPECT_EQ(play(note, 0), 0) << "all 32 busy";
}

TEST_F(NullAudioTest, DisposeStopsWhatPlaysTheSoundAndForgetsIt) {
    play(note, 2, -1);
    play(note, 5, -1);
    play(music, 1, -1);
    // Disposing of a sound stops it on both of its channels and reports false for each, while the
    // music on channel 1 goes on.
    audio.dispose(note);
    EXPECT_FALSE(audio.isLoaded(note));
    EXPECT_FALSE(audio.isChannelPlaying(2));
    EXPECT_FALSE(audio.isChannelPlaying(5));
    EXPECT_TRUE(audio.isChannelPlaying(1));
    // The refused play must not leave a completion behind either, as the two entries below show.
    EXPECT_EQ(play(note, 2), 0) << "a disposed id plays nothing";
    audio.update();
    EXPECT_THAT(done.seen, ElementsAre(Pair(2, false), Pair(5, false)));
}

TEST_F(NullAudioTest, RewindKeepsTheChannelState) {
    play(music, 1, -1);
    play(note, 2, -1);
    audio.pause(2);
    // Rewinding all channels must not resume the paused one, stop the playing one or report an
    // end.
    audio.rewind(0);
    EXPECT_TRUE(audio.isChannelPlaying(1));
    EXPECT_TRUE(audio.isChannelPaused(2));
    audio.rewind(3);  // idle: nothing to rewind
    EXPECT_EQ(audio.soundOn(3), 0);
    audio.update();
    EXPECT_TRUE(done.seen.empty()) << "a rewound sound has not ended";
}

TEST_F(NullAudioTest, FailedLoadsGiveZeroAndALogLine) {
    audio.failLoadsOf("soundsWithBooost/gone.mp3");
    LogCapture said;
    EXPECT_EQ(audio.loadSound("soundsWithBooost/gone.mp3"), 0);
    EXPECT_EQ(audio.loadStream("soundsWithBooost/gone.mp3"), 0);
    EXPECT_EQ(audio.loadSound(""), 0);
    // Three failed loads give one log line each. The count is taken before play() is tried with id
    // 0, so it covers the loads alone.
    ASSERT_EQ(said.lines().size(), 3u);
    EXPECT_TRUE(said.contains("soundsWithBooost/gone.mp3"));
    EXPECT_EQ(play(0, 2), 0);
    EXPECT_EQ(audio.soundOn(2), 0);
    EXPECT_NE(audio.loadSound("soundsWithBooost/E4.mp3"), 0) << "other files still load";
}

TEST_F(NullAudioTest, ACompletionCallbackCanPlayAgainWithoutReentering) {
    // The pattern of a sound that chains itself: each completion starts the next play.
    int started = 0;
    // The function captures itself by reference because it hands itself on to the next play. The
    // copies kept by the backend refer back to this local, so they can be called only while it
    // exists.
    std::function<void(int, bool)> chain = [&](int ch, bool) {
        ++started;
        audio.play(note, {.channel = ch, .onComplete = chain});
    };
    audio.play(note, {.channel = 4, .onComplete = chain});
    for (int frame = 0; frame < 3; ++frame) {
        // finish() queues the end, and update() runs the callback, which starts the sound again on
        // channel 4. The new play has not ended, so the same update() must not call the callback a
        // second time.
        audio.finish(4);
        audio.update();
        EXPECT_EQ(started, frame + 1) << "one link per update";
        EXPECT_TRUE(audio.isChannelPlaying(4));
    }
}

TEST_F(NullAudioTest, TheCallLogReadsAsWhatTheGameAsked) {
    // Starts from an empty log, so that entry 0 is the first play below.
    audio.clearCalls();
    audio.play(music, {.channel = 1, .loops = -1, .fadeInMs = 500});
    // Asks for any free channel. The log keeps both the 0 that was requested and the 2 that was
    // given, since the music holds channel 1.
    audio.play(note, {.channel = 0});
    audio.setVolume(0, 0.5);
    audio.setMaxVolume(2, 0.85);
    audio.setMasterVolume(0.3);
    audio.stop(1);
    // The note is still playing on channel 2. Disposing of it stops it, but the log shows one
    // dispose entry and no stop, because it records what was asked for and not what followed from
    // it.
    audio.dispose(note);
    EXPECT_THAT(
        audio.callLog(),
        ElementsAre("play id=2 ch=1 loops=-1 fade=500 -> 1 (soundsWithBooost/#ambient#.mp3)",
                    "play id=1 ch=0 loops=0 -> 2 (soundsWithBooost/D4.mp3)",
                    "setVolume ch=0 v=0.5", "setMaxVolume ch=2 v=0.85", "setMasterVolume v=0.3",
                    "stop ch=1", "dispose id=1"));
    // The same entries can be read field by field, which spares a test from picking values out of
    // the text.
    EXPECT_EQ(audio.calls()[0].op, "play");
    EXPECT_EQ(audio.calls()[0].fadeInMs, 500);
}

}  // namespace
}  // namespace qh
