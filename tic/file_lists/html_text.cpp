#include "tic/file_lists/html_text.h"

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

bool NeedsNoRecoding(std::string_view text) {
  for (const char c : text)
    if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) > 0x7E) return false;
  return true;
}

// Printable ASCII needs only its five characters escaped; the runs between
// them are appended whole.
void AppendAsciiEscaped(std::string& out, std::string_view text) {
  size_t run = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c != '&' && c != '<' && c != '>' && c != '"' && c != '\'') continue;
    out.append(text.substr(run, i - run));
    AddEscaped(out, c);
    run = i + 1;
  }
  out.append(text.substr(run));
}

void AppendEscapedValid(std::string& out, std::string_view utf8) {
  for (size_t at = 0; at < utf8.size();) {
    size_t length = 1;
    const uint32_t point = CodePointAt(utf8, at, length);
    if (!Forbidden(point)) {
      if (length == 1)
        AddEscaped(out, utf8[at]);
      else
        out.append(utf8.substr(at, length));
    }
    at += length;
  }
}

}  // namespace

void AppendHtmlText(std::string& out, CharsetRecoder& recoder, std::string_view text) {
  if (NeedsNoRecoding(text))
    AppendAsciiEscaped(out, text);
  else
    AppendEscapedValid(out, recoder.ToUtf8(text));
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

void AppendUrlSegment(std::string& out, std::string_view name) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  for (const char c : name) {
    const auto b = static_cast<unsigned char>(c);
    if ((b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') || (b >= '0' && b <= '9') ||
        c == '-' || c == '.' || c == '_' || c == '~') {
      out += c;
    } else {
      out += '%';
      out += kHex[b >> 4];
      out += kHex[b & 15];
    }
  }
}

}  // namespace qv
