// The recoder of descriptions: a code page of one byte a character recodes
// byte by byte, and a character set of several bytes a character (or of
// shifting states) keeps its characters whole.
#include "platform/charset.h"

#include <gtest/gtest.h>

namespace qv {
namespace {

TEST(CharsetRecoder, EveryCharsetRecodesWholeCharacters) {
  struct Case {
    const char* charset;
    std::string text;
    std::string utf8;
  } cases[] = {
      {"CP437", "\x84\xc4 \x01", "\xc3\xa4\xe2\x94\x80 \x01"},
      {"CP866", "\x8f\xe0", "\xd0\x9f\xd1\x80"},
      {"KOI8-R", "\xf0\xd2", "\xd0\x9f\xd1\x80"},
      {"", "\xc3\xa4\xe2\x82\xac", "\xc3\xa4\xe2\x82\xac"},
      {"", "\xc3", "\xef\xbf\xbd"},
      {"SHIFT_JIS", "\x82\xa0x", "\xe3\x81\x82x"},
      {"ISO-2022-JP", "\x1b$B$\"\x1b(Bx", "\xe3\x81\x82x"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.charset);
    auto recoder = CharsetRecoder::Open(c.charset);
    ASSERT_TRUE(recoder);
    EXPECT_EQ(recoder->ToUtf8(c.text), c.utf8);
    EXPECT_EQ(recoder->Utf8("plain ASCII"), "plain ASCII");
  }
}

TEST(CharsetRecoder, ACodePageRecodesEachByteAsInAnyText) {
  auto recoder = CharsetRecoder::Open("CP437");
  ASSERT_TRUE(recoder);
  std::string all, joined;
  for (int b = 0; b < 256; ++b) {
    const std::string byte(1, static_cast<char>(b));
    joined += recoder->ToUtf8(byte);
    all = byte + all;
  }
  std::string reversed;
  for (int b = 255; b >= 0; --b) reversed += recoder->ToUtf8(std::string(1, static_cast<char>(b)));
  EXPECT_EQ(recoder->ToUtf8(all), reversed);
}

}  // namespace
}  // namespace qv
