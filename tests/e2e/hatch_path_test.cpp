// HATCH of a file from anywhere, run by the real program: the file is taken
// into the area (by a second name where it can be), listed with the
// description given or that of its FILE_ID.DIZ, recorded as a duplicate,
// sent to every receiving link and announced; what cannot be hatched is
// named on standard error and ends the run with 65, and leaves the area as
// it was.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "e2e/tick_node.h"
#include "support/test_archives.h"
#include "tic/packet_reader.h"

namespace qv::test {
namespace {

// Links 1 and 2 get the full control file, S2:240/3 gets the short one, and <2:240/5 receives
// nothing. The duplicates are recorded in dupes/TEST.DUP.
const char* const kAreas =
    "Area TESTAREA @areas/test/ Test_files -$TEST.DUP -AFILEANN 2:240/1 2:240/2 S2:240/3 "
    "<2:240/5\r\n";

// A node with one area, and readers for what a hatch leaves on disk: the list, the control files
// sent and the announcements. They read the files anew at each call, so call them after Run. Each
// case builds its own node, as a hatch changes the area for the next one.
class HatchNode {
 public:
  HatchNode() {
    node.Configure("PacketDir @ann/\r\n", kAreas);
    node.dir().MakeDir("ann");
    node.dir().MakeDir("release");
  }
  // A command that cannot be carried out ends with 65.
  ProcessResult Run(const std::vector<std::string>& words, int exitCode = 0) const {
    std::vector<std::string> all{"HATCH", "TESTAREA"};
    all.insert(all.end(), words.begin(), words.end());
    ProcessResult r = node.Run(all);
    // EXPECT and not ASSERT, which cannot be used in a function that returns a value. The caller
    // still gets the result and can check its output.
    EXPECT_EQ(r.exitCode, exitCode) << r.out << r.err;
    return r;
  }
  std::string List() const {
    // The marker tells a list that was never written from one that is empty.
    return node.dir().Exists("areas/test/FILES.BBS") ? node.dir().Read("areas/test/FILES.BBS")
                                                     : "<none>";
  }
  // The control files the links got for file: node number, read back.
  std::map<int, TicFields> SentTics(const std::string& file) const {
    std::map<int, TicFields> sent;
    // Link 5 is read too, so that a file sent to it by mistake would show up as a fourth entry.
    for (const int n : {1, 2, 3, 5}) {
      const std::vector<std::string> lines = node.FlowLines(n);
      // A sent file takes two lines in the flow file: its path, then '^' and the path of its
      // control file. The '^' is cut off before reading. When a file was sent twice, the later
      // control file replaces the earlier one in the map.
      for (size_t i = 0; i + 1 < lines.size(); ++i)
        if (lines[i] == node.Path("areas/test/" + file) && lines[i + 1].starts_with("^"))
          sent[n] = ParseTic(ReadFile(lines[i + 1].substr(1)));
    }
    return sent;
  }
  std::vector<std::string> Announced() const {
    std::vector<std::string> files;
    for (const std::string& name : node.dir().List("ann")) {
      // Names that begin with .qv- are not read as packets.
      if (name.starts_with(".qv-")) continue;
      for (const PacketMessage& message : ParsePacket(node.dir().Read("ann/" + name)).messages)
        for (size_t at = 0; (at = message.text.find(" File: ", at)) != std::string::npos; ++at)
          files.push_back(message.text.substr(at + 7, message.text.find(' ', at + 7) - at - 7));
    }
    return files;
  }

