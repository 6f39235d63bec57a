#include "tic/busy_flag.h"

namespace qv {

BusyFlag::BusyFlag(BusyFlag&& other) noexcept : env_(other.env_), path_(std::move(other.path_)) {
  other.path_.clear();
}

BusyFlag::~BusyFlag() {
  if (!path_.empty()) env_->Remove(path_);
}

std::optional<BusyFlag> BusyFlag::Acquire(Env& env, const std::string& path, BusyStatus& status,
                                          RetryBound bound) {
  std::chrono::milliseconds waited{0};
  for (;;) {
    OpenResult r = env.Open(path, OpenMode::kCreateExclusive);
    if (r.ok()) {
      status = BusyStatus::kAcquired;
      return BusyFlag(env, path);
    }
    if (r.status != OpenStatus::kExists) {
      status = BusyStatus::kFailed;
      return std::nullopt;
    }
    if (waited >= bound.total) {
      status = BusyStatus::kBusy;
      return std::nullopt;
    }
    env.Sleep(bound.pause);
    waited += bound.pause;
  }
}

bool WaitWhileBusy(Env& env, const std::string& path, RetryBound bound) {
  std::chrono::milliseconds waited{0};
  while (env.Stat(path)) {
    if (waited >= bound.total) return true;
    env.Sleep(bound.pause);
    waited += bound.pause;
  }
  return false;
}

}  // namespace qv
