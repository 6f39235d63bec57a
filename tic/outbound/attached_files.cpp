#include "tic/outbound/attached_files.h"

#include "tic/outbound/attach_messages.h"
#include "tic/outbound/flow_file.h"
#include "tic/outbound/outbound_names.h"

namespace qv {

AttachedRead FlowFileEntries(RunContext& run, const User& user, std::vector<std::string>& files) {
  AttachedRead read = AttachedRead::kAll;
  const std::string dir = FlowDirectory(run.config, user.via);
  for (const DirEntry& entry :
       run.env.Search(dir, FlowFilePattern(FlowBaseName(user.via)), SearchKind::kFilesOnly)) {
    const FlowFile flow = ReadFlowFile(run.env, dir + entry.name);
    if (!flow.NamesKnown()) {
      LogUnreadFlowFile(run.log, flow.status, dir + entry.name);
      read = AttachedRead::kSomeUnread;
    }
    for (const FlowLine& line : flow.lines) files.push_back(line.path);
  }
  return read;
}

AttachedRead NetmailAttachEntries(RunContext& run, const User& user,
                                  std::vector<std::string>& files) {
  MsgArea* area = run.config.netmail.empty() ? nullptr : ReopenNetmailArea(run);
  if (!area) return AttachedRead::kAll;
  const int16_t mainZone = run.config.address.zone;
  const AttachesRead read = ForEachAttachMessage(*area, run.log, [&](const AttachMessage& message) {
    if (SameSystem(message.header.destination, user.via, mainZone))
      files.insert(files.end(), message.files.begin(), message.files.end());
  });
  return read == AttachesRead::kAll ? AttachedRead::kAll : AttachedRead::kSomeUnread;
}

void KillNetmailAttaches(RunContext& run, const User& user, const std::string& file) {
  MsgArea* area = run.config.netmail.empty() ? nullptr : ReopenNetmailArea(run);
  if (!area) return;
  const int16_t mainZone = run.config.address.zone;
  std::vector<uint32_t> lonely;
  (void)ForEachAttachMessage(*area, run.log, [&](const AttachMessage& message) {
    if (!message.sent() && SameSystem(message.header.destination, user.via, mainZone) &&
        message.header.subject == file)
      lonely.push_back(message.number);
  });
  for (const uint32_t number : lonely) area->KillMsg(number);
}

AttachedRead AttachedFiles(RunContext& run, const User& user, std::vector<std::string>& files) {
  if (!run.config.mailerBase.empty()) return FlowFileEntries(run, user, files);
  return NetmailAttachEntries(run, user, files);
}

}  // namespace qv
