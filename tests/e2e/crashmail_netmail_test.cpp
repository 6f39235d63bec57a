// The netmail directory is shared with a real *.MSG tosser: what crashmail
// tosses into it reads back field for field, and what this program writes
// there crashmail exports into packets for the destination node.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <sstream>

#include "core/msg_base.h"
#include "core/run_context.h"
#include "e2e/peer_programs.h"
#include "support/temp_dir.h"
#include "tic/outbound/netmail_attach.h"

namespace qv {
namespace {

namespace fs = std::filesystem;
using test::Contains;
using test::ProcessResult;
using test::RunProgram;
using test::TempDir;

constexpr int kPeerTimeoutSeconds = 30;

bool OnPath(const std::string& program) {
  const char* path = std::getenv("PATH");
  std::istringstream dirs(path ? path : "/usr/bin:/bin");
  std::string dir;
  while (std::getline(dirs, dir, ':'))
    if (!dir.empty() && ::access((dir + "/" + program).c_str(), X_OK) == 0) return true;
  return false;
}

// A node 2:240/1 run by crashmail, with its point 2:240/1.3 as a second
// address, exchanging netmail with 1:100/7 and its point 1:100/7.5.
class CrashmailNode {
 public:
  CrashmailNode() {
    for (const char* d : {"in", "out", "tmp", "createpkt", "packets", "netmail", "bad", "fileann"})
      dir_.MakeDir(d);
    // '@' stands for the node's directory.
    std::string config =
        "LOGFILE \"@crashmail.log\"\n"
        "LOGLEVEL 6\n"
        "INBOUND \"@in\"\n"
        "OUTBOUND \"@out\"\n"
        "TEMPDIR \"@tmp\"\n"
        "CREATEPKTDIR \"@createpkt\"\n"
        "PACKETDIR \"@packets\"\n"
        "AKA 2:240/1\n"
        "AKA 2:240/1.3\n"
        "NODE 1:100/7 \"\" \"\"\n"
        "NODE 1:100/7.5 \"\" \"\"\n"
        "NETMAIL \"NETMAIL\" 2:240/1 MSG \"@netmail\"\n"
        "AREA \"BAD\" 2:240/1 MSG \"@bad\"\n"
        "AREA \"FILEANN\" 2:240/1 MSG \"@fileann\"\n"
        "EXPORT 1:100/7\n"
        "ROUTE \"*:*/*.*\" \"*:*/*.*\" 2:240/1\n";
    for (size_t at = config.find('@'); at != std::string::npos; at = config.find('@', at))
      config.replace(at, 1, dir_.path());
    dir_.Write("crashmail.cfg", config);
  }

  std::string Path(const std::string& name) const { return dir_ / name; }
  const TempDir& dir() const { return dir_; }

  // crashmail SCAN or TOSS on a scratch copy of the configuration (crashmail
  // may rewrite it).
  ProcessResult Crashmail(const std::string& command) {
    fs::copy_file(Path("crashmail.cfg"), Path("scratch.cfg"), fs::copy_options::overwrite_existing);
    return RunProgram({"crashmail", "SETTINGS", Path("scratch.cfg"), command}, dir_.path(),
                      {"TZ=UTC"}, kPeerTimeoutSeconds);
  }

  // A packet made by crashwrite, moved into the inbound. One directory per
  // packet: two runs in the same second would write the same name.
  ProcessResult Arrive(const std::vector<std::string>& words, const std::string& text) {
    const std::string work = "write" + std::to_string(++packets_);
    dir_.Write(work + "/text.txt", text);
    std::vector<std::string> argv{"crashwrite", "DIR", Path(work)};
    argv.insert(argv.end(), words.begin(), words.end());
    argv.insert(argv.end(), {"TEXT", Path(work + "/text.txt")});
    ProcessResult r = RunProgram(argv, dir_.path(), {"TZ=UTC"}, kPeerTimeoutSeconds);
    // Packets of the same second have the same name.
    const std::string name = "0000000" + std::to_string(packets_) + ".pkt";
    for (const auto& e : fs::directory_iterator(Path(work)))
      if (e.path().extension() == ".pkt") fs::rename(e.path(), Path("in/" + name));
    return r;
  }

  std::string Log() const { return dir_.Read("crashmail.log"); }

