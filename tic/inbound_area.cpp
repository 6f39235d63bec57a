#include "core/text.h"
#include "tic/file_helpers.h"
#include "tic/inbound_steps.h"

namespace qv {

namespace {

inline constexpr uint16_t kAutoAddedGroup = 1;

// The 8.3 form of the tag names the area's directory and dupe list, so it
// must be a plain name: a tag that would make "..", a path or a name with
// control bytes is refused like an unknown one.
bool DirectoryNameFor(const std::string& tag, std::string& name) {
  const std::string shortName = ShortFileName(tag);
  std::string base;
  if (!SafeBaseName(shortName, base) || base != shortName) return false;
  name = shortName;
  return true;
}

Area& CreateArea(RunContext& run, const std::string& tag, const std::string& dirName,
                 User& sender) {
  const std::string directory = run.config.newAreas + dirName;
  // An existing directory is fine; a missing one shows when the file is
  // stored.
  run.env.MakeDirectory(directory);

  Area area;
  area.tag = tag;
  area.path = WithTrailingSlash(directory);
  area.options = kAreaCheckCrc | kAreaDupeCheck | kAreaHidden;
  area.defaultLinkFlags = kLinkReceives | kLinkSends | kLinkWithTic;
  area.aka = run.config.address;
  area.maxAge = 0;
  area.dupeFile = dirName;
  area.description = "No description available";
  area.group = kAutoAddedGroup;
  Area& added = run.config.AddArea(std::move(area));
  // The sender may send into its new area; it receives nothing from it.
  Config::SetLink(added, sender, kLinkSends);

  run.log.Line("  had to create area");
  run.status.AddLine("    Created Area: " + tag);
  run.configChanged = true;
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
  std::string dirName;
  if (run.config.newAreas.empty() || !IsConfigWord(tag) || tag.size() > kMaxTextLength ||
      !DirectoryNameFor(tag, dirName))
    return RefuseUnknownArea(run, tag);
  return &CreateArea(run, tag, dirName, sender);
}

}  // namespace qv
