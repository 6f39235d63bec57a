#include "support/fake_env.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>

namespace qv::test {

namespace {

// "dir//x" and "dir/./x" name the same file as "dir/x".
std::string Key(const std::string& path) {
  return std::filesystem::path(path).lexically_normal().string();
}

std::string KindName(unsigned kind) {
  switch (kind) {
    case FakeEnv::kFaultOpenForWrite: return "open";
    case FakeEnv::kFaultWrite: return "write";
    case FakeEnv::kFaultSync: return "sync";
    case FakeEnv::kFaultRename: return "rename";
    case FakeEnv::kFaultRemove: return "remove";
    case FakeEnv::kFaultOpenForRead: return "read-open";
    case FakeEnv::kFaultRead: return "read";
    case FakeEnv::kFaultTruncate: return "truncate";
    case FakeEnv::kFaultSetMode: return "chmod";
    case FakeEnv::kFaultLockRun: return "lock";
    default: return "mkdir";
  }
}

}  // namespace

struct FakeEnv::State {
  std::optional<int64_t> now;
  std::optional<int64_t> utcNow;
  int64_t step = 0;
  std::chrono::milliseconds slept{0};
  std::map<std::string, int> held;  // opens still held; -1 for ever
  std::set<std::string> failingWrites;
  std::map<std::string, OpenStatus> failingOpens;
  std::map<std::string, int> openCounts;
  std::optional<uint64_t> diskSpace;
  bool failSyncs = false;
  int syncs = 0;
  bool failRenames = false;
  bool lackRenameNoReplace = false;
  bool lackUnnamedFiles = false;
  std::map<std::string, std::function<void()>> afterOpen;
  std::optional<int64_t> processId;
  std::map<int64_t, bool> processes;  // faked answers of ProcessExists
  // Counted failures.
  unsigned faultKinds = 0;
  int failAt = 0;  // 0: none
  bool failAfter = false;
  int counted = 0;
  bool faulted = false;
  std::set<std::string> spared;
  std::string failedOperation;
  // Power loss: the tree under durableRoot as the disk holds it for good.
  std::string durableRoot;
  std::map<std::string, DurableFile> durable;

  // Counts one operation of kind on path; true when it is to fail.
  // label: how the failed operation is named, when not by its kind.
  bool Fails(unsigned kind, const std::string& key, const char* label = nullptr) {
    if (!(faultKinds & kind) || spared.count(key)) return false;
    ++counted;
    const bool fails = failAt > 0 && (counted == failAt || (failAfter && counted > failAt));
    if (fails && !faulted) failedOperation = (label ? label : KindName(kind)) + " " + key;
    faulted = faulted || fails;
    return fails;
  }
};

namespace {

// A real open file whose writes and syncs pass through the fake's failures.
class FakeFile : public FileHandle {
 public:
  FakeFile(std::unique_ptr<FileHandle> real, std::shared_ptr<FakeEnv::State> state,
           bool failWrites, std::string key)
      : real_(std::move(real)),
        state_(std::move(state)),
        failWrites_(failWrites),
        key_(std::move(key)) {}

  int64_t Read(void* buffer, size_t count) override {
    if (count > 0 && state_->Fails(FakeEnv::kFaultRead, key_)) return -1;
    return real_->Read(buffer, count);
  }
  int64_t Write(const void* buffer, size_t count) override {
    if (failWrites_) return -1;
    size_t allowed = count;
    if (count > 0 && state_->Fails(FakeEnv::kFaultWrite, key_)) allowed = count / 2;
    if (state_->diskSpace) allowed = static_cast<size_t>(std::min<uint64_t>(count, *state_->diskSpace));
    if (allowed == 0 && count > 0) return 0;
    const int64_t n = real_->Write(buffer, allowed);
    if (n > 0 && state_->diskSpace) *state_->diskSpace -= static_cast<uint64_t>(n);
    return n;
  }
  int64_t Seek(int64_t offset, SeekOrigin origin) override { return real_->Seek(offset, origin); }
  int64_t Position() override { return real_->Position(); }
  int64_t Size() override { return real_->Size(); }
  bool Truncate(int64_t length) override {
    return !state_->Fails(FakeEnv::kFaultTruncate, key_) && real_->Truncate(length);
  }
  // Never handed to the disk: what a test can see is the same without the
  // wait, and the sweeps sync thousands of times.
  bool Sync() override {
    ++state_->syncs;
    return !state_->failSyncs && !state_->Fails(FakeEnv::kFaultSync, key_);
  }
  bool IsRegularFile() override { return real_->IsRegularFile(); }
  // No descriptor: the kernel's copy would go around the failures.
  int NativeHandle() const override { return -1; }
  std::optional<FileInfo> Info() override { return real_->Info(); }
  FileHandle& real() { return *real_; }
  const std::string& key() const { return key_; }

