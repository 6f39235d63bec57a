// What the file actions share: the entries of an area's FILES.BBS, the file
// an entry names, opened, and the record built for it (a control file's
// contents made from the list rather than received), sent to one link.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/buf_file.h"
#include "core/config.h"
#include "core/run_context.h"
#include "tic/areas/area_file.h"
#include "tic/areas/files_bbs_lines.h"
#include "tic/control/tic_info.h"
#include "tic/outbound/outbound_session.h"
#include "tic/sending/send_steps.h"

namespace qv {

// The entries of the area's list that name a file, in list order; none when
// the area has no directory or its list cannot be read (one held by another
// program past the retry bound is logged).
std::optional<std::vector<ListEntry>> ReadListedFiles(Env& env, Log& log, const Area& area);

// Logs that a list could not be read because another program holds it.
void LogListInUse(Log& log, const std::string& list);

struct ListedFile {
  AreaFile file;
  BufFile data;
  int64_t size = 0;
  int64_t date = 0;  // modification time, clock value

  bool ok() const { return file.status == AreaFileStatus::kFile; }
};

// How an action tells of a listed file it cannot send: ANNOUNCE passes a
// missing one over in silence, SEND and RESCAN log it and go on, and HATCH,
// which names one file, fails with it (the line reaches standard error too).
enum class Unsendable { kPassedOver, kLogged, kFailure };

// Logs text as report says (nothing for kPassedOver).
void ReportUnsendable(Log& log, Unsendable report, const std::string& text);

// Opens the file the entry names in the area's directory. A file that is
// missing or cannot be opened is reported as "Can't open file %s"; an entry
// that names no file of the area is reported as skipped (also by
// kPassedOver, as a link is refused).
ListedFile OpenListedFile(Env& env, Log& log, const Area& area, const ListEntry& entry,
                          Unsendable report);

// The record of a listed file: the area's tag, the file's name as found and
// the entry's description, the file's size and date, the area's address as origin and
// sender. No password, CRC, path or seen-by yet.
TicInfo ListedFileRecord(const Area& area, const ListEntry& entry, const ListedFile& file);

// The CRC of the open file into tic; false (reported) for a file too large
// for the 32-bit lengths of control files and archives, or one that could
// not be read whole.
bool AddListedFileCrc(Log& log, TicInfo& tic, ListedFile& file,
                      Unsendable report = Unsendable::kLogged);

// Sends the listed file with its record to the receivers, under a sending
// record, so that a run killed on the way is completed by the next one: each
// forward carries the receiver's password, and a netmail attach the name and
// description. With announce the record names the file's announcement too
// (which goes to record). False when no record could be written and
// nothing was sent.
bool SendListedFile(RunContext& run, OutboundSession& out, Area& area, const TicInfo& tic,
                    const ListedFile& file, const std::vector<NodeAddress>& receivers,
                    LinkLog links, bool announce = false, RecordRef* record = nullptr);

}  // namespace qv
