/*
 * Forwards a stored file to links and checks what that leaves in the flow file, the hold
 * directory, the netmail area, the log and the send records. Most tests call ForwardToLink through
 * Forward(), where the link flags choose the kind of control file and the way of sending. Flow
 * lines are only gathered until Flow() commits the batch, so it has to come after Forward().
 * Clearing mailerBase takes the outbound away, and the same file then travels as netmail attaches.
 * Two tests enter through SendStoredFile instead, with one link busy, and read back the record of
 * what is still to do.
 */
#include "tic/outbound/forward.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "core/msg_base.h"
#include "core/text.h"
#include "tic/outbound_node.h"
#include "tic/stored_file_test.h"
#include "tic/sending/send_steps.h"

namespace qv::test {
namespace {

using Lines = std::vector<std::string>;

// A stored file in an area, ready to be forwarded to one link.
class ForwardTest : public StoredFileTest {
 protected:
  // A negative length stands for the size of the whole file. The file is opened afresh on each
  // call, so one test can forward it several times.
  void Forward(uint16_t flags, int64_t length = -1) {
    Link link{&user, flags};
    BufFile data = BufFile::Open(node.env, attachPath, OpenMode::kRead);
    ForwardToLink(node.run, node.out, area, tic, link, attachPath, "file.zip A file\r\n", data,
                  length < 0 ? data.Size() : length);
  }

  // The control files the forwarding wrote into the hold directory.
  Lines ControlFiles() const {
    // Full paths, so that a name can be compared with a flow line or a message subject as it
    // stands.
    Lines names;
    for (const std::string& name : node.dir.List("hold"))
      if (name.ends_with(".TIC")) names.push_back(node.dir / ("hold/" + name));
    return names;
  }

  // Numbers are tried from 2 upwards until the first gap, so a message beyond a missing number
  // would not be seen.
  std::vector<DecodedMessage> Messages() const {
    std::vector<DecodedMessage> messages;
    for (uint32_t n = 2; node.dir.Exists(Format("netmail/%u.msg", n)); ++n)
      messages.push_back(*DecodeMessage(node.dir.Read(Format("netmail/%u.msg", n))));
    return messages;
  }

  // The flow file as the end of the batch leaves it.
  std::string Flow() {
    // The commit is what writes the flow file, so it must precede the read. EXPECT is used because
    // ASSERT can't be used in a function that returns a value.
    EXPECT_EQ(node.Commit(), BatchCommit::kCommitted);
    return node.dir.Read("mail/outbound/00f00064.flo");
  }

