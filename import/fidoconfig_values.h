// The value rules of fidoconfig keywords: words split at blanks and tabs,
// addresses, numbers as C reads them, yes/no switches, directories, and
// the area descriptions that may stand in double quotes.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/node_address.h"

namespace qv {

// The words of a value one after the other, and what is left after them.
class FidoWords {
 public:
  explicit FidoWords(std::string_view text) : text_(text) {}
  std::optional<std::string> Next();
  bool AtEnd() const;

 private:
  std::string_view text_;
};

// "zone:net/node[.point][@domain]"; the domain is dropped. None for any
// other text and for numbers a configuration of Quarvelt cannot hold.
std::optional<NodeAddress> ParseFidoAddress(std::string_view text);

// The first word of text as ParseFidoAddress reads it.
std::optional<NodeAddress> ParseFirstFidoAddress(std::string_view text);

// The text form the library matches link masks and ReadOnly and WriteOnly
// against: "z:n/f", or "z:n/f.p" for a point.
std::string FidoAddressText(const NodeAddress& address);

// A whole number as strtol reads it with base (0: "0x1f" hexadecimal,
// "017" octal): the text must hold nothing else.
std::optional<long> ParseFidoNumber(std::string_view text, int base);

// "on", "yes", "1" or nothing: on; "off", "no", "0": off (any case).
std::optional<bool> ParseFidoSwitch(std::string_view text);

// A directory with exactly one '/' at its end.
std::string FidoDirectory(std::string_view text);

// The text with every double quote at its start and end taken off.
std::string WithoutQuotes(std::string_view text);

// Group names, separated by blanks or commas.
std::vector<std::string> FidoGroupList(std::string_view text);

// An area description: one word, or the words from one starting with '"'
// to one ending with it, joined by single blanks, without the quotes. None
// when no word follows.
std::optional<std::string> ReadFidoDescription(FidoWords& words);

}  // namespace qv
