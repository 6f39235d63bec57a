#include "tic/announce/announce_packet.h"

#include <optional>

#include "core/msg_base.h"
#include "core/own_names.h"
#include "core/text.h"
#include "core/version.h"
#include "platform/clock_names.h"
#include "platform/file_ops.h"
#include "tic/announce/announce_expand.h"

namespace qv {

namespace {

// The fixed fields of a packed message: with their terminating zero, the
// names take at most 36 bytes and the subject 72.
constexpr size_t kMaxNameField = 35;
constexpr size_t kMaxSubjectField = 71;
// A taken name is skipped; this many in a row mean something else is wrong.
constexpr int kMaxNameAttempts = 1000;

void PutWord(std::string& out, unsigned value) {
  out += static_cast<char>(value & 0xFF);
  out += static_cast<char>((value >> 8) & 0xFF);
}

void PutWord(std::string& out, int16_t value) { PutWord(out, static_cast<unsigned>(value) & 0xFFFF); }

void PutString(std::string& out, const std::string& text, size_t maxLength) {
  out.append(text, 0, std::min(text.size(), maxLength));
  out += '\0';
}

std::string SubjectOf(const AnnouncementMessage& message, const Config& config,
                      TemplateClock& clock) {
  TemplateRecord record;
  if (message.group) record.group = &message.groupName;
  std::string subject;
  (void)ExpandTemplate(subject, kMaxSubjectField,
                       config.annSubj.empty() ? kDefaultAnnSubject : config.annSubj, record,
                       clock);  // a subject is cut to what its field holds
  if (message.totalParts > 1) {
    subject += ' ';
    subject += FormatPartText(config.annPart.empty() ? kDefaultAnnPart : config.annPart,
                              message.part, message.totalParts);
  }
  // The text of a subject ends with a zero byte and a message line with a CR.
  std::string clean;
  for (char c : subject)
    if (c != '\0') clean += c == '\r' ? ' ' : c;
  return clean.substr(0, kMaxSubjectField);
}

// "DD Mon YY  HH:MM:SS". The seconds go on counting past 59 rather than into
// the minutes, and wrap at 100 so the field keeps its 20 bytes.
std::string MessageDate(const LocalTime& time, int messagesBefore) {
  return DateText(time.day, time.month, time.year, time.hour, time.minute,
                  (time.second + messagesBefore) % 100);
}

std::string AddressKludge(const NodeAddress& aka) {
  return Format("%d:%d/%d", aka.zone, aka.net, aka.node) +
         (aka.point != 0 ? Format(".%d", aka.point) : "");
}

std::string OriginLine(const Config& config, AnnounceQueue& queue, const NodeAddress& aka) {
  if (config.origins.empty())
    return Format(" * Origin: Quarvelt at work (%s)\r", FormatAddress(aka).c_str());
  const std::string& origin = config.origins[queue.random() % config.origins.size()];
  return Format(" * Origin: %s (%s)\r", origin.c_str(), FormatAddress(aka).c_str());
}

// The serial of the next MSGID: the clock, or one past the last serial when
// the clock has not moved past it. The last one is kept beside the packets,
// so a run right after a busy one never repeats one, which a tosser would
// take for a duplicate.
uint32_t NextSerial(Env& env, const std::string& dir) {
  return static_cast<uint32_t>(NextClockName(env, dir, "msgid", static_cast<uint64_t>(env.Now())));
}

// One packet being put together in memory.
struct Packet {
  int16_t zone = 0;
  LocalTime clock;         // the last reading of the clock
  int messagesWritten = 0;
  std::string bytes;
};

// The fixed part of a packed message, from the aka to itself.
void PutMessageHeader(std::string& out, const NodeAddress& aka, const std::string& date,
                      const std::string& from, const std::string& subject) {
  PutWord(out, 2u);
  PutWord(out, aka.node);
  PutWord(out, aka.node);
  PutWord(out, aka.net);
  PutWord(out, aka.net);
  PutWord(out, 0u);  // attributes
  PutWord(out, 0u);  // cost
  PutString(out, date, kMsgDateField - 1);
  PutString(out, "All", kMaxNameField);
  PutString(out, from, kMaxNameField);
  PutString(out, subject, kMaxSubjectField);
}

void AppendMessage(RunContext& run, AnnounceQueue& queue, Packet& packet,
                   AnnouncementMessage& message, const std::string& dir) {
  TemplateClock clock(run.env);
  (void)ExpandTemplate(message.text, kMaxAnnouncementText, queue.templates.footer, {},
                       clock);  // the queue kept room for the footer
  const std::string subject = SubjectOf(message, run.config, clock);
  if (clock.read) packet.clock = clock.last;
  const NodeAddress& aka = message.aka;

  std::string& out = packet.bytes;
  PutMessageHeader(out, aka, MessageDate(packet.clock, packet.messagesWritten), run.config.sysop,
                   subject);
  out += "AREA:" + message.echoTag + "\r";
  out += Format("\x01MSGID: %s %08x\r", AddressKludge(aka).c_str(), NextSerial(run.env, dir));
  if (aka.point != 0) out += Format("\x01" "FMPT %d\r\x01TOPT %d\r", aka.point, aka.point);
  out += Format("\x01INTL %d:%d/%d %d:%d/%d\r", aka.zone, aka.net, aka.node, aka.zone, aka.net,
                aka.node);
  out += Format("\x01PID: Quarvelt %d.%02d\r", kVersionMajor, kVersionMinor);
  out += message.text;
  // A template whose last line has no line end would carry the tear line.
  if (!message.text.empty() && message.text.back() != '\r') out += '\r';
  out += Format("--- Quarvelt %d.%02d\r", kVersionMajor, kVersionMinor);
  out += OriginLine(run.config, queue, aka);
  out += "SEEN-BY: " + AddressKludge(aka) + "\r";
  out += '\0';
  ++packet.messagesWritten;
}

Packet OpenPacket(RunContext& run, const AnnouncementMessage& first) {
  Packet packet;
  packet.zone = first.aka.zone;
  packet.clock = BreakDownClock(run.env.Now());
  packet.bytes = PacketHeader(first.aka, run.config.address, packet.clock);
  return packet;
}

// Gives the packet the first free name the counter makes, in the run's
// batch: it is written beside that name and takes it with the rest of the
// batch, so a tosser never finds part of one.
bool StorePacket(RunContext& run, Packet& packet, const std::string& dir) {
  PutWord(packet.bytes, 0u);  // no further message
  uint64_t next = static_cast<uint64_t>(run.env.Now());
  std::string path;
  for (int attempt = 0; attempt < kMaxNameAttempts; ++attempt) {
    const uint64_t value = NextClockName(run.env, dir, kPacketNameCounter, next);
    next = value + 1;
    path = dir + PacketFileName(value);
    if (run.env.Stat(path) || run.batch.newFiles.count(path)) continue;
    run.batch.newFiles[path] = std::move(packet.bytes);
    run.batch.directories.insert(dir);
    return true;
  }
  run.log.Message("Can't open announce packet %s", path.c_str());
  return false;
}

}  // namespace

std::string PacketHeader(const NodeAddress& aka, const NodeAddress& mainAddress,
                         const LocalTime& time) {
  std::string out;
  PutWord(out, aka.node);
  PutWord(out, aka.node);
  PutWord(out, static_cast<unsigned>(time.year));
  PutWord(out, static_cast<unsigned>(time.month - 1));
  PutWord(out, static_cast<unsigned>(time.day));
  PutWord(out, static_cast<unsigned>(time.hour));
  PutWord(out, static_cast<unsigned>(time.minute));
  PutWord(out, static_cast<unsigned>(time.second));
  PutWord(out, 0u);  // baud
  PutWord(out, 2u);  // packet type
  PutWord(out, aka.net);
  PutWord(out, aka.net);
  out += static_cast<char>(kPacketProductCode);
  out += static_cast<char>(kVersionMajor);
  out.append(8, '\0');  // no password
  PutWord(out, aka.zone);
  PutWord(out, aka.zone);
  PutWord(out, aka.net);  // auxiliary net
  PutWord(out, 0x0100u);  // capability word, byte-swapped copy
  out += '\0';            // product code, high byte
  out += static_cast<char>(1);  // revision, minor
  PutWord(out, 0x0001u);  // capability word: type 2+
  PutWord(out, aka.zone);
  PutWord(out, aka.zone);
  PutWord(out, mainAddress.point);
  PutWord(out, mainAddress.point);
  out += "XPKT";
  return out;
}

std::string FormatPartText(const std::string& format, int part, int totalParts) {
  const int numbers[] = {part, totalParts};
  size_t used = 0;
  std::string out;
  for (size_t at = 0; at < format.size(); ++at) {
    if (format[at] == '%' && at + 1 < format.size()) {
      const char code = format[at + 1];
      if (code == '%') {
        out += '%';
        ++at;
        continue;
      }
      if (code == 'd' && used < 2) {
        out += std::to_string(numbers[used++]);
        ++at;
        continue;
      }
    }
    out += format[at];
  }
  return out;
}

PacketsWritten WriteAnnouncements(RunContext& run, AnnounceQueue& queue) {
  if (queue.messages.empty()) return PacketsWritten::kNone;
  const std::string& dir = run.config.packetDir.empty() ? run.config.inbound : run.config.packetDir;
  std::optional<Packet> packet;
  bool written = false;
  for (AnnouncementMessage& message : queue.messages) {
    if (packet && packet->zone != message.aka.zone) {
      written |= StorePacket(run, *packet, dir);
      packet.reset();
    }
    if (!packet) packet = OpenPacket(run, message);
    AppendMessage(run, queue, *packet, message, dir);
  }
  if (packet) written |= StorePacket(run, *packet, dir);
  queue.messages.clear();
  return written ? PacketsWritten::kSome : PacketsWritten::kNone;
}

}  // namespace qv