  const std::string attachPath = stored;
};

TEST_F(ForwardTest, WithTicLinkGetsFileAndControlFileInTheFlowFile) {
  Forward(kLinkReceives | kLinkSends | kLinkWithTic);
  const Lines tics = ControlFiles();
  ASSERT_EQ(tics.size(), 1u);
  // The stored file goes first and without a mark, because it stays in its area. The control file
  // was made for this link alone, so "^" has it deleted once it is sent.
  EXPECT_EQ(Flow(), attachPath + "\r\n^" + tics[0] + "\r\n");
  EXPECT_EQ(node.LogLines(), (Lines{"  attaching to " + node.Outbound("00f00064.flo"),
                                    "    file " + attachPath,
                                    "    file " + tics[0] + " (kill/sent)"}));
  const std::string control = ReadFile(tics[0]);
  EXPECT_NE(control.find("From 2:240/1\r\n"), std::string::npos);
  EXPECT_NE(control.find("Seenby 2:240/100\r\n"), std::string::npos);
  EXPECT_TRUE(control.ends_with("Pw SECRET\r\n"));
  EXPECT_TRUE(Messages().empty());
}

// The control file lies in the hold directory, and only a flow line would lead to its being sent
// and deleted. When the attach fails there is no such line, so the file has to be removed at once.
TEST_F(ForwardTest, ControlFileIsNotLeftBehindWhenTheNodeStaysBusy) {
  node.dir.Write("mail/outbound/00f00064.bsy", "");
  Forward(kLinkReceives | kLinkWithTic);
  EXPECT_TRUE(ControlFiles().empty());
  EXPECT_FALSE(node.dir.Exists("mail/outbound/00f00064.flo"));
  EXPECT_EQ(node.LogLines().front(), "  couldn't write to FLO-File");
}

TEST_F(ForwardTest, FileGoesNowhereWhenItsControlFileCannotBeWritten) {
  // The log is kept out of the injected faults, so that its own writes don't shift the count and
  // the failure can still be read from it.
  node.env.Spare(node.dir / "quarvelt.log");
  // The name counter is written first, then the control file.
  const struct {
    unsigned kind;
    bool outbound;
    const char* logged;
  } cases[] = {
      {FakeEnv::kFaultOpenForWrite, true, "Can't create file "},
      {FakeEnv::kFaultWrite, true, "Disk full writing file '"},
      {FakeEnv::kFaultOpenForWrite, false, "Can't create file "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.logged);
    // The base stays cleared from here on, so the case without an outbound has to be the last in
    // the table.
    if (!c.outbound) node.run.config.mailerBase.clear();
    // Written back, the counter is written again (reserving names) first.
    node.run.clockNames.Flush();
    // Operation 1 of this kind is the counter's, operation 2 the control file's.
    node.env.FailOperation(2, c.kind);
    Forward(kLinkReceives | kLinkWithTic);
    // Shows that the fault really struck; without this the checks below could pass for another
    // reason.
    EXPECT_TRUE(node.env.OperationFailed());
    EXPECT_TRUE(ControlFiles().empty());
    EXPECT_FALSE(node.dir.Exists("mail/outbound/00f00064.flo"));
    EXPECT_TRUE(Messages().empty());
    EXPECT_TRUE(node.LogLines().back().starts_with(c.logged)) << node.LogLines().back();
  }
}

// A busy link is no loss: the record keeps its step open for the next run.
TEST_F(ForwardTest, OnlyLinksTheFileReachedAreCountedAsSentTheOthersWait) {
  User& busy = node.AddUser({2, 240, 200, 0});
  // Net 240 is 00f0 and node 200 is 00c8 in hexadecimal, which gives the flag name 00f000c8.
  node.dir.Write("mail/outbound/00f000c8.bsy", "");  // the mailer is with it
  area.links = {Link{&user, kLinkReceives}, Link{&busy, kLinkReceives}};
  // The list names neither link, so the seen-bys can't be what keeps the file from one of them.
  tic.seenBy = {{2, 240, 5, 0}};
  // What arrives counts in the run statistics.
  node.run.config.inbound = node.dir / "in/";
  Arrival arrival;
  arrival.origin = node.run.config.inbound + "ARRIVED.TIC";
  arrival.dataFile = node.run.config.inbound + "ARRIVED.ZIP";
  // One busy link does not make the call fail: the sending counts as started and the open step is
  // left to the record.
  ASSERT_EQ(SendStoredFile(node.run, node.out, area, tic, attachPath, 19, false, arrival),
            SendStart::kStarted);
  EXPECT_EQ(Flow(), attachPath + "\r\n");
  EXPECT_EQ(node.run.stats.sentToDownlinks, 1);
  const Lines log = node.LogLines();
  EXPECT_EQ(std::count(log.begin(), log.end(), "  couldn't write to FLO-File"), 1);
  // Read after Flow() has committed. The record is still there because 2:240/200 is open, while
  // the link that was reached and the list step are marked as done.
  const auto records = ReadSendRecords(node.run);
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].path, arrival.record.path);
  EXPECT_EQ(records[0].number, arrival.record.number);
  EXPECT_TRUE(records[0].IsDone("2:240/100"));
  EXPECT_FALSE(records[0].IsDone("2:240/200"));
  EXPECT_TRUE(records[0].IsDone(kListStep));
}

