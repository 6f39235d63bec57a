#include "manager/file_list_command.h"

#include <algorithm>

#include "manager/area_words.h"
#include "platform/wildcard.h"
#include "tic/file_lists/write_file_lists.h"

namespace qv {

namespace {

bool Shown(const Area& area) { return area.path && !(area.options & kAreaHidden); }

void AddOnce(std::vector<const Area*>& areas, const Area* area) {
  if (std::find(areas.begin(), areas.end(), area) == areas.end()) areas.push_back(area);
}

// The areas the words name; whole is cleared for a word that names none.
std::vector<const Area*> SelectedAreas(RunContext& run, const std::vector<std::string>& words,
                                       bool& whole) {
  std::vector<const Area*> areas;
  if (words.size() == 1 || (words.size() == 2 && EqualsNoCase(words[1], "ALL"))) {
    for (const auto& area : run.config.areas)
      if (Shown(*area)) areas.push_back(area.get());
    return areas;
  }
  for (size_t i = 1; i < words.size(); ++i) {
    const auto named = AreasOfWord(run.config, words[i]);
    if (!named) {
      run.log.Error("Area %s is unknown", words[i].c_str());
      whole = false;
      continue;
    }
    const bool group = run.config.FindGroup(words[i]) != nullptr;
    for (const Area* area : *named)
      if (area->path && (!group || Shown(*area))) AddOnce(areas, area);
  }
  return areas;
}

}  // namespace

CommandResult FileListCommand(RunContext& run, const CommandOutputs&,
                              const std::vector<std::string>& words) {
  bool whole = true;
  const std::vector<const Area*> areas = SelectedAreas(run, words, whole);
  const bool written =
      WriteFileLists(run.env, run.log, run.config, areas) == FileListResult::kWritten;
  return written && whole ? kCommandOk : kCommandNotCarriedOut;
}

}  // namespace qv
