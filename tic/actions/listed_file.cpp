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

void LogListInUse(RunContext& run, const std::string& list) {
  run.log.Message("Couldn't read file '%s': it is in use", list.c_str());
}

std::optional<std::vector<ListEntry>> ReadListedFiles(RunContext& run, const Area& area) {
  if (!area.path) return std::nullopt;
  const std::string list = ExistingPathNoCase(run.env, *area.path, "FILES.BBS");
  ListText read = ReadFilesBbs(run.env, list);
  if (read.status == ListReadStatus::kHeld) LogListInUse(run, list);
  if (read.status == ListReadStatus::kSymlink) LogRefusedSymlink(run.log, list);
  if (read.status != ListReadStatus::kRead) return std::nullopt;
  std::vector<ListEntry> files;
  for (ListEntry& entry : ParseListEntries(read.text))
    if (entry.namesFile()) files.push_back(std::move(entry));
  return files;
}

ListedFile OpenListedFile(RunContext& run, const Area& area, const ListEntry& entry,
                          bool reportMissing) {
  OpenedAreaFile opened = OpenAreaFile(run.env, *area.path, entry.fileName);
  ListedFile listed{std::move(opened.file), std::move(opened.data)};
  if (LogSkippedEntry(run, entry.fileName, area.tag, listed.file.status)) return listed;
  if (listed.file.status == AreaFileStatus::kSymlink) {
    LogRefusedSymlink(run.log, listed.file.path);
    return listed;
  }
  if (!listed.ok()) {
    if (reportMissing) {
      const std::string path =
          listed.file.path.empty() ? *area.path + entry.fileName : listed.file.path;
      run.log.Message("Can't open file %s", path.c_str());
    }
    return listed;
  }
  listed.size = listed.data.Size();
  if (const auto info = run.env.Stat(listed.file.path)) listed.date = info->modified;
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

bool AddListedFileCrc(RunContext& run, TicInfo& tic, ListedFile& file) {
  if (file.size > kMaxFileLength) {
    run.log.Message("File %s is too large to be sent", file.file.path.c_str());
    return false;
  }
  tic.crc = FileCrc32(file.data, static_cast<uint32_t>(file.size));
  return true;
}

bool SendListedFile(RunContext& run, OutboundSession& out, Area& area, const TicInfo& tic,
                    const ListedFile& file, const std::vector<NodeAddress>& receivers) {
  if (receivers.empty()) return true;
  // The size was checked against the 32-bit bound with the CRC.
  return SendAreaFile(run, out, area, tic, file.file.path, static_cast<uint32_t>(file.size),
                      receivers) == SendStart::kStarted;
}

}  // namespace qv
