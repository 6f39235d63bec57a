// The state of one run that its steps share. Every operation takes what it
// needs from here by reference (one that needs only the Env and the Log
// takes those); nothing of a run lives in globals, so any operation can run
// in a temp directory with a fake Env. What only the program entry uses
// (its streams, the configuration's path, what the exit code is made of)
// stays with the entry.
#pragma once

#include <cstdio>
#include <memory>
#include <set>
#include <string>

#include "core/config.h"
#include "core/log.h"
#include "core/msg_base.h"
#include "core/run_stats.h"
#include "core/write_batch.h"
#include "platform/clock_names.h"
#include "platform/env.h"
#include "platform/file_ops.h"
#include "platform/name_index.h"

namespace qv {

struct RunContext {
  // The log echoes its lines to logEcho and its errors to logErrors (none:
  // to nothing).
  explicit RunContext(Env& e, std::FILE* logEcho = stdout, std::FILE* logErrors = stderr)
      : env(e), log(e, logEcho, logErrors) {}

  Env& env;
  Config config;
  // The file config was read from; a batch that changed config writes it
  // there (see config_batch.h).
  std::string configPath;
  // Whether the log has told that the configuration could not be written:
  // every later batch of the run tries again, and says nothing new.
  bool configFailureLogged = false;
  // The files in the hold directory the log has told it leaves alone: the
  // records are read several times a run, and each is told of once.
  std::set<std::string> untrustedRecordsLogged;
  // Set once a full disk or an I/O error kept a file from being stored or a
  // batch from being written (see StopIntake): what arrived stays as it
  // came, and nothing more is taken in during this run.
  bool intakeStopped = false;
  // Set by every step that changes the configuration in memory: the run
  // writes the file again at its end.
  bool configChanged = false;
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
  // What the run's actions have written and not yet committed (see
  // write_batch.h); every writer adds to it, and each action commits it.
  WriteBatch batch;
  // stats.sentToDownlinks when the last batch was committed: what a batch
  // that failed may not have sent is not counted.
  uint16_t sentWhenCommitted = 0;
};

// The run's netmail area at config.netmail, opened when it is not open yet;
// none when that path is empty or no directory. Callers log their own
// message for a failure; the next call tries again.
MsgArea* NetmailArea(RunContext& run);
// Closes the open netmail area and opens it afresh, so that messages other
// programs stored since it was opened are seen; none as for NetmailArea.
MsgArea* ReopenNetmailArea(RunContext& run);
// Closes the netmail area if it is open.
void CloseNetmailArea(RunContext& run);

// Stops the run's intake (run.intakeStopped); the log says so once (the
// status mail tells of the file that could not be stored).
void StopIntake(RunContext& run);

}  // namespace qv
