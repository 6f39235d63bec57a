// The record of sending one stored file. Before a run lets go of what arrived
// (removes the inbound control file, or leaves an archive entry behind), it
// writes down in the hold directory everything it still has to do for the
// file: the dupe list entry, the FILES.BBS entry and one line per link that
// is to get the file, together with the control record as it is forwarded.
// Each step done adds a "Done" line. A run killed on the way, a full disk or
// a link whose mailer is busy leave the record open, and the next run carries
// out what it still names before it takes in anything new; a record with
// every step done goes once what arrived is gone.
//
// The records of one batch (see write_batch.h) share one file in the hold
// directory, "TKxxxxxx.QVS", plain text a sysop can read. Each record is
// numbered in the order written and written whole in one go, between its
// "Record" and "End" lines; the "Done" lines of its steps follow all
// records, at the batch's end, with the record's number:
//
//   Record 1
//   Stored /fido/files/nodediff/NODEDIFF.Z23
//   StoredLength 48213
//   ArrivedAs /fido/in/TK4F2A1C.TIC
//   ArrivedData /fido/in/NODEDIFF.Z23
//   ArrivedFrom 2:240/1
//   DupeEntry
//   ListEntry
//   Announce                (the area announces its files)
//   SendTo 2:240/2
//   SendTo 2:240/3
//   Area NODEDIFF           (the control record, as it is forwarded)
//   ...
//   End 1
//   Record 2
//   ...
//   End 2
//   Done 1 DupeEntry
//   Done 1 2:240/2
//   Done 2 ListEntry
//   Dropped 2               (a later run let go of record 2, see DropRecord)
//
// What counts when the file is read back:
// - a record is there only with its "End" line (same number, whole): one
//   cut short was being written when its run stopped, before any of its
//   steps began, so nothing of it was done;
// - a "Done" or "Dropped" line counts only whole (ending with its line
//   end), wherever it stands; one cut short is cut off before more lines
//   are added (see AppendLines);
// - every line between "Record" and "End" that is no keyword of the
//   record's own is a line of the control record, so a control file's own
//   lines of these keywords are never kept (DropRecordKeywords);
// - a file without a "Record" line before its first other line holds one
//   record alone, as earlier versions wrote them: no numbers, "Done STEP"
//   lines at its end, written whole under its name at once. Such a file is
//   still read, completed and removed; no new one is written;
// - a file with no record in it (made for a batch whose first record was
//   never written) holds nothing to do.
// The file goes once every record in it has all its steps done (or was
// dropped) and what each arrived as is gone.
//
// A record whose only open step is "Announce" waits for the end of the run
// (or, after a kill, for the next run), whose batch writes the announcement
// packets and, once they have their names, notes "Done Announce"; the next
// run's take-up removes the file, its steps all done. A file is never
// lost to a packet that was not written; a run killed right between the
// packet taking its name and the note (or one whose note could not be
// written) leaves the file to be announced once more. The clean-up of
// killed runs must not take such a record for one that still sends
// something.
//
// It is the one file per batch written before the batch ends, and flushed
// with it: the lists, flow files, archives and messages the steps write need
// no flush of their own, since every step can be told done or not from what
// it wrote (a flow file naming the file, an archive holding its entry, the
// dupe entry there), and is done again when it is not. Steps of many files
// may so be written in one batch and flushed once.
#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "core/node_address.h"
#include "core/own_names.h"
#include "core/run_context.h"
#include "tic/control/tic_info.h"

namespace qv {

inline constexpr const char* kDupeStep = "DupeEntry";
inline constexpr const char* kListStep = "ListEntry";
// The file's announcement: made at the end of the run that stored it, in
// the batch that writes the packets, and by the next run when that batch
// was never written (a kill, a packet that could not be written).
inline constexpr const char* kAnnounceStep = "Announce";

struct SendRecord {
  std::string path;        // the file that holds the record
  // Its number in a file of a batch's records; 0 in a file of its own (the
  // form earlier versions wrote).
  uint32_t number = 0;
  std::string stored;      // full name of the stored file
  uint32_t length = 0;     // its size when stored
  // What arrived: a control file (with its data file), or an archive entry
  // as "<archive>@<offset of the entry>".
  std::string arrivedAs;
  std::string arrivedData;
  NodeAddress arrivedFrom = kNoAddress;  // the system that sent it
  bool dupeEntry = false;  // the area's dupe list gets (crc, size)
  bool listEntry = false;  // the area's FILES.BBS lists the file
  bool announce = false;   // the area announces the file
  std::vector<NodeAddress> sendTo;
  TicInfo tic;             // as forwarded: this system in path and seen-bys
  std::set<std::string> done;  // steps: kDupeStep, kListStep, addresses

