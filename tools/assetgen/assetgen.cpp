// Synthesises the game's sounds and textures so the repository carries no binary art.
// Output is deterministic: the same build always produces the same bytes.
//   assetgen OUTDIR   -> OUTDIR/sounds/*.wav, OUTDIR/textures/*.png
#include <stb_image_write.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Turns a list of sound recipes and a set of pixel formulas into WAV and PNG files. A recipe
// starts from a silent buffer, and the add helpers mix tones and noise into it in place; writeWav
// then scales the sum to the recipe's peak, so amplitudes within a recipe matter only relative to
// each other. Textures are computed one pixel at a time into an Image, which quantises and writes
// them. Random values come from generators seeded where they are used, so no asset depends on the
// order in which others are made. main drives both halves and turns failed writes into the exit
// code.
constexpr int kRate = 44100;
constexpr double kPi = 3.14159265358979323846;

// Fixed-seed generator: reproducible noise for both sound and texture grain.
struct Rng {
  uint64_t s;
  // A xorshift state of zero would stay zero forever. The added 1 means seed 0 starts from state 1
  // instead.
  explicit Rng(uint64_t seed) : s(seed * 0x9E3779B97F4A7C15ull + 1) {}
  uint64_t next() {
    s ^= s << 13;
    s ^= s >> 7;
    s ^= s << 17;
    return s;
  }
  // Keeps the top 53 bits, as many as a double holds exactly, and divides by 2^53. The largest
  // result is therefore just below 1.
  double uniform() { return (next() >> 11) * (1.0 / 9007199254740992.0); }  // [0,1)
  double bipolar() { return uniform() * 2.0 - 1.0; }
};

// ---------------------------------------------------------------- sound

using Samples = std::vector<double>;

// The length is truncated to whole samples: 0.035 s is 1543.5 samples and gives 1543.
Samples blank(double seconds) { return Samples(static_cast<size_t>(seconds * kRate), 0.0); }

// One-pole low-pass; cutoff in Hz.
struct LowPass {
  // y is the last output and carries over between calls, so each signal needs its own filter.
  double a, y = 0;
  // a is the share of the gap to the input closed per sample. At 350 Hz it is about 0.049, so the
  // output moves roughly 5% of the way each time.
  explicit LowPass(double hz) : a(1.0 - std::exp(-2.0 * kPi * hz / kRate)) {}
  double operator()(double x) { return y += a * (x - y); }
};

// Rises linearly to 1 over attack seconds, then decays exponentially. decayRate is per second: at
// 14 the level falls to about 37% every 1/14 s. An attack of 0 skips the division and starts at
// full level.
double envAD(double t, double attack, double decayRate) {
  if (t < attack) return t / attack;
  return std::exp(-(t - attack) * decayRate);
}

// Adds a tone whose frequency glides exponentially from f0 to f1 over its length.
void addTone(Samples& s, double start, double len, double f0, double f1, double amp, double attack,
             double decayRate, double harmonic2 = 0.0, double harmonic3 = 0.0) {
  size_t first = static_cast<size_t>(start * kRate);
  size_t n = static_cast<size_t>(len * kRate);
  double phase = 0;
  // A tone that runs past the buffer is cut there, before its release has finished, so the caller
  // must size the buffer to hold it.
  for (size_t i = 0; i < n && first + i < s.size(); ++i) {
    double t = double(i) / kRate;
    // Equal times give equal pitch ratios: a glide from 320 to 70 Hz passes about 150 Hz at half
    // time, not 195. Both frequencies must be above zero.
    double f = f0 * std::pow(f1 / f0, t / len);
    // The phase is summed step by step because f changes. Computing it as f times t would bend the
    // pitch away from the intended glide.
    phase += 2.0 * kPi * f / kRate;
    double v = std::sin(phase) + harmonic2 * std::sin(2 * phase) + harmonic3 * std::sin(3 * phase);
    // Short release so notes never end with a click.
    double release = std::min(1.0, (len - t) / 0.01);
    s[first + i] += amp * v * envAD(t, attack, decayRate) * release;
  }
}

// Mixes in low-passed white noise shaped by the same envelope and release as addTone. The recipes
// use different seeds, so no two layers repeat the same noise and reinforce each other.
void addNoise(Samples& s, double start, double len, double amp, double cutoffHz, double attack,
              double decayRate, uint64_t seed) {
  Rng rng(seed);
  LowPass lp(cutoffHz);
  size_t first = static_cast<size_t>(start * kRate);
  size_t n = static_cast<size_t>(len * kRate);
  for (size_t i = 0; i < n && first + i < s.size(); ++i) {
    double t = double(i) / kRate;
    double release = std::min(1.0, (len - t) / 0.01);
    // Filtering removes much of the noise's energy, more so at low cutoffs, so amp here is not the
    // level that results.
    s[first + i] += amp * lp(rng.bipolar()) * envAD(t, attack, decayRate) * release;
  }
}

// High-passed noise (noise minus its low-passed copy): cracks and clicks.
void addCrack(Samples& s, double start, double len, double amp, double cutoffHz, double decayRate,
              uint64_t seed) {
  Rng rng(seed);
  LowPass lp(cutoffHz);
  size_t first = static_cast<size_t>(start * kRate);
  size_t n = static_cast<size_t>(len * kRate);
  for (size_t i = 0; i < n && first + i < s.size(); ++i) {
    double t = double(i) / kRate;
    double x = rng.bipolar();
    // There is no attack and no release ramp, so the decay alone must bring the level down before
    // len ends. A rate of 600 over 0.01 s leaves exp(-6), about 0.25%.
    s[first + i] += amp * (x - lp(x)) * std::exp(-t * decayRate);
  }
}

