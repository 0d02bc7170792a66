#pragma once
// Audio on SDL_mixer. Our channels 1..32 are mixer channels 0..31. Short sounds are Mix_Chunks.
// A stream played on channel 1 goes through SDL_mixer's one Mix_Music, so the menu and game
// music are decoded while they play; a stream sent to any other channel is decoded whole into a
// chunk the first time that happens. Master volume is applied by scaling every channel ourselves,
// since SDL_mixer's own master volume leaves the music untouched.
//
// When no audio device opens (a machine without a sound card) the backend logs one line and goes
// on silent: loads of files that exist still succeed, channels, pauses and volumes still answer as
// they would, a sound played once counts as ended at the next update() and a looping one plays on
// until stopped. So the game behaves the same with or without speakers.
//
// Only one SdlAudio owns the device at a time (SDL_mixer itself is one per process); a second one
// made while the first lives is silent.

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "engine/core/audio.h"
#include "engine/core/channelTable.h"

struct Mix_Chunk;
typedef struct _Mix_Music Mix_Music;

namespace qh {

class SdlAudio final : public Audio {
public:
    SdlAudio();
    ~SdlAudio() override;
    SdlAudio(const SdlAudio&) = delete;
    SdlAudio& operator=(const SdlAudio&) = delete;

    // False when running silent because no device could be opened.
    bool hasDevice() const { return open_; }
    // Stops (true) or restarts (false) the whole output, as while the window is minimised. No
    // channel's own state changes, so a channel paused before stays paused after.
    void suspendOutput(bool suspend);

    SoundId loadSound(const std::string& path) override;
    SoundId loadStream(const std::string& path) override;
    void dispose(SoundId id) override;

    int play(SoundId id, const PlayOptions& options) override;
    void stop(int channel) override;
    void pause(int channel) override;
    void resume(int channel) override;
    void rewind(int channel) override;

    bool isChannelPlaying(int channel) const override;
    bool isChannelPaused(int channel) const override;

    void setVolume(int channel, double volume) override;
    double getVolume(int channel) const override;
    void setMaxVolume(int channel, double volume) override;
    void setMasterVolume(double volume) override;
    double getMasterVolume() const override;

    void update() override;

    // The volume handed to SDL_mixer for a channel, 0..128 (MIX_MAX_VOLUME).
    static int mixerVolume(double volume, double maxVolume, double master);

private:
    struct Sound {
        std::string path;
        bool stream = false;
        Mix_Chunk* chunk = nullptr;  // whole sounds; for streams only once played off channel 1
        Mix_Music* music = nullptr;  // streams
    };
    // What the mixer needs on a channel beside the shared bookkeeping.
    struct MixerExtra {
        bool onMusic = false;   // backed by the Mix_Music stream rather than a mixer channel
        bool fadingIn = false;  // a chunk fade that will need our volume put back when it ends
        bool restartOnResume = false;  // rewound while paused: starts from the top on resume
        std::uint64_t token = 0;  // which play this is; finish reports carry it
    };
    using Channel = ChannelTable<MixerExtra>::Channel;
    struct Finished {
        int channel = 0;
        std::uint64_t token = 0;
    };

    // The C callbacks SDL_mixer calls, from its audio thread or from inside a halt.
    static void channelFinished(int mixerChannel);
    static void musicFinished();

    SoundId load(const std::string& path, bool stream);
    Mix_Chunk* chunkOf(Sound& sound);
    bool start(int channel, SoundId id, Sound& sound, int loops, int fadeInMs);
    void restartChunk(int channel);
    void halt(int channel);
    void end(int channel, bool completed);
    void collectFinished();
    void applyVolume(int channel);
    bool mixerPlaying(const Channel& c, int channel) const;

    bool subsystem_ = false;  // we hold a reference on SDL's audio subsystem
    bool open_ = false;       // the mixer is open and the hooks point at us
    std::map<SoundId, Sound> sounds_;
    SoundId nextId_ = 1;
    std::uint64_t nextToken_ = 1;
    ChannelTable<MixerExtra> channels_;
    std::vector<Finished> silentEnds_;  // plays that end at the next update() when running silent

    // Guarded by the hook lock in SdlAudio.cpp: the tokens the hooks may report, and their reports.
    std::array<std::uint64_t, kChannels + 1> hookTokens_{};
    std::uint64_t musicToken_ = 0;
    std::vector<Finished> finished_;

    static constexpr std::uint32_t kMaxDevices = 16;  // SDL 2 keeps at most 16 open devices
    std::vector<std::uint32_t> suspended_;  // the SDL_AudioDeviceIDs suspendOutput stopped
};

}  // namespace qh
