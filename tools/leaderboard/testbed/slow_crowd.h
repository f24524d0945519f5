#pragma once
// One address holding many slow connections open while another address plays normally: how
// long the second address waits for its answers.
#include <string>

namespace tzlb {

struct SlowCrowdOptions {
  int port = 0;
  std::string code;
  int slowSockets = 500;  // from crowdAddress, each sending a byte a second
  std::string crowdAddress = "127.0.0.1";
  std::string playerAddress = "127.0.0.2";  // both loopback: no other host is involved
  double seconds = 10;                      // how long the player keeps asking for the list
};

struct SlowCrowdResult {
  int opened = 0;     // slow sockets the crowd got connected
  long requests = 0;  // the player's, answered with 200
  long failures = 0;  // the player's, unanswered or not 200
  double p50Ms = 0, p99Ms = 0, worstMs = 0;
};

SlowCrowdResult runSlowCrowd(const SlowCrowdOptions& opt);

}  // namespace tzlb
