#include "tic/control/send_record.h"

#include <algorithm>

#include "core/buf_file.h"
#include "core/text.h"
#include "platform/file_ops.h"
#include "platform/wildcard.h"
#include "tic/control/tic_reader.h"
#include "tic/control/tic_writer.h"

namespace qv {

namespace {

constexpr size_t kMaxRecordLine = 4096;

// Keywords of the record's own lines; none is a keyword of a control file,
// so the control record's lines read back unchanged.
constexpr std::string_view kStored = "Stored";
constexpr std::string_view kStoredLength = "StoredLength";
constexpr std::string_view kArrivedAs = "ArrivedAs";
constexpr std::string_view kArrivedData = "ArrivedData";
constexpr std::string_view kArrivedFrom = "ArrivedFrom";
constexpr std::string_view kSendTo = "SendTo";
constexpr std::string_view kDone = "Done";

constexpr std::string_view kRecordKeywords[] = {
    kStored,  kStoredLength, kArrivedAs, kArrivedData, kArrivedFrom,
    kSendTo,  kDone,         kDupeStep,  kListStep,    kAnnounceStep};

// A control file may carry lines of keywords this system does not know, to be
// sent on; one that is a keyword of the record would be read as a step of
// it (a file stored elsewhere, a link marked done). Such lines are not kept.
void DropRecordKeywords(TicInfo& tic) {
  std::erase_if(tic.carried, [](const TicCarriedLine& line) {
    return std::any_of(std::begin(kRecordKeywords), std::end(kRecordKeywords),
                       [&](std::string_view keyword) { return EqualsNoCase(line.keyword, keyword); });
  });
}

void AddLine(std::string& text, std::string_view keyword, std::string_view value = {}) {
  text.append(keyword);
  if (!value.empty()) {
    text += ' ';
    text.append(OnOneLine(value));
  }
  text += "\r\n";
}

std::string FormatRecord(const SendRecord& record) {
  std::string text;
  AddLine(text, kStored, record.stored);
  AddLine(text, kStoredLength, std::to_string(record.length));
  if (!record.arrivedAs.empty()) AddLine(text, kArrivedAs, record.arrivedAs);
  if (!record.arrivedData.empty()) AddLine(text, kArrivedData, record.arrivedData);
  if (record.arrivedFrom != kNoAddress)
    AddLine(text, kArrivedFrom, FormatAddress(record.arrivedFrom));
  if (record.dupeEntry) AddLine(text, kDupeStep);
  if (record.listEntry) AddLine(text, kListStep);
  if (record.announce) AddLine(text, kAnnounceStep);
  for (const NodeAddress& address : record.sendTo) AddLine(text, kSendTo, FormatAddress(address));
  TicInfo tic = record.tic;
  DropRecordKeywords(tic);
  text += FormatBadTic(tic);
  for (const std::string& step : record.done) AddLine(text, kDone, step);
  return text;
}

// The keyword and the value after its blank.
uint64_t ParseDecimal(std::string_view text) {
  uint64_t value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9' || value > UINT32_MAX) break;
    value = value * 10 + static_cast<uint64_t>(c - '0');
  }
  return std::min<uint64_t>(value, UINT32_MAX);
}

std::pair<std::string_view, std::string_view> SplitLine(std::string_view line) {
  while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.remove_suffix(1);
  const size_t blank = line.find(' ');
  if (blank == std::string_view::npos) return {line, {}};
  return {line.substr(0, blank), line.substr(blank + 1)};
}

void ApplyRecordLine(SendRecord& record, std::string_view line) {
  const auto [keyword, value] = SplitLine(line);
  if (keyword == kStored) record.stored = value;
  if (keyword == kStoredLength) record.length = static_cast<uint32_t>(ParseDecimal(value));
  if (keyword == kArrivedAs) record.arrivedAs = value;
  if (keyword == kArrivedData) record.arrivedData = value;
  if (keyword == kDupeStep) record.dupeEntry = true;
  if (keyword == kListStep) record.listEntry = true;
  if (keyword == kAnnounceStep) record.announce = true;
  if (keyword == kDone) record.done.emplace(value);
  if (keyword == kArrivedFrom)
    if (const auto address = ParseAddress(value)) record.arrivedFrom = *address;
  if (keyword == kSendTo) {
    if (const auto address = ParseAddress(value)) record.sendTo.push_back(*address);
  }
}

// Whether path names an entry directly in dir (ending with '/').
bool LiesIn(const std::string& path, const std::string& dir) {
  if (dir.empty() || path.size() <= dir.size() || path.compare(0, dir.size(), dir) != 0)
    return false;
  const std::string name = path.substr(dir.size());
  return name.find('/') == std::string::npos && name != "." && name != "..";
}

// Whether path names a file in a directory directly in parent, whose name
// starts with stem (empty: any).
bool LiesOneDown(const std::string& path, const std::string& parent, std::string_view stem) {
  const std::string dir = WithoutTrailingSlash(DirectoryOf(path));
  return LiesIn(path, DirectoryOf(path)) && LiesIn(dir, parent) &&
         BaseNameOf(dir).starts_with(stem);
}

// An area's directory, PassThru or a directory of waiting files there, or
// the directory of an area a killed run made and could not yet record.
bool StoredInAnArea(const Config& config, const std::string& stored) {
  if (LiesIn(stored, config.passThru) || LiesOneDown(stored, config.passThru, kWaitingDirectoryStem) ||
      LiesOneDown(stored, config.newAreas, ""))
    return true;
  return std::any_of(config.areas.begin(), config.areas.end(), [&](const auto& area) {
    return area->path && LiesIn(stored, *area->path);
  });
}

// Whether path names a file of a kept pair: in a directory of its own in
// one of the inbound's directories of kept pairs (Inbound/bad/NAME/FILE).
bool LiesInAKeptPair(const std::string& path, const std::string& inbound) {
  const std::string pairDir = DirectoryOf(path);
  const std::string root = DirectoryOf(WithoutTrailingSlash(pairDir));
  return LiesIn(path, pairDir) && LiesIn(WithoutTrailingSlash(pairDir), root) &&
         LiesIn(WithoutTrailingSlash(root), inbound) &&
         IsKeptRootName(BaseNameOf(WithoutTrailingSlash(root)));
}

// A control file and its data file, both in the inbound or both of one kept
// pair taken in again, or an archive's entry ("<archive>@<offset>").
bool ArrivedInTheInbound(const Config& config, const SendRecord& record) {
  if (record.arrivedAs.empty()) return record.arrivedData.empty();
  if (!record.arrivedData.empty() && LiesInAKeptPair(record.arrivedAs, config.inbound))
    return DirectoryOf(record.arrivedData) == DirectoryOf(record.arrivedAs);
  if (!record.arrivedData.empty())
    return LiesIn(record.arrivedAs, config.inbound) && LiesIn(record.arrivedData, config.inbound);
  const size_t at = record.arrivedAs.rfind('@');
  return at != std::string::npos && LiesIn(record.arrivedAs.substr(0, at), config.inbound);
}

enum class RecordRead { kRead, kUnreadable, kNotTrusted };

RecordRead ReadRecord(RunContext& run, const std::string& path, SendRecord& record) {
  BufFile file = BufFile::Open(run.env, path, OpenMode::kRead);
  if (!file.IsOpen() || !file.handle()->IsRegularFile()) return RecordRead::kUnreadable;
  record.path = path;
  while (const auto line = file.ReadLine(kMaxRecordLine)) ApplyRecordLine(record, *line);
  if (file.ReadFailed()) return RecordRead::kUnreadable;
  file.Seek(0, SeekOrigin::kStart);
  record.tic = ParseTicLines(file);
  DropRecordKeywords(record.tic);
  if (file.ReadFailed() || record.stored.empty()) return RecordRead::kUnreadable;
  const RecordTrust trust = CheckRecord(run, record, file.handle()->Info());
  if (trust == RecordTrust::kTrusted) return RecordRead::kRead;
  const char* why = trust == RecordTrust::kNotOurs           ? "is no file of this program's"
                    : trust == RecordTrust::kStoredElsewhere ? "names a file outside the areas"
                                                             : "names arrivals outside the inbound";
  run.log.Message("Sending record %s %s; left alone", path.c_str(), why);
  return RecordRead::kNotTrusted;
}


RecordsRead ReadRecordsInHold(RunContext& run, std::vector<SendRecord>& records) {
  const std::string& hold = run.config.holdDir;
  // No hold directory: the working one is nobody's to search.
  if (hold.empty()) return RecordsRead::kAll;
  std::vector<std::string> names;
  for (const DirEntry& entry :
       run.env.Search(hold, "*" + std::string(kSendRecordExtension), SearchKind::kFilesOnly))
    names.push_back(entry.name);
  std::sort(names.begin(), names.end());
  RecordsRead read = RecordsRead::kAll;
  for (const std::string& name : names) {
    SendRecord record;
    switch (ReadRecord(run, hold + name, record)) {
      case RecordRead::kRead:
        records.push_back(std::move(record));
        break;
      case RecordRead::kNotTrusted:  // nothing of this program's waits in it
        break;
      case RecordRead::kUnreadable:
        run.log.Message("Can't read the sending record %s", (hold + name).c_str());
        read = RecordsRead::kSomeUnread;
        break;
    }
  }
  return read;
}

}  // namespace