// Lines a control file carries on may be named like the record's own; they
// must neither change what the record says is to do nor come back as lines
// to send on.
TEST_F(ForwardTest, CarriedLinesNamedLikeRecordLinesDoNotReachTheRecord) {
  User& busy = node.AddUser({2, 240, 200, 0});
  // The second link can't be served, so its step is truly open. If a carried "Done" line for it
  // got through, IsDone would wrongly be true below.
  node.dir.Write("mail/outbound/00f000c8.bsy", "");
  area.links = {Link{&user, kLinkReceives}, Link{&busy, kLinkReceives}};
  tic.seenBy = {{2, 240, 5, 0}};
  // Each name except Magic is one the record uses itself, and "done" shows that case makes no
  // difference. The values differ from the true ones, so that a line that slips through is
  // noticed: StoredLength would give 1 instead of 19.
  tic.carried = {{"Done", "2:240/200"},   {"done", "2:240/200"}, {"SendTo", "2:240/300"},
                 {"Stored", "/etc/passwd"}, {"StoredLength", "1"}, {"ArrivedAs", "/etc/hosts"},
                 {"ArrivedData", "/etc/hosts"}, {"ArrivedFrom", "2:240/9"}, {"DupeEntry", ""},
                 {"ListEntry", ""},          {"Record", "1"},       {"End", "1"},
                 {"Dropped", "1"},           {"Magic", "KEPT"}};
  Arrival arrival;
  ASSERT_EQ(SendStoredFile(node.run, node.out, area, tic, attachPath, 19, false, arrival),
            SendStart::kStarted);
  const auto records = ReadSendRecords(node.run);
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].stored, attachPath);
  EXPECT_EQ(records[0].length, 19u);
  // The arrival was left at its defaults, so anything but an empty name could only come from the
  // carried ArrivedAs.
  EXPECT_EQ(records[0].arrivedAs, "");
  EXPECT_FALSE(records[0].IsDone("2:240/200"));
  // Only the links of the area are listed; the carried SendTo for 2:240/300 added none.
  EXPECT_EQ(records[0].sendTo,
            (std::vector<NodeAddress>{{2, 240, 100, 0}, {2, 240, 200, 0}}));
  EXPECT_FALSE(records[0].dupeEntry);
  EXPECT_EQ(records[0].tic.carried, (std::vector<TicCarriedLine>{{"Magic", "KEPT"}}));
}

TEST_F(ForwardTest, ShortTicLinkGetsAControlFileWithoutPathAndSeenBys) {
  Forward(kLinkReceives | kLinkShortTic);
  const Lines tics = ControlFiles();
  ASSERT_EQ(tics.size(), 1u);
  // The short form changes what is in the control file, not how it is attached.
  EXPECT_EQ(Flow(), attachPath + "\r\n^" + tics[0] + "\r\n");
  const std::string control = ReadFile(tics[0]);
  EXPECT_EQ(control.find("Path "), std::string::npos);
  EXPECT_EQ(control.find("Seenby "), std::string::npos);
}

TEST_F(ForwardTest, WithoutAnOutboundTwoNetmailsCarryFileAndControlFile) {
  node.run.config.mailerBase.clear();
  for (const uint16_t options : {uint16_t{0}, uint16_t{kUserDirect}}) {
    SCOPED_TRACE(options);
    user.options = options;
    // Messages pile up over the two rounds, so each round looks only at the two it added.
    const size_t before = Messages().size();
    Forward(kLinkReceives | kLinkWithTic);
    const auto messages = Messages();
    ASSERT_EQ(messages.size(), before + 2);
    const DecodedMessage& file = messages[before];
    const DecodedMessage& control = messages[before + 1];
    EXPECT_EQ(file.header.subject, attachPath);
    // In the second round the control file of the first is still in the hold directory, so the
    // subject is searched for among all of them.
    const Lines tics = ControlFiles();
    EXPECT_NE(std::find(tics.begin(), tics.end(), control.header.subject), tics.end());
    EXPECT_EQ(file.header.origin, area.aka);
    EXPECT_EQ(file.header.destination, user.via);
    EXPECT_EQ(file.header.attributes & kMsgFileAttached, kMsgFileAttached);
    const bool direct = options & kUserDirect;
    EXPECT_EQ(file.text, "");
    EXPECT_EQ(control.text, "");
    // The literal is split after \x01 because F is a hexadecimal digit too, and the escape would
    // swallow it. KFS asks for the control file to be deleted after sending.
    EXPECT_NE(control.control.find(direct ? "\x01" "FLAGS DIR KFS\r" : "\x01" "FLAGS KFS\r"),
              std::string::npos);
    EXPECT_EQ(file.control.find("FLAGS") != std::string::npos, direct);
    // The stored file belongs to the area and must survive the sending, so its message must not
    // ask for deletion.
    EXPECT_EQ(file.control.find("KFS"), std::string::npos);
  }
  EXPECT_FALSE(node.dir.Exists("mail/outbound"));
}

