// The game's music: two compositions of our own written as General MIDI files, which the
// build renders with a GM soundfont (fluidsynth), then folds into seamless loops.
//   musicgen compose OUTDIR             -> OUTDIR/menu_theme.mid, OUTDIR/level_loop.mid
//   musicgen loop PIECE IN.wav OUT.wav -> OUT.wav cut to the piece's length, the tail past the cut
//                                           (reverb, releases) mixed back into the start,
//                                           peak at 80% of full scale
// Output is deterministic.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr int kTicks = 480;  // per quarter note

struct Event {
  uint32_t tick;
  int order;  // note-offs before note-ons at the same tick
  std::vector<uint8_t> bytes;
};

class Track {
 public:
  explicit Track(int channel) : ch_(channel) {}
  void program(int p) { events_.push_back({0, 0, {uint8_t(0xC0 | ch_), uint8_t(p)}}); }
  void control(int c, int v) { events_.push_back({0, 0, {uint8_t(0xB0 | ch_), uint8_t(c), uint8_t(v)}}); }
  // start and length in quarter notes.
  void note(double start, double len, int key, int velocity) {
    uint32_t on = uint32_t(start * kTicks), off = uint32_t((start + len) * kTicks) - 1;
    events_.push_back({on, 1, {uint8_t(0x90 | ch_), uint8_t(key), uint8_t(std::clamp(velocity, 1, 127))}});
    events_.push_back({off, 0, {uint8_t(0x80 | ch_), uint8_t(key), 0}});
  }
  std::vector<uint8_t> encode(uint32_t endTick) const {
    auto ev = events_;
    std::stable_sort(ev.begin(), ev.end(), [](const Event& a, const Event& b) {
      return a.tick != b.tick ? a.tick < b.tick : a.order < b.order;
    });
    std::vector<uint8_t> out;
    uint32_t last = 0;
    auto delta = [&](uint32_t t) {
      uint32_t d = t - last;
      last = t;
      uint8_t buf[5];
      int n = 0;
      buf[n++] = d & 0x7F;
      while (d >>= 7) buf[n++] = 0x80 | (d & 0x7F);
      while (n) out.push_back(buf[--n]);
    };
    for (auto& e : ev) {
      delta(e.tick);
      out.insert(out.end(), e.bytes.begin(), e.bytes.end());
    }
    delta(std::max(endTick, last));
    out.insert(out.end(), {0xFF, 0x2F, 0x00});
    return out;
  }

 private:
  int ch_;
  std::vector<Event> events_;
};

void be32(std::vector<uint8_t>& v, uint32_t x) {
  for (int s = 24; s >= 0; s -= 8) v.push_back(uint8_t(x >> s));
}

bool writeMidi(const fs::path& path, double bpm, double quarters, const std::vector<Track>& tracks) {
  std::vector<uint8_t> f = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 1};
  f.push_back(uint8_t((tracks.size() + 1) >> 8));
  f.push_back(uint8_t(tracks.size() + 1));
  f.push_back(kTicks >> 8);
  f.push_back(kTicks & 0xFF);
  const uint32_t end = uint32_t(quarters * kTicks);
  uint32_t usPerQuarter = uint32_t(60e6 / bpm);
  std::vector<uint8_t> tempo = {
      0x00, 0xFF, 0x51, 0x03, uint8_t(usPerQuarter >> 16), uint8_t(usPerQuarter >> 8), uint8_t(usPerQuarter),
      0x00, 0xFF, 0x2F, 0x00};
  auto chunk = [&](const std::vector<uint8_t>& body) {
    f.insert(f.end(), {'M', 'T', 'r', 'k'});
    be32(f, uint32_t(body.size()));
    f.insert(f.end(), body.begin(), body.end());
  };
  chunk(tempo);
  for (auto& t : tracks) chunk(t.encode(end));
  FILE* out = std::fopen(path.string().c_str(), "wb");
  if (!out) return false;
  bool ok = std::fwrite(f.data(), 1, f.size(), out) == f.size();
  return std::fclose(out) == 0 && ok;
}

