// FILELIST run by the real program on a node: the plain-text list, the page
// validated as HTML5, and the page as a real browser shows it.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "e2e/page_tools.h"
#include "e2e/tick_node.h"

namespace qv::test {
namespace {

// CP866: "Привет" and "мир".
const std::string kCyrillic = "\x8f\xe0\xa8\xa2\xa5\xe2 \xac\xa8\xe0";

// 2026-12-24 12:00 UTC, the date every listed file is given.
constexpr time_t kFileTime = 1798113600;

// An ASSERT leaves only the function it stands in, so a failure here is recorded against the test,
// but SetUp goes on with the next file.
void SetTime(const std::string& path) {
  // The pair is the access time and the modification time, in the order utimensat wants them.
  const timespec times[2] = {{kFileTime, 0}, {kFileTime, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0) << path;
}

// SetUp only lays out files. Each test writes the configuration itself before it runs the program,
// so that one test can leave FileListDir out.
class FileListRun : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* sub : {"www", "areas/utils", "areas/secret"}) node_.dir().MakeDir(sub);
    // The entries cover a description over three lines with both ways to continue it, markup in a
    // name and a description, CP866 text, an entry without a file, and a name whose letter case
    // differs from the file's.
    node_.dir().Write("areas/test/FILES.BBS",
                      "NODELIST.ZIP Weekly nodelist\r\n"
                      "             for zone 2\r\n"
                      "| and the point list\r\n"
                      "A&B<1>.ZIP   <script>alert(1)</script> & \"quoted\"\r\n"
                      "RU.ZIP       " + kCyrillic + "\r\n"
                      "GONE.ZIP     listed, but not there\r\n"
                      "MIXED.ZIP    Stored in other letter case\r\n");
    node_.dir().Write("areas/test/NODELIST.ZIP", std::string(1234, 'n'));
    node_.dir().Write("areas/test/A&B<1>.ZIP", "ab");
    node_.dir().Write("areas/test/RU.ZIP", "ru");
    node_.dir().Write("areas/test/mixed.zip", "mixed");
    node_.dir().Write("areas/utils/FILES.BBS", "TOOL.ZIP A tool\r\n");
    node_.dir().Write("areas/utils/TOOL.ZIP", "tool");
    node_.dir().Write("areas/secret/FILES.BBS", "SECRET.ZIP Nobody's business\r\n");
    node_.dir().Write("areas/secret/SECRET.ZIP", "s");
    // The dates come last because writing a file would set its time to now, and the expected lines
    // hold a fixed date.
    for (const char* file : {"test/NODELIST.ZIP", "test/A&B<1>.ZIP", "test/RU.ZIP", "test/mixed.zip",
                             "utils/TOOL.ZIP", "secret/SECRET.ZIP"})
      SetTime(node_.Path(std::string("areas/") + file));
  }

  // More settings go in as they are, so each needs its own line end. The area descriptions are
  // shown with blanks for the underscores: Tools_&_<more> becomes "Tools & <more>". SECRET's -I
  // keeps it out of a list made without area names.
  void Configure(const std::string& more = "") {
    node_.Configure("FileListDir @www/\r\nFileListUrl https://files.example.org/fido/\r\n"
                    "FileListCharset CP866\r\n" + more,
                    std::string(TickNode::kDefaultAreas) +
                        "Area UTILS @areas/utils/ Tools_&_<more> 2:240/1\r\n"
                        "Area SECRET @areas/secret/ Hidden -I 2:240/1\r\n");
  }

  std::string Page(const std::string& name) const { return node_.Path("www/" + name); }

  // The skip returns from this helper alone: the test is marked as skipped, yet its later lines
  // still run, and a failure among them still counts.
  void ExpectValid(const std::string& page) {
    if (const auto why = MissingPageTool("tidy")) GTEST_SKIP() << *why;
    EXPECT_EQ(ValidationReport(page), "") << page;
  }

  TickNode node_;
};

TEST_F(FileListRun, WritesTheTextListAndOnePageOfEveryArea) {
  Configure();
  const ProcessResult run = node_.Run({"FILELIST"});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  // Five files are the four found in TESTAREA and TOOL.ZIP. GONE.ZIP has no file and SECRET is
  // hidden, so neither is counted.
  EXPECT_TRUE(HasLine(LogMessages(node_), "Wrote the file lists of 2 areas (5 files) in " +
                                              node_.Path("www/")));
  EXPECT_EQ(node_.dir().List("www"), (std::vector<std::string>{"files.txt", "index.html"}));

  const std::vector<std::string> text = SplitCrLf(node_.dir().Read("www/files.txt"));
  // Name and size fill 22 characters: NODELIST.ZIP takes 12, then come six blanks and 1234. A
  // continued description loses its '|', the Cyrillic text keeps its CP866 bytes, and mixed.zip
  // appears as the disk spells it. The total is 1234 + 2 + 2 + 5 = 1243 bytes.
  for (const char* line :
       {"TESTAREA  Test files", "NODELIST.ZIP      1234 2026-12-24 Weekly nodelist",
        "                                  for zone 2", "                                  and the point list",
        "RU.ZIP               2 2026-12-24 \x8f\xe0\xa8\xa2\xa5\xe2 \xac\xa8\xe0",
        "mixed.zip            5 2026-12-24 Stored in other letter case",
        "4 files, 1243 bytes", "UTILS  Tools & <more>", "TOOL.ZIP             4 2026-12-24 A tool"})
    EXPECT_TRUE(HasLine(text, line)) << line;
  // The area and its file both have SECRET in their names, so one search covers both.
  EXPECT_EQ(node_.dir().Read("www/files.txt").find("SECRET"), std::string::npos);
  EXPECT_EQ(node_.dir().Read("www/files.txt").find("GONE.ZIP"), std::string::npos);
  ExpectValid(Page("index.html"));
}

