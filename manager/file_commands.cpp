#include "manager/file_commands.h"

#include <cstdio>
#include <optional>

#include "core/stream_text.h"
#include "manager/date_word.h"
#include "platform/wildcard.h"
#include "tic/actions/file_actions.h"
#include "tic/intake/kept_retry.h"

namespace qv {

namespace {

// An option word of HATCH: "/" and its letter (either case) and ":",
// directly followed by its value; none for a word of another form.
std::optional<std::string> OptionValue(const std::string& word, char letter) {
  if (word.size() < 3 || word[0] != '/' || UpperCaseLetter(word[1]) != letter || word[2] != ':')
    return std::nullopt;
  return word.substr(3);
}

// [/R:replaced] [/D:description] [/L:line]... file, the options in any order;
// none when the words are not of that form: no file, or two, an option
// given twice (but /L:) or with nothing after its colon.
std::optional<HatchRequest> ParseHatchWords(const std::vector<std::string>& words) {
  HatchRequest request;
  bool haveFile = false;
  for (const std::string& word : words) {
    if (const auto value = OptionValue(word, 'R')) {
      if (value->empty() || request.replaces) return std::nullopt;
      request.replaces = *value;
    } else if (const auto desc = OptionValue(word, 'D')) {
      if (desc->empty() || request.desc) return std::nullopt;
      request.desc = *desc;
    } else if (const auto line = OptionValue(word, 'L')) {
      if (line->empty()) return std::nullopt;
      request.longDesc.push_back(*line);
    } else {
      if (haveFile) return std::nullopt;
      request.file = word;
      haveFile = true;
    }
  }
  if (!haveFile) return std::nullopt;
  return request;
}

// The user the address word names. A word that is no address is a syntax
// error (result kCommandSyntaxError); an address no user has is reported
// with unknownFormat and the word as typed (no user, kCommandNotCarriedOut).
struct UserWord {
  CommandResult result = kCommandOk;
  User* user = nullptr;
};

UserWord FindUserWord(RunContext& run, const std::string& word, const char* unknownFormat) {
  const auto address = ParseAddress(word);
  if (!address) return {kCommandSyntaxError, nullptr};
  User* user = run.config.FindUser(*address);
  if (!user) {
    run.log.Error(unknownFormat, word.c_str());
    return {kCommandNotCarriedOut, nullptr};
  }
  return {kCommandOk, user};
}

// A date word's cut-off, or 0 without one; none for a word that is no date.
std::optional<int64_t> CutOffWord(const std::vector<std::string>& words, size_t index) {
  if (index >= words.size()) return 0;
  return ParseDateWord(words[index]);
}

void RescanInto(RunContext& run, OutboundSession& out, Area& area, User& user, int64_t cutOff) {
  run.log.Message("Rescanning area %s to user %s", area.tag.c_str(),
                  FormatAddress(user.address).c_str());
  RescanArea(run, out, area, user, cutOff);
}

}  // namespace

CommandResult HatchCommand(RunContext& run, const CommandOutputs& outputs,
                           const std::vector<std::string>& words) {
  const auto hatch = ParseHatchWords({words.begin() + 2, words.end()});
  if (!hatch) return kCommandSyntaxError;
  Area* area = run.config.FindArea(words[1]);
  if (!area) {
    run.log.Error("Can't hatch in unknown area '%s'", words[1].c_str());
    return kCommandNotCarriedOut;
  }
  const HatchResult hatched = HatchFile(run, outputs.out, outputs.announcements, *area, *hatch);
  return hatched == HatchResult::kHatched ? kCommandOk : kCommandNotCarriedOut;
}

CommandResult SendCommand(RunContext& run, const CommandOutputs& outputs,
                          const std::vector<std::string>& words) {
  const UserWord to = FindUserWord(run, words[1], "Can't send to unknown user '%s'");
  if (!to.user) return to.result;
  SendFiles(run, outputs.out, *to.user, {words.begin() + 2, words.end()});
  return kCommandOk;
}

CommandResult RescanCommand(RunContext& run, const CommandOutputs& outputs,
                            const std::vector<std::string>& words) {
  const UserWord to = FindUserWord(run, words[2], "Can't rescan to unknown user '%s'");
  if (!to.user) return to.result;
  const auto cutOff = CutOffWord(words, 3);
  if (!cutOff) return kCommandSyntaxError;
  if (EqualsNoCase(words[1], "ALL")) {
    for (const auto& area : run.config.areas)
      if (area->FindLink(*to.user)) RescanInto(run, outputs.out, *area, *to.user, *cutOff);
    return kCommandOk;
  }
  Area* area = run.config.FindArea(words[1]);
  if (!area) {
    run.log.Error("Can't rescan unknown area '%s'", words[1].c_str());
    return kCommandNotCarriedOut;
  }
  RescanInto(run, outputs.out, *area, *to.user, *cutOff);
  return kCommandOk;
}

CommandResult AnnounceCommand(RunContext& run, const CommandOutputs& outputs,
                              const std::vector<std::string>& words) {
  const auto cutOff = ParseDateWord(words[1]);
  if (!cutOff) return kCommandSyntaxError;
  if (EqualsNoCase(words[2], "ALL")) {
    if (words.size() != 3) return kCommandSyntaxError;
    for (const auto& area : run.config.areas)
      AnnounceArea(run, outputs.announcements, *area, *cutOff);
    return kCommandOk;
  }
  CommandResult result = kCommandOk;
  for (size_t i = 2; i < words.size(); ++i) {
    if (const Area* area = run.config.FindArea(words[i])) {
      AnnounceArea(run, outputs.announcements, *area, *cutOff);
    } else {
      // Not logged, as ever; shown where errors go.
      PrintLineTo(outputs.errors, "There is no area '" + words[i] + "'");
      result = kCommandNotCarriedOut;
    }
  }
  return result;
}

// RETRY [ALL|area|address]: an address word names the sender, any other
// word an area; either must be known, or nothing of it could be kept for a
// reason now mended.
CommandResult RetryCommand(RunContext& run, const CommandOutputs& outputs,
                           const std::vector<std::string>& words) {
  KeptPairChoice choice;
  if (words.size() == 2 && !EqualsNoCase(words[1], "ALL")) {
    const std::string& word = words[1];
    if (const auto address = ParseAddress(word)) {
      if (!run.config.FindUser(*address)) {
        run.log.Error("Can't retry the kept pairs of unknown user '%s'", word.c_str());
        return kCommandNotCarriedOut;
      }
      choice.from = *address;
    } else if (const Area* area = run.config.FindArea(word)) {
      choice.area = area->tag;
    } else {
      run.log.Error("Can't retry the kept pairs of unknown area '%s'", word.c_str());
      return kCommandNotCarriedOut;
    }
  }
  (void)RetryKeptPairs(run, outputs.out, outputs.announcements, choice);  // logged
  return kCommandOk;
}

}  // namespace qv
