// The state of one run. Every operation takes what it needs from here by
// reference; nothing of a run lives in globals, so any operation can run in a
// temp directory with a fake Env.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <set>
#include <string>

#include "core/config.h"
#include "core/group_commit.h"
#include "core/log.h"
#include "core/msg_base.h"
#include "core/run_stats.h"
#include "platform/clock_names.h"
#include "platform/env.h"
#include "platform/file_ops.h"
#include "platform/name_index.h"

namespace qv {

enum RunFlag : uint16_t {
  kRunRequestsProcessed = 0x01,
  kRunAnnouncementsWritten = 0x02,
};

struct RunContext {
  explicit RunContext(Env& e, std::FILE* out = stdout, std::FILE* errorsOut = stderr)
      : env(e), console(out), errors(errorsOut), log(e, out, errorsOut) {}

  Env& env;
  // Where listings, help and the echo of the log go.
  std::FILE* console;
  // Where the few messages go that no log can hold: the log is not open yet,
  // or it could not be opened.
  std::FILE* errors;
  std::string configPath;
  Config config;
  bool configChanged = false;
  uint16_t runFlags = 0;
  RunStats stats;
  StatusText status;
  Log log;
  // How files that hold passwords are created: the owner's alone, or open to
  // the mailer's group once MailerGroup named one that exists.
  FileAccess secretAccess{true, std::nullopt};
  // Opened on first use (NetmailArea), closed once at the end of the run.
  std::unique_ptr<MsgArea> netmailArea;
  // The counters behind names made from the clock; the run writes them back
  // before it lets go of its lock.
  ClockNameCounters clockNames{env};
  // The case-blind lookup of names in the areas' directories.
  DirectoryNameIndex areaNames{env};
  // Set while a batch is taken in (see GroupCommit).
  GroupCommit* groupCommit = nullptr;
};

// Writes line and a line feed to the run's errors stream, when it has one.
void ReportError(RunContext& run, const std::string& line);

// The run's netmail area at config.netmail, opened when it is not open yet;
// none when that path is empty or no directory. Callers log their own
// message for a failure; the next call tries again.
MsgArea* NetmailArea(RunContext& run);
// Closes the open netmail area and opens it afresh, so that messages other
// programs stored since it was opened are seen; none as for NetmailArea.
MsgArea* ReopenNetmailArea(RunContext& run);
// Closes the netmail area if it is open.
void CloseNetmailArea(RunContext& run);

}  // namespace qv
