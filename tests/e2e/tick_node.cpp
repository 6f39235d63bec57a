#include "e2e/tick_node.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <fstream>

#include "core/crc32.h"

namespace qv::test {

namespace {

std::string Lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

std::string ReplaceRoot(const std::string& text, const std::string& root) {
  std::string out;
  for (char c : text) {
    if (c == '@')
      out += root;
    else
      out += c;
  }
  return out;
}

uint16_t Le16(const std::string& bytes, size_t at) {
  return static_cast<uint16_t>(static_cast<unsigned char>(bytes[at]) |
                               static_cast<unsigned char>(bytes[at + 1]) << 8);
}

std::string ZeroEnded(const std::string& bytes, size_t at, size_t width) {
  const std::string field = bytes.substr(at, width);
  return field.substr(0, field.find('\0'));
}

}  // namespace

TicLines& TicLines::Set(const std::string& keyword, const std::string& value) {
  for (auto& line : lines)
    if (Lower(line.first) == Lower(keyword)) {
      line.second = value;
      return *this;
    }
  return Add(keyword, value);
}

TicLines& TicLines::Add(const std::string& keyword, const std::string& value) {
  lines.emplace_back(keyword, value);
  return *this;
}

TicLines& TicLines::Drop(const std::string& keyword) {
  std::erase_if(lines, [&](const auto& line) { return Lower(line.first) == Lower(keyword); });
  return *this;
}

std::string TicLines::Text() const {
  std::string text;
  for (const auto& [keyword, value] : lines) text += keyword + " " + value + "\r\n";
  return text;
}

std::vector<std::string> SplitCrLf(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    while (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
    start = end + 1;
  }
  return lines;
}

std::vector<std::string> LogMessages(const TickNode& node) {
  // "dd.mm.yy hh.mm " before every message.
  constexpr size_t kStampLength = 15;
  std::vector<std::string> messages;
  for (const std::string& line : SplitCrLf(node.Log()))
    if (line.size() > kStampLength) messages.push_back(line.substr(kStampLength));
  return messages;
}

bool HasLine(const std::vector<std::string>& lines, const std::string& line) {
  return std::find(lines.begin(), lines.end(), line) != lines.end();
}

size_t CountLines(const std::vector<std::string>& lines, const std::string& line) {
  return static_cast<size_t>(std::count(lines.begin(), lines.end(), line));
}

std::string Le32(uint32_t value) {
  std::string bytes(4, '\0');
  for (int i = 0; i < 4; ++i) bytes[i] = static_cast<char>(value >> (8 * i));
  return bytes;
}

std::string DupeEntryOf(const std::string& data) {
  return Le32(TestCrc(data)) + Le32(static_cast<uint32_t>(data.size()));
}

TicFields ParseTic(const std::string& text) {
  TicFields fields;
  for (const std::string& line : SplitCrLf(text)) {
    const size_t blank = line.find(' ');
    const std::string keyword = Lower(line.substr(0, blank));
    fields[keyword].push_back(blank == std::string::npos ? "" : line.substr(blank + 1));
  }
  return fields;
}

std::string TestBytes(size_t n, unsigned seed) {
  std::string bytes(n, '\0');
  uint32_t x = 2463534242u ^ (seed * 2654435761u);
  for (char& c : bytes) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    c = static_cast<char>(x);
  }
  return bytes;
}

uint32_t TestCrc(const std::string& data) { return Crc32Of(data.data(), data.size()); }

std::string Hex8(uint32_t value) {
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "%08X", value);
  return buffer;
}

const char* const TickNode::kDefaultAreas =
    "Area TESTAREA @areas/test/ Test_files -C -$TEST.DUP 2:240/1 2:240/2 2:240/3 >2:240/5\r\n";

TickNode::TickNode() {
  for (const char* sub : {"in", "hold", "netmail", "out/outbound", "dupes", "areas/test"})
    dir_.MakeDir(sub);
}

void TickNode::Configure(const std::string& globals, const std::string& areas) {
  const std::string text =
      "Address 2:240/100\r\n"
      "Sysop Node_Sysop\r\n"
      "Inbound @in/\r\n"
      "HoldDir @hold/\r\n"
      "Netmail @netmail/\r\n"
      "DupeDir @dupes/\r\n"
      "DupeSize 50\r\n"
      "MailerBase @out/outbound\r\n"
      "LogFile @quarvelt.log\r\n" +
      globals +
      "Group FILES\r\n"
      "User Uplink_Sysop UPPW 2:240/1 FILES\r\n"
      "User Down_Two DOWN2 2:240/2 FILES\r\n"
      "User Down_Three DOWN3 2:240/3 FILES\r\n"
      "User Idle_Four IDLE4 2:240/4 FILES\r\n"
      "User Reader_Five READ5 2:240/5 FILES\r\n" +
      areas;
  ConfigureText(text);
}

