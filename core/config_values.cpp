#include "core/config_values.h"

#include <limits>

#include "core/config.h"
#include "platform/wildcard.h"

namespace qv {

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Leading digits of text from pos, stopping at limit instead of overflowing.
uint64_t ReadDigits(std::string_view text, size_t& pos, uint64_t limit) {
  uint64_t value = 0;
  for (; pos < text.size() && IsDigit(text[pos]); ++pos) {
    value = value * 10 + static_cast<uint64_t>(text[pos] - '0');
    if (value > limit) value = limit;
  }
  return value;
}

}  // namespace

int32_t ParseConfigNumber(std::string_view text) {
  size_t pos = 0;
  bool negative = false;
  if (pos < text.size() && (text[pos] == '-' || text[pos] == '+')) negative = text[pos++] == '-';
  const auto value =
      static_cast<int64_t>(ReadDigits(text, pos, std::numeric_limits<int32_t>::max()));
  return static_cast<int32_t>(negative ? -value : value);
}

std::optional<int32_t> ParseWholeConfigNumber(std::string_view text) {
  size_t pos = 0;
  if (pos < text.size() && (text[pos] == '-' || text[pos] == '+')) ++pos;
  if (pos == text.size()) return std::nullopt;
  for (; pos < text.size(); ++pos)
    if (!IsDigit(text[pos])) return std::nullopt;
  return ParseConfigNumber(text);
}

uint32_t ParseArchiveSize(std::string_view text) {
  if (EqualsNoCase(text, "Infinite")) return kArchiveSizeInfinite;
  size_t pos = 0;
  uint64_t value = ReadDigits(text, pos, kArchiveSizeInfinite);
  while (pos < text.size() && (text[pos] == ' ' || text[pos] == '\t')) ++pos;
  const std::string_view unit = text.substr(pos);
  if (EqualsNoCase(unit, "kb")) value *= 1024;
  if (EqualsNoCase(unit, "mb")) value *= 1048576;
  return value > kArchiveSizeInfinite ? kArchiveSizeInfinite : static_cast<uint32_t>(value);
}

std::optional<MailerBaseSplit> SplitMailerBase(std::string_view value) {
  if (!value.empty() && (value.back() == '/' || value.back() == '\\')) value.remove_suffix(1);
  const size_t cut = value.find_last_of("/\\");
  if (cut == std::string_view::npos) return std::nullopt;
  MailerBaseSplit split{std::string(value.substr(0, cut + 1)), std::string(value.substr(cut + 1))};
  if (split.outboundName.empty() || split.outboundName.size() > kMaxOutboundNameLength)
    return std::nullopt;
  return split;
}

}  // namespace qv
