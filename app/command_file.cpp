#include "app/command_file.h"

#include <cctype>

#include "app/command_interpreter.h"
#include "core/buf_file.h"

namespace qv {

namespace {

bool IsWordSeparator(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\x1a'; }

// A quoted word runs to the next double quote, which is dropped.
size_t ReadQuotedWord(std::string_view line, size_t pos, std::string& word) {
  const size_t close = line.find('"', pos);
  const size_t end = close == std::string_view::npos ? line.size() : close;
  word.assign(line.substr(pos, end - pos));
  return close == std::string_view::npos ? line.size() : close + 1;
}

size_t ReadPlainWord(std::string_view line, size_t pos, std::string& word) {
  size_t end = pos;
  while (end < line.size() && !IsWordSeparator(line[end])) ++end;
  word.assign(line.substr(pos, end - pos));
  return end;
}

// An option of a command ("/D:", "/L:": a slash, a letter and a colon) may
// quote its value: /D:"a text with blanks" is one word, "/D:a text with
// blanks".
bool OpensQuotedOption(std::string_view line, size_t pos) {
  return pos + 3 < line.size() && line[pos] == '/' &&
         std::isalpha(static_cast<unsigned char>(line[pos + 1])) && line[pos + 2] == ':' &&
         line[pos + 3] == '"';
}

}  // namespace

std::optional<std::vector<std::string>> SplitCommandLine(std::string_view line) {
  std::vector<std::string> words;
  size_t pos = 0;
  while (pos < line.size()) {
    if (IsWordSeparator(line[pos])) {
      ++pos;
      continue;
    }
    if (words.size() == kMaxCommandWords) return std::nullopt;
    std::string word;
    if (OpensQuotedOption(line, pos)) {
      std::string value;
      const size_t option = pos;
      pos = ReadQuotedWord(line, pos + 4, value);
      word = std::string(line.substr(option, 3)) + value;
    } else {
      pos = line[pos] == '"' ? ReadQuotedWord(line, pos + 1, word) : ReadPlainWord(line, pos, word);
    }
    words.push_back(std::move(word));
  }
  return words;
}

void ForEachCommandLine(BufFile& file, const CommandLineHandler& handle) {
  int lineNumber = 0;
  while (const auto line = file.ReadLine(kMaxCommandFileLine)) {
    // The piece a read error cut off is no command of the sysop's (SORT out
    // of SORTX); nothing after it can be read either.
    if (file.ReadFailed()) break;
    handle(++lineNumber, SplitCommandLine(*line));
  }
}

CommandResult ExecuteCommandFile(RunContext& run, RunEntry& entry, const CommandOutputs& outputs,
                                 const std::string& fileName) {
  BufFile file = BufFile::Open(run.env, fileName, OpenMode::kReadFollowingLinks);
  if (!file.IsOpen()) {
    run.log.Error("Can't open cmd-file %s (%s)", fileName.c_str(),
                  OpenFailureText(file.status(), file.error()).c_str());
    return kCommandNotCarriedOut;
  }
  CommandResult result = kCommandOk;
  ForEachCommandLine(file, [&](int lineNumber, const std::optional<std::vector<std::string>>& words) {
    if (words && words->empty()) return;
    const CommandResult line =
        words ? ExecuteCommand(run, entry, outputs, *words) : kCommandSyntaxError;
    if (line == kCommandSyntaxError)
      run.log.Error("Syntax error in line %d of cmd-file %s", lineNumber, fileName.c_str());
    result = AllOf(result, line);
  });
  if (file.ReadFailed()) {
    run.log.Error("Can't read cmd-file %s", fileName.c_str());
    result = AllOf(result, kCommandNotCarriedOut);
  }
  return result;
}

}  // namespace qv
