#pragma once
// The audio backend of tests: the null backend's channels, pauses and volumes, plus a record of
// every call, so a test of a scene asks "which note went to channel 3" instead of listening. A
// sound "plays" until it is stopped, replaced, disposed, or until the test says it reached its
// end with finish().

#include <set>
#include <string>
#include <vector>

#include "engine/core/nullAudio.h"

namespace qh {

// One call as the backend received it; fields the call does not take keep their defaults.
struct AudioCall {
    // "loadSound", "loadStream", "dispose", "play", "stop", "pause", "resume", "rewind",
    // "setVolume", "setMaxVolume", "setMasterVolume".
    std::string op{};
    std::string path{};  // loads, and for play the path of the sound played
    SoundId id = 0;
    int channel = 0;   // as asked: 0 is "all" or "first free"
    int loops = 0;
    int fadeInMs = 0;
    double volume = 0;  // as asked, before clamping
    int result = 0;     // loads: the id; play: the channel it got (0 = not played)

    // "play id=3 ch=2 loops=0 -> 2 (D4.mp3)", "setVolume ch=0 v=0.5", ...
    std::string describe() const;
};

class AudioRecorder final : public NullAudio {
public:
    SoundId loadSound(const std::string& path) override;
    SoundId loadStream(const std::string& path) override;
    void dispose(SoundId id) override;

    int play(SoundId id, const PlayOptions& options) override;
    void stop(int channel) override;
    void pause(int channel) override;
    void resume(int channel) override;
    void rewind(int channel) override;

    void setVolume(int channel, double volume) override;
    void setMaxVolume(int channel, double volume) override;
    void setMasterVolume(double volume) override;

    // --- what a test does ---
    // The sound on the channel reaches its end: the channel goes idle and onComplete(channel,
    // true) comes with the next update(), whatever loops were asked. A paused sound does not move,
    // so it cannot reach its end: finish() on a paused or idle channel changes nothing.
    void finish(int channel);
    // From now on, loading this path fails as a missing file would (0 and a log line).
    void failLoadsOf(const std::string& path);

    // --- what a test reads ---
    const std::vector<AudioCall>& calls() const { return calls_; }
    std::vector<std::string> callLog() const;  // describe() of every call, in order
    void clearCalls() { calls_.clear(); }

    SoundId soundOn(int channel) const;     // playing or paused there; 0 when idle
    std::string pathOn(int channel) const;  // path of soundOn, "" when idle
    int loopsOn(int channel) const;
    int fadeInOn(int channel) const;
    double maxVolume(int channel) const { return channels().maxVolume(channel); }
    double effectiveVolume(int channel) const { return channels().effectiveVolume(channel); }
    bool isLoaded(SoundId id) const { return sounds().contains(id); }
    bool isStream(SoundId id) const;
    std::string pathOf(SoundId id) const;

private:
    SoundId load(const std::string& path, bool stream, const char* op);
    void record(AudioCall call) { calls_.push_back(std::move(call)); }

    std::set<std::string> failingPaths_;
    std::vector<AudioCall> calls_;
};

}  // namespace qh