// General MIDI programs and drum keys used below.
enum Program {
  kPiano = 0,
  kWarmPad = 89,
  kStrings = 48,
  kSynthStrings = 50,
  kFingerBass = 33,
  kSynthBass = 38,
  kFrenchHorn = 60,
  kBrass = 61,
  kSquareLead = 80,
  kChoirPad = 91,
  kHarp = 46,
  kGuitarMuted = 28
};
enum Drum {
  kKick = 36,
  kSnare = 38,
  kClap = 39,
  kClosedHat = 42,
  kOpenHat = 46,
  kCrash = 49,
  kTomLow = 45,
  kTomMid = 47,
  kShaker = 70
};

// A chord: root (MIDI key) and the intervals above it.
struct Chord {
  int root;
  std::vector<int> tones;
};
Chord minor(int r) { return {r, {0, 3, 7}}; }
Chord major(int r) { return {r, {0, 4, 7}}; }

// Each piece's tempo and length, for composing and for cutting its loop.
struct Piece {
  const char* name;
  double bpm;
  int bars;  // of four quarters
  double seconds() const { return bars * 4 * 60.0 / bpm; }
};
constexpr Piece kMenu{"menu_theme", 92, 16}, kLevel{"level_loop", 128, 16};

// Menu: calm, a little tense, 92 BPM in A minor. 16 bars of four: pad, harp arpeggio,
// horn melody over the second half.
bool composeMenu(const fs::path& dir) {
  const std::vector<Chord> prog = {minor(57), major(53), major(48), major(55),
                                   minor(57), major(53), minor(50), major(52)};
  Track pad(0), arp(1), bass(2), horn(3), drums(9);
  pad.program(kWarmPad);
  arp.program(kHarp);
  bass.program(kFingerBass);
  horn.program(kFrenchHorn);
  for (auto* t : {&pad, &arp, &bass, &horn}) t->control(91, 70);  // reverb send
  pad.control(7, 80);
  arp.control(7, 88);
  horn.control(7, 92);
  for (int bar = 0; bar < kMenu.bars; ++bar) {
    const Chord& c = prog[bar % prog.size()];
    double t0 = bar * 4.0;
    for (int iv : c.tones) pad.note(t0, 4, c.root + iv, 54);
    pad.note(t0, 4, c.root + 12, 40);
    // Arpeggio up and back in eighths, an octave above the pad.
    const int pattern[8] = {0, 1, 2, 3, 2, 1, 2, 1};
    for (int i = 0; i < 8; ++i) {
      int idx = pattern[i];
      int key = idx < 3 ? c.root + 12 + c.tones[idx] : c.root + 24;
      arp.note(t0 + i * 0.5, 0.5, key, 60 + (i == 0 ? 14 : 0));
    }
    bass.note(t0, 1.5, c.root - 12, 80);
    bass.note(t0 + 2.5, 1.5, c.root - 12 + (bar % 2 ? 7 : 0), 68);
    if (bar >= 4) {
      drums.note(t0, 1, kKick, 70);
      drums.note(t0 + 2.5, 1, kKick, 56);
      drums.note(t0 + 1, 1, kTomLow, 40);
      drums.note(t0 + 3, 1, kTomMid, 34);
      for (int i = 0; i < 8; ++i) drums.note(t0 + i * 0.5, 0.5, kShaker, i % 2 ? 30 : 42);
    }
  }
  // The melody: two four-bar phrases over bars 8-15, the answer falling back to the tonic.
  struct N {
    double at, len;
    int key;
  };
  const std::vector<N> phrase = {{0, 1.5, 69}, {1.5, 0.5, 71}, {2, 2, 72},   {4, 1, 72},
                                 {5, 1, 74},   {6, 2, 76},     {8, 1.5, 74}, {9.5, 0.5, 72},
                                 {10, 2, 71},  {12, 3, 67},    {15, 1, 69}};
  const std::vector<N> answer = {{0, 1.5, 76}, {1.5, 0.5, 74}, {2, 2, 72},     {4, 1, 74},  {5, 1, 72},
                                 {6, 2, 69},   {8, 1.5, 71},   {9.5, 0.5, 72}, {10, 2, 74}, {12, 4, 69}};
  for (auto& n : phrase) horn.note(32 + n.at, n.len, n.key, 78);
  for (auto& n : answer) horn.note(48 + n.at, n.len, n.key, 82);
  return writeMidi(dir / (std::string(kMenu.name) + ".mid"), kMenu.bpm, kMenu.bars * 4.0,
                   {pad, arp, bass, horn, drums});
}

