// The lines of a request text and what each asks for.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace qv {

enum class RequestLineKind {
  kIgnored,  // a kludge line or an empty line
  kEnd,      // "---": the rest of the text is not read
  kAdd,      // "+NAME" or "NAME"
  kRemove,   // "-NAME"
  kCommand,  // "%WORD"
};

struct RequestLine {
  RequestLineKind kind = RequestLineKind::kIgnored;
  // The area or group name (blanks at its start kept), or the command
  // word after the "%".
  std::string_view argument;
  // The whole line, blanks and tabs at its end removed.
  std::string_view line;
};

// Walks a request text line by line: lines end at each CR (a LF right after
// it belongs to the line end); a last line without CR still counts.
class RequestLines {
 public:
  explicit RequestLines(std::string_view text) : text_(text) {}
  // False at the end of the text.
  bool Next(RequestLine& out);

 private:
  std::string_view text_;
  size_t pos_ = 0;
};

RequestLine ClassifyRequestLine(std::string_view line);

}  // namespace qv
