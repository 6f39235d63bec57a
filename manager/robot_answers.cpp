#include "manager/robot_answers.h"

#include <optional>
#include <vector>

#include "core/buf_file.h"
#include "core/node_address.h"
#include "core/text.h"
#include "manager/link_edit.h"
#include "platform/wildcard.h"

namespace qv {

namespace {

constexpr std::string_view kLineEnd = "\r";
// Help file lines longer than this come as several reply lines.
constexpr size_t kHelpPiece = 96;

bool InUserGroups(const User& user, uint16_t group) {
  return group <= kMaxGroupNumber && (user.groups & (uint32_t{1} << group));
}

// The areas a name stands for: the areas of the user's group of that name
// (none for a group without areas), else the area of that tag when it lies
// in the user's groups. No value when the name stands for nothing the user
// may see.
std::optional<std::vector<Area*>> AreasOfName(const Config& config, const User& user,
                                              std::string_view name) {
  std::vector<Area*> areas;
  for (const Group& group : config.groups) {
    if (!EqualsNoCase(group.name, name) || !InUserGroups(user, group.number)) continue;
    for (const auto& area : config.areas)
      if (area->group == group.number) areas.push_back(area.get());
    return areas;
  }
  for (const auto& area : config.areas)
    if (EqualsNoCase(area->tag, name) && InUserGroups(user, area->group))
      return std::vector<Area*>{area.get()};
  return std::nullopt;
}

void AddToArea(RunContext& run, User& user, Area& area, RobotReplies& replies) {
  const std::string address = FormatAddress(user.address);
  const uint16_t flags = NewLinkFlags(run.config, area, user, kRequestLinkFlags);
  switch (AddLink(run, area, user, flags)) {
    case LinkAddResult::kAlreadyActive:
      run.log.Message("User %s already active in area %s", address.c_str(), area.tag.c_str());
      replies.AppendReply("Already active in area %s\r", area.tag.c_str());
      return;
    case LinkAddResult::kAdded:
      run.log.Message("Adding user %s to area %s", address.c_str(), area.tag.c_str());
      replies.AppendReply("Added to %s\r", area.tag.c_str());
      return;
    case LinkAddResult::kLineTooLong:
      run.log.Message("Can't add user %s to area %s: its configuration line is full",
                      address.c_str(), area.tag.c_str());
      replies.AppendReply("Can't add to %s now, please ask the sysop\r", area.tag.c_str());
      return;
  }
}

void RemoveFromArea(RunContext& run, const User& user, Area& area, RobotReplies& replies) {
  if (RemoveLink(run, area, user) == LinkRemoveResult::kNotActive) {
    replies.AppendReply("You aren't active in area %s\r", area.tag.c_str());
    return;
  }
  replies.AppendReply("Removed from %s\r", area.tag.c_str());
}

}  // namespace

void AnswerListing(RunContext& run, const User& user, AreaSelection selection,
                   RobotReplies& replies) {
  replies.AppendPiece(ListingHeading(selection, user) + "\r\r");
  for (const ListedArea& listed : SelectAreas(run.config, user, selection))
    replies.AppendPiece(FormatAreaEntry(*listed.area, listed.marker, kRobotEntryWidth, kLineEnd),
                        RobotReplies::kEntryCapacity);
}

void AnswerHelp(RunContext& run, RobotReplies& replies) {
  BufFile help;
  // The sysop names the help file himself, so it may be a link.
  if (!run.config.helpFile.empty())
    help = BufFile::Open(run.env, run.config.helpFile, OpenMode::kReadFollowingLinks);
  if (!help.IsOpen()) {
    replies.AppendReply("Sorry, no help available (yet?)\r");
    return;
  }
  while (const auto line = help.ReadLine(kHelpPiece)) replies.AppendPiece(*line + "\r");
  if (help.ReadFailed())
    run.log.Message("Can't read all of help file %s", run.config.helpFile.c_str());
}

void AddByName(RunContext& run, User& user, std::string_view name, RobotReplies& replies) {
  const auto areas = AreasOfName(run.config, user, name);
  if (!areas) {
    const std::string text(name);
    run.log.Message("Can't add user %s to unknown area %s", FormatAddress(user.address).c_str(),
                    text.c_str());
    replies.AppendPiece("Can't add to unknown area/group " + ShownText(text) + "\r");
    return;
  }
  for (Area* area : *areas) AddToArea(run, user, *area, replies);
}

void RemoveByName(RunContext& run, User& user, std::string_view name, RobotReplies& replies) {
  const auto areas = AreasOfName(run.config, user, name);
  if (!areas) {
    const std::string text(name);
    run.log.Message("Can't remove user %s from unknown area %s",
                    FormatAddress(user.address).c_str(), text.c_str());
    replies.AppendPiece("Can't remove from unknown area/group " + ShownText(text) + "\r");
    return;
  }
  for (Area* area : *areas) RemoveFromArea(run, user, *area, replies);
}

void RemoveFromAll(RunContext& run, User& user, RobotReplies& replies) {
  for (const auto& area : run.config.areas)
    if (area->FindLink(user)) RemoveFromArea(run, user, *area, replies);
}

void AnswerCommand(RunContext& run, User& user, std::string_view word, std::string_view line,
                   RobotReplies& replies) {
  if (EqualsNoCase(word, "-ALL")) return RemoveFromAll(run, user, replies);
  if (EqualsNoCase(word, "+ALL")) return replies.AppendReply("Link ALL is not supported right now...\r");
  if (EqualsNoCase(word, "HELP")) return AnswerHelp(run, replies);
  if (EqualsNoCase(word, "LIST")) return AnswerListing(run, user, AreaSelection::kAvailable, replies);
  if (EqualsNoCase(word, "QUERY"))
    return AnswerListing(run, user, AreaSelection::kConnected, replies);
  if (EqualsNoCase(word, "UNLINKED"))
    return AnswerListing(run, user, AreaSelection::kAvailableNotConnected, replies);
  // The link's own words, shown as text: none of them starts a kludge line.
  replies.AppendPiece("Unknown command '" + ShownText(line) + "'\r");
}

}  // namespace qv
