#include "core/msg_base.h"

#include <algorithm>
#include <cstdio>
#include <limits>

#include "core/text.h"
#include "platform/clock.h"
#include "platform/file_ops.h"
#include "platform/wildcard.h"

namespace qv {

namespace {

// Offsets of the stored header.
constexpr size_t kFromOffset = 0;
constexpr size_t kToOffset = 36;
constexpr size_t kSubjectOffset = 72;
constexpr size_t kDateOffset = 144;
constexpr size_t kTimesReadOffset = 164;
constexpr size_t kDestNodeOffset = 166;
constexpr size_t kOrigNodeOffset = 168;
constexpr size_t kCostOffset = 170;
constexpr size_t kOrigNetOffset = 172;
constexpr size_t kDestNetOffset = 174;
constexpr size_t kDestZoneOffset = 176;
constexpr size_t kOrigZoneOffset = 178;
constexpr size_t kDestPointOffset = 180;
constexpr size_t kOrigPointOffset = 182;
constexpr size_t kReplyToOffset = 184;
constexpr size_t kAttributesOffset = 186;
constexpr size_t kNextReplyOffset = 188;

// Numbers to try past a name another program took meanwhile.
constexpr int kCreateAttempts = 1000;

void PutField(std::string& data, size_t offset, size_t fieldSize, std::string_view text) {
  const size_t n = std::min(text.size(), fieldSize - 1);
  data.replace(offset, n, text.substr(0, n));
}

void PutWord(std::string& data, size_t offset, uint16_t value) {
  data[offset] = static_cast<char>(value & 0xFF);
  data[offset + 1] = static_cast<char>(value >> 8);
}

// Writers leave junk after the terminating zero; a field without one keeps
// the room for it, as the writer would.
std::string GetField(std::string_view data, size_t offset, size_t fieldSize) {
  const std::string_view field = data.substr(offset, fieldSize - 1);
  return std::string(field.substr(0, field.find('\0')));
}

uint16_t GetWord(std::string_view data, size_t offset) {
  return static_cast<uint16_t>(static_cast<uint8_t>(data[offset]) |
                               static_cast<uint8_t>(data[offset + 1]) << 8);
}

uint16_t Word(int16_t value) { return static_cast<uint16_t>(value); }
int16_t Signed(uint16_t value) { return static_cast<int16_t>(value); }

std::optional<uint16_t> ParseNumber16(std::string_view text) {
  if (text.empty() || text.size() > 5) return std::nullopt;
  uint32_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<uint32_t>(c - '0');
  }
  if (value > 0xFFFF) return std::nullopt;
  return static_cast<uint16_t>(value);
}

std::string Kludges(const MsgHeader& h) {
  const NodeAddress& d = h.destination;
  const NodeAddress& o = h.origin;
  std::string out = Format("\x01INTL %u:%u/%u %u:%u/%u\r", Word(d.zone), Word(d.net), Word(d.node),
                           Word(o.zone), Word(o.net), Word(o.node));
  if (o.point != 0) out += Format("\x01" "FMPT %u\r", Word(o.point));
  if (d.point != 0) out += Format("\x01TOPT %u\r", Word(d.point));
  return out;
}

// Takes zones and points from the kludges a tosser reads them from.
void ApplyKludge(std::string_view line, MsgHeader& h) {
  if (line.starts_with("INTL ")) {
    const auto words = SplitWords(line.substr(5), kBlankTab, 3);
    if (words.size() < 2) return;
    const auto destination = ParseAddress(words[0]);
    const auto origin = ParseAddress(words[1]);
    if (!destination || !origin) return;
    h.destination.zone = destination->zone;
    h.origin.zone = origin->zone;
  } else if (line.starts_with("FMPT ") || line.starts_with("TOPT ")) {
    const auto words = SplitWords(line.substr(5), kBlankTab, 1);
    const auto point = words.empty() ? std::nullopt : ParseNumber16(words[0]);
    if (!point) return;
    (line[0] == 'F' ? h.origin : h.destination).point = Signed(*point);
  }
}

// Splits the control lines off the start of body into control.
std::string_view SplitControl(std::string_view body, std::string& control, MsgHeader& h) {
  while (!body.empty() && body[0] == '\x01') {
    size_t end = body.find('\r');
    const size_t length = end == std::string_view::npos ? body.npos : end - 1;
    const std::string_view line = body.substr(1, length);
    ApplyKludge(line, h);
    end = end == std::string_view::npos ? body.size() : end + 1;
    if (end < body.size() && body[end] == '\n') ++end;
    control.append(body.substr(0, end));
    body.remove_prefix(end);
  }
  return body;
}

// The message number of a stored file name: digits and ".msg" in either
// case. canonical tells whether the digits are the number's plain form.
std::optional<uint32_t> NumberOfName(std::string_view name, bool& canonical) {
  const size_t dot = name.find('.');
  if (dot == 0 || dot == std::string_view::npos || dot > 10) return std::nullopt;
  const std::string_view ext = name.substr(dot + 1);
  if (ext.size() != 3 || (ext[0] | 0x20) != 'm' || (ext[1] | 0x20) != 's' ||
      (ext[2] | 0x20) != 'g')
    return std::nullopt;
  uint64_t value = 0;
  for (char c : name.substr(0, dot)) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<uint64_t>(c - '0');
  }
  if (value == 0 || value > std::numeric_limits<uint32_t>::max()) return std::nullopt;
  canonical = name[0] != '0';
  return static_cast<uint32_t>(value);
}

