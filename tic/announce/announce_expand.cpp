#include "tic/announce/announce_expand.h"

#include <algorithm>
#include <optional>

#include "core/text.h"
#include "platform/wildcard.h"

namespace qv {

namespace {

// Code page 437: 0x84 is the a with umlaut.
constexpr const char* kGermanMonths[12] = {"Jan", "Feb", "M\x84r", "Apr", "Mai", "Jun",
                                           "Jul", "Aug", "Sep", "Okt", "Nov", "Dez"};

// Where %FD wraps: a word that would reach this column goes on a new line,
// and a description that starts past kFreshLineColumn starts on one.
constexpr size_t kWrapColumn = 70;
constexpr size_t kFreshLineColumn = 60;

// A width wider than any message is as good as infinite.
constexpr size_t kMaxWidth = 1 << 20;

bool StartsWithNoCase(std::string_view text, std::string_view start) {
  return text.size() >= start.size() && EqualsNoCase(text.substr(0, start.size()), start);
}

bool IsDescriptionBlank(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

std::string TwoDigits(int value) { return Format("%02d", value); }

int Hour12(int hour) { return hour % 12 == 0 ? 12 : hour % 12; }

// The text being appended to, which stops taking bytes at its limit.
class Output {
 public:
  Output(std::string& text, size_t limit) : text_(text), limit_(limit) {}

  // False once the limit is reached.
  bool Put(char c) {
    if (c == '\0') return true;
    if (text_.size() >= limit_) {
      cut_ = true;
      return false;
    }
    text_ += c;
    return true;
  }
  bool Put(std::string_view value) {
    for (char c : value)
      if (!Put(c)) return false;
    return true;
  }
  // A text from outside (a description, a name, a tag): its control bytes
  // shown as '?', so that none starts a kludge line of the message, and a
  // blank before it where it would start a line the tosser takes for the
  // message's own seen-by list.
  bool PutOutside(std::string_view value) {
    const std::string shown = ShownText(value);
    if (Column() == 0 && StartsWithNoCase(shown, "SEEN-BY") && !Put(' ')) return false;
    return Put(shown);
  }
  // value from outside, cut or padded with blanks to width; 0 is no width.
  void PutWidth(std::string_view value, size_t width) {
    if (width == 0) {
      PutOutside(value);
      return;
    }
    if (!PutOutside(value.substr(0, width))) return;
    for (size_t n = value.size(); n < width; ++n)
      if (!Put(' ')) return;
  }
  size_t Column() const {
    const size_t lineEnd = text_.rfind('\r');
    return lineEnd == std::string::npos ? text_.size() : text_.size() - lineEnd - 1;
  }
  bool cut() const { return cut_; }

 private:
  std::string& text_;
  size_t limit_;
  bool cut_ = false;
};

void PutDescription(Output& out, std::string_view desc) {
  size_t at = desc.find_first_not_of(" \t\n\v\f\r");
  if (at == std::string_view::npos) return;
  size_t column = out.Column();
  size_t indent = column;
  if (column > kFreshLineColumn) {
    if (!out.Put('\r')) return;
    column = indent = 0;
  }
  while (at < desc.size()) {
    size_t end = at;
    while (end < desc.size() && !IsDescriptionBlank(desc[end])) ++end;
    const std::string_view word = desc.substr(at, end - at);
    if (column + word.size() >= kWrapColumn) {
      if (!out.Put('\r') || !out.Put(std::string(indent, ' '))) return;
      column = indent;
    }
    if (!out.PutOutside(word)) return;
    column += word.size() + 1;
    at = end;
    while (at < desc.size() && IsDescriptionBlank(desc[at])) ++at;
    if (at < desc.size() && !out.Put(' ')) return;
  }
}

std::optional<std::string> FileValue(char code, const TicInfo& file) {
  switch (code) {
    case 'A':
      return file.area;
    case 'N':
      return file.file;
    case 'S':
      if (file.size == kUnknownSize) return std::nullopt;
      return std::to_string(file.size);
    case 'O':
      if (file.origin == kNoAddress) return std::nullopt;
      return FormatAddress(file.origin);
    default:
      return std::nullopt;
  }
}

// %F and its letter at templ[at]; the position after what it used.
size_t PutFileCode(Output& out, std::string_view templ, size_t at, size_t width,
                   const TemplateRecord& record) {
  if (at >= templ.size()) return at;
  const char code = UpperCaseLetter(templ[at]);
  if (!record.file) return at + 1;
  if (code == 'D') {
    if (record.file->desc) PutDescription(out, *record.file->desc);
  } else if (const auto value = FileValue(code, *record.file)) {
    out.PutWidth(*value, width);
  }
  return at + 1;
}

// The date code whose letter is at templ[at] (if there is one); the position
// after what it used: a letter that names no date form is left for the
// template.
size_t PutDateCode(Output& out, std::string_view templ, size_t at, TemplateClock& clock) {
  const LocalTime now = clock.Read();
  const int year2 = now.year % 100;
  const char code = at < templ.size() ? templ[at] : '\0';
  switch (code) {
    case 'Y':
      out.Put(std::to_string(now.year));
      break;
    case 'y':
      out.Put(TwoDigits(year2));
      break;
    case 'N':
      out.Put(kMonthNames[now.month - 1]);
      break;
    case 'n':
      out.Put(kGermanMonths[now.month - 1]);
      break;
    case 'M':
    case 'm':
      out.Put(TwoDigits(now.month));
      break;
    case 'D':
    case 'd':
      out.Put(TwoDigits(now.day));
      break;
    case 'E':
    case 'e':
      out.Put(Format("%02d-%02d-%02d", now.month, now.day, year2));
      break;
    default:
      out.Put(Format("%02d.%02d.%02d", now.day, now.month, year2));
      return at;
  }
  return at + 1;
}

size_t PutTimeCode(Output& out, std::string_view templ, size_t at, TemplateClock& clock) {
  const LocalTime now = clock.Read();
  const bool pm = now.hour >= 12;
  const char code = at < templ.size() ? templ[at] : '\0';
  switch (code) {
    case 'H':
      out.Put(TwoDigits(now.hour));
      break;
    case 'h':
      out.Put(TwoDigits(Hour12(now.hour)));
      break;
    case 'M':
    case 'm':
      out.Put(TwoDigits(now.minute));
      break;
    case 'A':
      out.Put(pm ? "PM" : "AM");
      break;
    case 'a':
      out.Put(pm ? "pm" : "am");
      break;
    case 'E':
    case 'e': {
      const char* half = code == 'E' ? (pm ? "PM" : "AM") : (pm ? "pm" : "am");
      out.Put(Format("%02d:%02d", Hour12(now.hour), now.minute) + half);
      break;
    }
    default:
      out.Put(Format("%02d:%02d", now.hour, now.minute));
      return at;
  }
  return at + 1;
}

// The code that starts after the "%" at templ[at]; the position after it.
size_t PutCode(Output& out, std::string_view templ, size_t at, const TemplateRecord& record,
               TemplateClock& clock) {
  size_t width = 0;
  for (; at < templ.size() && templ[at] >= '0' && templ[at] <= '9'; ++at)
    width = std::min(kMaxWidth, width * 10 + static_cast<size_t>(templ[at] - '0'));
  if (at >= templ.size()) return at;
  const char letter = templ[at];
  switch (UpperCaseLetter(letter)) {
    case 'G':
      if (record.group) out.PutWidth(*record.group, width);
      return at + 1;
    case 'A':
      if (record.address) out.PutWidth(FormatAddress(*record.address), width);
      return at + 1;
    case 'F':
      return PutFileCode(out, templ, at + 1, width, record);
    case 'D':
      return PutDateCode(out, templ, at + 1, clock);
    case 'T':
      return PutTimeCode(out, templ, at + 1, clock);
    case '%':
      out.Put('%');
      return at + 1;
    default:
      return at + 1;
  }
}

}  // namespace

LocalTime TemplateClock::Read() {
  last = BreakDownClock(env.Now());
  read = true;
  return last;
}

ExpandResult ExpandTemplate(std::string& text, size_t limit, std::string_view templ,
                            const TemplateRecord& record, TemplateClock& clock) {
  Output out(text, limit);
  for (size_t at = 0; at < templ.size() && !out.cut();) {
    const char c = templ[at];
    if (c == '%') {
      at = PutCode(out, templ, at + 1, record, clock);
      continue;
    }
    out.Put(c == '\n' ? '\r' : c);
    ++at;
  }
  return out.cut() ? ExpandResult::kCut : ExpandResult::kWhole;
}

}  // namespace qv
