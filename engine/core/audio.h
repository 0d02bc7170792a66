#pragma once
// Audio as the game sees it: 32 channels numbered 1..32, short sounds loaded whole and music
// streamed. Channel 1 carries the music by the game's own convention; the interface itself
// treats all channels alike. The game never touches SDL_mixer directly, so every scene runs in
// a test against the null backend (engine/core/nullAudio.h), or the tests' recorder built on it.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace qh {

// 0 means "no sound": a load that failed. Loads never throw.
using SoundId = int;

struct PlayOptions {
    int channel = 0;     // 1..32, or 0 for the first free channel
    int loops = 0;       // extra repetitions: 0 plays once, -1 forever
    int fadeInMs = 0;    // rises from silence to the channel's volume over this time; 0 = at once
    // Called from update(), never from inside a call: completed=true when the sound ran to its
    // end, false when it was stopped, disposed or replaced by another play on its channel.
    std::function<void(int channel, bool completed)> onComplete{};
};

// Both backends clamp the same way: anything not inside 0..1 (NaN too) lands on the nearer end,
// NaN on silence, so a bad slider value can never blow the speakers or wrap around.
inline double clampVolume(double volume) {
    if (!(volume > 0.0)) return 0.0;
    return volume < 1.0 ? volume : 1.0;
}

class Audio {
public:
    static constexpr int kChannels = 32;
    virtual ~Audio() = default;

    virtual SoundId loadSound(const std::string& path) = 0;   // whole file in memory
    virtual SoundId loadStream(const std::string& path) = 0;  // music, decoded while playing
    virtual void dispose(SoundId id) = 0;

    // Returns the channel it plays on, or 0 when it could not play.
    virtual int play(SoundId id, const PlayOptions& options) = 0;
    virtual void stop(int channel) = 0;    // 0 = all channels
    virtual void pause(int channel) = 0;   // 0 = all channels
    virtual void resume(int channel) = 0;  // 0 = all channels
    virtual void rewind(int channel) = 0;  // 0 = all channels

    virtual bool isChannelPlaying(int channel) const = 0;  // playing and not paused
    virtual bool isChannelPaused(int channel) const = 0;

    // Volumes are 0..1. A channel's effective volume is min(volume, maxVolume) * master.
    // Values outside 0..1 are clamped; getVolume gives the volume as set, before the maximum.
    virtual void setVolume(int channel, double volume) = 0;  // 0 = all channels
    virtual double getVolume(int channel) const = 0;
    virtual void setMaxVolume(int channel, double volume) = 0;  // 0 = all channels
    virtual void setMasterVolume(double volume) = 0;
    virtual double getMasterVolume() const = 0;

    // Delivers completion callbacks on the caller's thread; the main loop calls it every frame.
    virtual void update() = 0;
};

}  // namespace qh