RecordTrust CheckRecord(const RunContext& run, const SendRecord& record,
                        const std::optional<FileInfo>& file) {
  if (!IsOwnSecretFile(file, run.secretAccess)) return RecordTrust::kNotOurs;
  if (!StoredInAnArea(run.config, record.stored)) return RecordTrust::kStoredElsewhere;
  if (!ArrivedInTheInbound(run.config, record)) return RecordTrust::kArrivedElsewhere;
  return RecordTrust::kTrusted;
}

bool SendRecord::Complete() const {
  if (dupeEntry && !IsDone(kDupeStep)) return false;
  if (listEntry && !IsDone(kListStep)) return false;
  if (announce && !IsDone(kAnnounceStep)) return false;
  return std::all_of(sendTo.begin(), sendTo.end(),
                     [this](const NodeAddress& a) { return IsDone(LinkStep(a)); });
}

std::string LinkStep(const NodeAddress& address) { return FormatAddress(address); }

bool ForwardsFileOf(const TicInfo& forwarded, const SendRecord& record) {
  return record.tic.file && forwarded.file && EqualsNoCase(*record.tic.file, *forwarded.file) &&
         record.tic.crc == forwarded.crc;
}

bool StillToSendAs(const SendRecord& record, const TicInfo& forwarded,
                   const NodeAddress& receiver) {
  const bool receives =
      std::find(record.sendTo.begin(), record.sendTo.end(), receiver) != record.sendTo.end();
  return ForwardsFileOf(forwarded, record) && receives && !record.IsDone(LinkStep(receiver));
}

