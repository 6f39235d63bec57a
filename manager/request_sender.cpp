#include "manager/request_sender.h"

#include <optional>

#include "core/text.h"
#include "platform/wildcard.h"

namespace qv {

namespace {

constexpr size_t kMaxSubjectWords = 18;

// The other form of a point address, if the address has one. Without a
// PointNet setting there is none: its unset value must not match a net.
std::optional<NodeAddress> OtherPointForm(const Config& config, const NodeAddress& origin) {
  const NodeAddress& own = config.address;
  if (config.pointNet < 0) return std::nullopt;
  if (origin.zone == own.zone && origin.net == config.pointNet)
    return NodeAddress{own.zone, own.net, own.node, origin.node};
  if (origin.zone == own.zone && origin.net == own.net && origin.node == own.node &&
      origin.point != 0)
    return NodeAddress{origin.zone, config.pointNet, origin.point, 0};
  return std::nullopt;
}

}  // namespace

bool IsRobotName(const Config& config, std::string_view toName) {
  const size_t end = toName.find_last_not_of(kBlankTab);
  toName = end == std::string_view::npos ? std::string_view() : toName.substr(0, end + 1);
  for (const std::string& name : config.raidAliases)
    if (EqualsNoCase(name, toName)) return true;
  return false;
}

NodeAddress WithOwnZone(const Config& config, NodeAddress address) {
  if (address.zone == 0) address.zone = config.address.zone;
  return address;
}

User* FindRequestSender(const Config& config, const NodeAddress& origin, NodeAddress& lookedUp) {
  lookedUp = origin;
  if (User* user = config.FindUser(origin)) return user;
  const auto other = OtherPointForm(config, origin);
  if (!other) return nullptr;
  lookedUp = *other;
  return config.FindUser(*other);
}

PasswordCheck CheckRequestSubject(const User& user, std::string_view subject,
                                  RequestOptions& options) {
  const std::vector<std::string> words = SplitWords(subject, kBlankTab, kMaxSubjectWords);
  if (words.empty()) return PasswordCheck::kMissing;
  if (!EqualsNoCase(words.front(), user.password)) return PasswordCheck::kWrong;
  for (size_t i = 1; i < words.size(); ++i) {
    if (EqualsNoCase(words[i], "-L")) options.list = true;
    if (EqualsNoCase(words[i], "-Q")) options.query = true;
    if (EqualsNoCase(words[i], "-H")) options.help = true;
  }
  return PasswordCheck::kAccepted;
}

NodeAddress ReplyOrigin(const Config& config, const NodeAddress& sender) {
  if (sender.zone == config.address.zone) return config.address;
  for (const auto& area : config.areas)
    if (area->aka.zone == sender.zone) return area->aka;
  return config.address;
}

}  // namespace qv
