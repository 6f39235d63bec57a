// The clean-up of the PassThru directory on a node in a temp directory: which
// files the flow files and file-attach netmails still name, and that nothing
// goes when one of them could not be read.
#include "tic/outbound/pass_thru_cleanup.h"

#include <gtest/gtest.h>

#include "core/msg_base.h"
#include "core/text.h"
#include "e2e/tick_node.h"
#include "tic/outbound/passthru_names.h"
#include "tic/outbound_node.h"

namespace qv::test {
namespace {

using Names = std::vector<std::string>;

std::string Upper(std::string text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

struct CleanupNode : OutboundNode {
  // A short PassThru directory, so that subjects of several words fit.
  explicit CleanupNode(const std::string& passDir = "p") {
    dir.MakeDir(passDir);
    dir.MakeDir(passDir + "/SUB");
    pass = dir / (passDir + "/");
    run.config.passThru = pass;
    for (const char* name : {"NEWFILE.ZIP", "OTHER.ZIP", "X.ZIP"}) WriteFile(pass + name, name);
    WriteFile(pass + "SUB/X.ZIP", "in a sub-directory");
    env.Spare(dir / "quarvelt.log");
  }

  void Flow(const std::string& name, const std::string& lines) {
    dir.Write("mail/" + name, lines);
  }

  void Attach(const std::string& subject, uint32_t attributes = kMsgFileAttached | kMsgLocal,
              NodeAddress origin = {2, 240, 1, 0}) {
    auto area = MsgArea::Open(env, run.config.netmail);
    auto message = area->CreateMsg();
    MsgHeader header;
    header.fromName = kNetmailFromName;
    header.toName = "Sysop";
    header.subject = subject;
    header.attributes = attributes;
    header.origin = origin;
    header.destination = {2, 240, 2, 0};
    ASSERT_TRUE(message->Write(false, &header, "", 0));
    ASSERT_TRUE(message->Close());
  }

  void Clean() { PassThruCleanup(run, out); }
  Names Left() const { return dir.List(pass.substr(dir.path().size(), pass.size() - dir.path().size() - 1)); }

  std::string pass;
};

TEST(SameDirectory, LetterCaseAndSlashKindDoNotMatter) {
  struct Case {
    const char* part;
    const char* dir;
    bool same;
  };
  const Case cases[] = {
      {"/fido/pass/", "/fido/pass/", true},  {"/FIDO/Pass/", "/fido/pass/", true},
      {"\\fido\\pass\\", "/fido/pass/", true}, {"/fido/pass", "/fido/pass/", false},
      {"/fido/pass/sub/", "/fido/pass/", false}, {"/fido/pasS2/", "/fido/pass/", false},
      {"c:\\pass\\", "C:\\PASS\\", true},
  };
  for (const Case& c : cases) EXPECT_EQ(SameDirectory(c.part, c.dir), c.same) << c.part;
}

// One flow-file line for 2:240/2 and what it keeps of NEWFILE.ZIP, OTHER.ZIP
// and X.ZIP.
TEST(PassThruCleanup, FlowFileLines) {
  struct Case {
    const char* what;
    std::string (*line)(const std::string& pass);
    Names kept;
  };
  const Case cases[] = {
      {"send and delete", [](const std::string& p) { return "^" + p + "NEWFILE.ZIP"; },
       {"NEWFILE.ZIP"}},
      {"send and truncate", [](const std::string& p) { return "#" + p + "NEWFILE.ZIP"; },
       {"NEWFILE.ZIP"}},
      {"send and keep", [](const std::string& p) { return p + "X.ZIP"; }, {"X.ZIP"}},
      {"sent already", [](const std::string& p) { return "~" + p + "NEWFILE.ZIP"; }, {}},
      {"other letter case", [](const std::string& p) { return "^" + Upper(p) + "newfile.zip"; },
       {"NEWFILE.ZIP"}},
      {"backslashes", [](const std::string& p) { return SwapChar(p, '/', '\\') + "OTHER.ZIP"; },
       {"OTHER.ZIP"}},
      {"a file in a sub-directory", [](const std::string& p) { return "^" + p + "SUB/X.ZIP"; },
       {}},
      {"another directory", [](const std::string& p) { return "^" + p + "../X.ZIP"; }, {}},
      {"a relative name", [](const std::string&) { return std::string("^X.ZIP"); }, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CleanupNode node;
    node.Flow("outbound/00f00002.flo", c.line(node.pass) + "\r\n");
    node.Clean();
    Names expected = c.kept;
    expected.push_back("SUB");
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(node.Left(), expected);
    for (const char* name : {"NEWFILE.ZIP", "OTHER.ZIP", "X.ZIP"}) {
      const bool removed = std::find(c.kept.begin(), c.kept.end(), name) == c.kept.end();
      EXPECT_EQ(HasLine(node.LogLines(), "Removed passthru file " + node.pass + name), removed)
          << name;
    }
    EXPECT_EQ(node.dir.Read("p/SUB/X.ZIP"), "in a sub-directory");
  }
}

// Every place a flow file may lie is read: the main outbound, the outbounds of
// other zones beside it, point directories, and the configured zone outbounds
// (their names in either letter case).
TEST(PassThruCleanup, EveryOutboundAndPointDirectory) {
  struct Case {
    const char* flow;
    bool zoneOutbound;
  };
  const Case cases[] = {
      {"outbound/00f00064.flo", false},
      {"outbound/00f00064.pnt/00000007.flo", false},
      {"outbound/00F00064.PNT/00000007.HLO", false},
      {"outbound.002/00f00064.clo", false},
      {"OUTBOUND.0FF/00f00064.dlo", false},
      {"other.015/00f00064.flo", true},
      {"OTHER.015/00F00064.ILO", true},
      {"other.015/00f00064.pnt/00000001.flo", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.flow);
    CleanupNode node;
    if (c.zoneOutbound) node.run.config.zoneOutbounds.push_back({node.dir / "mail/other", 21});
    node.Flow(c.flow, "^" + node.pass + "OTHER.ZIP\n");
    node.Clean();
    EXPECT_EQ(node.Left(), (Names{"OTHER.ZIP", "SUB"}));
  }
}

TEST(PassThruCleanup, ManyFlowFilesAndLongPaths) {
  // A path longer than one line of a short line reader.
  CleanupNode node(std::string(200, 'd'));
  node.Flow("outbound/00f00002.flo", "/elsewhere/a.pkt\r\n^" + node.pass + "X.ZIP\r\n");
  node.Flow("outbound/00f00003.hlo", node.pass + "NEWFILE.ZIP");  // no line end
  node.Clean();
  EXPECT_EQ(node.Left(), (Names{"NEWFILE.ZIP", "SUB", "X.ZIP"}));
}

TEST(PassThruCleanup, OwnBookkeepingAndAnEmptyDirectoryStay) {
  CleanupNode node;
  WriteFile(node.pass + ".qv-ctl.seq", "1");
  node.Clean();
  EXPECT_EQ(node.Left(), (Names{".qv-ctl.seq", "SUB"}));
  node.Clean();
  EXPECT_EQ(node.Left(), (Names{".qv-ctl.seq", "SUB"}));
}

// File-attach netmail from this system names files in its subject, one per
// word, also with a mailer outbound (links that take their files as netmail
// attaches).
TEST(PassThruCleanup, NetmailSubjects) {
  struct Case {
    const char* what;
    bool outbound;
    std::string (*subject)(const std::string& pass);
    uint32_t attributes;
    NodeAddress origin;
    Names kept;
  };
  const uint32_t attach = kMsgFileAttached | kMsgLocal;
  const Case cases[] = {
      {"one name", false, [](const std::string& p) { return p + "X.ZIP"; }, attach,
       {2, 240, 1, 0}, {"X.ZIP"}},
      {"two names", false, [](const std::string& p) { return p + "X.ZIP " + p + "OTHER.ZIP"; },
       attach, {2, 240, 1, 0}, {"OTHER.ZIP", "X.ZIP"}},
      {"ten words", false,
       [](const std::string& p) { return "a b c d e f g h\ti " + p + "X.ZIP"; }, attach,
       {2, 240, 1, 0}, {"X.ZIP"}},
      {"origin zone 0", false, [](const std::string& p) { return p + "X.ZIP"; }, attach,
       {0, 240, 1, 0}, {"X.ZIP"}},
      {"from another system", false, [](const std::string& p) { return p + "X.ZIP"; }, attach,
       {2, 240, 9, 0}, {}},
      {"from a point of this system", false, [](const std::string& p) { return p + "X.ZIP"; },
       attach, {2, 240, 1, 4}, {}},
      {"no file attached", false, [](const std::string& p) { return p + "X.ZIP"; }, kMsgLocal,
       {2, 240, 1, 0}, {}},
      {"with a mailer outbound too", true, [](const std::string& p) { return p + "X.ZIP"; },
       attach, {2, 240, 1, 0}, {"X.ZIP"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CleanupNode node;
    if (!c.outbound) node.run.config.mailerBase.clear();
    node.Attach(c.subject(node.pass), c.attributes, c.origin);
    node.Clean();
    Names expected = c.kept;
    expected.push_back("SUB");
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(node.Left(), expected);
  }
}

// A sending record names the file it still has to send to a link that did
// not get it yet (a busy mailer, a killed run): no flow file names it before
// the record is taken up.
TEST(PassThruCleanup, OpenSendingRecords) {
  struct Case {
    const char* what;
    const char* file;   // in the PassThru directory
    const char* steps;  // after the SendTo lines
    bool kept;
  };
  const Case cases[] = {
      {"no link has it", "X.ZIP", "", true},
      {"one of two links has it", "X.ZIP", "Done 2:240/3\r\n", true},
      {"every link has it", "X.ZIP", "Done 2:240/2\r\nDone 2:240/3\r\n", false},
      {"only the list entry is open", "X.ZIP", "ListEntry\r\nDone 2:240/2\r\nDone 2:240/3\r\n",
       false},
      {"other letter case", "x.zip", "", true},
      {"waiting one directory down", "qv-1/X.ZIP", "", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CleanupNode node;
    node.dir.MakeDir("p/qv-1");
    WriteFile(node.pass + "qv-1/X.ZIP", "waits under its own name");
    node.dir.WriteSecret("hold/TK000001.QVS", "Stored " + node.pass + c.file +
                                            "\r\nStoredLength 5\r\nSendTo 2:240/2\r\n"
                                            "SendTo 2:240/3\r\nArea PASSAREA\r\nFile X.ZIP\r\n" +
                                            c.steps);
    node.Clean();
    const bool down = std::string(c.file).starts_with("qv-1/");
    EXPECT_EQ(node.dir.Exists("p/X.ZIP"), c.kept && !down);
    EXPECT_EQ(node.dir.Exists("p/qv-1/X.ZIP"), c.kept && down);
    EXPECT_FALSE(node.dir.Exists("p/OTHER.ZIP"));
  }
}

// When a source of names cannot be read whole, a file still waiting could
// not be told from a forgotten one: nothing goes, and the log says why.
TEST(PassThruCleanup, NothingGoesWhenAnAttachCannotBeRead) {
  struct Case {
    const char* what;
    void (*arrange)(CleanupNode& node);
    const char* logged;  // besides the closing line
  };
  const Case cases[] = {
      {"a flow file that cannot be opened",
       [](CleanupNode& n) { n.env.FailOpen(n.Outbound("00f00002.flo")); }, "  Can't read flow file"},
      {"a flow file with a read error",
       [](CleanupNode& n) {
         n.env.FailOperation(1, FakeEnv::kFaultRead);
       },
       "  Can't read flow file"},
      {"a flow file held by the mailer",
       [](CleanupNode& n) { n.env.Hold(n.Outbound("00f00002.flo")); }, "  Busy flow file"},
      {"a node busy past the wait",
       [](CleanupNode& n) {
         n.dir.Write("mail/outbound/00f00002.bsy", "4242\n");
         n.env.SetProcessExists(4242, true);
       },
       "  Busy node, flow file unread:"},
      {"a line longer than any path",
       [](CleanupNode& n) { n.Flow("outbound/00f00003.flo", std::string(9000, 'x') + "\r\n"); },
       "  Line too long in flow file"},
      {"the place of the outbound gone",
       [](CleanupNode& n) { n.run.config.mailerBase = n.dir / "unmounted/"; },
       "  Can't read outbound in"},
      {"a netmail area that cannot be opened",
       [](CleanupNode& n) { n.run.config.netmail = n.dir / "missing/"; },
       "Oops, illegal netmail path specified"},
      {"a netmail message that cannot be read",
       [](CleanupNode& n) { n.dir.Write("netmail/7.msg", "short"); },
       "  Can't read netmail message 7"},
      {"a sending record that cannot be opened",
       [](CleanupNode& n) {
         n.dir.Write("hold/TK000001.QVS", "Stored " + n.pass + "OTHER.ZIP\r\nSendTo 2:240/2\r\n");
         n.env.FailOpen(n.dir / "hold/TK000001.QVS");
       },
       "Can't read the sending record"},
      {"a sending record naming no file",
       [](CleanupNode& n) { n.dir.WriteSecret("hold/TK000001.QVS", "SendTo 2:240/2\r\n"); },
       "Can't read the sending record"},
      {"the hold directory gone",
       [](CleanupNode& n) { n.run.config.holdDir = n.dir / "unmounted/"; },
       "Can't search the hold directory"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CleanupNode node;
    node.Flow("outbound/00f00002.flo", "^" + node.pass + "X.ZIP\r\n");
    c.arrange(node);
    node.Clean();
    EXPECT_EQ(node.Left(), (Names{"NEWFILE.ZIP", "OTHER.ZIP", "SUB", "X.ZIP"}));
    const Names log = node.LogLines();
    EXPECT_TRUE(HasLine(log, "Not every attach could be read; no passthru file removed"));
    EXPECT_TRUE(std::any_of(log.begin(), log.end(), [&](const std::string& line) {
      return line.starts_with(c.logged);
    })) << c.logged;
    // The flag this run took to read a node's flow file is gone again.
    EXPECT_EQ(node.dir.Exists("mail/outbound/00f00002.bsy"),
              std::string(c.what) == "a node busy past the wait");
  }
}

TEST(PassThruCleanup, FailedRemovalIsLoggedAsSuch) {
  CleanupNode node;
  node.Flow("outbound/00f00002.flo", "^" + node.pass + "X.ZIP\r\n");
  // The removals of the busy flag's own files come first.
  node.env.Spare(node.Outbound("00f00002.bsy"));
  node.env.Spare(node.Outbound("00f00002.bsy.qv-new"));
  node.env.FailOperation(1, FakeEnv::kFaultRemove);
  node.Clean();
  const Names log = node.LogLines();
  EXPECT_EQ(node.Left().size(), 3u);  // one of the two is gone, X.ZIP and SUB stay
  const size_t removed = std::count_if(log.begin(), log.end(), [](const std::string& l) {
    return l.starts_with("Removed passthru file ");
  });
  const size_t failed = std::count_if(log.begin(), log.end(), [](const std::string& l) {
    return l.starts_with("Couldn't remove passthru file ");
  });
  EXPECT_EQ(removed, 1u);
  EXPECT_EQ(failed, 1u);
}

}  // namespace
}  // namespace qv::test