// A short room: four parallel feedback combs over the dry sound, low-passed, mixed in at
// wet. Gives shots a tail that tells a yard from a dry studio.
Samples withRoom(Samples dry, double tailSeconds, double wet) {
  // Seconds per comb, which become 1309, 1636, 1812 and 1927 samples. The uneven lengths keep the
  // echoes from falling together and sounding like one pitch.
  const double delays[] = {0.0297, 0.0371, 0.0411, 0.0437};
  Samples out = dry;
  // The result is longer than the input by the tail: a 0.45 s shot with a 0.7 s tail lasts 1.15 s.
  out.resize(dry.size() + static_cast<size_t>(tailSeconds * kRate), 0.0);
  for (double d : delays) {
    size_t n = static_cast<size_t>(d * kRate);
    // For the 0.0297 s comb and a 0.7 s tail, g is about 0.75; after some 23.6 trips the echo is
    // down to 0.001. A longer delay makes fewer trips, so it gets a smaller g and all four combs
    // fade together.
    double g = std::pow(0.001, d / tailSeconds);  // -60 dB over the tail
    std::vector<double> buf(n, 0.0);
    LowPass lp(2500);
    for (size_t i = 0; i < out.size(); ++i) {
      // Past the end of the dry sound the combs are fed silence and only their feedback goes on.
      double x = i < dry.size() ? dry[i] : 0.0;
      // buf is a ring, so this slot still holds what was written n samples ago. It must be read
      // before the next line overwrites it, or the delay is lost.
      double y = buf[i % n];
      // The low-pass sits inside the loop, so every trip dulls the echo further and high
      // frequencies die first.
      buf[i % n] = x + g * lp(y);
      // The quarter averages the four combs. The dry signal is already in out at full level.
      out[i] += wet * 0.25 * y;
    }
  }
  return out;
}

