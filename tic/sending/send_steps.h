// Sending a stored file durably: the sending record is written first (see
// send_record.h), then each of its steps is carried out and noted done. The
// next run takes up every record left open before it takes in anything new.
#pragma once

#include <string>
#include <vector>

#include "core/config.h"
#include "core/run_context.h"
#include "tic/control/send_record.h"
#include "tic/control/tic_info.h"
#include "tic/outbound/outbound_session.h"

namespace qv {

// Where a stored file came from, and what became of its record.
struct Arrival {
  std::string origin;    // the control file, or ArchiveEntryOrigin(...)
  std::string dataFile;  // a control file's data file, removed with it
  NodeAddress from = kNoAddress;  // the system that sent it
  // Filled in by SendStoredFile: the record written.
  RecordRef record;
  // Whether the FILES.BBS entry and the dupe record are written (or none
  // is wanted): a file without them is stored, but not error free.
  bool listed = false;
  bool recorded = false;
  // How the log names where it came from: "control file X.TIC", "archive N.ZRP".
  std::string shownAs;
};

enum class SendStart {
  kStarted,   // the record is written; steps left open wait for a later run
  kNoRecord,  // no record could be written (a full disk): nothing was sent,
              // what arrived must stay for a later run
};

// Marks the receivers of the stored file (length bytes) among area's links
// (this system enters the path and seen-by list of tic first), writes the
// record and carries out its steps: the dupe entry when dupeEntry, the
// FILES.BBS entry for an area with a directory, and the forward to every
// receiver, counting those it reached when something arrived (a file HATCH
// stored names no arrival and counts in no run statistics).
[[nodiscard]] SendStart SendStoredFile(RunContext& run, OutboundSession& out, Area& area,
                                       TicInfo& tic, const std::string& stored, uint32_t length,
                                       bool dupeEntry, Arrival& arrival);

// Whether the forward to each link is logged ("  Sending file to ADDR"), as
// taking a file in and HATCH log it; SEND and RESCAN name the file in a line
// of their own.
enum class LinkLog { kEachLink, kNone };

// Sends a file of the area's own directory (HATCH, SEND, RESCAN) to the
// receivers the same durable way: nothing arrived, so the record names no
// arrival, makes no list or dupe entry, and goes as soon as every link has
// the file (and, with announce, it is announced); one left open is
// completed by the next run. Nothing of it counts in the run statistics,
// also when a later run completes it. Which record it is goes to
// recordRef, when given.
[[nodiscard]] SendStart SendAreaFile(RunContext& run, OutboundSession& out, Area& area,
                                     const TicInfo& tic, const std::string& stored,
                                     uint32_t length, const std::vector<NodeAddress>& receivers,
                                     LinkLog links, bool announce = false,
                                     RecordRef* recordRef = nullptr);

// In the batch that writes the announcement packets: the records of the
// files announced note "Done Announce" once the packets have their names;
// the next run's take-up removes those with every step done.
void NoteAnnounced(RunContext& run, const std::vector<RecordRef>& records);

// Once per session: repairs the archives a killed run was extending, clears
// away the leftovers of one (new versions never moved into place, control
// files and archives in the hold directory that nothing names), and carries
// out what every open record still names, before new work.
void CompleteOpenSends(RunContext& run, OutboundSession& out);

// Removes the files of the records of entries of archive once the archive is
// gone (taken in whole, or kept under its ".BAD" name) and none of their
// records is left open.
void ForgetArchiveRecords(RunContext& run, const std::string& archive);

// Counts for the status mail the files still waiting for links, with the
// links' addresses.
void ReportWaitingSends(RunContext& run);

}  // namespace qv