 private:
  TempDir dir_;
  int packets_ = 0;
};

class CrashmailNetmail : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(OnPath("crashmail") && OnPath("crashwrite"))
        << "crashmail and crashwrite are needed (apt-get install crashmail)";
  }

  CrashmailNode node;
};

TEST_F(CrashmailNetmail, TossedNetmailReadsWithAllFields) {
  ASSERT_EQ(node.Arrive({"FROMNAME", "Karl Meier", "FROMADDR", "1:100/7.5", "TONAME", "Quarvelt",
                         "TOADDR", "2:240/1.3", "SUBJECT", "secret -L -Q"},
                        "+FILEECHO\nSecond line\n")
                .exitCode,
            0);
  ASSERT_EQ(node.Arrive({"FROMNAME", "Eva Gross", "FROMADDR", "3:333/33", "TONAME", "Sysop",
                         "TOADDR", "2:240/1", "SUBJECT", "Hello", "NOMSGID"},
                        "Just text\n")
                .exitCode,
            0);
  ASSERT_EQ(node.Crashmail("TOSS").exitCode, 0) << node.Log();
  auto area = MsgArea::Open(DefaultEnv(), node.Path("netmail"));
  ASSERT_TRUE(area);
  ASSERT_EQ(area->HighMsg(), 3u) << node.Log();
  std::map<std::string, std::pair<MsgHeader, std::string>> byName;
  for (uint32_t n : {2u, 3u}) {
    auto message = area->OpenMsg(n);
    ASSERT_TRUE(message);
    MsgHeader h;
    std::string text;
    message->Read(&h, 0, 8192, &text);
    EXPECT_NE(h.dateWritten, PackedDate{});
    EXPECT_EQ(h.attributes & ~kMsgSent, kMsgPrivate);
    byName[h.fromName] = {h, text};
  }
  ASSERT_EQ(byName.count("Karl Meier"), 1u);
  ASSERT_EQ(byName.count("Eva Gross"), 1u);

  const auto& [karl, karlText] = byName["Karl Meier"];
  EXPECT_EQ(karl.toName, "Quarvelt");
  EXPECT_EQ(karl.subject, "secret -L -Q");
  EXPECT_EQ(karl.origin, (NodeAddress{1, 100, 7, 5}));
  EXPECT_EQ(karl.destination, (NodeAddress{2, 240, 1, 3}));
  EXPECT_EQ(karlText, "+FILEECHO\rSecond line\r");

  const auto& [eva, evaText] = byName["Eva Gross"];
  EXPECT_EQ(eva.toName, "Sysop");
  EXPECT_EQ(eva.subject, "Hello");
  EXPECT_EQ(eva.origin, (NodeAddress{3, 333, 33, 0}));
  EXPECT_EQ(eva.destination, (NodeAddress{2, 240, 1, 0}));
  EXPECT_EQ(evaText, "Just text\r");
}

// What crashmail exported: one message of a type-2 packet.
struct PacketMessage {
  uint16_t origNode = 0, destNode = 0, origNet = 0, destNet = 0, attributes = 0;
  std::string toName, fromName, subject, text;
};

uint16_t Word(const std::string& data, size_t offset) {
  return static_cast<uint16_t>(static_cast<uint8_t>(data[offset]) |
                               static_cast<uint8_t>(data[offset + 1]) << 8);
}

// The messages of a packet; stops at the end mark or anything malformed.
std::vector<PacketMessage> ReadPacket(const std::string& data) {
  constexpr size_t kPacketHeader = 58;
  constexpr size_t kMessageHeader = 14 + 20;
  std::vector<PacketMessage> messages;
  size_t pos = kPacketHeader;
  auto zeroEnded = [&](std::string& out) {
    const size_t end = data.find('\0', pos);
    if (end == std::string::npos) return false;
    out = data.substr(pos, end - pos);
    pos = end + 1;
    return true;
  };
  while (pos + kMessageHeader <= data.size() && Word(data, pos) == 2) {
    PacketMessage m;
    m.origNode = Word(data, pos + 2);
    m.destNode = Word(data, pos + 4);
    m.origNet = Word(data, pos + 6);
    m.destNet = Word(data, pos + 8);
    m.attributes = Word(data, pos + 10);
    pos += kMessageHeader;
    if (!zeroEnded(m.toName) || !zeroEnded(m.fromName) || !zeroEnded(m.subject) ||
        !zeroEnded(m.text))
      break;
    messages.push_back(m);
  }
  return messages;
}