// Scales the samples so the loudest reaches peak, then writes them as 16-bit mono PCM. Returns
// false if the file cannot be opened or closed.
bool writeWav(const fs::path& path, const Samples& s, double peak = 0.9) {
  // The tiny floor keeps a silent or empty buffer from dividing by zero; its samples stay at zero.
  double maxAbs = 1e-9;
  for (double v : s) maxAbs = std::max(maxAbs, std::abs(v));
  double gain = peak / maxAbs;
  std::vector<int16_t> pcm(s.size());
  for (size_t i = 0; i < s.size(); ++i)
    pcm[i] = static_cast<int16_t>(std::lround(std::clamp(s[i] * gain, -1.0, 1.0) * 32767.0));

  FILE* f = std::fopen(path.string().c_str(), "wb");
  if (!f) return false;
  // WAV fields are little-endian. Shifting the bytes out by hand gives the same file whatever the
  // host's byte order.
  auto u32 = [&](uint32_t v) {
    uint8_t b[4] = {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
    std::fwrite(b, 1, 4, f);
  };
  auto u16 = [&](uint16_t v) {
    uint8_t b[2] = {uint8_t(v), uint8_t(v >> 8)};
    std::fwrite(b, 1, 2, f);
  };
  uint32_t dataBytes = static_cast<uint32_t>(pcm.size() * 2);
  std::fwrite("RIFF", 1, 4, f);
  // The RIFF size leaves out its own 8-byte header: 4 bytes for WAVE, 24 for the fmt chunk and 8
  // for the data header make 36.
  u32(36 + dataBytes);
  std::fwrite("WAVEfmt ", 1, 8, f);
  u32(16);
  u16(1);  // PCM
  u16(1);  // mono
  u32(kRate);
  // Bytes per second: 44100 samples of 2 bytes. This and the next two fields must agree with the
  // sample format written below.
  u32(kRate * 2);
  u16(2);
  u16(16);
  std::fwrite("data", 1, 4, f);
  u32(dataBytes);
  // The cast keeps the two's complement bits, so -1 is stored as FF FF.
  for (int16_t v : pcm) u16(static_cast<uint16_t>(v));
  return std::fclose(f) == 0;
}

// Equal temperament: 3 semitones up gives 440 * 2^0.25, about 523.25 Hz.
double note(int semitonesFromA4) { return 440.0 * std::pow(2.0, semitonesFromA4 / 12.0); }

// A recipe, not rendered audio: make runs only when main asks for the samples, so one buffer at a
// time is held. The name becomes the file's stem, so two equal names would overwrite each other.
struct Sound {
  std::string name;
  // Full-scale fraction handed to writeWav. This sets how loud the sounds are against each other,
  // from 0.25 for the wind to 0.95 for the rifle.
  double peak;
  std::function<Samples()> make;
};

std::vector<Sound> sounds() {
  std::vector<Sound> list;
  list.push_back({"click", 0.7, [] {
                    Samples s = blank(0.035);
                    addTone(s, 0, 0.035, 2200, 1800, 1.0, 0.0005, 160);
                    addCrack(s, 0, 0.01, 0.6, 3000, 600, 1);
                    return s;
                  }});
  list.push_back({"victory", 0.8, [] {
                    Samples s = blank(1.25);
                    const int steps[] = {3, 7, 10, 15};  // C5 E5 G5 C6
                    for (int i = 0; i < 4; ++i) {
                      double start = i * 0.18;
                      double len = i == 3 ? 1.25 - start : 0.3;
                      addTone(s, start, len, note(steps[i]), note(steps[i]), 0.5, 0.01, i == 3 ? 2.5 : 6, 0.3,
                              0.1);
                    }
                    return s;
                  }});
  list.push_back({"defeat", 0.8, [] {
                    Samples s = blank(1.25);
                    const int steps[] = {-2, -6, -9, -14};  // G4 Eb4 C4 G3: falling C minor
                    for (int i = 0; i < 4; ++i) {
                      double start = i * 0.24;
                      double len = i == 3 ? 1.25 - start : 0.34;
                      double f = note(steps[i]);
                      addTone(s, start, len, f, f * 0.97, 0.5, 0.02, i == 3 ? 2.0 : 4, 0.5, 0.25);
                    }
                    return s;
                  }});
  list.push_back({"impact_knife", 0.8, [] {
                    Samples s = blank(0.25);
                    addTone(s, 0, 0.25, 3150, 3100, 0.4, 0.001, 22);
                    addTone(s, 0, 0.25, 4730, 4700, 0.3, 0.001, 30);
                    addTone(s, 0, 0.25, 6320, 6300, 0.2, 0.001, 40);
                    addCrack(s, 0, 0.03, 0.8, 2000, 200, 2);
                    return s;
                  }});
  list.push_back({"impact_fruits", 0.8, [] {
                    Samples s = blank(0.3);
                    addTone(s, 0, 0.3, 320, 70, 0.6, 0.002, 14);
                    addNoise(s, 0, 0.3, 1.2, 1200, 0.003, 18, 3);
                    return s;
                  }});
  list.push_back({"explosion", 0.95, [] {
                    Samples s = blank(1.6);
                    addNoise(s, 0, 1.6, 2.0, 900, 0.004, 2.6, 4);
                    addNoise(s, 0, 0.4, 0.8, 4000, 0.001, 9, 5);
                    addTone(s, 0, 1.6, 70, 35, 0.6, 0.005, 2.2);
                    return s;
                  }});
  // Footsteps on other surfaces: grass swishes, metal rings a little.
  for (int k = 1; k <= 4; ++k) {
    list.push_back({"footstep_grass_" + std::to_string(k), 0.5, [k] {
                      double len = 0.14 + 0.01 * k;
                      Samples s = blank(len);
                      addNoise(s, 0, len, 1.0, 2500 + 300 * k, 0.01, 28, 70 + k);
                      addTone(s, 0, len * 0.6, 80 + 6 * k, 50, 0.3, 0.003, 40);
                      return s;
                    }});
    list.push_back({"footstep_metal_" + std::to_string(k), 0.55, [k] {
                      double len = 0.2;
                      Samples s = blank(len);
                      addTone(s, 0, len, 110 + 7 * k, 70, 0.6, 0.002, 30);
                      addTone(s, 0, len, 1480 + 60 * k, 1470 + 60 * k, 0.15, 0.001, 22);
                      addNoise(s, 0, 0.05, 0.6, 3000, 0.001, 60, 80 + k);
                      return s;
                    }});
  }
  for (int k = 1; k <= 4; ++k) {
    std::string name = "footstep_" + std::to_string(k);
    list.push_back({name, 0.6, [k] {
                      double len = 0.11 + 0.015 * k;
                      Samples s = blank(len);
                      addTone(s, 0, len, 95 + 9 * k, 55 + 4 * k, 0.7, 0.002, 30 + 3 * k);
                      addNoise(s, 0, len, 1.0, 500 + 120 * k, 0.001, 45, 10 + k);
                      return s;
                    }});
  }
  // Shots: a crack, the body of the blast, a low thump, then the yard answers.
  list.push_back({"shot_rifle", 0.95, [] {
                    Samples s = blank(0.45);
                    addCrack(s, 0, 0.45, 1.4, 1500, 35, 20);
                    addNoise(s, 0, 0.45, 1.6, 700, 0.001, 9, 21);
                    addTone(s, 0, 0.45, 110, 45, 0.5, 0.001, 10);
                    return withRoom(s, 0.7, 0.5);
                  }});
  list.push_back({"shot_pistol", 0.9, [] {
                    Samples s = blank(0.25);
                    addCrack(s, 0, 0.25, 1.2, 2500, 45, 22);
                    addNoise(s, 0, 0.25, 1.0, 1400, 0.001, 18, 23);
                    addTone(s, 0, 0.25, 180, 80, 0.4, 0.001, 18);
                    return withRoom(s, 0.45, 0.4);
                  }});
  list.push_back({"empty_click", 0.6, [] {
                    Samples s = blank(0.08);
                    addCrack(s, 0, 0.02, 1.0, 4000, 400, 26);
                    addTone(s, 0, 0.05, 3400, 3300, 0.25, 0.0003, 120);
                    addCrack(s, 0.035, 0.02, 0.5, 3000, 500, 27);
                    return s;
                  }});
  // Bullet impacts by surface: ring for metal, knock for wood, grit for concrete, thud for bodies.
  list.push_back({"impact_metal", 0.8, [] {
                    Samples s = blank(0.35);
                    addCrack(s, 0, 0.02, 1.0, 3500, 300, 33);
                    addTone(s, 0, 0.35, 2150, 2120, 0.35, 0.0005, 14);
                    addTone(s, 0, 0.35, 3310, 3290, 0.25, 0.0005, 18);
                    addTone(s, 0, 0.35, 5120, 5100, 0.12, 0.0005, 25);
                    return s;
                  }});
  list.push_back({"impact_wood", 0.8, [] {
                    Samples s = blank(0.18);
                    addTone(s, 0, 0.18, 420, 300, 0.7, 0.001, 30, 0.3);
                    addNoise(s, 0, 0.12, 0.8, 1800, 0.001, 45, 34);
                    return s;
                  }});
  list.push_back({"impact_concrete", 0.8, [] {
                    Samples s = blank(0.25);
                    addCrack(s, 0, 0.05, 1.2, 2000, 90, 35);
                    addNoise(s, 0, 0.25, 1.0, 3500, 0.001, 16, 36);  // grit falling
                    addTone(s, 0, 0.08, 160, 90, 0.4, 0.001, 50);
                    return s;
                  }});
  list.push_back({"impact_flesh", 0.75, [] {
                    Samples s = blank(0.16);
                    addTone(s, 0, 0.16, 140, 60, 0.8, 0.002, 30);
                    addNoise(s, 0, 0.16, 0.9, 600, 0.002, 35, 37);
                    return s;
                  }});
  // Feedback for the shooter: a bright tick when a shot lands, a two-tone chime on a kill,
  // a dull grunt-like thump when the player is hurt.
  list.push_back({"hit_confirm", 0.6, [] {
                    Samples s = blank(0.07);
                    addTone(s, 0, 0.07, 1900, 1700, 0.8, 0.0005, 55, 0.2);
                    addCrack(s, 0, 0.01, 0.4, 5000, 700, 41);
                    return s;
                  }});
  list.push_back({"kill_confirm", 0.7, [] {
                    Samples s = blank(0.35);
                    addTone(s, 0, 0.12, 1318.5, 1318.5, 0.6, 0.002, 18, 0.25);
                    addTone(s, 0.09, 0.26, 1975.5, 1975.5, 0.6, 0.002, 12, 0.25);
                    addCrack(s, 0, 0.015, 0.5, 4000, 500, 42);
                    return s;
                  }});
  list.push_back({"hurt", 0.8, [] {
                    Samples s = blank(0.3);
                    addTone(s, 0, 0.3, 170, 95, 0.8, 0.005, 10, 0.5, 0.3);
                    addNoise(s, 0, 0.2, 0.6, 900, 0.003, 18, 43);
                    return s;
                  }});
  list.push_back({"enemy_shot", 0.85, [] {
                    Samples s = blank(0.32);
                    addCrack(s, 0, 0.32, 0.9, 1000, 30, 24);
                    addNoise(s, 0, 0.32, 1.3, 500, 0.001, 12, 25);
                    addTone(s, 0, 0.32, 140, 60, 0.5, 0.001, 12);
                    return s;
                  }});
  list.push_back({"reload", 0.7, [] {
                    Samples s = blank(0.6);
                    addCrack(s, 0.0, 0.04, 1.0, 3000, 150, 30);
                    addTone(s, 0.0, 0.06, 2600, 2500, 0.3, 0.0005, 80);
                    addNoise(s, 0.08, 0.22, 0.25, 3000, 0.05, 6, 31);  // slide
                    addCrack(s, 0.35, 0.05, 1.2, 2500, 120, 32);
                    addTone(s, 0.35, 0.08, 1900, 1850, 0.35, 0.0005, 60);
                    return s;
                  }});
  // The pistol's is quicker and lighter: the magazine drops, the new one clicks home,
  // the slide snaps forward.
  list.push_back({"reload_pistol", 0.7, [] {
                    Samples s = blank(0.5);
                    addCrack(s, 0.0, 0.03, 0.7, 3500, 180, 90);
                    addTone(s, 0.0, 0.04, 3100, 3000, 0.2, 0.0005, 90);
                    addCrack(s, 0.2, 0.04, 1.0, 3000, 160, 91);
                    addTone(s, 0.2, 0.06, 2300, 2250, 0.3, 0.0005, 70);
                    addNoise(s, 0.31, 0.06, 0.3, 4000, 0.005, 30, 92);  // the slide drawn back
                    addCrack(s, 0.38, 0.05, 1.3, 2800, 140, 93);
                    addTone(s, 0.38, 0.07, 1700, 1650, 0.35, 0.0005, 60);
                    return s;
                  }});
  list.push_back({"pickup", 0.7, [] {
                    Samples s = blank(0.22);
                    addTone(s, 0, 0.09, 880, 880, 0.5, 0.003, 12, 0.2);
                    addTone(s, 0.08, 0.14, 1320, 1320, 0.5, 0.003, 14, 0.2);
                    return s;
                  }});
  list.push_back({"hit", 0.8, [] {
                    Samples s = blank(0.15);
                    addTone(s, 0, 0.15, 200, 90, 0.7, 0.001, 28);
                    addNoise(s, 0, 0.15, 1.0, 2000, 0.001, 40, 40);
                    return s;
                  }});
  // A death, the same for friend and foe: a choked groan sinking away, then the body
  // and its gear hitting the ground. The lost level has its own sting (defeat).
  list.push_back({"death", 0.8, [] {
                    Samples s = blank(0.95);
                    addTone(s, 0, 0.42, 190, 105, 0.45, 0.015, 4, 0.6, 0.45);
                    addNoise(s, 0, 0.4, 0.35, 700, 0.02, 6, 50);   // breath
                    addTone(s, 0.4, 0.3, 85, 40, 0.9, 0.002, 14);  // the body lands
                    addNoise(s, 0.4, 0.25, 1.0, 500, 0.002, 22, 51);
                    addCrack(s, 0.46, 0.08, 0.35, 2500, 70, 52);      // gear rattles
                    addTone(s, 0.58, 0.25, 70, 45, 0.35, 0.002, 18);  // and settles
                    return s;
                  }});
  list.push_back({"ambient_wind", 0.25, [] {
                    // Played on repeat: the tail is cross-faded into the head so it loops cleanly.
                    const double len = 3.0, fade = 0.5;
                    Samples raw = blank(len + fade);
                    Rng rng(60);
                    LowPass a(350), b(350);
                    for (size_t i = 0; i < raw.size(); ++i) {
                      double t = double(i) / kRate;
                      double gust =
                          0.6 + 0.25 * std::sin(2 * kPi * t / len) + 0.15 * std::sin(6 * kPi * t / len + 1);
                      raw[i] = b(a(rng.bipolar())) * gust;
                    }
                    Samples s(raw.begin(), raw.begin() + static_cast<long>(len * kRate));
                    size_t nf = static_cast<size_t>(fade * kRate);
                    for (size_t i = 0; i < nf; ++i) {
                      double w = double(i) / nf;
                      s[i] = s[i] * w + raw[s.size() + i] * (1 - w);
                    }
                    return s;
                  }});

  // The enemy kinds' guns (docs/art.md, Arenas): the rusher's short, barking gun and the
  // marksman's long crack, each apart from the player's weapons and the rifleman's.
  list.push_back({"enemy_shot_rusher", 0.85, [] {
                    Samples s = blank(0.22);
                    addCrack(s, 0, 0.22, 1.0, 1800, 55, 80);
                    addNoise(s, 0, 0.22, 1.4, 900, 0.001, 22, 81);
                    addTone(s, 0, 0.22, 210, 90, 0.35, 0.001, 22);
                    return s;
                  }});
  list.push_back({"enemy_shot_marksman", 0.9, [] {
                    Samples s = blank(0.6);
                    addCrack(s, 0, 0.6, 1.5, 3200, 28, 82);
                    addNoise(s, 0, 0.6, 1.2, 450, 0.001, 7, 83);
                    addTone(s, 0, 0.6, 95, 38, 0.55, 0.001, 7);
                    return withRoom(s, 0.9, 0.55);
                  }});
  // Arena ambience, looped like the wind: filtered noise under a slow swell.
  auto ambience = [](uint64_t seed, double cutoff, double swellSeconds, double hum) {
    const double len = 4.0, fade = 0.5;
    Samples raw = blank(len + fade);
    Rng rng(seed);
    LowPass a(cutoff), b(cutoff);
    for (size_t i = 0; i < raw.size(); ++i) {
      double t = double(i) / kRate;
      double swell = 0.65 + 0.35 * std::sin(2 * kPi * t / swellSeconds);
      raw[i] = b(a(rng.bipolar())) * swell +
               hum * (std::sin(2 * kPi * 50 * t) + 0.5 * std::sin(2 * kPi * 100 * t));
    }
    Samples s(raw.begin(), raw.begin() + static_cast<long>(len * kRate));
    size_t nf = static_cast<size_t>(fade * kRate);
    for (size_t i = 0; i < nf; ++i) {
      double w = double(i) / nf;
      s[i] = s[i] * w + raw[s.size() + i] * (1 - w);
    }
    return s;
  };
  list.push_back({"ambient_harbour", 0.25, [ambience] { return ambience(61, 600, 2.0, 0.0); }});  // waves
  list.push_back({"ambient_city", 0.22, [ambience] { return ambience(62, 220, 4.0, 0.02); }});    // traffic
  list.push_back({"ambient_hall", 0.22, [ambience] { return ambience(63, 150, 1.0, 0.06); }});    // machines
  return list;
}

// ---------------------------------------------------------------- textures

struct Rgb {
  // Channels nominally run from 0 to 1. The helpers below do not clamp; Image::set does.
  double r, g, b;
};

Rgb mix(Rgb a, Rgb b, double t) {
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}
Rgb scale(Rgb a, double k) { return {a.r * k, a.g * k, a.b * k}; }

Rgb hsv(double h, double s, double v) {
  h = std::fmod(h, 1.0) * 6.0;
  int i = static_cast<int>(h);
  double f = h - i, p = v * (1 - s), q = v * (1 - s * f), t = v * (1 - s * (1 - f));
  switch (i) {
    case 0:
      return {v, t, p};
    case 1:
      return {q, v, p};
    case 2:
      return {p, v, t};
    case 3:
      return {p, q, v};
    case 4:
      return {t, p, v};
    default:
      return {v, p, q};
  }
}

// Smooth lattice noise in [0,1), tiling with the given period (cells).
struct ValueNoise {
  std::vector<double> grid;
  int period;
  ValueNoise(int period, uint64_t seed) : grid(period * period), period(period) {
    Rng rng(seed);
    for (double& g : grid) g = rng.uniform();
  }
  double at(double x, double y) const {
    int x0 = static_cast<int>(std::floor(x)), y0 = static_cast<int>(std::floor(y));
    double fx = x - x0, fy = y - y0;
    auto g = [&](int xi, int yi) {
      return grid[((yi % period + period) % period) * period + (xi % period + period) % period];
    };
    auto sm = [](double t) { return t * t * (3 - 2 * t); };
    double a = g(x0, y0) + (g(x0 + 1, y0) - g(x0, y0)) * sm(fx);
    double b = g(x0, y0 + 1) + (g(x0 + 1, y0 + 1) - g(x0, y0 + 1)) * sm(fx);
    return a + (b - a) * sm(fy);
  }
};

class Image {
 public:
  // exact: every level kept (normal maps: 32 levels would show as terraces).
  Image(int w, int h, int comp, bool exact = false)
      : w_(w), h_(h), comp_(comp), exact_(exact), px_(size_t(w) * h * comp, 255) {}
  int w() const { return w_; }
  int h() const { return h_; }
  void set(int x, int y, Rgb c, double alpha = 1.0) {
    uint8_t* p = &px_[(size_t(y) * w_ + x) * comp_];
    // Quantised to 32 levels per channel: fine grain, much better compression.
    auto q = [this](double v) {
      v = std::clamp(v, 0.0, 1.0);
      return exact_ ? uint8_t(std::lround(v * 255.0))
                    : uint8_t(std::clamp(std::lround(v * 31.0) * 255 / 31, 0L, 255L));
    };
    p[0] = q(c.r);
    p[1] = q(c.g);
    p[2] = q(c.b);
    if (comp_ == 4) p[3] = uint8_t(std::lround(std::clamp(alpha, 0.0, 1.0) * 255.0));
  }
  void fill(const std::function<Rgb(int, int)>& f) {
    for (int y = 0; y < h_; ++y)
      for (int x = 0; x < w_; ++x) set(x, y, f(x, y));
  }
  bool write(const fs::path& path) const {
    return stbi_write_png(path.string().c_str(), w_, h_, comp_, px_.data(), w_ * comp_) != 0;
  }

 private:
  int w_, h_, comp_;
  bool exact_;
  std::vector<uint8_t> px_;
};

Image skin(int i) {
  Image img(128, 128, 3);
  Rgb base = hsv(i / 20.0, 0.75 - 0.2 * (i % 3 == 2), 0.85 - 0.25 * ((i / 10) % 2));
  Rgb second = i % 4 == 3 ? Rgb{0.1, 0.1, 0.1} : hsv(i / 20.0 + 0.5, 0.6, 0.95);
  ValueNoise grain(16, 100 + i);
  ValueNoise blobs(4, 200 + i);
  int pattern = i % 5;
  img.fill([&](int x, int y) {
    double u = x / 128.0, v = y / 128.0;
    double t = 0;
    switch (pattern) {
      case 0:
        t = (std::abs(u - 0.5) < 0.08) || (std::abs(u - 0.5) > 0.12 && std::abs(u - 0.5) < 0.15);
        break;  // racing stripes
      case 1:
        t = ((x / 16 + y / 16) % 2) * 0.85;
        break;  // checker
      case 2:
        t = blobs.at(u * 4, v * 4) > 0.55;
        break;  // camo
      case 3:
        t = (int((u + v) * 8) % 2) * 0.9;
        break;  // diagonal bands
      case 4:
        t = std::abs(v - 0.5) < 0.1 + 0.06 * std::sin(u * 2 * kPi * 3);
        break;  // wave belt
    }
    Rgb c = mix(base, second, t);
    double shade = 0.9 + 0.1 * grain.at(u * 16, v * 16);
    return scale(c, shade);
  });
  return img;
}

Image flat(Rgb c) {
  Image img(32, 32, 3);
  // A slight vertical shade, from 1.05 at the top row to 0.95 at the bottom.
  img.fill([&](int, int y) { return scale(c, 1.05 - 0.1 * y / 31.0); });
  return img;
}

// Ground prints and reliefs: one seamless tile of 10 m (the plane primitive repeats its
// texture once per 10 m).
constexpr int kGroundSize = 512;
constexpr double kGroundTile = 10.0;  // metres

// The yard: packed gravel and dirt, worn paler where feet and tyres go, no seams.
Image ground() {
  Image img(kGroundSize, kGroundSize, 3);
  ValueNoise wear(4, 7), patch(8, 8), stone(128, 9);
  img.fill([&](int x, int y) {
    const double u = double(x) / kGroundSize, v = double(y) / kGroundSize;
    const double worn = 0.6 * wear.at(u * 4, v * 4) + 0.4 * patch.at(u * 8, v * 8);
    Rgb c = mix({0.42, 0.39, 0.33}, {0.6, 0.56, 0.48}, worn);
    const double s = stone.at(u * 128 + 0.5, v * 128 + 0.5);
    if (s > 0.78) c = mix(c, {0.68, 0.66, 0.6}, (s - 0.78) * 3);
    if (s < 0.18) c = scale(c, 0.8);
    return c;
  });
  return img;
}

Image wall() {
  Image img(256, 256, 3);
  ValueNoise n(32, 9), brickTone(16, 10);
  img.fill([&](int x, int y) {
    int row = y / 32;
    // Every other row is shifted by half a brick.
    int xs = x + (row % 2) * 32;
    // On shifted rows xs reaches 287, and the modulo maps that fifth brick to number 0. The halves
    // at the left and right edges so share one tone and read as a single brick across the seam.
    int bx = (xs / 64) % 4, ly = y % 32, lx = xs % 64;
    bool mortar = ly < 3 || lx < 3;
    // Steps of 3 cells keep neighbouring bricks in a row from sharing lattice points, so their
    // tones are independent.
    double tone = 0.8 + 0.2 * brickTone.at(bx * 3.0 + 0.5, row + 0.5);
    Rgb brick = scale({0.62, 0.27, 0.18}, tone * (0.88 + 0.12 * n.at(x / 8.0, y / 8.0)));
    return mortar ? Rgb{0.7, 0.68, 0.62} : brick;
  });
  return img;
}

Image crate() {
  Image img(128, 128, 3);
  ValueNoise grainN(8, 11);
  img.fill([&](int x, int y) {
    int plank = y / 21;
    // The noise bends the grain lines, and plank * 1.7 shifts their phase so they do not run on
    // from one plank to the next.
    double grain = 0.5 + 0.5 * std::sin((x * 0.15 + 6 * grainN.at(x / 16.0, y / 6.0)) + plank * 1.7);
    Rgb wood = scale({0.62, 0.44, 0.24}, 0.8 + 0.15 * grain + 0.05 * (plank % 2));
    bool frame = x < 10 || x >= 118 || y < 10 || y >= 118;
    bool brace = std::abs(x - y) < 7;
    // The two frame tests differ only on a ring one pixel wide just inside the frame, which gives
    // it a dark outline.
    bool seam = y % 21 == 0 || frame != (x < 11 || x >= 117 || y < 11 || y >= 117);
    if (frame || brace) wood = scale({0.5, 0.34, 0.17}, 0.85 + 0.15 * grain);
    // Seams are painted last, so plank joints also run across the frame and the brace.
    if (seam) wood = {0.22, 0.14, 0.07};
    return wood;
  });
  return img;
}

Image metal() {
  Image img(128, 128, 3);
  Rng rng(12);
  std::vector<double> streak(128);
  for (double& s : streak) s = rng.uniform();
  img.fill([&](int x, int y) {
    double v = 0.6 + 0.08 * streak[y] + 0.04 * std::sin(x * 0.05);
    Rgb c = {v * 0.95, v * 0.97, v};
    for (int cy : {12, 116})
      for (int cx : {12, 116}) {
        double d = std::hypot(x - cx, y - cy);
        if (d < 5)
          c = scale({0.8, 0.82, 0.85}, 1.0 - 0.06 * (d - 2));
        else if (d < 6)
          c = {0.3, 0.3, 0.32};
      }
    return c;
  });
  return img;
}

Image concrete() {
  Image img(128, 128, 3);
  // The periods match the sampling below, 128 / 16 = 8 cells and 128 / 2 = 64, so both layers
  // tile.
  ValueNoise coarse(8, 13), fine(64, 14);
  img.fill([&](int x, int y) {
    double v = 0.52 + 0.08 * coarse.at(x / 16.0, y / 16.0) + 0.06 * fine.at(x / 2.0, y / 2.0);
    return Rgb{v, v, v * 0.98};
  });
  return img;
}

// ---------------------------------------------------------------- ground materials
// Each a colour print and a relief, the relief a height field in 0..1 with its depth in
// metres, baked to a tangent-space normal map (u along the image's x, v along its rows).

struct GroundMaterial {
  std::function<double(double, double)> height;  // u, v in [0, 1) over the tile
  double depth;
  std::function<Rgb(double, double, double)> color;  // u, v, and the height there
};

// Fractal sum of wrapping noise: octave k has period base << k cells over the tile.
double fbm(const std::vector<ValueNoise>& octaves, int base, double u, double v) {
  double sum = 0, amp = 0.5, norm = 0;
  for (size_t k = 0; k < octaves.size(); ++k) {
    const double cells = double(base << k);
    sum += amp * octaves[k].at(u * cells, v * cells);
    norm += amp;
    amp *= 0.5;
  }
  return sum / norm;
}
std::vector<ValueNoise> octaves(int base, int count, uint64_t seed) {
  std::vector<ValueNoise> out;
  for (int k = 0; k < count; ++k) out.emplace_back(base << k, seed + uint64_t(k));
  return out;
}
// 0 in a thin crack along where the noise crosses one half, 1 elsewhere.
double crack(double n, double width) { return std::clamp(std::abs(n - 0.5) / width, 0.0, 1.0); }

GroundMaterial asphalt() {
  auto grit = std::make_shared<std::vector<ValueNoise>>(octaves(256, 2, 301));
  auto patch = std::make_shared<std::vector<ValueNoise>>(octaves(4, 3, 311));
  auto cracks = std::make_shared<ValueNoise>(6, 321);
  GroundMaterial m;
  m.height = [=](double u, double v) {
    const double c = crack(fbm(*patch, 4, u + 0.31, v) * 0.6 + cracks->at(u * 6, v * 6) * 0.4, 0.012);
    return (0.7 + 0.3 * fbm(*grit, 256, u, v)) * (0.4 + 0.6 * c);
  };
  m.depth = 0.006;
  m.color = [=](double u, double v, double h) {
    const double p = fbm(*patch, 4, u, v);
    Rgb tar = mix({0.17, 0.17, 0.18}, {0.27, 0.26, 0.25}, p);
    const double speck = (*grit)[0].at(u * 256 + 0.5, v * 256 + 0.5);
    if (speck > 0.8) tar = mix(tar, {0.45, 0.44, 0.42}, (speck - 0.8) * 4);
    return scale(tar, 0.75 + 0.3 * h);
  };
  return m;
}

GroundMaterial sand() {
  auto warp = std::make_shared<std::vector<ValueNoise>>(octaves(3, 3, 401));
  auto grain = std::make_shared<ValueNoise>(256, 411);
  GroundMaterial m;
  // Wind ripples some 40 cm apart, bent by the dunes beneath.
  auto ripple = [=](double u, double v) {
    const double w = fbm(*warp, 3, u, v);
    const double phase = (u * 25 + v * 5) + w * 6;  // whole periods over the tile: seamless
    const double r = 0.5 + 0.5 * std::sin(2 * kPi * phase);
    return std::pow(r, 1.6);
  };
  m.height = [=](double u, double v) {
    return 0.55 * ripple(u, v) + 0.35 * fbm(*warp, 3, u + 0.5, v) + 0.1 * grain->at(u * 256, v * 256);
  };
  m.depth = 0.05;
  m.color = [=](double u, double v, double h) {
    const Rgb base = mix({0.72, 0.58, 0.38}, {0.86, 0.74, 0.52}, fbm(*warp, 3, v, u));
    return scale(base, 0.86 + 0.2 * h + 0.05 * grain->at(u * 256 + 0.3, v * 256));
  };
  return m;
}

GroundMaterial snow() {
  auto drift = std::make_shared<std::vector<ValueNoise>>(octaves(3, 4, 501));
  auto crust = std::make_shared<ValueNoise>(128, 511);
  GroundMaterial m;
  m.height = [=](double u, double v) {
    return 0.85 * fbm(*drift, 3, u, v) + 0.15 * crust->at(u * 128, v * 128);
  };
  m.depth = 0.08;
  m.color = [=](double u, double v, double h) {
    const double sparkle = crust->at(u * 128 + 0.5, v * 128 + 0.5);
    Rgb c = mix({0.74, 0.8, 0.88}, {0.95, 0.96, 0.98}, std::clamp(h * 1.3 - 0.1, 0.0, 1.0));
    return sparkle > 0.85 ? mix(c, {1, 1, 1}, 0.6) : c;
  };
  return m;
}

GroundMaterial concreteSlabs() {
  auto stain = std::make_shared<std::vector<ValueNoise>>(octaves(5, 3, 601));
  auto fine = std::make_shared<ValueNoise>(256, 611);
  auto slabTone = std::make_shared<ValueNoise>(4, 621);
  GroundMaterial m;
  // Slabs 2.5 m square (four a tile) with sawn joints 2 cm wide.
  auto joint = [](double u, double v) {
    const double fx = std::fmod(u * 4, 1.0), fy = std::fmod(v * 4, 1.0);
    const double d = std::min({fx, 1 - fx, fy, 1 - fy}) * 2.5;  // metres to the nearest joint
    return std::clamp((d - 0.01) / 0.015, 0.0, 1.0);
  };
  m.height = [=](double u, double v) { return joint(u, v) * (0.85 + 0.15 * fine->at(u * 256, v * 256)); };
  m.depth = 0.012;
  m.color = [=](double u, double v, double h) {
    const double tone = slabTone->at(std::floor(u * 4) + 0.5, std::floor(v * 4) + 0.5);
    Rgb c = scale({0.62, 0.61, 0.58}, 0.88 + 0.12 * tone);
    c = mix(c, {0.42, 0.41, 0.38}, std::pow(fbm(*stain, 5, u, v), 3) * 1.2);
    c = scale(c, 0.93 + 0.07 * fine->at(u * 256 + 0.5, v * 256));
    return joint(u, v) < 0.5 ? scale(c, 0.55) : scale(c, 0.8 + 0.2 * h);
  };
  return m;
}

// The yard's gravel (ground()): stones proud of the dirt, ruts where it is worn.
GroundMaterial gravel() {
  auto stone = std::make_shared<ValueNoise>(128, 9);
  auto wear = std::make_shared<ValueNoise>(4, 7);
  GroundMaterial m;
  m.height = [=](double u, double v) {
    const double s = stone->at(u * 128 + 0.5, v * 128 + 0.5);
    return 0.6 * std::clamp((s - 0.4) * 2.0, 0.0, 1.0) + 0.4 * (1 - wear->at(u * 4, v * 4));
  };
  m.depth = 0.02;
  return m;
}

Image groundPrint(const GroundMaterial& m) {
  Image img(kGroundSize, kGroundSize, 3);
  img.fill([&](int x, int y) {
    const double u = (x + 0.5) / kGroundSize, v = (y + 0.5) / kGroundSize;
    return m.color(u, v, m.height(u, v));
  });
  return img;
}

// Slope of the relief by central differences over the wrapped tile, stored as n × 0.5 + 0.5.
Image groundRelief(const GroundMaterial& m, int size = kGroundSize) {
  std::vector<double> h(size_t(size) * size);
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) h[size_t(y) * size + x] = m.height((x + 0.5) / size, (y + 0.5) / size);
  auto at = [&](int x, int y) { return h[size_t((y + size) % size) * size + (x + size) % size]; };
  const double texel = kGroundTile / size;
  Image img(size, size, 3, true);
  img.fill([&](int x, int y) {
    const double dx = (at(x + 1, y) - at(x - 1, y)) * m.depth / (2 * texel);
    const double dy = (at(x, y + 1) - at(x, y - 1)) * m.depth / (2 * texel);
    const double len = std::sqrt(dx * dx + dy * dy + 1);
    return Rgb{-dx / len * 0.5 + 0.5, -dy / len * 0.5 + 0.5, 1 / len * 0.5 + 0.5};
  });
  return img;
}

