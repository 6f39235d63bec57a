// A command file: every line split into the words of one command.
#include "app/command_file.h"
#include "fuzz/fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace qv;
  BufFile file = BufFile::FromBytes(fuzz::Bytes(data, size));
  int expected = 0;
  ForEachCommandLine(file, [&](int lineNumber, const std::optional<std::vector<std::string>>& words) {
    fuzz::Check(lineNumber == ++expected, "lines are numbered one by one");
    if (!words) return;
    fuzz::Check(words->size() <= kMaxCommandWords, "no line gives more words than a command takes");
    for (const std::string& word : *words)
      fuzz::Check(word.find('\n') == std::string::npos, "no word holds a line end");
  });
  return 0;
}
