#include "tic/outbound/flow_attaches.h"

#include "core/buf_file.h"
#include "core/own_names.h"
#include "core/text.h"
#include "platform/file_ops.h"
#include "tic/outbound/busy_flag.h"

namespace qv {

namespace {

// Longer than any path a flow file holds; a longer line would come in pieces
// whose first part names a file that is not the one attached.
constexpr size_t kMaxFlowLine = 8192;

void NoteFlowLine(std::string_view line, const std::string& passThru, AttachedNames& names) {
  if (!line.empty() && (line[0] == '^' || line[0] == '#')) line.remove_prefix(1);
  NoteAttachedName(line, passThru, names);
}

NamesRead Unread(RunContext& run, const char* why, const std::string& path) {
  run.log.Message("  %s %s", why, path.c_str());
  return NamesRead::kIncomplete;
}

NamesRead ReadFlowLines(RunContext& run, const std::string& path, AttachedNames& names) {
  OpenResult opened = OpenRetrying(run.env, path, OpenMode::kRead);
  if (opened.status == OpenStatus::kMissing) return NamesRead::kComplete;  // sent meanwhile
  if (opened.status == OpenStatus::kHeld) return Unread(run, "Busy flow file", path);
  if (!opened.ok() || !opened.file->IsRegularFile())
    return Unread(run, "Can't read flow file", path);
  BufFile flow(std::move(opened.file));
  while (const auto line = flow.ReadLine(kMaxFlowLine)) {
    if (line->size() >= kMaxFlowLine) return Unread(run, "Line too long in flow file", path);
    NoteFlowLine(*line, run.config.passThru, names);
  }
  if (flow.ReadFailed()) return Unread(run, "Can't read flow file", path);
  return NamesRead::kComplete;
}

// Reads the flow files of one outbound or point directory.
NamesRead ReadFlowFilesIn(RunContext& run, OutboundSession& out, const std::string& dir,
                          AttachedNames& names) {
  NamesRead read = NamesRead::kComplete;
  for (const DirEntry& entry : run.env.Search(dir, "*.?LO", SearchKind::kFilesOnly))
    read = Both(read, ReadFlowFile(run, out, dir + entry.name, names));
  return read;
}

std::vector<std::string> SubdirectoriesMatching(Env& env, const std::string& dir,
                                                const std::string& pattern) {
  std::vector<std::string> found;
  for (const DirEntry& entry : env.Search(dir, pattern, SearchKind::kWithDirectories))
    if (entry.attributes & kAttrDirectory) found.push_back(dir + entry.name + "/");
  return found;
}

NamesRead ReadOutbound(RunContext& run, OutboundSession& out, const std::string& outbound,
                       AttachedNames& names) {
  NamesRead read = NamesRead::kComplete;
  for (const std::string& points : SubdirectoriesMatching(run.env, outbound, "*.PNT"))
    read = Both(read, ReadFlowFilesIn(run, out, points, names));
  return Both(read, ReadFlowFilesIn(run, out, outbound, names));
}

// The outbound directories: the main one and those of other zones beside it
// ("outbound", "outbound.002"), then each configured zone outbound.
std::vector<std::string> OutboundDirectories(RunContext& run) {
  const Config& config = run.config;
  std::vector<std::string> dirs =
      SubdirectoriesMatching(run.env, config.mailerBase, config.outboundName + ".*");
  for (const ZoneOutbound& zone : config.zoneOutbounds) {
    const std::string parent = DirectoryOf(zone.directory);
    const std::string name =
        BaseNameOf(zone.directory) + Format(".%03x", static_cast<uint16_t>(zone.zone));
    const auto found = FindNameNoCase(run.env, parent, name);
    if (!found) continue;
    const auto info = run.env.Stat(parent + *found);
    if (info && info->isDirectory) dirs.push_back(parent + *found + "/");
  }
  return dirs;
}

}  // namespace

NamesRead ReadFlowFile(RunContext& run, OutboundSession& out, const std::string& path,
                       AttachedNames& names) {
  const std::string flagPath = BusyFlagBeside(path);
  const BusyClaim flag = ClaimBusyFlag(run, out, flagPath);
  if (flag.status() == BusyStatus::kBusy) return Unread(run, "Busy node, flow file unread:", path);
  if (!flag.ok()) return Unread(run, "Can't take busy flag", flagPath);
  return ReadFlowLines(run, path, names);
}

NamesRead CollectFlowAttaches(RunContext& run, OutboundSession& out, AttachedNames& names) {
  // A directory of the outbound that is not there holds nothing to send; the
  // place of the whole outbound gone (a disk not mounted, a wrong path) says
  // nothing about what waits there.
  const auto base = run.env.Stat(run.config.mailerBase);
  if (!base || !base->isDirectory)
    return Unread(run, "Can't read outbound in", run.config.mailerBase);
  NamesRead read = NamesRead::kComplete;
  for (const std::string& outbound : OutboundDirectories(run))
    read = Both(read, ReadOutbound(run, out, outbound, names));
  return read;
}

}  // namespace qv