std::optional<std::string> ReadBounded(Env& env, const std::string& path, size_t limit) {
  OpenResult r = OpenRetrying(env, path, OpenMode::kRead);
  if (!r.ok()) return std::nullopt;
  std::string data;
  char buffer[16384];
  while (data.size() < limit) {
    const int64_t n = r.file->Read(buffer, std::min(sizeof buffer, limit - data.size()));
    if (n < 0) return std::nullopt;
    if (n == 0) break;
    data.append(buffer, static_cast<size_t>(n));
  }
  return data;
}

}  // namespace

PackedDate PackDate(int64_t clockValue) {
  const LocalTime t = BreakDownClock(clockValue);
  const int year = std::clamp(t.year, 1980, 1980 + 127);
  PackedDate p;
  p.date = static_cast<uint16_t>(t.day | t.month << 5 | (year - 1980) << 9);
  p.time = static_cast<uint16_t>(t.second / 2 | t.minute << 5 | t.hour << 11);
  return p;
}

std::string DateText(PackedDate packed) {
  const int day = packed.date & 0x1F;
  const int month = std::clamp((packed.date >> 5) & 0x0F, 1, 12);
  const int year = 1980 + (packed.date >> 9);
  return DateText(day, month, year, packed.time >> 11, (packed.time >> 5) & 0x3F,
                  (packed.time & 0x1F) * 2);
}

std::string DateText(int day, int month, int year, int hour, int minute, int second) {
  return Format("%02d %s %02d  %02d:%02d:%02d", day, kMonthNames[month - 1], year % 100, hour,
                minute, second);
}

std::optional<PackedDate> ParseDateText(std::string_view text) {
  int day = 0, year = 0, hour = 0, minute = 0, second = 0;
  char month[4] = {};
  const std::string copy(text);
  if (std::sscanf(copy.c_str(), "%2d %3s %2d %2d:%2d:%2d", &day, month, &year, &hour, &minute,
                  &second) != 6)
    return std::nullopt;
  int monthNumber = 0;
  for (int i = 0; i < 12; ++i)
    if (EqualsNoCase(month, kMonthNames[i])) monthNumber = i + 1;
  year += year < 80 ? 2000 : 1900;
  if (monthNumber == 0 || !IsValidDate(year, monthNumber, day) || hour > 23 || minute > 59 ||
      second > 59 || hour < 0 || minute < 0 || second < 0)
    return std::nullopt;
  PackedDate p;
  p.date = static_cast<uint16_t>(day | monthNumber << 5 | (year - 1980) << 9);
  p.time = static_cast<uint16_t>(second / 2 | minute << 5 | hour << 11);
  return p;
}

