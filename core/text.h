// Small text helpers shared by every subsystem.
#pragma once

#include <cstdarg>
#include <string>
#include <string_view>
#include <vector>

namespace qv {

// Separator sets of the word splitter.
inline constexpr std::string_view kConfigSeparators{" \t\n\x1a", 4};
inline constexpr std::string_view kBlankTab{" \t"};

// Splits line into at most maxWords words at any of the separators; the rest
// of the line after the last stored word is ignored. No quoting.
std::vector<std::string> SplitWords(std::string_view line, std::string_view separators,
                                    size_t maxWords);

// The directory with exactly one trailing '/' added when it has none.
std::string WithTrailingSlash(std::string_view dir);
// The text with one trailing '/' removed, if present.
std::string WithoutTrailingSlash(std::string_view dir);
// Copy with every from character replaced by to.
std::string SwapChar(std::string_view text, char from, char to);
// Copy with every CR and LF replaced by a blank, for a value that must stay
// on the one line of a text file it is written to.
std::string OnOneLine(std::string_view text);

// Copy with a tab made a blank and every other control byte (below 0x20,
// and 0x7F) left out, for a text from outside that becomes a description.
std::string PrintableText(std::string_view text);

// As ShownText, but a tab is a blank: for a text laid out in columns.
std::string ShownColumnText(std::string_view text);

// Copy for one line of a text written for people (the console, the log, a
// message, a list): every CR and LF a blank, every other control byte
// (below 0x20, and 0x7F) a '?'. A byte from outside may then neither start a
// line of its own, nor a kludge line of a message, nor reach a terminal as a
// command (ESC, BEL).
std::string ShownText(std::string_view text);

// The text in lines of at most width bytes, broken at blanks (the blanks at
// a break dropped) and cut inside a word longer than a whole line.
std::vector<std::string> WrapText(std::string_view text, size_t width);
// Calls line with each line WrapText would give, without copying them.
template <typename LineFunction>
void ForEachWrappedLine(std::string_view text, size_t width, LineFunction line) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty()) {
    if (text.size() <= width) {
      line(text);
      return;
    }
    size_t cut = text.rfind(' ', width);
    if (cut == std::string_view::npos || cut == 0) cut = width;
    std::string_view piece = text.substr(0, cut);
    while (!piece.empty() && piece.back() == ' ') piece.remove_suffix(1);
    line(piece);
    text.remove_prefix(cut);
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  }
}
// Whether PrintableText would leave text as it is.
bool IsPrintableText(std::string_view text);

// printf into a std::string.
std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string FormatList(const char* format, va_list args) __attribute__((format(printf, 1, 0)));

inline constexpr size_t kMaxBaseName = 255;

// The part of a name from outside after its last '\\', '/' or ':'. None when
// what is left is empty, ".", "..", holds a control byte (below 0x20, or
// 0x7F), starts or ends with a blank or is longer than kMaxBaseName: such a
// name must never be joined to a directory, and a list could never name it.
bool SafeBaseName(std::string_view name, std::string& out);

}  // namespace qv
