#include "tic/outbound/outbound_dirs.h"

#include <set>
#include <utility>

#include "core/text.h"
#include "platform/file_ops.h"

namespace qv {

namespace {

// The directories of dir whose names match pattern, with a trailing '/'. A
// link to a directory is none of them, but for the one the configuration
// names itself (configured, without its '/'): the sysop may have made that
// one, but nobody else may lead the clean-ups anywhere by a link beside it.
void AddDirectoriesMatching(Env& env, const std::string& dir, const std::string& pattern,
                            const std::string& configured, std::set<std::string>& found) {
  for (const DirEntry& entry : env.Search(dir, pattern, SearchKind::kWithDirectories)) {
    if (!(entry.attributes & kAttrDirectory)) continue;
    const std::string path = dir + entry.name;
    if ((entry.attributes & kAttrSymbolicLink) && path != configured) continue;
    found.insert(path + "/");
  }
}

}  // namespace

std::vector<std::string> OutboundDirectories(Env& env, const Config& config) {
  std::vector<std::pair<std::string, std::string>> bases;  // parent, name
  if (!config.mailerBase.empty()) bases.emplace_back(config.mailerBase, config.outboundName);
  for (const ZoneOutbound& zone : config.zoneOutbounds)
    bases.emplace_back(DirectoryOf(zone.directory), BaseNameOf(zone.directory));
  std::set<std::string> outbounds;
  const std::string mainOutbound = config.mailerBase.empty()
                                       ? std::string()
                                       : WithoutTrailingSlash(config.mailerBase +
                                                              config.outboundName);
  // "name.*" matches the name itself too: a name without a dot has an empty
  // extension.
  for (const auto& [parent, name] : bases)
    if (!name.empty()) AddDirectoriesMatching(env, parent, name + ".*", mainOutbound, outbounds);
  std::set<std::string> all = outbounds;
  for (const std::string& dir : outbounds) AddDirectoriesMatching(env, dir, "*.PNT", "", all);
  return {all.begin(), all.end()};
}

}  // namespace qv
