// An area's FILES.BBS: its lines, the entries they group into and the
// entries taken from them. The entries hold every line once, in order; an
// entry written back in the name column reads back as the same entry.
#include "fuzz/fuzz_check.h"
#include "tic/areas/files_bbs_lines.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace qv;
  const std::string text = fuzz::Bytes(data, size);
  const std::vector<std::string> lines = SplitListLines(text);
  for (const std::string& line : lines)
    fuzz::Check(line.find('\n') == std::string::npos, "no line holds a line feed");
  const std::vector<ListBlock> blocks = SplitListBlocks(text);
  std::vector<std::string> joined;
  for (const ListBlock& block : blocks) {
    fuzz::Check(!block.lines.empty(), "no block is empty");
    fuzz::Check(block.IsEntry() || block.lines.size() == 1, "only an entry has more lines");
    for (size_t i = 1; i < block.lines.size(); ++i)
      fuzz::Check(block.lines[i].front() == ' ' || block.lines[i].front() == '|',
                  "a continuation line begins with a blank or '|'");
    joined.insert(joined.end(), block.lines.begin(), block.lines.end());
  }
  fuzz::Check(joined == lines, "the blocks hold every line once, in order");
  fuzz::Check(SplitListLines(JoinListBlocks(blocks)) == lines, "joined blocks read the same");
  for (const ListEntry& entry : ParseListEntries(text)) {
    fuzz::Check(!entry.fileName.empty(), "an entry names a file");
    const std::vector<ListEntry> again =
        ParseListEntries(NameColumnLine(entry.fileName, entry.rest));
    fuzz::Check(again.size() == 1 && again.front().fileName == entry.fileName &&
                    again.front().rest == entry.rest,
                "an entry written back reads the same");
  }
  return 0;
}
