#include "tic/outbound/netmail_attach.h"

#include "core/msg_base.h"
#include "core/text.h"

namespace qv {

namespace {

constexpr uint32_t kAttachAttributes = kMsgPrivate | kMsgFileAttached | kMsgKillSent | kMsgLocal;

std::string FlagsKludge(bool direct, bool killFileSent) {
  if (direct && killFileSent) return "\x01" "FLAGS DIR KFS\r";
  if (direct) return "\x01" "FLAGS DIR\r";
  if (killFileSent) return "\x01" "FLAGS KFS\r";
  return {};
}

MsgHeader AttachHeader(Env& env, const NodeAddress& origin, const User& user,
                       const std::string& file) {
  MsgHeader header;
  header.attributes = kAttachAttributes;
  if (user.options & kUserCrash) header.attributes |= kMsgCrash;
  if (user.options & kUserHold) header.attributes |= kMsgHold;
  header.fromName = kNetmailFromName;
  header.toName = user.name.substr(0, kMsgNameField - 1);
  header.subject = file;
  header.origin = origin;
  header.destination = user.via;
  header.dateWritten = header.dateArrived = PackDate(env.Now());
  return header;
}

}  // namespace

bool NetmailAttach(RunContext& run, const NodeAddress& origin, const User& user,
                   const std::string& file, const std::optional<std::string>& text,
                   bool killFileSent, uint32_t* stored) {
  MsgArea* area = NetmailArea(run);
  if (!area) {
    run.log.Message("Illegal netmail path given, can't proceed correctly");
    return false;
  }
  // The subject is the only place the attached file is named: a cut name
  // would send the mailer after a file that does not exist.
  if (file.size() >= kMsgSubjectField) {
    run.log.Message("Name too long for a netmail attach: %s", file.c_str());
    return false;
  }
  // The tosser reads the subject as names separated by blanks: a name from
  // outside holding one ("x QUARVELT.CFG") would have it send other files,
  // one of them relative to wherever it happens to run.
  if (file.find_first_of(kBlankTab) != std::string::npos) {
    run.log.Message("Name with a blank can't be attached by netmail: %s", file.c_str());
    return false;
  }
  std::unique_ptr<MsgHandle> message = area->CreateMsg();
  if (!message) {
    run.log.Message("Can't write netmail message for %s", file.c_str());
    return false;
  }
  const MsgHeader header = AttachHeader(run.env, origin, user, file);
  const std::string kludge = FlagsKludge(user.options & kUserDirect, killFileSent);
  const std::string body = text.value_or("");
  const auto total = static_cast<uint32_t>(kludge.size() + body.size());
  if (kludge.empty()) {
    message->Write(false, &header, body, total);
  } else {
    message->Write(false, &header, kludge, total);
    message->Write(true, nullptr, body, total);
  }
  if (!message->Close()) {
    run.log.Message("Can't write netmail message for %s", file.c_str());
    return false;
  }
  if (stored) *stored = message->number();
  // The message names the file: it is on the disk before what arrived goes.
  run.batch.directories.insert(area->directory());
  return true;
}

}  // namespace qv
