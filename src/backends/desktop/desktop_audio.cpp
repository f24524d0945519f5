#include "backends/desktop/desktop_audio.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <cmath>
#include <glm/geometric.hpp>

#include "platform/asset_file.h"
#include "platform/asset_handles.h"

namespace tz::desktop {

namespace {
// Marks a clip whose file could not be read, so it is not retried every play.
char kUnreadable;
constexpr int kRate = 44100;
// The limiter lets go over about a tenth of a second.
const float kRelease = 1 - std::exp(-1.0f / (0.1f * kRate));

void SDLCALL postMix(void* self, Uint8* stream, int len) {
  static_cast<DesktopAudio::Mixer*>(self)->mix(reinterpret_cast<float*>(stream),
                                               size_t(len) / (2 * sizeof(float)));
}
}  // namespace

void DesktopAudio::Mixer::mix(float* out, size_t frames) {
  std::lock_guard lock(m_);
  if (!held_)
    for (auto& v : voices_) {
      if (!v.data || v.at >= v.frames) continue;
      const float g = levels_.bus[int(v.bus)];
      const float l = v.left * g, r = v.right * g;
      const size_t n = std::min(frames, v.frames - v.at);
      const float* src = v.data + 2 * v.at;
      for (size_t i = 0; i < n; ++i) {
        out[2 * i] += src[2 * i] * l;
        out[2 * i + 1] += src[2 * i + 1] * r;
      }
      v.at += n;
    }
  // The master, then a limiter that takes the gain down at once on a peak over the
  // ceiling and lets it back up slowly: nothing reaches full scale however much plays.
  const float master = levels_.master;
  for (size_t i = 0; i < frames; ++i) {
    float l = out[2 * i] * master, r = out[2 * i + 1] * master;
    const float peak = std::max(std::abs(l), std::abs(r));
    if (peak * envelope_ > kCeiling) envelope_ = kCeiling / peak;
    out[2 * i] = std::clamp(l * envelope_, -kCeiling, kCeiling);
    out[2 * i + 1] = std::clamp(r * envelope_, -kCeiling, kCeiling);
    envelope_ += (1 - envelope_) * kRelease;
  }
}

void DesktopAudio::Mixer::add(const Voice& v) {
  std::lock_guard lock(m_);
  // A free voice, or else the one nearest its end: a new event is always heard.
  Voice* pick = &voices_[0];
  for (auto& s : voices_) {
    if (!s.data || s.at >= s.frames) {
      pick = &s;
      break;
    }
    if (s.frames - s.at < pick->frames - pick->at) pick = &s;
  }
  *pick = v;
}

void DesktopAudio::Mixer::setLevels(const MixLevels& l) {
  std::lock_guard lock(m_);
  levels_ = l;
}

void DesktopAudio::Mixer::setHeld(bool held) {
  std::lock_guard lock(m_);
  held_ = held;
}

DesktopAudio::~DesktopAudio() {
  if (!open_) return;
  Mix_SetPostMix(nullptr, nullptr);
  Mix_HaltMusic();
  if (playing_) Mix_FreeMusic(playing_);
  Mix_CloseAudio();
  for (auto* c : loaded_) Mix_FreeChunk(c);
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
  open_ = false;
}

void DesktopAudio::open() {
  if (open_) return;
  // Float samples all the way, so the sum of many sounds can go over 1 until the limiter.
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0 ||
      Mix_OpenAudioDevice(kRate, AUDIO_F32SYS, 2, 1024, nullptr, 0) != 0) {
    app_.log("audio: no device, running silent");
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return;
  }
  Mix_Init(MIX_INIT_OGG);
  Mix_AllocateChannels(0);
  mixer_.setLevels(levels_);
  Mix_SetPostMix(postMix, &mixer_);
  open_ = true;
  applyPause();
  // Music asked for before the device was there starts now.
  if (const AudioClip* asked = music_) {
    music_ = nullptr;
    playMusic(asked, musicVolume_);
  }
}

float DesktopAudio::distanceGain(float d) {
  if (d <= kMinDistance) return 1;
  if (d >= kMaxDistance) return 0;
  // Halfway, at 25.5, this gives 1 - 24.5 / 49 = 0.5.
  return 1 - (d - kMinDistance) / (kMaxDistance - kMinDistance);
}

