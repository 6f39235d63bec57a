// What of a run only the program entry holds, beside the run context it
// hands to every step: where its texts go, the configuration file it read,
// and what the exit code is made of.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

namespace qv {

enum RunFlag : uint16_t {
  kRunRequestsProcessed = 0x01,
  kRunAnnouncementsWritten = 0x02,
};

struct RunEntry {
  // Where listings, help and the echo of the log go.
  std::FILE* console = stdout;
  // Where the few messages go that no log can hold: the log is not open yet,
  // or it could not be opened.
  std::FILE* errors = stderr;
  std::string configPath;
  uint16_t runFlags = 0;
};

}  // namespace qv
