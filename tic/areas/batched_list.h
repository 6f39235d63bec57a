// A FILES.BBS list as a batch changes it: its lines, looked up by the name
// they list, so that adding an entry costs the same in a list of ten lines
// as in one of twenty thousand. The text it gives is the one the same
// additions made to the text one by one would give.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/write_batch.h"
#include "tic/areas/files_bbs_lines.h"

namespace qv {

class BatchedList : public PendingContents {
 public:
  explicit BatchedList(std::string_view text);

  // Takes out every entry of file and of the file it replaces, each with its
  // continuation lines, then adds entry (its lines) at the end. The name of a replaced file that was
  // listed, and is not file itself, is added to replacedListed.
  void Add(const std::string& file, const std::optional<std::string>& replaces,
           std::string_view entry, std::vector<std::string>& replacedListed);

  std::string Text() const override;

 private:
  void Push(ListBlock block);
  // Takes out the entries of name; false when there were none.
  bool Remove(const std::string& name);

  std::vector<std::optional<ListBlock>> blocks_;  // none: taken out
  // Entries by the first word of their line, in lower case; a name with a
  // blank in it is looked for entry by entry.
  std::unordered_map<std::string, std::vector<size_t>> byName_;
};

}  // namespace qv
