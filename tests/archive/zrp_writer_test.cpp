#include "archive/zrp_writer.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include "archive/zrp_format.h"
#include "archive/zrp_test_archive.h"
#include "core/msg_base.h"
#include "core/own_names.h"
#include "platform/file_ops.h"
#include "tic/control/tic_writer.h"
#include "tic/outbound/busy_flag.h"
#include "tic/outbound/flow_attach.h"
#include "tic/outbound/forward.h"
#include "tic/outbound/outbound_names.h"
#include "tic/outbound_node.h"

namespace qv::test {
namespace {

using Lines = std::vector<std::string>;

struct ArchivedEntry {
  TicInfo tic;
  std::string data;
};

// Every entry of an archive; a damaged one fails the test.
std::vector<ArchivedEntry> ReadArchive(const std::string& path) {
  std::vector<ArchivedEntry> entries;
  BufFile archive = BufFile::Open(DefaultEnv(), path, OpenMode::kRead);
  EXPECT_EQ(ZrpReadVersion(archive), ZrpVersionCheck::kAccepted) << path;
  for (;;) {
    ZrpEntryHeader header = ZrpReadEntry(archive, [](const std::string& m) { ADD_FAILURE() << m; });
    if (header.status == ZrpEntryStatus::kEnd) break;
    EXPECT_EQ(header.status, ZrpEntryStatus::kEntry) << path;
    if (header.status != ZrpEntryStatus::kEntry) break;
    const auto length = ZrpReadDataLength(archive);
    EXPECT_TRUE(length) << path;
    if (!length) break;
    std::string data(*length, '\0');
    archive.Read(data.data(), data.size());
    entries.push_back({std::move(header.tic), std::move(data)});
  }
  return entries;
}

class ZrpWriterTest : public ::testing::Test {
 protected:
  ZrpWriterTest() : user(node.AddUser({2, 240, 100, 0})) {
    area.tag = "ABC";
    area.aka = {2, 240, 1, 0};
    area.path = node.dir / "area/";
  }

  // A record as forwarding prepares it, for a file of size bytes.
  TicInfo Record(const std::string& file, size_t size) {
    TicInfo tic;
    tic.area = "ABC";
    tic.file = file;
    tic.desc = "A file";
    tic.pw = "RECEIVED";
    tic.crc = 0x12345678;
    tic.size = static_cast<int64_t>(size);
    tic.date = 0x2B3C4D5E;
    tic.origin = {2, 240, 5, 0};
    tic.from = {2, 240, 5, 0};
    tic.pathLines = {"2:240/5 12345678 Fri Dec 31 23:00:00 1999 UTC"};
    tic.seenBy = {{2, 240, 5, 0}, {2, 240, 100, 0}};
    return tic;
  }

  // Adds a file of size bytes (a recognisable pattern) to the user's archive.
  PackResult Add(const std::string& file, size_t size, TicInfo* used = nullptr) {
    std::string contents(size, '\0');
    for (size_t i = 0; i < size; ++i) contents[i] = static_cast<char>('a' + (i * 7 + size) % 26);
    node.dir.Write("area/" + file, contents);
    BufFile data = BufFile::Open(node.env, node.dir / ("area/" + file), OpenMode::kRead);
    char first;
    data.Read(&first, 1);  // the writer must leave the stream where it found it
    data.Seek(0, SeekOrigin::kStart);
    TicInfo tic = Record(file, size);
    const PackResult result = writer.ZrpAddFile(node.run, out, tic, area, user, data, size);
    EXPECT_EQ(data.Position(), 0);
    if (used) *used = tic;
    return result;
  }

  std::vector<std::string> Archives() const {
    std::vector<std::string> names;
    for (const std::string& name : node.dir.List("hold"))
      if (name.ends_with(".ZRP")) names.push_back(name);
    return names;
  }

  std::string Hold(const std::string& name) const { return node.dir / ("hold/" + name); }

  std::string ArchiveName(int64_t clockValue) const {
    return ArchiveFileName(clockValue);
  }

  size_t CountLogLines(const std::string& prefix) const {
    size_t n = 0;
    for (const std::string& line : node.LogLines()) n += line.starts_with(prefix);
    return n;
  }