// Coverage of a band of half-width hw around distance 0, antialiased over one pixel.
double band(double dist, double hw) { return std::clamp(hw - std::abs(dist) + 0.5, 0.0, 1.0); }

Image logo() {
  Image img(256, 256, 4);
  // The centre of a 256-pixel image lies between pixels 127 and 128, so the mark is symmetrical.
  const double c = 127.5;
  for (int y = 0; y < 256; ++y)
    for (int x = 0; x < 256; ++x) {
      double dx = x - c, dy = y - c, r = std::hypot(dx, dy);
      // Red marks with a dark outline so the reticle reads on any backdrop.
      double red = std::max({band(r - 100, 11), band(r - 58, 7), band(r, 12) * (r < 12.5)});
      // Picks the stretches from 24 to 60 and from 86 to 124 pixels out, leaving gaps in the arms
      // around the middle and where the outer ring's inner part begins.
      bool onCross = (std::abs(dx) < 60 && std::abs(dx) > 24) || (std::abs(dy) < 60 && std::abs(dy) > 24) ||
                     (std::abs(dx) > 86 && std::abs(dx) < 124) || (std::abs(dy) > 86 && std::abs(dy) < 124);
      // Testing both axes in onCross does no harm: where only dy qualifies, it exceeds 24 and
      // band(dy, 6) is already 0.
      double crossA = std::max(std::abs(dx) < 124 && onCross ? band(dy, 6) : 0.0,
                               std::abs(dy) < 124 && onCross ? band(dx, 6) : 0.0);
      double white = crossA;
      // The same shapes, 4 pixels wider for the rings and dot and 3 for the arms.
      double outline = std::max({band(r - 100, 15), band(r - 58, 11), band(r, 16) * (r < 16.5),
                                 std::abs(dx) < 128 && onCross ? band(dy, 9) : 0.0,
                                 std::abs(dy) < 128 && onCross ? band(dx, 9) : 0.0});
      Rgb col = {0.08, 0.06, 0.06};
      col = mix(col, {0.9, 0.1, 0.08}, red);
      // White goes on after red, so the arms lie over the rings.
      col = mix(col, {0.98, 0.96, 0.92}, white);
      // The widest coverage becomes alpha, so everything beyond the outline is transparent.
      img.set(x, y, col, std::max({outline, red, white}));
    }
  return img;
}

