/*
 * Turns a tparser dump and a FidoNode into the same plain list of facts, so that a test can
 * compare the two as strings. For a dump, the text is split into lines, sections are cut out by
 * their "===" headings and blocks by their "-------" lines, and the values are picked by the words
 * in front of them. For a node, the fields are written out directly. Both sides have to use the
 * same words in the same order: addresses, sysop, paths, links, netmail areas, file areas. A fact
 * added or reworded on one side must be changed on the other too.
 */
#include "import/tparser_dump.h"

#include <algorithm>
#include <map>
#include <optional>
#include <sstream>
#include <vector>

#include "core/node_address.h"

namespace qv::test {

namespace {

// The directories tparser prints, by the name it gives them.
const char* const kPathKeys[] = {"Inbound",     "ProtInbound",     "Outbound",
                                 "TicOutbound", "passFileAreaDir", "DupeHistoryDir",
                                 "LogFileDir",  "fileBoxesDir"};

// Takes off blanks and tabs only. Text with nothing else in it gives an empty string, and the
// early return keeps substr from being called with npos as its start.
std::string Trim(std::string text) {
  const size_t start = text.find_first_not_of(" \t");
  const size_t end = text.find_last_not_of(" \t");
  return start == std::string::npos ? std::string() : text.substr(start, end - start + 1);
}

// With 0 as the last position allowed, rfind tries the start of the text and does not search
// further.
bool Starts(const std::string& text, const std::string& start) { return text.rfind(start, 0) == 0; }

// "2:5020/1000.0" and " 2:5020/1 " alike, as Quarvelt writes addresses.
std::string Address(const std::string& text) {
  const std::string trimmed = Trim(text);
  const auto parsed = ParseAddress(trimmed.substr(0, trimmed.find('@')));
  // An address that cannot be parsed is written with "bad:" instead of being dropped, so it shows
  // up in the comparison.
  return parsed ? FormatAddress(*parsed) : "bad:" + trimmed;
}

std::string FlavourName(FidoFlavour flavour) {
  switch (flavour) {
    case FidoFlavour::kHold: return "hold";
    case FidoFlavour::kNormal: return "normal";
    case FidoFlavour::kDirect: return "direct";
    case FidoFlavour::kCrash: return "crash";
    case FidoFlavour::kImmediate: return "immediate";
    case FidoFlavour::kUndefined: break;
  }
  // Reached for kUndefined and for any value the switch does not list.
  return "unknown!";
}

// Seen from the link: it receives what the node exports and sends what the node imports. The
// wording has to equal tparser's, because AreaFacts copies that from the dump as it stands.
std::string Rights(bool receive, bool send) {
  if (receive && send) return "receive/send";
  if (receive) return "receive only";
  if (send) return "send only";
  return "no access";
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The lines of one section: from its "=== NAME ===" to the next section.
std::vector<std::string> Section(const std::vector<std::string>& lines, const std::string& name) {
  std::vector<std::string> section;
  bool in = false;
  for (const std::string& line : lines) {
    // Any line starting with "===" ends the section being read, but only a heading equal to the
    // whole expected text begins one. If a name occurs twice, the first section is used.
    if (Starts(line, "===")) {
      if (in) break;
      in = line == "=== " + name + " ===";
      continue;
    }
    if (in) section.push_back(line);
  }
  return section;
}

// Blocks of a section, each ending in "-------".
std::vector<std::vector<std::string>> Blocks(const std::vector<std::string>& section) {
  // Starts with one open block, so there is something to add lines to before the first "-------",
  // and pop_back always has a block to remove. An empty section therefore gives no blocks.
  std::vector<std::vector<std::string>> blocks(1);
  for (const std::string& line : section) {
    if (line == "-------") {
      blocks.emplace_back();
      continue;
    }
    blocks.back().push_back(line);
  }
  blocks.pop_back();  // what follows the last block
  return blocks;
}

// Returns the rest of the first line that begins with key, blanks included. Since the key must be
// at the start of the line, "Outbound:" does not find "TicOutbound:". A missing line gives
// nullopt, which differs from a line with an empty value.
std::optional<std::string> ValueAfter(const std::vector<std::string>& block, const std::string& key) {
  for (const std::string& line : block)
    if (Starts(line, key)) return line.substr(key.size());
  return std::nullopt;
}

void MainFacts(const std::vector<std::string>& lines, std::ostringstream& out) {
  const std::vector<std::string> main = Section(lines, "MAIN CONFIG");
  for (const std::string& line : main)
    if (Starts(line, "Addr: ")) out << "address " << Address(line.substr(6)) << "\n";
  out << "sysop " << Trim(ValueAfter(main, "Sysop:").value_or("")) << "\n";
  // The order comes from kPathKeys, not from the dump, and FactsOfFidoNode goes through the same
  // list. A directory that was not printed gives no fact.
  for (const char* key : kPathKeys)
    if (const auto value = ValueAfter(main, std::string(key) + ":"))
      out << "path " << key << " " << Trim(*value) << "\n";
}

void LinkFacts(const std::vector<std::string>& lines, std::ostringstream& out) {
  for (const auto& block : Blocks(Section(lines, "LINK CONFIG"))) {
    const auto name = ValueAfter(block, "Name: ");
    // Blocks with this name stand for the node's own addresses and are not links of the setup.
    if (!name || Starts(*name, "Our virtual link for aka")) continue;
    // Lines ahead of "Link: " are dropped, so that the address is read from the right line even
    // when other text comes first in the block.
    std::vector<std::string> lead = block;
    while (!lead.empty() && !Starts(lead.front(), "Link: ")) lead.erase(lead.begin());
    if (lead.empty()) continue;
    const std::string head = lead.front().substr(6);
    out << "link " << Address(head.substr(0, head.find('('))) << " name " << *name << "\n";
    // "(ourAka" is 7 characters long, so the address starts at ours + 7 and runs up to the closing
    // bracket. From "2:5020/1 (ourAka 2:5020/1000)" this takes " 2:5020/1000", which Address then
    // trims.
    const size_t ours = head.find("(ourAka");
    if (ours != std::string::npos)
      out << "  ourAka " << Address(head.substr(ours + 7, head.find(')') - ours - 7)) << "\n";
    // Only leading blanks are taken off, and the square brackets make a blank at the end visible.
    // For a value of nothing but blanks find_first_not_of gives npos, which min cuts down to the
    // size, leaving an empty password.
    if (const auto tic = ValueAfter(block, "ticPwd:"))
      out << "  ticPwd [" << tic->substr(std::min(tic->find_first_not_of(' '), tic->size()))
          << "]\n";
    out << "  fileEchoFlavour " << Trim(ValueAfter(block, "fileEchoFlavour").value_or("")) << "\n";
    if (const auto box = ValueAfter(block, "fileBox "))
      out << "  fileBox " << Trim(*box) << "\n";
  }
}

void NetmailFacts(const std::vector<std::string>& lines, std::ostringstream& out) {
  for (const auto& block : Blocks(Section(lines, "NetMailAreas"))) {
    if (block.empty()) continue;
    const auto where = ValueAfter(block, "-> ");
    if (!where) continue;
    // The path ends at the first tab; what follows describes the kind of area, and SDM there means
    // a directory of messages.
    const std::string path = where->substr(0, where->find('\t'));
    const bool msg = where->find("\tSDM") != std::string::npos;
    out << "netmail " << Trim(block.front()) << " " << path << (msg ? " msg" : " base") << "\n";
  }
}

void AreaFacts(const std::vector<std::string>& lines, std::ostringstream& out) {
  for (const auto& block : Blocks(Section(lines, "FileAreas"))) {
    if (block.empty()) continue;
    out << "area " << Trim(block.front()) << "\n";
    out << "  description [" << ValueAfter(block, "Description: ").value_or("") << "]\n";
    for (const std::string& line : block) {
      // One line holds both the place of the area and its address. If it begins with "Path: " the
      // directory runs up to the tab, otherwise the area is pass-through.
      const size_t aka = line.find("Use AKA:");
      if (aka == std::string::npos) continue;
      if (Starts(line, "Path: "))
        out << "  path " << line.substr(6, line.find('\t') - 6) << "\n";
      else
        out << "  passthrough\n";
      out << "  aka " << Address(line.substr(aka + 8)) << "\n";
    }
    // Keeps the number in front of the first blank, so "30 days" gives 30. Without such a line the
    // fact is 0.
    const auto purge = ValueAfter(block, "Purge (-p): ");
    out << "  purge " << (purge ? purge->substr(0, purge->find(' ')) : "0") << "\n";
    const std::string options = ValueAfter(block, "Options: ").value_or("");
    // hide counts only as the first option, and crc only with a blank on both sides.
    out << "  hide " << (Starts(options, "hide ") ? "on" : "off") << "\n";
    out << "  crc " << (options.find(" crc ") != std::string::npos ? "on" : "off") << "\n";
    if (const auto group = ValueAfter(block, "Group (-g): ")) out << "  group " << *group << "\n";
    for (const std::string& line : block) {
      if (line.empty() || line[0] != '\t') continue;
      // In a line such as "\t2:5020/1 level 0, receive/send, mandatory" the address is before "
      // level " and the rights are between the first comma and ", mandatory". Without that last
      // word find gives npos, the length becomes very large, and substr stops at the end of the
      // line.
      const size_t level = line.find(" level ");
      const size_t comma = line.find(',', level);
      const size_t mandatory = line.find(", mandatory", comma + 1);
      out << "  link " << Address(line.substr(1, level - 1)) << " "
          << Trim(line.substr(comma + 1, mandatory - comma - 1)) << "\n";
    }
  }
}

}  // namespace

std::string FactsOfTparserDump(const std::string& dump) {
  const std::vector<std::string> lines = Lines(dump);
  std::ostringstream out;
  MainFacts(lines, out);
  LinkFacts(lines, out);
  NetmailFacts(lines, out);
  AreaFacts(lines, out);
  return out.str();
}

std::string FactsOfFidoNode(const FidoNode& node) {
  std::ostringstream out;
  for (const FidoAddress& address : node.addresses)
    out << "address " << FormatAddress(address.address) << "\n";
  // A node without a sysop is written with the name SysOp.
  out << "sysop " << (node.sysop ? node.sysop->value : "SysOp") << "\n";
  // Points to the settings by the names tparser uses. The map's own order plays no part, as the
  // loop follows kPathKeys. A key added there needs an entry here, or at() throws.
  const std::map<std::string, const std::optional<FidoSetting>*> paths = {
      {"Inbound", &node.inbound},         {"ProtInbound", &node.protInbound},
      {"Outbound", &node.outbound},       {"TicOutbound", &node.ticOutbound},
      {"passFileAreaDir", &node.passFileAreaDir}, {"DupeHistoryDir", &node.dupeHistoryDir},
      {"LogFileDir", &node.logFileDir},   {"fileBoxesDir", &node.fileBoxesDir}};
  for (const char* key : kPathKeys)
    if (const auto& setting = *paths.at(key)) out << "path " << key << " " << setting->value << "\n";
  for (const FidoLink& link : node.links) {
    out << "link " << FormatAddress(link.aka.value_or(NodeAddress{})) << " name " << link.name
        << "\n";
    if (link.ourAka) out << "  ourAka " << FormatAddress(*link.ourAka) << "\n";
    if (link.ticPassword) out << "  ticPwd [" << link.ticPassword->value << "]\n";
    out << "  fileEchoFlavour " << FlavourName(link.fileEchoFlavour) << "\n";
    if (link.fileBox) out << "  fileBox " << link.fileBox->value << "\n";
  }
  for (const FidoNetmailArea& area : node.netmailAreas)
    out << "netmail " << area.name << " " << area.path << (area.msgDirectory ? " msg" : " base")
        << "\n";
  for (const FidoFileArea& area : node.fileAreas) {
    out << "area " << area.tag << "\n";
    out << "  description [" << area.description.value_or("") << "]\n";
    // passThrough is asked first because an area can have a path as well, as with -pass after a
    // directory.
    if (area.passThrough)
      out << "  passthrough\n";
    else
      out << "  path " << area.path.value_or("") << "\n";
    out << "  aka " << FormatAddress(area.useAka.value_or(NodeAddress{})) << "\n";
    out << "  purge " << area.purgeDays << "\n";
    out << "  hide " << (area.hide ? "on" : "off") << "\n";
    // The field is negative and the fact positive, so the two words are swapped compared with
    // hide.
    out << "  crc " << (area.noCrc ? "off" : "on") << "\n";
    if (area.group) out << "  group " << *area.group << "\n";
    // link.link is an index into node.links, so the address is right only as long as that list
    // keeps its order.
    for (const FidoAreaLink& link : area.links)
      out << "  link " << FormatAddress(node.links[link.link].aka.value_or(NodeAddress{})) << " "
          << Rights(link.exportOn, link.importOn) << "\n";
  }
  return out.str();
}

}  // namespace qv::test