  // Ends the run for the users and starts the next one, a second later.
  void NextRun() {
    out.ArchiveOf(user).file.Close();
    out.ArchiveOf(user).size = 0;
    node.env.Advance(1);
  }

  OutboundNode node;
  User& user;
  Area area;
  ZrpWriter writer;
  OutboundSession out{&writer};

  // The flow file as the end of the batch leaves it.
  std::string Flow() {
    EXPECT_EQ(CommitBatch(node.run, out), BatchCommit::kCommitted);
    return node.dir.Read("mail/outbound/00f00064.flo");
  }
};

TEST_F(ZrpWriterTest, EntryCarriesWhatTheReceiverIsToSee) {
  node.run.config.stripSeenBys = true;
  TicInfo record;
  ASSERT_EQ(Add("one.zip", 100, &record), PackResult::kPacked);
  ASSERT_EQ(Add("two.zip", 0), PackResult::kPacked);
  out.ArchiveOf(user).file.Close();
  const auto archives = Archives();
  ASSERT_EQ(archives, Lines{ArchiveName(node.env.Now())});
  const auto entries = ReadArchive(Hold(archives[0]));
  ASSERT_EQ(entries.size(), 2u);
  const TicInfo& tic = entries[0].tic;
  EXPECT_EQ(tic.area, "ABC");
  EXPECT_EQ(tic.from, area.aka) << "the area's aka, not the received sender";
  EXPECT_EQ(tic.origin, (NodeAddress{2, 240, 5, 0}));
  EXPECT_EQ(tic.pw, "SECRET") << "the receiver's password, not the received one";
  EXPECT_EQ(tic.created, kCreatedBanner);
  EXPECT_EQ(tic.crc, 0x12345678u);
  EXPECT_EQ(tic.size, 100);
  EXPECT_EQ(tic.date, 0x2B3C4D5E);
  EXPECT_EQ(tic.pathLines, record.pathLines);
  EXPECT_EQ(entries[0].data, node.dir.Read("area/one.zip"));
  EXPECT_EQ(entries[1].data, "");
  EXPECT_EQ(entries[1].tic.file, "two.zip");
}

TEST_F(ZrpWriterTest, StripSeenBysKeepsTheRecordWhole) {
  node.run.config.stripSeenBys = true;
  TicInfo record;
  ASSERT_EQ(Add("one.zip", 10, &record), PackResult::kPacked);
  const std::vector<NodeAddress> seenBy = {{2, 240, 5, 0}, {1, 105, 42, 0}, {2, 240, 100, 0}};
  std::string contents = "x";
  node.dir.Write("area/x.zip", contents);
  BufFile data = BufFile::Open(node.env, node.dir / "area/x.zip", OpenMode::kRead);
  record.seenBy = seenBy;
  ASSERT_EQ(writer.ZrpAddFile(node.run, out, record, area, user, data, 1), PackResult::kPacked);
  EXPECT_EQ(record.seenBy, seenBy);
  out.ArchiveOf(user).file.Close();
  const auto entries = ReadArchive(Hold(Archives().at(0)));
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[1].tic.seenBy, (std::vector<NodeAddress>{{2, 240, 5, 0}, {2, 240, 100, 0}}));
}

TEST_F(ZrpWriterTest, UnknownSizeAndDateAreLeftOut) {
  std::string contents = "abc";
  node.dir.Write("area/x.zip", contents);
  BufFile data = BufFile::Open(node.env, node.dir / "area/x.zip", OpenMode::kRead);
  TicInfo tic = Record("x.zip", 3);
  tic.size = kUnknownSize;
  tic.date = kUnknownDate;
  tic.seenBy.clear();
  tic.pathLines.clear();
  ASSERT_EQ(writer.ZrpAddFile(node.run, out, tic, area, user, data, 3), PackResult::kPacked);
  out.ArchiveOf(user).file.Close();
  const std::string bytes = node.dir.Read("hold/" + Archives().at(0));
  // Everything after the version word: the items of the table, then the end.
  BufFile expected = BufFile::Open(node.env, node.dir / "expected", OpenMode::kWriteTruncate);
  TicInfo sent = tic;
  sent.from = area.aka;
  sent.pw = "SECRET";
  sent.created = kCreatedBanner;
  ZrpPutHeaderItems(expected, sent);
  ZrpPutEndOfHeader(expected, 3);
  expected.Write("abc");
  expected.Close();
  EXPECT_EQ(bytes, std::string("\x03\x01", 2) + node.dir.Read("expected"));
  EXPECT_EQ(bytes.find(std::string("\x6c\x00\x04\x00", 4)), std::string::npos);
  EXPECT_EQ(out.ArchiveOf(user).size, bytes.size() - 2) << "the version word is not counted";
}

TEST_F(ZrpWriterTest, NoLimitPutsTheWholeRunIntoOneArchiveAndNeverReopens) {
  for (const char* file : {"a.zip", "b.zip", "c.zip"})
    ASSERT_EQ(Add(file, 500), PackResult::kPacked);
  const std::string first = ArchiveName(node.env.Now());
  EXPECT_EQ(Archives(), Lines{first});
  EXPECT_TRUE(out.ArchiveOf(user).file.IsOpen());
  EXPECT_EQ(Flow(), "^" + Hold(first) + "\r\n");
  EXPECT_EQ(CountLogLines("Creating archive for user 2:240/100"), 1u);

  NextRun();
  ASSERT_EQ(Add("d.zip", 500), PackResult::kPacked);
  const std::string second = ArchiveName(node.env.Now());
  EXPECT_EQ(Archives(), (Lines{first, second}));
  out.ArchiveOf(user).file.Close();
  EXPECT_EQ(ReadArchive(Hold(first)).size(), 3u);
  EXPECT_EQ(ReadArchive(Hold(second)).size(), 1u);
}

TEST_F(ZrpWriterTest, LimitClosesAFullArchiveAndNeverReopensIt) {
  node.run.config.maxArchiveSize = 100000;
  ASSERT_EQ(Add("a.zip", 60000), PackResult::kPacked);
  const std::string a = ArchiveName(node.env.Now());
  EXPECT_TRUE(out.ArchiveOf(user).file.IsOpen());
  ASSERT_EQ(Add("b.zip", 60000), PackResult::kPacked);
  EXPECT_FALSE(out.ArchiveOf(user).file.IsOpen()) << "closed once archiveSize reached the limit";
  EXPECT_GE(out.ArchiveOf(user).size, 100000u);
  ASSERT_EQ(Add("c.zip", 60000), PackResult::kPacked);
  const std::string b = ArchiveName(node.env.Now() + 1);  // the same second: the next name
  EXPECT_EQ(Archives(), (Lines{a, b}));
  EXPECT_EQ(Flow(),
            "^" + Hold(a) + "\r\n^" + Hold(b) + "\r\n");
  out.ArchiveOf(user).file.Close();
  EXPECT_EQ(ReadArchive(Hold(a)).size(), 2u);
  EXPECT_EQ(ReadArchive(Hold(b)).size(), 1u);
}

// An archive of 30000 bytes from an earlier run, still waiting in the flow
// file, with the given lines around it.
struct ReopenCase {
  const char* name;
  uint32_t maxArchiveSize;
  uint16_t options;         // picks the flow file
  const char* prefix;       // before the archive's path on its line
  const char* otherLines;   // before the archive's line
  bool reopened;
};

// A waiting archive of size bytes holding one whole entry.
std::string WaitingArchive(size_t size) {
  const TicInfo record = ZrpTestRecord("w.zip", 0x2B3C4D5E);
  const size_t frame = ZrpArchiveBytes({{record, ""}}).size();
  return ZrpArchiveBytes({{record, std::string(size - frame, 'w')}});
}

TEST_F(ZrpWriterTest, WaitingArchiveIsReopenedFromTheFlowFile) {
  const ReopenCase cases[] = {
      {"below the limit", 100000, 0, "^", "", true},
      {"kept line", 100000, 0, "", "/area/file.zip\r\n", true},
      {"at the limit", 30000, 0, "^", "", false},
      {"infinite", kArchiveSizeInfinite, 0, "^", "", true},
      {"no limit never reopens", 0, 0, "^", "", false},
      {"crash flow file", 100000, kUserCrash, "^", "/area/x.zip\r\n^/hold/TKAAAAAA.TIC\r\n", true},
  };
  for (const ReopenCase& c : cases) {
    SCOPED_TRACE(c.name);
    OutboundNode fresh;
    User& u = fresh.AddUser({2, 240, 100, 0}, c.options);
    fresh.run.config.maxArchiveSize = c.maxArchiveSize;
    const std::string waiting = fresh.dir / "hold/0ABCDEF0.zrp";
    fresh.dir.WriteSecret("hold/0ABCDEF0.zrp", WaitingArchive(30000));
    const std::string flowFile = FlowFileName(fresh.run.config, u);
    fresh.dir.MakeDir("mail/outbound");
    const std::string flow = std::string(c.otherLines) + c.prefix + waiting + "\r\n";
    WriteFile(flowFile, flow);
    node.dir.Write("area/new.zip", "new contents");
    BufFile data = BufFile::Open(fresh.env, node.dir / "area/new.zip", OpenMode::kRead);
    TicInfo tic = Record("new.zip", 12);
    ASSERT_EQ(writer.ZrpAddFile(fresh.run, fresh.out, tic, area, u, data, 12), PackResult::kPacked);
    EXPECT_TRUE(FileExists(fresh.env, BusyFlagName(fresh.run.config, u)))
        << "the open archive is attached: the node stays busy";
    fresh.out.ArchiveOf(u).file.Close();
    const bool grew = ReadFile(waiting).size() > 30000;
    EXPECT_EQ(grew, c.reopened);
    size_t creating = 0;
    for (const std::string& line : fresh.LogLines()) creating += line.starts_with("Creating");
    EXPECT_EQ(creating, c.reopened ? 0u : 1u);
    if (c.reopened) {
      EXPECT_EQ(ReadFile(flowFile), flow) << "no new attach";
      EXPECT_LT(fresh.out.ArchiveOf(u).size, 30000u) << "counts only what this run wrote";
    }
  }
}

// Only an archive this writer made is reopened: one in the hold directory
// under a name from the clock, the owner's alone. Any other ".ZRP" file a
// flow file names (a stored file of an area, sent as it is, or one another
// user put into the hold directory) keeps its contents.
TEST_F(ZrpWriterTest, FileThatIsNoArchiveOfOursIsNeverReopened) {
  const char* const others[] = {"area/WEEKLY.ZRP",   "hold/WEEKLY.ZRP",   "hold/sub/0ABCDEF0.ZRP",
                                "area/0ABCDEF0.ZRP", "hold/0ABCDEFG.ZRP", "hold/0ABCDEF0.ZRP"};
  for (const char* other : others) {
    SCOPED_TRACE(other);
    OutboundNode fresh;
    User& u = fresh.AddUser({2, 240, 100, 0});
    fresh.run.config.maxArchiveSize = 100000;
    const std::string contents = std::string("\x03\x01", 2) + "not an archive of ours";
    fresh.dir.Write(other, contents);
    const std::string flow = fresh.dir / other + "\r\n^" + fresh.dir / other + "\r\n";
    fresh.dir.Write("mail/outbound/00f00064.flo", flow);
    fresh.dir.Write("area/new.zip", "new contents");
    BufFile data = BufFile::Open(fresh.env, fresh.dir / "area/new.zip", OpenMode::kRead);
    TicInfo tic = Record("new.zip", 12);
    ASSERT_EQ(writer.ZrpAddFile(fresh.run, fresh.out, tic, area, u, data, 12), PackResult::kPacked);
    fresh.out.ArchiveOf(u).file.Close();
    EXPECT_EQ(fresh.dir.Read(other), contents);
    size_t creating = 0;
    for (const std::string& line : fresh.LogLines()) creating += line.starts_with("Creating");
    EXPECT_EQ(creating, 1u);
  }
}

TEST_F(ZrpWriterTest, ReopenWaitsForTheMailerAndThenStartsANewArchive) {
  node.run.config.maxArchiveSize = 100000;
  node.dir.WriteSecret("hold/0ABCDEF0.ZRP", std::string("\x03\x01", 2));
  node.dir.Write("mail/outbound/00f00064.flo", "^" + Hold("0ABCDEF0.ZRP") + "\r\n");
  node.dir.Write("mail/outbound/00f00064.bsy", "");
  EXPECT_NE(Add("a.zip", 10), PackResult::kPacked) << "the new archive cannot be attached either";
  EXPECT_EQ(node.dir.Read("hold/0ABCDEF0.ZRP").size(), 2u) << "not touched while busy";
  EXPECT_EQ(Archives(), Lines{"0ABCDEF0.ZRP"}) << "an archive without attach is not left";
  EXPECT_GT(node.env.slept().count(), 0);
  EXPECT_LE(node.env.slept(), RetryBound{}.total) << "the node is waited for once, not again";
  EXPECT_EQ(node.dir.Read("mail/outbound/00f00064.bsy"), "") << "the mailer's flag stays";
}

TEST_F(ZrpWriterTest, ArchiveGrowsUnderTheNodesFlagUntilItIsClosed) {
  node.run.config.maxArchiveSize = 100000;
  const std::string flag = "mail/outbound/00f00064.bsy";
  ASSERT_EQ(Add("a.zip", 60000), PackResult::kPacked);
  ASSERT_TRUE(out.ArchiveOf(user).file.IsOpen());
  EXPECT_EQ(node.dir.Read(flag), BusyFlagContents(node.env.ProcessId()))
      << "the mailer must not send the archive while it grows";
  // Other files for the node are attached under the same flag, at once.
  EXPECT_TRUE(FloAttach(node.run, out, user, "/area/kept.zip", std::nullopt));
  EXPECT_EQ(node.env.slept().count(), 0);
  EXPECT_TRUE(node.dir.Exists(flag));
  ASSERT_EQ(Add("b.zip", 60000), PackResult::kPacked);
  EXPECT_FALSE(out.ArchiveOf(user).file.IsOpen());
  EXPECT_TRUE(node.dir.Exists(flag)) << "the flow file waits for the batch's end";
  EXPECT_EQ(Flow(),
            "^" + out.ArchiveOf(user).path + "\r\n/area/kept.zip\r\n");
  EXPECT_FALSE(node.dir.Exists(flag)) << "full, closed and attached: the mailer may send it now";
}

TEST_F(ZrpWriterTest, UsersBehindOneNodeShareItsFlagUntilTheLastArchiveCloses) {
  node.run.config.maxArchiveSize = 100000;
  User& second = node.AddUser({2, 240, 200, 0});
  second.via = user.via;
  const auto addFor = [&](User& u, const std::string& file) {
    node.dir.Write("area/" + file, std::string(60000, 'x'));
    BufFile data = BufFile::Open(node.env, node.dir / ("area/" + file), OpenMode::kRead);
    TicInfo tic = Record(file, 60000);
    return writer.ZrpAddFile(node.run, out, tic, area, u, data, 60000);
  };
  const std::string flag = "mail/outbound/00f00064.bsy";
  ASSERT_EQ(addFor(user, "a.zip"), PackResult::kPacked);
  ASSERT_EQ(addFor(second, "b.zip"), PackResult::kPacked);
  ASSERT_EQ(addFor(user, "c.zip"), PackResult::kPacked);
  EXPECT_FALSE(out.ArchiveOf(user).file.IsOpen());
  EXPECT_TRUE(node.dir.Exists(flag)) << "the second user's archive still grows";
  ASSERT_EQ(addFor(second, "d.zip"), PackResult::kPacked);
  EXPECT_FALSE(out.ArchiveOf(second).file.IsOpen());
  ASSERT_EQ(CommitBatch(node.run, out), BatchCommit::kCommitted);
  EXPECT_FALSE(node.dir.Exists(flag));
}

// The session's end removes the flag of an archive still open, after the
// archive is closed, whether the users were released first or not.
TEST_F(ZrpWriterTest, FlagOfAnArchiveOpenAtTheEndGoesWithTheSession) {
  for (const bool releaseUsers : {true, false}) {
    SCOPED_TRACE(releaseUsers ? "users released" : "early end");
    auto run = std::make_unique<RunContext>(node.env, nullptr);
    auto session = std::make_unique<OutboundSession>(&writer);
    Config& c = run->config;
    c.address = node.run.config.address;
    c.holdDir = node.run.config.holdDir;
    c.mailerBase = node.run.config.mailerBase;
    c.outboundName = node.run.config.outboundName;
    User remote;
    remote.address = remote.via = user.via;
    User& u = c.AddUser(std::move(remote));
    node.dir.Write("area/a.zip", "contents");
    BufFile data = BufFile::Open(node.env, node.dir / "area/a.zip", OpenMode::kRead);
    TicInfo tic = Record("a.zip", 8);
    ASSERT_EQ(writer.ZrpAddFile(*run, *session, tic, area, u, data, 8), PackResult::kPacked);
    const std::string archive = session->ArchiveOf(u).path;
    ASSERT_TRUE(node.dir.Exists("mail/outbound/00f00064.bsy"));
    if (releaseUsers) {
      run->config.ReleaseUsers();
      ASSERT_EQ(ReadArchive(archive).size(), 1u);
    }
    session.reset();
    EXPECT_FALSE(node.dir.Exists("mail/outbound/00f00064.bsy"));
    EXPECT_EQ(ReadArchive(archive).size(), 1u);
    node.env.Advance(1);
  }
}

class ZrpWriterNetmailTest : public ZrpWriterTest {
 protected:
  ZrpWriterNetmailTest() {
    node.run.config.mailerBase.clear();
    node.run.config.maxArchiveSize = 100000;
  }

