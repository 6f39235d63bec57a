#include "manager/manager_commands.h"

#include <limits>

#include "manager/file_commands.h"
#include "manager/file_list_command.h"
#include "manager/help_text.h"
#include "manager/link_commands.h"
#include "manager/query_commands.h"
#include "platform/wildcard.h"

namespace qv {

namespace {

constexpr size_t kAny = std::numeric_limits<size_t>::max();

CommandResult HelpCommand(RunContext&, const CommandOutputs& outputs,
                          const std::vector<std::string>&) {
  PrintHelp(outputs.console);
  return kCommandOk;
}

// Matched in this order; the first name that fits wins. A command is wired in
// by naming its function here.
constexpr ManagerCommand kManagerCommands[] = {
    {"ADD", 2, kAny, &AddCommand},              // link management
    {"DESCRIBE", 3, 3, &DescribeCommand},       // link management
    {"ADDCRC", 2, kAny, &AddCrcCommand},        // link management
    {"REMOVECRC", 2, kAny, &RemoveCrcCommand},  // link management
    {"SETDAYS", 3, kAny, &SetDaysCommand},      // link management
    {"HATCH", 3, kAny, &HatchCommand},          // file actions
    {"SEND", 3, kAny, &SendCommand},            // file actions
    {"RESCAN", 3, 4, &RescanCommand},           // file actions
    {"QUERY", 2, 2, &QueryCommand},             // queries
    {"LIST", 2, 2, &ListCommand},               // queries
    {"UNLINKED", 2, 2, &UnlinkedCommand},       // queries
    {"ANNOUNCE", 3, kAny, &AnnounceCommand},    // file actions; 3 words when the third is ALL
    {"REMOVE", 2, kAny, &RemoveCommand},        // link management
    {"register", 3, kAny, &RegisterCommand},    // queries
    {"FILELIST", 1, kAny, &FileListCommand},    // lists of the areas' files
    {"RETRY", 1, 2, &RetryCommand},             // file actions: kept pairs taken in again
    {"help", 1, kAny, &HelpCommand},
};

}  // namespace

const ManagerCommand* FindManagerCommand(std::string_view word) {
  for (const ManagerCommand& command : kManagerCommands)
    if (EqualsNoCase(command.name, word)) return &command;
  return nullptr;
}

std::optional<std::string> UsageLine(std::string_view command) {
  if (!FindManagerCommand(command)) return std::nullopt;
  // A command line of the help text: two blanks, the command name, then a
  // blank or the end of the line.
  std::string_view rest = HelpText();
  while (!rest.empty()) {
    const size_t end = rest.find('\n');
    const std::string_view line = rest.substr(0, end);
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    if (line.size() < 3 || line[0] != ' ' || line[1] != ' ' || line[2] == ' ') continue;
    const std::string_view text = line.substr(2);
    const std::string_view name = text.substr(0, text.find(' '));
    if (EqualsNoCase(name, command)) return std::string(text);
  }
  return std::nullopt;
}

}  // namespace qv
