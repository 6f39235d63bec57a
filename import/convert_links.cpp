// The node's links become its users: name, TIC password, address, flavour.
#include <algorithm>

#include "core/text.h"
#include "import/convert_state.h"

namespace qv {

namespace {

// For each link, whether a file area links it.
std::vector<bool> InAnyFileArea(const FidoNode& node) {
  std::vector<bool> linked(node.links.size(), false);
  for (const FidoFileArea& area : node.fileAreas)
    for (const FidoAreaLink& link : area.links) linked[link.link] = true;
  return linked;
}

std::string LinkKeyword(const FidoLink& link) { return "Link " + link.name; }

// The TIC password, or a new one where there is none Quarvelt can use: it
// takes no control file without a password, and holds no blank in one. The
// user line of a new one says so above it, for whoever reads the file later.
std::string Password(ConvertState& state, const FidoLink& link, User& user) {
  const auto& given = link.ticPassword;
  if (given && !given->value.empty() && IsConfigWord(given->value) &&
      given->value.size() <= kMaxTextLength)
    return given->value;
  const std::string why = !given || given->value.empty()
                              ? "has no TIC password"
                              : "has a TIC password a configuration of Quarvelt cannot hold (a "
                                "blank in it, or too long)";
  state.notes.Changed(given ? given->place : link.place, LinkKeyword(link),
                      why + "; it gets a new random one, in the configuration only: agree it "
                            "with the link before it sends files");
  user.comments.push_back("# A new TIC password: in fidoconfig the link " + why +
                          ". Agree it with the link.");
  return state.makePassword();
}

uint16_t FlavourOptions(ConvertState& state, const FidoLink& link) {
  switch (link.fileEchoFlavour) {
    case FidoFlavour::kCrash:
      return kUserCrash;
    case FidoFlavour::kHold:
      return kUserHold;
    case FidoFlavour::kDirect:
      return kUserDirect;
    case FidoFlavour::kImmediate:
      state.notes.NotImported(link.place, LinkKeyword(link),
                              "flavour immediate has no counterpart in Quarvelt; files go to it "
                              "with the normal flavour");
      return 0;
    case FidoFlavour::kNormal:
    case FidoFlavour::kUndefined:
      break;
  }
  return 0;
}

// Whether the link is one Quarvelt gets a user for; the note says why not.
bool Wanted(ConvertState& state, const FidoLink& link, bool inFileArea) {
  if (!link.aka) {
    state.notes.NotImported(link.place, LinkKeyword(link), "has no Aka; not imported");
    return false;
  }
  if (state.node.IsOwnAddress(*link.aka)) {
    state.notes.NotImported(link.place, LinkKeyword(link),
                            "has one of the node's own addresses; not imported");
    return false;
  }
  if (!link.ticPassword && !inFileArea) {
    state.notes.NotImported(link.place, LinkKeyword(link),
                            "in no file area and without a TIC password (a link for echomail "
                            "alone); not imported");
    return false;
  }
  return true;
}

void AddUser(ConvertState& state, size_t index, const FidoLink& link) {
  if (User* same = state.config.FindUser(*link.aka)) {
    // The library lets a system be linked once per address of ours;
    // Quarvelt has one user per system.
    state.notes.NotImported(link.place, LinkKeyword(link),
                            "a second link of the address " + FormatAddress(*link.aka) +
                                "; Quarvelt has one user per address, and its areas link the first");
    state.userOfLink[index] = same;
    return;
  }
  User user;
  user.name = link.name;
  user.address = *link.aka;
  user.via = *link.aka;
  user.password = Password(state, link, user);
  user.options = FlavourOptions(state, link);
  // Links the sysop or the robot adds later travel without control files too.
  if (link.noTic) user.defaultLinkFlags = kLinkReceives | kLinkSends;
  if (link.ourAka && link.ourAkaPlace && !(*link.ourAka == state.config.address))
    state.notes.NotImported(*link.ourAkaPlace, "ourAka",
                            "Quarvelt sends from the address of each area (-a), not of each link; "
                            "not imported");
  state.userOfLink[index] = &state.config.AddUser(std::move(user));
}

}  // namespace

void ConvertLinks(ConvertState& state) {
  state.userOfLink.assign(state.node.links.size(), nullptr);
  const std::vector<bool> inFileArea = InAnyFileArea(state.node);
  for (size_t i = 0; i < state.node.links.size(); ++i) {
    const FidoLink& link = state.node.links[i];
    if (Wanted(state, link, inFileArea[i])) AddUser(state, i, link);
  }
  if (state.config.users.empty())
    state.notes.Error(state.setup, "no link to import: the node needs one");
}

}  // namespace qv