  // A stored file-attach message as an earlier run (or another program) left it.
  void StoreAttach(const std::string& subject, NodeAddress from, NodeAddress to,
                   uint32_t attributes = kMsgFileAttached | kMsgLocal | kMsgKillSent) {
    MsgArea* areaHandle = NetmailArea(node.run);
    ASSERT_TRUE(areaHandle);
    auto message = areaHandle->CreateMsg();
    MsgHeader header;
    header.attributes = attributes;
    header.fromName = "TICK (Quarvelt 1.14)";
    header.toName = "Remote Sysop";
    header.subject = subject;
    header.origin = from;
    header.destination = to;
    message->Write(false, &header, "", 0);
    ASSERT_TRUE(message->Close());
  }

  std::vector<MsgHeader> Messages() {
    std::vector<MsgHeader> headers;
    MsgArea* areaHandle = ReopenNetmailArea(node.run);
    for (uint32_t n = 1; areaHandle && n <= areaHandle->HighMsg(); ++n)
      if (auto m = areaHandle->OpenMsg(n)) {
        headers.emplace_back();
        m->Read(&headers.back(), 0, 0, nullptr);
      }
    return headers;
  }
};

TEST_F(ZrpWriterNetmailTest, NewArchiveIsAttachedByNetmailWithKillFileSent) {
  ASSERT_EQ(Add("a.zip", 10), PackResult::kPacked);
  const auto messages = Messages();
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].subject, Hold(ArchiveName(node.env.Now())));
  EXPECT_EQ(messages[0].origin, area.aka);
  EXPECT_EQ(messages[0].destination, user.via);
  EXPECT_EQ(messages[0].attributes, 0x0191u);
  MsgArea* areaHandle = NetmailArea(node.run);
  auto m = areaHandle->OpenMsg(areaHandle->HighMsg());
  m->Read(nullptr, 0, 0, nullptr);
  EXPECT_NE(m->control().find("\x01" "FLAGS KFS\r"), std::string::npos);
}

