#include "tic/outbound/busy_flag.h"

#include "core/text.h"

namespace qv {

namespace {

// A flag holds a process id and a line end; anything longer is someone
// else's format.
constexpr size_t kMaxFlagContents = 32;
constexpr size_t kMaxIdDigits = 10;
// A stale flag is replaced at once; should stale flags keep coming back,
// they are waited for like live ones, so the wait stays bounded.
constexpr int kMaxStaleRemovals = 2;

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

std::optional<int64_t> FlagProcessId(std::string_view contents) {
  while (!contents.empty() && IsBlank(contents.front())) contents.remove_prefix(1);
  while (!contents.empty() && IsBlank(contents.back())) contents.remove_suffix(1);
  if (contents.empty() || contents.size() > kMaxIdDigits) return std::nullopt;
  int64_t pid = 0;
  for (const char c : contents) {
    if (c < '0' || c > '9') return std::nullopt;
    pid = pid * 10 + (c - '0');
  }
  if (pid == 0) return std::nullopt;
  return pid;
}

// Up to one byte more than a flag of ours can hold; none when unreadable. A
// pipe in its place is no flag to judge: a read would wait for its writer.
std::optional<std::string> ReadFlag(Env& env, const std::string& path) {
  OpenResult opened = env.Open(path, OpenMode::kRead);
  if (!opened.ok() || !opened.file->IsRegularFile()) return std::nullopt;
  std::string contents(kMaxFlagContents + 1, '\0');
  size_t got = 0;
  while (got < contents.size()) {
    const int64_t n = opened.file->Read(contents.data() + got, contents.size() - got);
    if (n < 0) return std::nullopt;
    if (n == 0) break;
    got += static_cast<size_t>(n);
  }
  contents.resize(got);
  return contents;
}

}  // namespace

BusyFlag::BusyFlag(BusyFlag&& other) noexcept : env_(other.env_), path_(std::move(other.path_)) {
  other.path_.clear();
}

BusyFlag::~BusyFlag() {
  // A flag that cannot be removed stays until it counts as stale.
  if (!path_.empty()) (void)env_->Remove(path_);
}

std::optional<BusyFlag> BusyFlag::Acquire(Env& env, const std::string& path, BusyStatus& status,
                                          RetryBound bound) {
  std::chrono::milliseconds waited{0};
  int staleRemovals = 0;
  for (;;) {
    // A flag without its id could not be judged after a crash: the id goes
    // in before the flag has its name.
    const NewFileStatus made = WriteNewFile(env, path, BusyFlagContents(env.ProcessId()));
    if (made == NewFileStatus::kWritten) {
      status = BusyStatus::kAcquired;
      return std::optional<BusyFlag>(BusyFlag(env, path));
    }
    if (made != NewFileStatus::kExists) {
      status = BusyStatus::kFailed;
      return std::nullopt;
    }
    // Between the look and the removal nobody else replaces a stale flag:
    // our runs on a node take turns, and the mailer removes only its own.
    if (staleRemovals < kMaxStaleRemovals && IsStaleBusyFlag(env, path) && env.Remove(path)) {
      ++staleRemovals;
      continue;
    }
    if (waited >= bound.total) {
      status = BusyStatus::kBusy;
      return std::nullopt;
    }
    env.Sleep(bound.pause);
    waited += bound.pause;
  }
}

std::string BusyFlagContents(int64_t pid) {
  return Format("%lld\n", static_cast<long long>(pid));
}

bool IsStaleBusyFlag(Env& env, const std::string& path) {
  const std::optional<std::string> contents = ReadFlag(env, path);
  std::optional<int64_t> pid;
  if (contents && contents->size() <= kMaxFlagContents) pid = FlagProcessId(*contents);
  if (pid) return *pid == env.ProcessId() || !env.ProcessExists(*pid);
  const std::optional<FileInfo> info = env.Stat(path);
  return info && !info->isDirectory && env.Now() - info->modified >= kIdlessFlagStaleSeconds;
}

BusyClaim ClaimBusyFlag(Env& env, OutboundSession& out, const std::string& path) {
  BusyClaim claim;
  claim.path_ = path;
  if (out.busyFlags().held.count(path)) {
    claim.status_ = BusyStatus::kAcquired;
    return claim;
  }
  // Every later file for a node found busy would wait the whole bound again:
  // one more try, no wait.
  RetryBound bound;
  if (out.busyFlags().givenUp.count(path)) bound.total = std::chrono::milliseconds{0};
  std::optional<BusyFlag> acquired = BusyFlag::Acquire(env, path, claim.status_, bound);
  if (acquired) claim.own_.emplace(std::move(*acquired));
  if (claim.status_ == BusyStatus::kBusy) out.busyFlags().givenUp.try_emplace(path, false);
  return claim;
}

bool FirstReportOfBusy(OutboundSession& out, const std::string& path) {
  bool& reported = out.busyFlags().givenUp[path];
  if (reported) return false;
  reported = true;
  return true;
}

void KeepBusyFlag(OutboundSession& out, BusyClaim& claim, const std::string& holder) {
  if (!claim.ok()) return;
  BusyFlagRegistry::Held& held = out.busyFlags().held[claim.path_];
  if (claim.own_ && !held.flag) held.flag = std::make_unique<BusyFlag>(std::move(*claim.own_));
  claim.own_.reset();
  held.holders.insert(holder);
}

void ReleaseBusyFlag(OutboundSession& out, const std::string& path, const std::string& holder) {
  const auto it = out.busyFlags().held.find(path);
  if (it == out.busyFlags().held.end()) return;
  const auto one = it->second.holders.find(holder);
  if (one != it->second.holders.end()) it->second.holders.erase(one);
  if (it->second.holders.empty()) out.busyFlags().held.erase(it);
}

}  // namespace qv
