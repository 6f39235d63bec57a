#include "platform/charset.h"

#include <iconv.h>

#include <cerrno>

namespace qv {

namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

iconv_t HandleOf(void* handle) { return static_cast<iconv_t>(handle); }

}  // namespace

std::unique_ptr<CharsetRecoder> CharsetRecoder::Open(const std::string& charset) {
  const iconv_t handle = iconv_open("UTF-8", charset.empty() ? "UTF-8" : charset.c_str());
  if (handle == reinterpret_cast<iconv_t>(-1)) return nullptr;
  std::unique_ptr<CharsetRecoder> recoder(new CharsetRecoder(handle));
  std::string ascii;
  for (char c = 0x20; c < 0x7F; ++c) ascii += c;
  recoder->asciiAsIs_ = recoder->Recode(ascii) == ascii;
  return recoder;
}

CharsetRecoder::~CharsetRecoder() { iconv_close(HandleOf(handle_)); }

std::string CharsetRecoder::ToUtf8(std::string_view text) {
  if (asciiAsIs_) {
    bool ascii = true;
    for (const char c : text) ascii = ascii && static_cast<unsigned char>(c) < 0x80;
    if (ascii) return std::string(text);
  }
  return Recode(text);
}

std::string CharsetRecoder::Recode(std::string_view text) {
  std::string out;
  out.reserve(text.size() + text.size() / 2);
  char chunk[4096];
  char* in = const_cast<char*>(text.data());
  size_t inLeft = text.size();
  iconv(HandleOf(handle_), nullptr, nullptr, nullptr, nullptr);
  while (inLeft > 0) {
    char* to = chunk;
    size_t toLeft = sizeof chunk;
    const size_t done = iconv(HandleOf(handle_), &in, &inLeft, &to, &toLeft);
    out.append(chunk, static_cast<size_t>(to - chunk));
    if (done != static_cast<size_t>(-1) || errno == E2BIG) continue;
    // EILSEQ or EINVAL: no character for this byte here.
    out += kReplacement;
    ++in;
    --inLeft;
    iconv(HandleOf(handle_), nullptr, nullptr, nullptr, nullptr);
  }
  char* to = chunk;
  size_t toLeft = sizeof chunk;
  iconv(HandleOf(handle_), nullptr, nullptr, &to, &toLeft);
  out.append(chunk, static_cast<size_t>(to - chunk));
  return out;
}

bool IsKnownCharset(const std::string& charset) { return CharsetRecoder::Open(charset) != nullptr; }

}  // namespace qv