TEST_F(ZrpWriterNetmailTest, WaitingArchiveIsReopenedFromItsAttach) {
  const std::string waiting = Hold("0ABCDEF0.ZRP");
  const std::string other = Hold("0ABCDEF1.ZRP");
  node.dir.WriteSecret("hold/0ABCDEF0.ZRP", std::string("\x03\x01", 2));
  node.dir.WriteSecret("hold/0ABCDEF1.ZRP", std::string("\x03\x01", 2));
  const NodeAddress main = node.run.config.address;
  StoreAttach(other, main, {2, 240, 101, 0});                   // another destination
  StoreAttach(other, {2, 240, 9, 0}, user.via);                 // another origin
  StoreAttach(other, main, user.via, kMsgFileAttached | kMsgSent);  // already sent
  StoreAttach(other, main, user.via, kMsgLocal);                // no attach
  StoreAttach("a b c d e f g h i " + other, main, user.via);    // ten words
  StoreAttach("/area/file.zip " + waiting, {0, 240, 1, 0}, {0, 240, 100, 0});
  ASSERT_EQ(Add("a.zip", 10), PackResult::kPacked);
  out.ArchiveOf(user).file.Close();
  EXPECT_EQ(CountLogLines("Creating"), 0u);
  EXPECT_EQ(Messages().size(), 6u) << "no new attach";
  EXPECT_EQ(ReadArchive(waiting).size(), 1u);
  EXPECT_EQ(node.dir.Read("hold/0ABCDEF1.ZRP").size(), 2u);
}

