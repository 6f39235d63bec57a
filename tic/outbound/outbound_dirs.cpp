#include "tic/outbound/outbound_dirs.h"

#include <set>
#include <utility>

#include "platform/file_ops.h"

namespace qv {

namespace {

// The directories of dir whose names match pattern, with a trailing '/'.
void AddDirectoriesMatching(Env& env, const std::string& dir, const std::string& pattern,
                            std::set<std::string>& found) {
  for (const DirEntry& entry : env.Search(dir, pattern, SearchKind::kWithDirectories))
    if (entry.attributes & kAttrDirectory) found.insert(dir + entry.name + "/");
}

}  // namespace

std::vector<std::string> OutboundDirectories(Env& env, const Config& config) {
  std::vector<std::pair<std::string, std::string>> bases;  // parent, name
  if (!config.mailerBase.empty()) bases.emplace_back(config.mailerBase, config.outboundName);
  for (const ZoneOutbound& zone : config.zoneOutbounds)
    bases.emplace_back(DirectoryOf(zone.directory), BaseNameOf(zone.directory));
  std::set<std::string> outbounds;
  // "name.*" matches the name itself too: a name without a dot has an empty
  // extension.
  for (const auto& [parent, name] : bases)
    if (!name.empty()) AddDirectoriesMatching(env, parent, name + ".*", outbounds);
  std::set<std::string> all = outbounds;
  for (const std::string& dir : outbounds) AddDirectoriesMatching(env, dir, "*.PNT", all);
  return {all.begin(), all.end()};
}

}  // namespace qv
