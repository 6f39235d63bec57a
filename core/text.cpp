#include "core/text.h"

#include <cstdarg>
#include <cstdio>

namespace qv {

std::vector<std::string> SplitWords(std::string_view line, std::string_view separators,
                                    size_t maxWords) {
  std::vector<std::string> words;
  size_t pos = 0;
  while (pos < line.size() && words.size() < maxWords) {
    while (pos < line.size() && separators.find(line[pos]) != std::string_view::npos) ++pos;
    if (pos >= line.size()) break;
    const size_t start = pos;
    while (pos < line.size() && separators.find(line[pos]) == std::string_view::npos) ++pos;
    words.emplace_back(line.substr(start, pos - start));
  }
  return words;
}

std::string WithTrailingSlash(std::string_view dir) {
  std::string out(dir);
  if (out.empty() || out.back() != '/') out += '/';
  return out;
}

std::string WithoutTrailingSlash(std::string_view dir) {
  std::string out(dir);
  if (!out.empty() && out.back() == '/') out.pop_back();
  return out;
}

std::string SwapChar(std::string_view text, char from, char to) {
  std::string out(text);
  for (char& c : out)
    if (c == from) c = to;
  return out;
}

std::string PrintableText(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    if (c == '\t')
      out += ' ';
    else if (static_cast<unsigned char>(c) >= 0x20 && c != 0x7F)
      out += c;
  }
  return out;
}

std::vector<std::string> WrapText(std::string_view text, size_t width) {
  std::vector<std::string> lines;
  ForEachWrappedLine(text, width, [&](std::string_view line) { lines.emplace_back(line); });
  return lines;
}

std::string ShownColumnText(std::string_view text) {
  std::string out = SwapChar(text, '\t', ' ');
  return ShownText(out);
}

bool IsPrintableText(std::string_view text) {
  for (const char c : text)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) return false;
  return true;
}

std::string OnOneLine(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c == '\r' || c == '\n') c = ' ';
  return out;
}

std::string ShownText(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c == '\r' || c == '\n')
      c = ' ';
    else if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
      c = '?';
  }
  return out;
}

std::string Format(const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::string out = FormatList(format, args);
  va_end(args);
  return out;
}

std::string FormatList(const char* format, va_list args) {
  va_list copy;
  va_copy(copy, args);
  const int n = std::vsnprintf(nullptr, 0, format, copy);
  va_end(copy);
  std::string out;
  if (n > 0) {
    out.resize(static_cast<size_t>(n) + 1);
    std::vsnprintf(out.data(), out.size(), format, args);
    out.resize(static_cast<size_t>(n));
  }
  return out;
}

bool SafeBaseName(std::string_view name, std::string& out) {
  const size_t cut = name.find_last_of("\\/:");
  std::string_view base = cut == std::string_view::npos ? name : name.substr(cut + 1);
  if (base.empty() || base == "." || base == "..") return false;
  // No file system holds a longer name, and a control file line skips the
  // blanks before its value: such a name could never name the file again.
  if (base.size() > kMaxBaseName || base.front() == ' ' || base.back() == ' ') return false;
  for (unsigned char c : base)
    if (c < 0x20 || c == 0x7F) return false;
  out.assign(base);
  return true;
}

}  // namespace qv