TEST_F(ZrpWriterNetmailTest, FileThatIsNoArchiveOfOursIsNeverReopenedFromAnAttach) {
  node.dir.Write("area/WEEKLY.ZRP", std::string("\x03\x01", 2));
  StoreAttach(node.dir / "area/WEEKLY.ZRP", node.run.config.address, user.via);
  ASSERT_EQ(Add("a.zip", 10), PackResult::kPacked);
  out.ArchiveOf(user).file.Close();
  EXPECT_EQ(node.dir.Read("area/WEEKLY.ZRP").size(), 2u);
  EXPECT_EQ(CountLogLines("Creating"), 1u);
}

// Numbers are walked only as far as the highest message there is: one at the
// very top of the number range (another program's, or a stray file) must not
// send the walk round for ever, nor through billions of numbers no file has.
TEST_F(ZrpWriterNetmailTest, MessageNumberAtTheTopOfTheRangeEndsTheWalk) {
  StoreAttach(Hold("0ABCDEF0.ZRP"), node.run.config.address, {2, 240, 101, 0});
  const std::string stray = node.dir.Read("netmail/2.msg");
  // At the top no new attach can be made, so no archive either.
  node.dir.Write("netmail/4294967295.msg", stray);
  ReopenNetmailArea(node.run);
  EXPECT_NE(Add("a.zip", 10), PackResult::kPacked);
  // Below it the new archive gets the next number.
  ::unlink((node.dir / "netmail/4294967295.msg").c_str());
  node.dir.Write("netmail/4000000000.msg", stray);
  ReopenNetmailArea(node.run);
  EXPECT_EQ(Add("b.zip", 10), PackResult::kPacked);
  out.ArchiveOf(user).file.Close();
  EXPECT_TRUE(node.dir.Exists("netmail/4000000001.msg"));
}

