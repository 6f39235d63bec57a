#include "tic/areas/files_bbs_lines.h"

#include <algorithm>
#include <cerrno>
#include <utility>

#include "platform/file_ops.h"
#include "platform/wildcard.h"

namespace qv {

namespace {

constexpr size_t kNameColumn = 13;

bool BeginsEntry(std::string_view line) {
  return !line.empty() && line.front() != ' ' && line.front() != '|';
}

// A line of blanks only ends an entry as an empty line does.
bool ContinuesEntry(std::string_view line) {
  return !line.empty() && (line.front() == ' ' || line.front() == '|') &&
         line.find_first_not_of(' ') != std::string_view::npos;
}

// What a continuation line adds to the description: its text after the
// blanks and the '|' (with the blanks after it) it begins with.
std::string_view ContinuedText(std::string_view line) {
  line.remove_prefix(std::min(line.find_first_not_of(' '), line.size()));
  if (!line.empty() && line.front() == '|') {
    line.remove_prefix(1);
    line.remove_prefix(std::min(line.find_first_not_of(' '), line.size()));
  }
  return line;
}

// Each line of text without its line end (every CR before its LF, or before
// the end of a list cut off after its last CR).
template <typename LineFunction>
void ForEachListLine(std::string_view text, LineFunction line) {
  size_t start = 0;
  while (start < text.size()) {
    const size_t end = std::min(text.find('\n', start), text.size());
    size_t stop = end;
    while (stop > start && text[stop - 1] == '\r') --stop;
    line(text.substr(start, stop - start));
    start = end + 1;
  }
}

// The name and the rest of an entry's line.
std::pair<std::string_view, std::string_view> NameAndRest(std::string_view line) {
  const size_t blank = line.find(' ');
  if (blank == std::string_view::npos) return {line, {}};
  const size_t rest = line.find_first_not_of(' ', blank);
  if (rest == std::string_view::npos) return {line.substr(0, blank), {}};
  return {line.substr(0, blank), line.substr(rest)};
}

}  // namespace

ListText ReadFilesBbs(Env& env, const std::string& path) {
  OpenResult opened = OpenRetrying(env, path, OpenMode::kRead);
  if (opened.status == OpenStatus::kMissing) return {ListReadStatus::kMissing, opened.error, {}};
  if (opened.status == OpenStatus::kHeld) return {ListReadStatus::kHeld, 0, {}};
  if (opened.status == OpenStatus::kSymlink) return {ListReadStatus::kSymlink, ELOOP, {}};
  if (!opened.ok()) return {ListReadStatus::kFailed, opened.error, {}};
  // A pipe in its place holds no list: a read would wait for its writer.
  if (!opened.file->IsRegularFile()) return {ListReadStatus::kFailed, EINVAL, {}};
  // The whole list in one read (a byte more, to see a list still growing),
  // and one more that finds its end.
  ListText list{ListReadStatus::kRead, 0, {}};
  const int64_t size = opened.file->Size();
  list.text.resize(size > 0 ? static_cast<size_t>(size) + 1 : 16384);
  size_t have = 0;
  for (;;) {
    if (have == list.text.size()) list.text.resize(2 * have);
    const int64_t n = opened.file->Read(list.text.data() + have, list.text.size() - have);
    if (n < 0) return {ListReadStatus::kFailed, EIO, {}};
    if (n == 0) break;
    have += static_cast<size_t>(n);
  }
  list.text.resize(have);
  return list;
}

std::vector<std::string> SplitListLines(std::string_view text) {
  std::vector<std::string> lines;
  ForEachListLine(text, [&](std::string_view line) { lines.emplace_back(line); });
  return lines;
}

bool ListBlock::IsEntry() const { return !lines.empty() && BeginsEntry(lines.front()); }

std::vector<ListBlock> SplitListBlocks(std::string_view text) {
  std::vector<ListBlock> blocks;
  for (std::string& line : SplitListLines(text)) {
    if (ContinuesEntry(line) && !blocks.empty() && blocks.back().IsEntry())
      blocks.back().lines.push_back(std::move(line));
    else
      blocks.push_back({{std::move(line)}});
  }
  return blocks;
}

std::string JoinListBlocks(const std::vector<ListBlock>& blocks) {
  std::string text;
  for (const ListBlock& block : blocks)
    for (const std::string& line : block.lines) {
      text += line;
      text += "\r\n";
    }
  return text;
}

ListEntry EntryOfLine(std::string_view line) {
  const auto [name, rest] = NameAndRest(line);
  return {std::string(name), std::string(rest)};
}

std::vector<ListEntry> ParseListEntries(std::string_view text) {
  std::vector<ListEntry> entries;
  for (const ListBlock& block : SplitListBlocks(text))
    if (block.IsEntry()) entries.push_back(EntryOfLine(block.lines.front()));
  return entries;
}

bool FilesBbsLineBelongsTo(std::string_view line, std::string_view name) {
  return line.size() > name.size() && line[name.size()] == ' ' &&
         EqualsNoCase(line.substr(0, name.size()), name);
}

// The blocks of SplitListBlocks, line by line: an entry's continuation
// lines follow it until a line that is none.
DescribedEntryViews ParseDescribedEntryViews(std::string_view text) {
  DescribedEntryViews parsed;
  bool inEntry = false;
  ForEachListLine(text, [&](std::string_view line) {
    if (BeginsEntry(line)) {
      const auto [name, rest] = NameAndRest(line);
      parsed.entries.push_back({name, rest, parsed.more.size(), 0});
      inEntry = true;
    } else if (!inEntry || !ContinuesEntry(line)) {
      inEntry = false;
    } else if (const std::string_view more = ContinuedText(line); !more.empty()) {
      parsed.more.push_back(more);
      ++parsed.entries.back().moreCount;
    }
  });
  return parsed;
}

std::vector<DescribedEntry> ParseDescribedEntries(std::string_view text) {
  const DescribedEntryViews parsed = ParseDescribedEntryViews(text);
  std::vector<DescribedEntry> entries;
  entries.reserve(parsed.entries.size());
  for (const DescribedEntryViews::Entry& view : parsed.entries) {
    DescribedEntry& entry = entries.emplace_back();
    entry.entry = {std::string(view.fileName), std::string(view.rest)};
    for (size_t i = 0; i < view.moreCount; ++i)
      entry.more.emplace_back(parsed.more[view.firstMore + i]);
  }
  return entries;
}

bool IsListableName(std::string_view name) {
  return BeginsEntry(name) && name.find(' ') == std::string_view::npos;
}

bool IsListOrBackupName(std::string_view name) {
  return EqualsNoCase(name, "FILES.BBS") || EqualsNoCase(name, "FILES.BAK");
}

std::string NameColumnLine(std::string_view name, std::string_view rest) {
  std::string line(name);
  line.resize(std::max(line.size() + 1, kNameColumn), ' ');
  line.append(rest);
  return line;
}

}  // namespace qv