// The end and pause cards' frame. Drawn at 256 pixels and shown at about twice that, so
// the rim stays a thin line rather than a blurred glow.
Image uiPanel() {
  Image img(256, 256, 4);
  for (int y = 0; y < 256; ++y)
    for (int x = 0; x < 256; ++x) {
      // Rounded rectangle: distance to the inner rectangle minus the corner radius.
      double qx = std::max(std::abs(x + 0.5 - 128) - 80, 0.0),
             qy = std::max(std::abs(y + 0.5 - 128) - 80, 0.0);
      double d = std::hypot(qx, qy) - 40;
      double inside = std::clamp(0.5 - d, 0.0, 1.0);
      double border = band(d + 2.5, 1.0);
      Rgb col = mix({0.08, 0.1, 0.14}, {0.5, 0.6, 0.72}, border);
      img.set(x, y, col, std::max(inside * 0.8, border * 0.9));
    }
  return img;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: assetgen OUTDIR\n");
    return 2;
  }
  fs::path out = argv[1];
  fs::create_directories(out / "sounds");
  fs::create_directories(out / "textures");
  stbi_write_png_compression_level = 9;
  int failures = 0;
  auto check = [&](bool ok, const fs::path& p) {
    if (!ok) {
      std::fprintf(stderr, "assetgen: cannot write %s\n", p.string().c_str());
      ++failures;
    }
  };

  for (const auto& s : sounds()) {
    fs::path p = out / "sounds" / (s.name + ".wav");
    check(writeWav(p, s.make(), s.peak), p);
  }

  auto tex = [&](const std::string& name, const Image& img) {
    fs::path p = out / "textures" / (name + ".png");
    check(img.write(p), p);
  };
  for (int i = 0; i < 20; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "skin_%02d", i);
    tex(name, skin(i));
  }
  const Rgb colors[10] = {{0.85, 0.12, 0.1},  {0.95, 0.55, 0.1}, {0.95, 0.85, 0.15}, {0.2, 0.7, 0.25},
                          {0.15, 0.75, 0.8},  {0.15, 0.3, 0.85}, {0.55, 0.2, 0.75},  {0.95, 0.45, 0.65},
                          {0.93, 0.93, 0.93}, {0.1, 0.1, 0.1}};
  for (int i = 0; i < 10; ++i) tex("color_" + std::to_string(i), flat(colors[i]));
  tex("ground", ground());
  tex("ground_normal", groundRelief(gravel()));
  const std::pair<const char*, GroundMaterial> grounds[] = {{"ground_asphalt", asphalt()},
                                                            {"ground_sand", sand()},
                                                            {"ground_snow", snow()},
                                                            {"ground_concrete", concreteSlabs()}};
  for (const auto& [name, m] : grounds) {
    tex(name, groundPrint(m));
    tex(std::string(name) + "_normal", groundRelief(m));
  }
  tex("wall", wall());
  tex("crate", crate());
  tex("metal", metal());
  tex("concrete", concrete());
  tex("logo", logo());
  tex("ui_panel", uiPanel());
  return failures == 0 ? 0 : 1;
}