TEST_F(ZrpWriterNetmailTest, MissingNetmailAreaMeansANewArchive) {
  node.run.config.netmail = node.dir / "nowhere/";
  EXPECT_NE(Add("a.zip", 10), PackResult::kPacked);
  EXPECT_EQ(node.LogLines(), (Lines{"Oops, illegal netmail path specified",
                                    "Creating archive for user 2:240/100",
                                    "Illegal netmail path given, can't proceed correctly"}));
  EXPECT_TRUE(Archives().empty());
}

TEST_F(ZrpWriterTest, TwoUsersInOneSecondGetTwoArchives) {
  User& second = node.AddUser({2, 240, 101, 0});
  ASSERT_EQ(Add("a.zip", 10), PackResult::kPacked);
  node.dir.Write("area/b.zip", "b");
  BufFile data = BufFile::Open(node.env, node.dir / "area/b.zip", OpenMode::kRead);
  TicInfo tic = Record("b.zip", 1);
  ASSERT_EQ(writer.ZrpAddFile(node.run, out, tic, area, second, data, 1), PackResult::kPacked);
  EXPECT_EQ(Archives(), (Lines{ArchiveName(node.env.Now()), ArchiveName(node.env.Now() + 1)}));
  EXPECT_EQ(node.env.slept().count(), 0) << "names never wait for the clock";
  EXPECT_EQ(out.ArchiveOf(second).path, Hold(ArchiveName(node.env.Now() + 1)));
}

