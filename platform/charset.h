// Texts recoded from a named character set (a DOS code page such as CP437 or
// CP866, or any other the C library's iconv knows) to UTF-8.
#pragma once

#include <memory>
#include <string>
#include <string_view>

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

 private:
  explicit CharsetRecoder(void* handle) : handle_(handle) {}
  std::string Recode(std::string_view text);

  void* handle_;
  // Whether the character set has ASCII as its first half, as code pages
  // do: a text of ASCII alone then needs no recoding.
  bool asciiAsIs_ = false;
};

bool IsKnownCharset(const std::string& charset);

}  // namespace qv
