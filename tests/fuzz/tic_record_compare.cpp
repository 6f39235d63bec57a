#include "fuzz/tic_record_compare.h"

#include <optional>

namespace qv::fuzz {

namespace {

bool SameText(const std::string& a, const std::string& b, bool cut) {
  return cut ? a.starts_with(b) : a == b;
}

bool SameText(const std::optional<std::string>& a, const std::optional<std::string>& b, bool cut) {
  if (a.has_value() != b.has_value()) return false;
  return !a || SameText(*a, *b, cut);
}

}  // namespace

bool LinesFit(std::string_view text) {
  while (!text.empty()) {
    const size_t end = text.find("\r\n");
    if (end == std::string_view::npos) return false;  // every line is ended
    if (end > kMaxTicLine) return false;
    text.remove_prefix(end + 2);
  }
  return true;
}

bool SameRecord(const TicInfo& a, const TicInfo& b, bool cut) {
  if (a.pathLines.size() != b.pathLines.size()) return false;
  for (size_t i = 0; i < a.pathLines.size(); ++i)
    if (!SameText(a.pathLines[i], b.pathLines[i], cut)) return false;
  return SameText(a.area, b.area, cut) && SameText(a.file, b.file, false) &&
         SameText(a.desc, b.desc, cut) && SameText(a.pw, b.pw, cut) &&
         SameText(a.replaces, b.replaces, false) && SameText(a.created, b.created, cut) &&
         a.crc == b.crc && a.size == b.size && a.date == b.date && a.origin == b.origin &&
         a.from == b.from && a.seenBy == b.seenBy;
}

}  // namespace qv::fuzz
