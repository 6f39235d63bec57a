#include "tic/areas/batched_list.h"

#include "platform/wildcard.h"
#include "tic/areas/files_bbs_lines.h"

namespace qv {

namespace {

// The name a line lists: what comes before its first blank (a line without
// one lists none).
std::optional<std::string> ListedName(std::string_view line) {
  const size_t blank = line.find(' ');
  if (blank == std::string_view::npos || blank == 0) return std::nullopt;
  return FoldedCase(line.substr(0, blank));
}

}  // namespace

BatchedList::BatchedList(std::string_view text) {
  for (std::string& line : SplitListLines(text)) Push(std::move(line));
}

void BatchedList::Push(std::string line) {
  if (const auto name = ListedName(line)) byName_[*name].push_back(lines_.size());
  lines_.emplace_back(std::move(line));
}

bool BatchedList::Remove(const std::string& name) {
  bool removed = false;
  if (name.find(' ') != std::string::npos) {
    for (std::optional<std::string>& line : lines_)
      if (line && FilesBbsLineBelongsTo(*line, name)) {
        line.reset();
        removed = true;
      }
    return removed;
  }
  const auto found = byName_.find(FoldedCase(name));
  if (found == byName_.end()) return false;
  for (const size_t at : found->second)
    if (lines_[at]) {
      lines_[at].reset();
      removed = true;
    }
  byName_.erase(found);
  return removed;
}

void BatchedList::Add(const std::string& file, const std::optional<std::string>& replaces,
                      std::string_view entry, std::vector<std::string>& replacedListed) {
  (void)Remove(file);
  if (replaces && Remove(*replaces) && !EqualsNoCase(*replaces, file))
    replacedListed.push_back(*replaces);
  for (std::string& line : SplitListLines(entry)) Push(std::move(line));
}

std::string BatchedList::Text() const {
  std::string text;
  for (const std::optional<std::string>& line : lines_)
    if (line) {
      text += *line;
      text += "\r\n";
    }
  return text;
}

}  // namespace qv
