// Whether a netmail is a request to the robot, who sent it, and whether its
// subject carries the sender's password.
#pragma once

#include <string_view>

#include "core/config.h"
#include "core/node_address.h"

namespace qv {

// The to-name, blanks and tabs at its end removed, equals one of the robot
// names in any letter case.
bool IsRobotName(const Config& config, std::string_view toName);

// A zone of 0 stands for the node's own zone.
NodeAddress WithOwnZone(const Config& config, NodeAddress address);

// The user whose address is origin; when there is none, the user under the
// other form of a point address (a point of this node as 2:250/100.5 or, on
// the net PointNet, as 2:999/5). lookedUp is the address tried last.
User* FindRequestSender(const Config& config, const NodeAddress& origin, NodeAddress& lookedUp);

// The answers the subject asks for besides the request lines.
struct RequestOptions {
  bool list = false;   // -L
  bool query = false;  // -Q
  bool help = false;   // -H
};

enum class PasswordCheck { kAccepted, kMissing, kWrong };

// The first word of the subject is the user's password (any letter case);
// the options among the words after it are set in options.
[[nodiscard]] PasswordCheck CheckRequestSubject(const User& user, std::string_view subject,
                                                RequestOptions& options);

// The address the reply comes from: the node's own address in its own zone,
// else the address of the first area in the sender's zone, else the node's.
NodeAddress ReplyOrigin(const Config& config, const NodeAddress& sender);

}  // namespace qv
