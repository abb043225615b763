// keygreet under a pseudo-terminal: the time from the first key reaching the terminal to
// the greeting being readable on it, over many runs, and the CPU time keygreet uses while
// it waits for a key.
//
//   pty_latency RUNS WAIT_SECONDS
//
// Prints "latency_median_us N", "latency_p99_us N" and "wait_cpu_ticks N".

#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>
#include <vector>

#include "harness.h"

using namespace harness;
using std::chrono::steady_clock;

namespace {

const std::string greeting = "My First Program";

// User and system time of a process so far, in clock ticks (/proc/PID/stat fields 14, 15).
long cpu_ticks(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  std::getline(stat, line);
  std::istringstream fields(line.substr(line.rfind(')') + 2));
  std::string field;
  long utime = 0, stime = 0;
  for (int i = 3; fields >> field; ++i) {
    if (i == 14) utime = std::stol(field);
    if (i == 15) stime = std::stol(field);
  }
  return utime + stime;
}

}  // namespace

int main(int argc, char **argv) {
  int runs = argc > 1 ? atoi(argv[1]) : 300;
  int wait_seconds = argc > 2 ? atoi(argv[2]) : 2;

  std::vector<double> latencies;
  for (int i = 0; i < runs; ++i) {
    terminal console;
    process keygreet({.program = program("keygreet"), .on_terminal = &console});
    if (!console.wait_for_key_wait_mode()) return 1;
    auto typed = steady_clock::now();
    console.type("a");
    if (console.read_screen(greeting.size()) != greeting) return 1;
    auto shown = steady_clock::now();
    latencies.push_back(std::chrono::duration<double, std::micro>(shown - typed).count());
    if (!console.wait_for_key_wait_mode()) return 1;
    console.type("b");
    if (keygreet.wait() != 0) return 1;
  }
  std::sort(latencies.begin(), latencies.end());
  printf("latency_median_us %.0f\n", latencies[latencies.size() / 2]);
  printf("latency_p99_us %.0f\n", latencies[latencies.size() * 99 / 100]);

  terminal console;
  process keygreet({.program = program("keygreet"), .on_terminal = &console});
  if (!console.wait_for_key_wait_mode()) return 1;
  long before = cpu_ticks(keygreet.pid());
  std::this_thread::sleep_for(std::chrono::seconds(wait_seconds));
  long after = cpu_ticks(keygreet.pid());
  printf("wait_cpu_ticks %ld\n", after - before);
  console.type("ab");
  return keygreet.wait() == 0 ? 0 : 1;
}
