/*
 * Walks the netmail area message by message and hands each word of a matching subject to
 * NoteAttachedName along with the pass-through directory. A message that won't open lowers the
 * result to kIncomplete but doesn't stop the walk, so names can hold a partial list that the
 * caller must judge by the result.
 */
#include "tic/outbound/netmail_attaches.h"

#include "core/msg_base.h"
#include "core/text.h"

namespace qv {

namespace {

// More words than a stored subject can hold: every word counts.
constexpr size_t kAllWords = kMsgSubjectField;

bool FromThisSystem(const NodeAddress& origin, const NodeAddress& main) {
  // With main address 2:240/100, origins 2:240/100 and 0:240/100 both match, while 2:240/100.5
  // fails on its point.
  return (origin.zone == 0 || origin.zone == main.zone) && origin.net == main.net &&
         origin.node == main.node && origin.point == main.point;
}

}  // namespace

NamesRead CollectNetmailAttaches(RunContext& run, AttachedNames& names) {
  MsgArea* area = run.config.netmail.empty() ? nullptr : NetmailArea(run);
  if (!area) {
    run.log.Message("Oops, illegal netmail path specified");
    return NamesRead::kIncomplete;
  }
  NamesRead read = NamesRead::kComplete;
  for (uint32_t number = area->NextMsg(0); number != 0; number = area->NextMsg(number)) {
    const auto message = area->OpenMsg(number);
    if (!message) {
      run.log.Message("  Can't read netmail message %u", number);
      read = NamesRead::kIncomplete;
      continue;
    }
    MsgHeader header;
    message->Read(&header, 0, 0, nullptr);
    if (!(header.attributes & kMsgFileAttached)) continue;
    if (!FromThisSystem(header.origin, run.config.address)) continue;
    for (const std::string& word : SplitWords(header.subject, kBlankTab, kAllWords))
      NoteAttachedName(word, run.config.passThru, names);
  }
  return read;
}

}  // namespace qv
