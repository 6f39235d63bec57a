#include "manager/request_lines.h"

#include <gtest/gtest.h>

#include <vector>

namespace qv {
namespace {

using Kind = RequestLineKind;

struct LineCase {
  const char* line;
  Kind kind;
  const char* argument;
};

TEST(ClassifyRequestLine, FirstCharacterDecides) {
  const LineCase cases[] = {
      {"+FILES", Kind::kAdd, "FILES"},
      {"FILES", Kind::kAdd, "FILES"},
      {"files  \t", Kind::kAdd, "files"},
      {"+ FILES", Kind::kAdd, " FILES"},  // the blank belongs to the name
      {"  FILES", Kind::kAdd, "  FILES"},
      {"-FILES", Kind::kRemove, "FILES"},
      {"--FILES", Kind::kRemove, "-FILES"},
      {"---", Kind::kEnd, "--"},
      {"--- GoldED 3.0", Kind::kEnd, "-- GoldED 3.0"},
      {"%LIST ALL", Kind::kCommand, "LIST ALL"},
      {"%-all", Kind::kCommand, "-all"},
      {"\x01MSGID: 2:250/1 12345678", Kind::kIgnored, ""},
      {"", Kind::kIgnored, ""},
      {" \t ", Kind::kIgnored, ""},
      {"+", Kind::kAdd, ""},
  };
  for (const LineCase& c : cases) {
    const RequestLine line = ClassifyRequestLine(c.line);
    EXPECT_EQ(line.kind, c.kind) << c.line;
    if (c.kind != Kind::kIgnored) {
      EXPECT_EQ(line.argument, c.argument) << c.line;
    }
  }
}

std::vector<std::string> Lines(std::string_view text) {
  std::vector<std::string> lines;
  RequestLines walk(text);
  RequestLine line;
  while (walk.Next(line)) lines.emplace_back(line.line);
  return lines;
}

TEST(RequestLines, CutAtCarriageReturns) {
  struct TextCase {
    std::string text;
    std::vector<std::string> lines;
  };
  const TextCase cases[] = {
      {"", {}},
      {"A\r", {"A"}},
      {"A\rB", {"A", "B"}},  // a last line without CR still counts
      {"A\r\nB\r\n", {"A", "B"}},
      {"A\r\r\nB", {"A", "", "B"}},
      {"A\nB\r", {"A\nB"}},  // a line feed alone ends no line
      {"A  \r\n\n", {"A", "\n"}},
  };
  for (const TextCase& c : cases) EXPECT_EQ(Lines(c.text), c.lines) << c.text;
}

}  // namespace
}  // namespace qv
