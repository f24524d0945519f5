/*
 * Plays sound effects and one music track through SDL_mixer. Both effect calls count the request,
 * stop if there is no device or a pause holds, then fetch the clip through chunk() and hand it to
 * play(), which finds a free channel. Decoded clips are cached in each clip's backendData, with
 * loaded_ keeping the list to free. The two pause flags meet in applyPause(), which turns them
 * into one mixer state.
 */
#include "backends/desktop/desktop_audio.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <cmath>
#include <glm/geometric.hpp>

#include "platform/asset_handles.h"

namespace tz::desktop {

namespace {
// Marks a clip whose file could not be read, so it is not retried every play.
char kUnreadable;
}  // namespace

DesktopAudio::~DesktopAudio() {
  if (!open_) return;
  // Playback stops before the chunks and music it reads are freed, and the device closes after
  // that.
  Mix_HaltChannel(-1);
  Mix_HaltMusic();
  if (playing_) Mix_FreeMusic(playing_);
  for (auto* c : loaded_) Mix_FreeChunk(c);
  Mix_CloseAudio();
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
  open_ = false;
}

void DesktopAudio::open() {
  if (open_) return;
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0 || Mix_OpenAudio(44100, MIX_DEFAULT_FORMAT, 2, 1024) != 0) {
    app_.log("audio: no device, running silent");
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return;
  }
  Mix_AllocateChannels(kChannels);
  open_ = true;
  // A pause requested before the device existed takes effect now.
  applyPause();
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
  auto file = root_ / clip.path();
  Mix_Chunk* c = Mix_LoadWAV(file.string().c_str());
  if (!c) {
    // insert() reports whether the path is new, so two clips with the same file log one message.
    if (failed_.insert(clip.path()).second)
      app_.log("audio: cannot read " + clip.path() + ": " + Mix_GetError());
    clip.backendData = &kUnreadable;
    return nullptr;
  }
  loaded_.push_back(c);
  clip.backendData = c;
  return c;
}

void DesktopAudio::play(Mix_Chunk* c, float volume, int left, int right) {
  const int vol = int(std::lround(std::clamp(volume, 0.0f, 1.0f) * MIX_MAX_VOLUME));
  // Volumes that round to 0 take no channel: 0.003 * 128 = 0.38.
  if (vol <= 0) return;
  // Pick the channel first so its volume and pan are set before it starts.
  int ch = -1;
  for (int i = 0; i < kChannels && ch < 0; ++i)
    if (!Mix_Playing(i)) ch = i;
  if (ch < 0) return;  // all busy: the new sound is dropped, as on a phone's mixer
  Mix_Volume(ch, vol);
  Mix_SetPanning(ch, Uint8(left), Uint8(right));
  Mix_PlayChannel(ch, c, 0);
}

int DesktopAudio::playCount(const AudioClip* clip) const {
  auto it = requests_.find(clip);
  return it == requests_.end() ? 0 : it->second;
}

void DesktopAudio::playOneShot(const AudioClip& clip, float volume) {
  // Counted before the checks, so playCount() reports requests even when nothing is heard.
  ++requests_[&clip];
  // Paused audio starts nothing: a muted game stays silent and nothing is queued up
  // to burst out when the sound comes back.
  if (!open_ || gamePaused_ || systemPaused_) return;
  if (auto* c = chunk(clip)) play(c, volume, 255, 255);
}

void DesktopAudio::playAtPoint(const AudioClip& clip, glm::vec3 position, float volume) {
  ++requests_[&clip];
  if (!open_ || gamePaused_ || systemPaused_) return;
  glm::vec3 to = position - listener_;
  float d = glm::length(to);
  float gain = distanceGain(d);
  if (gain <= 0) return;
  // A sound at the listener has no direction; dividing by its zero distance would give NaN, so it
  // is centred.
  float pan = d > 1e-4f ? std::clamp(glm::dot(to / d, listenerRight_), -1.0f, 1.0f) : 0.0f;
  // Constant loudness in the centre; the far side fades to 40 %.
  int left = int(255 * (pan > 0 ? 1 - 0.6f * pan : 1));
  // A pan of 0.5 leaves right at 255 and cuts left to 255 * 0.7, truncated to 178.
  int right = int(255 * (pan < 0 ? 1 + 0.6f * pan : 1));
  if (auto* c = chunk(clip)) play(c, volume * gain, left, right);
}

void DesktopAudio::playMusic(const AudioClip* clip, float volume) {
  musicVolume_ = clip ? std::clamp(volume, 0.0f, 1.0f) : 0;
  if (open_) Mix_VolumeMusic(int(std::lround(musicVolume_ * MIX_MAX_VOLUME)));
  // Asking for the current track again changes just its volume and doesn't restart it.
  if (clip == music_) return;
  music_ = clip;
  if (!open_) return;
  Mix_HaltMusic();
  if (playing_) Mix_FreeMusic(playing_);
  playing_ = nullptr;
  if (!clip) return;
  auto file = root_ / clip->path();
  playing_ = Mix_LoadMUS(file.string().c_str());
  if (!playing_) {
    if (failed_.insert(clip->path()).second) app_.log("audio: cannot read " + clip->path() + ": " + Mix_GetError());
    return;
  }
  Mix_PlayMusic(playing_, -1);
  // Mix_PlayMusic() starts the new track running, so a pause in force is applied again.
  if (mixerPaused_) Mix_PauseMusic();
}

void DesktopAudio::setPaused(bool paused) {
  gamePaused_ = paused;
  applyPause();
}

void DesktopAudio::setSystemPaused(bool paused) {
  systemPaused_ = paused;
  applyPause();
}

void DesktopAudio::applyPause() {
  if (!open_) return;
  bool want = gamePaused_ || systemPaused_;
  // A second reason to pause, or the end of one of two, changes nothing in the mixer.
  if (want == mixerPaused_) return;
  mixerPaused_ = want;
  if (want) {
    Mix_Pause(-1);
    Mix_PauseMusic();
  } else {
    Mix_Resume(-1);
    Mix_ResumeMusic();
  }
}

}  // namespace tz::desktop
