/*
 * Keeps the books of an audio backend without producing sound. Loading hands out an id, play ties
 * that id to a channel, and the channel table holds the state that the pause, volume and query
 * calls work on. An id or channel of 0 tells the caller that a load or play was refused.
 */
#include "engine/core/nullAudio.h"

#include <algorithm>
#include <utility>

#include "engine/core/log.h"

namespace qh {

SoundId NullAudio::load(const std::string& path, bool stream) {
    if (path.empty()) {
        log("Could not load sound: no file name given");
        return 0;
    }
    // Ids only count up, so one kept after dispose() is not given to a later sound. The path is
    // stored without opening a file.
    const SoundId id = nextId_++;
    sounds_[id] = Sound{path, stream};
    return id;
}

SoundId NullAudio::loadSound(const std::string& path) { return load(path, false); }

SoundId NullAudio::loadStream(const std::string& path) { return load(path, true); }

void NullAudio::dispose(SoundId id) {
    if (!sounds_.contains(id)) return;
    for (int ch = 1; ch <= kChannels; ++ch)
        if (channels_[ch].sound == id) channels_.end(ch, false);
    // The channels are ended first, so none still names a sound that has left the map.
    sounds_.erase(id);
}

int NullAudio::play(SoundId id, const PlayOptions& options) {
    if (options.channel < 0 || options.channel > kChannels) {
        log("Cannot play on channel " + std::to_string(options.channel) + ": channels are 1 to 32");
        return 0;
    }
    if (!sounds_.contains(id)) return 0;
    // Channel 0 asks for a free one; if there is none, the play is refused and nothing is cut off.
    const int ch = options.channel != 0 ? options.channel : channels_.firstFree();
    if (ch == 0) return 0;
    // Reached only after every check has passed, so a refused play leaves the channel's current
    // sound alone.
    channels_.end(ch, false);  // whatever played there is cut off, as a mixer does
    channels_.begin(ch, id, options.loops, options.onComplete).fadeInMs = std::max(options.fadeInMs, 0);
    return ch;
}

void NullAudio::stop(int channel) {
    for (int ch : addressedChannels(channel, "stop")) channels_.end(ch, false);
}

void NullAudio::pause(int channel) {
    for (int ch : addressedChannels(channel, "pause"))
        if (channels_[ch].sound != 0) channels_[ch].paused = true;
}

void NullAudio::resume(int channel) {
    // Needs no test for a sound, unlike pause(): clearing the flag on an idle channel leaves it
    // unpaused.
    for (int ch : addressedChannels(channel, "resume")) channels_[ch].paused = false;
}

void NullAudio::rewind(int channel) {
    // Nothing here has a position to move back; only a number that is no channel is worth a word.
    addressedChannels(channel, "rewind");
}

bool NullAudio::isChannelPlaying(int channel) const { return channels_.playing(channel); }

bool NullAudio::isChannelPaused(int channel) const { return channels_.paused(channel); }

void NullAudio::setVolume(int channel, double volume) { channels_.setVolume(channel, volume); }

double NullAudio::getVolume(int channel) const { return channels_.volume(channel); }

void NullAudio::setMaxVolume(int channel, double volume) { channels_.setMaxVolume(channel, volume); }

void NullAudio::setMasterVolume(double volume) { channels_.setMaster(volume); }

double NullAudio::getMasterVolume() const { return channels_.master(); }

void NullAudio::update() { channels_.deliver(); }

}  // namespace qh
