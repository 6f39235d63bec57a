#include "core/status_mail.h"

#include "core/msg_base.h"
#include "core/text.h"
#include "core/version.h"

namespace qv {

namespace {

constexpr uint32_t kStatusAttributes = kMsgPrivate | kMsgKillSent | kMsgLocal;

void AddCount(StatusText& status, const char* format, uint16_t count) {
  if (count != 0) status.Add(format, count);
}

MsgHeader StatusHeader(RunContext& run) {
  MsgHeader header;
  header.attributes = kStatusAttributes;
  header.fromName = kNetmailFromName;
  header.toName = run.config.sysop.empty() ? "Sysop" : run.config.sysop;
  header.subject = "Status report";
  header.origin = header.destination = run.config.address;
  header.dateWritten = header.dateArrived = PackDate(run.env.Now());
  return header;
}

}  // namespace

void AddStatsSummary(const RunStats& s, StatusText& status) {
  AddCount(status, "    Files from unknown systems  : %d", s.unknownSystem);
  AddCount(status, "    Files with bad password     : %d", s.badPassword);
  AddCount(status, "    Files in unknown areas      : %d", s.unknownArea);
  AddCount(status, "    Files from inactive users   : %d", s.inactiveUser);
  AddCount(status, "    Files from recv-only users  : %d", s.recvOnlyUser);
  AddCount(status, "    Files with bad CRC          : %d", s.badCrc);
  AddCount(status, "    Unmoveable files (disk full): %d", s.diskFull);
  AddCount(status, "    Duplicate files             : %d", s.duplicate);
  AddCount(status, "    Stored, but not all recorded: %d", s.storedIncomplete);
  if (s.errorFree != 0) {
    status.Add("    Errorfree files             : %d", s.errorFree);
    status.Add("                       total of : %lu Bytes",
               static_cast<unsigned long>(s.totalBytes));
  }
  AddCount(status, "    Files sent to downlinks     : %d", s.sentToDownlinks);
  if (s.waitingToBeSent != 0) {
    status.Add("    Files waiting to be sent    : %lu", static_cast<unsigned long>(s.waitingToBeSent));
    if (!s.waitingLinks.empty())
      status.Add("               for the links of : %s", s.waitingLinks.c_str());
  }
}

void WriteStatusMail(RunContext& run) {
  run.status.BeginSummary();
  AddStatsSummary(run.stats, run.status);
  if (run.status.empty()) return;
  run.status.Append("\r\n\r\n");
  run.status.Append(Format("--- Quarvelt %d.%02d\r", kVersionMajor, kVersionMinor));

  MsgArea* area = NetmailArea(run);
  if (!area) {
    run.log.Message("Illegal netmail path given, can't proceed correctly");
    return;
  }
  // An area whose numbers are used up takes no message.
  std::unique_ptr<MsgHandle> message = area->CreateMsg();
  if (message) {
    const MsgHeader header = StatusHeader(run);
    const std::string& text = run.status.text();
    message->Write(false, &header, text, static_cast<uint32_t>(text.size()));
  }
  if (!message || !message->Close())
    run.log.Message("Can't write the status mail into %s", area->directory().c_str());
}

}  // namespace qv
