// ANNOUNCE: the listed files of an area queued for announcement.
#include "tic/actions/file_actions.h"
#include "tic/actions/listed_file.h"

namespace qv {

// Turns each listed file that opens and is recent enough into a record and hands it on for
// announcement; no file is sent.
void AnnounceArea(RunContext& run, AnnounceQueue& announcements, const Area& area,
                  int64_t cutOff) {
  if (area.announceAreas.empty()) {
    run.log.Message("Don't know how to announce in area '%s'", area.tag.c_str());
    return;
  }
  const auto entries = ReadListedFiles(run.env, run.log, area);
  if (!entries) return;
  for (const ListEntry& entry : *entries) {
    const ListedFile file = OpenListedFile(run.env, run.log, area, entry, Unsendable::kPassedOver);
    // A file whose date could not be read keeps date 0, so any positive cutOff drops it.
    if (!file.ok() || file.date < cutOff) continue;
    AnnounceFile(run, announcements, ListedFileRecord(area, entry, file), area);
  }
}

}  // namespace qv
