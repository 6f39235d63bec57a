#include "manager/area_entry.h"

#include <algorithm>

#include "core/node_address.h"
#include "core/text.h"

namespace qv {

namespace {

size_t SkipBlanks(std::string_view text, size_t pos) {
  while (pos < text.size() && text[pos] == ' ') ++pos;
  return pos;
}

size_t WordEnd(std::string_view text, size_t pos) {
  while (pos < text.size() && text[pos] != ' ') ++pos;
  return pos;
}

void AppendDescription(std::string& out, std::string_view text, size_t width,
                       std::string_view lineEnd) {
  const std::string continuation = std::string(lineEnd) + std::string(kEntryIndent, ' ');
  size_t start = 0;
  size_t breakPoint = 0;
  size_t pos = 0;
  for (;;) {
    const size_t end = WordEnd(text, pos);
    if (end >= text.size()) break;
    if (end - start < width) {
      breakPoint = end;
      pos = SkipBlanks(text, end);
      continue;
    }
    // Nothing fits on this line yet: the word is cut inside.
    if (breakPoint == start) breakPoint = start + std::max<size_t>(width, 2) - 1;
    out.append(text.substr(start, breakPoint - start));
    out += continuation;
    start = pos = SkipBlanks(text, breakPoint);
    breakPoint = start;
  }
  out.append(text.substr(start));
  out += lineEnd;
}

bool InGroups(const User& user, uint16_t group) {
  return group < 32 && (user.groups & (uint32_t{1} << group));
}

}  // namespace

std::string FormatAreaEntry(const Area& area, char marker, size_t width,
                            std::string_view lineEnd) {
  std::string out = Format("  %c%-20s", marker, area.tag.c_str());
  AppendDescription(out, area.description, width, lineEnd);
  return out;
}

std::vector<ListedArea> SelectAreas(const Config& config, const User& user,
                                    AreaSelection selection) {
  std::vector<ListedArea> listed;
  for (const auto& area : config.areas) {
    const bool linked = std::any_of(area->links.begin(), area->links.end(),
                                    [&](const Link& link) { return link.user == &user; });
    switch (selection) {
      case AreaSelection::kConnected:
        if (linked) listed.push_back({area.get(), ' '});
        break;
      case AreaSelection::kAvailable:
        if (InGroups(user, area->group)) listed.push_back({area.get(), linked ? '*' : ' '});
        break;
      case AreaSelection::kAvailableNotConnected:
        if (InGroups(user, area->group) && !linked) listed.push_back({area.get(), ' '});
        break;
    }
  }
  return listed;
}

std::string ListingHeading(AreaSelection selection, const User& user) {
  const std::string address = FormatAddress(user.address);
  switch (selection) {
    case AreaSelection::kConnected:
      return "Areas connected to " + address + ":";
    case AreaSelection::kAvailable:
      return "Areas available to " + address + ":";
    case AreaSelection::kAvailableNotConnected:
      break;
  }
  return "Areas available and not connected to " + address + ":";
}

std::string FormatAreaListing(const Config& config, const User& user, AreaSelection selection,
                              size_t width, std::string_view lineEnd) {
  std::string out = ListingHeading(selection, user);
  out += lineEnd;
  out += lineEnd;
  for (const ListedArea& listed : SelectAreas(config, user, selection))
    out += FormatAreaEntry(*listed.area, listed.marker, width, lineEnd);
  return out;
}

}  // namespace qv
