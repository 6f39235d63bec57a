// Command files ("@file" on the command line): one command per line, each
// line carried out completely before the next one is read.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/run_entry.h"
#include "core/buf_file.h"
#include "core/run_context.h"
#include "manager/command_outputs.h"
#include "manager/command_result.h"

namespace qv {

inline constexpr size_t kMaxCommandFileLine = 1000;
inline constexpr size_t kMaxCommandWords = 20;

// The words of one line: blank, tab, line feed and 0x1A separate words; a
// double quote between words starts a word that runs to the next double quote
// (or the end of the line) and may hold blanks. None when the line holds more
// than kMaxCommandWords words.
std::optional<std::vector<std::string>> SplitCommandLine(std::string_view line);

// The lines of an open command file, each as its line number and its words
// (none for a line of too many words), up to the end or a read error.
using CommandLineHandler =
    std::function<void(int lineNumber, const std::optional<std::vector<std::string>>& words)>;
void ForEachCommandLine(BufFile& file, const CommandLineHandler& handle);

// Carries out every line of the file; a line the interpreter refuses is
// reported with its line number. A file that cannot be opened or read does
// nothing more. OK when every line was carried out.
[[nodiscard]] CommandResult ExecuteCommandFile(RunContext& run, RunEntry& entry,
                                               const CommandOutputs& outputs,
                                               const std::string& fileName);

}  // namespace qv
