#include "tic/descriptions/diz_text.h"

#include "core/text.h"

namespace qv {

namespace {

std::string CleanLine(std::string_view raw) {
  const std::string line = PrintableText(raw);
  const size_t first = line.find_first_not_of(' ');
  if (first == std::string::npos) return {};
  const size_t last = line.find_last_not_of(' ');
  return line.substr(first, last - first + 1);
}

}  // namespace

std::optional<ArchiveDescription> DescriptionFromDiz(std::string_view text) {
  text = text.substr(0, text.find('\x1a'));
  std::vector<std::string> lines;
  while (!text.empty() && lines.size() < kDizMaxLines) {
    const size_t end = text.find_first_of("\r\n");
    const std::string line = CleanLine(text.substr(0, end));
    for (std::string& piece : WrapText(line, kDizMaxLineLength))
      if (lines.size() < kDizMaxLines) lines.push_back(std::move(piece));
    if (end == std::string_view::npos) break;
    // CR LF ends one line, not two.
    const size_t next = text.compare(end, 2, "\r\n") == 0 ? end + 2 : end + 1;
    text.remove_prefix(next);
  }
  if (lines.empty()) return std::nullopt;
  ArchiveDescription found{std::move(lines.front()), {}, {}};
  found.longLines.assign(std::make_move_iterator(lines.begin() + 1),
                         std::make_move_iterator(lines.end()));
  return found;
}

}  // namespace qv
