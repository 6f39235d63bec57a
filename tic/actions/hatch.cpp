// HATCH: a file sent into the file echo as if it had just arrived.
#include <algorithm>

#include "platform/wildcard.h"
#include "tic/actions/file_actions.h"
#include "tic/actions/hatch_steps.h"
#include "tic/actions/listed_file.h"
#include "tic/control/path_line.h"
#include "tic/sending/send_steps.h"

namespace qv {

namespace {

// Sends one file to the receiving links of an area, choosing the way by how the file is named.
// HatchFile finishes open sends, then reads the area's list: a bare name found there goes to
// HatchListed, or to HatchListedAnew when the request brings a description, and other files go to
// HatchFromPath. HatchListed completes the record before sending, and announces only after the
// sending has succeeded.
bool Receives(const Link& link) { return !link.user->inactive() && (link.flags & kLinkReceives); }

}  // namespace

const ListEntry* FirstListed(const std::vector<ListEntry>& entries, const std::string& name) {
  const auto it = std::find_if(entries.begin(), entries.end(), [&](const ListEntry& entry) {
    return EqualsNoCase(entry.fileName, name);
  });
  // The pointer leads into entries, so it holds only while the caller keeps that vector unchanged.
  return it == entries.end() ? nullptr : &*it;
}

HatchResult HatchListed(RunContext& run, OutboundSession& out, AnnounceQueue& announcements,
                        Area& area, const std::optional<std::string>& replaces,
                        const ListEntry& entry) {
  ListedFile file = OpenListedFile(run.env, run.log, area, entry, Unsendable::kFailure);
  if (!file.ok()) return HatchResult::kNotHatched;
  TicInfo tic = ListedFileRecord(area, entry, file);
  tic.replaces = replaces;
  // A file too large or not readable to its end fails here, before anything is sent.
  if (!AddListedFileCrc(run.log, tic, file, Unsendable::kFailure)) return HatchResult::kNotHatched;
  tic.pathLines.push_back(PathLineFor(area.aka, run.env.UtcNow()));
  tic.seenBy.push_back(area.aka);
  run.log.Message("Hatching file %s", tic.file->c_str());
  std::vector<NodeAddress> receivers;
  for (const Link& link : area.links)
    if (Receives(link)) receivers.push_back(link.user->address);
  // SendListedFile takes the record as const, so the seen-by list must be complete by now: with
  // three receivers it holds four addresses, the area's own first.
  tic.seenBy.insert(tic.seenBy.end(), receivers.begin(), receivers.end());
  const bool announce = area.options & kAreaAnnounce;
  RecordRef record;
  // With no receivers and no announcement this returns true without writing a record, and the
  // hatch still counts as done.
  if (!SendListedFile(run, out, area, tic, file, receivers, LinkLog::kEachLink, announce,
                      &record)) {
    run.log.Error("Couldn't hatch file %s: no sending record could be written",
                  tic.file->c_str());
    return HatchResult::kNotHatched;
  }
  // SendListedFile has filled in record by now, which ties the queued announcement to the sending.
  if (announce) AnnounceFile(run, announcements, tic, area, record);
  return HatchResult::kHatched;
}

HatchResult HatchFile(RunContext& run, OutboundSession& out, AnnounceQueue& announcements,
                      Area& area, const HatchRequest& request) {
  CompleteOpenSends(run, out);
  const auto entries = ReadListedFiles(run.env, run.log, area);
  // A bare name is one the area lists, as ever, else a file of the working
  // directory; a name with a directory part is a path.
  if (request.file.find('/') == std::string::npos) {
    if (const ListEntry* entry = entries ? FirstListed(*entries, request.file) : nullptr)
      return request.described()
                 ? HatchListedAnew(run, out, announcements, area, request, *entry)
                 : HatchListed(run, out, announcements, area, request.replaces, *entry);
    if (!run.env.LinkStat(request.file)) {
      if (entries)
        run.log.Error("File %s doesn't exist in area %s", request.file.c_str(), area.tag.c_str());
      else
        run.log.Error("Huh, no FILES.BBS in area %s", area.tag.c_str());
      return HatchResult::kNotHatched;
    }
  }
  return HatchFromPath(run, out, announcements, area, request, entries ? &*entries : nullptr);
}

}  // namespace qv
