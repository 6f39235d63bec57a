#include "tic/file_lists/html_text.h"

#include <array>
#include <cstdint>

namespace qv {

namespace {

// The code point of the UTF-8 sequence at text[at] and its length; the
// recoder made the text valid UTF-8.
uint32_t CodePointAt(std::string_view text, size_t at, size_t& length) {
  const auto byte = [&](size_t i) { return static_cast<unsigned char>(text[at + i]); };
  const unsigned char lead = byte(0);
  length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
  if (at + length > text.size()) {
    length = 1;
    return 0xFFFD;
  }
  if (length == 1) return lead;
  uint32_t point = lead & (0x3F >> (length - 1));
  for (size_t i = 1; i < length; ++i) point = (point << 6) | (byte(i) & 0x3F);
  return point;
}

// What an HTML page may not hold as text: controls (C0 but tab, line feed
// and carriage return, DEL, C1) and noncharacters.
bool Forbidden(uint32_t point) {
  if (point < 0x20) return point != '\t' && point != '\n' && point != '\r';
  if (point >= 0x7F && point <= 0x9F) return true;
  if (point >= 0xFDD0 && point <= 0xFDEF) return true;
  return (point & 0xFFFE) == 0xFFFE;
}

// What each byte of a text is to the page: kept, written as a character
// reference or a blank, or a byte of no printable ASCII, which the text is
// recoded and looked at character by character for.
enum ByteClass : unsigned char { kKept, kEscaped, kOutsideAscii };

constexpr std::array<ByteClass, 256> kByteClasses = [] {
  std::array<ByteClass, 256> classes{};
  for (int b = 0; b < 256; ++b) classes[b] = b < 0x20 || b > 0x7E ? kOutsideAscii : kKept;
  for (const char c : {'&', '<', '>', '"', '\''}) classes[static_cast<unsigned char>(c)] = kEscaped;
  return classes;
}();

void AddEscaped(std::string& out, char c) {
  switch (c) {
    case '&': out += "&amp;"; break;
    case '<': out += "&lt;"; break;
    case '>': out += "&gt;"; break;
    case '"': out += "&quot;"; break;
    case '\'': out += "&#39;"; break;
    case '\t': case '\n': case '\r': out += ' '; break;
    default: out += c;
  }
}

// Printable ASCII needs only its five characters escaped; the runs between
// them are appended whole. False, with nothing appended, for a text that
// is not printable ASCII.
bool AppendAsciiEscaped(std::string& out, std::string_view text) {
  const size_t start = out.size();
  size_t run = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    const ByteClass kind = kByteClasses[static_cast<unsigned char>(text[i])];
    if (kind == kKept) continue;
    if (kind == kOutsideAscii) {
      out.resize(start);
      return false;
    }
    out.append(text.data() + run, i - run);
    AddEscaped(out, text[i]);
    run = i + 1;
  }
  out.append(text.data() + run, text.size() - run);
  return true;
}

void AppendEscapedValid(std::string& out, std::string_view utf8) {
  for (size_t at = 0; at < utf8.size();) {
    size_t length = 1;
    const uint32_t point = CodePointAt(utf8, at, length);
    // A control from outside is shown as in every other text for people.
    if (Forbidden(point))
      out += '?';
    else if (length == 1)
      AddEscaped(out, utf8[at]);
    else
      out.append(utf8.substr(at, length));
    at += length;
  }
}

}  // namespace

void AppendHtmlText(std::string& out, CharsetRecoder& recoder, std::string_view text) {
  if (!recoder.KeepsAscii() || !AppendAsciiEscaped(out, text))
    AppendEscapedValid(out, recoder.Utf8(text));
}

std::string HtmlText(CharsetRecoder& recoder, std::string_view text) {
  std::string out;
  AppendHtmlText(out, recoder, text);
  return out;
}

std::string UrlSegment(std::string_view name) {
  std::string out;
  AppendUrlSegment(out, name);
  return out;
}

namespace {

constexpr std::array<bool, 256> kUrlKept = [] {
  std::array<bool, 256> kept{};
  for (int b = 0; b < 256; ++b)
    kept[b] = (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') || (b >= '0' && b <= '9') ||
              b == '-' || b == '.' || b == '_' || b == '~';
  return kept;
}();

}  // namespace

void AppendUrlSegment(std::string& out, std::string_view name) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  size_t run = 0;
  for (size_t i = 0; i < name.size(); ++i) {
    const auto b = static_cast<unsigned char>(name[i]);
    if (kUrlKept[b]) continue;
    out.append(name.data() + run, i - run);
    const char escaped[] = {'%', kHex[b >> 4], kHex[b & 15]};
    out.append(escaped, 3);
    run = i + 1;
  }
  out.append(name.data() + run, name.size() - run);
}

}  // namespace qv
