// The text of a request to the robot: walked line by line, each line sorted
// into what it asks for.
#include "fuzz/fuzz_check.h"
#include "manager/request_lines.h"

namespace {

bool Inside(std::string_view part, std::string_view whole) {
  return part.empty() ||
         (part.data() >= whole.data() && part.data() + part.size() <= whole.data() + whole.size());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace qv;
  const std::string text = fuzz::Bytes(data, size);
  RequestLines lines(text);
  RequestLine line;
  size_t count = 0;
  while (lines.Next(line)) {
    fuzz::Check(++count <= text.size() + 1, "the walk ends");
    fuzz::Check(Inside(line.line, text) && Inside(line.argument, line.line),
                "a line and its argument are parts of the text");
    fuzz::Check(line.line.find('\r') == std::string_view::npos, "no line holds a CR");
    if (!line.line.empty())
      fuzz::Check(line.line.back() != ' ' && line.line.back() != '\t',
                  "blanks at a line's end are removed");
  }
  return 0;
}
