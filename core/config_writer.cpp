#include "core/config_writer.h"

#include <algorithm>
#include <set>
#include <tuple>

#include "core/config_reader.h"
#include "core/text.h"
#include "platform/file_ops.h"
#include "platform/wildcard.h"

namespace qv {

namespace {

// Blanks inside a value are written as underscores. Tabs, line feeds, 0x1A
// and NUL bytes would split or cut the value when the file is read again, so
// they are written the same way and read back as blanks.
std::string Underscored(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c == ' ' || c == '\t' || c == '\n' || c == '\x1a' || c == '\0') c = '_';
  return out;
}

// An empty description would leave the Area line one value short, and the
// next run would refuse the whole file; one underscore reads back as a blank.
std::string DescriptionValue(std::string_view text) {
  return text.empty() ? std::string("_") : Underscored(text);
}

auto AddressKey(const NodeAddress& a) {
  return std::make_tuple(static_cast<uint16_t>(a.zone), static_cast<uint16_t>(a.net),
                         static_cast<uint16_t>(a.node), static_cast<uint16_t>(a.point));
}

bool UserBefore(const std::unique_ptr<User>& a, const std::unique_ptr<User>& b) {
  const auto ka = std::make_tuple(AddressKey(a->via), AddressKey(a->address));
  const auto kb = std::make_tuple(AddressKey(b->via), AddressKey(b->address));
  return ka < kb;
}

bool AreaBefore(const std::unique_ptr<Area>& a, const std::unique_ptr<Area>& b) {
  if (a->group != b->group) return a->group < b->group;
  return CompareNoCase(a->tag, b->tag) < 0;
}

bool NoTicKind(uint16_t flags) {
  return !(flags & (kLinkWithTic | kLinkNetmailAttach | kLinkShortTic));
}

// The text of the file as it is made, with the comment lines of the file
// read put back above the lines they stood above.
class ConfigText {
 public:
  explicit ConfigText(const ConfigComments& comments) : comments_(comments) {}

  // A line of global settings (without its line end) below the comments
  // kept for key.
  void Setting(const std::string& key, std::string_view line) {
    const auto* lines = comments_.Find(key);
    // Once only, should the key come twice: a rewrite must not multiply them.
    if (lines && written_.insert(key).second) Comments(*lines);
    written_.insert(key);
    Line(line);
  }
  // A line of a record, below the record's comments.
  void Record(const std::vector<std::string>& comments, std::string_view line) {
    Comments(comments);
    Line(line);
  }
  void Line(std::string_view line) {
    body_ += line;
    body_ += "\r\n";
  }
  // Comments whose line the file no longer has go on top, so none is lost;
  // those after the last line stay at the end.
  std::string Finish() const {
    std::string text;
    for (const ConfigComments::Block& block : comments_.settings)
      if (!written_.count(block.key)) AddComments(text, block.lines);
    text += body_;
    AddComments(text, comments_.trailing);
    return text;
  }

 private:
  void Comments(const std::vector<std::string>& lines) { AddComments(body_, lines); }
  static void AddComments(std::string& text, const std::vector<std::string>& lines) {
    for (const std::string& line : lines) text += line + "\r\n";
  }

