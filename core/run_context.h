// The state of one run. Every operation takes what it needs from here by
// reference; nothing of a run lives in globals, so any operation can run in a
// temp directory with a fake Env.
#pragma once

#include <cstdint>
#include <cstdio>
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
  explicit RunContext(Env& e, std::FILE* console = stdout) : env(e), log(e, console) {}

  Env& env;
  std::string configPath;
  Config config;
  bool configChanged = false;
  uint16_t runFlags = 0;
  RunStats stats;
  StatusText status;
  Log log;
};

}  // namespace qv
