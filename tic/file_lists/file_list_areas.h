// What the lists of files for people show of an area: every file its
// FILES.BBS lists that lies in the area's directory, with its size, date,
// description and long description, in the order of the list.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/config.h"
#include "core/log.h"
#include "platform/env.h"
#include "platform/job_threads.h"

namespace qv {

// The texts of an entry are views into its area's FileListTexts.
struct FileListEntry {
  std::string_view name;  // as the directory has it
  uint64_t size = 0;
  int64_t date = 0;  // modification time, clock value
  std::string_view description;
  std::span<const std::string_view> longDescription;
};

// What the entries' texts are read from: the area's list as read, the lines
// of the long descriptions, and the few texts that are no piece of the list
// (a name the directory spells in other letter case, a joined line). Kept
// on the heap, so that an area moved keeps its views.
struct FileListTexts {
  std::string list;
  std::vector<std::string_view> longLines;
  std::deque<std::string> own;
};

struct FileListArea {
  const Area* area = nullptr;
  std::vector<FileListEntry> files;
  uint64_t bytes = 0;  // of all its files
  std::unique_ptr<FileListTexts> texts;
};

// The areas' files. An entry whose name is no plain name or no plain file of
// the directory (a subdirectory, a symbolic link, a heading of the list) is
// no file of the list; an area whose FILES.BBS cannot be read is logged and
// listed without files. The sizes and dates of every area's files are looked
// up in one batch.
std::vector<FileListArea> GatherFileListAreas(Env& env, Log& log, const std::vector<const Area*>& areas);

// The same, each area handed to each (which may keep it) in the order of
// the areas as soon as its files are looked up, while the next areas' files
// still are: what is made of one area is made while the disk is busy with
// the others. The lists are taken apart on the job threads; each is called,
// and the env used, on this thread alone.
using AreaGathered = std::function<void(FileListArea& area)>;
void GatherFileListAreasInTurn(Env& env, Log& log, JobThreads& jobs,
                               const std::vector<const Area*>& areas, const AreaGathered& each);

}  // namespace qv
