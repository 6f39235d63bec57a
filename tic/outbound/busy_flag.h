// A node's busy flag: the mailer stays away from a node's flow files while
// its ".bsy" file exists, and so does this program while another one holds it.
// Like the mailer's own flags, ours hold the id of the process that made
// them, so that a flag left by a killed run can be told from a live one.
#pragma once

#include <optional>
#include <string>

#include "platform/env.h"
#include "platform/file_ops.h"
#include "tic/outbound/outbound_session.h"

namespace qv {

enum class BusyStatus { kAcquired, kBusy, kFailed };

class BusyFlag final : public RunLock {
 public:
  BusyFlag(BusyFlag&& other) noexcept;
  BusyFlag& operator=(BusyFlag&&) = delete;
  BusyFlag(const BusyFlag&) = delete;
  ~BusyFlag() override;

  // Creates path, holding this process' id, and waits within bound while
  // someone else's flag is there; a stale one is removed and taken. The id
  // is written beside the flag and the whole file takes the name in one
  // step, so a run killed on the way never leaves an empty flag. status tells why there is none: kBusy when the wait ran out,
  // kFailed when the flag cannot be made at all (e.g. no write access).
  static std::optional<BusyFlag> Acquire(Env& env, const std::string& path, BusyStatus& status,
                                         RetryBound bound = {});

 private:
  BusyFlag(Env& env, std::string path) : env_(&env), path_(std::move(path)) {}

  Env* env_;
  std::string path_;
};

// "<process id>\n", as the mailer writes its flags.
std::string BusyFlagContents(int64_t pid);

// An empty or unreadable flag this old is taken for one whose maker died
// before writing its id (made by hand, or by a program that claims the name
// first): whoever writes a flag does so at once.
inline constexpr int64_t kIdlessFlagStaleSeconds = 5 * 60;

// Whether the flag at path was left behind by a process that is gone: it
// names, in decimal, a process that no longer exists, or this process,
// which asks only about flags it does not hold (ids are reused); or it holds
// no id at all (empty, unreadable, other contents) and was last written
// kIdlessFlagStaleSeconds ago or more. A live process: not stale.
bool IsStaleBusyFlag(Env& env, const std::string& path);

// The run's claim on a node's flag for one step. When the run holds the flag
// already (see KeepBusyFlag) the claim owns nothing and ends nothing;
// otherwise it owns a new flag and removes it when it goes.
class BusyClaim {
 public:
  BusyStatus status() const { return status_; }
  bool ok() const { return status_ == BusyStatus::kAcquired; }

 private:
  friend BusyClaim ClaimBusyFlag(Env& env, OutboundSession& out, const std::string& path);
  friend void KeepBusyFlag(OutboundSession& out, BusyClaim& claim, const std::string& holder);

  std::string path_;
  BusyStatus status_ = BusyStatus::kFailed;
  std::optional<BusyFlag> own_;
};

// Claims the flag at path: at once when the run holds it, else by Acquire,
// waiting only the first time the run finds that node busy.
BusyClaim ClaimBusyFlag(Env& env, OutboundSession& out, const std::string& path);

// True the first time the log is to name a flag the run gave up on, so that
// it names each busy node once.
bool FirstReportOfBusy(OutboundSession& out, const std::string& path);

// Keeps a successful claim's flag held for holder, a file attached to the
// node that grows on, until ReleaseBusyFlag for that holder or the end of the
// run; several holders share one flag, a claim may be kept for several
// holders, and a holder kept twice (two users writing to one archive) is
// released twice.
void KeepBusyFlag(OutboundSession& out, BusyClaim& claim, const std::string& holder);
// Lets go of holder's hold; the flag goes with its last holder.
void ReleaseBusyFlag(OutboundSession& out, const std::string& path, const std::string& holder);

}  // namespace qv
