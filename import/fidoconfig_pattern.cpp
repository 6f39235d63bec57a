#include "import/fidoconfig_pattern.h"

#include <cctype>
#include <optional>

namespace qv {

namespace {

constexpr char kEscape = '\\';

char Upper(char c) { return static_cast<char>(std::toupper(static_cast<unsigned char>(c))); }

// The end of the set that starts at open (the '['), one past its ']'; none
// when it has no ']', and then the '[' is a plain character.
std::optional<size_t> SetEnd(std::string_view pattern, size_t open) {
  size_t at = open + 1;
  if (at < pattern.size() && pattern[at] == '!') ++at;
  // The first character belongs to the set even when it is a ']'.
  for (bool first = true; at < pattern.size(); first = false) {
    if (pattern[at] == kEscape) ++at;
    if (at >= pattern.size()) return std::nullopt;
    if (!first && pattern[at] == ']') return at + 1;
    ++at;
  }
  return std::nullopt;
}

bool InSet(std::string_view set, char c) {
  bool invert = false;
  size_t at = 0;
  if (at < set.size() && set[at] == '!') {
    invert = true;
    ++at;
  }
  bool found = false;
  while (at < set.size()) {
    char low = set[at];
    if (low == kEscape && at + 1 < set.size()) low = set[++at];
    ++at;
    if (at + 1 < set.size() && set[at] == '-') {
      char high = set[at + 1];
      at += 2;
      if (high == kEscape && at < set.size()) high = set[at++];
      if (c >= low && c <= high) found = true;
    } else if (c == low) {
      found = true;
    }
  }
  return found != invert;
}

// Whether the element of pattern at at matches c; next is where the
// element after it starts.
bool ElementMatches(std::string_view pattern, size_t at, char c, bool ignoreCase, size_t& next) {
  const char p = pattern[at];
  next = at + 1;
  switch (p) {
    case kEscape:
      if (at + 1 >= pattern.size()) return c == p;
      next = at + 2;
      return c == pattern[at + 1];
    case '?':
      return true;
    case '#':
      return std::isdigit(static_cast<unsigned char>(c)) != 0;
    case '[':
      if (const auto end = SetEnd(pattern, at)) {
        next = *end;
        return InSet(pattern.substr(at + 1, *end - at - 2), c);
      }
      break;
    default:
      break;
  }
  return ignoreCase ? Upper(p) == Upper(c) : p == c;
}

}  // namespace

bool FidoPatternMatch(std::string_view text, std::string_view pattern, bool ignoreCase) {
  size_t t = 0, p = 0;
  // Where the last '*' left off: the pattern after it and the text it was
  // tried against. A mismatch lets that star take one character more; every
  // step moves forward, so no input makes this slow beyond text times pattern.
  std::optional<size_t> starPattern;
  size_t starText = 0;
  while (t < text.size()) {
    size_t next = 0;
    if (p < pattern.size() && pattern[p] == '*') {
      starPattern = ++p;
      starText = t;
    } else if (p < pattern.size() && ElementMatches(pattern, p, text[t], ignoreCase, next)) {
      p = next;
      ++t;
    } else if (starPattern) {
      p = *starPattern;
      t = ++starText;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

}  // namespace qv
