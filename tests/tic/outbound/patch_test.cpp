// PATCH on a node in a temp directory: control files waiting in the hold
// directory attached again, with their data files, to the receiving link of
// their area their password and zone name.
#include "tic/outbound/patch.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "core/msg_base.h"
#include "e2e/tick_node.h"
#include "tic/outbound/outbound_names.h"
#include "tic/outbound_node.h"

namespace qv::test {
namespace {

using Names = std::vector<std::string>;

// Four links receive both areas, one linked user only sends and one user has no link, so a wrong
// choice of receiver shows up as lines in another user's flow file.
struct PatchNode : OutboundNode {
  PatchNode() {
    for (const char* sub : {"in", "area", "pass"}) dir.MakeDir(sub);
    run.config.inbound = dir / "in/";
    run.config.passThru = dir / "pass/";
    std::vector<Link> links;
    // The order counts: 2:240/200 and 2:240/201 have passwords that differ only in letter case,
    // and the first of them in the list is the one expected to receive.
    for (const auto& [address, pw] : {std::pair<NodeAddress, const char*>{{2, 240, 100, 0}, "SECRET100"},
                                      {{2, 240, 200, 0}, "shared"},
                                      {{2, 240, 201, 0}, "SHARED"},
                                      {{3, 50, 1, 0}, "ZONE3"}}) {
      User& user = AddUser(address);
      user.password = pw;
      links.push_back(Link{&user, kLinkReceives});
    }
    // Linked, but sends only; and one linked nowhere.
    User& sender = AddUser({2, 240, 300, 0});
    sender.password = "SENDER";
    links.push_back(Link{&sender, kLinkSends});
    AddUser({2, 240, 400, 0}).password = "UNLINKED";
    Area stored;
    stored.tag = "NODEDIFF";
    stored.path = dir / "area/";
    stored.aka = {2, 240, 1, 0};
    stored.links = links;
    run.config.AddArea(std::move(stored));
    // No path is set here, so the files of this area can only be found in the PassThru directory,
    // while those of NODEDIFF lie in the area's own.
    Area passing;
    passing.tag = "PASSAREA";
    passing.aka = {2, 240, 1, 0};
    passing.links = links;
    run.config.AddArea(std::move(passing));
    dir.Write("area/A.ZIP", "stored file");
    dir.Write("pass/P.ZIP", "passing file");
    env.Spare(dir / "quarvelt.log");
  }

  // A control file as forwarding wrote it for the user of password pw.
  std::string Waiting(const std::string& name, const std::string& area, const std::string& file,
                      const std::string& pw, const std::string& from = "2:240/1") {
    // The text names no receiver. PATCH has to work it out from the Pw line together with the zone
    // of the From address; an empty pw leaves the Pw line out altogether.
    std::string text = "Area " + area + "\r\nOrigin 2:240/1\r\nFrom " + from + "\r\nFile " +
                       file + "\r\nDesc A file\r\n";
    if (!pw.empty()) text += "Pw " + pw + "\r\n";
    dir.WriteSecret("hold/" + name, text);
    return dir / ("hold/" + name);
  }

  // A flow file that was never made counts as no lines. The address must belong to a user set up
  // above, as the lookup result is used unchecked.
  Names Flow(const NodeAddress& address) const {
    const User* user = run.config.FindUser(address);
    const std::string path = FlowFileName(run.config, *user);
    return DefaultEnv().Stat(path) ? SplitCrLf(ReadFile(path)) : Names{};
  }

