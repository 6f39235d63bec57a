#include "core/node_address.h"

#include <cstdio>

namespace qv {

namespace {

// Reads a run of decimal digits at pos into value. False for a number above
// 32767: it would be printed negative, and a minus sign is not read back.
bool ReadNumber(std::string_view text, size_t& pos, int16_t& value) {
  int32_t number = 0;
  while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9') {
    number = number * 10 + (text[pos] - '0');
    if (number > 32767) return false;
    ++pos;
  }
  value = static_cast<int16_t>(number);
  return true;
}

}  // namespace

bool ParseAddressPrefix(std::string_view text, NodeAddress& a, size_t& used) {
  size_t pos = 0;
  used = 0;
  if (!ReadNumber(text, pos, a.zone)) return false;
  used = pos;
  if (pos >= text.size() || text[pos] != ':') return false;
  ++pos;
  if (!ReadNumber(text, pos, a.net)) return false;
  used = pos;
  if (pos >= text.size() || text[pos] != '/') return false;
  ++pos;
  if (!ReadNumber(text, pos, a.node)) return false;
  a.point = 0;
  if (pos < text.size() && text[pos] == '.') {
    ++pos;
    if (!ReadNumber(text, pos, a.point)) return false;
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
