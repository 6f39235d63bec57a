#include "tic/actions/listed_file.h"

#include "core/refused_symlink.h"
#include "platform/file_ops.h"
#include "tic/areas/data_file.h"
#include "tic/outbound/forward.h"
#include "tic/sending/send_steps.h"

namespace qv {

namespace {

constexpr int64_t kMaxFileLength = 0xFFFFFFFF;

}  // namespace

void LogListInUse(Log& log, const std::string& list) {
  log.Message("Couldn't read file '%s': it is in use", list.c_str());
}

std::optional<std::vector<ListEntry>> ReadListedFiles(Env& env, Log& log, const Area& area) {
  if (!area.path) return std::nullopt;
  const std::string list = ExistingPathNoCase(env, *area.path, "FILES.BBS");
  ListText read = ReadFilesBbs(env, list);
  if (read.status == ListReadStatus::kHeld) LogListInUse(log, list);
  if (read.status == ListReadStatus::kSymlink) LogRefusedSymlink(log, list);
  if (read.status != ListReadStatus::kRead) return std::nullopt;
  return ParseListEntries(read.text);
}

void ReportUnsendable(Log& log, Unsendable report, const std::string& text) {
  switch (report) {
    case Unsendable::kPassedOver:
      return;
    case Unsendable::kLogged:
      log.Line(text);
      return;
    case Unsendable::kFailure:
      log.ErrorLine(text);
      return;
  }
}

ListedFile OpenListedFile(Env& env, Log& log, const Area& area, const ListEntry& entry,
                          Unsendable report) {
  OpenedAreaFile opened = OpenAreaFile(env, *area.path, entry.fileName);
  ListedFile listed{std::move(opened.file), std::move(opened.data)};
  // What is no file of the area is told of however quiet the action.
  const Unsendable refusal = report == Unsendable::kFailure ? report : Unsendable::kLogged;
  if (const auto skipped = SkippedEntryText(entry.fileName, area.tag, listed.file.status)) {
    ReportUnsendable(log, refusal, *skipped);
    return listed;
  }
  if (listed.file.status == AreaFileStatus::kSymlink) {
    ReportUnsendable(log, refusal, RefusedSymlinkText(listed.file.path));
    return listed;
  }
  if (!listed.ok()) {
    const std::string path =
        listed.file.path.empty() ? *area.path + entry.fileName : listed.file.path;
    ReportUnsendable(log, report, "Can't open file " + path);
    return listed;
  }
  listed.size = listed.data.Size();
  if (const auto info = env.Stat(listed.file.path)) listed.date = info->modified;
  return listed;
}

TicInfo ListedFileRecord(const Area& area, const ListEntry& entry, const ListedFile& file) {
  TicInfo tic;
  tic.area = area.tag;
  // The name the file has: a receiver with a file system that tells letter
  // case apart finds the file the mailer sent under the name the control
  // file gives.
  tic.file = BaseNameOf(file.file.path);
  tic.desc = entry.rest;
  tic.size = file.size;
  tic.date = file.date;
  tic.origin = area.aka;
  tic.from = area.aka;
  return tic;
}

bool AddListedFileCrc(Log& log, TicInfo& tic, ListedFile& file, Unsendable report) {
  if (file.size > kMaxFileLength) {
    ReportUnsendable(log, report, "File " + file.file.path + " is too large to be sent");
    return false;
  }
  tic.crc = FileCrc32(file.data, static_cast<uint32_t>(file.size));
  // A CRC of part of the file would have every receiver refuse it.
  if (file.data.ReadFailed()) {
    ReportUnsendable(log, report, "Can't read file " + file.file.path);
    return false;
  }
  return true;
}

bool SendListedFile(RunContext& run, OutboundSession& out, Area& area, const TicInfo& tic,
                    const ListedFile& file, const std::vector<NodeAddress>& receivers,
                    LinkLog links, bool announce, RecordRef* record) {
  if (receivers.empty() && !announce) return true;
  // The size was checked against the 32-bit bound with the CRC.
  const SendStart started =
      SendAreaFile(run, out, area, tic, file.file.path, static_cast<uint32_t>(file.size),
                   receivers, links, announce, record);
  // Many files sent by one command or a command file of them go out in
  // batches; a batch that cannot be written leaves its records open for a
  // later run (logged).
  if (run.batch.full()) (void)CommitBatch(run, out);
  return started == SendStart::kStarted;
}

}  // namespace qv