 private:
  std::unique_ptr<FileHandle> real_;
  std::shared_ptr<FakeEnv::State> state_;
  bool failWrites_;
  std::string key_;
};

}  // namespace

FakeEnv::FakeEnv(Env& real) : real_(real), state_(std::make_shared<State>()) {}
FakeEnv::~FakeEnv() = default;

void FakeEnv::SetNow(int64_t clockValue) { state_->now = clockValue; }
void FakeEnv::SetUtcNow(int64_t unixSeconds) { state_->utcNow = unixSeconds; }

void FakeEnv::Advance(int64_t seconds) {
  if (state_->now) *state_->now += seconds;
  if (state_->utcNow) *state_->utcNow += seconds;
}

void FakeEnv::SetClockStep(int64_t seconds) { state_->step = seconds; }

void FakeEnv::UseRealClock() {
  state_->now.reset();
  state_->utcNow.reset();
  state_->step = 0;
}

std::chrono::milliseconds FakeEnv::slept() const { return state_->slept; }

void FakeEnv::Hold(const std::string& path, int opens) {
  if (opens != 0) state_->held[Key(path)] = opens;
}
void FakeEnv::Release(const std::string& path) { state_->held.erase(Key(path)); }

void FakeEnv::SetDiskSpace(std::optional<uint64_t> bytes) { state_->diskSpace = bytes; }
void FakeEnv::FailWrites(const std::string& path) { state_->failingWrites.insert(Key(path)); }
void FakeEnv::FailOpen(const std::string& path, OpenStatus status) {
  state_->failingOpens[Key(path)] = status;
}
void FakeEnv::FailSyncs(bool fail) { state_->failSyncs = fail; }
void FakeEnv::FailRenames(bool fail) { state_->failRenames = fail; }
void FakeEnv::LackRenameNoReplace(bool lack) { state_->lackRenameNoReplace = lack; }

void FakeEnv::ClearFailures() {
  state_->held.clear();
  state_->failingWrites.clear();
  state_->failingOpens.clear();
  state_->diskSpace.reset();
  state_->failSyncs = false;
  state_->failRenames = false;
  state_->lackRenameNoReplace = false;
  state_->lackUnnamedFiles = false;
  state_->faultKinds = 0;
  state_->failAt = 0;
}

void FakeEnv::FailOperation(int n, unsigned kinds, bool andAfter) {
  state_->faultKinds = kinds;
  state_->failAt = n;
  state_->failAfter = andAfter;
  state_->counted = 0;
  state_->faulted = false;
  state_->failedOperation.clear();
}

int FakeEnv::OperationsCounted() const { return state_->counted; }
bool FakeEnv::OperationFailed() const { return state_->faulted; }
std::string FakeEnv::FailedOperation() const { return state_->failedOperation; }
void FakeEnv::Spare(const std::string& path) { state_->spared.insert(Key(path)); }

void FakeEnv::SetProcessId(int64_t pid) { state_->processId = pid; }
void FakeEnv::SetProcessExists(int64_t pid, bool exists) { state_->processes[pid] = exists; }

void FakeEnv::AfterOpen(const std::string& path, std::function<void()> action) {
  state_->afterOpen[Key(path)] = std::move(action);
}

void FakeEnv::LackUnnamedFiles(bool lack) { state_->lackUnnamedFiles = lack; }

int FakeEnv::OpenCount(const std::string& path) const {
  const auto it = state_->openCounts.find(Key(path));
  return it == state_->openCounts.end() ? 0 : it->second;
}

OpenResult FakeEnv::Open(const std::string& path, OpenMode mode) {
  const std::string key = Key(path);
  ++state_->openCounts[key];
  OpenResult result;
  if (const auto it = state_->held.find(key); it != state_->held.end()) {
    if (it->second > 0 && --it->second == 0) state_->held.erase(it);
    result.status = OpenStatus::kHeld;
    result.error = EAGAIN;
    return result;
  }
  if (const auto it = state_->failingOpens.find(key); it != state_->failingOpens.end()) {
    result.status = it->second;
    result.error = it->second == OpenStatus::kMissing ? ENOENT : EIO;
    return result;
  }
  if (state_->Fails(OpensForReading(mode) ? kFaultOpenForRead : kFaultOpenForWrite, key)) {
    result.status = OpenStatus::kFailed;
    result.error = EIO;
    return result;
  }
  result = real_.Open(path, mode);
  if (!result.ok()) return result;
  result.file = std::make_unique<FakeFile>(std::move(result.file), state_,
                                           state_->failingWrites.count(key) > 0, key);
  if (const auto hook = state_->afterOpen.find(key); hook != state_->afterOpen.end()) {
    const std::function<void()> action = std::move(hook->second);
    state_->afterOpen.erase(hook);
    action();
  }
  return result;
}

bool FakeEnv::Remove(const std::string& path) {
  return !state_->Fails(kFaultRemove, Key(path)) && real_.Remove(path);
}

bool FakeEnv::Rename(const std::string& from, const std::string& to) {
  return !state_->failRenames && !state_->Fails(kFaultRename, Key(from)) &&
         real_.Rename(from, to);
}

MoveStatus FakeEnv::RenameNoReplace(const std::string& from, const std::string& to) {
  if (state_->lackRenameNoReplace) return MoveStatus::kUnsupported;
  if (state_->failRenames || state_->Fails(kFaultRename, Key(from))) return MoveStatus::kFailed;
  return real_.RenameNoReplace(from, to);
}

// As a file's Sync(), not handed to the disk; a directory that is not there
// cannot be synced.
bool FakeEnv::SyncDirectory(const std::string& dir) {
  ++state_->syncs;
  if (state_->failSyncs || state_->Fails(kFaultSync, Key(dir.empty() ? "." : dir))) return false;
  const auto info = real_.Stat(dir.empty() ? "." : dir);
  return info && info->isDirectory;
}

bool FakeEnv::SyncFileSystem(const std::string& dir) {
  if (!SyncDirectory(dir)) return false;
  if (!state_->durableRoot.empty()) state_->durable = ReadTree(state_->durableRoot);
  return true;
}

void FakeEnv::RememberFlushes(const std::string& root) {
  state_->durableRoot = root;
  state_->durable = ReadTree(root);
}

const std::map<std::string, DurableFile>& FakeEnv::durable() const { return state_->durable; }

std::map<std::string, DurableFile> ReadTree(const std::string& root) {
  namespace fs = std::filesystem;
  std::map<std::string, DurableFile> tree;
  std::error_code error;
  for (auto it = fs::recursive_directory_iterator(root, error);
       !error && it != fs::recursive_directory_iterator(); it.increment(error)) {
    const fs::path& path = it->path();
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0 || S_ISLNK(info.st_mode)) continue;
    const std::string relative = fs::relative(path, root).string();
    DurableFile file;
    file.mode = info.st_mode & 07777;
    file.modified = info.st_mtime;
    if (S_ISDIR(info.st_mode)) {
      tree[relative + "/"] = file;
      continue;
    }
    if (!S_ISREG(info.st_mode)) continue;
    std::ifstream in(path, std::ios::binary);
    file.contents.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    tree[relative] = std::move(file);
  }
  return tree;
}

