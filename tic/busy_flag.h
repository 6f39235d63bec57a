// A node's busy flag: the mailer stays away from a node's flow files while
// its ".bsy" file exists, and so does this program while another one holds it.
#pragma once

#include <optional>
#include <string>

#include "platform/env.h"
#include "platform/file_ops.h"

namespace qv {

enum class BusyStatus { kAcquired, kBusy, kFailed };

class BusyFlag {
 public:
  BusyFlag(BusyFlag&& other) noexcept;
  BusyFlag& operator=(BusyFlag&&) = delete;
  BusyFlag(const BusyFlag&) = delete;
  ~BusyFlag();

  // Creates path exclusively, waiting within bound while someone else's flag
  // is there. status tells why there is none: kBusy when the wait ran out,
  // kFailed when the flag cannot be made at all (e.g. no write access).
  static std::optional<BusyFlag> Acquire(Env& env, const std::string& path, BusyStatus& status,
                                         RetryBound bound = {});

 private:
  BusyFlag(Env& env, std::string path) : env_(&env), path_(std::move(path)) {}

  Env* env_;
  std::string path_;
};

// True while a flag of that name exists, waiting within bound for it to go.
bool WaitWhileBusy(Env& env, const std::string& path, RetryBound bound = {});

}  // namespace qv