void TickNode::ConfigureText(const std::string& text) {
  dir_.Write("quarvelt.cfg", ReplaceRoot(text, dir_.path()));
}

void TickNode::Arrive(const std::string& name, const std::string& contents) const {
  dir_.Write("in/" + name, contents);
}

void TickNode::ArriveTic(const std::string& name, const TicLines& tic) const {
  dir_.Write("in/" + name, tic.Text());
}

TicLines TickNode::UplinkTic(const std::string& file, const std::string& data) const {
  TicLines tic;
  tic.Add("Area", "TESTAREA")
      .Add("Origin", "2:240/1")
      .Add("From", "2:240/1")
      .Add("File", file)
      .Add("Desc", "A file for testing")
      .Add("CRC", Hex8(TestCrc(data)))
      .Add("Size", std::to_string(data.size()))
      .Add("Created", "by a hatcher")
      .Add("Path", "2:240/1 733000000 Sat Mar 24 18:13:20 1993 GMT")
      .Add("Seenby", "2:240/1")
      .Add("Pw", "UPPW");
  return tic;
}

ProcessResult TickNode::Run(const std::vector<std::string>& words, long long fileSizeLimit) const {
  std::vector<std::string> argv{BinaryPath("quarvelt"), "-C" + Path("quarvelt.cfg")};
  argv.insert(argv.end(), words.begin(), words.end());
  return RunProgram(argv, dir_.path(), {"TZ=UTC"}, 60, fileSizeLimit);
}

std::string TickNode::Log() const {
  return dir_.Exists("quarvelt.log") ? dir_.Read("quarvelt.log") : "";
}

std::vector<StoredMsg> TickNode::Netmail() const { return Messages("netmail"); }

std::vector<StoredMsg> TickNode::Messages(const std::string& area) const {
  std::vector<StoredMsg> messages;
  std::vector<std::string> names = dir_.List(area);
  std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
    return std::atoi(a.c_str()) < std::atoi(b.c_str());
  });
  for (const std::string& name : names) {
    if (Lower(name).size() < 4 || Lower(name).substr(name.size() - 4) != ".msg") continue;
    const std::string bytes = dir_.Read(area + "/" + name);
    if (bytes.size() < 190) continue;
    StoredMsg msg;
    msg.name = name;
    msg.from = ZeroEnded(bytes, 0, 36);
    msg.to = ZeroEnded(bytes, 36, 36);
    msg.subject = ZeroEnded(bytes, 72, 72);
    msg.attributes = Le16(bytes, 186);
    msg.text = bytes.substr(190, bytes.find('\0', 190) - 190);
    messages.push_back(msg);
  }
  return messages;
}

std::vector<std::string> TickNode::Inbound() const {
  std::vector<std::string> names = dir_.List("in");
  std::erase_if(names, [](const std::string& name) {
    return name.starts_with(".qv-") || name == "bad";
  });
  return names;
}

std::vector<std::string> TickNode::Kept() const {
  std::vector<std::string> kept;
  if (!dir_.Exists("in/bad")) return kept;
  for (const std::string& pair : dir_.List("in/bad"))
    for (const std::string& name : dir_.List("in/bad/" + pair)) kept.push_back(pair + "/" + name);
  std::sort(kept.begin(), kept.end());
  return kept;
}

std::string TickNode::StatusMail() const {
  std::string text;
  for (const StoredMsg& msg : Netmail())
    if (msg.subject == "Status report") text = msg.text;
  while (!text.empty() && text[0] == '\x01') {
    const size_t end = text.find('\r');
    text.erase(0, end == std::string::npos ? text.size() : end + 1);
  }
  return text;
}

std::vector<std::string> TickNode::FlowLines(int node) const {
  char name[32];
  std::snprintf(name, sizeof name, "out/outbound/00f0%04x.flo", node);
  if (!dir_.Exists(name)) return {};
  return SplitCrLf(dir_.Read(name));
}

std::vector<TicFields> TickNode::HoldTics() const {
  std::vector<TicFields> tics;
  for (const std::string& name : dir_.List("hold"))
    if (Lower(name).ends_with(".tic")) tics.push_back(ParseTic(dir_.Read("hold/" + name)));
  return tics;
}

}  // namespace qv::test