std::string EncodeMessage(const MsgHeader& h, std::string_view text, int64_t now) {
  std::string data(kMsgHeaderSize, '\0');
  PutField(data, kFromOffset, kMsgNameField, h.fromName);
  PutField(data, kToOffset, kMsgNameField, h.toName);
  PutField(data, kSubjectOffset, kMsgSubjectField, h.subject);
  const PackedDate zero;
  const std::string date = !h.dateText.empty()     ? h.dateText
                           : h.dateWritten != zero ? DateText(h.dateWritten)
                                                   : DateText(PackDate(now));
  PutField(data, kDateOffset, kMsgDateField, date);
  PutWord(data, kTimesReadOffset, h.timesRead);
  PutWord(data, kDestNodeOffset, Word(h.destination.node));
  PutWord(data, kOrigNodeOffset, Word(h.origin.node));
  PutWord(data, kCostOffset, h.cost);
  PutWord(data, kOrigNetOffset, Word(h.origin.net));
  PutWord(data, kDestNetOffset, Word(h.destination.net));
  PutWord(data, kDestZoneOffset, Word(h.destination.zone));
  PutWord(data, kOrigZoneOffset, Word(h.origin.zone));
  PutWord(data, kDestPointOffset, Word(h.destination.point));
  PutWord(data, kOrigPointOffset, Word(h.origin.point));
  PutWord(data, kReplyToOffset, h.replyTo);
  PutWord(data, kAttributesOffset, static_cast<uint16_t>(h.attributes & 0xFFFF));
  PutWord(data, kNextReplyOffset, h.nextReply);
  data += Kludges(h);
  // A reader takes a LF right after a control line's CR as part of that line
  // end: a text that starts with one gets a second.
  if (text.starts_with('\n')) data += '\n';
  data.append(text);
  data += '\0';
  return data;
}

std::optional<DecodedMessage> DecodeMessage(std::string_view data) {
  if (data.size() < kMsgHeaderSize) return std::nullopt;
  DecodedMessage m;
  MsgHeader& h = m.header;
  h.fromName = GetField(data, kFromOffset, kMsgNameField);
  h.toName = GetField(data, kToOffset, kMsgNameField);
  h.subject = GetField(data, kSubjectOffset, kMsgSubjectField);
  h.dateText = GetField(data, kDateOffset, kMsgDateField);
  h.dateWritten = ParseDateText(h.dateText).value_or(PackedDate{});
  h.timesRead = GetWord(data, kTimesReadOffset);
  h.destination.node = Signed(GetWord(data, kDestNodeOffset));
  h.origin.node = Signed(GetWord(data, kOrigNodeOffset));
  h.cost = GetWord(data, kCostOffset);
  h.origin.net = Signed(GetWord(data, kOrigNetOffset));
  h.destination.net = Signed(GetWord(data, kDestNetOffset));
  h.destination.zone = Signed(GetWord(data, kDestZoneOffset));
  h.origin.zone = Signed(GetWord(data, kOrigZoneOffset));
  h.destination.point = Signed(GetWord(data, kDestPointOffset));
  h.origin.point = Signed(GetWord(data, kOrigPointOffset));
  h.replyTo = GetWord(data, kReplyToOffset);
  h.attributes = GetWord(data, kAttributesOffset);
  h.nextReply = GetWord(data, kNextReplyOffset);
  std::string_view body = data.substr(kMsgHeaderSize);
  body = body.substr(0, body.find('\0'));
  m.text = std::string(SplitControl(body, m.control, h));
  return m;
}

MsgHandle::~MsgHandle() { Close(); }

uint32_t MsgHandle::Read(MsgHeader* header, uint32_t offset, uint32_t count, std::string* text) {
  if (header) *header = header_;
  if (!text || offset >= text_.size()) return 0;
  const size_t n = std::min<size_t>(count, text_.size() - offset);
  text->append(text_, offset, n);
  return static_cast<uint32_t>(n);
}

uint32_t MsgHandle::TextLength() const { return static_cast<uint32_t>(text_.size()); }

bool MsgHandle::Write(bool append, const MsgHeader* header, std::string_view text,
                      uint32_t totalLength) {
  (void)totalLength;
  if (!forWriting_ || closed_) return false;
  if (!append) {
    if (!header || headerWritten_) return false;
    header_ = *header;
    headerWritten_ = true;
    text_.assign(text);
    return true;
  }
  if (!headerWritten_) return false;
  text_.append(text);
  return true;
}

bool MsgHandle::Close() {
  if (closed_) return closeResult_;
  closed_ = true;
  if (!forWriting_) return closeResult_ = true;
  return closeResult_ = headerWritten_ && area_.Store(*this);
}

