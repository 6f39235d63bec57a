// A ZRP archive from a link, walked entry by entry as the inbound scan and
// unzorp walk it. Each entry's record written into a control file must read
// back the same (texts at most cut to the line), and written into an
// archive again must read back the same.
#include "archive/zrp_format.h"
#include "fuzz/fuzz_check.h"
#include "fuzz/tic_record_compare.h"
#include "tic/control/tic_reader.h"
#include "tic/control/tic_writer.h"

namespace {

using namespace qv;

void CheckControlFile(const TicInfo& entry) {
  const std::string written = FormatBadTic(entry);
  fuzz::Check(fuzz::LinesFit(written), "every control file line fits the reader's line");
  const TicInfo read = ParseTicText(written);
  fuzz::Check(fuzz::SameRecord(entry, read, true), "the control file reads back the entry");
  fuzz::Check(fuzz::SameRecord(read, ParseTicText(FormatBadTic(read))),
              "a control file written again reads back the same");
}

void CheckArchive(const TicInfo& entry) {
  BufFile archive = BufFile::FromBytes({});
  ZrpPutHeaderItems(archive, entry);
  ZrpPutEndOfHeader(archive, 0);
  archive.Seek(0, SeekOrigin::kStart);
  const ZrpEntryHeader again = ZrpReadEntry(archive, {});
  fuzz::Check(again.status == ZrpEntryStatus::kEntry, "a written entry reads as an entry");
  fuzz::Check(fuzz::SameRecord(entry, again.tic, true), "a written entry reads back the same");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  BufFile archive = BufFile::FromBytes(fuzz::Bytes(data, size));
  if (ZrpReadVersion(archive) != ZrpVersionCheck::kAccepted) return 0;
  const ZrpReport ignore = [](const std::string&) {};
  for (;;) {
    const ZrpEntryHeader entry = ZrpReadEntry(archive, ignore);
    if (entry.status != ZrpEntryStatus::kEntry) break;
    CheckControlFile(entry.tic);
    CheckArchive(entry.tic);
    const auto length = ZrpReadDataLength(archive);
    if (!length) break;
    ZrpSkipData(archive, *length);
  }
  return 0;
}
