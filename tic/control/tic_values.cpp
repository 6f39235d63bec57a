/*
 * Cleans text from outside for a record and builds control file lines from record values: TicLine
 * passes a value through TicTextValue, then lets CutAtCharacter shorten it to the room its keyword
 * leaves.
 */
#include "tic/control/tic_values.h"

#include "core/text.h"

namespace qv {

namespace {

bool ContinuesCharacter(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// The longest start of text of at most room bytes that ends between two
// UTF-8 characters.
std::string_view CutAtCharacter(std::string_view text, size_t room) {
  if (text.size() <= room) return text;
  // cut is below text.size() here, so text[cut] is the first byte left out; while that byte
  // continues a character, the whole character goes.
  size_t cut = room;
  while (cut > 0 && ContinuesCharacter(text[cut])) --cut;
  return text.substr(0, cut);
}

}  // namespace

std::string TicTextValue(std::string_view raw) {
  std::string value = OnOneLine(raw);
  value.erase(0, value.find_first_not_of(' '));
  return value;
}

std::optional<std::string> TicNameValue(std::string_view raw) {
  std::string base;
  if (!SafeBaseName(raw, base)) return std::nullopt;
  return base;
}

std::string TicLine(std::string_view keyword, std::string_view value) {
  std::string line(keyword);
  line += ' ';
  // Unsigned, so a keyword that fills the limit must give 0 instead of wrapping; "Desc" and its
  // blank leave 1023 - 5 = 1018 bytes.
  const size_t room = kMaxTicLine > line.size() ? kMaxTicLine - line.size() : 0;
  line.append(CutAtCharacter(TicTextValue(value), room));
  return line;
}

}  // namespace qv
