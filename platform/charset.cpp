#include "platform/charset.h"

#include <iconv.h>

#include <cerrno>

namespace qv {

namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

iconv_t HandleOf(void* handle) { return static_cast<iconv_t>(handle); }

// ASCII that every character set with ASCII as its first half leaves as it
// is: the shifts of the 7-bit sets (ESC, SO, SI) are the start of something
// else there.
bool IsPlainAscii(std::string_view text) {
  for (const char c : text) {
    const auto b = static_cast<unsigned char>(c);
    if (b >= 0x80 || b == 0x1B || b == 0x0E || b == 0x0F) return false;
  }
  return true;
}

}  // namespace

std::unique_ptr<CharsetRecoder> CharsetRecoder::Open(const std::string& charset) {
  const iconv_t handle = iconv_open("UTF-8", charset.empty() ? "UTF-8" : charset.c_str());
  if (handle == reinterpret_cast<iconv_t>(-1)) return nullptr;
  std::unique_ptr<CharsetRecoder> recoder(new CharsetRecoder(handle));
  std::string ascii;
  for (char c = 0x20; c < 0x7F; ++c) ascii += c;
  std::string recoded;
  recoder->Recode(ascii, recoded);
  recoder->asciiAsIs_ = recoded == ascii;
  recoder->LearnBytes();
  return recoder;
}

// The table holds only for a character set of one byte a character
// without states: each byte alone is a whole character (or none), never
// the start of a longer one nor a shift that makes none, and all 256 bytes
// in a row recode to the bytes' texts one after the other.
void CharsetRecoder::LearnBytes() {
  std::vector<std::string> table(256);
  std::string all, joined;
  for (int b = 0; b < 256; ++b) {
    const char byte = static_cast<char>(b);
    bool incomplete = false;
    Recode(std::string_view(&byte, 1), table[b], &incomplete);
    if (incomplete || table[b].empty()) return;
    all += byte;
    joined += table[b];
  }
  std::string recoded;
  Recode(all, recoded);
  if (recoded == joined) byteTable_ = std::move(table);
}

CharsetRecoder::~CharsetRecoder() { iconv_close(HandleOf(handle_)); }

std::string CharsetRecoder::ToUtf8(std::string_view text) { return std::string(Utf8(text)); }

std::string_view CharsetRecoder::Utf8(std::string_view text) {
  if (asciiAsIs_ && IsPlainAscii(text)) return text;
  recoded_.clear();
  if (byteTable_.empty()) {
    Recode(text, recoded_);
  } else {
    for (const char c : text) recoded_ += byteTable_[static_cast<unsigned char>(c)];
  }
  return recoded_;
}

void CharsetRecoder::Recode(std::string_view text, std::string& out, bool* incomplete) {
  out.reserve(out.size() + text.size() + text.size() / 2);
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
    if (errno == EINVAL && incomplete) *incomplete = true;
    out += kReplacement;
    ++in;
    --inLeft;
    iconv(HandleOf(handle_), nullptr, nullptr, nullptr, nullptr);
  }
  char* to = chunk;
  size_t toLeft = sizeof chunk;
  iconv(HandleOf(handle_), nullptr, nullptr, &to, &toLeft);
  out.append(chunk, static_cast<size_t>(to - chunk));
}

bool IsKnownCharset(const std::string& charset) { return CharsetRecoder::Open(charset) != nullptr; }

}  // namespace qv
