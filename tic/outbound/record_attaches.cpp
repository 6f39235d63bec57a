#include "tic/outbound/record_attaches.h"

#include <algorithm>

#include "tic/control/send_record.h"

namespace qv {

namespace {

bool WaitsForALink(const SendRecord& record) {
  return std::any_of(record.sendTo.begin(), record.sendTo.end(),
                     [&](const NodeAddress& a) { return !record.IsDone(LinkStep(a)); });
}

}  // namespace

NamesRead CollectRecordAttaches(RunContext& run, AttachedNames& names) {
  std::vector<SendRecord> records;
  const RecordsRead read = ReadEverySendRecord(run, records);
  for (const SendRecord& record : records)
    if (WaitsForALink(record)) NoteAttachedName(record.stored, run.config.passThru, names);
  return read == RecordsRead::kAll ? NamesRead::kComplete : NamesRead::kIncomplete;
}

}  // namespace qv
