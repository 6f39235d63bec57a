#include "tic/file_lists/text_file_list.h"

#include <charconv>

#include "core/text.h"
#include "platform/clock.h"

namespace qv {

namespace {

constexpr size_t kNameColumn = 13;
// Name, size and date take the columns before the description.
constexpr size_t kDescriptionColumn = kNameColumn + 10 + 11;
constexpr size_t kDescriptionWidth = kTextListWidth - kDescriptionColumn;

void AddRule(std::string& out, char c) {
  out.append(kTextListWidth, c);
  out += "\r\n";
}

void AddDescriptionLines(std::string& out, std::string_view text, bool& first) {
  std::string printable;
  if (!IsPrintableText(text)) text = printable = ShownColumnText(text);
  ForEachWrappedLine(text, kDescriptionWidth, [&](std::string_view line) {
    if (!first) out.append(kDescriptionColumn, ' ');
    out += line;
    out += "\r\n";
    first = false;
  });
}

void AddFile(std::string& out, ListDates& dates, const FileListEntry& file) {
  const std::string printable = IsPrintableText(file.name) ? std::string() : ShownColumnText(file.name);
  const std::string_view name = printable.empty() ? file.name : printable;
  out += name;
  // A name too long for its column stands on a line of its own.
  if (name.size() >= kNameColumn) {
    out += "\r\n";
    out.append(kNameColumn, ' ');
  } else {
    out.append(kNameColumn - name.size(), ' ');
  }
  char size[24];
  const size_t digits = static_cast<size_t>(std::to_chars(size, size + sizeof size, file.size).ptr - size);
  if (digits < 9) out.append(9 - digits, ' ');
  out.append(size, digits);
  out += ' ';
  out += dates.Of(file.date);
  out += ' ';
  bool first = true;
  AddDescriptionLines(out, file.description, first);
  for (const std::string_view more : file.longDescription) AddDescriptionLines(out, more, first);
  if (first) {
    out.pop_back();  // the blank after the date
    out += "\r\n";
  }
}

}  // namespace

void AppendListDate(std::string& out, int64_t clockValue) {
  const LocalTime t = BreakDownClock(clockValue);
  char text[] = "0000-00-00";
  // Digits from the last one of a field back to its first.
  const auto put = [&](size_t first, size_t digits, int value) {
    for (size_t i = first + digits; i-- > first; value /= 10)
      text[i] = static_cast<char>('0' + value % 10);
  };
  put(0, 4, t.year);
  put(5, 2, t.month);
  put(8, 2, t.day);
  out.append(text, 10);
}

std::string ListDate(int64_t clockValue) {
  std::string text;
  AppendListDate(text, clockValue);
  return text;
}

std::string_view ListDates::Of(int64_t clockValue) {
  // The day of the clock value, rounded down for one before 1968.
  const int64_t day = clockValue / 86400 - (clockValue % 86400 < 0);
  if (!known_ || day != day_) {
    text_.clear();
    AppendListDate(text_, clockValue);
    day_ = day;
    known_ = true;
  }
  return text_;
}

void AppendTextListOfArea(std::string& out, const FileListArea& area) {
  out.reserve(out.size() + area.files.size() * 160 + 512);
  out += ShownColumnText(area.area->tag + "  " + area.area->description);
  out += "\r\n";
  AddRule(out, '=');
  ListDates dates;
  for (const FileListEntry& file : area.files) AddFile(out, dates, file);
  if (area.files.empty()) out += "No files.\r\n";
  AddRule(out, '-');
  out += Format("%zu files, %llu bytes\r\n\r\n", area.files.size(),
                static_cast<unsigned long long>(area.bytes));
}

std::string TextListOfArea(const FileListArea& area) {
  std::string out;
  AppendTextListOfArea(out, area);
  return out;
}

}  // namespace qv
