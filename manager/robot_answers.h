// What the netmail robot answers to one request line or option, appended
// to the reply of the request being carried out.
#pragma once

#include <string_view>

#include "core/run_context.h"
#include "manager/area_entry.h"
#include "manager/robot_replies.h"

namespace qv {

// The flags of a link a request makes when neither the area nor the user
// has default link flags: files come packed, with control files, and the
// link may not send into the area.
inline constexpr uint16_t kRequestLinkFlags = kLinkReceives | kLinkWithTic | kLinkPacked;

// Listing width of the robot's area entries.
inline constexpr size_t kRobotEntryWidth = 40;

// Heading, an empty line and one entry per area of the selection.
void AnswerListing(RunContext& run, const User& user, AreaSelection selection,
                   RobotReplies& replies);
// The lines of the help file, or a line saying there is none.
void AnswerHelp(RunContext& run, RobotReplies& replies);

// "+NAME": links the user to the area, or to every area of the group, the
// name stands for; only areas and groups of the user's groups are seen.
void AddByName(RunContext& run, User& user, std::string_view name, RobotReplies& replies);
// "-NAME": the same for taking the links out.
void RemoveByName(RunContext& run, User& user, std::string_view name, RobotReplies& replies);
// "%-ALL": takes the user's own link out of every area, whatever its group.
void RemoveFromAll(RunContext& run, User& user, RobotReplies& replies);

// "%WORD": the command's answer, or a line naming the unknown command.
void AnswerCommand(RunContext& run, User& user, std::string_view word, std::string_view line,
                   RobotReplies& replies);

}  // namespace qv
