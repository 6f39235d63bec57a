#include "tic/areas/files_bbs_lines.h"

#include <algorithm>
#include <cerrno>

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
std::string ContinuedText(std::string_view line) {
  line.remove_prefix(std::min(line.find_first_not_of(' '), line.size()));
  if (!line.empty() && line.front() == '|') {
    line.remove_prefix(1);
    line.remove_prefix(std::min(line.find_first_not_of(' '), line.size()));
  }
  return std::string(line);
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
  ListText list{ListReadStatus::kRead, 0, {}};
  char chunk[16384];
  for (;;) {
    const int64_t n = opened.file->Read(chunk, sizeof chunk);
    if (n < 0) return {ListReadStatus::kFailed, EIO, {}};
    if (n == 0) return list;
    list.text.append(chunk, static_cast<size_t>(n));
  }
}

std::vector<std::string> SplitListLines(std::string_view text) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < text.size()) {
    const size_t end = std::min(text.find('\n', start), text.size());
    size_t stop = end;
    while (stop > start && text[stop - 1] == '\r') --stop;
    lines.emplace_back(text.substr(start, stop - start));
    start = end + 1;
  }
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
  const size_t blank = line.find(' ');
  if (blank == std::string_view::npos) return {std::string(line), {}};
  const size_t rest = line.find_first_not_of(' ', blank);
  if (rest == std::string_view::npos) return {std::string(line.substr(0, blank)), {}};
  return {std::string(line.substr(0, blank)), std::string(line.substr(rest))};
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

std::vector<DescribedEntry> ParseDescribedEntries(std::string_view text) {
  std::vector<DescribedEntry> entries;
  for (const ListBlock& block : SplitListBlocks(text)) {
    if (!block.IsEntry()) continue;
    DescribedEntry described{EntryOfLine(block.lines.front()), {}};
    for (size_t i = 1; i < block.lines.size(); ++i)
      if (std::string more = ContinuedText(block.lines[i]); !more.empty())
        described.more.push_back(std::move(more));
    entries.push_back(std::move(described));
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
