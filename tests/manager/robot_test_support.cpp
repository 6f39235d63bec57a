#include "manager/robot_test_support.h"

#include <algorithm>

#include "support/temp_dir.h"

namespace qv::test {

namespace {

User MakeUser(const char* password, const NodeAddress& address, uint32_t groups) {
  User user;
  user.name = "Some Sysop";
  user.password = password;
  user.address = user.via = address;
  user.groups = groups;
  return user;
}

Area MakeArea(const char* tag, uint16_t group, const char* description) {
  Area area;
  area.tag = tag;
  area.path = "/files/" + std::string(tag) + "/";
  area.group = group;
  area.description = description;
  area.aka = {2, 250, 100, 0};
  return area;
}

}  // namespace

RobotNode::RobotNode() {
  Config& config = run().config;
  config.address = {2, 250, 100, 0};
  config.pointNet = 999;
  t.dir.MakeDir("netmail");
  config.netmail = t.dir / "netmail/";
  config.groups.push_back({"FIDO", 2});
  config.groups.push_back({"PRIVATE", 3});
  config.AddUser(MakeUser("SECRET", {2, 250, 1, 0}, 0x2 | 0x4));
  config.AddUser(MakeUser("OTHER", {2, 250, 2, 0}, 0x4));
  config.AddUser(MakeUser("POINT5", {2, 250, 100, 5}, 0x4));
  config.AddUser(MakeUser("POINT7", {2, 999, 7, 0}, 0x4));
  config.AddArea(MakeArea("FILES", 2, "Files of all kinds"));
  config.AddArea(MakeArea("NODEDIFF", 2, "Weekly nodelist differences"));
  config.AddArea(MakeArea("UTILS", 1, "Utilities"));
  config.AddArea(MakeArea("SECRETS", 3, "Not for everyone"));
}

uint32_t RobotNode::Put(const NodeAddress& from, const std::string& toName,
                        const std::string& subject, const std::string& text,
                        const std::string& fromName) {
  auto area = MsgArea::Open(DefaultEnv(), run().config.netmail);
  MsgHeader header;
  header.attributes = kMsgPrivate;
  header.fromName = fromName;
  header.toName = toName;
  header.subject = subject;
  header.origin = from;
  header.destination = run().config.address;
  header.dateWritten = PackDate(DefaultEnv().Now());
  auto message = area->CreateMsg();
  message->Write(false, &header, text, static_cast<uint32_t>(text.size()));
  message->Close();
  return message->number();
}

uint32_t RobotNode::Request(const std::string& text, const std::string& options) {
  return Put({2, 250, 1, 0}, "Quarvelt", "SECRET" + options, text);
}

void RobotNode::Run() { processed = ProcessRequests(run(), t.replies, t.outputs.console); }

std::map<uint32_t, std::string> RobotNode::Files() const {
  std::map<uint32_t, std::string> files;
  for (const std::string& name : t.dir.List("netmail"))
    files[static_cast<uint32_t>(std::stoul(name))] = t.dir.Read("netmail/" + name);
  return files;
}

std::vector<DecodedMessage> RobotNode::Replies() const {
  std::vector<DecodedMessage> replies;
  for (const auto& [number, data] : Files()) {
    auto message = DecodeMessage(data);
    if (message && message->header.fromName == kNetmailFromName) replies.push_back(*message);
  }
  return replies;
}

std::string RobotNode::ReplyText() const {
  const std::string tear = std::string("--- ") + kNetmailFromName + "\r";
  std::string text;
  for (const DecodedMessage& reply : Replies()) {
    std::string part = reply.text;
    if (part.ends_with(tear)) part.resize(part.size() - tear.size());
    text += part;
  }
  return text;
}

bool RobotNode::Logged(const std::string& line) const {
  const auto lines = t.LogLines();
  return std::find(lines.begin(), lines.end(), line) != lines.end();
}

}  // namespace qv::test
