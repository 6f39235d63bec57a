#include "tic/areas/files_bbs_lines.h"

#include <algorithm>
#include <cerrno>
#include <optional>

#include "platform/file_ops.h"
#include "platform/wildcard.h"

namespace qv {

namespace {

constexpr size_t kNameColumn = 13;

// Carriage returns that end a piece of an overlong line belong to no
// description: written back, the piece gets a line end of its own, and
// reading it again would drop them.
ListEntry EntryOf(std::string_view line) {
  const size_t blank = line.find(' ');
  if (blank == std::string_view::npos) return {std::string(line), {}};
  const size_t rest = line.find_first_not_of(' ', blank);
  if (rest == std::string_view::npos) return {std::string(line.substr(0, blank)), {}};
  std::string_view description = line.substr(rest);
  while (!description.empty() && description.back() == '\r') description.remove_suffix(1);
  return {std::string(line.substr(0, blank)), std::string(description)};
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

std::vector<ListEntry> ParseListEntries(std::string_view text) {
  std::vector<ListEntry> entries;
  for (const std::string& line : SplitListLines(text)) {
    if (line.empty()) entries.push_back({});
    for (size_t at = 0; at < line.size(); at += kEntryLineLength)
      entries.push_back(EntryOf(std::string_view(line).substr(at, kEntryLineLength)));
  }
  return entries;
}

bool FilesBbsLineBelongsTo(std::string_view line, std::string_view name) {
  return line.size() > name.size() && line[name.size()] == ' ' &&
         EqualsNoCase(line.substr(0, name.size()), name);
}

namespace {

// The text a continuation line adds, or none for a line that is no
// continuation: the reader gives a line that begins with a blank as one
// without a name, and one that begins with '|' as one whose name does.
std::optional<std::string> ContinuedText(const ListEntry& line) {
  std::string text;
  if (!line.namesFile())
    text = line.rest;
  else if (line.fileName.front() == '|')
    text = line.fileName + (line.rest.empty() ? "" : " " + line.rest);
  else
    return std::nullopt;
  if (!text.empty() && text.front() == '|') text.erase(0, text.find_first_not_of(' ', 1));
  return text;
}

}  // namespace

std::vector<DescribedEntry> ParseDescribedEntries(std::string_view text) {
  std::vector<DescribedEntry> entries;
  bool continuing = false;
  for (ListEntry& line : ParseListEntries(text)) {
    const std::optional<std::string> more = ContinuedText(line);
    if (!more) {
      entries.push_back({std::move(line), {}});
      continuing = true;
    } else if (!line.namesFile() && line.rest.empty()) {
      continuing = false;  // an empty line
    } else if (continuing && !more->empty()) {
      entries.back().more.push_back(*more);
    }
  }
  return entries;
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
