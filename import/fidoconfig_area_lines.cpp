// FileArea and FileAreaDefaults lines, read as the library reads them:
// "FileArea TAG PATH|passthrough [options] [links [link options]]", the
// defaults giving every later area its options and links.
#include <algorithm>
#include <set>
#include <utility>

#include "import/fidoconfig_pattern.h"
#include "import/fidoconfig_reader_state.h"
#include "platform/wildcard.h"

namespace qv {

namespace {

// Level options after the first few would each judge every link again: a
// line of thousands of them would take long for nothing.
constexpr int kMaxLevelOptions = 8;

class AreaLineReader {
 public:
  AreaLineReader(FidoReadState& state, FidoFileArea& area, std::string_view rest)
      : state_(state), area_(area), words_(rest) {
    for (const FidoAreaLink& link : area_.links) linked_.insert(link.link);
  }

  // defaultLinks: the links of the defaults, for the area to link afresh.
  bool ReadFileArea(const std::vector<FidoAreaLink>& defaultLinks);
  bool ReadDefaults();

 private:
  bool ReadWords(bool defaults);
  bool Option(const std::string& option);
  bool NumberOption(const std::string& name, int base, long& value);
  bool AddressLike(const std::string& word) const;
  bool Link(const std::string& word, bool defaults);
  bool AddLink(const NodeAddress& address, const std::string& word);
  void LinkMask(const std::string& mask, bool withPointZero);
  bool LinkOption(FidoAreaLink& link, const std::string& option);
  void Unread(const std::string& option);
  bool Fail(const std::string& text) {
    state_.Error(text);
    return false;
  }

  FidoReadState& state_;
  FidoFileArea& area_;
  FidoWords words_;
  // A word read ahead that is still to be handled.
  std::optional<std::string> pending_;
  std::set<size_t> linked_;  // the links the area has
  int levelOptions_ = 0;

