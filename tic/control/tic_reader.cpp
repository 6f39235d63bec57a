#include "tic/control/tic_reader.h"

#include <algorithm>

#include "core/refused_symlink.h"
#include "core/text.h"
#include "platform/clock.h"
#include "platform/file_ops.h"
#include "platform/wildcard.h"

namespace qv {

namespace {

// Fills address field by field as far as the text is an address; fields not
// reached keep their values, and whatever follows a complete address (a
// second address, a comment) is ignored. Part of an address over none
// leaves none: its unset fields would be written as numbers no reader takes.
void ParseAddressInto(std::string_view text, NodeAddress& address) {
  NodeAddress parsed = address;
  size_t used = 0;
  ParseAddressPrefix(text, parsed, used);
  if (parsed.zone < 0 || parsed.net < 0 || parsed.node < 0 || parsed.point < 0) return;
  address = parsed;
}

// Leading decimal digits with an optional sign, as a 64-bit value that stops
// growing instead of overflowing.
int64_t ParseSignedDecimal(std::string_view text) {
  size_t pos = 0;
  bool negative = false;
  if (pos < text.size() && (text[pos] == '-' || text[pos] == '+')) negative = text[pos++] == '-';
  int64_t value = 0;
  constexpr int64_t kLimit = int64_t{1} << 40;
  while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9') {
    if (value < kLimit) value = value * 10 + (text[pos] - '0');
    ++pos;
  }
  return negative ? -value : value;
}

// A 32-bit date field: unsigned, so dates after 2036 stay valid, with all
// bits set meaning unknown.
int64_t DateFromField(uint32_t field) {
  return field == 0xFFFFFFFFu ? kUnknownDate : static_cast<int64_t>(field);
}

bool IsHexDigits(std::string_view text) {
  return text.find_first_not_of("0123456789ABCDEFabcdef") == std::string_view::npos;
}

// Eight hexadecimal digits are the old form, a clock value; any other number
// is seconds since 1970 UTC, as control files are written today.
int64_t ParseDate(std::string_view value) {
  if (value.size() == 8 && IsHexDigits(value)) return DateFromField(ParseHex32(value));
  const int64_t unixSeconds = ParseSignedDecimal(value);
  if (unixSeconds < 0) return kUnknownDate;
  const int64_t clock = ClockFromUnix(static_cast<std::time_t>(unixSeconds));
  if (clock < 0 || clock >= int64_t{0xFFFFFFFF}) return kUnknownDate;
  return clock;
}

// A keyword is carried on only when it can be written back as the one word
// it was: no control character that would end or split its line, and room
// on the line for the blank after it.
bool CarriableKeyword(std::string_view keyword) {
  if (keyword.empty() || keyword.size() >= kMaxTicLine) return false;
  for (const unsigned char c : keyword)
    if (c < 0x20 || c == 0x7F) return false;
  return true;
}

// Only the line feed ends a line, so a carriage return may sit inside a
// value. Every text of a record is one line wherever it is written (a
// netmail, the status mail, a list): there it would start lines of its own.
// Names are checked as they are instead, and refused for it.
void ApplyKeyword(TicInfo& tic, std::string_view keyword, std::string_view rawValue) {
  auto is = [&](std::string_view k) { return EqualsNoCase(keyword, k); };
  const std::string value = TicTextValue(rawValue);
  if (is("Area")) {
    tic.area = value;
  } else if (is("Origin") || is("Source")) {
    ParseAddressInto(value, tic.origin);
  } else if (is("From")) {
    ParseAddressInto(value, tic.from);
  } else if (is("File")) {
    tic.file = TicNameValue(rawValue);
  } else if (is("Desc")) {
    if (!tic.desc) tic.desc = value;
    tic.descLines.push_back(value);
  } else if (is("LDesc")) {
    tic.ldesc.push_back(value);
  } else if (is("LFile") || is("Fullname")) {
    tic.longName = value;
  } else if (is("AreaDesc")) {
    tic.areaDesc = value;
  } else if (is("To")) {
    ParseAddressInto(value, tic.to);
  } else if (is("PW")) {
    tic.pw = value;
  } else if (is("Replaces")) {
    tic.replaces = TicNameValue(rawValue);
  } else if (is("CRC")) {
    if (!EqualsNoCase(value, "00000Crc")) tic.crc = ParseHex32(value);
  } else if (is("Path")) {
    tic.pathLines.emplace_back(value);
  } else if (is("SeenBy")) {
    NodeAddress address{0, 0, 0, 0};
    ParseAddressInto(value, address);
    tic.seenBy.push_back(address);
  } else if (is("Size")) {
    tic.size = ParseSignedDecimal(value);
  } else if (is("Date")) {
    tic.date = ParseDate(value);
  } else if (is("Created")) {
    tic.created = value;
  } else if (CarriableKeyword(keyword)) {
    tic.carried.push_back({std::string(keyword), value});
  }
}

void ApplyLine(TicInfo& tic, std::string_view line) {
  if (line.empty()) return;
  const size_t blank = line.find(' ');
  if (blank == std::string_view::npos) {
    ApplyKeyword(tic, line, {});
    return;
  }
  const size_t valueStart = line.find_first_not_of(' ', blank);
  ApplyKeyword(tic, line.substr(0, blank),
               valueStart == std::string_view::npos ? std::string_view() : line.substr(valueStart));
}

// Size and Date the control file left open come from the data file, when it
// already lies in the inbound directory.
void FillFromDataFile(Env& env, const std::string& inbound, TicInfo& tic) {
  if (!tic.file || (tic.size != kUnknownSize && tic.date != kUnknownDate)) return;
  const auto info = env.Stat(ExistingPathNoCase(env, inbound, *tic.file));
  if (!info || info->isDirectory) return;
  if (tic.date == kUnknownDate) tic.date = info->modified;
  if (tic.size == kUnknownSize) tic.size = static_cast<int64_t>(info->size);
}

}  // namespace

