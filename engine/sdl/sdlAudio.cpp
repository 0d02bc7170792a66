#include "engine/sdl/sdlAudio.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <cmath>
#include <mutex>
#include <utility>

#include "engine/core/log.h"
#include "services/files/atomicFile.h"

namespace qh {

namespace {

// SDL_mixer tells us a channel (or the music) finished through plain C function pointers that
// carry no user data, and it calls them from its audio thread. So this file keeps the one piece
// of static state in the audio code: which SdlAudio owns the device, and the lock that guards
// that pointer together with the owner's report queue and hook tokens. The hooks only append to
// the queue; everything else happens on the main thread in update(). The main thread never calls
// into SDL_mixer while holding this lock (the mixer holds its own audio lock while calling the
// hooks), so the two locks are always taken in the same order and cannot deadlock.
std::mutex hookMutex;
SdlAudio* hookOwner = nullptr;

constexpr int kFrequency = 44100;
constexpr int kOutputChannels = 2;  // stereo
constexpr int kChunkSize = 1024;    // about 23 ms at 44.1 kHz: short enough for a tapped note

std::string mixError() { return Mix_GetError(); }

}  // namespace

// --- hooks (audio thread, or inside a Mix_Halt* on the main thread) ---

void SdlAudio::channelFinished(int mixerChannel) {
    std::lock_guard<std::mutex> lock(hookMutex);
    const int channel = mixerChannel + 1;
    if (!hookOwner || channel < 1 || channel > kChannels) return;
    std::uint64_t& token = hookOwner->hookTokens_[channel];
    if (token == 0) return;  // a halt we asked for: the main thread already knows
    hookOwner->finished_.push_back({channel, token});
    token = 0;
}

void SdlAudio::musicFinished() {
    std::lock_guard<std::mutex> lock(hookMutex);
    if (!hookOwner || hookOwner->musicToken_ == 0) return;
    hookOwner->finished_.push_back({1, hookOwner->musicToken_});
    hookOwner->musicToken_ = 0;
}

// --- device ---

SdlAudio::SdlAudio() {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        log(std::string("Audio is off, no audio device: ") + SDL_GetError());
        return;
    }
    subsystem_ = true;
    {
        std::lock_guard<std::mutex> lock(hookMutex);
        if (hookOwner) {
            log("Audio is off: another mixer already owns the audio device");
            return;
        }
        hookOwner = this;  // claimed before opening; the hooks are not installed yet
    }
    if ((Mix_Init(MIX_INIT_MP3) & MIX_INIT_MP3) == 0)
        log("MP3 sounds will not load: " + mixError());
    if (Mix_OpenAudio(kFrequency, MIX_DEFAULT_FORMAT, kOutputChannels, kChunkSize) != 0) {
        log("Audio is off, the audio device did not open: " + mixError());
        Mix_Quit();
        std::lock_guard<std::mutex> lock(hookMutex);
        hookOwner = nullptr;
        return;
    }
    Mix_AllocateChannels(kChannels);
    // SDL_mixer stores the moment of a pause as the channel's pause flag, so a channel paused at
    // tick 0 would not pause at all. Ticks count from SDL's start; let the first one pass.
    while (SDL_GetTicks() == 0) SDL_Delay(1);
    Mix_ChannelFinished(&SdlAudio::channelFinished);
    Mix_HookMusicFinished(&SdlAudio::musicFinished);
    open_ = true;
    for (int ch = 1; ch <= kChannels; ++ch) applyVolume(ch);
}

void SdlAudio::suspendOutput(bool suspend) {
    if (!open_) return;
    // SDL_mixer 2.6 opens its device with SDL_OpenAudioDevice and does not tell us its id (and
    // SDL_PauseAudio only reaches the legacy device 1). The mixer's is the only device this game
    // opens, so every open device is paused, and exactly those are started again.
    if (suspend) {
        suspended_.clear();
        for (SDL_AudioDeviceID id = 1; id <= kMaxDevices; ++id)
            if (SDL_GetAudioDeviceStatus(id) == SDL_AUDIO_PLAYING) {
                SDL_PauseAudioDevice(id, 1);
                suspended_.push_back(id);
            }
    } else {
        for (SDL_AudioDeviceID id : suspended_) SDL_PauseAudioDevice(id, 0);
        suspended_.clear();
    }
}