// Level: driving, 128 BPM in E minor, 16 bars. Eighth-note synth bass, full kit, string
// stabs, a square lead in the second half.
bool composeLevel(const fs::path& dir) {
  const std::vector<Chord> prog = {minor(52), major(48), major(50), minor(47)};
  Track bass(0), stabs(1), pad(2), lead(3), drums(9);
  bass.program(kSynthBass);
  stabs.program(kBrass);
  pad.program(kSynthStrings);
  lead.program(kSquareLead);
  bass.control(7, 100);
  stabs.control(7, 76);
  pad.control(7, 64);
  lead.control(7, 70);
  for (auto* t : {&stabs, &pad, &lead}) t->control(91, 50);
  for (int bar = 0; bar < kLevel.bars; ++bar) {
    const Chord& c = prog[(bar / 2) % prog.size()];
    double t0 = bar * 4.0;
    // Bass: root eighths with an octave kick on the off-beat of beat 4.
    for (int i = 0; i < 8; ++i) {
      int key = c.root - 24 + (i == 7 ? 12 : 0) + (i == 3 && bar % 2 ? 7 : 0);
      bass.note(t0 + i * 0.5, 0.45, key, i % 2 ? 84 : 100);
    }
    for (int iv : c.tones) pad.note(t0, 4, c.root + iv, 46);
    // Stabs on the "and" of 2 and on 4.
    for (double at : {1.5, 3.0})
      for (int iv : c.tones) stabs.note(t0 + at, 0.4, c.root + 12 + iv, 74);
    // Kit: four on the floor from bar 2, snare on 2 and 4, sixteenth hats.
    if (bar >= 2)
      for (int b = 0; b < 4; ++b) drums.note(t0 + b, 0.5, kKick, 104);
    else
      drums.note(t0, 0.5, kKick, 100);
    drums.note(t0 + 1, 0.5, kSnare, 96);
    drums.note(t0 + 3, 0.5, kSnare, 100);
    for (int i = 0; i < 16; ++i)
      drums.note(t0 + i * 0.25, 0.25, i % 4 == 2 ? kOpenHat : kClosedHat, i % 2 ? 44 : 62);
    if (bar % 4 == 3) {
      drums.note(t0 + 3.25, 0.25, kTomMid, 84);
      drums.note(t0 + 3.5, 0.25, kTomLow, 88);
      drums.note(t0 + 3.75, 0.25, kSnare, 92);
    }
  }
  drums.note(0, 2, kCrash, 90);
  drums.note(32, 2, kCrash, 96);
  // Lead over bars 8-15: a two-bar riff and its variation.
  struct N {
    double at, len;
    int key;
  };
  const std::vector<N> riff = {{0, 0.5, 76}, {0.5, 0.5, 79}, {1, 1, 83},       {2, 0.5, 81}, {2.5, 0.5, 79},
                               {3, 1, 76},   {4, 0.75, 74},  {4.75, 0.25, 76}, {5, 1, 79},   {6, 2, 78}};
  for (int rep = 0; rep < 4; ++rep)
    for (auto& n : riff) {
      int key = n.key + (rep == 3 && n.at >= 4 ? -2 : 0);
      lead.note(32 + rep * 8 + n.at, n.len, key, 88);
    }
  return writeMidi(dir / (std::string(kLevel.name) + ".mid"), kLevel.bpm, kLevel.bars * 4.0,
                   {bass, stabs, pad, lead, drums});
}

// ---------------------------------------------------------------- loop folding

struct Wav {
  uint16_t channels = 0;
  uint32_t rate = 0;
  std::vector<int16_t> pcm;
};

uint32_t le32(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | uint32_t(p[3]) << 24; }
uint16_t le16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }

