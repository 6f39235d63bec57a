#include "manager/link_commands.h"

#include <algorithm>
#include <cstdint>
#include <limits>

#include "core/config_values.h"
#include "core/text.h"
#include "manager/area_edit.h"
#include "manager/area_words.h"
#include "manager/link_edit.h"
#include "platform/wildcard.h"

namespace qv {

namespace {

// The address word of ADD: link letters, then the address. letters is set
// when link letters came first.
struct AddressWord {
  NodeAddress address;
  std::optional<uint16_t> letters;
};

std::optional<AddressWord> ReadAddressWord(std::string_view word) {
  size_t used = 0;
  const uint16_t flags = LinkFlagsFromLetters(word, true, &used);
  const auto address = ParseAddress(word.substr(used));
  if (!address) return std::nullopt;
  AddressWord read{*address, std::nullopt};
  if (used > 0) read.letters = flags;
  return read;
}

// The change is refused: the command is not carried out whole.
bool RefuseLineTooLong(Log& log, const Area& area) {
  log.Error("Can't change area %s: its line would be longer than %zu characters",
            area.tag.c_str(), kMaxConfigLine);
  return false;
}

// False when the change was refused.
bool AddToArea(RunContext& run, User& user, const std::optional<uint16_t>& letters, Area& area) {
  const std::string address = FormatAddress(user.address);
  if (area.FindLink(user)) {
    run.log.Message("User %s already active in area %s", address.c_str(), area.tag.c_str());
    // Link letters replace the flags of a link there is; without them it
    // stays as it is.
    if (letters && ReplaceLinkFlags(run, area, user, *letters) == LinkFlagsResult::kLineTooLong)
      return RefuseLineTooLong(run.log, area);
    return true;
  }
  const uint16_t flags = letters ? *letters : NewLinkFlags(run.config, area, user, kLinkLettersStart);
  if (AddLink(run, area, user, flags) == LinkAddResult::kLineTooLong)
    return RefuseLineTooLong(run.log, area);
  run.log.Message("Adding user %s to area %s", address.c_str(), area.tag.c_str());
  return true;
}

bool RemoveFromArea(RunContext& run, const User& user, Area& area) {
  const std::string address = FormatAddress(user.address);
  if (RemoveLink(run, area, user) == LinkRemoveResult::kNotActive)
    run.log.Message("User %s not active in area %s", address.c_str(), area.tag.c_str());
  else
    run.log.Message("Removing user %s from area %s", address.c_str(), area.tag.c_str());
  return true;
}

CommandResult CarriedOut(bool whole) { return whole ? kCommandOk : kCommandNotCarriedOut; }

// Runs change on every area the words from first on stand for; a word that
// stands for nothing is handed to unknown. False when a word stood for
// nothing or a change was refused.
template <typename Change, typename Unknown>
bool ForEachAreaOfWords(RunContext& run, const std::vector<std::string>& words, size_t first,
                        Change&& change, Unknown&& unknown) {
  bool whole = true;
  for (size_t i = first; i < words.size(); ++i) {
    const auto areas = AreasOfWord(run.config, words[i]);
    if (!areas) {
      unknown(words[i]);
      whole = false;
      continue;
    }
    for (Area* area : *areas) whole = change(*area) && whole;
  }
  return whole;
}

// ADD and REMOVE: what is logged for an unknown user (its address) and for
// an unknown area (the user's address and the word).
struct LinkMessages {
  const char* unknownUser;
  const char* unknownArea;
};

// Runs change for the user of address on every area the words from the third
// on stand for.
template <typename Change>
CommandResult ForUserInAreas(RunContext& run, const std::vector<std::string>& words,
                             const NodeAddress& address, const LinkMessages& messages,
                             Change&& change) {
  const std::string text = FormatAddress(address);
  User* user = run.config.FindUser(address);
  if (!user) {
    run.log.ErrorLine(Format(messages.unknownUser, text.c_str()));
    return kCommandNotCarriedOut;
  }
  return CarriedOut(ForEachAreaOfWords(
      run, words, 2, [&](Area& area) { return change(*user, area); },
      [&](const std::string& word) {
        run.log.ErrorLine(Format(messages.unknownArea, text.c_str(), word.c_str()));
      }));
}

// ADDCRC, REMOVECRC and SETDAYS: ALL, or area-or-group words from first on.
template <typename Setting>
CommandResult SetForAreas(RunContext& run, const std::vector<std::string>& words, size_t first,
                          Setting&& setting) {
  const auto apply = [&](Area& area) {
    if (EditArea(run, area, setting) == AreaEditResult::kLineTooLong)
      return RefuseLineTooLong(run.log, area);
    return true;
  };
  if (EqualsNoCase(words[first], "ALL")) {
    bool whole = true;
    for (const auto& area : run.config.areas) whole = apply(*area) && whole;
    return CarriedOut(whole);
  }
  return CarriedOut(ForEachAreaOfWords(run, words, first, apply, [&](const std::string& word) {
    run.log.Error("Area %s is unknown", word.c_str());
  }));
}

CommandResult SetCrcCheck(RunContext& run, const std::vector<std::string>& words, bool on) {
  return SetForAreas(run, words, 1, [on](Area& area) {
    area.options = on ? (area.options | kAreaCheckCrc) : (area.options & ~kAreaCheckCrc);
  });
}

// Leading blanks, a sign and digits; no digits give 0.
int32_t DayCountOf(std::string_view word) {
  while (!word.empty() && (word.front() == ' ' || word.front() == '\t')) word.remove_prefix(1);
  return ParseConfigNumber(word);
}

// Kept within what an area's age field holds: a count of days beyond it
// would wrap to a short age and purge files the sysop meant to keep.
uint16_t DaysOf(int32_t count) {
  return static_cast<uint16_t>(std::clamp<int32_t>(count, 0, std::numeric_limits<uint16_t>::max()));
}

// The description as the next run reads it back from the file, where
// underscores stand for blanks and a tab or line feed cannot stand at all,
// so that listings and the area list of this run say what later runs say.
std::string DescriptionAsRead(std::string_view word) {
  std::string description(word);
  for (char& c : description)
    if (c == '_' || c == '\t' || c == '\n' || c == '\r' || c == '\x1a' || c == '\0') c = ' ';
  return description;
}

}  // namespace

CommandResult AddCommand(RunContext& run, const CommandOutputs&,
                         const std::vector<std::string>& words) {
  const auto word = ReadAddressWord(words[1]);
  if (!word) return kCommandSyntaxError;
  const LinkMessages messages{"Can't add unknown user %s", "Can't add user %s to unknown area %s"};
  return ForUserInAreas(run, words, word->address, messages, [&](User& user, Area& area) {
    return AddToArea(run, user, word->letters, area);
  });
}

CommandResult RemoveCommand(RunContext& run, const CommandOutputs&,
                            const std::vector<std::string>& words) {
  const auto address = ParseAddress(words[1]);
  if (!address) return kCommandSyntaxError;
  const LinkMessages messages{"Can't remove unknown user %s",
                              "Can't remove user %s from unknown area %s"};
  return ForUserInAreas(run, words, *address, messages,
                        [&](User& user, Area& area) { return RemoveFromArea(run, user, area); });
}

CommandResult DescribeCommand(RunContext& run, const CommandOutputs&,
                              const std::vector<std::string>& words) {
  Area* area = run.config.FindArea(words[1]);
  if (!area) {
    run.log.Error("Can't describe unknown area %s", words[1].c_str());
    return kCommandNotCarriedOut;
  }
  const std::string description = DescriptionAsRead(words[2]);
  if (EditArea(run, *area, [&](Area& a) { a.description = description; }) ==
      AreaEditResult::kLineTooLong) {
    run.log.Error("Can't describe area %s: its line would be longer than %zu characters",
                  area->tag.c_str(), kMaxConfigLine);
    return kCommandNotCarriedOut;
  }
  return kCommandOk;
}

CommandResult AddCrcCommand(RunContext& run, const CommandOutputs&,
                            const std::vector<std::string>& words) {
  return SetCrcCheck(run, words, true);
}

CommandResult RemoveCrcCommand(RunContext& run, const CommandOutputs&,
                               const std::vector<std::string>& words) {
  return SetCrcCheck(run, words, false);
}

CommandResult SetDaysCommand(RunContext& run, const CommandOutputs&,
                             const std::vector<std::string>& words) {
  const int32_t count = DayCountOf(words[1]);
  const uint16_t days = DaysOf(count);
  // A negative count keeps files for ever, as 0 does: the sysop who meant a
  // limit is told that there is none any more.
  const bool negative = count < 0;
  return SetForAreas(run, words, 2, [&](Area& area) {
    if (negative && area.maxAge != 0)
      run.log.Message("Area %s has no age limit any more (%s days)", area.tag.c_str(),
                      words[1].c_str());
    area.maxAge = days;
  });
}

}  // namespace qv
