#include "tic/file_lists/text_file_list.h"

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

void AddDescriptionLines(std::string& out, const std::string& text, bool& first) {
  for (const std::string& line : WrapText(PrintableText(text), kDescriptionWidth)) {
    if (!first) out.append(kDescriptionColumn, ' ');
    out += line;
    out += "\r\n";
    first = false;
  }
}

void AddFile(std::string& out, const ListedAreaFile& file) {
  const std::string name = PrintableText(file.name);
  out += name;
  // A name too long for its column stands on a line of its own.
  if (name.size() >= kNameColumn) {
    out += "\r\n";
    out.append(kNameColumn, ' ');
  } else {
    out.append(kNameColumn - name.size(), ' ');
  }
  out += Format("%9llu %s ", static_cast<unsigned long long>(file.size), ListDate(file.date).c_str());
  bool first = true;
  AddDescriptionLines(out, file.description, first);
  for (const std::string& more : file.longDescription) AddDescriptionLines(out, more, first);
  if (first) {
    out.pop_back();  // the blank after the date
    out += "\r\n";
  }
}

}  // namespace

std::string ListDate(int64_t clockValue) {
  const LocalTime t = BreakDownClock(clockValue);
  return Format("%04d-%02d-%02d", t.year, t.month, t.day);
}

std::string TextListOfArea(const ListedArea& area) {
  std::string out;
  out.reserve(area.files.size() * 96 + 512);
  out += PrintableText(area.area->tag + "  " + area.area->description);
  out += "\r\n";
  AddRule(out, '=');
  for (const ListedAreaFile& file : area.files) AddFile(out, file);
  if (area.files.empty()) out += "No files.\r\n";
  AddRule(out, '-');
  out += Format("%zu files, %llu bytes\r\n\r\n", area.files.size(),
                static_cast<unsigned long long>(area.bytes));
  return out;
}

}  // namespace qv