TEST_F(ZrpWriterTest, UnwritableHoldDirectoryReportsFailureWithoutAnAttach) {
  node.env.FailOpen(Hold(ArchiveName(node.env.Now())));
  EXPECT_NE(Add("a.zip", 10), PackResult::kPacked);
  EXPECT_EQ(node.LogLines(), (Lines{"Creating archive for user 2:240/100",
                                    "FATAL ERROR: Can't create ZRP-Archive??"}));
  EXPECT_FALSE(node.dir.Exists("mail/outbound/00f00064.flo"));
  EXPECT_FALSE(out.ArchiveOf(user).file.IsOpen());
}

TEST_F(ZrpWriterTest, FailedEntryIsCutAwayAndTheArchiveStaysReadable) {
  ASSERT_EQ(Add("a.zip", 1000), PackResult::kPacked);
  const std::string name = out.ArchiveOf(user).path;
  const size_t before = ReadFile(name).size();
  const uint32_t sizeBefore = out.ArchiveOf(user).size;
  // The data stream ends before the length it was handed with.
  node.dir.Write("area/short.zip", std::string(600, 's'));
  BufFile data = BufFile::Open(node.env, node.dir / "area/short.zip", OpenMode::kRead);
  TicInfo tic = Record("short.zip", 1000);
  EXPECT_NE(writer.ZrpAddFile(node.run, out, tic, area, user, data, 1000), PackResult::kPacked);
  EXPECT_EQ(data.Position(), 0);
  EXPECT_FALSE(out.ArchiveOf(user).file.IsOpen());
  EXPECT_EQ(out.ArchiveOf(user).size, sizeBefore);
  EXPECT_EQ(ReadFile(name).size(), before);
  EXPECT_EQ(node.LogLines().back(), "Can't write to ZRP-Archive " + name);
  EXPECT_EQ(ReadArchive(name).size(), 1u);
}

}  // namespace
}  // namespace qv::test

