// An area's FILES.BBS: its lines and the entries taken from them. An entry
// written back in the name column reads back as the same entry.
#include "fuzz/fuzz_check.h"
#include "tic/areas/files_bbs_lines.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace qv;
  const std::string text = fuzz::Bytes(data, size);
  for (const std::string& line : SplitListLines(text))
    fuzz::Check(line.find('\n') == std::string::npos, "no line holds a line feed");
  for (const ListEntry& entry : ParseListEntries(text)) {
    if (!entry.namesFile()) continue;
    const std::string line = NameColumnLine(entry.fileName, entry.rest);
    if (line.size() > kEntryLineLength) continue;
    const std::vector<ListEntry> again = ParseListEntries(line);
    fuzz::Check(!again.empty() && again.front().fileName == entry.fileName &&
                    again.front().rest == entry.rest,
                "an entry written back reads the same");
  }
  return 0;
}
