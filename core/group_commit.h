// While TICK takes in a batch of files, nothing it writes is flushed one file
// at a time. The stored copies and sending records are written at once, but
// their directories are collected here and each file system is flushed once
// at the batch's end. The lists many files change (FILES.BBS, the dupe
// lists, the flow files) are kept here as whole new texts, and each is
// written once per batch instead of once per file. The lines the records
// get for steps done wait here too, since a step is only done once what it
// wrote is on disk.
//
// Before a batch lets go of what arrived it writes the lists, appends the
// lines, and flushes. A run killed at any point before that leaves the
// records open, and the next run recognises every step done from what it
// wrote (see send_record.h).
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
  // (see GroupCommit::replaced).
  std::vector<std::string> replaced;
};

struct GroupCommit {
  std::set<std::string> directories;
  std::map<std::string, PendingRewrite> rewrites;
  // Lines files get at their end (the records' "Done" lines).
  std::map<std::string, std::string> appends;
  // The replaced files of the lists written, for the batch to remove once
  // it has let go of what arrived: until then a run killed or stopped by a
  // power loss takes up the arrivals again, and a stored file missing then
  // means its arrival is taken in anew.
  std::vector<std::string> replaced;
};

// The rewrite of path waiting in commit; none outside a batch, or when the
// batch has not changed that file yet.
PendingRewrite* FindPendingRewrite(GroupCommit* commit, const std::string& path);

// Removes the files that arriving files replace, logging each.
void RemoveReplacedFiles(Env& env, Log& log, const std::vector<std::string>& paths);

// Writes every rewrite, each whole or not at all (the files a written one
// replaces go to commit.replaced), then every append, and forgets them. Returns the files that could not be rewritten; when there
// is one, no line is appended, since the steps they note may not be done. A
// line that cannot be appended is left out. Nothing is flushed here: the
// batch flushes afterwards.
[[nodiscard]] std::vector<std::string> WritePending(Env& env, GroupCommit& commit);

}  // namespace qv