  // PATCH as an action: its batch written at its end.
  void Patch() {
    PatchScan(run, out);
    // An attach given up because the node is busy does not count as a failed batch:
    // FailedAttachKeepsTheControlFile comes through here too.
    EXPECT_NE(CommitBatch(run, out), BatchCommit::kFailed);
  }
};

TEST(Patch, ReceiverByPasswordAndZone) {
  struct Case {
    const char* what;
    const char* area;
    const char* file;
    const char* pw;
    const char* from;
    // Empty when nobody may get the file; data is then null as well.
    std::optional<NodeAddress> receiver;
    const char* data;  // below the node's directory
  };
  // Zone example: the password ZONE3 belongs to 3:50/1, so From 2:240/1 finds nobody, while From
  // 3:50/9 shares zone 3 and finds that user.
  const Case cases[] = {
      {"password of one user", "NODEDIFF", "A.ZIP", "SECRET100", "2:240/1",
       NodeAddress{2, 240, 100, 0}, "area/A.ZIP"},
      {"password in another letter case", "nodediff", "a.zip", "secret100", "2:240/1",
       NodeAddress{2, 240, 100, 0}, "area/A.ZIP"},
      {"two users share the password: the first", "NODEDIFF", "A.ZIP", "SHARED", "2:240/1",
       NodeAddress{2, 240, 200, 0}, "area/A.ZIP"},
      {"a user of another zone", "NODEDIFF", "A.ZIP", "ZONE3", "2:240/1", std::nullopt, nullptr},
      {"the same user from its own zone", "NODEDIFF", "A.ZIP", "ZONE3", "3:50/9",
       NodeAddress{3, 50, 1, 0}, "area/A.ZIP"},
      {"a pass-through area", "PASSAREA", "P.ZIP", "SECRET100", "2:240/1",
       NodeAddress{2, 240, 100, 0}, "pass/P.ZIP"},
      {"a name with directories", "NODEDIFF", "C:\\FILES\\A.ZIP", "SECRET100", "2:240/1",
       NodeAddress{2, 240, 100, 0}, "area/A.ZIP"},
      {"no password", "NODEDIFF", "A.ZIP", "", "2:240/1", std::nullopt, nullptr},
      {"an unknown password", "NODEDIFF", "A.ZIP", "NOBODY", "2:240/1", std::nullopt, nullptr},
      {"an unknown area", "NOSUCH", "A.ZIP", "SECRET100", "2:240/1", std::nullopt, nullptr},
      {"a data file that is gone", "NODEDIFF", "GONE.ZIP", "SECRET100", "2:240/1", std::nullopt,
       nullptr},
      {"a name that is no file name", "NODEDIFF", "..", "SECRET100", "2:240/1", std::nullopt,
       nullptr},
      {"a user linked only to send", "NODEDIFF", "A.ZIP", "SENDER", "2:240/1", std::nullopt,
       nullptr},
      {"a user not linked to the area", "NODEDIFF", "A.ZIP", "UNLINKED", "2:240/1", std::nullopt,
       nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A fresh node for each row, since flow files are added to and lines of an earlier row would
    // be counted again.
    PatchNode node;
    const std::string tic = node.Waiting("TK000001.TIC", c.area, c.file, c.pw, c.from);
    const std::string before = ReadFile(tic);
    node.Patch();
    EXPECT_EQ(ReadFile(tic), before);
    Names attached;
    // Every user is looked at, not just the expected one, so that an attach to a second link is
    // noticed.
    for (const NodeAddress& a : {NodeAddress{2, 240, 100, 0}, NodeAddress{2, 240, 200, 0},
                                 NodeAddress{2, 240, 201, 0}, NodeAddress{3, 50, 1, 0},
                                 NodeAddress{2, 240, 300, 0}, NodeAddress{2, 240, 400, 0}}) {
      const Names lines = node.Flow(a);
      if (lines.empty()) continue;
      EXPECT_EQ(c.receiver, a);
      // The data file comes first and without a prefix, so it is kept after sending; the ^ has the
      // control file deleted once it is sent.
      EXPECT_EQ(lines, (Names{node.dir / c.data, "^" + tic}));
      attached.push_back(FormatAddress(a));
    }
    if (!c.receiver) {
      EXPECT_EQ(attached, Names{});
      continue;
    }
    EXPECT_EQ(attached.size(), 1u);
    const std::string file(c.file);
    // The log gives the bare file name: in C:\FILES\A.ZIP the last separator is at 8, so the name
    // starts at 9. Without a separator, npos + 1 wraps to 0 and the whole name is taken.
    EXPECT_TRUE(HasLine(node.LogLines(), "Patch sent file '" + file.substr(file.find_last_of("\\/:") + 1) +
                                             "' from area '" + c.area + "' to user '" +
                                             FormatAddress(*c.receiver) + "'"));
  }
}

TEST(Patch, EveryRunAttachesEveryWaitingFileAgain) {
  PatchNode node;
  const std::string first = node.Waiting("TK000001.TIC", "NODEDIFF", "A.ZIP", "SECRET100");
  // The extension is in lower case on purpose: such a control file has to be found as well.
  const std::string second = node.Waiting("TK000002.tic", "PASSAREA", "P.ZIP", "SECRET100");
  node.Patch();
  node.Patch();
  Names lines = node.Flow({2, 240, 100, 0});
  // Sorted because the order in which the two control files are taken up is not part of the test.
  // A slash sorts before ^, so the data files lead.
  std::sort(lines.begin(), lines.end());
  EXPECT_EQ(lines, (Names{node.dir / "area/A.ZIP", node.dir / "area/A.ZIP", node.dir / "pass/P.ZIP",
                          node.dir / "pass/P.ZIP", "^" + first, "^" + first, "^" + second,
                          "^" + second}));
}

// Others may write into the hold directory: a control file this program did
// not write (not the owner's alone as it writes them) is sent to nobody.
TEST(Patch, AControlFileOfSomebodyElsesIsNotSent) {
  PatchNode node;
  const std::string tic = node.Waiting("TK000001.TIC", "NODEDIFF", "A.ZIP", "SECRET100");
  // Only the mode changes, letting group and others read. Area, file and password would still
  // match 2:240/100, so the refusal comes from the mode alone.
  ASSERT_EQ(::chmod(tic.c_str(), 0644), 0);
  node.Patch();
  EXPECT_TRUE(node.Flow({2, 240, 100, 0}).empty());
  EXPECT_TRUE(HasLine(node.LogLines(),
                      "Control file " + tic + " is no file of this program's; not sent again"));
}

TEST(Patch, EmptyHoldDirectoryDoesNothing) {
  PatchNode node;
  node.Patch();
  // Not even an outbound directory or a busy flag is made when there is nothing to attach.
  EXPECT_EQ(node.dir.List("mail"), Names{});
  EXPECT_EQ(node.LogLines(), Names{});
}

// Without a mailer outbound: the data file, then the control file with
// kill-file-sent, as two file-attach netmails from the area's address.
TEST(Patch, NetmailAttachesWithoutAnOutbound) {
  PatchNode node;
  // An empty mailerBase is what turns attaching from flow files to netmail.
  node.run.config.mailerBase.clear();
  const std::string tic = node.Waiting("TK000001.TIC", "NODEDIFF", "A.ZIP", "SECRET100");
  node.Patch();
  // The run's own hold on the netmail area ends before the test opens the same area.
  CloseNetmailArea(node.run);
  auto area = MsgArea::Open(node.env, node.run.config.netmail);
  std::vector<MsgHeader> headers;
  Names flags;
  // Message numbers start above 0: 0 asks for the first message and, as a result, ends the loop.
  for (uint32_t n = area->NextMsg(0); n; n = area->NextMsg(n)) {
    MsgHeader header;
    const auto message = area->OpenMsg(n);
    message->Read(&header, 0, 0, nullptr);
    headers.push_back(header);
    // The literal is split because F is a hex digit: written as one, \x01F would be read as the
    // single character 0x1F.
    flags.push_back(message->control().find("\x01" "FLAGS KFS\r") != std::string::npos ? "KFS"
                                                                                     : "");
  }
  // An assertion that stops the test, as both elements are indexed below.
  ASSERT_EQ(headers.size(), 2u);
  EXPECT_EQ(headers[0].subject, node.dir / "area/A.ZIP");
  EXPECT_EQ(headers[1].subject, tic);
  for (const MsgHeader& h : headers) {
    EXPECT_TRUE(h.attributes & kMsgFileAttached);
    EXPECT_EQ(h.destination, (NodeAddress{2, 240, 100, 0}));
    EXPECT_EQ(h.origin, (NodeAddress{2, 240, 1, 0}));
  }
  EXPECT_EQ(flags, (Names{"", "KFS"}));
}

// An attach that fails (the node busy past the wait) leaves the control file
// waiting where it is, for the attach it already has.
TEST(Patch, FailedAttachKeepsTheControlFile) {
  PatchNode node;
  const std::string tic = node.Waiting("TK000001.TIC", "NODEDIFF", "A.ZIP", "SECRET100");
  // The name is net and node in hex: 240 is 00f0 and 100 is 0064. Process 4242 must be reported as
  // running, or the flag would pass for a stale one.
  node.dir.Write("mail/outbound/00f00064.bsy", "4242\n");
  node.env.SetProcessExists(4242, true);
  node.Patch();
  EXPECT_TRUE(node.dir.Exists("hold/TK000001.TIC"));
  EXPECT_TRUE(HasLine(node.LogLines(), "  couldn't write to FLO-File"));
}

}  // namespace
}  // namespace qv::test