SdlAudio::~SdlAudio() {
    if (open_) {
        // Unhook first: the halts below must not report into a queue nobody will read.
        Mix_ChannelFinished(nullptr);
        Mix_HookMusicFinished(nullptr);
        Mix_HaltChannel(-1);
        Mix_HaltMusic();
        for (auto& [id, sound] : sounds_) {
            if (sound.chunk) Mix_FreeChunk(sound.chunk);
            if (sound.music) Mix_FreeMusic(sound.music);
        }
        {
            std::lock_guard<std::mutex> lock(hookMutex);
            hookOwner = nullptr;
        }
        Mix_CloseAudio();
        Mix_Quit();
    }
    if (subsystem_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

int SdlAudio::mixerVolume(double volume, double maxVolume, double master) {
    const double v = std::min(clampVolume(volume), clampVolume(maxVolume)) * clampVolume(master);
    return static_cast<int>(std::lround(v * MIX_MAX_VOLUME));
}

// --- loading ---

SoundId SdlAudio::load(const std::string& path, bool stream) {
    if (path.empty()) {
        log("Could not load sound: no file name given");
        return 0;
    }
    // Opened once first so that a missing file is reported as missing rather than by whichever
    // decoder gave up last, and so that the silent backend, which cannot decode, still tells a
    // missing file from a present one.
    // Never a FIFO or a device: opening one would block, or read for ever.
    std::string why;
    if (!regularOrAbsent(path, why)) {
        log("Could not load sound " + path + ": " + why);
        return 0;
    }
    SDL_RWops* file = SDL_RWFromFile(path.c_str(), "rb");
    if (!file) {
        log("Could not load sound " + path + ": " + SDL_GetError());
        return 0;
    }
    SDL_RWclose(file);
    Sound sound{path, stream, nullptr, nullptr};
    if (!open_) {
        // Accepted as it is: without a device there is nothing to decode it into.
    } else if (stream) {
        sound.music = Mix_LoadMUS(path.c_str());
        if (!sound.music) {
            log("Could not load sound " + path + ": " + mixError());
            return 0;
        }
    } else {
        sound.chunk = Mix_LoadWAV(path.c_str());
        if (!sound.chunk) {
            log("Could not load sound " + path + ": " + mixError());
            return 0;
        }
    }
    const SoundId id = nextId_++;
    sounds_.emplace(id, std::move(sound));
    return id;
}

SoundId SdlAudio::loadSound(const std::string& path) { return load(path, false); }

SoundId SdlAudio::loadStream(const std::string& path) { return load(path, true); }

Mix_Chunk* SdlAudio::chunkOf(Sound& sound) {
    if (!sound.chunk && sound.stream) {
        // A stream sent to a channel other than the music's: decode it whole, once.
        sound.chunk = Mix_LoadWAV(sound.path.c_str());
        if (!sound.chunk) log("Could not load sound " + sound.path + ": " + mixError());
    }
    return sound.chunk;
}

void SdlAudio::dispose(SoundId id) {
    collectFinished();
    auto it = sounds_.find(id);
    if (it == sounds_.end()) return;
    for (int ch = 1; ch <= kChannels; ++ch)
        if (channels_[ch].sound == id) halt(ch);
    if (it->second.chunk) Mix_FreeChunk(it->second.chunk);
    if (it->second.music) Mix_FreeMusic(it->second.music);
    sounds_.erase(it);
}

// --- playing ---

int SdlAudio::play(SoundId id, const PlayOptions& options) {
    collectFinished();
    if (options.channel < 0 || options.channel > kChannels) {
        log("Cannot play on channel " + std::to_string(options.channel) + ": channels are 1 to 32");
        return 0;
    }
    auto it = sounds_.find(id);
    if (it == sounds_.end()) return 0;  // a failed load has said so already
    const int ch = options.channel != 0 ? options.channel : channels_.firstFree();
    if (ch == 0) return 0;
    halt(ch);  // the old sound ends as stopped before the new one starts
    if (!start(ch, id, it->second, std::max(options.loops, -1), std::max(options.fadeInMs, 0)))
        return 0;
    channels_[ch].onComplete = options.onComplete;
    return ch;
}

bool SdlAudio::start(int channel, SoundId id, Sound& sound, int loops, int fadeInMs) {
    const std::uint64_t token = nextToken_++;
    const bool music = sound.stream && channel == 1;
    if (open_ && music) {
        {
            std::lock_guard<std::mutex> lock(hookMutex);
            musicToken_ = token;
        }
        applyVolume(channel);
        // Mix_Music counts plays, not repeats: 1 is once, -1 forever.
        const int plays = loops < 0 ? -1 : loops + 1;
        if (Mix_FadeInMusic(sound.music, plays, fadeInMs) != 0) {
            log("Could not play " + sound.path + ": " + mixError());
            std::lock_guard<std::mutex> lock(hookMutex);
            musicToken_ = 0;
            return false;
        }
    } else if (open_) {
        Mix_Chunk* chunk = chunkOf(sound);
        if (!chunk) return false;
        {
            std::lock_guard<std::mutex> lock(hookMutex);
            hookTokens_[channel] = token;
        }
        // A chunk fade rises towards the volume the channel has when it starts, so set it first.
        applyVolume(channel);
        const int got = fadeInMs > 0 ? Mix_FadeInChannel(channel - 1, chunk, loops, fadeInMs)
                                     : Mix_PlayChannel(channel - 1, chunk, loops);
        if (got < 0) {
            log("Could not play " + sound.path + ": " + mixError());
            std::lock_guard<std::mutex> lock(hookMutex);
            hookTokens_[channel] = 0;
            return false;
        }
    } else if (loops >= 0) {
        silentEnds_.push_back({channel, token});
    }
    Channel& c = channels_.begin(channel, id, loops, nullptr);
    c.onMusic = open_ && music;
    c.fadingIn = open_ && !music && fadeInMs > 0;
    c.restartOnResume = false;
    c.token = token;
    return true;
}

void SdlAudio::halt(int channel) {
    Channel& c = channels_[channel];
    if (c.sound == 0) return;
    if (open_) {
        {
            std::lock_guard<std::mutex> lock(hookMutex);
            if (c.onMusic)
                musicToken_ = 0;
            else
                hookTokens_[channel] = 0;
        }
        if (c.onMusic)
            Mix_HaltMusic();
        else
            Mix_HaltChannel(channel - 1);
    }
    end(channel, false);
}

void SdlAudio::end(int channel, bool completed) { channels_.end(channel, completed); }

void SdlAudio::collectFinished() {
    std::vector<Finished> reports;
    {
        std::lock_guard<std::mutex> lock(hookMutex);
        reports.swap(finished_);
    }
    for (const Finished& f : reports) {
        // A report of a play that was stopped or replaced meanwhile names an old token.
        if (channels_[f.channel].sound != 0 && channels_[f.channel].token == f.token)
            end(f.channel, true);
    }
}

void SdlAudio::stop(int channel) {
    collectFinished();
    for (int ch : addressedChannels(channel, "stop")) halt(ch);
}

void SdlAudio::pause(int channel) {
    collectFinished();
    for (int ch : addressedChannels(channel, "pause")) {
        Channel& c = channels_[ch];
        if (c.sound == 0 || c.paused) continue;
        if (open_) {
            if (c.onMusic)
                Mix_PauseMusic();
            else
                Mix_Pause(ch - 1);
        }
        c.paused = true;
    }
}

void SdlAudio::resume(int channel) {
    collectFinished();
    for (int ch : addressedChannels(channel, "resume")) {
        Channel& c = channels_[ch];
        if (c.sound == 0 || !c.paused) continue;
        c.paused = false;
        if (!open_) continue;
        if (c.restartOnResume) {
            restartChunk(ch);
        } else if (c.onMusic) {
            Mix_ResumeMusic();
        } else {
            Mix_Resume(ch - 1);
        }
    }
}

void SdlAudio::rewind(int channel) {
    collectFinished();
    for (int ch : addressedChannels(channel, "rewind")) {
        Channel& c = channels_[ch];
        if (c.sound == 0 || !open_) continue;
        if (c.onMusic) {
            Mix_RewindMusic();
        } else if (c.paused) {
            // Starting it again now and pausing right after could let one buffer of it through;
            // instead it stays silent and starts from the top when resumed.
            {
                std::lock_guard<std::mutex> lock(hookMutex);
                hookTokens_[ch] = 0;
            }
            Mix_HaltChannel(ch - 1);
            c.restartOnResume = true;
        } else {
            restartChunk(ch);
        }
    }
}

void SdlAudio::restartChunk(int channel) {
    // Chunks have no position to seek, so a rewind plays the chunk again from its start with the
    // loops it was given. The onComplete of the play stays: a rewound sound has not ended.
    Channel& c = channels_[channel];
    auto it = sounds_.find(c.sound);
    if (it == sounds_.end() || !it->second.chunk) return;
    {
        std::lock_guard<std::mutex> lock(hookMutex);
        hookTokens_[channel] = 0;
    }
    Mix_HaltChannel(channel - 1);
    const std::uint64_t token = nextToken_++;
    {
        std::lock_guard<std::mutex> lock(hookMutex);
        hookTokens_[channel] = token;
    }
    c.token = token;
    c.restartOnResume = false;
    c.fadingIn = false;
    applyVolume(channel);
    if (Mix_PlayChannel(channel - 1, it->second.chunk, c.loops) < 0) {
        log("Could not play " + it->second.path + ": " + mixError());
        std::lock_guard<std::mutex> lock(hookMutex);
        hookTokens_[channel] = 0;
        // Report it as ended so the channel does not claim to play forever.
        finished_.push_back({channel, token});
    }
}

// --- state ---

bool SdlAudio::mixerPlaying(const Channel& c, int channel) const {
    if (!open_) return true;  // silent: the bookkeeping is all there is
    return c.onMusic ? Mix_PlayingMusic() != 0 : Mix_Playing(channel - 1) != 0;
}

bool SdlAudio::isChannelPlaying(int channel) const {
    // The mixer is asked as well, so a sound that just ran out reads as idle at once, even
    // before update() has delivered its completion.
    const Channel* c = channels_.at(channel);
    return c && c->sound != 0 && !c->paused && mixerPlaying(*c, channel);
}

bool SdlAudio::isChannelPaused(int channel) const { return channels_.paused(channel); }

// --- volumes ---

void SdlAudio::applyVolume(int channel) {
    if (!open_) return;
    const Channel& c = channels_[channel];
    const int v = mixerVolume(c.volume, c.maxVolume, channels_.master());
    Mix_Volume(channel - 1, v);
    if (channel == 1) Mix_VolumeMusic(v);  // the music stream follows channel 1's volume
}

void SdlAudio::setVolume(int channel, double volume) {
    for (int ch : channels_.setVolume(channel, volume)) applyVolume(ch);
}

double SdlAudio::getVolume(int channel) const { return channels_.volume(channel); }

void SdlAudio::setMaxVolume(int channel, double volume) {
    for (int ch : channels_.setMaxVolume(channel, volume)) applyVolume(ch);
}

void SdlAudio::setMasterVolume(double volume) {
    channels_.setMaster(volume);
    for (int ch = 1; ch <= kChannels; ++ch) applyVolume(ch);
}

double SdlAudio::getMasterVolume() const { return channels_.master(); }

// --- frame ---

void SdlAudio::update() {
    collectFinished();
    if (!open_) {
        // Silent: a sound played once has "ended" by the next frame; a paused one waits.
        std::vector<Finished> waiting;
        std::vector<Finished> due;
        due.swap(silentEnds_);
        for (const Finished& f : due) {
            const Channel& c = channels_[f.channel];
            if (c.sound == 0 || c.token != f.token) continue;
            if (c.paused)
                waiting.push_back(f);
            else
                end(f.channel, true);
        }
        silentEnds_ = std::move(waiting);
    }
    for (int ch = 1; ch <= kChannels; ++ch) {
        // A chunk fade ends on the volume the channel had when it began; any volume set during
        // the fade is put back now that it is over.
        Channel& c = channels_[ch];
        if (c.fadingIn && Mix_FadingChannel(ch - 1) == MIX_NO_FADING) {
            c.fadingIn = false;
            applyVolume(ch);
        }
    }
    // Callbacks may play or stop again; what they cause is delivered on the next update().
    channels_.deliver();
}

}  // namespace qh
