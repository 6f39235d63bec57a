#include "core/config_reader.h"

#include <algorithm>
#include <limits>
#include <type_traits>

#include "core/buf_file.h"
#include "core/config_lines.h"
#include "core/config_values.h"
#include "core/text.h"
#include "platform/file_ops.h"
#include "platform/wildcard.h"

namespace qv {

namespace {

using KeywordFunction = bool (*)(ConfigReadState& state, ConfigValues values);

struct Keyword {
  const char* name;
  KeywordFunction apply;
};

// A text value; too long a value would change meaning if it were cut (a
// path, a password), so it is refused.
std::optional<std::string> TextValue(ConfigValues values, size_t limit = kMaxTextLength) {
  if (values.size() != 1 || values[0].size() > limit) return std::nullopt;
  return values[0];
}

template <auto field>
bool SetText(ConfigReadState& state, ConfigValues values) {
  const auto text = TextValue(values);
  if (text) state.config.*field = *text;
  return text.has_value();
}

template <auto field>
bool SetBlankText(ConfigReadState& state, ConfigValues values) {
  const auto text = TextValue(values);
  if (text) state.config.*field = SwapChar(*text, '_', ' ');
  return text.has_value();
}

template <auto field>
bool SetDir(ConfigReadState& state, ConfigValues values) {
  if (values.size() != 1) return false;
  std::string dir = WithTrailingSlash(values[0]);
  if (dir.size() > kMaxTextLength) return false;
  state.config.*field = std::move(dir);
  return true;
}

template <auto field>
bool SetNumber(ConfigReadState& state, ConfigValues values) {
  if (values.size() != 1) return false;
  using Field = std::remove_reference_t<decltype(state.config.*field)>;
  const std::optional<int32_t> parsed = ParseWholeConfigNumber(values[0]);
  if (!parsed) return false;
  const int32_t number = *parsed;
  if constexpr (std::is_unsigned_v<Field>) {
    // A count (list entries, files per announcement) that wrapped round would
    // be a small one: DupeSize 70000 would cut the duplicate lists to 4464.
    constexpr int32_t kMax = std::numeric_limits<Field>::max();
    state.config.*field = static_cast<Field>(std::clamp(number, int32_t{0}, kMax));
  } else {
    state.config.*field = static_cast<Field>(number);
  }
  return true;
}

template <auto field, bool on>
bool SetSwitch(ConfigReadState& state, ConfigValues values) {
  if (!values.empty()) return false;
  state.config.*field = on;
  return true;
}

template <auto field, bool blanks, size_t limit>
bool AppendText(ConfigReadState& state, ConfigValues values) {
  const auto text = TextValue(values);
  auto& list = state.config.*field;
  if (!text || list.size() == limit) return false;
  list.push_back(blanks ? SwapChar(*text, '_', ' ') : *text);
  return true;
}

bool ReadAddressLine(ConfigReadState& state, ConfigValues values) {
  if (values.size() != 1) return false;
  const auto address = ParseAddress(values[0]);
  if (address) state.config.address = *address;
  return address.has_value();
}

bool ReadMailerBase(ConfigReadState& state, ConfigValues values) {
  Config& config = state.config;
  if (values.size() == 1) {
    auto split = SplitMailerBase(values[0]);
    if (!split || split->mailerBase.size() > kMaxTextLength) return false;
    config.mailerBase = std::move(split->mailerBase);
    config.outboundName = std::move(split->outboundName);
    return true;
  }
  if (values.size() != 2 || config.mailerBase.empty() ||
      config.zoneOutbounds.size() == kMaxZoneOutbounds)
    return false;
  const std::optional<int32_t> zone = ParseWholeConfigNumber(values[1]);
  if (!zone) return false;
  std::string dir = WithoutTrailingSlash(values[0]);
  if (dir.size() > kMaxTextLength) return false;
  config.zoneOutbounds.push_back(
      ZoneOutbound{std::move(dir), static_cast<int16_t>(*zone)});
  return true;
}

bool ReadMaxArchiveSize(ConfigReadState& state, ConfigValues values) {
  if (values.size() != 1) return false;
  state.config.maxArchiveSize = ParseArchiveSize(values[0]);
  return true;
}

bool ReadKillOnError(ConfigReadState& state, ConfigValues values) {
  for (const std::string& word : values) {
    const auto* found = std::find_if(std::begin(kKillOnErrorWords) + 1, std::end(kKillOnErrorWords),
                                     [&](const char* name) { return EqualsNoCase(name, word); });
    if (found == std::end(kKillOnErrorWords)) return false;
    state.config.killOnError[static_cast<size_t>(found - std::begin(kKillOnErrorWords))] = true;
  }
  return true;
}

bool ReadRaidAlias(ConfigReadState& state, ConfigValues values) {
  for (const std::string& name : values) {
    if (name.size() > kMaxNameLength) return false;
    if (state.config.raidAliases.size() < kMaxRaidAliases) state.config.raidAliases.push_back(name);
  }
  return true;
}

// The letters of a "-F" value; none stand for the plain link, as "-F" alone.
bool ReadNewLinkLetters(ConfigReadState& state, ConfigValues values) {
  if (values.size() > 1) return false;
  state.config.newLinkFlags = LinkFlagsFromLetters(values.empty() ? "" : values[0], false);
  return true;
}

bool ReadGroupLine(ConfigReadState& state, ConfigValues values) {
  if (values.size() != 1) return false;
  state.currentGroup = ConfigGroupNumber(state.config, values[0]);
  return state.currentGroup.has_value();
}

const Keyword kKeywords[] = {
    {"Address", &ReadAddressLine},
    {"Sysop", &SetBlankText<&Config::sysop>},
    {"Inbound", &SetDir<&Config::inbound>},
    {"HoldDir", &SetDir<&Config::holdDir>},
    {"Netmail", &SetDir<&Config::netmail>},
    {"PacketDir", &SetDir<&Config::packetDir>},
    {"PassThru", &SetDir<&Config::passThru>},
    {"NewAreas", &SetDir<&Config::newAreas>},
    {"MaxNewAreas", &SetNumber<&Config::maxNewAreas>},
    {"DupeDir", &SetDir<&Config::dupeDir>},
    {"DupeSize", &SetNumber<&Config::dupeSize>},
    {"MaxDataWait", &SetNumber<&Config::maxDataWait>},
    {"MailerBase", &ReadMailerBase},
    {"MailerGroup", &SetText<&Config::mailerGroup>},
    {"FileBoxes", &SetDir<&Config::fileBoxes>},
    {"LogFile", &SetText<&Config::logFile>},
    {"HelpFile", &SetText<&Config::helpFile>},
    {"AreaFile", &SetText<&Config::areaFile>},
    {"AreaTemplate", &SetText<&Config::areaTemplate>},
    {"FileListDir", &SetDir<&Config::fileListDir>},
    {"FileListUrl", &SetText<&Config::fileListUrl>},
    {"FileListCharset", &SetText<&Config::fileListCharset>},
    {"FileListPerArea", &SetSwitch<&Config::fileListPerArea, true>},
    {"AnnHeader", &SetText<&Config::annHeader>},
    {"AnnText", &SetText<&Config::annText>},
    {"AnnFooter", &SetText<&Config::annFooter>},
    {"AnnSubj", &SetBlankText<&Config::annSubj>},
    {"AnnPart", &SetBlankText<&Config::annPart>},
    {"AnnCount", &SetNumber<&Config::annCount>},
    {"FileCount", &SetBlankText<&Config::fileCount>},
    {"Origin", &AppendText<&Config::origins, true, kMaxOrigins>},
    {"Nodelist", &AppendText<&Config::nodelists, false, kMaxNodelists>},
    {"PointNet", &SetNumber<&Config::pointNet>},
    {"MaxArchiveSize", &ReadMaxArchiveSize},
    {"AfterError", &SetNumber<&Config::afterError>},
    {"AfterAnnounce", &SetNumber<&Config::afterAnnounce>},
    {"AfterRequest", &SetNumber<&Config::afterRequest>},
    {"LogFilesToSysop", &SetSwitch<&Config::logFilesToSysop, true>},
    {"StripSeenBys", &SetSwitch<&Config::stripSeenBys, true>},
    {"NoTouch", &SetSwitch<&Config::touchFiles, false>},
    {"NewLinkLetters", &ReadNewLinkLetters},
    {"KillOnError", &ReadKillOnError},
    {"RaidAlias", &ReadRaidAlias},
    {"Group", &ReadGroupLine},
    {"User", &ReadUserLine},
    {"Area", &ReadAreaLine},
};

const Keyword* FindKeyword(std::string_view word) {
  for (const Keyword& keyword : kKeywords)
    if (EqualsNoCase(keyword.name, word)) return &keyword;
  return nullptr;
}

bool ApplyLine(ConfigReadState& state, const Keyword& keyword,
               const std::vector<std::string>& words) {
  // A NUL byte would silently cut a path or name wherever the system sees it.
  for (const std::string& word : words)
    if (word.find('\0') != std::string::npos) return false;
  return keyword.apply(state, ConfigValues(words).subspan(1));
}

// Gives the comments read since the last setting to the line just read: to
// its record (a User or Area line), or under the key of its line.
void KeepComments(ConfigReadState& state, const Keyword& keyword, size_t values,
                  std::vector<std::string>& comments) {
  if (comments.empty()) return;
  Config& config = state.config;
  std::vector<std::string>* owner = nullptr;
  const std::string_view name = keyword.name;
  std::optional<size_t> index;
  std::string key;
  if (name == "User") {
    owner = &config.users.back()->comments;
  } else if (name == "Area") {
    owner = &config.areas.back()->comments;
  } else if (name == "Group") {
    for (const Group& group : config.groups)
      if (group.number == state.currentGroup) key = GroupKey(group.name);
  } else if (name == "Origin") {
    index = config.origins.size() - 1;
  } else if (name == "Nodelist") {
    index = config.nodelists.size() - 1;
  } else if (name == "MailerBase" && values == 2) {
    index = config.zoneOutbounds.size() - 1;
  }
  if (owner)
    owner->insert(owner->end(), comments.begin(), comments.end());
  else
    config.comments.Add(key.empty() ? SettingKey(name, index) : key, comments);
  comments.clear();
}

bool HasRequiredSettings(const Config& config) {
  return !config.netmail.empty() && !config.inbound.empty() && !config.holdDir.empty() &&
         config.address.zone != 0 && !config.areas.empty() && !config.users.empty();
}

// Areas without an address of their own use the node's, wherever the Address
// line stands in the file.
void SetDefaultAkas(ConfigReadState& state) {
  for (size_t i = 0; i < state.config.areas.size(); ++i)
    if (!state.areaHasOwnAka[i]) state.config.areas[i]->aka = state.config.address;
}

ConfigReadResult SyntaxError(Config& config, int line, std::string text = {}) {
  config = Config{};
  return ConfigReadResult{ConfigReadStatus::kSyntaxError, line, std::move(text)};
}

}  // namespace

ConfigReadResult ReadConfig(Env& env, const std::string& path, Config& config) {
  config = Config{};
  OpenResult opened = OpenRetrying(env, path, OpenMode::kReadFollowingLinks);
  if (!opened.ok()) return ConfigReadResult{ConfigReadStatus::kNotRead, 0, {}};
  BufFile file(std::move(opened.file));
  return ReadConfigStream(file, config);
}

ConfigReadResult ReadConfigText(std::string text, Config& config) {
  BufFile file = BufFile::FromBytes(std::move(text));
  return ReadConfigStream(file, config);
}

ConfigReadResult ReadConfigStream(BufFile& file, Config& config) {
  config = Config{};
  ConfigReadState state{config, std::nullopt, {}};
  int lineNumber = 0;
  // Comment lines not yet given to the line below them.
  std::vector<std::string> comments;
  while (auto line = file.ReadWholeLine(kMaxConfigLine)) {
    if (file.ReadFailed()) break;
    ++lineNumber;
    if (line->tooLong) {
      config = Config{};
      return ConfigReadResult{ConfigReadStatus::kLineTooLong, lineNumber, line->text};
    }
    if (IsCommentLine(line->text)) {
      comments.push_back(std::move(line->text));
      continue;
    }
    const auto words = SplitWords(line->text, kConfigSeparators, kMaxConfigWords);
    if (words.empty()) continue;
    const Keyword* keyword = FindKeyword(words.front());
    if (!keyword || !ApplyLine(state, *keyword, words))
      return SyntaxError(config, lineNumber, line->text);
    KeepComments(state, *keyword, words.size() - 1, comments);
  }
  config.comments.trailing = std::move(comments);
  // Part of a file is no configuration: a rewrite would drop the rest.
  if (file.ReadFailed()) {
    config = Config{};
    return ConfigReadResult{ConfigReadStatus::kNotRead, 0, {}};
  }
  if (!HasRequiredSettings(config)) return SyntaxError(config, lineNumber);
  SetDefaultAkas(state);
  return ConfigReadResult{ConfigReadStatus::kRead, lineNumber, {}};
}

std::string ConfigSyntaxErrorText(int line) {
  return Format("Syntax error in line %d of configuration file", line);
}

std::string ConfigErrorReport(const std::string& path, const ConfigReadResult& result) {
  if (result.status == ConfigReadStatus::kNotRead)
    return "Can't read configuration file " + path + "\n";
  if (result.status == ConfigReadStatus::kLineTooLong)
    return Format("Line %d of configuration file %s is longer than %zu characters\n", result.line,
                  path.c_str(), kMaxConfigLine) +
           "  " + OnOneLine(result.text.substr(0, 60)) + "...\n";
  std::string report = ConfigSyntaxErrorText(result.line) + " " + path + "\n";
  report += result.text.empty()
                ? std::string("  it lacks Address, Inbound, HoldDir, Netmail, a User or an Area\n")
                : "  " + OnOneLine(result.text) + "\n";
  return report;
}

}  // namespace qv
