#include "tic/control/send_record.h"

#include <algorithm>

#include <map>

#include "core/text.h"
#include "core/write_batch.h"
#include "platform/file_ops.h"
#include "platform/wildcard.h"
#include "tic/control/tic_reader.h"
#include "tic/control/tic_writer.h"

namespace qv {

namespace {

// Keywords of the record's own lines; none is a keyword of a control file,
// so the control record's lines read back unchanged.
constexpr std::string_view kStored = "Stored";
constexpr std::string_view kStoredLength = "StoredLength";
constexpr std::string_view kArrivedAs = "ArrivedAs";
constexpr std::string_view kArrivedData = "ArrivedData";
constexpr std::string_view kArrivedFrom = "ArrivedFrom";
constexpr std::string_view kSendTo = "SendTo";
constexpr std::string_view kDone = "Done";
// The lines around each record of a batch's file, and the one that lets
// go of a record there.
constexpr std::string_view kRecord = "Record";
constexpr std::string_view kEnd = "End";
constexpr std::string_view kDropped = "Dropped";

constexpr std::string_view kRecordKeywords[] = {
    kStored,  kStoredLength, kArrivedAs, kArrivedData, kArrivedFrom, kSendTo, kDone,
    kDupeStep, kListStep,    kAnnounceStep, kRecord,   kEnd,         kDropped};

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
  return text;
}

// The "Done" line of step in the record's file.
std::string DoneLine(const SendRecord& record, const std::string& step) {
  const std::string number = record.number ? std::to_string(record.number) + " " : "";
  return std::string(kDone) + " " + number + step + "\r\n";
}

// The record as it goes into a batch's file, between its own lines.
std::string NumberedRecordText(const SendRecord& record) {
  const std::string number = std::to_string(record.number);
  std::string text;
  AddLine(text, kRecord, number);
  text += FormatRecord(record);
  AddLine(text, kEnd, number);
  for (const std::string& step : record.done) text += DoneLine(record, step);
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

// A line of a record's file, and whether it ends with its line end.
struct FileLine {
  std::string_view text;  // without the line end
  bool whole = false;
};

std::vector<FileLine> LinesOf(std::string_view text) {
  std::vector<FileLine> lines;
  while (!text.empty()) {
    const size_t end = text.find('\n');
    FileLine line{text.substr(0, end), end != std::string_view::npos};
    if (!line.text.empty() && line.text.back() == '\r') line.text.remove_suffix(1);
    lines.push_back(line);
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
  }
  return lines;
}

// A record's number: decimal digits alone, never 0.
std::optional<uint32_t> ParseNumber(std::string_view text) {
  if (text.empty() || text.size() > 9 ||
      !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
    return std::nullopt;
  const auto number = static_cast<uint32_t>(ParseDecimal(text));
  return number ? std::optional<uint32_t>(number) : std::nullopt;
}

// A record from its lines (those of the control record among them).
SendRecord RecordOf(const std::string& path, uint32_t number, const std::string& text) {
  SendRecord record;
  record.path = path;
  record.number = number;
  for (const FileLine& line : LinesOf(text)) ApplyRecordLine(record, line.text);
  record.tic = ParseTicText(text);
  DropRecordKeywords(record.tic);
  return record;
}

// The one record of a file of its own: "Done STEP" lines at its end.
std::vector<SendRecord> SingleRecord(const std::string& path, const std::string& text) {
  SendRecord record = RecordOf(path, 0, text);
  for (const FileLine& line : LinesOf(text)) {
    const auto [keyword, value] = SplitLine(line.text);
    if (keyword == kDone && line.whole) record.done.emplace(value);
  }
  return {std::move(record)};
}

// The records of a batch's file that count: whole, and not dropped.
std::vector<SendRecord> NumberedRecords(const std::string& path, std::string_view text) {
  struct Section {
    std::string text;
    bool whole = false;
  };
  std::map<uint32_t, Section> sections;
  std::map<uint32_t, std::set<std::string>> done;
  std::set<uint32_t> dropped;
  std::optional<uint32_t> open;
  for (const FileLine& line : LinesOf(text)) {
    const auto [keyword, value] = SplitLine(line.text);
    if (keyword == kDone || keyword == kDropped) {
      const size_t blank = value.find(' ');
      const auto number = ParseNumber(value.substr(0, blank));
      if (!line.whole || !number) continue;
      if (keyword == kDropped) dropped.insert(*number);
      if (keyword == kDone && blank != std::string_view::npos)
        done[*number].emplace(value.substr(blank + 1));
      continue;
    }
    if (keyword == kRecord) {
      // One cut short before it has no end of its own.
      open = ParseNumber(value);
      if (open) sections[*open] = {};
      continue;
    }
    if (!open) continue;
    if (keyword == kEnd) {
      if (line.whole && ParseNumber(value) == open) sections[*open].whole = true;
      open.reset();
      continue;
    }
    sections[*open].text.append(line.text).append("\r\n");
  }
  std::vector<SendRecord> records;
  for (auto& [number, section] : sections) {
    if (!section.whole || dropped.count(number)) continue;
    records.push_back(RecordOf(path, number, section.text));
    records.back().done = std::move(done[number]);
  }
  return records;
}

// Whether the text is a batch's file: its first line that is not empty is
// a "Record" line, or it has none at all.
bool HoldsNumberedRecords(std::string_view text) {
  for (const FileLine& line : LinesOf(text))
    if (!line.text.empty()) return SplitLine(line.text).first == kRecord;
  return true;
}

enum class RecordRead { kRead, kUnreadable, kNotTrusted };

void LogNotTrusted(RunContext& run, const std::string& path, RecordTrust trust) {
  if (!run.untrustedRecordsLogged.insert(path).second) return;
  const char* why = trust == RecordTrust::kNotOurs           ? "is no file of this program's"
                    : trust == RecordTrust::kStoredElsewhere ? "names a file outside the areas"
                                                             : "names arrivals outside the inbound";
  run.log.Message("Sending record %s %s; left alone", path.c_str(), why);
}

RecordRead ReadRecordFile(RunContext& run, const std::string& path, RecordFile& read) {
  OpenResult opened = run.env.Open(path, OpenMode::kRead);
  if (!opened.ok() || !opened.file->IsRegularFile()) return RecordRead::kUnreadable;
  const std::optional<FileInfo> info = opened.file->Info();
  // What is not this program's own is not read at all.
  if (!IsOwnSecretFile(info, run.secretAccess)) {
    LogNotTrusted(run, path, RecordTrust::kNotOurs);
    return RecordRead::kNotTrusted;
  }
  std::string text;
  char chunk[16384];
  for (int64_t got; (got = opened.file->Read(chunk, sizeof chunk)) != 0;) {
    if (got < 0) return RecordRead::kUnreadable;
    text.append(chunk, static_cast<size_t>(got));
  }
  read.path = path;
  read.records = HoldsNumberedRecords(text) ? NumberedRecords(path, text) : SingleRecord(path, text);
  for (const SendRecord& record : read.records) {
    if (record.stored.empty()) return RecordRead::kUnreadable;
    const RecordTrust trust = CheckRecord(run, record, info);
    if (trust == RecordTrust::kTrusted) continue;
    LogNotTrusted(run, path, trust);
    return RecordRead::kNotTrusted;
  }
  return RecordRead::kRead;
}

RecordsRead ReadRecordsInHold(RunContext& run, std::vector<RecordFile>& files) {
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
    RecordFile file;
    switch (ReadRecordFile(run, hold + name, file)) {
      case RecordRead::kRead:
        files.push_back(std::move(file));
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

void AppendRecords(std::vector<RecordFile>& files, std::vector<SendRecord>& records) {
  for (RecordFile& file : files)
    for (SendRecord& record : file.records) records.push_back(std::move(record));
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
  BatchRecordFile& file = run.batch.records;
  if (!file.file) {
    std::string name;
    if (CreateTicFile(run.env, run.clockNames, run.config.holdDir, kSendRecordExtension, name,
                      run.secretAccess, file.file) != TicWriteStatus::kOk) {
      run.log.Message("Can't write the sending record %s", name.c_str());
      return RecordWrite::kFailed;
    }
    file.path = std::move(name);
    // The record and its name must outlast a crash before what arrived
    // goes: the batch's end flushes them before it lets go of anything.
    run.batch.directories.insert(DirectoryOf(file.path));
  }
  record.path = file.path;
  record.number = ++file.records;
  // After one cut short, the next begins on a line of its own.
  const std::string text = (file.cutShort ? "\r\n" : "") + NumberedRecordText(record);
  file.cutShort = file.file->Write(text.data(), text.size()) != static_cast<int64_t>(text.size());
  if (!file.cutShort) return RecordWrite::kWritten;
  run.log.Message("Can't write the sending record %s", file.path.c_str());
  record.path.clear();
  record.number = 0;
  return RecordWrite::kFailed;
}

void MarkStepDone(RunContext& run, SendRecord& record, const std::string& step) {
  record.done.insert(step);
  if (record.path.empty()) return;
  // What the step wrote reaches the disk at the batch's end; the line waits
  // until then, so it never says done for what is not written.
  run.batch.appends[record.path] += DoneLine(record, step);
}

void DropRecord(RunContext& run, const SendRecord& record) {
  const bool dropped =
      record.number == 0
          ? RemoveIfThere(run.env, record.path)
          : AppendLines(run.env, record.path,
                        std::string(kDropped) + " " + std::to_string(record.number) + "\r\n");
  if (!dropped) run.log.Message("Couldn't remove the sending record %s", record.path.c_str());
}

std::vector<SendRecord> ReadSendRecords(RunContext& run) {
  std::vector<SendRecord> records;
  std::vector<RecordFile> files;
  (void)ReadRecordsInHold(run, files);
  AppendRecords(files, records);
  return records;
}

std::vector<RecordFile> ReadRecordFiles(RunContext& run) {
  std::vector<RecordFile> files;
  (void)ReadRecordsInHold(run, files);
  return files;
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
  std::vector<RecordFile> files;
  const RecordsRead read = ReadRecordsInHold(run, files);
  AppendRecords(files, records);
  return read;
}

}  // namespace qv
