#pragma once
// The audio backend of a run that must stay silent (headless play, benchmarks): it plays nothing
// but keeps every fact a mixer would keep (what is loaded, what plays on which channel, what is
// paused, the volumes), so the game cannot tell it from a mixer without speakers. A sound "plays"
// until it is stopped, replaced or disposed. It keeps no history: a long headless run costs no
// more memory at its end than at its start. The tests' recorder (tests/support/audioRecorder.h)
// builds on it.

#include <map>
#include <string>

#include "engine/core/audio.h"
#include "engine/core/channelTable.h"

namespace qh {

class NullAudio : public Audio {
public:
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

protected:
    struct Sound {
        std::string path;
        bool stream = false;
    };
    struct Extra {
        int fadeInMs = 0;  // as asked by the play; nothing here fades
    };

    ChannelTable<Extra>& channels() { return channels_; }
    const ChannelTable<Extra>& channels() const { return channels_; }
    const std::map<SoundId, Sound>& sounds() const { return sounds_; }

private:
    SoundId load(const std::string& path, bool stream);

    std::map<SoundId, Sound> sounds_;
    SoundId nextId_ = 1;
    ChannelTable<Extra> channels_;
};

}  // namespace qh
