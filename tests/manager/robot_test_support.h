// A node for the netmail robot tests: the node 2:250/100 with PointNet 999,
// the groups FIDO (2) and PRIVATE (3), the areas FILES, NODEDIFF (FIDO),
// UTILS (AutoAdded) and SECRETS (PRIVATE), and the systems
//   2:250/1      password SECRET, groups AutoAdded and FIDO
//   2:250/2      password OTHER, group FIDO
//   2:250/100.5  password POINT5, group FIDO (a point under its node)
//   2:999/7      password POINT7, group FIDO (a point on the PointNet)
// with a netmail directory in which requests are laid out as messages.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "core/msg_base.h"
#include "manager/manager_test_support.h"
#include "manager/request_robot.h"

namespace qv::test {

class RobotNode {
 public:
  RobotNode();

  // Stores a message in the netmail directory; its number.
  uint32_t Put(const NodeAddress& from, const std::string& toName, const std::string& subject,
               const std::string& text, const std::string& fromName = "Karl Meier");
  // A request from 2:250/1 with its password and the options.
  uint32_t Request(const std::string& text, const std::string& options = "");

  // One REQUEST action and the end of the run after it; what it came to in
  // processed.
  void Run();

  // The stored files of the netmail directory, by number.
  std::map<uint32_t, std::string> Files() const;
  // The messages from the robot, in number order.
  std::vector<DecodedMessage> Replies() const;
  // The text of all replies, their tear lines taken out.
  std::string ReplyText() const;
  bool Logged(const std::string& line) const;

  User& user(size_t i) { return *run().config.users[i]; }
  Area& area(const std::string& tag) { return *run().config.FindArea(tag); }
  RunContext& run() { return t.run; }

  InterpreterRun t;
  RequestsProcessed processed = RequestsProcessed::kNone;
};

}  // namespace qv::test
