// What each link may do in a file area, as the library decides it: the
// link's own Export and Import, the area's levels and group against the
// link's level, pause and group rights, and at the end the ReadOnly and
// WriteOnly lines.
#include <algorithm>

#include "import/fidoconfig_pattern.h"
#include "import/fidoconfig_reader_state.h"

namespace qv {

namespace {

bool InList(const std::optional<std::string>& group, const std::vector<std::string>& list) {
  return group && std::find(list.begin(), list.end(), *group) != list.end();
}

}  // namespace

// The link's own Export and Import (where its OptGrp takes in the area's
// group), less what levels, a pause and the group rights take away.
void SetAccess(const FidoNode& node, const FidoFileArea& area, FidoAreaLink& areaLink) {
  const FidoLink& link = node.links[areaLink.link];
  const bool own = link.optGroups.empty() || InList(area.group, link.optGroups);
  areaLink.exportOn = own ? link.exportOn : true;
  areaLink.importOn = own ? link.importOn : true;
  if (area.levelRead > link.level || (link.fileEchoesPaused && !area.noPause))
    areaLink.exportOn = false;
  if (area.levelWrite > link.level) areaLink.importOn = false;
  if (!area.group) return;
  const bool publicGroup = InList(area.group, node.publicGroups);
  const bool allowed = link.accessGroups.empty()
                           ? node.publicGroups.empty() || publicGroup
                           : InList(area.group, link.accessGroups) || publicGroup;
  if (!allowed) areaLink.exportOn = areaLink.importOn = false;
}

namespace {

// The areas are matched without regard to letter case, the links' addresses
// with it; an area mask starting with '!' gives the right back.
void Apply(FidoReadState& state, const std::vector<FidoPermission>& list,
           bool FidoAreaLink::*right) {
  for (const FidoPermission& permission : list) {
    const bool giveBack = !permission.areaMask.empty() && permission.areaMask[0] == '!';
    const std::string mask = giveBack ? permission.areaMask.substr(1) : permission.areaMask;
    for (FidoFileArea& area : state.node.fileAreas) {
      if (!FidoPatternMatch(area.tag, mask, true)) continue;
      for (FidoAreaLink& link : area.links) {
        const FidoLink& fido = state.node.links[link.link];
        if (fido.aka && FidoPatternMatch(FidoAddressText(*fido.aka), permission.addressMask, false))
          link.*right = giveBack;
      }
    }
  }
}

}  // namespace

void ApplyPermissions(FidoReadState& state) {
  Apply(state, state.readOnly, &FidoAreaLink::importOn);
  Apply(state, state.writeOnly, &FidoAreaLink::exportOn);
}

}  // namespace qv
