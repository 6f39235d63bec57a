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
// digit runs read as 0; numbers wrap in 16 bits as the address fields do.
std::optional<NodeAddress> ParseAddress(std::string_view text);

// "z:n/f", or "z:n/f.p" when the point is not 0.
std::string FormatAddress(const NodeAddress& address);

}  // namespace qv
