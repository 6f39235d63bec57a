#include "core/node_address.h"

#include <cstdio>

namespace qv {

namespace {

// Reads a run of decimal digits at pos into value (16-bit wrap).
int16_t ReadNumber(std::string_view text, size_t& pos) {
  uint16_t value = 0;
  while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9') {
    value = static_cast<uint16_t>(value * 10 + (text[pos] - '0'));
    ++pos;
  }
  return static_cast<int16_t>(value);
}

}  // namespace

bool ParseAddressPrefix(std::string_view text, NodeAddress& a, size_t& used) {
  size_t pos = 0;
  a.zone = ReadNumber(text, pos);
  used = pos;
  if (pos >= text.size() || text[pos] != ':') return false;
  ++pos;
  a.net = ReadNumber(text, pos);
  used = pos;
  if (pos >= text.size() || text[pos] != '/') return false;
  ++pos;
  a.node = ReadNumber(text, pos);
  a.point = 0;
  if (pos < text.size() && text[pos] == '.') {
    ++pos;
    a.point = ReadNumber(text, pos);
  }
  used = pos;
  return true;
}

std::optional<NodeAddress> ParseAddress(std::string_view text) {
  NodeAddress a;
  size_t used = 0;
  if (!ParseAddressPrefix(text, a, used) || used != text.size()) return std::nullopt;
  return a;
}

std::string FormatAddress(const NodeAddress& a) {
  char buffer[32];
  if (a.point != 0)
    std::snprintf(buffer, sizeof buffer, "%d:%d/%d.%d", a.zone, a.net, a.node, a.point);
  else
    std::snprintf(buffer, sizeof buffer, "%d:%d/%d", a.zone, a.net, a.node);
  return buffer;
}

}  // namespace qv
