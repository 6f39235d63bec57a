#include "core/config_lines.h"
#include "core/config_values.h"
#include "core/text.h"
#include "platform/wildcard.h"

namespace qv {

namespace {

// What one Area line has seen of the options that may appear only once.
struct AreaLineState {
  bool barricadeSeen = false;
  bool dupeFileSeen = false;
  bool ownAka = false;
};

bool ReadLinkValue(Config& config, Area& area, std::string_view value) {
  size_t used = 0;
  const uint16_t flags = LinkFlagsFromLetters(value, true, &used);
  const auto address = ParseAddress(value.substr(used));
  if (!address) return false;
  User* user = config.FindUser(*address);
  if (!user) return false;
  // A second link to the same user on one line is kept as written.
  area.links.push_back(Link{user, flags});
  return true;
}

bool ApplyAreaOption(Config& config, Area& area, AreaLineState& line, const std::string& value) {
  const std::string_view rest = value.size() >= 2 ? std::string_view(value).substr(2) : "";
  switch (DashLetter(value)) {
    case 'I':
      area.options |= kAreaHidden;
      return true;
    case 'B':
      if (line.barricadeSeen) return false;
      line.barricadeSeen = true;
      area.barricade = std::string(rest);
      return true;
    case 'D':
      area.maxAge = static_cast<uint16_t>(ParseConfigNumber(rest));
      return true;
    case '$':
      if (line.dupeFileSeen || rest.size() > kMaxDupeFileLength) return false;
      line.dupeFileSeen = true;
      area.dupeFile = std::string(rest);
      area.options |= kAreaDupeCheck;
      return true;
    case 'C':
      area.options |= kAreaCheckCrc;
      return true;
    case 'F':
      area.defaultLinkFlags = LinkFlagsFromLetters(rest, false);
      return true;
    case 'A':
      // The tag goes into the AREA line of a packet: one the tosser can file.
      if (area.announceAreas.size() == kMaxAnnounceAreas || rest.empty() ||
          rest.size() > kMaxNameLength)
        return false;
      area.announceAreas.emplace_back(rest);
      area.options |= kAreaAnnounce;
      return true;
    case 'P': {
      const auto aka = ParseAddress(rest);
      if (!aka) return false;
      area.aka = *aka;
      line.ownAka = true;
      return true;
    }
    default:
      return ReadLinkValue(config, area, value);
  }
}

}  // namespace

bool ReadAreaLine(ConfigReadState& state, ConfigValues values) {
  if (values.size() < 3 || !state.currentGroup) return false;
  Area area;
  area.tag = values[0];
  if (!EqualsNoCase(values[1], "-P")) area.path = WithTrailingSlash(values[1]);
  area.description = SwapChar(values[2], '_', ' ');
  area.group = *state.currentGroup;
  area.aka = state.config.address;
  AreaLineState line;
  for (const std::string& value : values.subspan(3))
    if (!ApplyAreaOption(state.config, area, line, value)) return false;
  state.config.AddArea(std::move(area));
  state.areaHasOwnAka.push_back(line.ownAka);
  return true;
}

}  // namespace qv