namespace qv::test {
namespace {

class PackedForwardTest : public ZrpWriterTest {
 protected:
  PackedForwardTest() { node.dir.Write("area/file.zip", "the file's contents"); }

  void Forward(int64_t length = 19) {
    Link link{&user, kLinkReceives | kLinkPacked};
    BufFile data = BufFile::Open(node.env, attachPath, OpenMode::kRead);
    TicInfo tic = Record("file.zip", 19);
    ForwardToLink(node.run, out, area, tic, link, attachPath, "file.zip A file\r\n", data,
                  length);
  }

  std::vector<std::string> ControlFiles() const {
    std::vector<std::string> names;
    for (const std::string& name : node.dir.List("hold"))
      if (name.ends_with(".TIC")) names.push_back(Hold(name));
    return names;
  }

  const std::string attachPath = node.dir / "area/file.zip";
};

TEST_F(PackedForwardTest, FileGoesIntoTheArchiveAndNothingElseIsSent) {
  Forward();
  Forward();
  const std::string archive = Hold(ArchiveName(node.env.Now()));
  EXPECT_EQ(Flow(), "^" + archive + "\r\n");
  EXPECT_TRUE(ControlFiles().empty());
  out.ArchiveOf(user).file.Close();
  EXPECT_EQ(ReadArchive(archive).size(), 2u);
}

TEST_F(PackedForwardTest, NoArchiveMeansAFullControlFileInstead) {
  node.env.FailOpen(Hold(ArchiveName(node.env.Now())));
  Forward();
  const auto tics = ControlFiles();
  ASSERT_EQ(tics.size(), 1u);
  EXPECT_EQ(Flow(),
            attachPath + "\r\n^" + tics[0] + "\r\n");
  EXPECT_NE(ReadFile(tics[0]).find("Seenby "), std::string::npos);
  EXPECT_EQ(node.LogLines(), (Lines{"Creating archive for user 2:240/100",
                                    "FATAL ERROR: Can't create ZRP-Archive??",
                                    "  attaching to " + node.Outbound("00f00064.flo"),
                                    "    file " + attachPath,
                                    "    file " + tics[0] + " (kill/sent)"}));
}

TEST_F(PackedForwardTest, FileTooLargeForAnEntryIsSentWithAControlFile) {
  Forward(int64_t{1} << 32);
  EXPECT_EQ(node.LogLines().at(0), "File " + attachPath + " is too large for a ZRP-Archive");
  EXPECT_TRUE(Archives().empty());
  EXPECT_EQ(ControlFiles().size(), 1u);
}

}  // namespace
}  // namespace qv::test