  const ConfigComments& comments_;
  std::set<std::string> written_;
  std::string body_;
};

// "Keyword        value" lines: the keyword padded to 15 columns, and a
// blank after a longer one.
void AddSetting(ConfigText& out, const char* keyword, std::string_view value,
                std::optional<size_t> index = std::nullopt) {
  out.Setting(SettingKey(keyword, index), Format("%-14s ", keyword) + std::string(value));
}

void AddSwitch(ConfigText& out, const char* keyword) { out.Setting(SettingKey(keyword), keyword); }

void AddSettingIfSet(ConfigText& out, const char* keyword, std::string_view value) {
  if (!value.empty()) AddSetting(out, keyword, value);
}

void AddNumberIfSet(ConfigText& out, const char* keyword, int value) {
  if (value != 0) AddSetting(out, keyword, std::to_string(value));
}

std::string ArchiveSizeText(uint32_t size) {
  if (size == kArchiveSizeInfinite) return "Infinite";
  if (size % 1048576 == 0) return Format("%luMB", static_cast<unsigned long>(size / 1048576));
  if (size % 1024 == 0) return Format("%lukB", static_cast<unsigned long>(size / 1024));
  return std::to_string(size);
}

void AddSwitchesAndLists(ConfigText& out, const Config& config) {
  if (config.logFilesToSysop) AddSwitch(out, "LogFilesToSysop");
  if (config.stripSeenBys) AddSwitch(out, "StripSeenBys");
  if (std::find(config.killOnError.begin() + 1, config.killOnError.end(), true) !=
      config.killOnError.end()) {
    std::string line = "KillOnError   ";
    for (int i = 1; i < kTicResultCount; ++i)
      if (config.killOnError[static_cast<size_t>(i)])
        line += std::string(" ") + kKillOnErrorWords[i];
    out.Setting(SettingKey("KillOnError"), line);
  }
  if (config.raidAliases.size() > 1) {
    std::string line = "RaidAlias     ";
    for (size_t i = 1; i < config.raidAliases.size(); ++i) line += " " + config.raidAliases[i];
    out.Setting(SettingKey("RaidAlias"), line);
  }
}

void AddPaths(ConfigText& out, const Config& config) {
  AddSettingIfSet(out, "DupeDir", config.dupeDir);
  AddNumberIfSet(out, "DupeSize", config.dupeSize);
  if (config.maxDataWait != kDefaultMaxDataWait)
    AddSetting(out, "MaxDataWait", std::to_string(config.maxDataWait));
  if (config.maxNewAreas != kDefaultMaxNewAreas)
    AddSetting(out, "MaxNewAreas", std::to_string(config.maxNewAreas));
  AddSetting(out, "Inbound", config.inbound);
  AddSettingIfSet(out, "PacketDir", config.packetDir);
  if (!config.mailerBase.empty())
    AddSetting(out, "MailerBase", config.mailerBase + config.outboundName);
  for (size_t i = 0; i < config.zoneOutbounds.size(); ++i) {
    const ZoneOutbound& zone = config.zoneOutbounds[i];
    AddSetting(out, "MailerBase", Format("%s %d", zone.directory.c_str(), zone.zone), i);
  }
  AddSettingIfSet(out, "MailerGroup", config.mailerGroup);
  AddSettingIfSet(out, "FileBoxes", config.fileBoxes);
  AddSettingIfSet(out, "LogFile", config.logFile);
  AddSettingIfSet(out, "HelpFile", config.helpFile);
  AddSettingIfSet(out, "HoldDir", config.holdDir);
  if (config.maxArchiveSize != 0)
    AddSetting(out, "MaxArchiveSize", ArchiveSizeText(config.maxArchiveSize));
  AddSettingIfSet(out, "NewAreas", config.newAreas);
  AddSettingIfSet(out, "NetMail", config.netmail);
  AddSettingIfSet(out, "PassThru", config.passThru);
  AddSettingIfSet(out, "AreaFile", config.areaFile);
  AddSettingIfSet(out, "AreaTemplate", config.areaTemplate);
  AddSettingIfSet(out, "FileListDir", config.fileListDir);
  AddSettingIfSet(out, "FileListUrl", config.fileListUrl);
  AddSettingIfSet(out, "FileListCharset", config.fileListCharset);
  if (config.fileListPerArea) AddSwitch(out, "FileListPerArea");
}

void AddAnnouncementSettings(ConfigText& out, const Config& config) {
  AddSettingIfSet(out, "AnnHeader", config.annHeader);
  AddSettingIfSet(out, "AnnText", config.annText);
  AddSettingIfSet(out, "AnnFooter", config.annFooter);
  AddSetting(out, "AnnCount", std::to_string(config.annCount));
  AddSettingIfSet(out, "AnnSubj", Underscored(config.annSubj));
  AddSettingIfSet(out, "AnnPart", Underscored(config.annPart));
  AddSettingIfSet(out, "FileCount", Underscored(config.fileCount));
  for (size_t i = 0; i < config.origins.size(); ++i)
    AddSetting(out, "Origin", Underscored(config.origins[i]), i);
  // Kept so that a rewrite never loses a setting the robot and the
  // register command use.
  for (size_t i = 0; i < config.nodelists.size(); ++i)
    AddSetting(out, "Nodelist", config.nodelists[i], i);
  if (config.pointNet != -1) AddSetting(out, "PointNet", std::to_string(config.pointNet));
}

void AddGlobalSettings(ConfigText& out, const Config& config) {
  AddSettingIfSet(out, "Sysop", Underscored(config.sysop));
  AddSetting(out, "Address", FormatAddress(config.address));
  AddSwitchesAndLists(out, config);
  AddNumberIfSet(out, "AfterError", config.afterError);
  AddNumberIfSet(out, "AfterAnnounce", config.afterAnnounce);
  AddNumberIfSet(out, "AfterRequest", config.afterRequest);
  AddPaths(out, config);
  AddAnnouncementSettings(out, config);
  if (!config.touchFiles) AddSwitch(out, "NoTouch");
  if (config.newLinkFlags != kNoDefaultFlags) {
    const std::string letters = DefaultFlagLetters(config.newLinkFlags);
    if (letters.empty())
      AddSwitch(out, "NewLinkLetters");
    else
      AddSetting(out, "NewLinkLetters", letters);
  }
  out.Line("");
}

void AddUserLine(ConfigText& out, const Config& config, const User& user) {
  std::string line =
      "User " + Underscored(user.name) + " " + user.password + " " + FormatAddress(user.address);
  if (user.options & kUserInactive) line += " -I";
  if (user.options & kUserCrash) line += " -C";
  if (user.options & kUserHold) line += " -H";
  if (user.options & kUserDirect) line += " -D";
  if (user.fileBox) line += " -B" + user.ownFileBox;
  if (!(user.via == user.address)) line += " -V" + FormatAddress(user.via);
  if (user.defaultLinkFlags != kNoDefaultFlags)
    line += " -F" + DefaultFlagLetters(user.defaultLinkFlags);
  for (const Group& group : config.groups)
    if (group.number < 32 && (user.groups & (uint32_t{1} << group.number)))
      line += " " + group.name;
  out.Record(user.comments, line);
}

bool GroupBefore(const Group& a, const Group& b) { return a.number < b.number; }

// The group numbers of the groups in the order the written file names them:
// the group every file has first, then the groups of the user lines (users
// in their order, each one's groups by number), then the groups that only
// areas have, then those the file leaves out.
std::vector<uint16_t> GroupsInFileOrder(const Config& config) {
  std::vector<uint16_t> order;
  auto add = [&](uint16_t number) {
    if (std::find(order.begin(), order.end(), number) == order.end()) order.push_back(number);
  };
  if (const Group* first = config.FindGroup(kDefaultGroupName)) add(first->number);
  for (const auto& user : config.users)
    for (const Group& group : config.groups)
      if (group.number < 32 && (user->groups & (uint32_t{1} << group.number))) add(group.number);
  for (const Group& group : config.groups)
    for (const auto& area : config.areas)
      if (area->group == group.number) add(group.number);
  for (const Group& group : config.groups) add(group.number);
  return order;
}

// Reading a file numbers its groups in the order it names them. Numbering
// them so before writing makes the file read back with the same numbers, so
// that a second rewrite sorts the areas the same way and changes nothing.
// Users' rights and areas follow their groups; an area of a group without a
// name is written under the default group, and so joins it.
void NumberGroupsInFileOrder(Config& config) {
  std::stable_sort(config.groups.begin(), config.groups.end(), GroupBefore);
  const std::vector<uint16_t> order = GroupsInFileOrder(config);
  const bool hasDefault = config.FindGroup(kDefaultGroupName) != nullptr;
  auto renumbered = [&](uint16_t old) -> uint16_t {
    const auto at = std::find(order.begin(), order.end(), old);
    if (at == order.end()) return kDefaultGroupNumber;
    return static_cast<uint16_t>(kDefaultGroupNumber + (at - order.begin()) + (hasDefault ? 0 : 1));
  };
  for (auto& user : config.users) {
    uint32_t rights = 0;
    for (const Group& group : config.groups)
      if (group.number < 32 && (user->groups & (uint32_t{1} << group.number))) {
        const uint16_t number = renumbered(group.number);
        if (number < 32) rights |= uint32_t{1} << number;
      }
    user->groups = rights;
  }
  for (auto& area : config.areas) area->group = renumbered(area->group);
  for (Group& group : config.groups) group.number = renumbered(group.number);
  std::stable_sort(config.groups.begin(), config.groups.end(), GroupBefore);
}

void AddAreas(ConfigText& out, const Config& config) {
  const Area* previous = nullptr;
  for (const auto& area : config.areas) {
    if (!previous || previous->group != area->group) {
      const Group* group = config.FindGroupByNumber(area->group);
      const std::string name = group ? group->name : std::string(kDefaultGroupName);
      out.Setting(GroupKey(name), "Group " + name);
    }
    out.Record(area->comments, AreaLine(config, *area));
    previous = area.get();
  }
}

}  // namespace

