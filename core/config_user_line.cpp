#include "core/config_lines.h"
#include "core/text.h"
#include "platform/wildcard.h"

namespace qv {

char DashLetter(std::string_view value) {
  if (value.size() < 2 || value[0] != '-') return 0;
  return UpperCaseLetter(value[1]);
}

namespace {

bool ApplyUserOption(Config& config, User& user, const std::string& value) {
  if (EqualsNoCase(value, "-I")) {
    user.options |= kUserInactive;
  } else if (EqualsNoCase(value, "-C")) {
    user.options |= kUserCrash;
  } else if (EqualsNoCase(value, "-H")) {
    user.options |= kUserHold;
  } else if (EqualsNoCase(value, "-D")) {
    user.options |= kUserDirect;
  } else if (DashLetter(value) == 'V') {
    const auto via = ParseAddress(std::string_view(value).substr(2));
    if (!via) return false;
    user.via = *via;
  } else if (DashLetter(value) == 'B') {
    // "-B" alone: the box in FileBoxes; "-Bdir": a directory of its own.
    const std::string dir = value.size() > 2 ? WithTrailingSlash(value.substr(2)) : "";
    if (dir.size() > kMaxTextLength) return false;
    user.fileBox = true;
    user.ownFileBox = dir;
  } else if (DashLetter(value) == 'F') {
    user.defaultLinkFlags = LinkFlagsFromLetters(std::string_view(value).substr(2), false);
  } else {
    const auto number = ConfigGroupNumber(config, value);
    if (!number) return false;
    user.groups |= uint32_t{1} << *number;
  }
  return true;
}

}  // namespace

std::optional<uint16_t> ConfigGroupNumber(Config& config, std::string_view name) {
  if (const Group* group = config.FindGroup(name)) return group->number;
  if (!config.groups.empty() && config.groups.back().number >= kMaxGroupNumber)
    return std::nullopt;
  return config.GroupNumber(name);
}

bool ReadUserLine(ConfigReadState& state, ConfigValues values) {
  if (values.size() < 3) return false;
  const auto address = ParseAddress(values[2]);
  if (!address) return false;
  User user;
  user.name = SwapChar(values[0], '_', ' ');
  user.password = values[1];
  user.address = *address;
  user.via = *address;
  for (const std::string& value : values.subspan(3))
    if (!ApplyUserOption(state.config, user, value)) return false;
  state.config.AddUser(std::move(user));
  return true;
}

}  // namespace qv
