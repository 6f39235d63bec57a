#include "tic/actions/age_purge.h"

#include <algorithm>
#include <vector>

#include "core/refused_symlink.h"
#include "platform/clock.h"
#include "core/config_batch.h"
#include "platform/file_ops.h"
#include "platform/wildcard.h"
#include "tic/actions/listed_file.h"
#include "tic/areas/area_file.h"
#include "tic/areas/files_bbs.h"
#include "tic/outbound/passthru_names.h"

namespace qv {

namespace {

int64_t DayOf(int64_t clockValue) {
  const int64_t day = clockValue / kSecondsPerDay;
  return clockValue % kSecondsPerDay < 0 ? day - 1 : day;
}

// A block of the list: an entry (with its continuation lines), or a line of
// no entry, which never goes.
struct PurgeEntry {
  ListBlock block;
  std::string fileName;  // empty for a line of no entry
  bool deleted = false;
};

struct Doomed {
  size_t entry;
  std::string path;
};

// The lines that stay, as they were: the purge takes entries out and
// changes no other line.
std::string RenderList(const std::vector<PurgeEntry>& entries) {
  std::vector<ListBlock> kept;
  for (const PurgeEntry& e : entries)
    if (!e.deleted) kept.push_back(e.block);
  return JoinListBlocks(kept);
}

// The first entry still listed whose name is name, letter case ignored.
PurgeEntry* EntryFor(std::vector<PurgeEntry>& entries, const std::string& name) {
  for (PurgeEntry& e : entries)
    if (!e.deleted && !e.fileName.empty() && EqualsNoCase(e.fileName, name)) return &e;
  return nullptr;
}

// Marks the entries of the listed files older than the cut-off; their files
// are to go, unless something still has to send them (a file kept with its
// old date may be purged the night it arrived): those stay, listed, for a
// later KILL.
std::vector<Doomed> MarkOldFiles(Env& env, Log& log, const Area& area, const AttachedPaths& waiting,
                                 std::vector<PurgeEntry>& entries) {
  const std::string& dir = *area.path;
  const AttachedNames attached = NamesIn(waiting, dir);
  const int64_t cutOff = PurgeCutOffDay(env.Now(), area.maxAge);
  std::vector<Doomed> doomed;
  for (const DirEntry& found : env.Search(dir, "*.*", SearchKind::kFilesOnly)) {
    if (DayOf(found.written) >= cutOff || IsListOrBackupName(found.name)) continue;
    PurgeEntry* entry = EntryFor(entries, found.name);
    if (!entry) continue;
    const AreaFile file = FindAreaFile(env, dir, found.name);
    if (LogSkippedEntry(log, found.name, area.tag, file.status)) continue;
    if (IsAttached(attached, found.name)) {
      log.Message("File '%s' is still to be sent; not deleted", (dir + found.name).c_str());
      continue;
    }
    entry->deleted = true;
    doomed.push_back({static_cast<size_t>(entry - entries.data()), dir + found.name});
  }
  return doomed;
}

// Deletes the doomed files; the entry of one that stays is listed again.
// True when every one went.
bool DeleteDoomed(Env& env, Log& log, const std::vector<Doomed>& doomed,
                  std::vector<PurgeEntry>& entries) {
  bool all = true;
  for (const Doomed& d : doomed) {
    log.Message("Deleting file '%s'", d.path.c_str());
    if (RemoveIfThere(env, d.path)) continue;
    log.Message("Couldn't delete file '%s'", d.path.c_str());
    entries[d.entry].deleted = false;
    all = false;
  }
  return all;
}

// Writes text as the list, FILES.BAK getting the list as it was before the
// purge, and flushes it; false (logged) when the list stays as it was.
bool RewriteList(RunContext& run, const std::string& list, const std::string& text,
                 const OldFilesBbs& old) {
  RewriteFilesBbs(run, list, text, old);
  // A list in place whose flush failed lists the files no more: they go,
  // or nothing would ever purge them.
  if (CommitRun(run) != BatchCommit::kFailed) return true;
  run.log.Message("Couldn't rewrite file '%s'", list.c_str());
  return false;
}

void PurgeArea(RunContext& run, const Area& area, const AttachedPaths& waiting) {
  Env& env = run.env;
  Log& log = run.log;
  const std::string list = ExistingPathNoCase(env, *area.path, "FILES.BBS");
  ListText read = ReadFilesBbs(env, list);
  if (read.status == ListReadStatus::kHeld) LogListInUse(log, list);
  if (read.status == ListReadStatus::kSymlink) LogRefusedSymlink(log, list);
  if (read.status != ListReadStatus::kRead) return;
  const OldFilesBbs old{true, std::move(read.text)};

  std::vector<PurgeEntry> entries;
  for (ListBlock& block : SplitListBlocks(old.text)) {
    std::string name = block.IsEntry() ? EntryOfLine(block.lines.front()).fileName : "";
    entries.push_back({std::move(block), std::move(name)});
  }
  const std::vector<Doomed> doomed = MarkOldFiles(env, log, area, waiting, entries);
  // A list nothing went from stays as it is, byte for byte.
  if (doomed.empty()) return;
  const std::string text = RenderList(entries);
  // The entries go before their files, and the list without them is on the
  // disk before the first file goes: a list that cannot be rewritten (a
  // full disk) keeps every file, and at no moment does the list name a
  // file that is gone. A file that would not go is listed again, so the
  // next run tries it again.
  if (!RewriteList(run, list, text, old)) return;
  if (!DeleteDoomed(env, log, doomed, entries)) (void)RewriteList(run, list, RenderList(entries), old);
}

}  // namespace

int64_t PurgeCutOffDay(int64_t now, uint16_t maxAge) {
  return DayOf(now - static_cast<int64_t>(maxAge) * kSecondsPerDay);
}

void KillOldFiles(RunContext& run, OutboundSession& out) {
  const auto purged = [](const auto& area) { return area->maxAge != 0 && area->path; };
  if (std::none_of(run.config.areas.begin(), run.config.areas.end(), purged)) return;
  AttachedPaths waiting;
  if (CollectAttachedPaths(run, out, waiting) == NamesRead::kIncomplete) {
    run.log.Message("Not every attach could be read; no file deleted");
    return;
  }
  for (const auto& area : run.config.areas)
    if (purged(area)) PurgeArea(run, *area, waiting);
}

}  // namespace qv
