#include "manager/register_listing.h"

#include <vector>

#include "core/text.h"
#include "manager/area_words.h"
#include "manager/nodelist.h"

namespace qv {

namespace {

// 77 horizontal line characters of code page 437, then an empty line.
const std::string kSeparator = std::string(77, '\xC4') + "\n\n";

std::string Field(const NodelistEntry& entry, size_t index) {
  return index < entry.size() ? entry[index] : std::string();
}

// The name, location and sysop fields write blanks as underscores.
std::string TextField(const NodelistEntry& entry, size_t index) {
  return SwapChar(Field(entry, index), '_', ' ');
}

std::string NodeText(const NodeAddress& a) { return Format("%d:%d/%d", a.zone, a.net, a.node); }

// The label line, the system's line and its speed and flags; fields the
// entry lacks print as empty.
std::string EntryHead(std::string_view label, const NodeAddress& address,
                      const NodelistEntry& entry) {
  std::string out = "@" + std::string(label) + "\n";
  out += NodeText(address) + " " + TextField(entry, 4) + ", " + TextField(entry, 2) + ", " +
         TextField(entry, 3) + " " + Field(entry, 5) + "\n";
  if (entry.size() > 6) {
    out += entry[6];
    for (size_t i = 7; i < entry.size(); ++i) out += "," + entry[i];
  }
  out += "\n";
  return out;
}

std::optional<NodelistEntry> LookUp(RunContext& run, const NodeAddress& address) {
  return LookUpNode(run.env, run.log, run.config.nodelists, address);
}

std::string DownlinkEntry(RunContext& run, std::string_view label, const User& user,
                          const NodeAddress& aka) {
  const auto entry = LookUp(run, user.address);
  if (!entry) return {};
  return EntryHead(label, user.address, *entry) + NodeText(aka) + "\n" + kSeparator;
}

std::string OwnEntry(RunContext& run, std::string_view label, const User& first,
                     const NodeAddress& aka) {
  if (aka.point != 0) return {};
  const auto entry = LookUp(run, aka);
  if (!entry) return {};
  std::string out = EntryHead(label, aka, *entry) + NodeText(first.address);
  for (const auto& user : run.config.users)
    if (user->listed) out += " " + NodeText(user->address);
  return out + "\n" + kSeparator;
}

std::vector<Area*> AreasWithLinks(const Config& config, std::string_view name) {
  std::vector<Area*> areas;
  if (const auto named = AreasOfWord(config, name))
    for (Area* area : *named)
      if (!area->links.empty()) areas.push_back(area);
  return areas;
}

}  // namespace

std::string FormatRegisterListing(RunContext& run, std::string_view name, std::string_view label) {
  for (const auto& user : run.config.users) user->listed = false;
  const std::vector<Area*> areas = AreasWithLinks(run.config, name);
  if (areas.empty()) return {};
  std::string out;
  for (const Area* area : areas) {
    for (const Link& link : area->links) {
      User& user = *link.user;
      if (user.address.point != 0 || user.listed || user.inactive()) continue;
      out += DownlinkEntry(run, label, user, area->aka);
      user.listed = true;
    }
  }
  return out + OwnEntry(run, label, *areas.front()->links.front().user, areas.front()->aka);
}

}  // namespace qv
