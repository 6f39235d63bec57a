#include "tic/areas/new_area.h"

#include <vector>

#include "core/own_names.h"
#include "core/text.h"
#include "platform/file_ops.h"
#include "platform/wildcard.h"
#include "tic/areas/data_file.h"

namespace qv {

namespace {

inline constexpr uint16_t kAutoAddedGroup = 1;
// Names tried for a new area's directory and dupe list besides its own.
inline constexpr int kMaxNameVariants = 999;

// The 8.3 form of the tag names the area's directory and dupe list, so it
// must be a plain name: a tag that would make "..", a path or a name with
// control bytes is refused like an unknown one.
bool ShortNameFor(const std::string& tag, std::string& name) {
  const std::string shortName = ShortFileName(tag);
  std::string base;
  if (!SafeBaseName(shortName, base) || base != shortName) return false;
  name = shortName;
  return true;
}

// The short name itself, then with its extension replaced by 1, 2, 3...:
// two tags that begin alike get names of their own.
std::string NameVariant(const std::string& shortName, int variant) {
  if (variant == 0) return shortName;
  return shortName.substr(0, shortName.find('.')) + "." + std::to_string(variant);
}

std::string Folded(std::string_view text) { return FoldedCase(WithTrailingSlash(text)); }

bool StartsWith(const std::string& text, const std::string& start) {
  return text.compare(0, start.size(), start) == 0;
}

// Every directory the node already uses: the areas' own and the ones of the
// settings. A new area's files would land among theirs, and its Replaces
// would delete theirs. (Those that are there already are never made afresh
// anyway; this keeps out the ones still to come, such as an outbound.)
std::vector<std::string> UsedDirectories(const Config& config) {
  std::vector<std::string> used;
  for (const std::string* dir : {&config.inbound, &config.holdDir, &config.netmail,
                                 &config.packetDir, &config.passThru, &config.dupeDir})
    if (!dir->empty()) used.push_back(Folded(*dir));
  for (const auto& area : config.areas)
    if (area->path) used.push_back(Folded(*area->path));
  return used;
}

// The outbound of each zone (base.zzz) and its point directories start with
// the name of an outbound: no new directory may start so.
std::vector<std::string> OutboundStems(const Config& config) {
  std::vector<std::string> stems;
  if (!config.mailerBase.empty())
    stems.push_back(Folded(WithoutTrailingSlash(config.mailerBase + config.outboundName)));
  for (const ZoneOutbound& zone : config.zoneOutbounds)
    stems.push_back(Folded(WithoutTrailingSlash(zone.directory)));
  for (std::string& stem : stems) stem.pop_back();  // without its '/'
  return stems;
}

bool DirectoryTaken(const Config& config, const std::string& directory) {
  const std::string wanted = Folded(directory);
  for (const std::string& used : UsedDirectories(config))
    if (wanted == used) return true;
  for (const std::string& stem : OutboundStems(config))
    if (StartsWith(wanted, stem)) return true;
  return false;
}

bool DupeNameTaken(Env& env, const Config& config, const std::string& name) {
  for (const auto& area : config.areas)
    if (area->dupeFile && EqualsNoCase(*area->dupeFile, name)) return true;
  return !config.dupeDir.empty() && FindNameNoCase(env, config.dupeDir, name).has_value();
}

// A file a run killed before it could write its sending record stored
// there: it is still waiting in the inbound, of the same name and size (as
// a data file, or as an entry of an archive), and is stored anew when it is
// taken in.
bool WaitsInTheInbound(RunContext& run, const DirEntry& entry) {
  const std::string& inbound = run.config.inbound;
  if (inbound.empty() || (entry.attributes & (kAttrDirectory | kAttrSymbolicLink))) return false;
  const std::optional<FileInfo> waiting = run.env.Stat(inbound + entry.name);
  if (waiting && !waiting->isDirectory && waiting->size == entry.size) return true;
  return run.waitsInAnArchive && run.waitsInAnArchive(entry.name, entry.size);
}

// Empty but for what a run of ours left in it: copies cut short, counters,
// and files stored by a run that never got to record its new area.
bool HoldsNothingOfOthers(RunContext& run, const std::string& directory) {
  for (const DirEntry& entry :
       run.env.Search(WithTrailingSlash(directory), "*", SearchKind::kWithDirectories))
    if (!IsNewVersionName(entry.name) && !IsBookkeepingName(entry.name) &&
        !WaitsInTheInbound(run, entry))
      return false;
  return true;
}

// A directory made afresh for the new area, whose name no dupe list has yet
// either; none when no name will do. An existing directory is taken over only
// when it is this program's own and holds nothing but what a run that could
// not record its new area left: one with other files may be somebody else's
// (the outbound), and whatever it holds would become the area's files. A
// link under the name is never taken, wherever it leads: the area's files
// would be written there.
std::optional<std::string> MakeAreaDirectory(RunContext& run, const std::string& shortName) {
  for (int variant = 0; variant <= kMaxNameVariants; ++variant) {
    const std::string name = NameVariant(shortName, variant);
    const std::string directory = run.config.newAreas + name;
    if (DirectoryTaken(run.config, directory) || DupeNameTaken(run.env, run.config, name))
      continue;
    switch (MakeOwnDirectory(run.env, directory)) {
      case OwnDirectory::kMade:
        return name;
      case OwnDirectory::kThere:
        if (HoldsNothingOfOthers(run, directory)) return name;
        break;
      case OwnDirectory::kRefused:
        break;
      case OwnDirectory::kFailed:
        // Only a name that is there already is worth another try.
        if (!FindNameNoCase(run.env, run.config.newAreas, name)) return std::nullopt;
        break;
    }
  }
  return std::nullopt;
}

// The description a control file gives its area, as one value of the
// configuration: no character that would split or end its line (a control
// byte shows as '?'), and no longer than a text there may be (cut between
// two characters).
std::string NewAreaDescription(const std::optional<std::string>& given) {
  std::string text = given.value_or("");
  for (char& c : text)
    if (c == '\t') c = ' ';
  text = ShownText(text);
  const size_t start = text.find_first_not_of(' ');
  text.erase(0, start == std::string::npos ? text.size() : start);
  if (text.size() > kMaxTextLength) {
    size_t cut = kMaxTextLength;
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
    text.resize(cut);
  }
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text.empty() ? "No description available" : text;
}

Area& CreateArea(RunContext& run, const TicInfo& tic, const std::string& tag,
                 const std::string& dirName, User& sender) {
  Area area;
  area.tag = tag;
  area.path = WithTrailingSlash(run.config.newAreas + dirName);
  area.options = kAreaCheckCrc | kAreaDupeCheck | kAreaHidden;
  area.defaultLinkFlags = kLinkReceives | kLinkSends | kLinkWithTic;
  area.aka = run.config.address;
  area.maxAge = 0;
  area.dupeFile = dirName;
  area.description = NewAreaDescription(tic.areaDesc);
  area.group = kAutoAddedGroup;
  Area& added = run.config.AddArea(std::move(area));
  // The sender may send into its new area; it receives nothing from it.
  Config::SetLink(added, sender, kLinkSends);

  run.log.Line("  had to create area");
  run.status.AddLine("    Created Area: " + tag);
  run.configChanged = true;
  ++run.stats.areasMade;
  return added;
}

Area* RefuseUnknownArea(RunContext& run, const std::string& tag) {
  run.log.Line("  unknown area");
  run.status.AddLine("    Unknown Area: " + tag);
  return nullptr;
}

}  // namespace

Area* FindOrCreateArea(RunContext& run, const TicInfo& tic, User& sender) {
  // A control file without an Area line names no area: it is unknown, and
  // no area can be made without a tag. Nor from a tag with a blank: the
  // rewritten configuration would read it back as several values. Nor from
  // one longer than a text of the configuration: its line could be too long
  // to read back, and the whole rewrite would be given up.
  if (tic.area)
    if (Area* area = run.config.FindArea(*tic.area)) return area;
  ++run.stats.unknownArea;
  const std::string tag = tic.area.value_or("");
  std::string shortName;
  if (run.config.newAreas.empty() || !IsConfigWord(tag) || tag.size() > kMaxTextLength ||
      !ShortNameFor(tag, shortName))
    return RefuseUnknownArea(run, tag);
  if (run.stats.areasMade >= run.config.maxNewAreas) {
    run.log.Message("  No area made for %s: %u made in this run already (MaxNewAreas)",
                    tag.c_str(), static_cast<unsigned>(run.stats.areasMade));
    return RefuseUnknownArea(run, tag);
  }
  const std::optional<std::string> dirName = MakeAreaDirectory(run, shortName);
  if (!dirName) {
    run.log.Message("  Can't make a directory of its own for area %s in %s", tag.c_str(),
                    run.config.newAreas.c_str());
    return RefuseUnknownArea(run, tag);
  }
  return &CreateArea(run, tic, tag, *dirName, sender);
}

}  // namespace qv
