#pragma once
#include <cstdint>

#include "engine/component.h"
#include "engine/field_codec.h"

namespace tz {

// A sting for a screen: plays its clip once each time its object comes into view (a
// panel that opens), on no source of its own, heard wherever the camera is.
class ShowSound : public Component {
 public:
  static void describe(auto& b) { b.field("clip", &ShowSound::clip).field("volume", &ShowSound::volume); }
  const AudioClip* clip = nullptr;
  float volume = 1;

  void update() override;

 private:
  int64_t lastFrame_ = -2;  // the last frame the object was in view
};

}  // namespace tz
