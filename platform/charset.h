// Texts recoded from a named character set (a DOS code page such as CP437 or
// CP866, or any other the C library's iconv knows) to UTF-8.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace qv {

class CharsetRecoder {
 public:
  // A recoder from charset; none when iconv does not know it. An empty
  // charset is UTF-8: the text is only made valid.
  static std::unique_ptr<CharsetRecoder> Open(const std::string& charset);
  ~CharsetRecoder();
  CharsetRecoder(const CharsetRecoder&) = delete;
  CharsetRecoder& operator=(const CharsetRecoder&) = delete;

  // text in UTF-8. A byte the character set has no character for, or that
  // ends the text in the middle of one, comes out as U+FFFD.
  std::string ToUtf8(std::string_view text);
  // The same without a string of its own: valid until the next call.
  std::string_view Utf8(std::string_view text);
  // Whether printable ASCII (0x20 to 0x7E) is itself in this character set,
  // as in the code pages, and needs no recoding.
  bool KeepsAscii() const { return asciiAsIs_; }

 private:
  explicit CharsetRecoder(void* handle) : handle_(handle) {}
  // incomplete: set when text ended inside a character.
  void Recode(std::string_view text, std::string& out, bool* incomplete = nullptr);
  // A character set of one byte a character, as the DOS code pages are,
  // is recoded by a table of what iconv makes of each byte.
  void LearnBytes();

  void* handle_;
  // Whether the character set has ASCII as its first half, as code pages
  // do: a text of ASCII alone then needs no recoding.
  bool asciiAsIs_ = false;
  std::vector<std::string> byteTable_;  // empty: every text through iconv
  std::string recoded_;
};

bool IsKnownCharset(const std::string& charset);

}  // namespace qv