Mix_Chunk* DesktopAudio::chunk(const AudioClip& clip) {
  if (clip.backendData == &kUnreadable) return nullptr;
  if (clip.backendData) return static_cast<Mix_Chunk*>(clip.backendData);
  auto file = assetFile(root_, clip.path());
  Mix_Chunk* c = Mix_LoadWAV(file.string().c_str());
  if (!c) {
    if (failed_.insert(clip.path()).second)
      app_.log("audio: cannot read " + clip.path() + ": " + Mix_GetError());
    clip.backendData = &kUnreadable;
    return nullptr;
  }
  loaded_.push_back(c);
  clip.backendData = c;
  return c;
}

void DesktopAudio::play(Mix_Chunk* c, float volume, float left, float right, Bus bus) {
  const float v = std::clamp(volume, 0.0f, 1.0f);
  if (v <= 0) return;
  Voice voice;
  voice.data = reinterpret_cast<const float*>(c->abuf);
  voice.frames = c->alen / (2 * sizeof(float));
  voice.left = v * left;
  voice.right = v * right;
  voice.bus = bus;
  mixer_.add(voice);
}

int DesktopAudio::playCount(const AudioClip* clip) const {
  auto it = requests_.find(clip);
  return it == requests_.end() ? 0 : it->second;
}

void DesktopAudio::playOneShot(const AudioClip& clip, float volume, Bus bus) {
  ++requests_[&clip];
  // Paused audio starts nothing: a muted game stays silent and nothing is queued up
  // to burst out when the sound comes back.
  if (!open_ || gamePaused_ || systemPaused_) return;
  if (auto* c = chunk(clip)) play(c, volume, 1, 1, bus);
}

void DesktopAudio::playAtPoint(const AudioClip& clip, glm::vec3 position, float volume, Bus bus) {
  ++requests_[&clip];
  if (!open_ || gamePaused_ || systemPaused_) return;
  glm::vec3 to = position - listener_;
  float d = glm::length(to);
  float gain = distanceGain(d);
  if (gain <= 0) return;
  float pan = d > 1e-4f ? std::clamp(glm::dot(to / d, listenerRight_), -1.0f, 1.0f) : 0.0f;
  // Constant loudness in the centre; the far side fades to 40 %.
  float left = pan > 0 ? 1 - 0.6f * pan : 1;
  float right = pan < 0 ? 1 + 0.6f * pan : 1;
  if (auto* c = chunk(clip)) play(c, volume * gain, left, right, bus);
}

void DesktopAudio::setLevels(const MixLevels& levels) {
  levels_ = levels;
  if (!open_) return;
  mixer_.setLevels(levels);
  applyMusicVolume();
}

void DesktopAudio::applyMusicVolume() {
  // The master is the mixer's; the music bus rides on the stream's own volume.
  if (open_) Mix_VolumeMusic(int(std::lround(musicVolume_ * levels_.bus[int(Bus::Music)] * MIX_MAX_VOLUME)));
}

void DesktopAudio::playMusic(const AudioClip* clip, float volume) {
  musicVolume_ = clip ? std::clamp(volume, 0.0f, 1.0f) : 0;
  applyMusicVolume();
  if (clip == music_) return;
  music_ = clip;
  if (!open_) return;
  Mix_HaltMusic();
  if (playing_) Mix_FreeMusic(playing_);
  playing_ = nullptr;
  if (!clip) return;
  auto file = assetFile(root_, clip->path());
  playing_ = Mix_LoadMUS(file.string().c_str());
  if (!playing_) {
    if (failed_.insert(clip->path()).second)
      app_.log("audio: cannot read " + clip->path() + ": " + Mix_GetError());
    return;
  }
  Mix_PlayMusic(playing_, -1);
  if (musicHeld_) Mix_PauseMusic();
}

void DesktopAudio::setPaused(bool paused) {
  gamePaused_ = paused;
  applyPause();
}

void DesktopAudio::setSystemPaused(bool paused) {
  systemPaused_ = paused;
  applyPause();
}

void DesktopAudio::setMusicPaused(bool paused) {
  musicPaused_ = paused;
  applyPause();
}

void DesktopAudio::applyPause() {
  if (!open_) return;
  const bool all = gamePaused_ || systemPaused_;
  if (all != mixerPaused_) {
    mixerPaused_ = all;
    mixer_.setHeld(all);
  }
  const bool music = all || musicPaused_;
  if (music == musicHeld_) return;
  musicHeld_ = music;
  if (music)
    Mix_PauseMusic();
  else
    Mix_ResumeMusic();
}

}  // namespace tz::desktop