TEST_F(FileListRun, TheBrowserShowsEveryAreaFileAndLink) {
  if (const auto why = MissingPageTool("chromium")) GTEST_SKIP() << *why;
  Configure();
  ASSERT_EQ(node_.Run({"FILELIST"}).exitCode, 0);
  const std::string dom = BrowserDom(Page("index.html"));
  // The checks for absent text further down would also pass on an empty answer, so the page must
  // have arrived whole first.
  ASSERT_NE(dom.find("</html>"), std::string::npos) << dom;
  EXPECT_NE(dom.find("<h2>TESTAREA \xe2\x80\x93 Test files</h2>"), std::string::npos);
  // The browser escapes text again when it writes out its document. Had the page held a bare
  // <more>, an element would stand here instead of &lt;more&gt;.
  EXPECT_NE(dom.find("<h2>UTILS \xe2\x80\x93 Tools &amp; &lt;more&gt;</h2>"), std::string::npos);
  EXPECT_EQ(dom.find("SECRET"), std::string::npos);
  // Text from outside stays text: no element of the list's making.
  EXPECT_EQ(dom.find("<script"), std::string::npos);

  // The link is percent-encoded for the URL (& is %26, < is %3C, > is %3E), while name and
  // description are escaped as HTML text, where quotes stay as they are. The Cyrillic description
  // is expected in UTF-8, converted from CP866.
  struct Row {
    const char* link;
    const char* name;
    std::string description;
  } rows[] = {
      {"https://files.example.org/fido/test/NODELIST.ZIP", "NODELIST.ZIP",
       "Weekly nodelist<br>for zone 2<br>and the point list"},
      {"https://files.example.org/fido/test/A%26B%3C1%3E.ZIP", "A&amp;B&lt;1&gt;.ZIP",
       "&lt;script&gt;alert(1)&lt;/script&gt; &amp; \"quoted\""},
      {"https://files.example.org/fido/test/RU.ZIP", "RU.ZIP",
       "\xd0\x9f\xd1\x80\xd0\xb8\xd0\xb2\xd0\xb5\xd1\x82 \xd0\xbc\xd0\xb8\xd1\x80"},
      {"https://files.example.org/fido/utils/TOOL.ZIP", "TOOL.ZIP", "A tool"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // The '>' before the name and the closing tag after it match the link's text, not the same
    // name inside an address.
    const std::string shown = RowWith(dom, std::string(">") + row.name + "</a>");
    ASSERT_FALSE(shown.empty()) << dom;
    EXPECT_NE(shown.find(std::string("<a href=\"") + row.link + "\">"), std::string::npos) << shown;
    // Matching up to the end of the row proves that nothing follows the description.
    EXPECT_NE(shown.find("<td>" + row.description + "</td></tr>"), std::string::npos) << shown;
  }
  // The index at the top leads to each area's section.
  EXPECT_NE(dom.find("<a href=\"#area-1\">TESTAREA</a>"), std::string::npos);
  // The id has to equal the fragment in the index link, or the link would lead nowhere.
  EXPECT_NE(dom.find("<section id=\"area-1\">"), std::string::npos);
}

TEST_F(FileListRun, APagePerAreaOfTheNamedAreasWithAnIndex) {
  Configure("FileListPerArea\r\n");
  // Naming an area lists it in spite of -I, so SECRET gets a page here, while TESTAREA, which is
  // not named, gets none.
  const ProcessResult run = node_.Run({"FILELIST", "SECRET", "UTILS", "NOSUCH"});
  // The other areas are listed, but the command is not carried out whole.
  EXPECT_EQ(run.exitCode, 65) << run.err;
  EXPECT_NE(run.err.find("Area NOSUCH is unknown"), std::string::npos) << run.err;
  EXPECT_EQ(node_.dir().List("www"),
            (std::vector<std::string>{"SECRET.html", "UTILS.html", "files.txt", "index.html"}));
  ExpectValid(Page("index.html"));
  ExpectValid(Page("UTILS.html"));
  // The skip comes only now, so that the exit code, the set of files and the validation are
  // checked without a browser too.
  if (const auto why = MissingPageTool("chromium")) GTEST_SKIP() << *why;
  const std::string index = BrowserDom(Page("index.html"));
  // If no row matches and the result is empty, find gives npos, so a missing row fails here as
  // well.
  EXPECT_NE(RowWith(index, ">UTILS</a>").find("<a href=\"UTILS.html\">"), std::string::npos)
      << index;
  const std::string utils = BrowserDom(Page("UTILS.html"));
  EXPECT_NE(utils.find("<a href=\"index.html\">All areas</a>"), std::string::npos) << utils;
  EXPECT_NE(RowWith(utils, ">TOOL.ZIP</a>").find("A tool"), std::string::npos) << utils;
}

TEST_F(FileListRun, WithoutFileListDirNothingIsWritten) {
  // The default configuration has no FileListDir. SetUp has made www all the same, so the last
  // check looks into an existing directory.
  node_.Configure();
  const ProcessResult run = node_.Run({"FILELIST"});
  EXPECT_EQ(run.exitCode, 65);
  EXPECT_NE(run.err.find("No FileListDir set; no file list written"), std::string::npos) << run.err;
  EXPECT_TRUE(node_.dir().List("www").empty());
}

}  // namespace
}  // namespace qv::test
