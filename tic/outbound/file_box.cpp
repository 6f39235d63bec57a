#include "tic/outbound/file_box.h"

#include <array>
#include <set>

#include "core/own_names.h"
#include "core/text.h"
#include "platform/file_ops.h"
#include "tic/control/tic_reader.h"
#include "tic/control/tic_writer.h"
#include "tic/outbound/busy_flag.h"
#include "tic/outbound/outbound_names.h"

namespace qv {

namespace {

unsigned Decimal(int16_t value) { return static_cast<uint16_t>(value); }

bool HasHoldBox(const User& user) { return FlavourLetter(user.options) == 'h'; }

std::string BoxInFileBoxes(Env& env, const std::string& fileBoxes, const User& user) {
  const std::string normal = fileBoxes + FileBoxName(user.via, false);
  if (!HasHoldBox(user)) return normal + "/";
  if (IsRealDirectory(env, normal + ".H")) return normal + ".H/";
  return fileBoxes + FileBoxName(user.via, true) + "/";
}

// Whether box is there to be looked into: a box of the user's own may be
// the sysop's link, one in FileBoxes only a directory itself.
bool BoxThere(Env& env, const User& user, const std::string& box) {
  if (user.ownFileBox.empty()) return IsRealDirectory(env, box);
  const std::optional<FileInfo> info = env.Stat(box);
  return info && info->isDirectory;
}

// user's box, made where it is not there yet (also when it was there before
// in this run: the mailer may remove a box it emptied); none (logged) where
// it cannot be had.
std::optional<std::string> EnterBox(RunContext& run, const User& user) {
  const std::string box = FileBoxDirectory(run.env, run.config, user);
  if (box.empty()) {
    run.log.Message("  No FileBoxes directory for the filebox of %s",
                    FormatAddress(user.address).c_str());
    return std::nullopt;
  }
  const std::string dir = WithoutTrailingSlash(box);
  if (run.env.MakeDirectory(dir) || BoxThere(run.env, user, dir)) return box;
  if (run.env.LinkStat(dir))
    run.log.Message("  Refused %s: no directory of the filebox's own", box.c_str());
  else
    run.log.Message("  Can't make filebox %s", box.c_str());
  return std::nullopt;
}

enum class Put { kPut, kNameTaken, kFailed };

// A copy of source, given the name target only once it is whole and never
// over a file there: the mailer sends whatever it finds in the box.
Put CopyInto(Env& env, FileHandle& source, const std::string& target, const FileAccess& access) {
  NewFile copy = NewFile::Create(env, target, access);
  const int64_t size = source.Size();
  if (!copy.ok() || size < 0 || source.Seek(0, SeekOrigin::kStart) != 0 ||
      env.CopyData(source, copy.file(), size) != size)
    return Put::kFailed;
  switch (copy.TakeName()) {
    case NewFileStatus::kWritten:
      return Put::kPut;
    case NewFileStatus::kExists:
      return Put::kNameTaken;
    default:
      return Put::kFailed;
  }
}

// The open file itself under a further name where the file system allows
// (another file system, or one without links, gets a copy).
Put SecondNameOrCopy(Env& env, FileHandle& source, const std::string& target,
                     const FileAccess& access) {
  switch (env.AddHardLink(source, target)) {
    case HardLinkStatus::kLinked:
      return Put::kPut;
    case HardLinkStatus::kExists:
      return Put::kNameTaken;
    case HardLinkStatus::kFailed:
      break;
  }
  return CopyInto(env, source, target, access);
}

// A control file made for this send moves from the hold directory into the
// box in one step. Others may write into the hold directory: what took the
// name there since it was opened is put back, never sent. On another file
// system it is copied, and its name in the hold directory goes.
Put MoveInto(Env& env, FileHandle& source, const std::string& from, const std::string& target,
             const FileAccess& access) {
  switch (env.RenameNoReplace(from, target)) {
    case MoveStatus::kMoved:
      if (env.NamesOpenFile(target, source)) return Put::kPut;
      if (env.RenameNoReplace(target, from) != MoveStatus::kMoved) (void)env.Remove(target);
      return Put::kFailed;
    case MoveStatus::kExists:
      return Put::kNameTaken;
    case MoveStatus::kFailed:
    case MoveStatus::kUnsupported:
      break;
  }
  const Put put = CopyInto(env, source, target, access);
  if (put == Put::kPut && env.NamesOpenFile(from, source)) (void)env.Remove(from);
  return put;
}

void NotePlaced(Env& env, const std::string& path, std::vector<PlacedFile>& placed) {
  if (const std::optional<FileInfo> info = env.LinkStat(path))
    placed.push_back({path, info->device, info->inode});
}

void LogNameTaken(Log& log, const std::string& box, const std::string& name) {
  log.Message("  Filebox %s holds a file %s already; left for a later run", box.c_str(),
              name.c_str());
}

// The mailer sends nothing of a node while its busy flag is there, from its
// boxes neither: held until the batch has noted the files sent.
std::optional<BusyClaim> ClaimForBox(RunContext& run, OutboundSession& out, const User& user,
                                     bool& busy) {
  busy = false;
  if (run.config.mailerBase.empty()) return std::nullopt;
  BusyClaim claim = ClaimNodeFlag(run, out, user);
  if (claim.ok()) return claim;
  busy = true;
  run.log.Message("  couldn't put files into filebox");
  const std::string flag = BusyFlagName(run.config, user);
  if (claim.status() == BusyStatus::kBusy && FirstReportOfBusy(out, flag))
    run.log.Message("    %s is busy", flag.c_str());
  return std::nullopt;
}

bool SameContents(Env& env, const std::string& a, const std::string& b) {
  OpenResult first = env.Open(a, OpenMode::kRead);
  OpenResult second = env.Open(b, OpenMode::kRead);
  if (!first.ok() || !second.ok() || first.file->Size() != second.file->Size()) return false;
  std::array<char, 65536> x, y;
  for (;;) {
    const int64_t got = first.file->Read(x.data(), x.size());
    if (got < 0 || second.file->Read(y.data(), static_cast<size_t>(got)) != got) return false;
    if (got == 0) return true;
    if (!std::equal(x.begin(), x.begin() + got, y.begin())) return false;
  }
}

// The file at path in a box when it is the stored file of record: the very
// file, or a whole copy of it that this user made.
std::optional<PlacedFile> RecordFile(RunContext& run, const std::string& path,
                                     const SendRecord& record) {
  const std::optional<FileInfo> there = run.env.LinkStat(path);
  if (!there || !there->isRegular || there->isSymbolicLink) return std::nullopt;
  const PlacedFile found{path, there->device, there->inode};
  const std::optional<FileInfo> stored = run.env.LinkStat(record.stored);
  if (stored && stored->device == there->device && stored->inode == there->inode) return found;
  if (there->ownedBySelf && there->size == record.length &&
      SameContents(run.env, path, record.stored))
    return found;
  return std::nullopt;
}

// Whether path in a box is a control file of this program's for the file of
// record.
bool IsControlFileFor(RunContext& run, const std::string& path, const SendRecord& record) {
  const std::optional<FileInfo> info = run.env.LinkStat(path);
  if (!info || !info->isRegular || !info->ownedBySelf) return false;
  const std::optional<TicInfo> tic = ReadTicFile(run, path);
  return tic && ForwardsFileOf(*tic, record);
}

// The stored file of record in user's box, when the box holds it.
std::optional<PlacedFile> RecordFileInBox(RunContext& run, const User& user,
                                          const SendRecord& record, std::string& box) {
  box = FileBoxDirectory(run.env, run.config, user);
  if (box.empty() || !BoxThere(run.env, user, box)) return std::nullopt;
  const std::optional<std::string> name = FindNameNoCase(run.env, box, BaseNameOf(record.stored));
  return name ? RecordFile(run, box + *name, record) : std::nullopt;
}

}  // namespace

bool SendsIntoFileBox(const User& user, uint16_t flags) {
  if (!user.fileBox) return false;
  return (flags & (kLinkPacked | kLinkWithTic | kLinkShortTic)) || !(flags & kLinkNetmailAttach);
}

std::string FileBoxName(const NodeAddress& address, bool hold) {
  return Format("%u.%u.%u.%u%s", Decimal(address.zone), Decimal(address.net),
                Decimal(address.node), Decimal(address.point), hold ? ".h" : "");
}

std::string FileBoxDirectory(Env& env, const Config& config, const User& user) {
  if (!user.fileBox) return {};
  if (!user.ownFileBox.empty()) return user.ownFileBox;
  if (config.fileBoxes.empty()) return {};
  return BoxInFileBoxes(env, config.fileBoxes, user);
}

std::vector<std::string> FileBoxDirectories(Env& env, const Config& config) {
  std::set<std::string> boxes;
  if (!config.fileBoxes.empty())
    for (const DirEntry& entry : env.Search(config.fileBoxes, "*", SearchKind::kWithDirectories))
      if ((entry.attributes & kAttrDirectory) && !(entry.attributes & kAttrSymbolicLink))
        boxes.insert(config.fileBoxes + entry.name + "/");
  for (const auto& user : config.users)
    if (user->fileBox && !user->ownFileBox.empty() && BoxThere(env, *user, user->ownFileBox))
      boxes.insert(user->ownFileBox);
  return {boxes.begin(), boxes.end()};
}

bool FileBoxAttach(RunContext& run, OutboundSession& out, const User& user,
                   const std::string& file, const std::optional<std::string>& ticFile,
                   KillFile kill) {
  bool busy = false;
  std::optional<BusyClaim> flag = ClaimForBox(run, out, user, busy);
  if (busy) return false;
  const std::optional<std::string> box = EnterBox(run, user);
  if (!box) return false;
  std::vector<std::string> names{BaseNameOf(file)};
  if (ticFile) names.push_back(BaseNameOf(*ticFile));
  for (const std::string& name : names)
    if (const std::optional<std::string> taken = FindNameNoCase(run.env, *box, name)) {
      LogNameTaken(run.log, *box, *taken);
      return false;
    }
  OpenResult data = run.env.Open(file, OpenMode::kRead);
  OpenResult tic = ticFile ? run.env.Open(*ticFile, OpenMode::kRead) : OpenResult{};
  if (!data.ok() || (ticFile && !tic.ok())) {
    run.log.Message("  Can't open %s to put it into filebox %s",
                    (data.ok() ? *ticFile : file).c_str(), box->c_str());
    return false;
  }
  run.log.Message("  putting into filebox %s", box->c_str());
  run.log.Message("    file %s", file.c_str());
  std::vector<PlacedFile> placed;
  size_t at = 0;  // names[at] is the one being put
  Put put = SecondNameOrCopy(run.env, *data.file, *box + names[at], {});
  if (put == Put::kPut) NotePlaced(run.env, *box + names[at], placed);
  if (put == Put::kPut && ticFile) {
    run.log.Message("    file %s (control file)", ticFile->c_str());
    const std::string target = *box + names[++at];
    put = kill == KillFile::kMadeForIt
              ? MoveInto(run.env, *tic.file, *ticFile, target, run.secretAccess)
              : SecondNameOrCopy(run.env, *tic.file, target, run.secretAccess);
    if (put == Put::kPut) NotePlaced(run.env, target, placed);
  }
  if (put != Put::kPut) {
    // Neither goes alone: the file could not be taken in without its
    // control file.
    for (const PlacedFile& made : placed) (void)RemovePlaced(run.env, made);
    if (put == Put::kNameTaken)
      LogNameTaken(run.log, *box, names[at]);
    else
      run.log.Message("  Couldn't put the files into filebox %s", box->c_str());
    return false;
  }
  run.batch.directories.insert(*box);
  run.batch.placed.insert(run.batch.placed.end(), placed.begin(), placed.end());
  // One waiting already leaves the hold directory once the batch is on the
  // disk: until then a run stopped on the way still finds it there.
  if (ticFile && kill == KillFile::kWaiting) run.batch.removals.push_back({*ticFile});
  if (flag) KeepBusyFlag(out, *flag, OutboundSession::kBatchHolder);
  return true;
}

InFileBox WhatFileBoxHolds(RunContext& run, const User& user, const SendRecord& record) {
  std::string box;
  if (!RecordFileInBox(run, user, record, box)) return InFileBox::kNothing;
  const std::string pattern = OwnControlFilePattern(kControlFileExtension);
  for (const DirEntry& entry : run.env.Search(box, pattern, SearchKind::kFilesOnly))
    if (IsControlFileFor(run, box + entry.name, record)) return InFileBox::kFileAndControlFile;
  return InFileBox::kFileAlone;
}

void TakeBackFromFileBox(RunContext& run, OutboundSession& out, const User& user,
                         const SendRecord& record) {
  // The mailer may be sending the box's files to the node right now: the
  // file is looked at and taken out only under the node's flag. A busy node
  // keeps it; the send that follows finds the node busy as well.
  std::optional<BusyClaim> flag;
  if (!run.config.mailerBase.empty()) {
    flag.emplace(ClaimNodeFlag(run, out, user));
    if (!flag->ok()) return;
  }
  std::string box;
  const std::optional<PlacedFile> file = RecordFileInBox(run, user, record, box);
  if (!file) return;
  // Only the very file looked at goes, should its name stand for another.
  const std::string name = BaseNameOf(file->path);
  if (RemovePlaced(run.env, *file))
    run.log.Message("  Took %s out of filebox %s again: its control file never followed",
                    name.c_str(), box.c_str());
  else
    run.log.Message("  Couldn't remove %s", file->path.c_str());
}

std::vector<std::string> NamesInFileBoxes(RunContext& run) {
  std::vector<std::string> names;
  for (const std::string& box : FileBoxDirectories(run.env, run.config))
    for (const DirEntry& entry : run.env.Search(box, "*", SearchKind::kFilesOnly))
      names.push_back(entry.name);
  return names;
}

std::vector<std::string> UnfinishedInFileBoxes(RunContext& run) {
  std::vector<std::string> unfinished;
  const std::string pattern = OwnControlFilePattern(kControlFileExtension);
  for (const std::string& box : FileBoxDirectories(run.env, run.config))
    for (const DirEntry& entry : run.env.Search(box, pattern, SearchKind::kFilesOnly)) {
      const std::string path = box + entry.name;
      if (!IsOwnPlainFile(run.env.LinkStat(path))) continue;
      const std::optional<std::string> text = ReadWholeFile(run.env, path);
      if (text && !IsWholeForwardTic(*text)) unfinished.push_back(path);
    }
  return unfinished;
}

}  // namespace qv
