// FILES.BBS as text: reading a list whole, its lines, and the entries in it.
//
// An entry begins at a line that begins with a file's name (with neither a
// blank nor '|'); the lines right after it that begin with a blank or '|'
// continue its description, as other programs write long descriptions, and
// belong to it. An empty line, or one of blanks only, ends an entry. Such
// lines, and continuation lines that follow no entry (a list's preamble),
// belong to none. A line is one line however long: no part of a description
// ever starts an entry of its own. Every reader and the writer of lists in
// this program go by these rules.
#pragma once

#include <cstddef>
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

// The lines of a list grouped by entry: an entry's line with its
// continuation lines, or a single line that belongs to no entry. Joined in
// order they are the list's lines.
struct ListBlock {
  std::vector<std::string> lines;

  bool IsEntry() const;
};

std::vector<ListBlock> SplitListBlocks(std::string_view text);

// The text of blocks as a list: every line ended by CR LF.
std::string JoinListBlocks(const std::vector<ListBlock>& blocks);

// An entry as the age purge and the file actions see it: the text of its
// line before the first blank, and the text after that blank and every
// blank following it.
struct ListEntry {
  std::string fileName;
  std::string rest;
};

// The entry an entry's line makes.
ListEntry EntryOfLine(std::string_view line);

// The entries of a list, in list order; continuation lines are none.
std::vector<ListEntry> ParseListEntries(std::string_view text);

// Whether line is the entry of the file name: it begins with the name (letter
// case ignored) and a blank follows.
bool FilesBbsLineBelongsTo(std::string_view line, std::string_view name);

// An entry with the text of its continuation lines (its long description),
// each without the blanks and the '|' it begins with; empty ones are left
// out.
struct DescribedEntry {
  ListEntry entry;
  std::vector<std::string> more;
};

std::vector<DescribedEntry> ParseDescribedEntries(std::string_view text);

// The same as views into text (which must outlive them), for reading many
// entries without a copy of each: every entry's long description lines are
// more[firstMore, firstMore + moreCount).
struct DescribedEntryViews {
  struct Entry {
    std::string_view fileName;
    std::string_view rest;
    size_t firstMore = 0;
    size_t moreCount = 0;
  };
  std::vector<Entry> entries;
  std::vector<std::string_view> more;
};
DescribedEntryViews ParseDescribedEntryViews(std::string_view text);

// Whether an entry's line can give name: the reader takes it back whole
// from the line only when it holds no blank (the name ends at the first)
// and does not begin with '|' (the line would continue the entry above).
bool IsListableName(std::string_view name);

// FILES.BBS or FILES.BAK in any letter case: no entry makes either of them
// go as a file of the area.
bool IsListOrBackupName(std::string_view name);

// name in the 13-character column (a longer name whole, then one blank),
// followed by rest; no line end.
std::string NameColumnLine(std::string_view name, std::string_view rest);

}  // namespace qv
