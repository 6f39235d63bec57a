#include "fuzz/tic_record_compare.h"

#include <optional>
#include <vector>

namespace qv::fuzz {

namespace {

bool SameText(const std::string& a, const std::string& b, bool cut) {
  return cut ? a.starts_with(b) : a == b;
}

bool SameText(const std::optional<std::string>& a, const std::optional<std::string>& b, bool cut) {
  if (a.has_value() != b.has_value()) return false;
  return !a || SameText(*a, *b, cut);
}

bool SameTexts(const std::vector<std::string>& a, const std::vector<std::string>& b, bool cut) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (!SameText(a[i], b[i], cut)) return false;
  return true;
}

bool SameCarried(const std::vector<TicCarriedLine>& a, const std::vector<TicCarriedLine>& b,
                 bool cut) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (a[i].keyword != b[i].keyword || !SameText(a[i].value, b[i].value, cut)) return false;
  return true;
}

// A record made here (or from an archive) has only its description; once
// written, that is its one "Desc" line.
std::vector<std::string> DescLines(const TicInfo& tic) {
  if (tic.descLines.empty() && tic.desc) return {*tic.desc};
  return tic.descLines;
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
  return SameText(a.area, b.area, cut) && SameText(a.file, b.file, false) &&
         SameText(a.desc, b.desc, cut) && SameTexts(DescLines(a), DescLines(b), cut) &&
         SameTexts(a.ldesc, b.ldesc, cut) && SameText(a.longName, b.longName, cut) &&
         SameText(a.areaDesc, b.areaDesc, cut) && SameText(a.pw, b.pw, cut) &&
         SameText(a.replaces, b.replaces, false) && SameText(a.created, b.created, cut) &&
         a.crc == b.crc && a.size == b.size && a.date == b.date && a.origin == b.origin &&
         a.from == b.from && a.to == b.to && SameTexts(a.pathLines, b.pathLines, cut) &&
         a.seenBy == b.seenBy && SameCarried(a.carried, b.carried, cut);
}

}  // namespace qv::fuzz