  bool IsDone(const std::string& step) const { return done.count(step) != 0; }
  // Whether every step is done.
  bool Complete() const;
};

// Which record: the file that holds it and its number there.
struct RecordRef {
  std::string path;
  uint32_t number = 0;
  bool empty() const { return path.empty(); }
};

inline RecordRef RefOf(const SendRecord& record) { return {record.path, record.number}; }

// The step name of a link's forward.
std::string LinkStep(const NodeAddress& address);

// Whether forwarded, a control record this node wrote (a control file sent
// on, an archive entry), is one for the file of record: the same file name,
// letter case aside, and CRC.
bool ForwardsFileOf(const TicInfo& forwarded, const SendRecord& record);

// Whether forwarded, a control record this node wrote for the file of
// record (a control file sent on, an archive entry), was written for
// receiver while the record still has to send the file to receiver: a run
// killed between writing it and attaching it leaves it so, and taking the
// record up writes it anew.
bool StillToSendAs(const SendRecord& record, const TicInfo& forwarded,
                   const NodeAddress& receiver);

enum class RecordWrite { kWritten, kFailed };

// Writes a new record into the batch's record file in the hold directory
// (made under a fresh name for the batch's first record; record.path and
// record.number say where it went); the batch's end flushes it and its name
// to stable storage before anything goes. kFailed leaves no record: what
// was written of it is cut short and never read as one.
[[nodiscard]] RecordWrite WriteSendRecord(RunContext& run, SendRecord& record);

// Notes step as done: in memory, and as a line appended to the record at the
// batch's end, after what the step wrote (see write_batch.h). A
// line that cannot be written is no loss: the step is found done from what it
// wrote when the record is taken up again.
void MarkStepDone(RunContext& run, SendRecord& record, const std::string& step);

// Lets go of a record the take-up will not carry out (its area is gone, its
// arrival is taken in anew): a file of its own is removed at once, one of
// a batch's records gets its "Dropped" line at once. Failures are logged.
void DropRecord(RunContext& run, const SendRecord& record);

// Why a record read from the hold directory is not acted on, if at all.
// Others may write into the hold directory: a record is one of this
// program's only when its file is as this program makes them (see
// IsOwnSecretFile), and even then it names no file it may not: the stored
// file lies in an area's directory or PassThru (or a directory of waiting
// files there), what arrived in the inbound. Anything else would have a run
// delete or send any file this user may touch. A file of a batch's records
// is trusted whole or not at all: one record naming what it may not leaves
// every record of the file alone.
enum class RecordTrust { kTrusted, kNotOurs, kStoredElsewhere, kArrivedElsewhere };
RecordTrust CheckRecord(const RunContext& run, const SendRecord& record,
                        const std::optional<FileInfo>& file);

// A file of records in the hold directory, as read.
struct RecordFile {
  std::string path;
  // The records in it that count (whole, not dropped), in the order written.
  std::vector<SendRecord> records;
};

// Every record in the hold directory, in the order of their files' names
// and then as written; a file that cannot be read is left where it is and
// logged, and so is one that is not to be trusted (CheckRecord).
std::vector<SendRecord> ReadSendRecords(RunContext& run);

// Whether records holds every record there is: kSomeUnread when a record
// could not be read, or the hold directory is not there to be searched.
enum class [[nodiscard]] RecordsRead { kAll, kSomeUnread };

// As ReadSendRecords, appending to records, and telling whether that was all.
RecordsRead ReadEverySendRecord(RunContext& run, std::vector<SendRecord>& records);

// As ReadSendRecords, file by file: also the files with no record left in
// them, which go.
std::vector<RecordFile> ReadRecordFiles(RunContext& run);

// The "<archive>@<offset>" form of an archive entry's origin.
std::string ArchiveEntryOrigin(const std::string& archive, int64_t offset);

}  // namespace qv