namespace {

void SetModeAndTime(const std::string& path, const DurableFile& file) {
  (void)::chmod(path.c_str(), file.mode);  // a test's own tree: it can
  const struct timespec times[2] = {{file.modified, 0}, {file.modified, 0}};
  (void)::utimensat(AT_FDCWD, path.c_str(), times, 0);
}

}  // namespace

void RestoreTree(const std::string& root, const std::map<std::string, DurableFile>& tree) {
  namespace fs = std::filesystem;
  for (const auto& entry : fs::directory_iterator(root)) fs::remove_all(entry.path());
  // The map puts a directory before what lies in it; the directories get
  // their times once their files are in.
  for (const auto& [relative, file] : tree) {
    const std::string path = root + "/" + relative;
    if (relative.back() == '/') {
      fs::create_directories(path);
      continue;
    }
    std::ofstream(path, std::ios::binary) << file.contents;
    SetModeAndTime(path, file);
  }
  for (const auto& [relative, file] : tree)
    if (relative.back() == '/') SetModeAndTime(root + "/" + relative, file);
}

int FakeEnv::Syncs() const { return state_->syncs; }

bool FakeEnv::MakeDirectory(const std::string& path) {
  return !state_->Fails(kFaultMakeDirectory, Key(path)) && real_.MakeDirectory(path);
}
bool FakeEnv::RemoveDirectory(const std::string& path) { return real_.RemoveDirectory(path); }
std::optional<FileInfo> FakeEnv::Stat(const std::string& path) { return real_.Stat(path); }
void FakeEnv::StatNames(const NextLookup& next, const NamesDone& done) {
  real_.StatNames(next, done);
}
std::optional<FileInfo> FakeEnv::LinkStat(const std::string& path) {
  return real_.LinkStat(path);
}
std::optional<std::string> FakeEnv::RealPath(const std::string& path) {
  return real_.RealPath(path);
}

bool FakeEnv::CanWriteIn(const std::string& dir) { return real_.CanWriteIn(dir); }

// The file under a handle this env opened; another one as it is.
static FileHandle& RealFile(FileHandle& file) {
  auto* fake = dynamic_cast<FakeFile*>(&file);
  return fake ? fake->real() : file;
}

