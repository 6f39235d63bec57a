/*
 * Small parsers that turn the text of a fidoconfig value into addresses, numbers, switches,
 * directories, groups and descriptions. They note no errors themselves: several return an empty
 * optional for text they cannot read, and the caller decides what that means. FidoWords cuts a
 * value into words and remembers where it stopped, so a description can be read from the middle of
 * a line and the options after it stay for the caller.
 */
#include "import/fidoconfig_values.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>

#include "platform/wildcard.h"

namespace qv {

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

bool AllDigits(std::string_view text) {
  // Refusing empty text is what rejects addresses with a part missing, such as "2:/1".
  if (text.empty()) return false;
  for (const char c : text)
    if (!std::isdigit(static_cast<unsigned char>(c))) return false;
  return true;
}

}  // namespace

// A returned word is never empty, which ReadFidoDescription relies on when it looks at the first
// and last character.
std::optional<std::string> FidoWords::Next() {
  while (!text_.empty() && IsBlank(text_.front())) text_.remove_prefix(1);
  if (text_.empty()) return std::nullopt;
  size_t end = 0;
  while (end < text_.size() && !IsBlank(text_[end])) ++end;
  std::string word(text_.substr(0, end));
  text_.remove_prefix(end);
  return word;
}

bool FidoWords::AtEnd() const {
  for (const char c : text_)
    if (!IsBlank(c)) return false;
  return true;
}

std::optional<NodeAddress> ParseFidoAddress(std::string_view text) {
  text = text.substr(0, text.find('@'));
  const size_t colon = text.find(':');
  const size_t slash = text.find('/');
  if (colon == std::string_view::npos || slash == std::string_view::npos || slash < colon)
    return std::nullopt;
  // Searched from the slash on, so only a dot after it starts a point. "2:5020/1042.7@domain"
  // gives 2, 5020, 1042 and 7; without a dot the point is 0.
  const size_t dot = text.find('.', slash);
  const std::string_view zone = text.substr(0, colon);
  const std::string_view net = text.substr(colon + 1, slash - colon - 1);
  const std::string_view node =
      text.substr(slash + 1, dot == std::string_view::npos ? std::string_view::npos : dot - slash - 1);
  const std::string_view point = dot == std::string_view::npos ? "0" : text.substr(dot + 1);
  if (!AllDigits(zone) || !AllDigits(net) || !AllDigits(node) || !AllDigits(point))
    return std::nullopt;
  return ParseAddress(std::string(zone) + ":" + std::string(net) + "/" + std::string(node) + "." +
                      std::string(point));
}

std::optional<NodeAddress> ParseFirstFidoAddress(std::string_view text) {
  FidoWords words(text);
  const std::optional<std::string> word = words.Next();
  return word ? ParseFidoAddress(*word) : std::nullopt;
}

std::string FidoAddressText(const NodeAddress& address) { return FormatAddress(address); }

std::optional<long> ParseFidoNumber(std::string_view text, int base) {
  const std::string copy(text);
  if (copy.empty()) return std::nullopt;
  char* end = nullptr;
  // strtol sets errno on overflow but does not clear it on success, so an old value would look
  // like a failure. A sign is accepted: "-5" gives -5, and range checks are the caller's.
  errno = 0;
  const long value = std::strtol(copy.c_str(), &end, base);
  if (errno != 0 || end == copy.c_str() || *end != '\0') return std::nullopt;
  return value;
}

std::optional<bool> ParseFidoSwitch(std::string_view text) {
  if (text.empty()) return true;
  for (const char* on : {"on", "yes", "1"})
    if (EqualsNoCase(text, on)) return true;
  for (const char* off : {"off", "no", "0"})
    if (EqualsNoCase(text, off)) return false;
  // Neither on nor off, which callers can tell apart from a plain "off".
  return std::nullopt;
}

// "/ftn/in//" becomes "/ftn/in/", and the root "/" stays "/".
std::string FidoDirectory(std::string_view text) {
  while (!text.empty() && text.back() == '/') text.remove_suffix(1);
  return std::string(text) + "/";
}

std::string WithoutQuotes(std::string_view text) {
  while (!text.empty() && text.front() == '"') text.remove_prefix(1);
  while (!text.empty() && text.back() == '"') text.remove_suffix(1);
  return std::string(text);
}

std::vector<std::string> FidoGroupList(std::string_view text) {
  std::vector<std::string> groups;
  std::string group;
  for (const char c : text) {
    if (c == ' ' || c == '\t' || c == ',') {
      // Separators in a row make no empty group: "A,, B" gives A and B.
      if (!group.empty()) groups.push_back(group);
      group.clear();
    } else {
      group += c;
    }
  }
  if (!group.empty()) groups.push_back(group);
  return groups;
}

// As the library reads it: a word that starts with a quote opens, one that
// ends with a quote closes; then the first and the last character go,
// whether or not the closing quote came.
std::optional<std::string> ReadFidoDescription(FidoWords& words) {
  std::string joined;
  bool quoted = false;
  while (const std::optional<std::string> word = words.Next()) {
    joined += *word + " ";
    if (!quoted && word->front() == '"') {
      quoted = true;
      // A quote standing alone opens the text; without this it would also count as its own closing
      // quote.
      if (word->size() == 1) continue;
    }
    if (!quoted || word->back() == '"') break;
  }
  if (joined.empty()) return std::nullopt;
  // Drops the blank added after the last word. For "Node list" in quotes, the quotes still stand
  // at both ends here and go next.
  joined.pop_back();
  if (quoted) {
    joined.pop_back();
    if (!joined.empty()) joined.erase(0, 1);
  }
  return joined;
}

}  // namespace qv