std::string AreaLine(const Config& config, const Area& area) {
  std::string line = "Area       " + area.tag + " " + (area.path ? *area.path : std::string("-P")) +
                     " " + DescriptionValue(area.description);
  if (area.barricade) line += " -B" + *area.barricade;
  if (!(area.aka == config.address)) line += " -P" + FormatAddress(area.aka);
  if (area.maxAge != 0) line += " -D" + std::to_string(area.maxAge);
  if (area.dupeFile) line += " -$" + *area.dupeFile;
  if (area.options & kAreaHidden) line += " -I";
  if (area.options & kAreaCheckCrc) line += " -C";
  if (area.options & kAreaAnnounce)
    for (const std::string& tag : area.announceAreas) line += " -A" + tag;
  if (area.defaultLinkFlags != kNoDefaultFlags)
    line += " -F" + DefaultFlagLetters(area.defaultLinkFlags);
  line += " ";
  for (const Link& link : area.links)
    line += LinkLetters(link.flags) + FormatAddress(link.user->address) + " ";
  return line;
}

std::string DefaultFlagLetters(uint16_t flags) {
  std::string letters;
  if (!(flags & kLinkSends)) letters += '>';
  if (!(flags & kLinkReceives)) letters += '<';
  if (flags & kLinkNetmailAttach) letters += 'D';
  if (flags & kLinkShortTic) letters += 'S';
  if (NoTicKind(flags)) letters += 'N';
  if (flags & kLinkPacked) letters += 'P';
  return letters;
}

