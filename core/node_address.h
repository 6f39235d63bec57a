// FidoNet node addresses: zone:net/node.point, four 16-bit numbers.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace qv {

struct NodeAddress {
  int16_t zone = 0;
  int16_t net = 0;
  int16_t node = 0;
  int16_t point = 0;

  friend bool operator==(const NodeAddress&, const NodeAddress&) = default;
};

// Digits ':' digits '/' digits, optionally '.' digits, nothing else. Empty
// digit runs read as 0; a number above 32767 fails the parse.
std::optional<NodeAddress> ParseAddress(std::string_view text);

// The same grammar from the start of text, filling address field by field as
// far as the text goes: fields not reached keep their values. True once zone,
// net and node were read; used is the count of characters taken, so what
// follows a complete address (a second address, a comment) can be ignored.
bool ParseAddressPrefix(std::string_view text, NodeAddress& address, size_t& used);

// "z:n/f", or "z:n/f.p" when the point is not 0.
std::string FormatAddress(const NodeAddress& address);

}  // namespace qv
