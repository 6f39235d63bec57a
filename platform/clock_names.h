// Names made from the clock (control files, archives, packets) must never be
// used twice and must never wait for the clock to move on. A counter per kind
// of name starts at the larger of the current clock value and the last value
// used plus one; the last value is kept in a small file in the directory the
// names are made in, so it also holds across runs.
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "platform/env.h"

namespace qv {

// The next value for names of this kind in dir. now is the current value of
// whichever clock the names are made from. The kind names the counter file
// (".qv-<kind>.seq"). Callers still create the named file exclusively where a
// clash would lose data.
uint64_t NextClockName(Env& env, const std::string& dir, const std::string& kind, uint64_t now);

// The same counters kept in memory for a run that makes many names: the file
// is read once and written when the counter passes what it last reserved
// there (kReserve names ahead) and once more at the end with the last value
// used. A run killed on the way leaves the reservation in the file, which
// lies beyond every name it made, so no name comes twice. Only one run at a
// time may hold counters for a directory (the run lock sees to that).
class ClockNameCounters {
 public:
  static constexpr uint64_t kReserve = 4096;

  explicit ClockNameCounters(Env& env) : env_(env) {}
  ~ClockNameCounters() { Flush(); }
  ClockNameCounters(const ClockNameCounters&) = delete;
  ClockNameCounters& operator=(const ClockNameCounters&) = delete;

  // As NextClockName.
  uint64_t Next(const std::string& dir, const std::string& kind, uint64_t now);
  // Every counter's last value written to its file.
  void Flush();

 private:
  struct Counter {
    uint64_t last = 0;
    uint64_t reserved = 0;  // the value the file holds
    bool used = false;
  };

  Env& env_;
  std::map<std::string, Counter> counters_;  // by the counter file's path
};

}  // namespace qv