// File and control file are of use only together. In the second round the file's message 2.msg is
// already written when 3.msg fails, and it has to be taken back along with the control file.
TEST_F(ForwardTest, WithoutAnOutboundNeitherNetmailGoesWhenOneCannotBeWritten) {
  node.run.config.mailerBase.clear();
  // Where the file system has no files without a name, a message is written
  // beside its number before it takes it.
  for (const char* failing : {"netmail/2.msg.qv-new", "netmail/3.msg.qv-new"}) {
    SCOPED_TRACE(failing);  // the file's message, the control file's
    // Without this the failure set for 2.msg would still be in force in the second round, and
    // 3.msg would not be reached.
    node.env.ClearFailures();
    node.env.LackUnnamedFiles();
    node.env.FailOpen(node.dir / failing);
    Forward(kLinkReceives | kLinkWithTic);
    // Shows that the failing name was really tried, and only once.
    EXPECT_EQ(node.env.OpenCount(node.dir / failing), 1);
    EXPECT_TRUE(Messages().empty());
    EXPECT_TRUE(ControlFiles().empty());
    EXPECT_EQ(node.LogLines().back().rfind("Can't write netmail message for ", 0), 0u);
  }
}

// The flag chooses netmail even though the node has an outbound. The description travels as the
// message text, and no control file is made.
TEST_F(ForwardTest, NetmailAttachLinkGetsTheDescriptionEvenWithAnOutbound) {
  Forward(kLinkReceives | kLinkNetmailAttach);
  const auto messages = Messages();
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].header.subject, attachPath);
  EXPECT_EQ(messages[0].text, "file.zip A file\r\n");
  const std::string stored = node.dir.Read("netmail/2.msg");
  // On disk the text follows the CR of the last control line and is closed by a zero byte. That
  // byte is built from a count and a character, because a "\0" literal would be taken as an empty
  // string.
  EXPECT_TRUE(stored.ends_with("\rfile.zip A file\r\n" + std::string(1, '\0')));
  EXPECT_FALSE(node.dir.Exists("mail/outbound"));
  EXPECT_TRUE(ControlFiles().empty());
}

TEST_F(ForwardTest, PlainLinkGetsTheFileAlone) {
  Forward(kLinkReceives);
  EXPECT_EQ(Flow(), attachPath + "\r\n");
  EXPECT_TRUE(ControlFiles().empty());

  // The same link again without an outbound: one message, with neither text nor flags, as nothing
  // is to be deleted.
  node.run.config.mailerBase.clear();
  Forward(kLinkReceives);
  const auto messages = Messages();
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].header.subject, attachPath);
  EXPECT_EQ(messages[0].text, "");
  EXPECT_EQ(messages[0].control.find("FLAGS"), std::string::npos);
}

// Forward() hands over no writer for packing, so the control file goes out on its own. The short
// flag is set as well, yet the Path line is there.
TEST_F(ForwardTest, PackedLinkWithoutAWriterGetsAFullControlFile) {
  Forward(kLinkReceives | kLinkPacked | kLinkShortTic);
  const Lines tics = ControlFiles();
  ASSERT_EQ(tics.size(), 1u);
  EXPECT_EQ(Flow(), attachPath + "\r\n^" + tics[0] + "\r\n");
  EXPECT_NE(ReadFile(tics[0]).find("Path "), std::string::npos) << "never the short form";
}

}  // namespace
}  // namespace qv::test
