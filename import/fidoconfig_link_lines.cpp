// The link section of fidoconfig: "Link NAME" starts a link, and the link
// keywords after it describe it, or, between "LinkDefaults begin" and its
// end, what every later link starts from.
#include <algorithm>

#include "import/fidoconfig_reader_state.h"
#include "platform/wildcard.h"

namespace qv {

namespace {

// A new link, or the defaults when they are begun, as the library starts them.
FidoLink FreshLink(const FidoNode& node) {
  // With no address of the node read so far, ourAka stays empty.
  FidoLink link;
  if (!node.addresses.empty()) link.ourAka = node.addresses.front().address;
  return link;
}

void ReadLink(FidoReadState& state, std::string_view rest) {
  if (rest.empty()) {
    state.Error("names no link");
    return;
  }
  if (!state.Room(state.node.links.size(), kMaxFidoLinks, "links")) return;
  // A Link line ends the describing of defaults, even without an end line before it.
  state.describingDefaults = false;
  // The defaults are copied, so a later change to them does not reach links already started.
  FidoLink link = state.linkDefaults ? *state.linkDefaults : FreshLink(state.node);
  link.name = std::string(rest);
  link.place = state.place;
  // Noted before the push, while size() is still the position the link will get: with 3 links
  // there, the new one becomes 3. The defaults may have given it an Aka already.
  state.linkIndex.Note(state.node.links.size(), link);
  state.node.links.push_back(std::move(link));
}

void ReadLinkDefaults(FidoReadState& state, std::string_view rest) {
  if (rest.empty() || EqualsNoCase(rest, "begin")) {
    state.describingDefaults = true;
  } else if (EqualsNoCase(rest, "end")) {
    // The defaults stay in force for later links; only destroy drops them.
    state.describingDefaults = false;
  } else if (EqualsNoCase(rest, "destroy")) {
    state.describingDefaults = false;
    state.linkDefaults.reset();
  } else {
    // Returns with describingDefaults as it was, so a wrong word neither opens nor closes the
    // defaults.
    state.Error("takes begin, end or destroy");
    return;
  }
  // Keeps the rule that linkDefaults is set whenever describingDefaults is true, which
  // DescribedLink relies on when it dereferences it. A second begin goes on with the defaults
  // already there.
  if (state.describingDefaults && !state.linkDefaults) state.linkDefaults = FreshLink(state.node);
}

// The link the keywords describe; none before the first Link line, which
// the library refuses.
FidoLink* DescribedLink(FidoReadState& state) {
  if (state.describingDefaults) return &*state.linkDefaults;
  if (state.node.links.empty()) {
    state.Error("comes before any Link");
    return nullptr;
  }
  // Points into the vector of links, so it holds only until the next link is added.
  return &state.node.links.back();
}

std::optional<FidoFlavour> ParseFlavour(std::string_view text) {
  struct Name {
    const char* text;
    FidoFlavour flavour;
  };
  static constexpr Name kNames[] = {{"hold", FidoFlavour::kHold},
                                    {"normal", FidoFlavour::kNormal},
                                    {"direct", FidoFlavour::kDirect},
                                    {"crash", FidoFlavour::kCrash},
                                    {"immediate", FidoFlavour::kImmediate}};
  for (const Name& name : kNames)
    if (EqualsNoCase(text, name.text)) return name.flavour;
  return std::nullopt;
}

// A wrong word leaves value as the caller had it.
void ReadSwitch(FidoReadState& state, bool& value, std::string_view rest) {
  const std::optional<bool> on = ParseFidoSwitch(rest);
  if (on)
    value = *on;
  else
    state.Error("takes on or off");
}

void ReadAka(FidoReadState& state, FidoLink& link, std::string_view rest) {
  const std::optional<NodeAddress> aka = ParseFirstFidoAddress(rest);
  if (aka)
    link.aka = *aka;
  else
    state.Error("not an address (or one with a number above 32767)");
}

void ReadOurAka(FidoReadState& state, FidoLink& link, std::string_view rest) {
  const std::optional<NodeAddress> aka = ParseFirstFidoAddress(rest);
  // Asked of the node as read so far, so its addresses have to come before this line.
  if (!aka || !state.node.IsOwnAddress(*aka)) {
    state.Error("not one of the node's addresses");
    return;
  }
  link.ourAka = *aka;
  // Set only by a line that names the address: one taken over in FreshLink has no place.
  link.ourAkaPlace = state.place;
}

void ReadPause(FidoReadState& state, FidoLink& link, std::string_view rest) {
  // A bare Pause counts as on. For earea the flag stays as it was, without an error.
  if (rest.empty() || EqualsNoCase(rest, "on") || EqualsNoCase(rest, "farea"))
    link.fileEchoesPaused = true;
  else if (EqualsNoCase(rest, "off"))
    link.fileEchoesPaused = false;
  else if (!EqualsNoCase(rest, "earea"))  // echomail alone
    state.Error("takes on, off, earea or farea");
}

void ReadLevel(FidoReadState& state, FidoLink& link, std::string_view rest) {
  const std::optional<long> level = ParseFidoNumber(rest, 10);
  // The sign is checked before the cast, as -1 would otherwise turn into a huge level.
  if (level && *level >= 0)
    link.level = static_cast<unsigned>(*level);
  else
    state.Error("not a number");
}

// The keywords of one link; false for any other.
bool ReadDescribedLinkKeyword(FidoReadState& state, FidoLink& link, const std::string& keyword,
                              std::string_view rest) {
  if (keyword == "aka") {
    ReadAka(state, link, rest);
  } else if (keyword == "ouraka") {
    ReadOurAka(state, link, rest);
  } else if (keyword == "password" || keyword == "ticpwd") {
    // Password is the default of every password of the link, the TIC
    // password among them; a ticPwd line after it has the last word.
    link.ticPassword = FidoSetting{std::string(rest), state.place};
  } else if (keyword == "flavour" || keyword == "fileechoflavour") {
    const std::optional<FidoFlavour> flavour = ParseFlavour(rest);
    if (flavour)
      link.fileEchoFlavour = *flavour;
    else
      state.Error("takes hold, normal, direct, crash or immediate");
  } else if (keyword == "pause") {
    ReadPause(state, link, rest);
  } else if (keyword == "notic") {
    ReadSwitch(state, link.noTic, rest);
  } else if (keyword == "export") {
    ReadSwitch(state, link.exportOn, rest);
  } else if (keyword == "import") {
    ReadSwitch(state, link.importOn, rest);
  } else if (keyword == "level") {
    ReadLevel(state, link, rest);
  } else if (keyword == "accessgrp") {
    link.accessGroups = FidoGroupList(rest);
  } else if (keyword == "optgrp") {
    link.optGroups = FidoGroupList(rest);
  } else if (keyword == "filebox") {
    link.fileBox = FidoSetting{FidoDirectory(rest), state.place};
  } else if (keyword == "fileboxalways" || keyword == "tickerpacktobox") {
    // Starts as false because ReadSwitch leaves it alone on a wrong word: the setting is then
    // recorded as off, beside the error noted.
    bool on = false;
    ReadSwitch(state, on, rest);
    (keyword == "fileboxalways" ? link.fileBoxAlways : link.tickerPackToBox) =
        FidoSetting{on ? "on" : "off", state.place};
  } else {
    return false;
  }
  return true;
}

// Asked before any link is looked up, so that a keyword of another section standing before the
// first Link is not taken for an error. The list has to name the same keywords as
// ReadDescribedLinkKeyword: one missing here would never get there.
bool IsDescribedLinkKeyword(const std::string& keyword) {
  static constexpr const char* kKeywords[] = {
      "aka",   "ouraka", "password", "ticpwd",    "flavour",  "fileechoflavour", "pause",
      "notic", "export", "import",   "level",     "accessgrp", "optgrp",         "filebox",
      "fileboxalways", "tickerpacktobox"};
  return std::any_of(std::begin(kKeywords), std::end(kKeywords),
                     [&](const char* k) { return keyword == k; });
}

}  // namespace

// True means the keyword belongs to this section, even when its value was refused and noted as an
// error; false means that nothing was done with the line.
bool ReadLinkKeyword(FidoReadState& state, const std::string& keyword, std::string_view rest) {
  if (keyword == "link") {
    ReadLink(state, rest);
    return true;
  }
  if (keyword == "linkdefaults") {
    ReadLinkDefaults(state, rest);
    return true;
  }
  if (!IsDescribedLinkKeyword(keyword)) return false;
  FidoLink* link = DescribedLink(state);
  // The error is noted already, and the keyword is still one of this section.
  if (!link) return true;
  // A link (not the defaults) is found by its addresses: the index follows them.
  const bool indexed = !state.describingDefaults;
  // With no links yet this wraps round to the largest size_t, which does no harm: it is used only
  // when indexed is true, and DescribedLink has then made sure that there is a link.
  const size_t index = state.node.links.size() - 1;
  // Has to come before the keyword is read, which may overwrite the very addresses the link is
  // filed under. It is done for every keyword, so a line that leaves the addresses alone just
  // takes the link out and puts it back.
  if (indexed) state.linkIndex.Forget(index, *link);
  ReadDescribedLinkKeyword(state, *link, keyword, rest);
  if (indexed) state.linkIndex.Note(index, *link);
  return true;
}

}  // namespace qv
