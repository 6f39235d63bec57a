#include "tic/areas/batched_list.h"

#include "platform/wildcard.h"

namespace qv {

namespace {

// The name an entry lists: what comes before the first blank of its line (a
// line without one lists none, nor does a line of no entry).
std::optional<std::string> ListedName(const ListBlock& block) {
  if (!block.IsEntry()) return std::nullopt;
  const std::string& line = block.lines.front();
  const size_t blank = line.find(' ');
  if (blank == std::string::npos) return std::nullopt;
  return FoldedCase(std::string_view(line).substr(0, blank));
}

bool BelongsTo(const ListBlock& block, const std::string& name) {
  return block.IsEntry() && FilesBbsLineBelongsTo(block.lines.front(), name);
}

}  // namespace

BatchedList::BatchedList(std::string_view text) {
  for (ListBlock& block : SplitListBlocks(text)) Push(std::move(block));
}

void BatchedList::Push(ListBlock block) {
  if (const auto name = ListedName(block)) byName_[*name].push_back(blocks_.size());
  blocks_.emplace_back(std::move(block));
}

bool BatchedList::Remove(const std::string& name) {
  bool removed = false;
  if (name.find(' ') != std::string::npos) {
    for (std::optional<ListBlock>& block : blocks_)
      if (block && BelongsTo(*block, name)) {
        block.reset();
        removed = true;
      }
    return removed;
  }
  const auto found = byName_.find(FoldedCase(name));
  if (found == byName_.end()) return false;
  for (const size_t at : found->second)
    if (blocks_[at]) {
      blocks_[at].reset();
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
  for (ListBlock& block : SplitListBlocks(entry)) Push(std::move(block));
}

std::string BatchedList::Text() const {
  std::string text;
  for (const std::optional<ListBlock>& block : blocks_)
    if (block)
      for (const std::string& line : block->lines) {
        text += line;
        text += "\r\n";
      }
  return text;
}

}  // namespace qv
