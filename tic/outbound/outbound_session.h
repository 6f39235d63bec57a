// What one run holds open towards the mailer: the ZRP archive growing for
// each packed link and the nodes' busy flags that keep the mailer away while
// flow files and archives change. The program entry makes one session per run
// and hands it by reference to every operation that sends; the session lets
// go of everything in one place and one order, archives first (their last
// bytes written), then the flags, so the mailer never takes an archive that
// still grows.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>

#include "core/buf_file.h"
#include "core/config.h"
#include "core/config_batch.h"
#include "core/run_context.h"
#include "platform/env.h"
#include "tic/control/record_announcer.h"

namespace qv {

class ArchivePacker;

// The ZRP archive written for one linked system during the run.
struct OpenArchive {
  BufFile file;
  std::string path;
  // Bytes of entries in the archive as far as this run knows; decides when it
  // is full.
  uint32_t size = 0;
};

// Nodes' busy flags as the run deals with them. held: flags kept beyond one
// step, each for as long as one of its holders is open: files attached to the
// node that still grow, one entry per user writing to one. givenUp: flags the
// run gave up waiting for, so that it waits for a node at most once; true
// once the log named the flag. Keys are the flags' paths.
struct BusyFlagRegistry {
  struct Held {
    std::unique_ptr<RunLock> flag;
    std::multiset<std::string> holders;
  };
  std::map<std::string, Held> held;
  std::map<std::string, bool> givenUp;
};

class OutboundSession {
 public:
  // packer writes the archives of packed links; with none they get their
  // files with a control file instead. announcer queues the announcements
  // that open sending records still name (none: they wait).
  explicit OutboundSession(ArchivePacker* packer = nullptr, RecordAnnouncer* announcer = nullptr)
      : packer_(packer), announcer_(announcer) {}
  ~OutboundSession() { Close(); }
  OutboundSession(const OutboundSession&) = delete;
  OutboundSession& operator=(const OutboundSession&) = delete;

  ArchivePacker* packer() const { return packer_; }
  RecordAnnouncer* announcer() const { return announcer_; }

  // The archive of user (none open until the packer opens one).
  OpenArchive& ArchiveOf(const User& user);
  // Whether an archive is open for user, without making a slot for it.
  bool HasOpenArchive(const User& user) const;

  BusyFlagRegistry& busyFlags() { return flags_; }

  // Makes dir (without its trailing '/') unless the session made or found it
  // already: the outbound of a zone is made once, not once per attach.
  // Whether it is there to be written into: the directory the configuration
  // names may be a link of the sysop's; one this program makes beside it (a
  // zone's outbound, a point's directory) must be a directory itself, never a
  // link someone put under its name.
  [[nodiscard]] bool MakeDirectoryOnce(Env& env, const std::string& dir, bool configured);

  // A flag claimed to change a node's flow file is kept until the run's
  // batch (see write_batch.h) has written the flow file and let go of what
  // it sent, so a node's flag is made and removed once per batch, not once
  // per file, and the mailer never sends what the batch may yet send again.
  // ReleaseBatchFlags lets go of them; kBatchHolder holds them.
  static constexpr const char* kBatchHolder = "batch";
  void ReleaseBatchFlags();

  // True the first time only: what killed runs left open is taken up once
  // per session, before the first new work.
  bool FirstTakeUp() { return !std::exchange(takenUp_, true); }

  // Every archive closed, then every flag removed; what is sent later in the
  // run takes new ones.
  void Close();

 private:
  ArchivePacker* packer_;
  RecordAnnouncer* announcer_;
  // By the user's address; several users may share one via node.
  std::map<std::string, OpenArchive> archives_;
  BusyFlagRegistry flags_;
  bool takenUp_ = false;
  std::set<std::string> madeDirectories_;
};

// Commits the run's batch (see CommitRun) and then lets go of the flags
// it held: the mailer gets at the nodes' flow files only once the batch's
// records and arrivals are gone.
[[nodiscard]] BatchCommit CommitBatch(RunContext& run, OutboundSession& out);

}  // namespace qv
