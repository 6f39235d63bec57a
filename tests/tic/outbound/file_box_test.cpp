// Files sent into a link's filebox: where the box is, what goes in (a second
// name of the stored file, its control file moved in), a name the box holds
// already, a batch that cannot be written, a busy node, links planted in the
// shared directories, and what a later run finds there of a killed one.
#include "tic/outbound/file_box.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "tic/outbound/forward.h"
#include "tic/outbound/pass_thru_cleanup.h"
#include "tic/outbound/patch.h"
#include "tic/outbound_node.h"
#include "tic/stored_file_test.h"
#include "tic/sending/send_steps.h"

namespace qv::test {
namespace {

using Lines = std::vector<std::string>;

TEST(FileBoxNames, AsTheMailerLooksForThem) {
  struct Case {
    const char* name;
    NodeAddress address;
    NodeAddress via;
    uint16_t options;
    const char* ownBox;
    const char* upperHoldBox;  // a directory there already
    const char* box;           // under the node's FileBoxes; "" none
  } cases[] = {
      {"node", {2, 5020, 2, 0}, {2, 5020, 2, 0}, 0, "", "", "boxes/2.5020.2.0/"},
      {"point", {2, 5020, 1000, 5}, {2, 5020, 1000, 5}, 0, "", "", "boxes/2.5020.1000.5/"},
      {"hold", {2, 5020, 2, 0}, {2, 5020, 2, 0}, kUserHold, "", "", "boxes/2.5020.2.0.h/"},
      {"hold, upper case there", {2, 5020, 2, 0}, {2, 5020, 2, 0}, kUserHold, "",
       "boxes/2.5020.2.0.H", "boxes/2.5020.2.0.H/"},
      {"crash before hold", {2, 5020, 2, 0}, {2, 5020, 2, 0}, kUserCrash | kUserHold, "", "",
       "boxes/2.5020.2.0/"},
      {"direct", {2, 5020, 2, 0}, {2, 5020, 2, 0}, kUserDirect, "", "", "boxes/2.5020.2.0/"},
      {"via another node", {2, 5020, 2, 1}, {2, 5020, 2, 0}, 0, "", "", "boxes/2.5020.2.0/"},
      {"big numbers", {32767, -1, -1, 0}, {32767, -1, -1, 0}, 0, "", "",
       "boxes/32767.65535.65535.0/"},
      {"a box of its own", {2, 5020, 2, 0}, {2, 5020, 2, 0}, kUserHold, "own/", "", "own/"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    OutboundNode node;
    node.run.config.fileBoxes = node.dir / "boxes/";
    if (*c.upperHoldBox) node.dir.MakeDir(c.upperHoldBox);
    User user;
    user.address = c.address;
    user.via = c.via;
    user.options = c.options;
    user.fileBox = true;
    if (*c.ownBox) user.ownFileBox = node.dir / c.ownBox;
    EXPECT_EQ(FileBoxDirectory(node.env, node.run.config, user), node.dir / c.box);
  }
}

TEST(FileBoxNames, NoneWithoutABoxOrWithoutFileBoxes) {
  OutboundNode node;
  User user = node.AddUser({2, 5020, 2, 0});
  EXPECT_EQ(FileBoxDirectory(node.env, node.run.config, user), "");
  user.fileBox = true;
  EXPECT_EQ(FileBoxDirectory(node.env, node.run.config, user), "");
}

// A stored file of an area, sent to a link with a filebox.
class FileBoxTest : public StoredFileTest {
 protected:
  FileBoxTest() {
    node.run.config.fileBoxes = node.dir / "boxes/";
    node.dir.MakeDir("boxes");
    user.fileBox = true;
  }

  bool Forward(uint16_t flags) {
    Link link{&user, flags};
    BufFile data = BufFile::Open(node.env, stored, OpenMode::kRead);
    return ForwardToLink(node.run, node.out, area, tic, link, stored, "file.zip A file\r\n", data,
                         data.Size());
  }

  Lines Box() const {
    Lines names = node.dir.List("boxes/2.240.100.0");
    std::sort(names.begin(), names.end());
    return names;
  }
  std::string InBox(const std::string& name) const {
    return node.dir / ("boxes/2.240.100.0/" + name);
  }
  // The control file in the box.
  std::string BoxTic() const {
    for (const std::string& name : Box())
      if (name.ends_with(".TIC")) return InBox(name);
    return "";
  }

  static constexpr uint16_t kWithTic = kLinkReceives | kLinkSends | kLinkWithTic;
};

TEST_F(FileBoxTest, TheFileGoesInByASecondNameWithItsControlFileMovedIn) {
  ASSERT_TRUE(Forward(kWithTic));
  ASSERT_EQ(node.Commit(), BatchCommit::kCommitted);
  const Lines box = Box();
  ASSERT_EQ(box.size(), 2u);
  EXPECT_EQ(box[1], "file.zip");
  const auto inBox = node.env.LinkStat(InBox("file.zip"));
  const auto area = node.env.LinkStat(stored);
  ASSERT_TRUE(inBox && area);
  EXPECT_EQ(inBox->inode, area->inode) << "the very file, no copy";
  const std::string control = BoxTic();
  EXPECT_TRUE(ReadFile(control).ends_with("Pw SECRET\r\n"));
  EXPECT_EQ(node.env.LinkStat(control)->mode & 0777, 0600u) << "it holds the password";
  EXPECT_EQ(node.env.LinkStat(control)->links, 1u);
  // Nothing else names them, nothing waits in the hold directory.
  EXPECT_FALSE(node.dir.Exists("mail/outbound/00f00064.flo"));
  for (const std::string& name : node.dir.List("hold"))
    EXPECT_TRUE(name.starts_with(".qv-")) << name;
  EXPECT_FALSE(node.dir.Exists("mail/outbound/00f00064.bsy")) << "the flag went with the batch";
  EXPECT_EQ(node.LogLines(), (Lines{"  putting into filebox " + node.dir / "boxes/2.240.100.0/",
                                    "    file " + stored,
                                    "    file " + node.dir / "hold/" + BaseNameOf(control) +
                                        " (control file)"}));
}

TEST_F(FileBoxTest, EachKindOfLinkGetsWhatItTakes) {
  struct Case {
    const char* name;
    uint16_t flags;
    size_t inBox;   // files in the box
    size_t netmail; // messages
  } cases[] = {
      {"with control file", kWithTic, 2, 0},
      {"short control file", kLinkReceives | kLinkShortTic, 2, 0},
      {"packed: no archive, a full control file", kWithTic | kLinkPacked, 2, 0},
      {"bare file", kLinkReceives, 1, 0},
      {"netmail attach with a description", kLinkReceives | kLinkNetmailAttach, 0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove_all(node.dir / "boxes/2.240.100.0");
    for (const std::string& name : node.dir.List("netmail"))
      std::filesystem::remove(node.dir / ("netmail/" + name));
    ASSERT_TRUE(Forward(c.flags));
    ASSERT_EQ(node.Commit(), BatchCommit::kCommitted);
    EXPECT_EQ(node.dir.Exists("boxes/2.240.100.0") ? Box().size() : 0u, c.inBox);
    size_t messages = 0;
    for (const std::string& name : node.dir.List("netmail")) messages += name.ends_with(".msg");
    EXPECT_EQ(messages, c.netmail);
    EXPECT_FALSE(node.dir.Exists("mail/outbound/00f00064.flo"));
    for (const std::string& name : node.dir.List("hold"))
      EXPECT_FALSE(name.ends_with(".ZRP") || name.ends_with(".TIC")) << name;
  }
}

// Another area's file of the name, or an earlier one not yet sent: the box
// keeps it, and the new one waits.
TEST_F(FileBoxTest, ANameTheBoxHoldsAlreadyIsNeverReplaced) {
  for (const char* there : {"file.zip", "FILE.ZIP"}) {
    SCOPED_TRACE(there);
    std::filesystem::remove_all(node.dir / "boxes/2.240.100.0");
    node.dir.Write(std::string("boxes/2.240.100.0/") + there, "another file");
    EXPECT_FALSE(Forward(kWithTic));
    ASSERT_EQ(node.Commit(), BatchCommit::kCommitted);
    EXPECT_EQ(Box(), Lines{there});
    EXPECT_EQ(node.dir.Read(std::string("boxes/2.240.100.0/") + there), "another file");
    EXPECT_EQ(node.LogLines().back(), "  Filebox " + node.dir / "boxes/2.240.100.0/" +
                                          " holds a file " + there +
                                          " already; left for a later run");
    for (const std::string& name : node.dir.List("hold"))
      EXPECT_FALSE(name.ends_with(".TIC")) << "its control file went with it";
  }
}

// Where no second name can be given (another file system), the box gets a
// copy, given its name once whole.
TEST_F(FileBoxTest, WithoutASecondNameTheBoxGetsACopy) {
  node.run.config.mailerBase.clear();  // no busy flag to make first
  node.env.FailOperation(1, FakeEnv::kFaultRename);
  ASSERT_TRUE(Forward(kLinkReceives));
  ASSERT_EQ(node.env.FailedOperation(), "link " + InBox("file.zip"));
  node.env.ClearFailures();
  ASSERT_EQ(node.Commit(), BatchCommit::kCommitted);
  EXPECT_EQ(node.dir.Read("boxes/2.240.100.0/file.zip"), "the file's contents");
  EXPECT_NE(node.env.LinkStat(InBox("file.zip"))->inode, node.env.LinkStat(stored)->inode);
}

// Nothing notes them sent: the mailer must not get them.
TEST_F(FileBoxTest, ABatchThatCannotBeWrittenTakesThemOutAgain) {
  ASSERT_TRUE(Forward(kWithTic));
  ASSERT_EQ(Box().size(), 2u);
  node.env.FailSyncs();
  EXPECT_EQ(node.Commit(), BatchCommit::kFailed);
  EXPECT_TRUE(Box().empty());
  EXPECT_EQ(node.dir.Read("area/file.zip"), "the file's contents");
}

TEST_F(FileBoxTest, ABusyNodeGetsNothingIntoItsBox) {
  node.dir.MakeDir("mail/outbound");
  node.dir.Write("mail/outbound/00f00064.bsy", "1\n");
  node.env.SetProcessExists(1, true);
  EXPECT_FALSE(Forward(kWithTic));
  EXPECT_FALSE(node.dir.Exists("boxes/2.240.100.0") && !Box().empty());
  const Lines log = node.LogLines();
  EXPECT_NE(std::find(log.begin(), log.end(), "  couldn't put files into filebox"), log.end());
}

// The boxes are directories the mailer shares: a link planted as a box, or
// under the file's name in one, is never followed.
TEST_F(FileBoxTest, LinksPlantedInTheBoxesAreNotFollowed) {
  node.dir.MakeDir("elsewhere");
  std::filesystem::create_directory_symlink(node.dir / "elsewhere",
                                            node.dir / "boxes/2.240.100.0");
  EXPECT_FALSE(Forward(kLinkReceives));
  EXPECT_TRUE(node.dir.List("elsewhere").empty());
  EXPECT_EQ(node.LogLines().back(),
            "  Refused " + node.dir / "boxes/2.240.100.0/" + ": no directory of the filebox's own");

  std::filesystem::remove(node.dir / "boxes/2.240.100.0");
  node.dir.MakeDir("boxes/2.240.100.0");
  std::filesystem::create_symlink(node.dir / "elsewhere/target",
                                  node.dir / "boxes/2.240.100.0/file.zip");
  EXPECT_FALSE(Forward(kLinkReceives));
  EXPECT_FALSE(node.dir.Exists("elsewhere/target"));
}

// A session after a killed one: the record is open, and the box holds what
// the killed run put there.
class FileBoxTakeUpTest : public FileBoxTest {
 protected:
  FileBoxTakeUpTest() {
    Area& configured = *node.run.config.FindArea("ABC");
    configured.links = {Link{&user, kWithTic}};
    tic.seenBy = {{2, 240, 5, 0}};
    Arrival arrival;
    // The first run finds the node busy: its record stays open.
    node.dir.MakeDir("mail/outbound");
    node.dir.Write("mail/outbound/00f00064.bsy", "1\n");
    node.env.SetProcessExists(1, true);
    EXPECT_EQ(SendStoredFile(node.run, node.out, configured, tic, stored, 19, false, arrival),
              SendStart::kStarted);
    EXPECT_EQ(node.Commit(), BatchCommit::kCommitted);
    std::filesystem::remove(node.Outbound("00f00064.bsy"));
    node.dir.MakeDir("boxes/2.240.100.0");
  }

  void TakeUp() {
    OutboundSession next;
    CompleteOpenSends(node.run, next);
  }

  // A control file for the file as the killed run moved it in.
  void PutControlFile() {
    node.dir.WriteSecret("boxes/2.240.100.0/TKAAAAAB.TIC",
                         "Area ABC\r\nFile file.zip\r\nCrc 12345678\r\nPw SECRET\r\n");
  }
};

TEST_F(FileBoxTakeUpTest, WhatTheBoxHoldsIsNotSentAgain) {
  std::filesystem::create_hard_link(stored, InBox("file.zip"));
  PutControlFile();
  TakeUp();
  EXPECT_EQ(Box(), (Lines{"TKAAAAAB.TIC", "file.zip"}));
  EXPECT_TRUE(ReadSendRecords(node.run).empty());
}

TEST_F(FileBoxTakeUpTest, TheFileAloneIsTakenBackAndSentWithItsControlFile) {
  std::filesystem::create_hard_link(stored, InBox("file.zip"));
  TakeUp();
  ASSERT_EQ(Box().size(), 2u);
  EXPECT_TRUE(ReadFile(BoxTic()).ends_with("Pw SECRET\r\n"));
  EXPECT_TRUE(ReadSendRecords(node.run).empty());
  const Lines log = node.LogLines();
  EXPECT_NE(std::find(log.begin(), log.end(),
                      "  Took file.zip out of filebox " + node.dir / "boxes/2.240.100.0/" +
                          " again: its control file never followed"),
            log.end());
}

// The mailer may be sending the box to the node while its flag is held: the
// file alone stays until the node is free.
TEST_F(FileBoxTakeUpTest, ABusyNodeKeepsTheFileAloneInItsBox) {
  std::filesystem::create_hard_link(stored, InBox("file.zip"));
  node.dir.Write("mail/outbound/00f00064.bsy", "1\n");
  TakeUp();
  EXPECT_EQ(Box(), Lines{"file.zip"});
  ASSERT_EQ(ReadSendRecords(node.run).size(), 1u);
  EXPECT_FALSE(ReadSendRecords(node.run)[0].IsDone("2:240/100"));
  for (const std::string& line : node.LogLines()) EXPECT_FALSE(line.starts_with("  Took ")) << line;
}

// A copy the killed run made is known by its contents; another file of the
// name is not the stored one, and keeps the box.
TEST_F(FileBoxTakeUpTest, ACopyOfTheFileCounts) {
  node.dir.Write("boxes/2.240.100.0/file.zip", "the file's contents");
  PutControlFile();
  TakeUp();
  EXPECT_EQ(Box(), (Lines{"TKAAAAAB.TIC", "file.zip"}));
  EXPECT_TRUE(ReadSendRecords(node.run).empty());
}

TEST_F(FileBoxTakeUpTest, AnotherFileOfTheNameKeepsTheBoxAndTheFileWaits) {
  node.dir.Write("boxes/2.240.100.0/file.zip", "another file's bytes");
  TakeUp();
  EXPECT_EQ(Box(), Lines{"file.zip"});
  EXPECT_EQ(node.dir.Read("boxes/2.240.100.0/file.zip"), "another file's bytes");
  ASSERT_EQ(ReadSendRecords(node.run).size(), 1u);
  EXPECT_FALSE(ReadSendRecords(node.run)[0].IsDone("2:240/100"));
}

// A control file that waits in the hold directory (attached by a flow file
// before the link got its box) goes into the box with its file.
TEST_F(FileBoxTest, PatchPutsTheWaitingControlFilesIntoTheBox) {
  Area& configured = *node.run.config.FindArea("ABC");
  configured.links = {Link{&user, kWithTic}};
  const std::string waiting = node.dir / "hold/TKAAAAAC.TIC";
  node.dir.WriteSecret("hold/TKAAAAAC.TIC",
                       "Area ABC\r\nFrom 2:240/1\r\nFile file.zip\r\nPw SECRET\r\n");
  PatchScan(node.run, node.out);
  EXPECT_TRUE(node.dir.Exists("hold/TKAAAAAC.TIC")) << "until the batch is on the disk";
  ASSERT_EQ(node.Commit(), BatchCommit::kCommitted);
  EXPECT_EQ(Box(), (Lines{"TKAAAAAC.TIC", "file.zip"}));
  EXPECT_FALSE(node.dir.Exists("hold/TKAAAAAC.TIC"));
  EXPECT_FALSE(node.dir.Exists("mail/outbound/00f00064.flo"));
}

// A file still in a box is still being sent.
TEST(FileBoxCleanup, APassThroughFileStaysWhileABoxHoldsItsName) {
  OutboundNode node;
  node.run.config.passThru = node.dir / "pass/";
  node.run.config.fileBoxes = node.dir / "boxes/";
  node.dir.Write("pass/WAITING.ZIP", "in a box");
  node.dir.Write("pass/SENT.ZIP", "sent");
  node.dir.Write("boxes/2.240.100.0/waiting.zip", "in a box");
  node.dir.MakeDir("mail/outbound");
  PassThruCleanup(node.run, node.out);
  EXPECT_EQ(node.dir.List("pass"), Lines{"WAITING.ZIP"});
}

}  // namespace
}  // namespace qv::test
