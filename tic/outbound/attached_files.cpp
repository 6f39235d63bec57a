#include "tic/outbound/attached_files.h"

#include "core/buf_file.h"
#include "core/msg_base.h"
#include "core/text.h"
#include "platform/file_ops.h"
#include "tic/outbound/outbound_names.h"

namespace qv {

namespace {

constexpr size_t kMaxFlowLine = 4096;
constexpr size_t kMaxSubjectWords = 10;

NodeAddress WithMainZone(NodeAddress address, int16_t mainZone) {
  if (address.zone == 0) address.zone = mainZone;
  return address;
}

}  // namespace

std::string FlowEntryPath(std::string line) {
  while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.pop_back();
  size_t start = 0;
  while (start < line.size() && (line[start] == '^' || line[start] == '#' || line[start] == '~'))
    ++start;
  return line.substr(start);
}

std::vector<std::string> FlowFileEntries(RunContext& run, const User& user) {
  std::vector<std::string> entries;
  const std::string dir = FlowDirectory(run.config, user.via);
  for (const DirEntry& entry :
       run.env.Search(dir, FlowBaseName(user.via) + ".?LO", SearchKind::kFilesOnly)) {
    BufFile flow = BufFile::Open(run.env, dir + entry.name, OpenMode::kRead);
    if (!flow.IsOpen() || !flow.handle()->IsRegularFile()) continue;
    while (const auto line = flow.ReadLine(kMaxFlowLine)) {
      std::string name = FlowEntryPath(*line);
      if (!name.empty()) entries.push_back(std::move(name));
    }
  }
  return entries;
}

std::vector<std::string> NetmailAttachEntries(RunContext& run, const User& user) {
  std::vector<std::string> entries;
  MsgArea* area = run.config.netmail.empty() ? nullptr : ReopenNetmailArea(run);
  if (!area) return entries;
  const int16_t mainZone = run.config.address.zone;
  for (uint32_t number = area->NextMsg(0); number != 0; number = area->NextMsg(number)) {
    const std::unique_ptr<MsgHandle> message = area->OpenMsg(number);
    if (!message) continue;
    MsgHeader header;
    message->Read(&header, 0, 0, nullptr);
    if (!(header.attributes & kMsgFileAttached)) continue;
    if (WithMainZone(header.destination, mainZone) != WithMainZone(user.via, mainZone)) continue;
    for (std::string& word : SplitWords(header.subject, kBlankTab, kMaxSubjectWords))
      entries.push_back(std::move(word));
  }
  return entries;
}

void KillNetmailAttaches(RunContext& run, const User& user, const std::string& file) {
  MsgArea* area = run.config.netmail.empty() ? nullptr : ReopenNetmailArea(run);
  if (!area) return;
  const int16_t mainZone = run.config.address.zone;
  std::vector<uint32_t> lonely;
  for (uint32_t number = area->NextMsg(0); number != 0; number = area->NextMsg(number)) {
    const std::unique_ptr<MsgHandle> message = area->OpenMsg(number);
    if (!message) continue;
    MsgHeader header;
    message->Read(&header, 0, 0, nullptr);
    if (!(header.attributes & kMsgFileAttached) || (header.attributes & kMsgSent)) continue;
    if (WithMainZone(header.destination, mainZone) != WithMainZone(user.via, mainZone)) continue;
    if (header.subject == file) lonely.push_back(number);
  }
  for (const uint32_t number : lonely) area->KillMsg(number);
}

std::vector<std::string> AttachedFiles(RunContext& run, const User& user) {
  if (!run.config.mailerBase.empty()) return FlowFileEntries(run, user);
  return NetmailAttachEntries(run, user);
}

}  // namespace qv
