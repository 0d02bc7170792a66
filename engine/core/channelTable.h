#pragma once
// The bookkeeping every audio backend keeps for its 32 channels: which sound each one plays,
// whether it is paused, its loops, its volume and maximum, the master volume, and the
// completions owed to the game. Both backends address channels the same way (0 is all of them,
// anything outside 1..32 is refused with a log line), combine volumes the same way and deliver
// completions the same way, so that one table does it for both. What only one backend needs on
// a channel (the mixer's play tokens, the null backend's fade) rides along as `Extra`, reset
// whenever the channel's sound ends.

#include <algorithm>
#include <array>
#include <functional>
#include <utility>
#include <vector>

#include "engine/core/audio.h"

namespace qh {

// The channels a command addresses: just `channel`, all 32 for 0, none (and a log line naming
// `op`) for a number that is no channel.
std::vector<int> addressedChannels(int channel, const char* op);

struct NoChannelExtra {};

template <class Extra = NoChannelExtra>
class ChannelTable {
public:
    static constexpr int kChannels = Audio::kChannels;

    struct Channel : Extra {
        SoundId sound = 0;  // 0: idle
        bool paused = false;
        int loops = 0;
        double volume = 1.0;
        double maxVolume = 1.0;
        std::function<void(int, bool)> onComplete;
    };

    // The channel with this number, or nullptr for a number that is no channel.
    Channel* at(int channel) { return valid(channel) ? &channels_[channel] : nullptr; }
    const Channel* at(int channel) const { return valid(channel) ? &channels_[channel] : nullptr; }
    // Only for numbers already known to be channels (1..32).
    Channel& operator[](int channel) { return channels_[channel]; }
    const Channel& operator[](int channel) const { return channels_[channel]; }

    // The lowest idle channel (a paused one is not idle), 0 when every channel is taken.
    int firstFree() const {
        for (int ch = 1; ch <= kChannels; ++ch)
            if (channels_[ch].sound == 0) return ch;
        return 0;
    }

    // The channel now plays `id`; what played there must have been ended first.
    Channel& begin(int channel, SoundId id, int loops, std::function<void(int, bool)> onComplete) {
        Channel& c = channels_[channel];
        c.sound = id;
        c.paused = false;
        c.loops = std::max(loops, -1);
        c.onComplete = std::move(onComplete);
        return c;
    }

    // The channel's sound is over: its completion is queued for deliver() and the channel goes
    // idle, keeping its volumes. Nothing happens on an idle channel.
    void end(int channel, bool completed) {
        Channel& c = channels_[channel];
        if (c.sound == 0) return;
        completions_.push_back({std::move(c.onComplete), channel, completed});
        c.onComplete = nullptr;
        c.sound = 0;
        c.paused = false;
        c.loops = 0;
        static_cast<Extra&>(c) = Extra{};
    }

    bool playing(int channel) const {
        const Channel* c = at(channel);
        return c && c->sound != 0 && !c->paused;
    }
    bool paused(int channel) const {
        const Channel* c = at(channel);
        return c && c->sound != 0 && c->paused;
    }

    double volume(int channel) const {
        const Channel* c = at(channel);
        return c ? c->volume : 0.0;
    }
    double maxVolume(int channel) const {
        const Channel* c = at(channel);
        return c ? c->maxVolume : 0.0;
    }
    // Sets the volume of every addressed channel; returns them, for a backend that must pass it on.
    std::vector<int> setVolume(int channel, double v) {
        auto chs = addressedChannels(channel, "setVolume");
        for (int ch : chs) channels_[ch].volume = clampVolume(v);
        return chs;
    }
    std::vector<int> setMaxVolume(int channel, double v) {
        auto chs = addressedChannels(channel, "setMaxVolume");
        for (int ch : chs) channels_[ch].maxVolume = clampVolume(v);
        return chs;
    }
    double master() const { return master_; }
    void setMaster(double v) { master_ = clampVolume(v); }
    // min(volume, maxVolume) * master, 0 for a number that is no channel.
    double effectiveVolume(int channel) const {
        const Channel* c = at(channel);
        return c ? std::min(c->volume, c->maxVolume) * master_ : 0.0;
    }

    // Hands out the completions queued so far. A callback may play or stop again; what it causes
    // is delivered by the next call, not in this one, just as a real mixer's completions would be.
    void deliver() {
        std::vector<Completion> due;
        due.swap(completions_);
        for (Completion& c : due)
            if (c.onComplete) c.onComplete(c.channel, c.completed);
    }

private:
    struct Completion {
        std::function<void(int, bool)> onComplete;
        int channel = 0;
        bool completed = false;
    };
    static bool valid(int channel) { return channel >= 1 && channel <= kChannels; }

    std::array<Channel, kChannels + 1> channels_{};  // index 0 unused: channels count from 1
    double master_ = 1.0;
    std::vector<Completion> completions_;
};

}  // namespace qh
