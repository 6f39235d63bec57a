#include "tic/outbound/forward.h"

#include "core/msg_base.h"
#include "tic/control/tic_writer.h"
#include "tic/outbound/archive_packer.h"
#include "tic/outbound/file_box.h"
#include "tic/outbound/flow_attach.h"
#include "tic/outbound/netmail_attach.h"

namespace qv {

namespace {

constexpr int64_t kMaxArchivedLength = 0xFFFFFFFF;

bool ForwardWithTic(RunContext& run, OutboundSession& out, const TicInfo& tic, const Area& area, const User& user,
                    const std::string& attachPath, bool shortTic) {
  std::string ticName;
  // Without its control file the link could not take the file in: it would
  // lie in the link's inbound for ever. The failure is logged.
  if (!WriteForwardTic(run, tic, area, user, shortTic, ticName)) return false;
  return AttachWithTic(run, out, area.aka, user, attachPath, ticName);
}

// True when the file went into the user's archive.
bool ForwardPacked(RunContext& run, OutboundSession& out, Area& area, TicInfo& tic, User& user,
                   const std::string& attachPath, BufFile& data, int64_t length) {
  ArchivePacker* packer = out.packer();
  if (!packer) return false;
  // An entry's data length has 32 bits; a wrapped length would corrupt the
  // archive for every entry after it.
  if (length < 0 || length > kMaxArchivedLength) {
    run.log.Message("File %s is too large for a ZRP-Archive", attachPath.c_str());
    return false;
  }
  return packer->ZrpAddFile(run, out, tic, area, user, data, static_cast<uint32_t>(length)) ==
         PackResult::kPacked;
}

// Either both messages or neither, since the file alone could not be taken
// in.
bool AttachPair(RunContext& run, OutboundSession& out, const NodeAddress& origin,
                const User& user, const std::string& file, const std::string& ticFile,
                KillFile kill) {
  if (user.fileBox) return FileBoxAttach(run, out, user, file, ticFile, kill);
  if (!run.config.mailerBase.empty()) return FloAttach(run, out, user, file, ticFile, kill);
  uint32_t fileMessage = 0;
  if (!NetmailAttach(run, origin, user, file, std::nullopt, false, &fileMessage)) return false;
  if (NetmailAttach(run, origin, user, ticFile, std::nullopt, true)) return true;
  if (MsgArea* area = NetmailArea(run)) area->KillMsg(fileMessage);
  return false;
}

}  // namespace

bool AttachAgainWithTic(RunContext& run, OutboundSession& out, const NodeAddress& origin,
                        const User& user, const std::string& file, const std::string& ticFile) {
  return AttachPair(run, out, origin, user, file, ticFile, KillFile::kWaiting);
}

bool AttachWithTic(RunContext& run, OutboundSession& out, const NodeAddress& origin,
                   const User& user, const std::string& file, const std::string& ticFile) {
  if (AttachPair(run, out, origin, user, file, ticFile, KillFile::kMadeForIt)) return true;
  // A control file nothing names would lie in the hold directory for ever:
  // nothing sends it and nothing deletes it.
  if (!ticFile.empty()) (void)run.env.Remove(ticFile);
  return false;
}

bool ForwardToLink(RunContext& run, OutboundSession& out, Area& area, TicInfo& tic, Link& link,
                   const std::string& attachPath, const std::string& attachText, BufFile& data,
                   int64_t length) {
  User& user = *link.user;
  const uint16_t flags = link.flags;
  const bool intoBox = SendsIntoFileBox(user, flags);
  if (flags & kLinkPacked) {
    // No archive (nor one for a filebox, from which the mailer would take it
    // while it grows): the file still reaches the link, with a full control
    // file.
    return (!intoBox && ForwardPacked(run, out, area, tic, user, attachPath, data, length)) ||
           ForwardWithTic(run, out, tic, area, user, attachPath, false);
  }
  if (flags & (kLinkWithTic | kLinkShortTic))
    return ForwardWithTic(run, out, tic, area, user, attachPath, flags & kLinkShortTic);
  if (flags & kLinkNetmailAttach)
    return NetmailAttach(run, area.aka, user, attachPath, attachText, false);
  if (intoBox)
    return FileBoxAttach(run, out, user, attachPath, std::nullopt, KillFile::kMadeForIt);
  if (!run.config.mailerBase.empty()) return FloAttach(run, out, user, attachPath, std::nullopt);
  return NetmailAttach(run, area.aka, user, attachPath, std::nullopt, false);
}

}  // namespace qv