uint32_t ParseHex32(std::string_view text) {
  uint32_t value = 0;
  for (const char c : text) {
    uint32_t digit;
    if (c >= '0' && c <= '9')
      digit = static_cast<uint32_t>(c - '0');
    else if (c >= 'A' && c <= 'F')
      digit = static_cast<uint32_t>(c - 'A' + 10);
    else if (c >= 'a' && c <= 'f')
      digit = static_cast<uint32_t>(c - 'a' + 10);
    else
      break;
    value = value * 16 + digit;
  }
  return value;
}

namespace {

// A control file written with carriage returns alone (as some systems end
// their lines) holds no line feed at all; its lines end at each CR instead.
// Read whole only to tell: a control file that long holds a line feed.
std::optional<std::string> CarriageReturnOnlyText(BufFile& stream) {
  constexpr size_t kLongestLook = 256 * 1024;
  const int64_t start = stream.Position();
  std::string text;
  char chunk[BufFile::kBufferSize];
  while (text.size() < kLongestLook) {
    const size_t got = stream.Read(chunk, sizeof chunk);
    if (got == 0) break;
    text.append(chunk, got);
    if (text.find('\n') != std::string::npos) break;
  }
  stream.Seek(start, SeekOrigin::kStart);
  if (text.find('\n') != std::string::npos || text.find('\r') == std::string::npos)
    return std::nullopt;
  return text;
}

void ParseCarriageReturnLines(TicInfo& tic, std::string_view text) {
  bool continues = false;
  while (!text.empty()) {
    const size_t end = std::min(text.find('\r'), kMaxTicLine);
    // As with line feeds, the rest of an overlong line is not carried on.
    const size_t carriedBefore = tic.carried.size();
    ApplyLine(tic, text.substr(0, end));
    if (continues) tic.carried.resize(carriedBefore);
    continues = end == kMaxTicLine;
    text.remove_prefix(std::min(text.size(), continues ? end : end + 1));
  }
}

}  // namespace

TicInfo ParseTicLines(BufFile& stream) {
  TicInfo tic;
  if (const auto text = CarriageReturnOnlyText(stream)) {
    ParseCarriageReturnLines(tic, *text);
    return tic;
  }
  bool continues = false;
  while (auto line = stream.ReadLine(kMaxTicLine)) {
    const bool full = line->size() == kMaxTicLine;
    // A piece that fills the limit may stop between the CR and the LF of its
    // line end; the CR then belongs to the line end, not to the value.
    if (full)
      while (!line->empty() && line->back() == '\r') line->pop_back();
    // The rest of an overlong line is no line of its own: it is read, but
    // never carried on as if it were a keyword.
    const size_t carriedBefore = tic.carried.size();
    ApplyLine(tic, *line);
    if (continues) tic.carried.resize(carriedBefore);
    continues = full;
  }
  return tic;
}

TicInfo ParseTicText(std::string text) {
  BufFile stream = BufFile::FromBytes(std::move(text));
  return ParseTicLines(stream);
}

std::optional<TicInfo> ReadTicFile(RunContext& run, const std::string& ticFileName,
                                   std::optional<FileInfo>* file) {
  std::optional<TicInfo> tic = ReadControlFile(run, ticFileName, file);
  if (tic) FillFromDataFile(run.env, run.config.inbound, *tic);
  return tic;
}

std::optional<TicInfo> ReadControlFile(RunContext& run, const std::string& ticFileName,
                                       std::optional<FileInfo>* file) {
  BufFile stream = BufFile::Open(run.env, ticFileName, OpenMode::kRead);
  if (!stream.IsOpen()) {
    RefusedSymlink(run.log, stream.status(), ticFileName);
    return std::nullopt;
  }
  if (file) *file = stream.handle()->Info();
  TicInfo tic = ParseTicLines(stream);
  // What came before a read error is not the whole record.
  if (stream.ReadFailed()) {
    run.log.Message("Can't read control file %s", ticFileName.c_str());
    return std::nullopt;
  }
  return tic;
}

}  // namespace qv
