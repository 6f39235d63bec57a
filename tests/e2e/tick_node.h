// A node laid out in a temp directory for runs of the real program: inbound,
// hold, netmail, outbound, dupe and area directories, a configuration made
// from a template, arriving files with their control files, and readers for
// what the run leaves behind (control files, flow files, netmail messages).
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "support/temp_dir.h"

namespace qv::test {

// The lines of one control file, in order; Set replaces the first line of a
// keyword (or appends one), Drop removes every line of it.
struct TicLines {
  std::vector<std::pair<std::string, std::string>> lines;

  TicLines& Set(const std::string& keyword, const std::string& value);
  TicLines& Add(const std::string& keyword, const std::string& value);
  TicLines& Drop(const std::string& keyword);
  std::string Text() const;  // CR LF line ends
};

// A control file read back: every value of every keyword (the keyword in
// lower case), in file order.
using TicFields = std::map<std::string, std::vector<std::string>>;
TicFields ParseTic(const std::string& text);

struct StoredMsg {
  std::string name;  // "2.msg"
  std::string from, to, subject;
  uint16_t attributes = 0;
  std::string text;  // up to the terminating zero
};

// n bytes that differ from file to file with seed.
std::string TestBytes(size_t n, unsigned seed);
uint32_t TestCrc(const std::string& data);
std::string Hex8(uint32_t value);

class TickNode {
 public:
  // The node 2:240/100 with the users 2:240/1 (uplink, password UPPW),
  // 2:240/2 (DOWN2), 2:240/3 (DOWN3), 2:240/4 (IDLE4, linked nowhere) and
  // 2:240/5 (READ5), and the area TESTAREA (CRC and dupe checks) linking 1,
  // 2, 3 and 5 (5 may not send).
  static const char* const kDefaultAreas;

  TickNode();

  // Writes the configuration. '@' in globals and areas stands for the node's
  // directory (with its trailing '/').
  void Configure(const std::string& globals = "", const std::string& areas = kDefaultAreas);
  // Writes a whole configuration of its own ('@' as above).
  void ConfigureText(const std::string& text);

  const TempDir& dir() const { return dir_; }
  std::string Path(const std::string& name) const { return dir_ / name; }

  // An arriving data file and its control file in the inbound directory.
  void Arrive(const std::string& name, const std::string& contents) const;
  void ArriveTic(const std::string& name, const TicLines& tic) const;
  // The usual control file for data arriving from the uplink in TESTAREA as
  // file, with the right CRC and size.
  TicLines UplinkTic(const std::string& file, const std::string& data) const;

  // Runs quarvelt with the words in the node directory, TZ=UTC.
  ProcessResult Run(const std::vector<std::string>& words, long long fileSizeLimit = -1) const;

  // Names in the inbound directory, without the program's own bookkeeping
  // files (".qv-*") and the directory of kept files (bad/, see Kept()).
  std::vector<std::string> Inbound() const;
  // Files kept for the sysop with their ".BAD" control files, each in a
  // directory of its own under the inbound's bad/: "NAME/FILE", sorted.
  std::vector<std::string> Kept() const;
  std::string Log() const;
  std::vector<StoredMsg> Netmail() const;
  // The *.msg messages of a directory of the node, in the order of their
  // numbers.
  std::vector<StoredMsg> Messages(const std::string& area) const;
  // Text of the latest status mail without its leading kludge lines, or
  // empty when there is none.
  std::string StatusMail() const;
  // Lines of the flow file of 2:240/node ("" when missing), CR LF removed.
  std::vector<std::string> FlowLines(int node) const;
  // Forwarded control files in the hold directory, read back.
  std::vector<TicFields> HoldTics() const;

 private:
  TempDir dir_;
};

// Lines of text split at LF with the CR before each LF removed.
std::vector<std::string> SplitCrLf(const std::string& text);

// The message texts of the node's log, without their time stamps.
std::vector<std::string> LogMessages(const TickNode& node);
bool HasLine(const std::vector<std::string>& lines, const std::string& line);
size_t CountLines(const std::vector<std::string>& lines, const std::string& line);

// A 32-bit little-endian number, and the dupe list entry of data (CRC and
// length).
std::string Le32(uint32_t value);
std::string DupeEntryOf(const std::string& data);

}  // namespace qv::test
