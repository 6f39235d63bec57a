// SEND and RESCAN: listed files sent to one linked system.
#include "platform/file_ops.h"
#include "platform/wildcard.h"
#include "tic/actions/file_actions.h"
#include "tic/actions/listed_file.h"
#include "tic/sending/send_steps.h"

namespace qv {

namespace {

// A directory written the one way: its real name when it exists, else the
// name with doubled slashes and "." parts dropped; always with one trailing
// '/'.
std::string CanonicalDirectory(Env& env, const std::string& dir) {
  // The real path resolves links and "..", so two spellings of one existing directory compare
  // equal.
  if (const auto real = env.RealPath(dir)) return real->back() == '/' ? *real : *real + "/";
  std::string out;
  size_t at = 0;
  // For "/a//./b" the parts are "", "a", "", "." and "b", which leaves "a/b/" in out; the leading
  // slash is put back on return. A ".." part is kept as written.
  while (at < dir.size()) {
    size_t end = dir.find('/', at);
    if (end == std::string::npos) end = dir.size();
    const std::string part = dir.substr(at, end - at);
    if (!part.empty() && part != ".") out += part + "/";
    at = end + 1;
  }
  return (!dir.empty() && dir.front() == '/' ? "/" : "") + out;
}

// Sends every entry named name in area to link's user.
void SendNamed(RunContext& run, OutboundSession& out, Area& area, Link& link,
               const std::string& name) {
  const auto entries = ReadListedFiles(run.env, run.log, area);
  if (!entries) return;
  for (const ListEntry& entry : *entries) {
    // There is no stop at the first match: a name listed twice is sent twice.
    if (!EqualsNoCase(entry.fileName, name)) continue;
    ListedFile file = OpenListedFile(run.env, run.log, area, entry, Unsendable::kLogged);
    if (!file.ok()) continue;
    TicInfo tic = ListedFileRecord(area, entry, file);
    if (!AddListedFileCrc(run.log, tic, file)) continue;
    run.log.Message("Sending file %s to user %s", tic.file->c_str(),
                    FormatAddress(link.user->address).c_str());
    // A failure is logged.
    (void)SendListedFile(run, out, area, tic, file, {link.user->address}, LinkLog::kNone);
  }
}

}  // namespace

bool AreaLiesIn(Env& env, const std::string& areaPath, const std::string& dir) {
  if (dir.empty()) return true;
  const std::string area = CanonicalDirectory(env, areaPath);
  const std::string in = CanonicalDirectory(env, dir);
  // Both sides end in '/', so the prefix can only match at a directory boundary: "/files/a/"
  // covers "/files/a/b/" but not "/files/ab/".
  return area.compare(0, in.size(), in) == 0;
}

void SendFiles(RunContext& run, OutboundSession& out, User& user,
               const std::vector<std::string>& fileWords) {
  // Sends left open earlier are dealt with before this command adds records of its own.
  CompleteOpenSends(run, out);
  for (const std::string& word : fileWords) {
    const size_t slash = word.rfind('/');
    // The slash stays with the directory: "sub/x.zip" splits into "sub/" and "x.zip". A bare name
    // leaves dir empty, which AreaLiesIn takes as matching every area.
    const std::string dir = slash == std::string::npos ? "" : word.substr(0, slash + 1);
    const std::string name = word.substr(dir.size());
    for (const auto& area : run.config.areas) {
      if (!area->path || !AreaLiesIn(run.env, *area->path, dir)) continue;
      if (Link* link = area->FindLink(user)) SendNamed(run, out, *area, *link, name);
    }
  }
}

void RescanArea(RunContext& run, OutboundSession& out, Area& area, User& user, int64_t cutOff) {
  CompleteOpenSends(run, out);
  Link* link = area.FindLink(user);
  // A user not linked to the area gets nothing, and nothing is logged here.
  if (!link) return;
  const auto entries = ReadListedFiles(run.env, run.log, area);
  if (!entries) return;
  for (const ListEntry& entry : *entries) {
    ListedFile file = OpenListedFile(run.env, run.log, area, entry, Unsendable::kLogged);
    // The date is tested before the CRC is taken, because the CRC reads the whole file. A file
    // whose date could not be read has date 0 and passes only when cutOff is 0 or less.
    if (!file.ok() || file.date < cutOff) continue;
    TicInfo tic = ListedFileRecord(area, entry, file);
    if (!AddListedFileCrc(run.log, tic, file)) continue;
    run.log.Message("  Sending file %s", tic.file->c_str());
    // A failure is logged.
    (void)SendListedFile(run, out, area, tic, file, {link->user->address}, LinkLog::kNone);
  }
}

}  // namespace qv
