#pragma once
#include <vector>

#include "engine/assets.h"
#include "engine/component.h"

namespace tz {

class MeshRenderer;

// Shows the stored skin choice on the own renderer's material instance, every frame of
// the scenes "CarSelection" and "Levels".
class changetexture : public Component {
 public:
  static void describe(auto& b) {
    b.field("m_MainTexture", &changetexture::mainTexture)
        .op("one", &changetexture::one)
        .op("two", &changetexture::two)
        .op("three", &changetexture::three)
        .op("four", &changetexture::four)
        .op("five", &changetexture::five)
        .op("six", &changetexture::six)
        .op("seven", &changetexture::seven)
        .op("eight", &changetexture::eight)
        .op("nine", &changetexture::nine)
        .op("ten", &changetexture::ten)
        .op("eleven", &changetexture::eleven)
        .op("twelve", &changetexture::twelve)
        .op("thirteen", &changetexture::thirteen)
        .op("forteen", &changetexture::fourteen)
        .op("fifteen", &changetexture::fifteen)
        .op("sixteen", &changetexture::sixteen)
        .op("seventeen", &changetexture::seventeen)
        .op("eighteen", &changetexture::eighteen)
        .op("ninteen", &changetexture::nineteen)
        .op("twenty", &changetexture::twenty);
  }
  std::vector<const Texture*> mainTexture;
  MeshRenderer* renderer = nullptr;

  void create() override;
  void update() override;

  void one() { apply(0); }
  void two() { apply(1); }
  void three() { apply(2); }
  void four() { apply(3); }
  void five() { apply(4); }
  void six() { apply(5); }
  void seven() { apply(6); }
  void eight() { apply(7); }
  void nine() { apply(8); }
  void ten() { apply(9); }
  void eleven() { apply(10); }
  void twelve() { apply(11); }
  void thirteen() { apply(12); }
  void fourteen() { apply(13); }
  void fifteen() { apply(14); }
  void sixteen() { apply(15); }
  void seventeen() { apply(16); }
  void eighteen() { apply(17); }
  void nineteen() { apply(18); }
  void twenty() { apply(19); }

 private:
  void apply(size_t k);
  void select(int v);
};

// Picks a shared-material texture by the selected level, and can cycle all ten, one
// every 3 game seconds.
class changetextureColor : public Component {
 public:
  static void describe(auto& b) {
    b.field("m_MainTexture", &changetextureColor::mainTexture)
        .op("one", &changetextureColor::one)
        .op("two", &changetextureColor::two)
        .op("three", &changetextureColor::three)
        .op("four", &changetextureColor::four)
        .op("five", &changetextureColor::five)
        .op("six", &changetextureColor::six)
        .op("seven", &changetextureColor::seven)
        .op("eight", &changetextureColor::eight)
        .op("nine", &changetextureColor::nine)
        .op("ten", &changetextureColor::ten);
  }
  std::vector<const Texture*> mainTexture;
  MeshRenderer* renderer = nullptr;

  void create() override;

  void one() { step(0, "two"); }
  void two() { step(1, "three"); }
  void three() { step(2, "four"); }
  void four() { step(3, "five"); }
  void five() { step(4, "six"); }
  void six() { step(5, "seven"); }
  void seven() { step(6, "eight"); }
  void eight() { step(7, "nine"); }
  void nine() { step(8, "ten"); }
  // Closes the ring: ten steps of 3 seconds make a full round of 30.
  void ten() { step(9, "one"); }

 private:
  void apply(size_t k);
  void step(size_t k, const char* next);
};

}  // namespace tz
