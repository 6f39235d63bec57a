// FILES.BBS as text: reading a list whole, its lines, and the entries the age
// purge and the file actions take from them (a name and the rest of the line).
#pragma once

#include <cstddef>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "platform/env.h"

namespace qv {

enum class ListReadStatus {
  kRead,
  kMissing,  // no list (or no directory for it)
  kHeld,     // another program holds it beyond the retry bound
  kSymlink,  // a symbolic link has its name; it is not followed
  kFailed,   // it cannot be opened or read, or it is a pipe or device
};

struct ListText {
  ListReadStatus status = ListReadStatus::kFailed;
  int error = 0;  // errno of the failure
  std::string text;
};

// The whole list at path; a held list is tried again for a few seconds.
[[nodiscard]] ListText ReadFilesBbs(Env& env, const std::string& path);

// The lines of a list; the line end, with every CR before its LF (or before
// the end of a list cut off after its last CR), is not part of a line.
std::vector<std::string> SplitListLines(std::string_view text);

// One entry of a list as the age purge and the file actions see it: the text
// before the first blank (empty for a line that begins with a blank, which
// continues the entry above it, or for an empty line) and the text after
// that blank and every blank following it.
struct ListEntry {
  std::string fileName;
  std::string rest;

  bool namesFile() const { return !fileName.empty(); }
};

// Lines are taken in pieces of at most this many bytes; the remainder of a
// longer line is an entry of its own.
inline constexpr size_t kEntryLineLength = 500;

std::vector<ListEntry> ParseListEntries(std::string_view text);

// The same entries as views into text, which must outlive them.
struct ListEntryView {
  std::string_view fileName;
  std::string_view rest;

  bool namesFile() const { return !fileName.empty(); }
};
std::vector<ListEntryView> ParseListEntryViews(std::string_view text);

// Whether line is the entry of the file name: it begins with the name (letter
// case ignored) and a blank follows.
bool FilesBbsLineBelongsTo(std::string_view line, std::string_view name);

// An entry that names a file, with the lines that continue its description
// (its long description): the lines right after it that begin with a blank
// or '|', each without the blanks and the '|' it begins with. An empty line
// ends them.
struct DescribedEntry {
  ListEntry entry;
  std::vector<std::string> more;
};

std::vector<DescribedEntry> ParseDescribedEntries(std::string_view text);

// The same as views into text (which must outlive them), for reading many
// entries without a copy of each: every entry's long description lines are
// more[firstMore, firstMore + moreCount). A continuation whose text is no
// piece of the list as it stands ("|word" and several blanks before the
// rest, which read as one) is kept in joined.
struct DescribedEntryViews {
  struct Entry {
    ListEntryView entry;
    size_t firstMore = 0;
    size_t moreCount = 0;
  };
  std::vector<Entry> entries;
  std::vector<std::string_view> more;
  std::deque<std::string> joined;  // a deque: its texts stay where they are
};
DescribedEntryViews ParseDescribedEntryViews(std::string_view text);

// FILES.BBS or FILES.BAK in any letter case: no entry makes either of them
// go as a file of the area.
bool IsListOrBackupName(std::string_view name);

// name in the 13-character column (a longer name whole, then one blank),
// followed by rest; no line end.
std::string NameColumnLine(std::string_view name, std::string_view rest);

}  // namespace qv
