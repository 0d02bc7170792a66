/*
 * Sits between the caller and the null audio backend: each call is written down as an AudioCall
 * and also passed on, so a test can check both the order of requests and the channel state they
 * led to. Loads and play are recorded after the backend has answered, because their record carries
 * the returned id or channel; the other calls are recorded first. Questions about channels and
 * sounds are answered from the backend's own tables, so clearing the record does not change them.
 */
#include "tests/support/audioRecorder.h"

#include <sstream>
#include <utility>

#include "engine/core/log.h"

namespace qh {

// Which fields are printed depends on op alone. A play of sound 3 on channel 0 with a 500 ms fade
// that got channel 1 reads "play id=3 ch=0 loops=0 fade=500 -> 1 (D4.mp3)"; without a fade or a
// path those parts are left out.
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
        // Stop, pause, resume and rewind end here. A new op with other fields needs its own
        // branch, or only its channel is printed.
        out << " ch=" << channel;
    }
    return out.str();
}

// A path listed by failLoadsOf() never reaches the backend and yields 0, yet the attempt is still
// recorded.
SoundId AudioRecorder::load(const std::string& path, bool stream, const char* op) {
    SoundId id = 0;
    if (!path.empty() && failingPaths_.contains(path))
        log("Could not load sound " + path + ": file not found");
    else
        id = stream ? NullAudio::loadStream(path) : NullAudio::loadSound(path);
    record({.op = op, .path = path, .result = id});
    return id;
}

SoundId AudioRecorder::loadSound(const std::string& path) { return load(path, false, "loadSound"); }

SoundId AudioRecorder::loadStream(const std::string& path) { return load(path, true, "loadStream"); }

void AudioRecorder::dispose(SoundId id) {
    record({.op = "dispose", .id = id});
    NullAudio::dispose(id);
}

int AudioRecorder::play(SoundId id, const PlayOptions& options) {
    AudioCall call{.op = "play",
                   .id = id,
                   .channel = options.channel,
                   .loops = options.loops,
                   .fadeInMs = options.fadeInMs};
    // The path is looked up only for channels 0 to kChannels; outside that range it stays empty,
    // as it does for an unknown id.
    if (options.channel >= 0 && options.channel <= kChannels) call.path = pathOf(id);
    const int ch = NullAudio::play(id, options);
    call.result = ch;
    record(std::move(call));
    return ch;
}

void AudioRecorder::stop(int channel) {
    record({.op = "stop", .channel = channel});
    NullAudio::stop(channel);
}

void AudioRecorder::pause(int channel) {
    record({.op = "pause", .channel = channel});
    NullAudio::pause(channel);
}

void AudioRecorder::resume(int channel) {
    record({.op = "resume", .channel = channel});
    NullAudio::resume(channel);
}

void AudioRecorder::rewind(int channel) {
    // The call itself is what a test looks for.
    record({.op = "rewind", .channel = channel});
    NullAudio::rewind(channel);
}

void AudioRecorder::setVolume(int channel, double volume) {
    record({.op = "setVolume", .channel = channel, .volume = volume});
    NullAudio::setVolume(channel, volume);
}

void AudioRecorder::setMaxVolume(int channel, double volume) {
    record({.op = "setMaxVolume", .channel = channel, .volume = volume});
    NullAudio::setMaxVolume(channel, volume);
}

void AudioRecorder::setMasterVolume(double volume) {
    record({.op = "setMasterVolume", .volume = volume});
    NullAudio::setMasterVolume(volume);
}

// Works on the channel table directly and leaves no record, since the call comes from the test.
void AudioRecorder::finish(int channel) {
    if (isChannelPlaying(channel)) channels().end(channel, true);
}

void AudioRecorder::failLoadsOf(const std::string& path) { failingPaths_.insert(path); }

std::vector<std::string> AudioRecorder::callLog() const {
    std::vector<std::string> out;
    out.reserve(calls_.size());
    for (const AudioCall& c : calls_) out.push_back(c.describe());
    return out;
}

SoundId AudioRecorder::soundOn(int channel) const {
    const auto* c = channels().at(channel);
    return c ? c->sound : 0;
}

// An idle channel gives sound 0, so this relies on no loaded sound having that id.
std::string AudioRecorder::pathOn(int channel) const { return pathOf(soundOn(channel)); }

int AudioRecorder::loopsOn(int channel) const {
    const auto* c = channels().at(channel);
    return c ? c->loops : 0;
}

int AudioRecorder::fadeInOn(int channel) const {
    const auto* c = channels().at(channel);
    return c ? c->fadeInMs : 0;
}

bool AudioRecorder::isStream(SoundId id) const {
    auto it = sounds().find(id);
    return it != sounds().end() && it->second.stream;
}

std::string AudioRecorder::pathOf(SoundId id) const {
    auto it = sounds().find(id);
    return it != sounds().end() ? it->second.path : std::string();
}

}  // namespace qh