bool readWav(const fs::path& path, Wav& w) {
  FILE* f = std::fopen(path.string().c_str(), "rb");
  if (!f) return false;
  std::vector<uint8_t> d;
  uint8_t buf[65536];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) d.insert(d.end(), buf, buf + n);
  std::fclose(f);
  if (d.size() < 12 || std::memcmp(d.data(), "RIFF", 4) || std::memcmp(d.data() + 8, "WAVE", 4)) return false;
  bool fmt = false;
  for (size_t p = 12; p + 8 <= d.size();) {
    uint32_t len = le32(&d[p + 4]);
    if (p + 8 + len > d.size()) len = uint32_t(d.size() - p - 8);
    if (!std::memcmp(&d[p], "fmt ", 4) && len >= 16) {
      if (le16(&d[p + 8]) != 1 || le16(&d[p + 22]) != 16) return false;  // 16-bit PCM only
      w.channels = le16(&d[p + 10]);
      w.rate = le32(&d[p + 12]);
      fmt = true;
    } else if (!std::memcmp(&d[p], "data", 4) && fmt) {
      w.pcm.resize(len / 2);
      for (size_t i = 0; i < w.pcm.size(); ++i) w.pcm[i] = int16_t(le16(&d[p + 8 + 2 * i]));
      return w.channels > 0;
    }
    p += 8 + len + (len & 1);
  }
  return false;
}

bool writeWav(const fs::path& path, const Wav& w) {
  FILE* f = std::fopen(path.string().c_str(), "wb");
  if (!f) return false;
  std::vector<uint8_t> h;
  auto u32 = [&](uint32_t v) {
    h.insert(h.end(), {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)});
  };
  auto u16 = [&](uint16_t v) { h.insert(h.end(), {uint8_t(v), uint8_t(v >> 8)}); };
  const uint32_t bytes = uint32_t(w.pcm.size() * 2);
  h.insert(h.end(), {'R', 'I', 'F', 'F'});
  u32(36 + bytes);
  h.insert(h.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
  u32(16);
  u16(1);
  u16(w.channels);
  u32(w.rate);
  u32(w.rate * w.channels * 2);
  u16(uint16_t(w.channels * 2));
  u16(16);
  h.insert(h.end(), {'d', 'a', 't', 'a'});
  u32(bytes);
  bool ok = std::fwrite(h.data(), 1, h.size(), f) == h.size() &&
            std::fwrite(w.pcm.data(), 2, w.pcm.size(), f) == w.pcm.size();
  return std::fclose(f) == 0 && ok;
}

// The render runs past the last bar (reverb, releases); played as a loop that tail would
// be cut off at the seam. Folding it onto the start keeps the loop continuous.
int loop(const fs::path& in, const fs::path& out, double seconds) {
  Wav w;
  if (!readWav(in, w)) {
    std::fprintf(stderr, "musicgen: %s is not a 16-bit PCM WAV file\n", in.string().c_str());
    return 1;
  }
  const size_t frames = size_t(seconds * w.rate), total = w.pcm.size() / w.channels;
  if (frames == 0 || frames > total) {
    std::fprintf(stderr, "musicgen: %s is shorter than %g s\n", in.string().c_str(), seconds);
    return 1;
  }
  std::vector<int> mixed(w.pcm.begin(), w.pcm.begin() + frames * w.channels);
  for (size_t i = frames * w.channels; i < w.pcm.size(); ++i)
    mixed[(i - frames * w.channels) % mixed.size()] += w.pcm[i];
  // Both pieces leave the build at the same peak, so the music volume setting means the same for each.
  int peak = 1;
  for (int v : mixed) peak = std::max(peak, std::abs(v));
  const double gain = 0.8 * 32767 / peak;
  Wav o{w.channels, w.rate, std::vector<int16_t>(mixed.size())};
  for (size_t i = 0; i < mixed.size(); ++i) o.pcm[i] = int16_t(std::lround(mixed[i] * gain));
  if (!writeWav(out, o)) {
    std::fprintf(stderr, "musicgen: cannot write %s\n", out.string().c_str());
    return 1;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::string(argv[1]) == "compose") {
    fs::path dir = argv[2];
    fs::create_directories(dir);
    if (!composeMenu(dir) || !composeLevel(dir)) {
      std::fprintf(stderr, "musicgen: cannot write into %s\n", dir.string().c_str());
      return 1;
    }
    return 0;
  }
  if (argc == 5 && std::string(argv[1]) == "loop")
    for (const Piece& p : {kMenu, kLevel})
      if (argv[2] == std::string(p.name)) return loop(argv[3], argv[4], p.seconds());
  std::fprintf(stderr,
               "usage: musicgen compose OUTDIR | musicgen loop menu_theme|level_loop IN.wav OUT.wav\n");
  return 2;
}
