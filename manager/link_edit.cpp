#include "manager/link_edit.h"

#include <algorithm>

#include "manager/area_edit.h"

namespace qv {

uint16_t NewLinkFlags(const Config& config, const Area& area, const User& user, uint16_t fallback) {
  if (area.defaultLinkFlags != kNoDefaultFlags) return area.defaultLinkFlags;
  if (user.defaultLinkFlags != kNoDefaultFlags) return user.defaultLinkFlags;
  if (config.newLinkFlags != kNoDefaultFlags) return config.newLinkFlags;
  return fallback;
}

LinkAddResult AddLink(RunContext& run, Area& area, User& user, uint16_t flags) {
  if (area.FindLink(user)) return LinkAddResult::kAlreadyActive;
  const AreaEditResult edit =
      EditArea(run, area, [&](Area& a) { a.links.push_back(Link{&user, flags}); });
  return edit == AreaEditResult::kLineTooLong ? LinkAddResult::kLineTooLong : LinkAddResult::kAdded;
}

LinkFlagsResult ReplaceLinkFlags(RunContext& run, Area& area, const User& user, uint16_t flags) {
  if (!area.FindLink(user)) return LinkFlagsResult::kNotActive;
  const AreaEditResult edit = EditArea(run, area, [&](Area& a) { a.FindLink(user)->flags = flags; });
  return edit == AreaEditResult::kLineTooLong ? LinkFlagsResult::kLineTooLong
                                              : LinkFlagsResult::kReplaced;
}

LinkRemoveResult RemoveLink(RunContext& run, Area& area, const User& user) {
  if (!area.FindLink(user)) return LinkRemoveResult::kNotActive;
  (void)EditArea(run, area, [&](Area& a) {
    a.links.erase(std::find_if(a.links.begin(), a.links.end(),
                               [&](const Link& l) { return l.user == &user; }));
  });
  return LinkRemoveResult::kRemoved;
}

}  // namespace qv
