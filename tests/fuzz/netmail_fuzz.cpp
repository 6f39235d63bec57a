// A stored message from the netmail directory: read it, write it again from
// what was read, and read that. Header, addresses and text must come back.
#include "core/msg_base.h"
#include "fuzz/fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace qv;
  const auto first = DecodeMessage(fuzz::Bytes(data, size));
  if (!first) return 0;
  const auto again = DecodeMessage(EncodeMessage(first->header, first->text, 0));
  fuzz::Check(again.has_value(), "a written message reads");
  const MsgHeader& a = first->header;
  const MsgHeader& b = again->header;
  fuzz::Check(again->text == first->text, "the text comes back");
  fuzz::Check(a.fromName == b.fromName && a.toName == b.toName && a.subject == b.subject,
              "names and subject come back");
  fuzz::Check(a.origin == b.origin && a.destination == b.destination, "addresses come back");
  fuzz::Check(a.attributes == b.attributes && a.timesRead == b.timesRead && a.cost == b.cost &&
                  a.replyTo == b.replyTo && a.nextReply == b.nextReply,
              "the header's numbers come back");
  // A message without a date text gets today's when written.
  if (!a.dateText.empty())
    fuzz::Check(a.dateText == b.dateText && a.dateWritten == b.dateWritten, "the date comes back");
  return 0;
}
