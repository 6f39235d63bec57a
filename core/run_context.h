// The state of one run. Every operation takes what it needs from here by
// reference; nothing of a run lives in globals, so any operation can run in a
// temp directory with a fake Env.
#pragma once

#include <cstdint>
#include <cstdio>
#include <random>
#include <string>

#include "core/config.h"
#include "core/log.h"
#include "core/run_stats.h"
#include "platform/env.h"

namespace qv {

enum RunFlag : uint16_t {
  kRunRequestsProcessed = 0x01,
  kRunAnnouncementsWritten = 0x02,
};

struct RunContext {
  explicit RunContext(Env& e, std::FILE* out = stdout) : env(e), console(out), log(e, out) {}

  Env& env;
  // Where listings, help and the few messages that bypass the log go.
  std::FILE* console;
  std::string configPath;
  Config config;
  bool configChanged = false;
  uint16_t runFlags = 0;
  RunStats stats;
  StatusText status;
  Log log;
  // Seeded from the clock at the start of the run; picks one of the Origin
  // lines of announcements.
  std::minstd_rand random;
};

}  // namespace qv