std::string ArchiveEntryOrigin(const std::string& archive, int64_t offset) {
  return archive + "@" + std::to_string(offset);
}

RecordWrite WriteSendRecord(RunContext& run, SendRecord& record) {
  // Every forward carries the receiver's own password: the sender's is
  // not kept. The record stays the owner's all the same, as control files do.
  record.tic.pw.reset();
  const TicWriteStatus written =
      WriteTicText(run.env, run.clockNames, run.config.holdDir, kSendRecordExtension, FormatRecord(record),
                   record.path, {}, run.secretAccess);
  // The record and its name must outlast a crash before what arrived goes:
  // the batch's end flushes them before it lets go of anything.
  if (written == TicWriteStatus::kOk) {
    run.batch.directories.insert(DirectoryOf(record.path));
    return RecordWrite::kWritten;
  }
  run.log.Message("Can't write the sending record %s", record.path.c_str());
  record.path.clear();
  return RecordWrite::kFailed;
}

void MarkStepDone(RunContext& run, SendRecord& record, const std::string& step) {
  record.done.insert(step);
  if (record.path.empty()) return;
  // What the step wrote reaches the disk at the batch's end; the line waits
  // until then, so it never says done for what is not written.
  run.batch.appends[record.path] += std::string(kDone) + " " + step + "\r\n";
}

std::vector<SendRecord> ReadSendRecords(RunContext& run) {
  std::vector<SendRecord> records;
  (void)ReadRecordsInHold(run, records);
  return records;
}

RecordsRead ReadEverySendRecord(RunContext& run, std::vector<SendRecord>& records) {
  const std::string& hold = run.config.holdDir;
  if (hold.empty()) return RecordsRead::kAll;
  // A hold directory gone (a disk not mounted, a wrong path) searches as
  // empty, and says nothing about the records it holds.
  const auto info = run.env.Stat(hold);
  if (!info || !info->isDirectory) {
    run.log.Message("Can't search the hold directory %s for sending records", hold.c_str());
    return RecordsRead::kSomeUnread;
  }
  return ReadRecordsInHold(run, records);
}

}  // namespace qv
