#include "app/options.h"

#include <charconv>
#include <cstring>

namespace tz {

const char* usageText() {
  return "usage: target-zero [--headless] [--data-dir DIR] [--seed N] [--settings FILE]... [--script FILE]\n"
         "                   [--frames N] [--dump FILE] [--assets DIR] [--size WxH] [--screenshot FILE]\n"
         "                   [--autoplay LEVEL [--bot default|human]] [--bench] [--record FILE] [--replay "
         "FILE]\n";
}

// The number must fill the whole string, so "12x", " 5", "+5" and an empty string all fail.
static bool toInt(const std::string& s, long long& v) {
  auto r = std::from_chars(s.data(), s.data() + s.size(), v);
  return r.ec == std::errc() && r.ptr == s.data() + s.size();
}

std::optional<Options> parseOptions(int argc, char** argv, std::string& error) {
  Options o;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    auto value = [&](std::string& out) {
      if (i + 1 >= argc) {
        error = a + " needs a value";
        return false;
      }
      out = argv[++i];
      return true;
    };
    std::string v;
    long long n = 0;
    if (a == "--headless") {
      o.headless = true;
    } else if (a == "--bench") {
      o.bench = true;
    } else if (a == "--data-dir") {
      if (!value(o.dataDir)) return std::nullopt;
    } else if (a == "--seed") {
      if (!value(v) || !toInt(v, n) || n < 0) {
        if (error.empty()) error = "--seed takes a whole number";
        return std::nullopt;
      }
      o.seed = static_cast<uint64_t>(n);
    } else if (a == "--settings") {
      if (!value(v)) return std::nullopt;
      o.settings.push_back(v);
    } else if (a == "--script") {
      if (!value(o.script)) return std::nullopt;
    } else if (a == "--frames") {
      if (!value(v) || !toInt(v, n) || n < 0 || n > 100000000) {
        if (error.empty()) error = "--frames takes a whole number";
        return std::nullopt;
      }
      o.frames = static_cast<int>(n);
    } else if (a == "--dump") {
      if (!value(o.dump)) return std::nullopt;
    } else if (a == "--record") {
      if (!value(o.record)) return std::nullopt;
    } else if (a == "--replay") {
      if (!value(o.replay)) return std::nullopt;
    } else if (a == "--assets") {
      if (!value(o.assets)) return std::nullopt;
    } else if (a == "--screenshot") {
      if (!value(o.screenshot)) return std::nullopt;
    } else if (a == "--size") {
      if (!value(v)) return std::nullopt;
      auto x = v.find('x');
      long long w = 0, h = 0;
      if (x == std::string::npos || !toInt(v.substr(0, x), w) || !toInt(v.substr(x + 1), h) || w < 64 ||
          h < 64 || w > 16384 || h > 16384) {
        error = "--size takes WxH, for example 1280x720";
        return std::nullopt;
      }
      o.width = static_cast<int>(w);
      o.height = static_cast<int>(h);
    } else if (a == "--autoplay") {
      if (!value(v) || !toInt(v, n) || n < -1000000 || n > 1000000) {
        if (error.empty()) error = "--autoplay takes a level number";
        return std::nullopt;
      }
      o.autoplay = static_cast<int>(n);
    } else if (a == "--bot") {
      if (!value(o.bot)) return std::nullopt;
      if (o.bot != "default" && o.bot != "human") {
        error = "--bot takes default or human";
        return std::nullopt;
      }
    } else if (a == "--help" || a == "-h") {
      error = "help";
      return std::nullopt;
    } else {
      error = "unknown option " + a;
      return std::nullopt;
    }
  }
  if (o.bot != "default" && !o.autoplay) {
    error = "--bot chooses the bot of --autoplay";
    return std::nullopt;
  }
  if (!o.replay.empty() && (!o.script.empty() || o.autoplay || !o.record.empty())) {
    error = "--replay plays a recording alone: no --script, --autoplay or --record with it";
    return std::nullopt;
  }
  return o;
}

}  // namespace tz
