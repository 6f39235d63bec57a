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
ListEntryView EntryOf(std::string_view line) {
  const size_t blank = line.find(' ');
  if (blank == std::string_view::npos) return {line, {}};
  const size_t rest = line.find_first_not_of(' ', blank);
  if (rest == std::string_view::npos) return {line.substr(0, blank), {}};
  std::string_view description = line.substr(rest);
  while (!description.empty() && description.back() == '\r') description.remove_suffix(1);
  return {line.substr(0, blank), description};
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

std::vector<ListEntryView> ParseListEntryViews(std::string_view text) {
  std::vector<ListEntryView> entries;
  ForEachListLine(text, [&](std::string_view line) {
    if (line.empty()) entries.push_back({});
    for (size_t at = 0; at < line.size(); at += kEntryLineLength)
      entries.push_back(EntryOf(line.substr(at, kEntryLineLength)));
  });
  return entries;
}

std::vector<ListEntry> ParseListEntries(std::string_view text) {
  std::vector<ListEntry> entries;
  for (const ListEntryView& entry : ParseListEntryViews(text))
    entries.push_back({std::string(entry.fileName), std::string(entry.rest)});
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
// Such a name and its rest read as one text with a blank between them.
std::optional<std::string_view> ContinuedText(const ListEntryView& line,
                                              std::deque<std::string>& joined) {
  std::string_view text;
  if (!line.namesFile()) {
    text = line.rest;
  } else if (line.fileName.front() != '|') {
    return std::nullopt;
  } else if (line.fileName.size() == 1) {
    return line.rest;  // a lone '|' goes with the blanks after it
  } else if (line.rest.empty()) {
    text = line.fileName;
  } else if (line.rest.data() == line.fileName.data() + line.fileName.size() + 1) {
    text = std::string_view(line.fileName.data(), line.fileName.size() + 1 + line.rest.size());
  } else {
    text = joined.emplace_back(std::string(line.fileName) + " " + std::string(line.rest));
  }
  if (!text.empty() && text.front() == '|')
    text.remove_prefix(std::min(text.size(), text.find_first_not_of(' ', 1)));
  return text;
}

}  // namespace

DescribedEntryViews ParseDescribedEntryViews(std::string_view text) {
  DescribedEntryViews parsed;
  bool continuing = false;
  for (const ListEntryView& line : ParseListEntryViews(text)) {
    const std::optional<std::string_view> more = ContinuedText(line, parsed.joined);
    if (!more) {
      parsed.entries.push_back({line, parsed.more.size(), 0});
      continuing = true;
    } else if (!line.namesFile() && line.rest.empty()) {
      continuing = false;  // an empty line
    } else if (continuing && !more->empty()) {
      parsed.more.push_back(*more);
      ++parsed.entries.back().moreCount;
    }
  }
  return parsed;
}

std::vector<DescribedEntry> ParseDescribedEntries(std::string_view text) {
  const DescribedEntryViews parsed = ParseDescribedEntryViews(text);
  std::vector<DescribedEntry> entries;
  entries.reserve(parsed.entries.size());
  for (const DescribedEntryViews::Entry& view : parsed.entries) {
    DescribedEntry& entry = entries.emplace_back();
    entry.entry = {std::string(view.entry.fileName), std::string(view.entry.rest)};
    for (size_t i = 0; i < view.moreCount; ++i)
      entry.more.emplace_back(parsed.more[view.firstMore + i]);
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
