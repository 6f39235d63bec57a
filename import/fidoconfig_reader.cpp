/*
 * Turns the lines of a setup into a FidoNode, one line at a time. ReadLine splits off the keyword
 * and offers the rest to the node, link and area readers in turn; the first that knows the keyword
 * ends the search, and a keyword none of them knows is kept as unread. The readers share one
 * FidoReadState, whose place and keyword must be set before they run because its error notes are
 * built from them. Rights from ReadOnly and WriteOnly lines are only collected here and applied
 * after the last line.
 */
#include "import/fidoconfig_reader.h"

#include "import/fidoconfig_lines.h"
#include "import/fidoconfig_reader_state.h"
#include "platform/wildcard.h"

namespace qv {

namespace {

void ReadAddress(FidoReadState& state, std::string_view rest) {
  const std::optional<NodeAddress> address = ParseFirstFidoAddress(rest);
  if (!address) {
    state.Error("not an address (or one with a number above 32767)");
    return;
  }
  if (!state.Room(state.node.addresses.size(), kMaxFidoAddresses, "addresses")) return;
  // Kept in the order of the lines, since the first address counts as the main one.
  state.node.addresses.push_back(FidoAddress{*address, state.place});
}

// A directory may be given once; the library refuses a second one.
void ReadDirectory(FidoReadState& state, std::optional<FidoSetting>& setting,
                   std::string_view rest) {
  // The first directory stays in force; the second is only noted as an error.
  if (setting) {
    state.Error("given a second time");
    return;
  }
  if (rest.empty()) {
    state.Error("names no directory");
    return;
  }
  setting = FidoSetting{FidoDirectory(rest), state.place};
}

// "NetmailArea NAME PATH [options]": only a directory of *.msg files ("-b
// msg") is a netmail area Quarvelt can use; the other options are the
// tosser's.
void ReadNetmailArea(FidoReadState& state, std::string_view rest) {
  FidoWords words(rest);
  const std::optional<std::string> name = words.Next();
  const std::optional<std::string> path = words.Next();
  // A path without a '/' is refused like a missing one.
  if (!name || !path || path->find('/') == std::string::npos) {
    state.Error("needs a name and a path");
    return;
  }
  FidoNetmailArea area{WithoutQuotes(*name), *path, false, state.place};
  // "-b" takes the next word as its type, and a later "-b" overrides an earlier one. Words without
  // a '-' are skipped silently: of "-x 30", "-x" is noted as unread and "30" dropped.
  while (const std::optional<std::string> word = words.Next()) {
    if (EqualsNoCase(*word, "-b")) {
      const std::optional<std::string> type = words.Next();
      area.msgDirectory = type && EqualsNoCase(*type, "msg");
    } else if (!word->empty() && word->front() == '-') {
      state.node.unread.push_back(FidoUnread{state.place, state.keyword + " " + *word});
    }
  }
  state.node.netmailAreas.push_back(std::move(area));
}

void ReadPublicGroup(FidoReadState& state, std::string_view rest) {
  // A second line is recognised by the list being filled, so a line that named no group does not
  // count as the first.
  if (!state.node.publicGroups.empty()) {
    state.Error("given a second time");
    return;
  }
  state.node.publicGroups = FidoGroupList(rest);
}

void ReadPermission(FidoReadState& state, std::vector<FidoPermission>& list,
                    std::string_view rest) {
  FidoWords words(rest);
  const std::optional<std::string> address = words.Next();
  const std::optional<std::string> area = words.Next();
  if (!address || !area || !words.AtEnd()) {
    state.Error("takes an address mask and an area mask");
    return;
  }
  // Both lists share one bound: 60 ReadOnly and 40 WriteOnly lines use up the 100.
  if (!state.Room(state.readOnly.size() + state.writeOnly.size(), kMaxFidoPermissions,
                  "ReadOnly and WriteOnly lines"))
    return;
  list.push_back(FidoPermission{*address, *area});
}

// Whether keyword is one of the node's own; a line of it is read, or its
// error noted.
bool ReadNodeKeyword(FidoReadState& state, const std::string& keyword, std::string_view rest) {
  FidoNode& node = state.node;
  struct Directory {
    const char* keyword;
    std::optional<FidoSetting> FidoNode::*setting;
  };
  static constexpr Directory kDirectories[] = {
      {"inbound", &FidoNode::inbound},         {"protinbound", &FidoNode::protInbound},
      {"outbound", &FidoNode::outbound},       {"ticoutbound", &FidoNode::ticOutbound},
      {"passfileareadir", &FidoNode::passFileAreaDir},
      {"dupehistorydir", &FidoNode::dupeHistoryDir},
      {"logfiledir", &FidoNode::logFileDir},   {"fileboxesdir", &FidoNode::fileBoxesDir},
  };
  // The table is in lower case and compared exactly, so keyword must come already folded.
  for (const Directory& directory : kDirectories) {
    if (keyword != directory.keyword) continue;
    ReadDirectory(state, node.*directory.setting, rest);
    return true;
  }
  if (keyword == "address") {
    ReadAddress(state, rest);
  } else if (keyword == "sysop") {
    // Unlike a directory, a later line replaces the earlier name.
    if (rest.empty())
      state.Error("names nobody");
    else
      node.sysop = FidoSetting{WithoutQuotes(rest), state.place};
  } else if (keyword == "netmailarea" || keyword == "netarea") {
    ReadNetmailArea(state, rest);
  } else if (keyword == "publicgroup") {
    ReadPublicGroup(state, rest);
  } else if (keyword == "readonly") {
    ReadPermission(state, state.readOnly, rest);
  } else if (keyword == "writeonly") {
    ReadPermission(state, state.writeOnly, rest);
  } else {
    // False means only that the keyword is not one of these. A line with a bad value still returns
    // true, so it is not also listed as unread.
    return false;
  }
  return true;
}

std::string Lower(std::string text) {
  // Folds A to Z only, so the locale has no influence and other bytes stay as they are.
  for (char& c : text) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  return text;
}

void ReadLine(FidoReadState& state, const FidoLine& line) {
  std::string_view text = line.text;
  const size_t end = text.find_first_of(" \t");
  state.keyword = std::string(text.substr(0, end));
  state.place = line.place;
  // A view into line.text: what must outlive this line has to be copied from it.
  std::string_view rest = end == std::string_view::npos ? std::string_view() : text.substr(end);
  while (!rest.empty() && (rest.front() == ' ' || rest.front() == '\t')) rest.remove_prefix(1);
  const std::string keyword = Lower(state.keyword);
  if (ReadNodeKeyword(state, keyword, rest) || ReadLinkKeyword(state, keyword, rest) ||
      ReadAreaKeyword(state, keyword, rest))
    return;
  // Any other keyword is the tosser's, a robot's, or none of the library's.
  if (state.Room(state.node.unread.size(), kMaxImportNotes / 2, "lines not imported"))
    state.node.unread.push_back(FidoUnread{line.place, state.keyword});
}

}  // namespace

bool ReadFidoconfig(FidoconfigFiles& files, const std::string& path, FidoNode& node,
                    ImportNotes& notes) {
  node = FidoNode{};
  // The notes may already hold errors from elsewhere; comparing counts makes the result speak for
  // this read alone.
  const int errorsBefore = notes.errors();
  FidoReadState state(node, notes);
  ReadFidoLines(files, path, notes, [&](const FidoLine& line) {
    ReadLine(state, line);
    return !state.stopped && !notes.full();
  });
  // Also runs when the reading stopped early, on the areas read so far.
  ApplyPermissions(state);
  return notes.errors() == errorsBefore;
}

}  // namespace qv
