#include "tools/archive_walk.h"

#include "archive/zrp_format.h"
#include "core/own_names.h"
#include "core/text.h"
#include "platform/file_ops.h"

namespace qv {

void ToolMessage(std::FILE* out, const std::string& message) {
  // Names of archives and entries come from outside: a line end in one
  // would start an output line of its own, another control byte reach the
  // terminal.
  std::fputs(ShownText(message).c_str(), out);
  std::fputc('\n', out);
  std::fflush(out);
}

bool KeepToolArchiveAsBad(Env& env, const std::string& path) {
  if (!RenameToBad(env, path)) return false;
  // Its control records hold the links' passwords.
  if (!MakeSecret(env, BadName(path), FileAccess{true, std::nullopt}))
    ToolMessage(stderr, Format("Couldn't close %s to other users", BadName(path).c_str()));
  return true;
}

void ForEachToolArchive(Env& env, const std::string& dir, std::FILE* out,
                        const ToolArchiveHandler& handle) {
  for (const DirEntry& found : env.Search(dir, kZrpPattern, SearchKind::kFilesOnly)) {
    const std::string path = dir + found.name;
    BufFile archive = BufFile::Open(env, path, OpenMode::kRead);
    const ZrpVersionCheck version =
        archive.IsOpen() ? ZrpReadVersion(archive) : ZrpVersionCheck::kMissing;
    if (version != ZrpVersionCheck::kAccepted) {
      archive.Close();
      KeepToolArchiveAsBad(env, path);
      ToolMessage(out, version == ZrpVersionCheck::kNewer
                           ? Format("Archive '%s' has newer version than QUARVELT", path.c_str())
                           : Format("Couldn't access archive '%s'", path.c_str()));
      continue;
    }
    ToolMessage(out, Format("Processing ZRP archive '%s'", path.c_str()));
    handle(path, archive);
  }
}

bool WalkToolEntries(BufFile& archive, const std::string& path, std::FILE* out,
                     const ToolEntryHandler& handle) {
  const ZrpReport report = [out](const std::string& message) { ToolMessage(out, message); };
  for (;;) {
    ZrpEntryHeader entry = ZrpReadEntry(archive, report);
    if (entry.status == ZrpEntryStatus::kEnd && !archive.ReadFailed()) return true;
    const std::optional<uint32_t> length = entry.status == ZrpEntryStatus::kEntry
                                               ? ZrpReadDataLength(archive)
                                               : std::nullopt;
    // A read error is no end of the archive: the entries after it are only
    // in there.
    if (archive.ReadFailed()) {
      ToolMessage(out, Format("Can't read archive '%s'", path.c_str()));
      return false;
    }
    if (!length) {
      ToolMessage(out, Format("Damaged entry in archive '%s'", path.c_str()));
      return false;
    }
    const int64_t dataStart = archive.Position();
    handle(entry.tic, *length);
    archive.Seek(dataStart + *length, SeekOrigin::kStart);
  }
}

}  // namespace qv
