// The announcements of one run, held in memory until the end of the run:
// one message per echomail area, announcing address and group, each with
// the header and one block of text per file; a message that holds AnnCount
// files (or is full) is followed by a new part. The program entry owns the
// queue and hands it to whatever takes in or hatches files.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "core/config.h"
#include "core/node_address.h"
#include "core/run_context.h"
#include "tic/announce/announce_templates.h"
#include "tic/control/record_announcer.h"
#include "tic/control/tic_info.h"

namespace qv {

// The most bytes of text one message may hold, the footer included.
inline constexpr size_t kMaxAnnouncementText = 31999;

struct AnnouncementMessage {
  std::string echoTag;  // upper case
  std::string text;     // header and file blocks; lines end with CR
  uint16_t filesInMessage = 0;
  NodeAddress aka;
  uint16_t part = 1;
  uint16_t totalParts = 1;
  // The number of the announcing area's group, and its name; none when no
  // group has that number.
  std::optional<uint16_t> group;
  std::string groupName;
  // No further file fits into its text.
  bool full = false;
};

struct AnnounceQueue {
  AnnounceTemplates templates;
  // Room the footer takes at the end of every message.
  size_t footerLength = 0;
  std::vector<AnnouncementMessage> messages;  // in the order they were made
  // Seeded from the clock when the run starts; picks one of the Origin lines
  // of each message.
  std::minstd_rand random;
  // The sending records of the files announced, whose announcement step the
  // batch that writes the packets notes done.
  std::vector<RecordRef> records;
};

// The queue as the sending steps reach it (see record_announcer.h).
class QueueAnnouncer final : public RecordAnnouncer {
 public:
  explicit QueueAnnouncer(AnnounceQueue& queue) : queue_(queue) {}
  void Announce(RunContext& run, const TicInfo& tic, const Area& area,
                const RecordRef& record) override;

 private:
  AnnounceQueue& queue_;
};

// Empties the queue and loads the templates (start of a run).
void AnnounceInit(RunContext& run, AnnounceQueue& queue);

// Queues the file in every echomail area the area announces into, in their
// order; record (when given) is the file's sending record, which is to
// note the announcement done.
void AnnounceFile(RunContext& run, AnnounceQueue& queue, const TicInfo& tic, const Area& area,
                  const RecordRef& record = {});

}  // namespace qv
