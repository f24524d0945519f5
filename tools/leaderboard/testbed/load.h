#pragma once
// Many players at once against a running service on 127.0.0.1, and the kill loop built on it.
#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "rules.h"

namespace tzlb {

struct LoadOptions {
  int port = 0;
  std::string code;
  int clients = 64;
  long requests = 20000;  // in all, across the clients
  double seconds = 20;    // and never longer than this
  int readEvery = 5;      // one request in this many reads the list; the rest submit
  std::string prefix;     // starts every name, to tell runs apart
  int namesPerClient = 1000;
  // Every request goes to a route that touches no storage: the same connections, parsing,
  // limits and log, as the floor the storage cost sits on.
  bool floorOnly = false;
  std::atomic<long>* answered = nullptr;  // when given, counts every 200 as it comes
};

struct LoadResult {
  long submissions = 0, reads = 0, failures = 0;
  double seconds = 0;
  double submitP50Ms = 0, submitP99Ms = 0, readP50Ms = 0, readP99Ms = 0;
  size_t maxRows = 0;        // the most rows any reply held
  std::vector<Entry> acked;  // every submission answered with 200
  double perSecond() const { return seconds > 0 ? (submissions + reads) / seconds : 0; }
  double submissionsPerSecond() const { return seconds > 0 ? submissions / seconds : 0; }
};

// Runs until `requests` are answered, `seconds` pass, or *stop is set. A client whose
// connection fails stops when stop is given (the server was killed), else it counts a
// failure and carries on.
LoadResult runLoad(const LoadOptions& opt, const std::atomic<bool>* stop = nullptr);

struct KillOptions {
  std::string binary;
  std::vector<std::string> args;  // server flags besides --port, --code and --access-log
  std::string logDir;
  int kills = 10;
  int clients = 16;
  int minMs = 20, maxMs = 300;  // how long the load runs before each kill
  unsigned seed = 1;
  // Reads the whole board back (name to best score); empty map with a message on failure.
  std::function<bool(std::vector<Entry>& all, std::string& error)> readBack;
};

struct KillResult {
  int kills = 0;
  long acked = 0;
  long lost = 0;  // acknowledged submissions whose score is not in the board
  std::string error;
};

// Starts the server, loads it, kills it with SIGKILL at a random moment, and again; after
// each kill the board is read back and every acknowledged score must be there.
KillResult runKills(const KillOptions& opt);

}  // namespace tzlb