// The path a handle this env opened was opened under; empty for another one.
static std::string KeyOf(FileHandle& file) {
  auto* fake = dynamic_cast<FakeFile*>(&file);
  return fake ? fake->key() : std::string();
}

bool FakeEnv::NamesOpenFile(const std::string& path, FileHandle& file) {
  return real_.NamesOpenFile(path, RealFile(file));
}

bool FakeEnv::SetFileTime(const std::string& path, int64_t clockValue) {
  return real_.SetFileTime(path, clockValue);
}

bool FakeEnv::SetMode(const std::string& path, uint32_t mode) {
  return !state_->Fails(kFaultSetMode, Key(path)) && real_.SetMode(path, mode);
}

bool FakeEnv::ShareWithGroup(const std::string& path, uint32_t groupId) {
  return !state_->Fails(kFaultSetMode, Key(path)) && real_.ShareWithGroup(path, groupId);
}

bool FakeEnv::SetOpenFileMode(FileHandle& file, uint32_t mode) {
  return !state_->Fails(kFaultSetMode, KeyOf(file)) && real_.SetOpenFileMode(RealFile(file), mode);
}

bool FakeEnv::ShareOpenFileWithGroup(FileHandle& file, uint32_t groupId) {
  return !state_->Fails(kFaultSetMode, KeyOf(file)) &&
         real_.ShareOpenFileWithGroup(RealFile(file), groupId);
}

OpenResult FakeEnv::CreateUnnamed(const std::string& dir, bool secret) {
  OpenResult result;
  const std::string key = Key(dir.empty() ? "." : dir);
  ++state_->openCounts[key];
  if (state_->lackUnnamedFiles) {
    result.error = EOPNOTSUPP;
    return result;
  }
  if (const auto it = state_->failingOpens.find(key); it != state_->failingOpens.end()) {
    result.status = it->second;
    result.error = it->second == OpenStatus::kMissing ? ENOENT : EIO;
    return result;
  }
  if (state_->Fails(kFaultOpenForWrite, key, "create-unnamed")) {
    result.error = EIO;
    return result;
  }
  result = real_.CreateUnnamed(dir, secret);
  if (result.ok())
    result.file = std::make_unique<FakeFile>(std::move(result.file), state_,
                                             state_->failingWrites.count(key) > 0, key);
  return result;
}

std::vector<DirEntry> FakeEnv::Search(const std::string& dir, const std::string& pattern,
                                      SearchKind kind) {
  return real_.Search(dir, pattern, kind);
}


bool FakeEnv::AdoptAsNewFile(FileHandle& file, const std::string& dir,
                             std::optional<int64_t> clockValue, Adoption adoption) {
  return !state_->Fails(kFaultSetMode, Key(dir), "adopt") &&
         real_.AdoptAsNewFile(RealFile(file), dir, clockValue, adoption);
}

HardLinkStatus FakeEnv::AddHardLink(FileHandle& file, const std::string& to) {
  if (state_->failRenames || state_->Fails(kFaultRename, Key(to), "link"))
    return HardLinkStatus::kFailed;
  return real_.AddHardLink(RealFile(file), to);
}

int64_t FakeEnv::CopyData(FileHandle& source, FileHandle& target, int64_t count) {
  return Env::CopyData(source, target, count);
}

int64_t FakeEnv::Now() {
  if (!state_->now) return real_.Now();
  const int64_t value = *state_->now;
  Advance(state_->step);
  return value;
}

int64_t FakeEnv::UtcNow() {
  if (state_->utcNow) {
    const int64_t value = *state_->utcNow;
    Advance(state_->step);
    return value;
  }
  if (!state_->now) return real_.UtcNow();
  // The clock value counts from 1968, Unix time from 1970: 731 days apart.
  const int64_t value = *state_->now - 731 * 86400;
  Advance(state_->step);
  return value;
}

void FakeEnv::Sleep(std::chrono::milliseconds duration) {
  state_->slept += duration;
}

int64_t FakeEnv::ProcessId() { return state_->processId.value_or(real_.ProcessId()); }

bool FakeEnv::ProcessExists(int64_t pid) {
  const auto it = state_->processes.find(pid);
  return it != state_->processes.end() ? it->second : real_.ProcessExists(pid);
}

std::unique_ptr<RunLock> FakeEnv::LockRun(const std::string& path,
                                          std::chrono::milliseconds timeout) {
  if (state_->held.count(Key(path))) {
    Sleep(timeout);
    return nullptr;
  }
  if (state_->Fails(kFaultLockRun, Key(path))) return nullptr;
  return real_.LockRun(path, timeout);
}

std::optional<int64_t> FakeEnv::RunLockHolder(const std::string& path) {
  if (state_->held.count(Key(path))) return 0;
  return real_.RunLockHolder(path);
}

}  // namespace qv::test
