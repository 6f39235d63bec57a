// What the lists of files for people show of an area: every file its
// FILES.BBS lists that lies in the area's directory, with its size, date,
// description and long description, in the order of the list.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/config.h"
#include "core/log.h"
#include "platform/env.h"

namespace qv {

struct FileListEntry {
  std::string name;  // as the directory has it
  uint64_t size = 0;
  int64_t date = 0;  // modification time, clock value
  std::string description;
  std::vector<std::string> longDescription;
};

struct FileListArea {
  const Area* area = nullptr;
  std::vector<FileListEntry> files;
  uint64_t bytes = 0;  // of all its files
};

// The areas' files. An entry whose name is no plain name or no plain file of
// the directory (a subdirectory, a symbolic link, a heading of the list) is
// no file of the list; an area whose FILES.BBS cannot be read is logged and
// listed without files.
std::vector<FileListArea> GatherFileListAreas(Env& env, Log& log, const std::vector<const Area*>& areas);

}  // namespace qv
