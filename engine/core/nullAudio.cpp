#include "engine/core/nullAudio.h"

#include <algorithm>
#include <sstream>
#include <utility>

#include "engine/core/log.h"

namespace qh {

std::string AudioCall::describe() const {
    std::ostringstream out;
    out << op;
    if (op == "loadSound" || op == "loadStream") {
        out << ' ' << path << " -> " << result;
    } else if (op == "dispose") {
        out << " id=" << id;
    } else if (op == "play") {
        out << " id=" << id << " ch=" << channel << " loops=" << loops;
        if (fadeInMs != 0) out << " fade=" << fadeInMs;
        out << " -> " << result;
        if (!path.empty()) out << " (" << path << ')';
    } else if (op == "setVolume" || op == "setMaxVolume") {
        out << " ch=" << channel << " v=" << volume;
    } else if (op == "setMasterVolume") {
        out << " v=" << volume;
    } else {
        out << " ch=" << channel;
    }
    return out.str();
}

SoundId NullAudio::load(const std::string& path, bool stream, const char* op) {
    SoundId id = 0;
    if (path.empty()) {
        log("Could not load sound: no file name given");
    } else if (failingPaths_.contains(path)) {
        log("Could not load sound " + path + ": file not found");
    } else {
        id = nextId_++;
        sounds_[id] = Sound{path, stream};
    }
    record({.op = op, .path = path, .result = id});
    return id;
}

SoundId NullAudio::loadSound(const std::string& path) { return load(path, false, "loadSound"); }

SoundId NullAudio::loadStream(const std::string& path) { return load(path, true, "loadStream"); }

void NullAudio::dispose(SoundId id) {
    record({.op = "dispose", .id = id});
    if (!sounds_.contains(id)) return;
    for (int ch = 1; ch <= kChannels; ++ch)
        if (channels_[ch].sound == id) end(ch, false);
    sounds_.erase(id);
}

int NullAudio::play(SoundId id, const PlayOptions& options) {
    AudioCall call{.op = "play",
                   .id = id,
                   .channel = options.channel,
                   .loops = options.loops,
                   .fadeInMs = options.fadeInMs};
    auto sound = sounds_.find(id);
    int ch = 0;
    if (options.channel < 0 || options.channel > kChannels) {
        log("Cannot play on channel " + std::to_string(options.channel) + ": channels are 1 to 32");
    } else if (sound != sounds_.end()) {
        call.path = sound->second.path;
        ch = options.channel;
        if (ch == 0) {
            for (int c = 1; c <= kChannels && ch == 0; ++c)
                if (channels_[c].sound == 0) ch = c;
        }
        if (ch != 0) {
            end(ch, false);  // whatever played there is cut off, as a mixer does
            Channel& c = channels_[ch];
            c.sound = id;
            c.paused = false;
            c.loops = std::max(options.loops, -1);
            c.fadeInMs = std::max(options.fadeInMs, 0);
            c.onComplete = options.onComplete;
        }
    }
    call.result = ch;
    record(std::move(call));
    return ch;
}

std::vector<int> NullAudio::addressed(int channel, const char* op) const {
    std::vector<int> out;
    if (channel == 0) {
        for (int ch = 1; ch <= kChannels; ++ch) out.push_back(ch);
    } else if (channel >= 1 && channel <= kChannels) {
        out.push_back(channel);
    } else {
        log(std::string(op) + " on channel " + std::to_string(channel) +
            " ignored: channels are 1 to 32");
    }
    return out;
}

void NullAudio::stop(int channel) {
    record({.op = "stop", .channel = channel});
    for (int ch : addressed(channel, "stop")) end(ch, false);
}

void NullAudio::pause(int channel) {
    record({.op = "pause", .channel = channel});
    for (int ch : addressed(channel, "pause"))
        if (channels_[ch].sound != 0) channels_[ch].paused = true;
}

void NullAudio::resume(int channel) {
    record({.op = "resume", .channel = channel});
    for (int ch : addressed(channel, "resume")) channels_[ch].paused = false;
}

void NullAudio::rewind(int channel) {
    // Nothing here has a position to move back; the call itself is what a test looks for.
    record({.op = "rewind", .channel = channel});
    addressed(channel, "rewind");
}

const NullAudio::Channel* NullAudio::channelAt(int channel) const {
    if (channel < 1 || channel > kChannels) return nullptr;
    return &channels_[channel];
}

bool NullAudio::isChannelPlaying(int channel) const {
    const Channel* c = channelAt(channel);
    return c && c->sound != 0 && !c->paused;
}

bool NullAudio::isChannelPaused(int channel) const {
    const Channel* c = channelAt(channel);
    return c && c->sound != 0 && c->paused;
}

void NullAudio::setVolume(int channel, double volume) {
    record({.op = "setVolume", .channel = channel, .volume = volume});
    for (int ch : addressed(channel, "setVolume")) channels_[ch].volume = clampVolume(volume);
}

double NullAudio::getVolume(int channel) const {
    const Channel* c = channelAt(channel);
    return c ? c->volume : 0.0;
}

void NullAudio::setMaxVolume(int channel, double volume) {
    record({.op = "setMaxVolume", .channel = channel, .volume = volume});
    for (int ch : addressed(channel, "setMaxVolume")) channels_[ch].maxVolume = clampVolume(volume);
}

void NullAudio::setMasterVolume(double volume) {
    record({.op = "setMasterVolume", .volume = volume});
    master_ = clampVolume(volume);
}

double NullAudio::getMasterVolume() const { return master_; }

void NullAudio::update() {
    // A callback may play or stop again; what it causes is delivered on the next update, not in
    // this loop, just as a real mixer's completions would be.
    std::vector<Completion> due;
    due.swap(completions_);
    for (Completion& c : due)
        if (c.onComplete) c.onComplete(c.channel, c.completed);
}

void NullAudio::end(int channel, bool completed) {
    Channel& c = channels_[channel];
    if (c.sound == 0) return;
    completions_.push_back({std::move(c.onComplete), channel, completed});
    c.onComplete = nullptr;
    c.sound = 0;
    c.paused = false;
    c.loops = 0;
    c.fadeInMs = 0;
}

void NullAudio::finish(int channel) {
    if (isChannelPlaying(channel)) end(channel, true);
}

void NullAudio::failLoadsOf(const std::string& path) { failingPaths_.insert(path); }

std::vector<std::string> NullAudio::callLog() const {
    std::vector<std::string> out;
    out.reserve(calls_.size());
    for (const AudioCall& c : calls_) out.push_back(c.describe());
    return out;
}

SoundId NullAudio::soundOn(int channel) const {
    const Channel* c = channelAt(channel);
    return c ? c->sound : 0;
}

std::string NullAudio::pathOn(int channel) const { return pathOf(soundOn(channel)); }

int NullAudio::loopsOn(int channel) const {
    const Channel* c = channelAt(channel);
    return c ? c->loops : 0;
}

int NullAudio::fadeInOn(int channel) const {
    const Channel* c = channelAt(channel);
    return c ? c->fadeInMs : 0;
}

double NullAudio::maxVolume(int channel) const {
    const Channel* c = channelAt(channel);
    return c ? c->maxVolume : 0.0;
}

double NullAudio::effectiveVolume(int channel) const {
    const Channel* c = channelAt(channel);
    return c ? std::min(c->volume, c->maxVolume) * master_ : 0.0;
}

bool NullAudio::isStream(SoundId id) const {
    auto it = sounds_.find(id);
    return it != sounds_.end() && it->second.stream;
}

std::string NullAudio::pathOf(SoundId id) const {
    auto it = sounds_.find(id);
    return it != sounds_.end() ? it->second.path : std::string();
}

}  // namespace qh