  std::optional<std::string> Next() {
    if (pending_) return std::exchange(pending_, std::nullopt);
    return words_.Next();
  }
};

void AreaLineReader::Unread(const std::string& option) {
  const std::string area = area_.tag.empty() ? "" : " " + area_.tag;
  area_.unread.push_back(FidoUnread{state_.place, state_.keyword + area + " -" + option});
}

bool AreaLineReader::NumberOption(const std::string& name, int base, long& value) {
  const std::optional<std::string> word = Next();
  const std::optional<long> number = word ? ParseFidoNumber(*word, base) : std::nullopt;
  if (!number) return Fail("-" + name + " takes a number");
  value = *number;
  return true;
}

// An option of an area; option is without its dash, in lower case.
bool AreaLineReader::Option(const std::string& option) {
  static constexpr const char* kNotModelled[] = {
      "k",      "kill",     "nokill",       "manual",    "nomanual",  "nolink",   "link",
      "mandatory", "nomandatory", "debug",  "nodebug",   "paused",    "noautoareapause",
      "autoareapause", "nopack", "pack",    "sendorig",  "nosendorig", "replace", "noreplace",
      "rename", "norename", "diz",          "nodiz"};
  static constexpr const char* kEchoOnly[] = {
      "b",       "$m",         "tooold",  "toonew",   "tinysb",  "notinysb", "killsb",
      "nokillsb", "keepunread", "nokeepunread", "killread", "nokillread", "dosfile",
      "nodosfile", "ccoff",     "noccoff", "ccon",     "keepsb",  "nokeepsb", "sbkeepall",
      "nosbkeepall", "scan"};
  long number = 0;
  if (option == "pass") {
    area_.passThrough = true;
  } else if (option == "p") {
    if (!NumberOption(option, 0, number)) return false;
    area_.purgeDays = number < 0 ? state_.fileAreaDefaults.purgeDays : static_cast<unsigned>(number);
  } else if (option == "a") {
    const std::optional<std::string> word = Next();
    const std::optional<NodeAddress> aka = word ? ParseFidoAddress(*word) : std::nullopt;
    if (!aka || !state_.node.IsOwnAddress(*aka))
      return Fail("-a names none of the node's addresses");
    area_.useAka = *aka;
  } else if (option == "lr" || option == "lw") {
    const std::optional<std::string> word = Next();
    const bool digits = word && !word->empty() &&
                        std::all_of(word->begin(), word->end(), [](char c) { return c >= '0' && c <= '9'; });
    const std::optional<long> level = digits ? ParseFidoNumber(*word, 0) : std::nullopt;
    if (!level) return Fail("-" + option + " takes a number");
    if (++levelOptions_ > kMaxLevelOptions) return Fail("more than 8 -lr and -lw options");
    (option == "lr" ? area_.levelRead : area_.levelWrite) = static_cast<unsigned>(*level);
    // Links given before the level are judged again, as the library does.
    for (FidoAreaLink& link : area_.links) SetAccess(state_.node, area_, link);
  } else if (option == "h" || option == "hide" || option == "nohide") {
    area_.hide = option != "nohide";
  } else if (option == "crc" || option == "nocrc") {
    area_.noCrc = option == "nocrc";
  } else if (option == "pause" || option == "nopause") {
    area_.noPause = option == "nopause";
  } else if (option == "dupecheck") {
    const std::optional<std::string> word = Next();
    if (word && EqualsNoCase(*word, "off"))
      area_.dupeCheck = FidoDupeCheck::kOff;
    else if (word && EqualsNoCase(*word, "move"))
      area_.dupeCheck = FidoDupeCheck::kMove;
    else if (word && EqualsNoCase(*word, "del"))
      area_.dupeCheck = FidoDupeCheck::kDelete;
    else
      return Fail("-dupeCheck takes off, move or del");
  } else if (option == "dupehistory") {
    if (!NumberOption(option, 0, number)) return false;
    area_.dupeHistoryDays = static_cast<unsigned>(number);
  } else if (option == "g") {
    const std::optional<std::string> word = Next();
    if (!word) return Fail("-g names no group");
    area_.group = *word;
  } else if (option == "d") {
    area_.description = ReadFidoDescription(words_);
    if (!area_.description) return Fail("-d gives no description");
  } else if (option == "r" || option == "w") {
    if (area_.subscribing != FidoSubscribing::kReadWrite)
      return Fail("-r and -w cannot both be given");
    area_.subscribing = option == "r" ? FidoSubscribing::kReadOnly : FidoSubscribing::kWriteOnly;
  } else if (option == "$" || option == "0") {
    // Accepted by the library, and nothing there.
  } else if (std::any_of(std::begin(kNotModelled), std::end(kNotModelled),
                         [&](const char* o) { return option == o; })) {
    Unread(option);
  } else if (std::any_of(std::begin(kEchoOnly), std::end(kEchoOnly),
                         [&](const char* o) { return option == o; }) ||
             option.starts_with("sbadd(") || option.starts_with("sbign(") ||
             option.starts_with("sbstrip(") || option.starts_with("sbkeep(")) {
    return Fail("-" + option + " is an option of echo areas");
  } else {
    return Fail("unknown area option -" + option);
  }
  return true;
}

bool AreaLineReader::LinkOption(FidoAreaLink& link, const std::string& option) {
  if (option == "r")
    link.importOn = false;
  else if (option == "w")
    link.exportOn = false;
  else if (option == "mn")
    link.mandatory = state_.place;
  else if (option == "def")
    link.defaultUplink = state_.place;
  else
    return false;
  return true;
}

// A link value starts with a digit or '*' and has a zone, a net and a node.
bool AreaLineReader::AddressLike(const std::string& word) const {
  return !word.empty() && ((word[0] >= '0' && word[0] <= '9') || word[0] == '*') &&
         (FidoPatternMatch(word, "*:*/*", false) || FidoPatternMatch(word, "*:*/*.*", false));
}

bool AreaLineReader::AddLink(const NodeAddress& address, const std::string& word) {
  // A system may be linked once per address of ours: the link that uses the
  // area's address as its own comes first.
  const std::optional<size_t> link = state_.linkIndex.Find(address, area_.useAka);
  if (!link) return Fail("links " + word + ", which no Link line describes");
  if (linked_.count(*link)) {
    state_.notes.Warning(state_.place, state_.keyword + " links " + word +
                                           " twice; the second is left out, as the library does");
    return true;
  }
  if (!state_.Room(state_.areaLinks, kMaxFidoAreaLinks, "links of file areas")) return false;
  ++state_.areaLinks;
  FidoAreaLink added;
  added.link = *link;
  SetAccess(state_.node, area_, added);
  area_.links.push_back(added);
  linked_.insert(*link);
  return true;
}

// "2:5020/*" links every link matching it; with points written ".0" too in
// an area line, not in the defaults.
void AreaLineReader::LinkMask(const std::string& mask, bool withPointZero) {
  state_.maskWork += state_.node.links.size();
  if (!state_.Room(state_.maskWork, kMaxFidoMaskWork, "links tried against link masks")) return;
  for (const FidoLink& link : state_.node.links) {
    if (state_.stopped) return;
    if (!link.aka) continue;
    const std::string text = FidoAddressText(*link.aka);
    const bool matches = FidoPatternMatch(text, mask, false) ||
                         (withPointZero && link.aka->point == 0 &&
                          FidoPatternMatch(text + ".0", mask, false));
    if (matches && AddLink(*link.aka, text)) area_.links.back().mandatory = state_.place;
  }
}

// A link value and the link options after it. The first word that is no
// link option is handed back for the area.
bool AreaLineReader::Link(const std::string& word, bool defaults) {
  if (word.find('*') != std::string::npos) {
    const size_t before = area_.links.size();
    LinkMask(word, !defaults);
    if (defaults) return true;
    while (const std::optional<std::string> option = Next()) {
      if (option->front() != '-') {
        pending_ = option;
        break;
      }
      // A mask that matched nothing takes the dashes after it, as in the library.
      bool taken = true;
      for (size_t i = before; i < area_.links.size() && taken; ++i)
        taken = LinkOption(area_.links[i], FoldedCase(option->substr(1)));
      if (!taken) {
        pending_ = option;
        break;
      }
    }
    return true;
  }
  const std::optional<NodeAddress> address = ParseFidoAddress(word);
  if (!address) return Fail("links " + word + ", which is no address Quarvelt can hold");
  if (!AddLink(*address, word)) return false;
  while (const std::optional<std::string> option = Next()) {
    // After a link given twice the options go to the last link, as in the library.
    if (option->front() != '-' || area_.links.empty() ||
        !LinkOption(area_.links.back(), FoldedCase(option->substr(1)))) {
      pending_ = option;
      break;
    }
  }
  return true;
}

bool AreaLineReader::ReadWords(bool defaults) {
  while (const std::optional<std::string> word = Next()) {
    if (state_.stopped) return false;
    if (defaults && EqualsNoCase(*word, "passthrough")) {
      area_.passThrough = true;
    } else if (word->front() == '-') {
      if (!Option(FoldedCase(word->substr(1)))) return false;
    } else if (AddressLike(*word)) {
      if (!Link(*word, defaults)) return false;
    } else {
      return Fail("does not know what " + *word + " is");
    }
  }
  return true;
}

bool AreaLineReader::ReadFileArea(const std::vector<FidoAreaLink>& defaultLinks) {
  const std::optional<std::string> tag = Next();
  if (!tag) return Fail("names no area");
  area_.tag = tag->size() > 1 && tag->front() == '"' && tag->back() == '"'
                  ? tag->substr(1, tag->size() - 2)
                  : *tag;
  area_.place = state_.place;
  // The defaults' links are linked afresh, with the rights they have here.
  for (const FidoAreaLink& link : defaultLinks) {
    const NodeAddress& address = *state_.node.links[link.link].aka;
    if (!AddLink(address, FidoAddressText(address))) return false;
  }
  const std::optional<std::string> path = Next();
  if (!path) {
    if (area_.passThrough) return true;
    return Fail("names no directory");
  }
  if (EqualsNoCase(*path, "passthrough")) {
    area_.passThrough = true;
  } else if (path->find('/') != std::string::npos) {
    area_.path = FidoDirectory(*path);
  } else if (area_.passThrough) {
    pending_ = path;  // the defaults made it pass-through: this is an option
  } else {
    return Fail("names no directory");
  }
  return ReadWords(false);
}

bool AreaLineReader::ReadDefaults() { return ReadWords(true); }

// What an area starts from when no defaults are given.
FidoFileArea PlainArea(const FidoNode& node) {
  FidoFileArea area;
  if (!node.addresses.empty()) area.useAka = node.addresses.front().address;
  return area;
}

void ReadFileArea(FidoReadState& state, std::string_view rest) {
  if (state.node.addresses.empty()) {
    state.Error("comes before the node's Address");
    return;
  }
  if (!state.Room(state.node.fileAreas.size(), kMaxFidoFileAreas, "file areas")) return;
  FidoFileArea area = state.fileAreaDefaults;
  area.unread.clear();  // reported with the defaults' own line
  area.description.reset();
  if (!area.useAka) area.useAka = state.node.addresses.front().address;
  const std::vector<FidoAreaLink> defaultLinks = std::move(area.links);
  area.links.clear();
  AreaLineReader reader(state, area, rest);
  if (reader.ReadFileArea(defaultLinks)) state.node.fileAreas.push_back(std::move(area));
}

void ReadFileAreaDefaults(FidoReadState& state, std::string_view rest) {
  state.fileAreaDefaults = PlainArea(state.node);
  if (rest.empty() || (rest.size() >= 3 && EqualsNoCase(rest.substr(0, 3), "off"))) return;
  AreaLineReader reader(state, state.fileAreaDefaults, rest);
  if (!reader.ReadDefaults()) return;
  for (const FidoUnread& option : state.fileAreaDefaults.unread) state.node.unread.push_back(option);
}

}  // namespace

bool ReadAreaKeyword(FidoReadState& state, const std::string& keyword, std::string_view rest) {
  if (keyword == "filearea")
    ReadFileArea(state, rest);
  else if (keyword == "fileareadefaults")
    ReadFileAreaDefaults(state, rest);
  else
    return false;
  return true;
}


}  // namespace qv
