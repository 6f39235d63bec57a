#include "tic/intake/kept_pair.h"

#include "platform/file_ops.h"
#include "platform/wildcard.h"
#include "tic/control/tic_writer.h"
#include "core/own_names.h"

namespace qv {

namespace {

constexpr int kMaxKeptVariants = 999;

void KeepInPlace(RunContext& run, const std::string& ticPath) {
  if (RenameToBad(run.env, ticPath)) CloseToOthers(run, BadName(ticPath));
}

// The directory the kept pairs go under; none (logged) when none can be had.
std::optional<std::string> KeptRoot(RunContext& run) {
  for (int variant = 0; variant < kKeptRootVariants; ++variant) {
    const std::string root = run.config.inbound + KeptRootName(variant) + "/";
    switch (MakeOwnDirectory(run.env, root)) {
      case OwnDirectory::kMade:
      case OwnDirectory::kThere:
        return root;
      case OwnDirectory::kRefused:
        continue;
      case OwnDirectory::kFailed:
        break;
    }
    break;
  }
  run.log.Message("Can't make a directory for kept files in %s", run.config.inbound.c_str());
  return std::nullopt;
}

// Where no directory of its own can be had, the data file stays beside its
// control file under a name no control file may claim (NAME.ZIP.BAD), and
// never over a file there.
bool KeepDataInPlace(RunContext& run, const std::string& dataPath) {
  const std::string kept = dataPath + std::string(kKeptExtension);
  if (!FindNameNoCase(run.env, DirectoryOf(kept), BaseNameOf(kept)) &&
      run.env.RenameNoReplace(dataPath, kept) == MoveStatus::kMoved) {
    run.log.Message("  kept as %s", kept.c_str());
    return true;
  }
  run.log.Message("Couldn't keep %s under a name of its own", dataPath.c_str());
  return false;
}

bool KeepPairInPlace(RunContext& run, const std::string& ticPath, const std::string& dataPath) {
  const bool kept = KeepDataInPlace(run, dataPath);
  KeepInPlace(run, ticPath);
  return kept;
}

}  // namespace

// A kept file whose bits cannot be narrowed keeps those the mailer gave it
// when it arrived; the sysop is told.
void CloseToOthers(RunContext& run, const std::string& path) {
  if (!MakeSecret(run.env, path, run.secretAccess))
    run.log.Message("Couldn't close %s to other users", path.c_str());
}

std::string StemOf(const std::string& name) {
  const size_t dot = name.rfind('.');
  return dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
}

std::optional<std::string> MakeKeptDirectory(RunContext& run, const std::string& stem) {
  const std::optional<std::string> found = KeptRoot(run);
  if (!found) return std::nullopt;
  const std::string& root = *found;
  for (int variant = 0; variant <= kMaxKeptVariants; ++variant) {
    const std::string dir =
        root + stem + (variant == 0 ? std::string() : "." + std::to_string(variant)) + "/";
    if (run.env.MakeDirectory(dir)) return dir;
    if (!run.env.Stat(dir)) break;  // not a name taken: no directory can be made there
  }
  run.log.Message("Can't make a directory for a kept file in %s", root.c_str());
  return std::nullopt;
}

bool WriteKeptTic(RunContext& run, const TicInfo& tic, const std::string& dataPath) {
  const std::string stem = DirectoryOf(dataPath) + StemOf(BaseNameOf(dataPath));
  // A data file that has a ".BAD" name itself keeps it.
  const std::string ticPath =
      EqualsNoCase(stem + ".BAD", dataPath) ? stem + "_.BAD" : stem + ".BAD";
  switch (WriteNewFile(run.env, ticPath, FormatBadTic(tic), run.secretAccess)) {
    case NewFileStatus::kWritten:
      return true;
    case NewFileStatus::kWriteFailed:
      run.log.Message("Disk full writing file '%s'", ticPath.c_str());
      return false;
    default:
      run.log.Message("Can't create file %s", ticPath.c_str());
      return false;
  }
}

void RemoveKeptDirectory(Env& env, const std::string& dir) {
  // What stays is clutter in a directory of its own; nothing names it.
  for (const DirEntry& entry : env.Search(dir, "*", SearchKind::kFilesOnly))
    (void)env.Remove(dir + entry.name);
  (void)env.RemoveDirectory(dir);
}

bool KeepBadPair(RunContext& run, const std::string& ticPath, const std::string& dataPath) {
  if (dataPath.empty()) {
    KeepInPlace(run, ticPath);
    return true;
  }
  const std::optional<std::string> dir = MakeKeptDirectory(run, StemOf(BaseNameOf(ticPath)));
  if (!dir) return KeepPairInPlace(run, ticPath, dataPath);
  // The data go first: a run stopped in between leaves them kept and the
  // control file, which then names nothing, for the next run to keep.
  const std::string keptData = *dir + BaseNameOf(dataPath);
  const std::string keptTic = *dir + BaseNameOf(BadName(ticPath));
  if (!run.env.Rename(dataPath, keptData)) {
    (void)run.env.RemoveDirectory(*dir);  // empty
    return KeepPairInPlace(run, ticPath, dataPath);
  }
  if (run.env.Rename(ticPath, keptTic)) {
    CloseToOthers(run, keptTic);
    run.log.Message("  kept in %s", dir->c_str());
    return true;
  }
  // The pair stays together, back where it was.
  if (run.env.Rename(keptData, dataPath)) {
    (void)run.env.RemoveDirectory(*dir);  // empty again
    return KeepPairInPlace(run, ticPath, dataPath);
  }
  // The data are kept already; the control file, naming nothing any more,
  // is kept by the next run.
  run.log.Message("Couldn't move %s to %s", ticPath.c_str(), keptTic.c_str());
  return true;
}

}  // namespace qv
