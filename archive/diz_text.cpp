#include "archive/diz_text.h"

namespace qv {

namespace {

bool IsControl(unsigned char c) { return c < 0x20 || c == 0x7F; }

std::string CleanLine(std::string_view raw) {
  std::string line;
  line.reserve(raw.size());
  for (const char c : raw) {
    if (c == '\t')
      line += ' ';
    else if (!IsControl(static_cast<unsigned char>(c)))
      line += c;
  }
  const size_t first = line.find_first_not_of(' ');
  if (first == std::string::npos) return {};
  const size_t last = line.find_last_not_of(' ');
  return line.substr(first, last - first + 1);
}

// Pieces of at most kDizMaxLineLength characters, broken after the last blank
// that fits; a word longer than a whole line is cut.
void AddWrapped(std::vector<std::string>& lines, std::string_view line) {
  while (!line.empty() && lines.size() < kDizMaxLines) {
    if (line.size() <= kDizMaxLineLength) {
      lines.emplace_back(line);
      return;
    }
    size_t cut = line.rfind(' ', kDizMaxLineLength);
    if (cut == std::string_view::npos || cut == 0) cut = kDizMaxLineLength;
    std::string_view piece = line.substr(0, cut);
    while (!piece.empty() && piece.back() == ' ') piece.remove_suffix(1);
    lines.emplace_back(piece);
    line.remove_prefix(cut);
    while (!line.empty() && line.front() == ' ') line.remove_prefix(1);
  }
}

}  // namespace

std::optional<ArchiveDescription> DescriptionFromDiz(std::string_view text) {
  text = text.substr(0, text.find('\x1a'));
  std::vector<std::string> lines;
  while (!text.empty() && lines.size() < kDizMaxLines) {
    const size_t end = text.find_first_of("\r\n");
    const std::string line = CleanLine(text.substr(0, end));
    if (!line.empty()) AddWrapped(lines, line);
    if (end == std::string_view::npos) break;
    // CR LF ends one line, not two.
    const size_t next = text.compare(end, 2, "\r\n") == 0 ? end + 2 : end + 1;
    text.remove_prefix(next);
  }
  if (lines.empty()) return std::nullopt;
  ArchiveDescription found{std::move(lines.front()), {}};
  found.longLines.assign(std::make_move_iterator(lines.begin() + 1),
                         std::make_move_iterator(lines.end()));
  return found;
}

}  // namespace qv