  TickNode node;
};

// Equal numbers on one file system mean two names of one file, not two copies. stat follows
// symbolic links, so the number is that of the target. A failure is recorded and gives 0.
ino_t InodeOf(const std::string& path) {
  struct stat st {};
  EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
  return st.st_ino;
}

TEST(HatchPath, FileFromAPathIsStoredListedSentToEveryLinkAndAnnounced) {
  HatchNode h;
  const std::string data = TestBytes(5000, 11);
  h.node.dir().Write("release/TOOL.ZIP", data);
  // /D: gives the first line of the description and each /L: one more line. The two blanks after
  // the second /L: are there on purpose: the list keeps them, the control file's reader drops
  // them.
  const ProcessResult r = h.Run({"/D:Tool 2.0, the node's toolbox", "/L:Runs on every node",
                                 "/L:  and then some", h.node.Path("release/TOOL.ZIP")});
  EXPECT_TRUE(r.err.empty()) << r.err;

  // One file with two names: the sysop's is as it was.
  EXPECT_EQ(h.node.dir().Read("areas/test/TOOL.ZIP"), data);
  EXPECT_EQ(h.node.dir().Read("release/TOOL.ZIP"), data);
  // The same inode shows that the area got a second name for the file and not a copy.
  EXPECT_EQ(InodeOf(h.node.Path("areas/test/TOOL.ZIP")), InodeOf(h.node.Path("release/TOOL.ZIP")));
  // Further lines are indented by the 13 characters of the name column. The last one has 15
  // blanks, 13 and its own two.
  EXPECT_EQ(h.List(),
            "TOOL.ZIP     Tool 2.0, the node's toolbox\r\n"
            "             Runs on every node\r\n"
            "               and then some\r\n");
  // The whole file is compared, so there is exactly one entry.
  EXPECT_EQ(h.node.dir().Read("dupes/TEST.DUP"), DupeEntryOf(data));

  const auto sent = h.SentTics("TOOL.ZIP");
  ASSERT_EQ(sent.size(), 3u);  // 2:240/5 receives nothing
  for (const auto& [n, tic] : sent) {
    SCOPED_TRACE(n);
    EXPECT_EQ(tic.at("file"), std::vector<std::string>{"TOOL.ZIP"});
    EXPECT_EQ(tic.at("desc"), std::vector<std::string>{"Tool 2.0, the node's toolbox"});
    // A control file's reader skips the blanks before a value.
    EXPECT_EQ(tic.at("ldesc"), (std::vector<std::string>{"Runs on every node", "and then some"}));
    EXPECT_EQ(tic.at("crc"), std::vector<std::string>{Hex8(TestCrc(data))});
    EXPECT_EQ(tic.at("size"), std::vector<std::string>{"5000"});
    EXPECT_EQ(tic.at("origin"), std::vector<std::string>{"2:240/100"});
    EXPECT_EQ(tic.at("to"), std::vector<std::string>{"2:240/" + std::to_string(n)});
    if (n != 3) {  // the short control file has no seen-by lines
      // The node itself comes first, then the links that receive the file. 2:240/5 gets nothing
      // and is not listed.
      EXPECT_EQ(tic.at("seenby"),
                (std::vector<std::string>{"2:240/100", "2:240/1", "2:240/2", "2:240/3"}));
    }
  }
  EXPECT_EQ(h.Announced(), std::vector<std::string>{"TOOL.ZIP"});
  const std::vector<std::string> log = LogMessages(h.node);
  EXPECT_TRUE(HasLine(log, "Hatching file TOOL.ZIP from " + h.node.Path("release/TOOL.ZIP")));
  EXPECT_EQ(CountLines(log, "  Sending file to 2:240/2"), 1u);
  // A hatch counts in no run statistics: no status mail.
  EXPECT_TRUE(h.node.StatusMail().empty()) << h.node.StatusMail();

  // Hatched again, the file is the area's already: it goes as the list has
  // it, and the area stays as it is.
  h.Run({h.node.Path("release/TOOL.ZIP")});
  // The flow file still holds the line of the first hatch, so two lines mean that the second one
  // sent the file again.
  EXPECT_EQ(CountLines(h.node.FlowLines(2), h.node.Path("areas/test/TOOL.ZIP")), 2u);
  EXPECT_EQ(h.List(),
            "TOOL.ZIP     Tool 2.0, the node's toolbox\r\n"
            "             Runs on every node\r\n"
            "               and then some\r\n");
  // Still one entry: the second hatch does not record the file again.
  EXPECT_EQ(h.node.dir().Read("dupes/TEST.DUP"), DupeEntryOf(data));
}

#ifndef QV_HAVE_LIBARCHIVE
// This has to be a macro: GTEST_SKIP returns from the function it stands in, and a helper function
// would let the test run on.
#define SKIP_WITHOUT_LIBARCHIVE() GTEST_SKIP() << "built without libarchive"
#else
#define SKIP_WITHOUT_LIBARCHIVE()
#endif

TEST(HatchPath, ZipWithoutADescriptionTakesItsFileIdDiz) {
  SKIP_WITHOUT_LIBARCHIVE();
  HatchNode h;
  // The first line of FILE_ID.DIZ becomes the description and the second a long description line,
  // just as /D: and /L: would give them.
  const std::string zip = ArchiveBytes(
      ArchiveKind::kZipDeflate,
      {{"KIT.EXE", "MZ"}, {"FILE_ID.DIZ", "Quarvelt Demo Kit 1.0\r\nA kit to try a file echo with\r\n"}});
  h.node.dir().Write("release/KIT.ZIP", zip);
  // A path from the working directory, as at a shell.
  h.Run({"release/KIT.ZIP"});
  EXPECT_EQ(h.node.dir().Read("areas/test/KIT.ZIP"), zip);
  EXPECT_EQ(h.List(),
            "KIT.ZIP      Quarvelt Demo Kit 1.0\r\n"
            "             A kit to try a file echo with\r\n");
  const auto sent = h.SentTics("KIT.ZIP");
  ASSERT_EQ(sent.size(), 3u);
  for (const auto& [n, tic] : sent) {
    EXPECT_EQ(tic.at("desc"), std::vector<std::string>{"Quarvelt Demo Kit 1.0"});
    EXPECT_EQ(tic.at("ldesc"), std::vector<std::string>{"A kit to try a file echo with"});
  }
  // The log says where the description came from, as the command gave none.
  EXPECT_TRUE(HasLine(LogMessages(h.node), "  Description taken from the file's FILE_ID.DIZ"));
}

// What a path may be: each case is the sysop's own command, decided here.
TEST(HatchPath, WhatAPathMayBe) {
  {
    SCOPED_TRACE("a symbolic link the sysop names is followed; the area gets the plain file");
    HatchNode h;
    h.node.dir().Write("release/tool-2.0.zip", "the tool");
    // The target is relative, so it is looked up beside the link in release. The area stores the
    // file under the link's name, TOOL.ZIP, not under tool-2.0.zip.
    ASSERT_EQ(::symlink("tool-2.0.zip", h.node.Path("release/TOOL.ZIP").c_str()), 0);
    h.Run({"/D:Tool", h.node.Path("release/TOOL.ZIP")});
    struct stat st {};
    // lstat looks at the entry itself. stat would follow a symbolic link and report a plain file
    // in either case.
    ASSERT_EQ(::lstat(h.node.Path("areas/test/TOOL.ZIP").c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(h.node.dir().Read("areas/test/TOOL.ZIP"), "the tool");
    EXPECT_EQ(h.List(), "TOOL.ZIP     Tool\r\n");
  }
  {
    SCOPED_TRACE("a file only the sysop may read is copied, and keeps its bits");
    HatchNode h;
    h.node.dir().Write("release/PRIVATE.ZIP", "the sysop's own");
    ASSERT_EQ(::chmod(h.node.Path("release/PRIVATE.ZIP").c_str(), 0600), 0);
    h.Run({"/D:Private", h.node.Path("release/PRIVATE.ZIP")});
    struct stat st {};
    ASSERT_EQ(::stat(h.node.Path("release/PRIVATE.ZIP").c_str(), &st), 0);
    // The mask drops the file type and leaves the permission bits.
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    // A single link shows that the area holds a copy. A second name would share the inode, and
    // with it the mode 0600.
    EXPECT_EQ(st.st_nlink, 1u);
    EXPECT_EQ(h.node.dir().Read("areas/test/PRIVATE.ZIP"), "the sysop's own");
    EXPECT_EQ(h.List(), "PRIVATE.ZIP  Private\r\n");
  }
  {
    SCOPED_TRACE("a path into the area's own directory lists the file there and sends it");
    HatchNode h;
    h.node.dir().Write("areas/test/HERE.ZIP", "already here");
    h.node.dir().Write("areas/test/FILES.BBS", "OLD.ZIP      old\r\n");
    h.node.dir().Write("areas/test/OLD.ZIP", "old");
    const ino_t before = InodeOf(h.node.Path("areas/test/HERE.ZIP"));
    h.Run({"/D:Here", h.node.Path("areas/test/HERE.ZIP")});
    // An unchanged inode shows that the file was left in place, not written anew over itself.
    EXPECT_EQ(InodeOf(h.node.Path("areas/test/HERE.ZIP")), before);
    // The new entry goes to the end, and the entries already there keep their text.
    EXPECT_EQ(h.List(), "OLD.ZIP      old\r\nHERE.ZIP     Here\r\n");
    EXPECT_EQ(h.SentTics("HERE.ZIP").size(), 3u);
  }
  {
    SCOPED_TRACE("a bare name the area does not list is a file of the working directory");
    HatchNode h;
    // The program runs in the node's directory, so a bare name is looked up there once the area's
    // list does not have it.
    h.node.dir().Write("NEW.ZIP", "from the working directory");
    h.Run({"/D:New", "NEW.ZIP"});
    EXPECT_EQ(h.node.dir().Read("areas/test/NEW.ZIP"), "from the working directory");
    EXPECT_EQ(h.List(), "NEW.ZIP      New\r\n");
  }
  {
    SCOPED_TRACE("a listed name with a description of the sysop's is listed anew");
    HatchNode h;
    h.node.dir().Write("areas/test/FILES.BBS", "OLD.ZIP      old text\r\nNEXT.ZIP     next\r\n");
    h.node.dir().Write("areas/test/OLD.ZIP", "old");
    h.node.dir().Write("areas/test/NEXT.ZIP", "next");
    // The name is typed in lower case and still finds OLD.ZIP. Its entry is taken out and added at
    // the end in the list's spelling, which puts NEXT.ZIP first.
    h.Run({"/D:New text", "old.zip"});
    EXPECT_EQ(h.List(), "NEXT.ZIP     next\r\nOLD.ZIP      New text\r\n");
    EXPECT_EQ(h.SentTics("OLD.ZIP").at(2).at("desc"), std::vector<std::string>{"New text"});
  }
}

// Another file of the name is replaced only when /R: names it; /R: naming
// another file of the area has that one go, as an arriving file's Replaces.
TEST(HatchPath, AnotherFileOfTheNameOnlyWithReplaces) {
  HatchNode h;
  h.node.dir().Write("areas/test/FILES.BBS",
                     "NODELIST.ZIP last week's\r\nOLDLIST.ZIP  older still\r\n");
  h.node.dir().Write("areas/test/NODELIST.ZIP", "last week");
  h.node.dir().Write("areas/test/OLDLIST.ZIP", "older");
  h.node.dir().Write("release/NODELIST.ZIP", "this week");
  // The contents differ and no /R: is given, so the hatch is refused. The checks below show that
  // the old file stays and link 2 gets nothing.
  const ProcessResult refused = h.Run({"/D:This week", h.node.Path("release/NODELIST.ZIP")}, 65);
  EXPECT_EQ(refused.err,
            "Can't hatch NODELIST.ZIP: area TESTAREA has another file of that name "
            "(/R:NODELIST.ZIP replaces it)\n");
  EXPECT_EQ(h.node.dir().Read("areas/test/NODELIST.ZIP"), "last week");
  EXPECT_TRUE(h.node.FlowLines(2).empty());

  // With /R: naming the file itself, the new data takes its place and its entry moves behind
  // OLDLIST.ZIP.
  h.Run({"/R:NODELIST.ZIP", "/D:This week", h.node.Path("release/NODELIST.ZIP")});
  EXPECT_EQ(h.node.dir().Read("areas/test/NODELIST.ZIP"), "this week");
  EXPECT_EQ(h.List(), "OLDLIST.ZIP  older still\r\nNODELIST.ZIP This week\r\n");

  h.node.dir().Write("release/NEWLIST.ZIP", "newer");
  // Here /R: names a different file: OLDLIST.ZIP loses both its entry and its file, and the
  // control file passes the name on to the links.
  h.Run({"/R:OLDLIST.ZIP", "/D:Newer", h.node.Path("release/NEWLIST.ZIP")});
  EXPECT_EQ(h.List(), "NODELIST.ZIP This week\r\nNEWLIST.ZIP  Newer\r\n");
  EXPECT_FALSE(h.node.dir().Exists("areas/test/OLDLIST.ZIP"));
  EXPECT_EQ(h.SentTics("NEWLIST.ZIP").at(2).at("replaces"), std::vector<std::string>{"OLDLIST.ZIP"});
}

// What cannot be hatched is named on standard error; nothing of the area
// changes and nothing is sent.
TEST(HatchPath, WhatCannotBeHatchedEndsWith65) {
  // The paths differ from run to run, so '@' holds the place of the node's directory in both the
  // path and the message.
  const struct {
    std::string path;  // '@' for the node's directory
    std::string says;
  } cases[] = {
      {"@release/GONE.ZIP", "Can't hatch @release/GONE.ZIP: there is no such file"},
      {"@release/", "Can't hatch @release/: it is no plain file"},
      {"@release/SUB", "Can't hatch @release/SUB: it is no plain file"},
      {"@release/TWO WORDS.ZIP",
       "Can't hatch @release/TWO WORDS.ZIP: 'TWO WORDS.ZIP' is no name FILES.BBS can list"},
      {"@release/EVIL.TIC", "Can't hatch @release/EVIL.TIC: 'EVIL.TIC' is the name of a control file"},
      {"@release/files.bbs",
       "Can't hatch @release/files.bbs: 'files.bbs' is a name the area keeps for itself"},
      {"@release/A.ZIP.qv-new",
       "Can't hatch @release/A.ZIP.qv-new: 'A.ZIP.qv-new' is a name the area keeps for itself"},
      {"@release/BELL\x07.ZIP", "Can't hatch @release/BELL?.ZIP: 'BELL?.ZIP' is no file name"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.says);
    HatchNode h;
    h.node.dir().MakeDir("release/SUB");
    // These files do exist, so each refusal is due to the name and not to a missing file. GONE.ZIP
    // is left out on purpose.
    for (const char* name : {"TWO WORDS.ZIP", "EVIL.TIC", "files.bbs", "A.ZIP.qv-new", "BELL\x07.ZIP"})
      h.node.dir().Write(std::string("release/") + name, "data");
    std::string path = c.path, says = c.says;
    // Only the leading '@' is replaced. The text behind it has no slash of its own, so the
    // directory's path must end with one.
    path.replace(0, 1, h.node.dir().path());
    // A message can hold several '@', and the search starts from the front each time. It ends only
    // if the node's path has no '@' in it.
    for (size_t at; (at = says.find('@')) != std::string::npos;) says.replace(at, 1, h.node.dir().path());
    const ProcessResult r = h.Run({"/D:Whatever", path}, 65);
    EXPECT_EQ(r.err, says + "\n");
    // No list is written, not even an empty one, and the area's directory stays empty.
    EXPECT_EQ(h.List(), "<none>");
    EXPECT_EQ(h.node.dir().List("areas/test").size(), 0u);
    EXPECT_TRUE(h.node.HoldTics().empty());
  }
  // Root may read a file whatever its mode bits say, so this case works only for another user.
  if (::geteuid() != 0) {
    SCOPED_TRACE("a file that cannot be read");
    HatchNode h;
    h.node.dir().Write("release/LOCKED.ZIP", "secret");
    ASSERT_EQ(::chmod(h.node.Path("release/LOCKED.ZIP").c_str(), 0), 0);
    const ProcessResult r = h.Run({h.node.Path("release/LOCKED.ZIP")}, 65);
    // The message is that of a failed open, with the system's reason, not one of the "Can't hatch"
    // refusals above.
    EXPECT_EQ(r.err, "Can't open file " + h.node.Path("release/LOCKED.ZIP") +
                         " (Permission denied)\n");
    EXPECT_EQ(h.List(), "<none>");
  }
}

// In a command file a description with blanks is quoted after its option.
TEST(HatchPath, CommandFileQuotesTheDescriptionAfterItsOption) {
  HatchNode h;
  h.node.dir().Write("release/A.ZIP", "a");
  h.node.dir().Write("release/B.ZIP", "b");
  // Both ways to quote are tried: around the text after the option, and around the option as a
  // whole. The paths stand unquoted, so the node's directory must have no blanks in its path.
  h.node.dir().Write("hatch.cmd",
                     "HATCH TESTAREA /D:\"The first file\" /L:\"its long text\" " +
                         h.node.Path("release/A.ZIP") + "\r\n" +
                         "HATCH TESTAREA \"/D:The second file\" " + h.node.Path("release/B.ZIP") +
                         "\r\n");
  // One run carries out both commands. The list below has the files in the order of the commands,
  // and no quote is left in the descriptions.
  ASSERT_EQ(h.node.Run({"@" + h.node.Path("hatch.cmd")}).exitCode, 0);
  EXPECT_EQ(h.List(),
            "A.ZIP        The first file\r\n"
            "             its long text\r\n"
            "B.ZIP        The second file\r\n");
}

}  // namespace
}  // namespace qv::test
