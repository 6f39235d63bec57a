#include "tic/announce/announce_queue.h"

#include <algorithm>

#include "platform/wildcard.h"
#include "tic/announce/announce_expand.h"

namespace qv {

namespace {

// What makes two areas share one message.
struct MessageKey {
  const std::string& echoTag;
  std::optional<uint16_t> group;
  const NodeAddress& aka;

  bool Matches(const AnnouncementMessage& message) const {
    return EqualsNoCase(message.echoTag, echoTag) && message.group == group && message.aka == aka;
  }
};

size_t TextLimit(const AnnounceQueue& queue) {
  return kMaxAnnouncementText - std::min(queue.footerLength, kMaxAnnouncementText);
}

// Appends the file's block to message. A block that does not fit whole is
// taken back, unless the message holds no other file: then it is kept as
// far as it fits, since a new part would be no roomier.
bool AddFileBlock(Env& env, const AnnounceQueue& queue, AnnouncementMessage& message,
                  const TicInfo& tic) {
  const size_t before = message.text.size();
  TemplateClock clock(env);
  TemplateRecord record;
  record.file = &tic;
  const ExpandResult result =
      ExpandTemplate(message.text, TextLimit(queue), queue.templates.text, record, clock);
  if (result == ExpandResult::kWhole) return true;
  if (message.filesInMessage == 0) {
    message.full = true;
    return true;
  }
  message.text.resize(before);
  message.full = true;
  return false;
}

AnnouncementMessage NewPart(Env& env, const AnnounceQueue& queue, const MessageKey& key,
                            const Group* group, uint16_t part) {
  AnnouncementMessage message;
  message.echoTag = UpperCase(key.echoTag);
  message.aka = key.aka;
  message.group = key.group;
  if (group) message.groupName = group->name;
  message.part = part;
  TemplateClock clock(env);
  TemplateRecord record;
  record.address = &key.aka;
  if (ExpandTemplate(message.text, TextLimit(queue), queue.templates.header, record, clock) ==
      ExpandResult::kCut)
    message.full = true;
  return message;
}

void QueueInEcho(RunContext& run, AnnounceQueue& queue, const TicInfo& tic, const Area& area,
                 const std::string& echoTag) {
  const Group* group = run.config.FindGroupByNumber(area.group);
  const MessageKey key{echoTag, group ? std::optional<uint16_t>(group->number) : std::nullopt,
                       area.aka};
  uint16_t lastPart = 0;
  for (AnnouncementMessage& message : queue.messages) {
    if (!key.Matches(message)) continue;
    if (!message.full && message.filesInMessage < run.config.annCount &&
        AddFileBlock(run.env, queue, message, tic)) {
      ++message.filesInMessage;
      return;
    }
    lastPart = std::max(lastPart, message.part);
  }
  const uint16_t part = static_cast<uint16_t>(lastPart + 1);
  queue.messages.push_back(NewPart(run.env, queue, key, group, part));
  for (AnnouncementMessage& message : queue.messages)
    if (key.Matches(message)) message.totalParts = part;
  AnnouncementMessage& fresh = queue.messages.back();
  (void)AddFileBlock(run.env, queue, fresh, tic);  // a first file always stays
  fresh.filesInMessage = 1;
}

}  // namespace

void AnnounceInit(RunContext& run, AnnounceQueue& queue) {
  queue.messages.clear();
  queue.records.clear();
  queue.random.seed(static_cast<uint32_t>(run.env.Now() & 0xFFFF));
  queue.templates = LoadAnnounceTemplates(run.env, run.config);
  std::string footer;
  TemplateClock clock(run.env);
  // The footer of 1023 characters at most can never reach the limit, and
  // without a record it is the same length whenever it is expanded.
  (void)ExpandTemplate(footer, kMaxAnnouncementText, queue.templates.footer, TemplateRecord{},
                       clock);
  queue.footerLength = footer.size();
}

void AnnounceFile(RunContext& run, AnnounceQueue& queue, const TicInfo& tic, const Area& area,
                  const RecordRef& record) {
  for (const std::string& echoTag : area.announceAreas) QueueInEcho(run, queue, tic, area, echoTag);
  if (!record.empty()) queue.records.push_back(record);
}

void QueueAnnouncer::Announce(RunContext& run, const TicInfo& tic, const Area& area,
                              const RecordRef& record) {
  AnnounceFile(run, queue_, tic, area, record);
}

}  // namespace qv
