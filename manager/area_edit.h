// One change to one area, judged by the area's line in the configuration
// file: the configuration counts as changed only when that line changes, so
// a command that changes nothing leaves the file as it was; and a change
// that would make the line longer than the reader takes is undone, since the
// rewrite at the end of the run would otherwise fail as a whole.
#pragma once

#include <utility>

#include "core/config_reader.h"
#include "core/config_writer.h"
#include "core/run_context.h"

namespace qv {

enum class AreaEditResult { kChanged, kUnchanged, kLineTooLong };

template <typename Edit>
[[nodiscard]] AreaEditResult EditArea(RunContext& run, Area& area, Edit&& edit) {
  const std::string before = AreaLine(run.config, area);
  Area saved = area;
  std::forward<Edit>(edit)(area);
  const std::string after = AreaLine(run.config, area);
  if (after == before) return AreaEditResult::kUnchanged;
  if (after.size() > kMaxConfigLine) {
    area = std::move(saved);
    return AreaEditResult::kLineTooLong;
  }
  run.configChanged = true;
  return AreaEditResult::kChanged;
}

}  // namespace qv