TEST_F(CrashmailNetmail, WrittenNetmailIsPackedForItsNode) {
  RunContext run(DefaultEnv(), nullptr);
  run.config.netmail = node.Path("netmail/");
  run.config.address = {2, 240, 1, 0};
  User user;
  user.name = "Karl Meier";
  user.address = user.via = {1, 100, 7, 5};
  user.options = kUserDirect;
  node.dir().Write("files/report.zip", "zip data");
  ASSERT_TRUE(NetmailAttach(run, {2, 240, 1, 3}, user, node.Path("files/report.zip"),
                            "Attached file\r", true));

  MsgArea* area = NetmailArea(run);
  ASSERT_TRUE(area);
  MsgHeader plain;
  plain.attributes = kMsgPrivate | kMsgKillSent | kMsgLocal;
  plain.fromName = kNetmailFromName;
  plain.toName = "Eva Gross";
  plain.subject = "Your recent request";
  plain.origin = {2, 240, 1, 0};
  plain.destination = {1, 100, 7, 0};
  plain.dateWritten = PackDate(DefaultEnv().Now());
  auto message = area->CreateMsg();
  const std::string text = "Connected to FILEECHO\r";
  message->Write(false, &plain, text, static_cast<uint32_t>(text.size()));
  ASSERT_TRUE(message->Close());
  CloseNetmailArea(run);

  ASSERT_EQ(node.Crashmail("SCAN").exitCode, 0) << node.Log();

  // The attach goes direct (to the boss: crashmail sends no point direct).
  const auto attach = ReadPacket(node.dir().Read("out.001/00640007.dut"));
  ASSERT_EQ(attach.size(), 1u) << node.Log();
  EXPECT_EQ(attach[0].fromName, "TICK (Quarvelt 1.14)");
  EXPECT_EQ(attach[0].toName, "Karl Meier");
  EXPECT_EQ(attach[0].subject, "report.zip");
  EXPECT_EQ(attach[0].origNet, 240);
  EXPECT_EQ(attach[0].origNode, 1);
  EXPECT_EQ(attach[0].destNet, 100);
  EXPECT_EQ(attach[0].destNode, 7);
  EXPECT_TRUE(attach[0].attributes & kMsgFileAttached);
  EXPECT_TRUE(attach[0].attributes & kMsgPrivate);
  for (const char* part : {"\x01INTL 1:100/7 2:240/1\r", "\x01" "FMPT 3\r", "\x01TOPT 5\r",
                           "\x01" "FLAGS DIR KFS\rAttached file\r"})
    EXPECT_TRUE(Contains(attach[0].text, part)) << part;
  EXPECT_TRUE(Contains(node.dir().Read("out.001/00640007.dlo"),
                       "^" + node.Path("packets/report.zip")));

  const auto normal = ReadPacket(node.dir().Read("out.001/00640007.out"));
  ASSERT_EQ(normal.size(), 1u) << node.Log();
  EXPECT_EQ(normal[0].fromName, "TICK (Quarvelt 1.14)");
  EXPECT_EQ(normal[0].toName, "Eva Gross");
  EXPECT_EQ(normal[0].subject, "Your recent request");
  EXPECT_EQ(normal[0].destNet, 100);
  EXPECT_EQ(normal[0].destNode, 7);
  EXPECT_TRUE(normal[0].attributes & kMsgPrivate);
  EXPECT_FALSE(normal[0].attributes & kMsgFileAttached);
  EXPECT_TRUE(Contains(normal[0].text, "\x01INTL 1:100/7 2:240/1\rConnected to FILEECHO\r"));
  EXPECT_FALSE(Contains(normal[0].text, "FMPT"));
  EXPECT_FALSE(Contains(normal[0].text, "TOPT"));

  // Exported messages are marked sent (or gone) and are not exported twice.
  auto after = MsgArea::Open(DefaultEnv(), node.Path("netmail"));
  for (uint32_t n = 1; n <= after->HighMsg(); ++n) {
    MsgHeader h;
    if (auto m = after->OpenMsg(n)) {
      m->Read(&h, 0, 0, nullptr);
      EXPECT_TRUE(h.attributes & kMsgSent) << n;
    }
  }
}

}  // namespace
}  // namespace qv