std::string LinkLetters(uint16_t flags) {
  std::string letters;
  if (!(flags & kLinkReceives)) letters += '<';
  if (!(flags & kLinkSends)) letters += '>';
  if (flags & kLinkPacked) letters += 'P';
  if (NoTicKind(flags))
    letters += 'N';
  else if (flags & kLinkShortTic)
    letters += 'S';
  else if (flags & kLinkNetmailAttach)
    letters += 'D';
  return letters;
}

void SortConfig(Config& config) {
  std::stable_sort(config.users.begin(), config.users.end(), UserBefore);
  NumberGroupsInFileOrder(config);
  std::stable_sort(config.areas.begin(), config.areas.end(), AreaBefore);
}

std::string FormatConfig(const Config& config) {
  ConfigText out(config.comments);
  AddGlobalSettings(out, config);
  for (const auto& user : config.users) AddUserLine(out, config, *user);
  out.Line("");
  AddAreas(out, config);
  return out.Finish();
}

std::optional<std::string> OverlongConfigLine(std::string_view text) {
  while (!text.empty()) {
    const size_t end = text.find("\r\n");
    const std::string_view line = text.substr(0, end);
    if (line.size() > kMaxConfigLine) return std::string(line);
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 2);
  }
  return std::nullopt;
}

ConfigWriteResult WriteConfig(Env& env, const std::string& path, Config& config) {
  SortConfig(config);
  const std::string text = FormatConfig(config);
  // An area that gained many links can outgrow the line the reader takes.
  if (OverlongConfigLine(text)) return ConfigWriteResult::kLineTooLong;
  return ReplaceFileAtomically(env, path, text) ? ConfigWriteResult::kWritten
                                                : ConfigWriteResult::kWriteFailed;
}

}  // namespace qv
