#include "core/config.h"

#include "core/text.h"
#include "platform/wildcard.h"

namespace qv {

Link* Area::FindLink(const User& user) {
  for (Link& link : links)
    if (link.user == &user) return &link;
  return nullptr;
}

const Link* Area::FindLink(const User& user) const {
  for (const Link& link : links)
    if (link.user == &user) return &link;
  return nullptr;
}

Area* Config::FindArea(std::string_view tag) const {
  for (const auto& area : areas)
    if (EqualsNoCase(area->tag, tag)) return area.get();
  return nullptr;
}

Area& Config::AddArea(Area area) {
  areas.push_back(std::make_unique<Area>(std::move(area)));
  return *areas.back();
}

User* Config::FindUser(const NodeAddress& address) const {
  for (const auto& user : users)
    if (user->address == address) return user.get();
  return nullptr;
}

User& Config::AddUser(User user) {
  users.push_back(std::make_unique<User>(std::move(user)));
  return *users.back();
}

void Config::SetLink(Area& area, User& user, uint16_t flags) {
  if (Link* link = area.FindLink(user)) {
    link->flags = flags;
    return;
  }
  area.links.push_back(Link{&user, flags});
}

uint16_t Config::GroupNumber(std::string_view name) {
  if (const Group* g = FindGroup(name)) return g->number;
  const uint16_t number = groups.empty() ? 1 : static_cast<uint16_t>(groups.back().number + 1);
  groups.push_back(Group{std::string(name), number});
  return number;
}

const Group* Config::FindGroup(std::string_view name) const {
  for (const Group& g : groups)
    if (EqualsNoCase(g.name, name)) return &g;
  return nullptr;
}

const Group* Config::FindGroupByNumber(uint16_t number) const {
  for (const Group& g : groups)
    if (g.number == number) return &g;
  return nullptr;
}

bool IsConfigWord(std::string_view text) {
  return !text.empty() && text.find_first_of(kConfigSeparators) == text.npos &&
         text.find('\0') == text.npos;
}

uint16_t LinkFlagsFromLetters(std::string_view letters, bool stopAtOther, size_t* used) {
  uint16_t flags = kLinkLettersStart;
  size_t i = 0;
  for (; i < letters.size(); ++i) {
    switch (letters[i]) {
      case '>': flags &= ~kLinkSends; break;
      case '<': flags &= ~kLinkReceives; break;
      case 'D': flags = (flags & ~kLinkWithTic) | kLinkNetmailAttach; break;
      case 'S': flags = (flags & ~kLinkWithTic) | kLinkShortTic; break;
      case 'N': flags &= ~kLinkWithTic; break;
      case 'P': flags |= kLinkPacked; break;
      default:
        if (stopAtOther) {
          if (used) *used = i;
          return flags;
        }
    }
  }
  if (used) *used = i;
  return flags;
}

}  // namespace qv
