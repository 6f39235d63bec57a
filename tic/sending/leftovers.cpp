#include "tic/sending/leftovers.h"

#include <algorithm>
#include <cctype>
#include <optional>
#include <set>

#include "core/buf_file.h"
#include "core/msg_base.h"
#include "core/own_names.h"
#include "core/text.h"
#include "platform/file_ops.h"
#include "platform/wildcard.h"
#include "tic/outbound/attached_files.h"
#include "tic/outbound/busy_flag.h"

namespace qv {

namespace {

constexpr size_t kMaxFlowLine = 4096;
constexpr size_t kMaxSubjectWords = 10;

void AddDirectory(std::set<std::string>& dirs, const std::string& dir) {
  if (dir.empty()) return;
  dirs.insert(dir.back() == '/' ? dir : dir + "/");
}

// Every outbound directory in use: the main one and its zone siblings, the
// zone outbounds, and the point directories inside all of them.
std::set<std::string> OutboundDirectories(RunContext& run) {
  std::set<std::string> outbounds;
  const Config& config = run.config;
  std::vector<std::pair<std::string, std::string>> bases;  // parent, name
  if (!config.mailerBase.empty()) bases.emplace_back(config.mailerBase, config.outboundName);
  for (const ZoneOutbound& zone : config.zoneOutbounds)
    bases.emplace_back(DirectoryOf(zone.directory), BaseNameOf(zone.directory));
  for (const auto& [parent, name] : bases) {
    if (name.empty()) continue;
    AddDirectory(outbounds, parent + name);
    for (const DirEntry& entry : run.env.Search(parent, name + ".*", SearchKind::kWithDirectories))
      if (entry.attributes & kAttrDirectory) AddDirectory(outbounds, parent + entry.name);
  }
  std::set<std::string> all = outbounds;
  for (const std::string& dir : outbounds)
    for (const DirEntry& entry : run.env.Search(dir, "*.PNT", SearchKind::kWithDirectories))
      if (entry.attributes & kAttrDirectory) AddDirectory(all, dir + entry.name);
  return all;
}

// Every file some flow file or file-attach message names; none when one of
// them cannot be read, since then nothing can be told unnamed.
std::optional<std::set<std::string>> NamedFiles(RunContext& run,
                                                const std::set<std::string>& outbounds) {
  std::set<std::string> named;
  for (const std::string& dir : outbounds) {
    for (const DirEntry& entry : run.env.Search(dir, "*.?LO", SearchKind::kFilesOnly)) {
      BufFile flow = BufFile::Open(run.env, dir + entry.name, OpenMode::kRead);
      if (!flow.IsOpen() || !flow.handle()->IsRegularFile()) return std::nullopt;
      while (const auto line = flow.ReadLine(kMaxFlowLine)) named.insert(FlowEntryPath(*line));
      if (flow.ReadFailed()) return std::nullopt;
    }
  }
  if (run.config.netmail.empty()) return named;
  MsgArea* area = ReopenNetmailArea(run);
  if (!area) return std::nullopt;
  for (uint32_t number = area->NextMsg(0); number != 0; number = area->NextMsg(number)) {
    const std::unique_ptr<MsgHandle> message = area->OpenMsg(number);
    if (!message) return std::nullopt;
    MsgHeader header;
    message->Read(&header, 0, 0, nullptr);
    if (!(header.attributes & kMsgFileAttached)) continue;
    for (std::string& word : SplitWords(header.subject, kBlankTab, kMaxSubjectWords))
      named.insert(std::move(word));
  }
  return named;
}

// The control files and archives this program makes in the hold directory.
bool IsOwnHoldName(const std::string& name) {
  return IsOwnControlFileName(name) || IsOwnArchiveName(name);
}

void RemoveLeftover(RunContext& run, const std::string& path, const char* what) {
  if (RemoveIfThere(run.env, path))
    run.log.Message("Removed %s %s", what, path.c_str());
  else
    run.log.Message("Couldn't remove %s %s", what, path.c_str());
}

}  // namespace

void ClearLeftovers(RunContext& run) {
  const Config& config = run.config;
  const std::set<std::string> outbounds = OutboundDirectories(run);
  std::set<std::string> dirs = outbounds;
  // Not the inbound: what arrives there is named by others, ".qv-new" too.
  for (const std::string& dir : {config.holdDir, config.netmail, config.passThru, config.dupeDir,
                                 DirectoryOf(run.configPath)})
    AddDirectory(dirs, dir);
  for (const auto& area : config.areas)
    if (area->path) AddDirectory(dirs, *area->path);
  const std::string pattern = "*" + std::string(kNewVersionSuffix);
  for (const std::string& dir : dirs)
    for (const DirEntry& entry : run.env.Search(dir, pattern, SearchKind::kFilesOnly))
      if (IsNewVersionName(entry.name))
        RemoveLeftover(run, dir + entry.name, "the unfinished file");
  // In the inbound only the control files this program keeps there for the
  // sysop are its own.
  const std::string badTic = OwnControlFilePattern(kKeptExtension) + std::string(kNewVersionSuffix);
  if (!config.inbound.empty())
    for (const DirEntry& entry : run.env.Search(config.inbound, badTic, SearchKind::kFilesOnly))
      if (IsNewVersionName(entry.name) && WildcardMatch(badTic, entry.name))
        RemoveLeftover(run, config.inbound + entry.name, "the unfinished file");

  // A killed run's flag would keep the mailer away from the node for good.
  for (const std::string& dir : outbounds)
    for (const DirEntry& entry : run.env.Search(dir, kBusyFlagPattern, SearchKind::kFilesOnly))
      if (IsStaleBusyFlag(run.env, dir + entry.name))
        RemoveLeftover(run, dir + entry.name, "the stale busy flag");

  // Without an outbound and a netmail area nothing can name a file at all.
  if (config.holdDir.empty() || (outbounds.empty() && config.netmail.empty())) return;
  const std::optional<std::set<std::string>> named = NamedFiles(run, outbounds);
  if (!named) return;
  for (const DirEntry& entry : run.env.Search(config.holdDir, "*.*", SearchKind::kFilesOnly)) {
    if (!IsOwnHoldName(entry.name)) continue;
    const std::string path = config.holdDir + entry.name;
    if (!named->count(path)) RemoveLeftover(run, path, "the file nothing sends,");
  }
}

}  // namespace qv
