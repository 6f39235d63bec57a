// An archive from a link, searched for its FILE_ID.DIZ as the intake does,
// and the same bytes taken as the text of a description. Either way the
// result keeps to the shape boards show (ten lines of 45 characters at most,
// no control byte, no blank at either end), and shaping it again changes
// nothing.
#include "tic/descriptions/diz_reader.h"
#include "fuzz/fuzz_check.h"

namespace {

using namespace qv;

bool LineKeepsShape(const std::string& line) {
  if (line.empty() || line.size() > kDizMaxLineLength) return false;
  if (line.front() == ' ' || line.back() == ' ') return false;
  for (const char c : line)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) return false;
  return true;
}

void CheckShape(const std::optional<ArchiveDescription>& found) {
  if (!found) return;
  fuzz::Check(found->longLines.size() < kDizMaxLines, "at most ten lines");
  fuzz::Check(LineKeepsShape(found->description), "the description keeps its shape");
  std::string text = found->description + "\r\n";
  for (const std::string& line : found->longLines) {
    fuzz::Check(LineKeepsShape(line), "every line keeps its shape");
    text += line + "\r\n";
  }
  const auto again = DescriptionFromDiz(text);
  fuzz::Check(again && again->description == found->description &&
                  again->longLines == found->longLines,
              "shaped again it stays the same");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string bytes = fuzz::Bytes(data, size);
  BufFile archive = BufFile::FromBytes(bytes);
  CheckShape(ReadArchiveDescription(archive, bytes.size()));
  fuzz::Check(archive.Position() == 0, "the position is put back");
  CheckShape(DescriptionFromDiz(bytes));
  return 0;
}
