#include "manager/request_lines.h"

#include "core/text.h"

namespace qv {

namespace {

constexpr char kKludge = '\x01';

std::string_view WithoutTrailingBlanks(std::string_view line) {
  const size_t end = line.find_last_not_of(kBlankTab);
  return end == std::string_view::npos ? std::string_view() : line.substr(0, end + 1);
}

}  // namespace

RequestLine ClassifyRequestLine(std::string_view line) {
  RequestLine out;
  out.line = WithoutTrailingBlanks(line);
  if (out.line.empty() || out.line.front() == kKludge) return out;
  switch (out.line.front()) {
    case '-':
      out.kind = out.line.starts_with("---") ? RequestLineKind::kEnd : RequestLineKind::kRemove;
      out.argument = out.line.substr(1);
      break;
    case '%':
      out.kind = RequestLineKind::kCommand;
      out.argument = out.line.substr(1);
      break;
    case '+':
      out.kind = RequestLineKind::kAdd;
      out.argument = out.line.substr(1);
      break;
    default:
      out.kind = RequestLineKind::kAdd;
      out.argument = out.line;
      break;
  }
  return out;
}

bool RequestLines::Next(RequestLine& out) {
  if (pos_ >= text_.size()) return false;
  const size_t cr = text_.find('\r', pos_);
  const size_t end = cr == std::string_view::npos ? text_.size() : cr;
  out = ClassifyRequestLine(text_.substr(pos_, end - pos_));
  pos_ = end + 1;
  if (pos_ < text_.size() && text_[pos_] == '\n') ++pos_;
  return true;
}

}  // namespace qv
