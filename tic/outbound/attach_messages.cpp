#include "tic/outbound/attach_messages.h"

#include "core/text.h"

namespace qv {

namespace {

NodeAddress WithMainZone(NodeAddress address, int16_t mainZone) {
  if (address.zone == 0) address.zone = mainZone;
  return address;
}

}  // namespace

AttachesRead ForEachAttachMessage(MsgArea& area, Log& log,
                                  const std::function<void(const AttachMessage&)>& visit) {
  AttachesRead read = AttachesRead::kAll;
  // Counting up to the highest number would never end when that is the
  // largest number there is.
  for (uint32_t number = area.NextMsg(0); number != 0; number = area.NextMsg(number)) {
    const std::unique_ptr<MsgHandle> message = area.OpenMsg(number);
    if (!message) {
      log.Message("  Can't read netmail message %u", number);
      read = AttachesRead::kSomeUnread;
      continue;
    }
    AttachMessage attach;
    attach.number = number;
    message->Read(&attach.header, 0, 0, nullptr);
    if (!(attach.header.attributes & kMsgFileAttached)) continue;
    // A subject holds fewer words than it has bytes: every word counts.
    attach.files = SplitWords(attach.header.subject, kBlankTab, kMsgSubjectField);
    visit(attach);
  }
  return read;
}

bool SameSystem(const NodeAddress& a, const NodeAddress& b, int16_t mainZone) {
  return WithMainZone(a, mainZone) == WithMainZone(b, mainZone);
}

}  // namespace qv
