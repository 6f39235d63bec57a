// The node's file areas become Quarvelt's areas, their groups its groups,
// and what the links may do in them the links' letters and group rights.
#include <algorithm>
#include <cctype>
#include <limits>
#include <map>
#include <set>

#include "core/text.h"
#include "import/convert_state.h"
#include "platform/wildcard.h"

namespace qv {

namespace {

// Entries each duplicate list keeps: the library keeps an area's dupes for
// a number of days, Quarvelt a number of files.
constexpr uint16_t kImportedDupeSize = 1000;

std::string AreaKeyword(const FidoFileArea& area) { return "FileArea " + area.tag; }

bool GroupNameTaken(const ConvertState& state, const std::string& name) {
  return EqualsNoCase(name, kDefaultGroupName) ||
         std::any_of(state.groupNames.begin(), state.groupNames.end(),
                     [&](const auto& entry) { return EqualsNoCase(entry.second, name); });
}

// One Quarvelt group per group the areas name (in their order), and one for
// the areas without a group, which every link may use.
void NameGroups(ConvertState& state) {
  bool ungrouped = false;
  for (const FidoFileArea& area : state.node.fileAreas) {
    if (!area.group) {
      ungrouped = true;
      continue;
    }
    // More than a user's rights can hold are refused anyway: no need to name them.
    if (state.groupNames.size() > kMaxGroupNumber) continue;
    const auto known = std::find_if(state.groupNames.begin(), state.groupNames.end(),
                                    [&](const auto& entry) { return entry.first == *area.group; });
    if (known != state.groupNames.end()) continue;
    if (GroupNameTaken(state, *area.group))
      state.notes.Warning(area.place, "group " + *area.group +
                                          " differs only in letter case from another, or is "
                                          "Quarvelt's own " + kDefaultGroupName +
                                          "; Quarvelt takes them as one");
    state.groupNames.emplace_back(*area.group, *area.group);
  }
  if (!ungrouped) return;
  std::string name = "Ungrouped";
  for (int n = 1; GroupNameTaken(state, name); ++n) name = "Ungrouped" + std::to_string(n);
  state.ungroupedName = name;
}

const std::string& GroupOf(const ConvertState& state, const FidoFileArea& area) {
  if (!area.group) return state.ungroupedName;
  for (const auto& [fido, quarvelt] : state.groupNames)
    if (fido == *area.group) return quarvelt;
  return state.ungroupedName;
}

// A dupe list name of at most 19 characters no other area has: the tag's
// first eight characters (those fit for a file name) and ".dup".
std::string DupeFileName(ConvertState& state, const std::string& tag) {
  std::string base;
  for (const char c : tag.substr(0, 8))
    base += std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_' ? c : '_';
  std::string name = base + ".dup";
  for (int n = 1; state.dupeFiles.count(FoldedCase(name)); ++n)
    name = base + "." + std::to_string(n);
  state.dupeFiles.insert(FoldedCase(name));
  return name;
}

void ConvertDupeCheck(ConvertState& state, const FidoFileArea& area, Area& converted) {
  if (area.dupeCheck == FidoDupeCheck::kOff) return;
  Config& config = state.config;
  if (config.dupeDir.empty()) {
    if (const auto& dir = state.node.dupeHistoryDir) {
      if (const auto value = state.Directory(*dir, "DupeHistoryDir")) config.dupeDir = *value;
    } else {
      config.dupeDir = MadeUpDirectory(state, "dupes", "DupeDir",
                                       "no DupeHistoryDir: the duplicate lists are kept in");
    }
    config.dupeSize = kImportedDupeSize;
    state.notes.Changed(area.place, AreaKeyword(area) + " -dupeCheck",
                        "each duplicate list keeps the last " + std::to_string(kImportedDupeSize) +
                            " files (DupeSize), not " + std::to_string(area.dupeHistoryDays) +
                            " days (-dupeHistory)");
  }
  converted.dupeFile = DupeFileName(state, area.tag);
  converted.options |= kAreaDupeCheck;
  if (area.dupeCheck == FidoDupeCheck::kDelete)
    state.notes.Changed(area.place, AreaKeyword(area) + " -dupeCheck del",
                        "a duplicate is kept aside as .BAD, not deleted (KillOnError DupeFile "
                        "deletes them, in every area)");
}

uint16_t LinkFlags(const FidoAreaLink& link, const FidoLink& fido) {
  uint16_t flags = kLinkLettersStart;
  if (!link.exportOn) flags &= static_cast<uint16_t>(~kLinkReceives);
  if (!link.importOn) flags &= static_cast<uint16_t>(~kLinkSends);
  if (fido.noTic) flags &= static_cast<uint16_t>(~kLinkWithTic);
  return flags;
}

void ConvertAreaLinks(ConvertState& state, const FidoFileArea& area, Area& converted) {
  // Two links of one address are one user: the later one's letters count,
  // in the place of the first, as setting a link does.
  std::map<const User*, size_t> position;
  for (const FidoAreaLink& link : area.links) {
    const FidoLink& fido = state.node.links[link.link];
    User* user = state.userOfLink[link.link];
    const std::string address = fido.aka ? FormatAddress(*fido.aka) : std::string("?");
    if (!user) continue;  // left out, and noted, with its Link line
    const auto [at, added] = position.emplace(user, converted.links.size());
    if (added)
      converted.links.push_back(Link{user, LinkFlags(link, fido)});
    else
      converted.links[at->second].flags = LinkFlags(link, fido);
    if (link.mandatory)
      state.notes.NotImported(*link.mandatory, AreaKeyword(area) + " " + address + " -mn",
                              "a mandatory link has no counterpart in Quarvelt; not imported");
    if (link.defaultUplink)
      state.notes.NotImported(*link.defaultUplink, AreaKeyword(area) + " " + address + " -def",
                              "a default uplink has no counterpart in Quarvelt; not imported");
  }
}

// Tags, directories and group names are single words of Quarvelt's
// configuration; a control byte the library lets through would split one.
bool FitsAWord(ConvertState& state, const FidoFileArea& area, const std::string& what,
               const std::string& value) {
  if (IsConfigWord(value)) return true;
  state.notes.Error(area.place, AreaKeyword(area) + ": its " + what +
                                    " holds a character a word of Quarvelt's configuration cannot");
  return false;
}

void ConvertArea(ConvertState& state, const FidoFileArea& area) {
  if (!FitsAWord(state, area, "tag", area.tag) ||
      (!area.passThrough && area.path && !FitsAWord(state, area, "directory", *area.path)) ||
      (area.group && !FitsAWord(state, area, "group", *area.group)))
    return;
  if (!state.tags.insert(FoldedCase(area.tag)).second) {
    state.notes.Error(area.place, AreaKeyword(area) + ": a second area of that tag (letter case "
                                                      "aside)");
    return;
  }
  Area converted;
  converted.tag = area.tag;
  if (!area.passThrough && area.path) converted.path = std::string(*area.path);
  converted.description = area.description.value_or("");
  converted.group = state.config.GroupNumber(GroupOf(state, area));
  converted.aka = area.useAka.value_or(state.config.address);
  if (area.purgeDays > std::numeric_limits<uint16_t>::max()) {
    converted.maxAge = std::numeric_limits<uint16_t>::max();
    state.notes.Changed(area.place, AreaKeyword(area) + " -p",
                        "files are kept " + std::to_string(converted.maxAge) + " days, the most "
                                                                               "Quarvelt keeps");
  } else {
    converted.maxAge = static_cast<uint16_t>(area.purgeDays);
  }
  if (area.hide) converted.options |= kAreaHidden;
  if (!area.noCrc) converted.options |= kAreaCheckCrc;
  if (area.subscribing == FidoSubscribing::kReadOnly)
    converted.defaultLinkFlags = kLinkReceives | kLinkWithTic;
  if (area.subscribing == FidoSubscribing::kWriteOnly)
    converted.defaultLinkFlags = kLinkSends | kLinkWithTic;
  ConvertDupeCheck(state, area, converted);
  ConvertAreaLinks(state, area, converted);
  for (const FidoUnread& option : area.unread) state.notes.NotImported(option.place, option.keyword);
  state.config.AddArea(std::move(converted));
}

// The groups a link may use: those its AccessGrp names, and the public ones;
// all of them when it names none and there are no public groups. Every link
// may use the areas without a group.
void GiveGroupRights(ConvertState& state) {
  const std::vector<std::string>& publicGroups = state.node.publicGroups;
  for (size_t i = 0; i < state.node.links.size(); ++i) {
    User* user = state.userOfLink[i];
    if (!user) continue;
    const FidoLink& link = state.node.links[i];
    for (const auto& [fido, quarvelt] : state.groupNames) {
      const bool publicGroup =
          std::find(publicGroups.begin(), publicGroups.end(), fido) != publicGroups.end();
      const bool granted =
          std::find(link.accessGroups.begin(), link.accessGroups.end(), fido) !=
          link.accessGroups.end();
      const bool open = link.accessGroups.empty() && publicGroups.empty();
      if (open || granted || publicGroup)
        user->groups |= uint32_t{1} << state.config.GroupNumber(quarvelt);
    }
    if (!state.ungroupedName.empty())
      user->groups |= uint32_t{1} << state.config.GroupNumber(state.ungroupedName);
  }
}

}  // namespace

void ConvertAreas(ConvertState& state) {
  NameGroups(state);
  // The default group counts too; a user's rights hold groups 1 to 31.
  const size_t groups = state.groupNames.size() + (state.ungroupedName.empty() ? 0 : 1);
  if (groups + 1 > kMaxGroupNumber) {
    state.notes.Error(state.setup, "the file areas have " + std::to_string(groups) +
                                       " groups; Quarvelt holds " +
                                       std::to_string(kMaxGroupNumber - 1) + " besides its own");
    return;
  }
  for (const FidoFileArea& area : state.node.fileAreas) ConvertArea(state, area);
  GiveGroupRights(state);
  if (state.node.fileAreas.empty())
    state.notes.Error(state.setup, "no FileArea to import: the node needs one");
}

}  // namespace qv
