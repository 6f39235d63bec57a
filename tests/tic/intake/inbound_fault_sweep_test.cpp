// Every operation that changes a file, made to fail in turn during one TICK
// (and one ZORP) run in this process, on a node with one arriving file for an
// area whose downlinks get it every way there is: with a control file, bare
// in the flow file, packed into a ZRP archive and as a netmail attach. After
// each run what a sysop relies on must hold: the arriving data are somewhere
// whole (still waiting, stored in the area, or kept as a .BAD pair), no file
// under a real name is half written, nothing is attached that is not there,
// no busy flag is left, and a run whose log reads like a clean run's has done
// all a clean run does. The same holds for the end of a run: the rewritten
// configuration (SORT, or a run that made an area) is the old or the new
// text with the old permission bits, the area list made from its template
// is the old or the new one, and a status mail not written is named.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <algorithm>
#include <functional>
#include <map>
#include <regex>
#include <set>

#include "app/run_sequence.h"
#include "archive/zrp_format.h"
#include "archive/zrp_test_archive.h"
#include "core/buf_file.h"
#include "core/msg_base.h"
#include "e2e/tick_node.h"
#include "platform/clock.h"
#include "platform/file_ops.h"
#include "support/fake_env.h"
#include "tic/control/tic_writer.h"

namespace qv::test {
namespace {

// More areas after it make the configuration longer than one read.
const std::string kAreas = [] {
  std::string areas =
      "Area TESTAREA @areas/test/ Test_files -C -$TEST.DUP 2:240/1 2:240/2 N2:240/3 P2:240/4 "
      "D2:240/5\r\n";
  for (int i = 0; i < 12; ++i)
    areas += "Area OTHER" + std::to_string(i) + " @areas/other/ Other_files 2:240/1\r\n";
  return areas;
}();
constexpr const char* kName = "REPORT.ZIP";
constexpr const char* kOldList = "OLD.ZIP      An earlier file\r\n";
// What an older file of the arriving name holds.
constexpr const char* kOlderData = "an older file of the name";
constexpr const char* kOldFlow = "/elsewhere/earlier.pkt\r\n";
// The area list a rewritten configuration brings, from a template of two
// lines, and the one an earlier run left.
constexpr const char* kAreaTemplate = "%T\r\n  %D\r\n";
constexpr const char* kOldAreaList = "EARLIER\r\n  An earlier list\r\n";
// The configuration holds passwords: only its owner may read it.
constexpr uint32_t kConfigMode = 0600;

const std::string& Data() {
  static const std::string data = TestBytes(3000, 7);
  return data;
}

std::string OldDupes() { return DupeEntryOf(TestBytes(10, 1)); }

bool EndsWith(const std::string& text, const std::string& end) {
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

std::string Lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// A ZRP file read back: whether every entry is whole, and the file names of
// the entries.
struct ArchiveRead {
  bool whole = false;
  std::vector<std::string> files;
};

ArchiveRead ReadArchive(const std::string& path) {
  ArchiveRead read;
  BufFile archive = BufFile::Open(DefaultEnv(), path, OpenMode::kRead);
  if (ZrpReadVersion(archive) != ZrpVersionCheck::kAccepted) return read;
  const int64_t size = archive.Size();
  for (;;) {
    ZrpEntryHeader entry = ZrpReadEntry(archive, [](const std::string&) {});
    if (entry.status == ZrpEntryStatus::kEnd) break;
    if (entry.status != ZrpEntryStatus::kEntry) return read;
    const auto length = ZrpReadDataLength(archive);
    if (!length || archive.Position() + *length > size) return read;
    read.files.push_back(entry.tic.file.value_or(""));
    ZrpSkipData(archive, *length);
  }
  read.whole = true;
  return read;
}

// What a run left, judged.
struct Outcome {
  std::vector<std::string> problems;  // invariants broken
  std::set<std::string> delivered;    // what reached where
  std::vector<std::string> log;       // messages, clock-made names blanked
  std::string list, dupes;            // FILES.BBS and the dupe list
  std::string config;
  std::string areaList;               // the list made from the template
  bool statusMail = false;            // a status mail was written
  int sentCount = 0;                  // files sent to downlinks, by the status mail
  int openRecords = 0;                // sending records left for a later run
  // Files attached to a link more than once: a problem where the runs take in
  // one arrival, not where each run is asked to send anew.
  std::vector<std::string> twice;
};

// The arrived files that reached a link (some way or other), counted once
// per link and file: items are "<node> <how> <file>".
int LinksReached(const Outcome& out) {
  std::set<std::string> reached;
  for (const std::string& item : out.delivered)
    if (item.size() > 4 && item[3] == ' ')
      reached.insert(item.substr(0, 3) + item.substr(item.rfind(' ')));
  return static_cast<int>(reached.size());
}

// How the node is set up: with a mailer outbound (flow files, and maybe an
// archive of an earlier run waiting for the packed link) or with netmail
// attaches only; with NewAreas, so that a file for an unknown area makes one.
struct Layout {
  bool mailer = true;
  bool newAreas = false;
  bool waitingArchive = true;  // else the packed link's archive is made anew
  bool logFails = false;       // the log's calls fail too (else they never do)
  bool purge = false;          // the area keeps files 30 days; OLD.ZIP is older
  bool olderSameName = false;  // the area holds an older file of the arriving name
  // 2:240/2 (control files) gets its files in its box in FileBoxes, 2:240/3
  // (bare files) in a box of its own.
  bool fileBoxes = false;
  bool announces = false;      // the area announces its files, in packets/
};

// The fileboxes of a node with Layout::fileBoxes, and the node each is for.
constexpr std::pair<const char*, const char*> kFileBoxes[] = {{"boxes/2.240.2.0", "002"},
                                                              {"ownbox", "003"}};

// text with the node's directory written as '@', as in the templates.
std::string Rooted(const TempDir& dir, std::string text) {
  for (size_t at; (at = text.find(dir.path())) != std::string::npos;)
    text.replace(at, dir.path().size(), "@");
  return text;
}

class SweepNode {
 public:
  explicit SweepNode(Layout layout = {})
      : areaDir_(layout.newAreas ? "newareas/test/" : "areas/test/") {
    node_.Configure(std::string("MaxArchiveSize 100000\r\n"
                                "AreaFile @AREAS.BBS\r\n"
                                "AreaTemplate @areas.tpl\r\n") +
                        (layout.newAreas ? "NewAreas @newareas/\r\n" : "") +
                        (layout.fileBoxes ? "FileBoxes @boxes/\r\n" : ""),
                    kAreas);
    if (layout.fileBoxes) {
      std::string text = node_.dir().Read("quarvelt.cfg");
      for (const std::string user : {"DOWN2 2:240/2", "DOWN3 2:240/3"}) {
        const std::string box = user.back() == '2' ? " -B" : " -B" + node_.Path("ownbox/");
        text.insert(text.find(user) + user.size(), box);
      }
      node_.dir().Write("quarvelt.cfg", text);
      node_.dir().MakeDir("boxes");
    }
    fileBoxes_ = layout.fileBoxes;
    if (layout.announces) {
      std::string text = node_.dir().Read("quarvelt.cfg");
      text.replace(text.find("Test_files -C"), 13, "Test_files -AFILEANN -C");
      node_.dir().Write("quarvelt.cfg", "PacketDir " + node_.Path("packets/") + "\r\n" + text);
      node_.dir().MakeDir("packets");
    }
    if (layout.purge) {
      std::string text = node_.dir().Read("quarvelt.cfg");
      text.replace(text.find("Test_files -C"), 13, "Test_files -D30 -C");
      node_.dir().Write("quarvelt.cfg", text);
    }
    if (!layout.mailer) {
      std::string text = node_.dir().Read("quarvelt.cfg");
      const size_t line = text.find("MailerBase ");
      text.erase(line, text.find('\n', line) + 1 - line);
      node_.dir().Write("quarvelt.cfg", text);
    }
    // Every earlier run leaves its lock file.
    node_.dir().Write("quarvelt.cfg.lock", "");
    node_.dir().Write("areas.tpl", kAreaTemplate);
    node_.dir().Write("AREAS.BBS", kOldAreaList);
    if (layout.newAreas) node_.dir().MakeDir("newareas");
    node_.dir().Write("areas/test/FILES.BBS", kOldList);
    node_.dir().Write("areas/test/OLD.ZIP", "an earlier file");
    node_.dir().Write("dupes/TEST.DUP", OldDupes());
    if (layout.mailer) {
      node_.dir().Write("out/outbound/00f00002.flo", kOldFlow);
    }
    if (layout.waitingArchive) {
      const std::string archive = node_.dir() / "hold/00000001.ZRP";
      node_.dir().WriteSecret("hold/00000001.ZRP",
                              ZrpArchiveBytes({{ZrpTestRecord("EARLIER.ZIP", 0x3A000000), "earlier"}}));
      if (layout.mailer)
        node_.dir().Write("out/outbound/00f00004.flo", "^" + archive + "\r\n");
      else
        AttachByNetmail(archive, {2, 240, 4, 0});
    }
    env_.SetNow(ClockFromLocal({2026, 12, 24, 12, 0, 0}));
    EXPECT_TRUE(DefaultEnv().SetFileTime(node_.Path("areas/test/OLD.ZIP"),
                                         env_.Now() - 40 * kSecondsPerDay));
    purges_ = layout.purge;
    if (layout.olderSameName) node_.dir().Write(areaDir_ + kName, kOlderData);
    olderSameName_ = layout.olderSameName;
    if (!layout.logFails) env_.Spare(node_.Path("quarvelt.log"));
    EXPECT_TRUE(DefaultEnv().SetMode(node_.Path("quarvelt.cfg"), kConfigMode));
    configBefore_ = Rooted(node_.dir(), node_.dir().Read("quarvelt.cfg"));
  }

  const std::string& configBefore() const { return configBefore_; }
  // When removals fail too, what a run would clean up stays: busy flags,
  // copies under their temporary names, control files attached to no one.
  void CleanupMayFail(bool may = true) { cleanupMayFail_ = may; }

  TickNode& node() { return node_; }

  // A file attach of an earlier run, not yet sent.
  void AttachByNetmail(const std::string& file, const NodeAddress& to) {
    const auto area = MsgArea::Open(DefaultEnv(), node_.Path("netmail"));
    const auto message = area->CreateMsg();
    MsgHeader header;
    header.attributes = kMsgPrivate | kMsgFileAttached | kMsgKillSent | kMsgLocal;
    header.fromName = kNetmailFromName;
    header.toName = "Sysop";
    header.subject = file;
    header.origin = {2, 240, 100, 0};
    header.destination = to;
    message->Write(false, &header, "", 0);
    ASSERT_TRUE(message->Close());
  }
  FakeEnv& env() { return env_; }

  // command: its words separated by blanks, or "@name" of a command file in
  // the node's directory.
  void Run(const char* command) {
    const std::string option = "-C" + node_.Path("quarvelt.cfg");
    std::vector<std::string> words;
    for (const char* at = command; *at;) {
      const char* end = std::strchr(at, ' ');
      if (!end) end = at + std::strlen(at);
      words.emplace_back(at, end);
      at = *end ? end + 1 : end;
    }
    // "@name": a command file in the node's directory.
    if (words.size() == 1 && words[0][0] == '@') words[0] = "@" + node_.Path(words[0].substr(1));
    std::vector<const char*> argv = {"quarvelt", option.c_str()};
    for (const std::string& word : words) argv.push_back(word.c_str());
    // Without a configuration there is no log: what failed goes to stderr.
    testing::internal::CaptureStderr();
    RunQuarvelt(env_, static_cast<int>(argv.size()), argv.data(), nullptr);
    errors_ = testing::internal::GetCapturedStderr();
  }

  // waits: whether the arrival is still in the inbound whole, to be taken
  // in later or kept for the sysop; othersSafe (when given): whether the
  // other files that arrived with it are stored or wait so.
  Outcome Judge(const std::function<bool(const TempDir&)>& waits,
                const std::function<bool(const TempDir&)>& othersSafe = {}) const;

 private:
  void JudgeFlowFiles(Outcome& out, std::set<std::string>& attached) const;
  void JudgeNetmail(Outcome& out, std::set<std::string>& attached) const;
  // One file attached to node ("002"); true when it is there.
  bool JudgeAttached(Outcome& out, const std::string& node, const std::string& path,
                     std::set<std::string>& attached) const;
  void JudgeHold(Outcome& out, const std::set<std::string>& attached) const;
  // What the fileboxes hold: each file whole, with its control file where
  // the link takes one.
  void JudgeFileBoxes(Outcome& out) const;

  // Where the arriving file is stored: TESTAREA's directory, or the one of
  // the area made for it.
  std::string areaDir_;
  TickNode node_;
  FakeEnv env_;
  std::string configBefore_;
  std::string errors_;  // of the last run
  bool cleanupMayFail_ = false;
  bool purges_ = false;
  bool olderSameName_ = false;
  bool fileBoxes_ = false;
};


// Whether a file of sending records names a step not done: one with every
// step done waits only for the next run to remove it. A batch's file holds
// numbered records between "Record N" and "End N"; one of its own, none.
bool RecordStillOpen(const std::string& text) {
  const bool numbered = text.starts_with("Record ");
  std::map<std::string, std::set<std::string>> steps, done;  // by number
  std::set<std::string> whole{numbered ? "" : "-"}, dropped;
  std::string number = numbered ? "" : "-";
  for (const std::string& line : SplitCrLf(text)) {
    const size_t blank = line.find(' ');
    const std::string keyword = line.substr(0, blank);
    const std::string value = blank == std::string::npos ? "" : line.substr(blank + 1);
    if (keyword == "Record") number = value;
    if (keyword == "End") whole.insert(value);
    if (keyword == "Dropped") dropped.insert(value);
    if (keyword == "Done" && !numbered) done["-"].insert(value);
    if (keyword == "Done" && numbered)
      done[value.substr(0, value.find(' '))].insert(value.substr(value.find(' ') + 1));
    if (keyword == "SendTo") steps[number].insert(value);
    if (line == "DupeEntry" || line == "ListEntry" || line == "Announce") steps[number].insert(line);
  }
  for (const auto& [record, named] : steps)
    if (whole.count(record) && !dropped.count(record))
      for (const std::string& step : named)
        if (!done[record].count(step)) return true;
  return false;
}

// A flow line without its leading kill/truncate mark.
std::string FlowLinePath(const std::string& line) {
  return !line.empty() && (line[0] == '^' || line[0] == '#' || line[0] == '~') ? line.substr(1)
                                                                               : line;
}

Outcome SweepNode::Judge(const std::function<bool(const TempDir&)>& waits,
                         const std::function<bool(const TempDir&)>& othersSafe) const {
  Outcome out;
  const TempDir& dir = node_.dir();
  const std::string& data = Data();

  const bool stored = dir.Exists(areaDir_ + kName);
  if (stored && dir.Read(areaDir_ + kName) != data &&
      !(olderSameName_ && dir.Read(areaDir_ + kName) == kOlderData))
    out.problems.push_back("area file not whole");
  const bool storedWhole = stored && dir.Read(areaDir_ + kName) == data;
  if (storedWhole) out.delivered.insert("stored");
  if (!storedWhole && !waits(dir)) out.problems.push_back("arriving data lost");
  if (othersSafe && !othersSafe(dir)) out.problems.push_back("data of another arrival lost");
  if (purges_ && !dir.Exists("areas/test/OLD.ZIP")) out.delivered.insert("OLD.ZIP purged");

  // A list the run could neither rewrite nor put back stands as the backup.
  if (dir.Exists(areaDir_ + "FILES.BBS"))
    out.list = dir.Read(areaDir_ + "FILES.BBS");
  else if (dir.Exists(areaDir_ + "FILES.BAK"))
    out.list = dir.Read(areaDir_ + "FILES.BAK");
  else
    out.list = "<none>";
  // A file the list names is there (a replaced one goes only with its entry).
  for (const std::string& line : SplitCrLf(out.list)) {
    const std::string listed = line.substr(0, line.find(' '));
    if (!listed.empty() && line != "<none>" && !dir.Exists(areaDir_ + listed))
      out.problems.push_back("FILES.BBS lists " + listed + ", which is gone");
  }
  out.dupes = dir.Exists("dupes/TEST.DUP") ? dir.Read("dupes/TEST.DUP") : "<none>";
  out.config = Rooted(dir, dir.Read("quarvelt.cfg"));
  const auto config = DefaultEnv().Stat(node_.Path("quarvelt.cfg"));
  if (!config || (config->mode & 0777) != kConfigMode)
    out.problems.push_back("configuration readable by others");
  out.areaList = dir.Exists("AREAS.BBS") ? dir.Read("AREAS.BBS") : "<none>";

  std::set<std::string> attached;
  JudgeFlowFiles(out, attached);
  JudgeNetmail(out, attached);
  JudgeHold(out, attached);
  JudgeFileBoxes(out);
  // Each announcement of the arriving file, in whatever packet: made once.
  if (dir.Exists("packets"))
    for (const std::string& name : dir.List("packets")) {
      if (!EndsWith(name, ".PKT")) continue;
      const std::string bytes = dir.Read("packets/" + name);
      for (size_t at = bytes.find(kName); at != std::string::npos; at = bytes.find(kName, at + 1))
        if (!out.delivered.insert("announced " + std::string(kName)).second)
          out.twice.push_back("announced twice");
    }

  for (const std::string& sub : {std::string(), std::string("in"), std::string("hold"), areaDir_,
                                 std::string("dupes"), std::string("out/outbound"),
                                 std::string("netmail"), std::string(kFileBoxes[0].first),
                                 std::string(kFileBoxes[1].first)})
    for (const std::string& name : dir.List(sub))
      if (EndsWith(name, ".qv-new") && !cleanupMayFail_) out.problems.push_back(sub + "/" + name + " left over");

  // What the status mail tells the sysop was sent.
  static const std::regex sentLine("Files sent to downlinks *: ([0-9]+)");
  std::smatch sent;
  const std::string status = node_.StatusMail();
  out.sentCount = std::regex_search(status, sent, sentLine) ? std::stoi(sent[1]) : 0;
  out.statusMail = !status.empty();

  static const std::regex clockNames("TK[A-Z0-9]{6}|[0-9A-F]{8}\\.ZRP|[0-9]+\\.msg");
  for (const std::string& line : LogMessages(node_))
    out.log.push_back(std::regex_replace(line, clockNames, "#"));
  if (!errors_.empty()) out.log.push_back("stderr: " + errors_);
  return out;
}

void SweepNode::JudgeFlowFiles(Outcome& out, std::set<std::string>& attached) const {
  const TempDir& dir = node_.dir();
  for (const std::string& name : dir.List("out/outbound")) {
    const std::string text = dir.Read("out/outbound/" + name);
    // A flag that could not be removed stays; it holds this process' id, so
    // the next run for that node takes it over.
    if (EndsWith(name, ".bsy") && !cleanupMayFail_ && env_.FailedOperation() != "remove " + (dir / ("out/outbound/" + name)))
      out.problems.push_back("busy flag " + name + " left");
    if (!EndsWith(name, ".flo")) continue;
    if (!text.empty() && !EndsWith(text, "\r\n")) out.problems.push_back(name + " not whole");
    if (name == "00f00002.flo" && text.rfind(kOldFlow, 0) != 0)
      out.problems.push_back(name + " lost its earlier line");
    const std::string node = name.substr(5, 3);
    for (const std::string& line : SplitCrLf(text)) {
      const std::string path = FlowLinePath(line);
      if (path == "/elsewhere/earlier.pkt") continue;
      if (!JudgeAttached(out, node, path, attached))
        out.problems.push_back(name + " names missing " + path);
    }
  }
}

void SweepNode::JudgeNetmail(Outcome& out, std::set<std::string>& attached) const {
  const TempDir& dir = node_.dir();
  for (const std::string& name : dir.List("netmail")) {
    if (EndsWith(name, ".qv-new")) continue;  // judged as a leftover
    const std::string bytes = dir.Read("netmail/" + name);
    // A name claimed for a message that could not be written, and then not
    // be removed, is left empty.
    if (bytes.empty() && cleanupMayFail_) continue;
    if (bytes.size() < 190 || bytes.back() != '\0') {
      out.problems.push_back(name + " not whole");
      continue;
    }
    const auto message = DecodeMessage(bytes);
    if (!message || !(message->header.attributes & kMsgFileAttached)) continue;
    char node[8];
    std::snprintf(node, sizeof node, "%03d", message->header.destination.node);
    if (!JudgeAttached(out, node, message->header.subject, attached))
      out.problems.push_back(name + " attaches missing " + message->header.subject);
  }
}

bool SweepNode::JudgeAttached(Outcome& out, const std::string& node, const std::string& path,
                              std::set<std::string>& attached) const {
  if (!FileExists(DefaultEnv(), path)) return false;
  attached.insert(path);
  // Each file reaches each link once, whatever runs it took.
  const auto deliver = [&out](const std::string& item) {
    if (!out.delivered.insert(item).second) out.twice.push_back(item + " attached twice");
  };
  const std::string areaDir = node_.Path(areaDir_);
  // The older file of the name is never sent for the one that arrived.
  if (path == areaDir + kName && ReadFile(path) != Data())
    out.problems.push_back("the older " + std::string(kName) + " attached for the new one");
  if (path.rfind(areaDir, 0) == 0) deliver(node + " file " + path.substr(areaDir.size()));
  if (EndsWith(Lower(path), ".tic")) {
    const TicFields tic = ParseTic(ReadFile(path));
    if (tic.count("file")) deliver(node + " tic " + tic.at("file").front());
    // A control file sent carries the CRC of the file it is sent with.
    const std::string file = tic.count("file") ? areaDir + tic.at("file").front() : "";
    if (tic.count("crc") && FileExists(DefaultEnv(), file) &&
        tic.at("crc").front() != Hex8(TestCrc(ReadFile(file))))
      out.problems.push_back(path + " carries a CRC that is not the file's");
  }
  if (EndsWith(Lower(path), ".zrp"))
    for (const std::string& file : ReadArchive(path).files)
      if (file != "EARLIER.ZIP") deliver(node + " zrp " + file);
  return true;
}

void SweepNode::JudgeHold(Outcome& out, const std::set<std::string>& attached) const {
  const TempDir& dir = node_.dir();
  for (const std::string& name : dir.List("hold")) {
    if (name.starts_with(".qv-") || EndsWith(name, ".qv-new")) continue;
    // What is left to do for a stored file, for the next run.
    if (EndsWith(name, ".QVS")) {
      if (RecordStillOpen(dir.Read("hold/" + name))) ++out.openRecords;
      continue;
    }
    const std::string path = dir / ("hold/" + name);
    // What nothing attaches is never sent; with the cleanup failing, such
    // files may be left in any state.
    if (!attached.count(path) && cleanupMayFail_) continue;
    if (!attached.count(path)) out.problems.push_back("hold/" + name + " attached to no one");
    if (EndsWith(Lower(name), ".tic")) {
      const std::vector<std::string> lines = SplitCrLf(ReadFile(path));
      if (!EndsWith(ReadFile(path), "\r\n") || lines.empty() || !lines.back().starts_with("Pw "))
        out.problems.push_back("hold/" + name + " not whole");
    }
    if (EndsWith(Lower(name), ".zrp") && !ReadArchive(path).whole)
      out.problems.push_back("hold/" + name + " not whole");
    if (name == "00000001.ZRP" && ReadArchive(path).files.front() != "EARLIER.ZIP")
      out.problems.push_back("waiting archive lost its earlier entry");
  }
}

void SweepNode::JudgeFileBoxes(Outcome& out) const {
  if (!fileBoxes_) return;
  const TempDir& dir = node_.dir();
  for (const auto& [box, node] : kFileBoxes) {
    if (!dir.Exists(box)) continue;
    std::set<std::string> files, tics;
    for (const std::string& name : dir.List(box)) {
      if (EndsWith(name, ".qv-new")) continue;  // judged as a leftover
      const std::string path = dir / (std::string(box) + "/" + name);
      const std::string text = ReadFile(path);
      std::string item = std::string(node) + " file " + name;
      if (EndsWith(Lower(name), ".tic")) {
        const std::vector<std::string> lines = SplitCrLf(text);
        if (!EndsWith(text, "\r\n") || lines.empty() || !lines.back().starts_with("Pw ")) {
          out.problems.push_back(std::string(box) + "/" + name + " not whole");
          continue;
        }
        const TicFields tic = ParseTic(text);
        item = std::string(node) + " tic " + tic.at("file").front();
        tics.insert(tic.at("file").front());
      } else {
        files.insert(name);
        // What the area holds of the name is what was sent.
        if (!dir.Exists(areaDir_ + name) || dir.Read(areaDir_ + name) != text)
          out.problems.push_back(std::string(box) + "/" + name + " not the stored file");
      }
      if (!out.delivered.insert(item).second) out.twice.push_back(item + " attached twice");
    }
    // The link of 002 takes control files, that of 003 none. Where removals
    // fail, a file whose control file could not follow stays alone.
    const std::set<std::string> wanted = std::string(node) == "002" ? files : std::set<std::string>{};
    if (tics != wanted && !cleanupMayFail_)
      out.problems.push_back(std::string(box) + " holds files and control files that differ");
  }
}

std::string Joined(const std::set<std::string>& items) {
  std::string text;
  for (const std::string& item : items) text += (text.empty() ? "" : ", ") + item;
  return text;
}

// The failures a sweep makes: every operation of the kinds in turn, alone or
// with every one after it failing too.
struct SweepKind {
  const char* name;
  unsigned kinds;
  bool andAfter;
  bool everyRun = true;  // every run makes such calls
  bool logToo = false;   // the log's calls among them
  // A full disk: no good file may be set aside for it as ".BAD".
  bool diskFull = false;
  // The power goes at the nth call: of what the run wrote only what a
  // flush made durable is there for the next run (see FakeEnv::durable).
  bool powerLoss = false;
};

void PrintTo(const SweepKind& sweep, std::ostream* os) { *os << sweep.name; }

constexpr SweepKind kSweeps[] = {
    {"EachCallAlone", FakeEnv::kFaultAnyKind & ~FakeEnv::kFaultRemove, false},
    {"EachRemovalAlone", FakeEnv::kFaultRemove, false},
    {"EveryCallFromOneOn", FakeEnv::kFaultAnyKind & ~FakeEnv::kFaultRemove, true},
    {"EachOpenForReadingAlone", FakeEnv::kFaultOpenForRead, false},
    {"EachReadAlone", FakeEnv::kFaultRead, false},
    {"EveryCallAndRemovalFromOneOn", FakeEnv::kFaultAnyKind, true},
    {"EachModeChangeAlone", FakeEnv::kFaultSetMode, false, false},
    {"TheRunLock", FakeEnv::kFaultLockRun, false},
    {"EachCallAloneTheLogsToo", FakeEnv::kFaultAnyKind & ~FakeEnv::kFaultRemove, false, true, true},
    // A run killed at its nth call: nothing it does after reaches the disk.
    {"KilledAtEachCall",
     FakeEnv::kFaultAnyKind | FakeEnv::kFaultTruncate | FakeEnv::kFaultSetMode, true},
    // The disk fills up at the nth write (half of it written), and every
    // write after that fails too, until the next run finds room again.
    {"DiskFillsAtEachWrite", FakeEnv::kFaultWrite, true, true, false, true},
    {"PowerLossAtEachCall",
     FakeEnv::kFaultAnyKind | FakeEnv::kFaultTruncate | FakeEnv::kFaultSetMode, true, true, false,
     false, true},
};

// How a file arrives: laid out in the inbound by lay, and whether what is
// left of it there is still whole.
struct Arrival {
  const char* command;
  int links;  // that a clean run sends it to
  Layout layout;
  std::function<void(TickNode&)> lay;
  std::function<bool(const TempDir&)> waits;
  std::function<bool(const TempDir&)> othersSafe = {};
  bool rewritesConfig = false;  // also without a new area
  bool storesArrival = true;    // a clean run stores the arrival in the area
  bool removes = true;          // a clean run removes some file
  bool keptAtStart = false;     // the arrival is a pair kept for the sysop (RETRY)
  // A file action the sysop gives once (HATCH, SEND, RESCAN): what a killed
  // run of it began, a later run of any kind completes.
  bool givenOnce = false;
};

// Commands that take arrivals in: run again after a failure, they complete
// the rest, and no link gets a file twice.
bool TakesIn(const std::string& command) {
  return command == "TICK" || command == "ZORP" || command == "RETRY";
}

// Whether something that arrived was kept for the sysop as ".BAD" (in a
// directory of its own, or in the inbound).
bool SetAside(const TempDir& dir) {
  if (dir.Exists("in/bad") && !dir.List("in/bad").empty()) return true;
  for (const std::string& name : dir.List("in"))
    if (EndsWith(name, ".BAD")) return true;
  return false;
}

constexpr int kMaxOperations = 400;

// Runs the sweep: prepare lays out the arrival, command runs; returns the
// problems found, one line each.
std::vector<std::string> Sweep(const SweepKind& sweep, const Arrival& arrival) {
  std::vector<std::string> problems;
  SweepNode clean(arrival.layout);
  arrival.lay(clean.node());
  clean.env().FailOperation(0, sweep.kinds);
  clean.Run(arrival.command);
  const Outcome baseline = clean.Judge(arrival.waits, arrival.othersSafe);
  EXPECT_TRUE(baseline.problems.empty()) << baseline.problems.front();
  EXPECT_EQ(LinksReached(baseline), arrival.links);
  EXPECT_EQ(baseline.delivered.count("stored"),
            arrival.storesArrival && (arrival.links > 0 || arrival.layout.newAreas));
  const bool rewrites = arrival.layout.newAreas || arrival.rewritesConfig;
  EXPECT_EQ(baseline.config != clean.configBefore(), rewrites);
  EXPECT_EQ(baseline.areaList != kOldAreaList, rewrites);
  if (sweep.everyRun && (sweep.kinds != FakeEnv::kFaultRemove || arrival.removes)) {
    EXPECT_GT(clean.env().OperationsCounted(), 0);
  }

  // A new area starts without a list.
  const std::string oldList = arrival.layout.newAreas ? "<none>" : kOldList;
  int n = 1;
  Layout layout = arrival.layout;
  layout.logFails = sweep.logToo;
  for (; n <= kMaxOperations; ++n) {
    SweepNode node(layout);
    arrival.lay(node.node());
    if (sweep.powerLoss) node.env().RememberFlushes(node.node().dir().path());
    if (sweep.andAfter && (sweep.kinds & FakeEnv::kFaultRemove)) node.CleanupMayFail();
    node.env().FailOperation(n, sweep.kinds, sweep.andAfter);
    node.Run(arrival.command);
    if (!node.env().OperationFailed()) break;
    // What the disk holds after the power came back.
    if (sweep.powerLoss) RestoreTree(node.node().dir().path(), node.env().durable());
    const Outcome got = node.Judge(arrival.waits, arrival.othersSafe);
    const std::string where = "#" + std::to_string(n) + " " + node.env().FailedOperation() + ": ";
    // A killed run may leave anything half done (an archive entry cut off, a
    // flag without its run) but no arriving data lost; the next run is
    // judged in full.
    const bool killed = sweep.kinds & FakeEnv::kFaultTruncate;
    for (const std::string& problem : got.problems)
      if (!killed || problem.find("lost") != std::string::npos) problems.push_back(where + problem);
    if (TakesIn(arrival.command))
      for (const std::string& twice : got.twice) problems.push_back(where + twice);
    if (sweep.diskFull && baseline.delivered.count("stored") && !arrival.keptAtStart &&
        SetAside(node.node().dir()))
      problems.push_back(where + "a good file set aside as .BAD for a full disk");
    // With several files the lists pass through more states than these.
    if (!arrival.othersSafe && got.list != oldList && got.list != baseline.list)
      problems.push_back(where + "FILES.BBS neither old nor new: " + got.list);
    if (!arrival.othersSafe && got.dupes != OldDupes() && got.dupes != baseline.dupes)
      problems.push_back(where + "dupe list neither old nor new");
    if (got.config != node.configBefore() && got.config != baseline.config)
      problems.push_back(where + "configuration neither old nor new");
    if (got.areaList != kOldAreaList && got.areaList != baseline.areaList)
      problems.push_back(where + "area list neither old nor new: " + got.areaList);
    if (!arrival.layout.purge && !got.delivered.count("stored") && got.list != oldList &&
        got.list == baseline.list)
      problems.push_back(where + "FILES.BBS lists a file not stored");
    if (!got.delivered.count("stored") && got.dupes != OldDupes() && got.dupes == baseline.dupes)
      problems.push_back(where + "dupe list holds a file not stored");
    std::set<std::string> missing;
    for (const std::string& item : baseline.delivered)
      if (!got.delivered.count(item)) missing.insert(item);
    if (got.list != baseline.list) missing.insert("listed");
    if (got.dupes != baseline.dupes) missing.insert("dupe recorded");
    if (got.config != baseline.config) missing.insert("configuration rewritten");
    if (got.areaList != baseline.areaList) missing.insert("area list written");
    if (baseline.statusMail && !got.statusMail) missing.insert("status mail");
    if (got.sentCount > LinksReached(got))
      problems.push_back(where + "status mail counts " + std::to_string(got.sentCount) +
                         " files sent, " + std::to_string(LinksReached(got)) + " reached a link");
    if (!missing.empty() && got.log == baseline.log && !killed)
      problems.push_back(where + "log reads like success, yet missing: " + Joined(missing));

    // A later run without failures loses nothing that was there before.
    node.env().ClearFailures();
    // The next run clears away what the failing one left.
    node.CleanupMayFail(false);
    const std::string command = arrival.command;
    const bool takesIn = TakesIn(command);
    // A file action killed once its sending record was written is finished
    // by the next run of any kind; one killed before it sent nothing, and
    // the sysop gives the command again.
    const bool completesAction = killed && arrival.givenOnce;
    const bool actionStarted = got.openRecords > 0 || LinksReached(got) > 0;
    node.Run(completesAction && actionStarted ? "TICK" : arrival.command);
    const Outcome later = node.Judge(arrival.waits, arrival.othersSafe);
    // After a run that stopped for good, the next one completes the rest:
    // the end is that of one run that never stopped, also for an area made
    // by a run that could not write it into the configuration (made again
    // in the same directory).
    if (sweep.andAfter && (takesIn || completesAction)) {
      std::set<std::string> notDone;
      for (const std::string& item : baseline.delivered)
        if (!later.delivered.count(item)) notDone.insert(item);
      if (later.list != baseline.list) notDone.insert("listed");
      if (later.dupes != baseline.dupes) notDone.insert("dupe recorded");
      if (later.openRecords != 0) notDone.insert("a sending record still open");
      if (!notDone.empty())
        problems.push_back(where + "then a clean run leaves undone: " + Joined(notDone));
    }
    for (const std::string& problem : later.problems)
      problems.push_back(where + "then a clean run: " + problem);
    // A run stopped right after its announcement packet took its name, and
    // before its records could note so, leaves the file to be announced once
    // more (the tosser may have taken the packet away by then).
    const bool announcedUnnoted =
        got.delivered.count("announced " + std::string(kName)) > 0 && got.openRecords > 0;
    if (takesIn || completesAction)
      for (const std::string& twice : later.twice)
        if (!(twice == "announced twice" && announcedUnnoted))
          problems.push_back(where + "then a clean run: " + twice);
    if (baseline.list.rfind(kOldList, 0) == 0 && later.list.rfind(kOldList, 0) != 0)
      problems.push_back(where + "then a clean run: FILES.BBS lost its earlier entry");
    if (later.dupes.rfind(OldDupes(), 0) != 0)
      problems.push_back(where + "then a clean run: dupe list lost its earlier entry");
    if (arrival.rewritesConfig && (later.config != baseline.config || later.areaList != baseline.areaList))
      problems.push_back(where + "then a clean run: configuration or area list not as a clean run writes them");
  }
  EXPECT_LE(n, kMaxOperations) << "the run never stopped hitting failures";
  return problems;
}

bool Holds(const TempDir& dir, const std::string& name, const std::string& contents) {
  return dir.Exists(name) && dir.Read(name) == contents;
}

// The directories under the inbound's bad/ (or bad.1/, bad.2/... where
// something else has that name) in which a file is kept.
std::vector<std::string> KeptDirectories(const TempDir& dir) {
  std::vector<std::string> found;
  for (const std::string root : {"in/bad", "in/bad.1", "in/bad.2"}) {
    struct stat st;
    if (::lstat((dir.path() + root).c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) continue;
    for (const std::string& pair : dir.List(root)) found.push_back(root + "/" + pair + "/");
  }
  return found;
}

// The data file name of an arriving control file ticName: still waiting in
// the inbound, or kept (whole) in a directory of its own; its control file
// waits, or is kept as ".BAD" there or in the inbound.
bool WaitsOrKept(const TempDir& dir, const std::string& name, const std::string& data,
                 const std::string& ticName, const std::string& tic) {
  const std::string stem = ticName.substr(0, ticName.rfind('.'));
  const bool ticSafe = Holds(dir, "in/" + ticName, tic) || dir.Exists("in/" + stem + ".BAD");
  if (Holds(dir, "in/" + name, data)) return ticSafe;
  // Kept where it arrived, under a name no control file may claim.
  if (Holds(dir, "in/" + name + ".BAD", data)) return ticSafe;
  for (const std::string& kept : KeptDirectories(dir))
    if (Holds(dir, kept + name, data)) return ticSafe || dir.Exists(kept + stem + ".BAD");
  return false;
}

// The data file and its control file, still waiting or kept as ".BAD".
// With an area tag other than the one configured the file goes into a new
// area of that name (which no link receives from), made in the same directory.
Arrival TicArrival(Layout layout = {}, const std::string& area = "TESTAREA",
                   bool replacesOld = false) {
  TicLines lines = TickNode().UplinkTic(kName, Data()).Set("Area", area);
  if (replacesOld) lines.Add("Replaces", "OLD.ZIP");
  const std::string tic = lines.Text();
  return {"TICK", layout.newAreas ? 0 : 4, layout,
          [tic](TickNode& node) {
            node.Arrive(kName, Data());
            node.Arrive("ARRIVE.TIC", tic);
          },
          [tic](const TempDir& dir) { return WaitsOrKept(dir, kName, Data(), "ARRIVE.TIC", tic); }};
}

// A control file whose CRC is not its file's: refused, and kept with its
// data file for the sysop. With files named like the directories of kept
// pairs in the inbound (bad, bad.1, ...: planted of them), they go beside
// them, or stay where they are under names no control file may claim.
Arrival RefusedTicArrival(int planted) {
  const std::string tic = TickNode().UplinkTic(kName, Data()).Set("CRC", "00000000").Text();
  Arrival arrival{"TICK", 0, Layout{},
                  [tic, planted](TickNode& node) {
                    for (int n = 0; n < planted; ++n)
                      node.Arrive(n == 0 ? "bad" : "bad." + std::to_string(n), "arrived so");
                    node.Arrive(kName, Data());
                    node.Arrive("ARRIVE.TIC", tic);
                  },
                  [tic](const TempDir& dir) {
                    return WaitsOrKept(dir, kName, Data(), "ARRIVE.TIC", tic);
                  }};
  arrival.removes = false;
  return arrival;
}

// An archive of one entry: still waiting, kept as ".BAD", or its entry kept
// as a ".BAD" control file and the data file. With a wrong CRC the entry is
// refused and kept so.
// An uplink's archive entry for name.
ZrpTestEntry UplinkEntry(const std::string& name, const std::string& data, bool wrongCrc = false,
                         const std::string& area = "TESTAREA") {
  TicInfo record = ZrpTestRecord(name, 0x3A000000);
  record.area = area;
  record.origin = record.from = {2, 240, 1, 0};
  record.pw = "UPPW";
  record.crc = TestCrc(data) ^ (wrongCrc ? 1 : 0);
  record.size = static_cast<int64_t>(data.size());
  record.replaces.reset();
  record.pathLines = {"2:240/1 733000000 Sat Mar 24 18:13:20 1993 GMT"};
  record.seenBy = {{2, 240, 1, 0}};
  return {record, data};
}

// Whether the entry for name is kept as a ".BAD" control file and its data
// file in a directory of their own.
bool KeptAsBadPair(const TempDir& dir, const std::string& name, const std::string& data) {
  for (const std::string& kept : KeptDirectories(dir)) {
    if (!Holds(dir, kept + name, data)) continue;
    for (const std::string& bad : dir.List(kept))
      if (EndsWith(bad, ".BAD")) {
        const TicFields tic = ParseTic(dir.Read(kept + bad));
        if (tic.count("file") && tic.at("file").front() == name) return true;
      }
  }
  return false;
}

bool ArchiveWaits(const TempDir& dir, const std::string& archive) {
  return Holds(dir, "in/ARRIVE.ZRP", archive) || Holds(dir, "in/ARRIVE.BAD", archive);
}

// An archive of one entry: still waiting, kept as ".BAD", or its entry kept
// as a ".BAD" control file and the data file. With a wrong CRC the entry is
// refused and kept so. With another area tag than the one configured the
// entry goes into a new area of that name (which no link receives from).
Arrival ZrpArrival(bool wrongCrc = false, Layout layout = {},
                   const std::string& area = "TESTAREA") {
  const std::string archive = ZrpArchiveBytes({UplinkEntry(kName, Data(), wrongCrc, area)});
  return {"ZORP", wrongCrc || layout.newAreas ? 0 : 4, layout,
          [archive](TickNode& node) { node.Arrive("ARRIVE.ZRP", archive); },
          [archive](const TempDir& dir) {
            return ArchiveWaits(dir, archive) || KeptAsBadPair(dir, kName, Data());
          }};
}

TEST(ZorpFaults, RefusedEntryWhoseControlFileCannotBeWrittenStaysInTheArchive) {
  SweepNode node;
  const Arrival arrival = ZrpArrival(true);
  arrival.lay(node.node());
  // The kept control file is named after its data file.
  const std::string badTic = node.node().Path("in/bad/REPORT/REPORT.BAD");
  // It is written in its directory without a name before it takes one.
  node.env().FailOpen(DirectoryOf(badTic));
  node.Run(arrival.command);
  EXPECT_EQ(node.env().OpenCount(DirectoryOf(badTic)), 1);
  EXPECT_EQ(node.node().Inbound(), std::vector<std::string>{"ARRIVE.BAD"});
  EXPECT_TRUE(arrival.waits(node.node().dir()));
}

// A run of arrival on a fresh node in which the nth call of the kind on name
// (relative to the node) fails; none when the run makes fewer such calls.
std::unique_ptr<SweepNode> RunFailingOn(const Arrival& arrival, FakeEnv::FaultKind kind,
                                        const std::string& call, const std::string& name,
                                        int nth = 1) {
  for (int n = 1;; ++n) {
    auto node = std::make_unique<SweepNode>();
    arrival.lay(node->node());
    node->env().FailOperation(n, kind);
    node->Run(arrival.command);
    if (!node->env().OperationFailed()) return nullptr;
    if (node->env().FailedOperation() == call + " " + node->node().Path(name) && --nth == 0)
      return node;
  }
}

TEST(ZorpFaults, ArchiveThatCannotBeRemovedIsNotTakenInAgain) {
  const Arrival arrival = ZrpArrival();
  const auto node = RunFailingOn(arrival, FakeEnv::kFaultRemove, "remove", "in/ARRIVE.ZRP");
  ASSERT_TRUE(node) << "the archive was never removed";
  node->env().ClearFailures();
  node->Run(arrival.command);
  const std::vector<std::string> log = LogMessages(node->node());
  EXPECT_EQ(CountLines(log, std::string("Processing file '") + kName +
                                    "' in area 'TESTAREA' (archive ARRIVE.ZRP)"), 1u);
  EXPECT_TRUE(HasLine(log, "Couldn't remove archive '" + node->node().Path("in/ARRIVE.ZRP") + "'"));
  EXPECT_EQ(node->node().Inbound(), std::vector<std::string>{"ARRIVE.BAD"});
}

// The first read of an archive is its version word; the next ones its first
// entry's header. Neither failure loses the archive, and each is logged.
TEST(ZorpFaults, ArchiveWithAReadErrorIsKeptAndTheErrorLogged) {
  const Arrival arrival = ZrpArrival();
  const struct {
    int nthRead;
    const char* says;
  } cases[] = {{1, "Couldn't access archive '"}, {2, "Can't read archive '"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.says);
    const auto node =
        RunFailingOn(arrival, FakeEnv::kFaultRead, "read", "in/ARRIVE.ZRP", c.nthRead);
    ASSERT_TRUE(node) << "the archive was never read so often";
    EXPECT_TRUE(HasLine(LogMessages(node->node()),
                        c.says + node->node().Path("in/ARRIVE.ZRP") + "'"));
    EXPECT_EQ(node->node().Inbound(), std::vector<std::string>{"ARRIVE.BAD"});
    EXPECT_TRUE(arrival.waits(node->node().dir()));
  }
}

TEST(TickFaults, FilesThatCannotBeRemovedAreNamedInTheLog) {
  const Arrival arrival = TicArrival();
  for (const char* name : {"in/REPORT.ZIP", "in/ARRIVE.TIC"}) {
    SCOPED_TRACE(name);
    const auto node = RunFailingOn(arrival, FakeEnv::kFaultRemove, "remove", name);
    ASSERT_TRUE(node) << "never removed";
    EXPECT_TRUE(HasLine(LogMessages(node->node()), "Couldn't remove " + node->node().Path(name)));
  }
}

// What a batch of TICK stored is flushed once, before what arrived goes. A
// flush that fails leaves the arrival and its sending record as a kill
// would; the next run completes the sending and takes nothing in twice.
TEST(TickFaults, AFailedBatchFlushKeepsWhatArrivedForTheNextRun) {
  const Arrival arrival = TicArrival();
  const auto node = RunFailingOn(arrival, FakeEnv::kFaultSync, "sync", "areas/test/");
  ASSERT_TRUE(node) << "the area's file system was never flushed";
  EXPECT_TRUE(HasLine(LogMessages(node->node()),
                      "Couldn't flush " + node->node().Path("areas/test/") +
                          " to disk; what arrived stays for a later run"));
  EXPECT_EQ(node->node().Inbound(), (std::vector<std::string>{"ARRIVE.TIC", kName}));
  node->env().ClearFailures();
  node->Run(arrival.command);
  const std::vector<std::string> log = LogMessages(node->node());
  const std::string processing = std::string("Processing file '") + kName + "'";
  EXPECT_EQ(std::count_if(log.begin(), log.end(),
                          [&](const std::string& line) { return line.starts_with(processing); }),
            1);
  EXPECT_TRUE(node->node().Inbound().empty());
}

class InboundFaultSweep : public testing::TestWithParam<SweepKind> {};

TEST_P(InboundFaultSweep, TickKeepsEveryPromise) {
  for (const std::string& problem : Sweep(GetParam(), TicArrival())) ADD_FAILURE() << problem;
}

// A second file arriving in the same run, after the first: the links' flags,
// flow files and archive are then in the state the first one left them in.
TEST_P(InboundFaultSweep, TickOfTwoFiles) {
  Arrival arrival = TicArrival();
  static const std::string second = TestBytes(2000, 8);
  const std::string tic = TickNode().UplinkTic("SECOND.ZIP", second).Text();
  arrival.lay = [lay = arrival.lay, tic](TickNode& node) {
    lay(node);
    node.Arrive("SECOND.ZIP", second);
    node.Arrive("SECOND.TIC", tic);
  };
  arrival.othersSafe = [tic](const TempDir& dir) {
    return Holds(dir, "areas/test/SECOND.ZIP", second) ||
           WaitsOrKept(dir, "SECOND.ZIP", second, "SECOND.TIC", tic);
  };
  arrival.links = 8;
  for (const std::string& problem : Sweep(GetParam(), arrival)) ADD_FAILURE() << problem;
}

TEST_P(InboundFaultSweep, TickPackingIntoANewArchive) {
  for (const std::string& problem : Sweep(GetParam(), TicArrival(Layout{.waitingArchive = false})))
    ADD_FAILURE() << problem;
}

TEST_P(InboundFaultSweep, TickReplacingAFileOfTheArea) {
  for (const std::string& problem : Sweep(GetParam(), TicArrival({}, "TESTAREA", true)))
    ADD_FAILURE() << problem;
}

// The arriving file takes the name of an older one of the area in one step.
TEST_P(InboundFaultSweep, TickOverAnOlderFileOfTheName) {
  for (const std::string& problem : Sweep(GetParam(), TicArrival(Layout{.olderSameName = true})))
    ADD_FAILURE() << problem;
}

TEST_P(InboundFaultSweep, TickIntoFileBoxes) {
  for (const std::string& problem : Sweep(GetParam(), TicArrival(Layout{.fileBoxes = true})))
    ADD_FAILURE() << problem;
}

// The area announces its files: the announcement is made once, by the run
// that stored the file or by the next one.
TEST_P(InboundFaultSweep, TickIntoAnAnnouncingArea) {
  for (const std::string& problem : Sweep(GetParam(), TicArrival(Layout{.announces = true})))
    ADD_FAILURE() << problem;
}

TEST_P(InboundFaultSweep, TickWithNetmailAttachesOnly) {
  for (const std::string& problem : Sweep(GetParam(), TicArrival(Layout{.mailer = false})))
    ADD_FAILURE() << problem;
}

TEST_P(InboundFaultSweep, TickIntoANewArea) {
  const Arrival arrival = TicArrival(Layout{.newAreas = true}, "test");
  for (const std::string& problem : Sweep(GetParam(), arrival)) ADD_FAILURE() << problem;
}

// Nothing arrives; the configuration is rewritten in the writer's layout and
// the area list made anew.
TEST_P(InboundFaultSweep, Sort) {
  Arrival sort{"SORT", 0, Layout{}, [](TickNode&) {}, [](const TempDir&) { return true; },
               {}, true};
  // Rewrites by new versions moved into place remove nothing.
  sort.removes = false;
  for (const std::string& problem : Sweep(GetParam(), sort)) ADD_FAILURE() << problem;
}

// Manager commands change the areas in memory; the configuration rewritten
// at the end of the run is the old or the new text. Run again, the commands
// change nothing more, so SORT asks for the rewrite that repairs an area list
// a failure left old.
TEST_P(InboundFaultSweep, LinkCommands) {
  Arrival commands{"@links.cmd", 0, Layout{},
                         [](TickNode& node) {
                           node.dir().Write("links.cmd",
                                            "ADD P2:240/4 OTHER0 OTHER1\r\nREMOVE 2:240/1 OTHER2\r\n"
                                            "DESCRIBE OTHER3 \"New text\"\r\nSETDAYS 9 OTHER4\r\nSORT\r\n");
                         },
                         [](const TempDir&) { return true; }, {}, true};
  commands.removes = false;
  for (const std::string& problem : Sweep(GetParam(), commands)) ADD_FAILURE() << problem;
}

// The old file of the area goes with its entry, or both stay.
TEST_P(InboundFaultSweep, Kill) {
  const Arrival kill{"KILL", 0, Layout{.purge = true}, [](TickNode&) {},
                     [](const TempDir&) { return true; }};
  SweepNode clean(kill.layout);
  clean.Run(kill.command);
  ASSERT_TRUE(clean.Judge(kill.waits).delivered.count("OLD.ZIP purged"));
  for (const std::string& problem : Sweep(GetParam(), kill)) ADD_FAILURE() << problem;
}

// Files of the area sent again: the listed OLD.ZIP reaches the links the
// command names, every way there is, and the area stays as it was.
Arrival FileAction(const char* command, int links, Layout layout = {}) {
  Arrival action{command, links, layout, [](TickNode&) {}, [](const TempDir&) { return true; }};
  action.storesArrival = false;
  action.givenOnce = true;
  return action;
}

TEST_P(InboundFaultSweep, HatchToEveryKindOfLink) {
  for (const std::string& problem : Sweep(GetParam(), FileAction("HATCH TESTAREA OLD.ZIP", 5)))
    ADD_FAILURE() << problem;
}

TEST_P(InboundFaultSweep, HatchWithNetmailAttachesOnly) {
  const Arrival hatch = FileAction("HATCH TESTAREA OLD.ZIP", 5, Layout{.mailer = false});
  for (const std::string& problem : Sweep(GetParam(), hatch)) ADD_FAILURE() << problem;
}

// A file of the sysop's hatched from where it lies: stored in the area (by
// a second name), listed, recorded and sent in one durable step; the
// sysop's own file stays whole whatever fails.
TEST_P(InboundFaultSweep, HatchFromAPath) {
  Arrival hatch{"@hatch.cmd", 5, Layout{},
                [](TickNode& node) {
                  node.dir().Write(std::string("release/") + kName, Data());
                  node.dir().Write("hatch.cmd", "HATCH TESTAREA /D:\"The report\" /L:\"in long\" " +
                                                    node.Path(std::string("release/") + kName) + "\r\n");
                },
                [](const TempDir& dir) { return Holds(dir, std::string("release/") + kName, Data()); }};
  hatch.givenOnce = true;
  for (const std::string& problem : Sweep(GetParam(), hatch)) ADD_FAILURE() << problem;
}

TEST_P(InboundFaultSweep, SendAndRescan) {
  for (const char* command : {"SEND 2:240/4 OLD.ZIP", "RESCAN TESTAREA 2:240/2"}) {
    SCOPED_TRACE(command);
    for (const std::string& problem : Sweep(GetParam(), FileAction(command, 1)))
      ADD_FAILURE() << problem;
  }
}

// A pair kept for the sysop, taken in again by RETRY once what kept it is
// mended: it stays kept whole, or is stored and sent, and the next RETRY
// completes the rest.
TEST_P(InboundFaultSweep, RetryOfAKeptPair) {
  const std::string tic = TickNode().UplinkTic(kName, Data()).Text();
  Arrival retry{"RETRY", 4, Layout{},
                [tic](TickNode& node) {
                  node.dir().Write(std::string("in/bad/ARRIVE/") + kName, Data());
                  node.dir().WriteSecret("in/bad/ARRIVE/ARRIVE.BAD", tic);
                },
                [tic](const TempDir& dir) { return WaitsOrKept(dir, kName, Data(), "ARRIVE.TIC", tic); }};
  retry.keptAtStart = true;
  for (const std::string& problem : Sweep(GetParam(), retry)) ADD_FAILURE() << problem;
}

TEST_P(InboundFaultSweep, ZorpKeepsEveryPromise) {
  for (const std::string& problem : Sweep(GetParam(), ZrpArrival())) ADD_FAILURE() << problem;
}

// The area made for the entry is made again in the same directory by the
// run after one stopped before the configuration named it.
TEST_P(InboundFaultSweep, ZorpIntoANewArea) {
  const Arrival arrival = ZrpArrival(false, Layout{.newAreas = true}, "test");
  for (const std::string& problem : Sweep(GetParam(), arrival)) ADD_FAILURE() << problem;
}

// A second entry after the first: taken in, or kept with the archive.
TEST_P(InboundFaultSweep, ZorpOfTwoEntries) {
  static const std::string second = TestBytes(2000, 9);
  const std::string archive =
      ZrpArchiveBytes({UplinkEntry(kName, Data()), UplinkEntry("SECOND.ZIP", second)});
  const auto waits = [archive](const TempDir& dir) {
    return ArchiveWaits(dir, archive) || KeptAsBadPair(dir, kName, Data());
  };
  Arrival arrival{"ZORP", 8, Layout{},
                  [archive](TickNode& node) { node.Arrive("ARRIVE.ZRP", archive); }, waits};
  arrival.othersSafe = [archive](const TempDir& dir) {
    return Holds(dir, "areas/test/SECOND.ZIP", second) || ArchiveWaits(dir, archive) ||
           KeptAsBadPair(dir, "SECOND.ZIP", second);
  };
  for (const std::string& problem : Sweep(GetParam(), arrival)) ADD_FAILURE() << problem;
}

TEST_P(InboundFaultSweep, TickKeepsARefusedPair) {
  for (const int planted : {0, 1, 10}) {
    SCOPED_TRACE(planted);  // in bad/, in bad.1/, where it arrived
    for (const std::string& problem : Sweep(GetParam(), RefusedTicArrival(planted)))
      ADD_FAILURE() << problem;
  }
}

TEST_P(InboundFaultSweep, ZorpKeepsARefusedEntry) {
  for (const std::string& problem : Sweep(GetParam(), ZrpArrival(true))) ADD_FAILURE() << problem;
}

INSTANTIATE_TEST_SUITE_P(Failures, InboundFaultSweep, testing::ValuesIn(kSweeps),
                         [](const testing::TestParamInfo<SweepKind>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
}  // namespace qv::test
