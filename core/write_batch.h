// The one way a run changes the node's files. Whatever an action writes
// goes into the run's batch: the lists many files change (FILES.BBS, the
// dupe lists, the flow files) as whole new texts, each written once; the
// lines the sending records get for steps done; the directories new files
// were made in. What an action lets go of (the files that arrived, a
// record whose steps are all done, a file an arriving one replaces) waits
// in the batch too.
//
// At the batch's end (CommitWrites) every new text is written beside its
// file, every file system the batch wrote to is flushed, the new texts take
// their names and the record lines are appended, the file systems are
// flushed once more, and only then is anything removed. A run killed at any point before the removals leaves what
// arrived where it was, with the records open, and the next run
// recognises every step done from what it wrote (see send_record.h).
//
// There is no other mode: an action that writes one file commits a batch
// of one. A writer never flushes on its own.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "core/log.h"
#include "platform/env.h"

namespace qv {

// The contents of a file the batch builds up in a form of its own (a list
// looked up by name), turned into text once, when the batch writes it.
class PendingContents {
 public:
  virtual ~PendingContents() = default;
  virtual std::string Text() const = 0;
};

// A whole file the batch rewrites: the new text goes beside the file and
// takes its name once written.
struct PendingRewrite {
  std::string text;  // the new text, unless contents holds it
  std::unique_ptr<PendingContents> contents;
  // Where set, the file whose backup this is (FILES.BAK) gets the text the
  // file had before the batch changed it, or is removed when the file had
  // none, before the new text takes the name.
  std::string backupPath;
  std::optional<std::string> textBefore;
  // Files only the new text names (the control files made for its
  // attaches): nothing would ever send or remove them, so they go when the
  // text cannot be written.
  std::vector<std::string> namedOnlyHere;
  // Files the new text no longer lists because arriving files replace
  // them: removed once it is in place and what arrived is gone, never before
  // (see WriteBatch::replaced).
  std::vector<std::string> replaced;
};

// The one file the batch's sending records go into, one after another (see
// send_record.h): made for the first record, held open to the batch's end,
// and flushed with everything else before anything takes its name.
struct BatchRecordFile {
  std::string path;
  std::unique_ptr<FileHandle> file;
  uint32_t records = 0;    // numbered from 1 in the order written
  bool cutShort = false;   // the last record written did not go in whole
  // A record in it still has a step open, or waits until the archive it
  // came in is gone: the file stays when the batch ends.
  bool stays = false;
};

// A file put where the mailer takes it by its name alone (a filebox): it is
// on its way once it is there. Which file it is (device and inode) tells it
// from one put under its name since.
struct PlacedFile {
  std::string path;
  uint64_t device = 0;
  uint64_t inode = 0;
};

struct WriteBatch {
  // Directories new files were made in or renamed into: their file systems
  // are flushed at the batch's end.
  std::set<std::string> directories;
  BatchRecordFile records;
  // Files put in place for the mailer by steps the batch notes done: they
  // go again when the batch cannot be written, as the lines of a flow file
  // then never take their names.
  std::vector<PlacedFile> placed;
  std::map<std::string, PendingRewrite> rewrites;
  // Files made anew (netmail messages): written beside their names and given
  // them at the batch's end, never over a file that has taken the name
  // meanwhile.
  std::map<std::string, std::string> newFiles;
  // Lines files get at their end (the records' "Done" lines).
  std::map<std::string, std::string> appends;
  // What goes once the batch is on disk, in order: each chain is removed
  // file by file and stops at the first that stays.
  std::vector<std::vector<std::string>> removals;
  // The files of records with every step done, removed only once every
  // chain went whole: a record goes only after what arrived with it (the
  // other way round, a run stopped in between would take the file in and
  // send it once more). The batch's own record file joins them unless it
  // stays.
  std::vector<std::string> removedLast;
  // The replaced files of the lists written, removed after the chains: until
  // then a run killed or stopped by a power loss takes up the arrivals again,
  // and a stored file missing then means its arrival is taken in anew.
  std::vector<std::string> replaced;
  // The rewrite that takes its name before all others (the configuration):
  // a batch stopped before it has put nothing in place.
  std::string first;
  // Files the batch sends, so that a batch of a busy run stays small.
  size_t files = 0;

  bool empty() const {
    return directories.empty() && !records.file && placed.empty() && rewrites.empty() &&
           newFiles.empty() && appends.empty() && removals.empty() && removedLast.empty() &&
           replaced.empty();
  }
  // Whether the batch holds as many files as one batch should.
  bool full() const { return files >= kFiles; }
  // Files are taken in or sent in batches of at most this many.
  static constexpr size_t kFiles = 1024;
};

// The rewrite of path waiting in the batch; none when the batch has not
// changed that file yet.
PendingRewrite* FindPendingRewrite(WriteBatch& batch, const std::string& path);

// Appends lines (whole lines, each ending in CR LF) to the file at path,
// never making it anew: a line a stopped run left cut short is cut off
// first, so that no half of a line is ever read as a whole one. False when
// the lines could not be appended.
[[nodiscard]] bool AppendLines(Env& env, const std::string& path, const std::string& lines);

// Removes file unless another has taken its name since; true when it went.
bool RemovePlaced(Env& env, const PlacedFile& file);

// Removes the files that arriving files replace, logging each.
void RemoveReplacedFiles(Env& env, Log& log, const std::vector<std::string>& paths);

enum class [[nodiscard]] BatchCommit {
  kCommitted,
  // Every new text is in place, but the last flush failed: nothing was
  // removed, since the names may not be on the disk.
  kUnflushed,
  // Nothing was removed. A failure before the renames leaves every file as
  // it was; a text that could not take its name leaves those after it as
  // they were, while those before it keep their new texts, as after a run
  // killed in between.
  kFailed,
};

// Ends the batch: writes every rewrite beside its file and flushes each
// file system the batch wrote to, puts the new texts in place and appends
// the record lines, flushes again, and only then carries out the removals.
// A rewrite or a flush that fails is logged (what arrived stays for a later
// run) and nothing is removed: kFailed; a failure before the renames leaves
// every file as it was. The batch is empty afterwards either way.
BatchCommit CommitWrites(Env& env, Log& log, WriteBatch& batch);

// Gives the batch up without writing anything: the files only its texts
// would name go, and it is empty afterwards.
void AbandonBatch(Env& env, WriteBatch& batch);

}  // namespace qv