std::unique_ptr<MsgArea> MsgArea::Open(Env& env, const std::string& directory) {
  if (directory.empty()) return nullptr;
  const auto info = env.Stat(directory);
  if (!info || !info->isDirectory) return nullptr;
  std::unique_ptr<MsgArea> area(new MsgArea(env, WithTrailingSlash(directory)));
  area->Scan();
  return area;
}

void MsgArea::Scan() {
  files_.clear();
  highestSeen_ = 0;
  for (const DirEntry& e : env_.Search(directory_, "*.msg", SearchKind::kFilesOnly)) {
    bool canonical = false;
    const auto number = NumberOfName(e.name, canonical);
    if (!number) continue;
    highestSeen_ = std::max(highestSeen_, *number);
    if (!canonical) continue;
    // Of "5.msg" and "5.MSG" the tossers' lower-case name wins.
    auto [it, inserted] = files_.emplace(*number, e.name);
    if (!inserted && e.name.ends_with(".msg")) it->second = e.name;
  }
}

uint32_t MsgArea::HighMsg() const { return files_.empty() ? 0 : files_.rbegin()->first; }

uint32_t MsgArea::NextMsg(uint32_t after) const {
  const auto it = files_.upper_bound(after);
  return it == files_.end() ? 0 : it->first;
}

std::unique_ptr<MsgHandle> MsgArea::CreateMsg() {
  if (std::max(HighMsg(), highestSeen_) == std::numeric_limits<uint32_t>::max()) return nullptr;
  return std::unique_ptr<MsgHandle>(new MsgHandle(*this, true));
}

std::unique_ptr<MsgHandle> MsgArea::OpenMsg(uint32_t number) {
  const auto it = files_.find(number);
  if (it == files_.end()) return nullptr;
  const auto data = ReadBounded(env_, directory_ + it->second, kMaxStoredMessage);
  if (!data) return nullptr;
  auto decoded = DecodeMessage(*data);
  if (!decoded) return nullptr;
  std::unique_ptr<MsgHandle> message(new MsgHandle(*this, false));
  message->number_ = number;
  message->header_ = std::move(decoded->header);
  message->control_ = std::move(decoded->control);
  message->text_ = std::move(decoded->text);
  return message;
}

bool MsgArea::Store(MsgHandle& message) {
  const std::string data = EncodeMessage(message.header_, message.text_, env_.Now());
  uint32_t number = std::max<uint32_t>(std::max(HighMsg(), highestSeen_), 1);
  for (int attempt = 0; attempt < kCreateAttempts; ++attempt) {
    if (number == std::numeric_limits<uint32_t>::max()) return false;
    ++number;
    const std::string name = std::to_string(number) + ".msg";
    const NewFileStatus written = WriteNewFile(env_, directory_ + name, data);
    if (written == NewFileStatus::kExists) continue;
    if (written != NewFileStatus::kWritten) return false;
    files_[number] = name;
    highestSeen_ = std::max(highestSeen_, number);
    message.number_ = number;
    return true;
  }
  return false;
}

uint32_t MsgArea::ReserveMsg() {
  const uint32_t highest = std::max<uint32_t>(std::max(HighMsg(), highestSeen_), 1);
  if (highest == std::numeric_limits<uint32_t>::max()) return 0;
  highestSeen_ = highest + 1;
  return highestSeen_;
}

std::string MsgArea::MsgPath(uint32_t number) const {
  return directory_ + std::to_string(number) + ".msg";
}

std::optional<std::string> MsgArea::PathOfMsg(uint32_t number) const {
  const auto it = files_.find(number);
  if (it == files_.end()) return std::nullopt;
  return directory_ + it->second;
}

bool MsgArea::KillMsg(uint32_t number) {
  const auto it = files_.find(number);
  if (it == files_.end()) return false;
  const std::string path = directory_ + it->second;
  if (!RemoveIfThere(env_, path)) return false;
  files_.erase(it);
  return true;
}

uint32_t MsgArea::MsgnToUid(uint32_t number) const { return files_.count(number) ? number : 0; }

uint32_t MsgArea::UidToMsgn(uint32_t uid, UidMode mode) const {
  if (mode == UidMode::kExact) return files_.count(uid) ? uid : 0;
  auto it = files_.upper_bound(uid);
  return it == files_.begin() ? 0 : std::prev(it)->first;
}

}  // namespace qv
