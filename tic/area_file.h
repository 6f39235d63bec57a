// The file of an area that a FILES.BBS entry names. The list is text anyone
// with a bulletin board may have edited: only a plain file directly named in
// the area's directory, or a link to one inside it, counts as the entry's
// file, so that no entry makes the purge or the file actions read, send or
// delete anything outside the area.
#pragma once

#include <string>
#include <string_view>

#include "core/buf_file.h"
#include "core/run_context.h"

namespace qv {

enum class AreaFileStatus {
  kFile,
  kMissing,     // no file of that name (in any letter case)
  kBadName,     // a directory part, ".", "..", or a control byte
  kNotAFile,    // a directory, pipe or device
  kOutside,     // a symbolic link leading out of the area's directory
  kCannotOpen,  // there, but it could not be opened
};

struct AreaFile {
  AreaFileStatus status = AreaFileStatus::kMissing;
  std::string path;  // the directory and the name as found
};

// Looks name up in the area directory dir (ending in '/'); the exact name
// wins, else one that differs only in letter case.
[[nodiscard]] AreaFile FindAreaFile(Env& env, const std::string& dir, std::string_view name);

struct OpenedAreaFile {
  AreaFile file;
  BufFile data;  // open when file.status is kFile
};

// FindAreaFile, then the file opened for reading (a held file tried again
// for a few seconds); kNotAFile when it turns out a pipe or device.
[[nodiscard]] OpenedAreaFile OpenAreaFile(Env& env, const std::string& dir, std::string_view name);

// Logs why the entry name of the list of area tag was skipped, for the
// statuses that are no plain absence (kBadName, kNotAFile, kOutside); true
// when it logged.
bool LogSkippedEntry(RunContext& run, std::string_view name, const std::string& tag,
                     AreaFileStatus status);

}  // namespace qv
