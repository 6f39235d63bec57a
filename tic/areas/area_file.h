// The file of an area that a FILES.BBS entry names. The list is text anyone
// with a bulletin board may have edited: only a plain file directly named in
// the area's directory counts as the entry's file, so that no entry makes the
// purge or the file actions read, send or delete anything outside the area.
// The purge may delete a link inside the area (never what it leads to); the
// file actions read no link at all.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/buf_file.h"
#include "core/log.h"

namespace qv {

enum class AreaFileStatus {
  kFile,
  kMissing,     // no file of that name (in any letter case)
  kBadName,     // a directory part, ".", "..", or a control byte
  kNotAFile,    // a directory, pipe or device
  kOutside,     // a symbolic link leading out of the area's directory
  kSymlink,     // a symbolic link inside it: files are read only by their own name
  kCannotOpen,  // there, but it could not be opened
};

struct AreaFile {
  AreaFileStatus status = AreaFileStatus::kMissing;
  std::string path;  // the directory and the name as found
};

// Whether an entry's name can name a file of the area at all: not empty,
// ".", "..", and without a directory part or a control byte.
bool IsPlainAreaFileName(std::string_view name);

// Looks name up in the area directory dir (ending in '/'); the exact name
// wins, else one that differs only in letter case.
[[nodiscard]] AreaFile FindAreaFile(Env& env, const std::string& dir, std::string_view name);

struct OpenedAreaFile {
  AreaFile file;
  BufFile data;  // open when file.status is kFile
};

// FindAreaFile, then the file opened for reading (a held file tried again
// for a few seconds); kNotAFile when it turns out a pipe or device, kSymlink
// for any symbolic link, which is never read through.
[[nodiscard]] OpenedAreaFile OpenAreaFile(Env& env, const std::string& dir, std::string_view name);

// Why the entry name of the list of area tag names no file of the area, for
// the statuses that are no plain absence (kBadName, kNotAFile, kOutside);
// none for the others.
std::optional<std::string> SkippedEntryText(std::string_view name, const std::string& tag,
                                            AreaFileStatus status);

// Logs that text, the entry skipped; true when it logged.
bool LogSkippedEntry(Log& log, std::string_view name, const std::string& tag,
                     AreaFileStatus status);

}  // namespace qv
