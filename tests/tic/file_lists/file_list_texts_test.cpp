#include <gtest/gtest.h>

#include "tic/file_lists/html_file_list.h"
#include "tic/file_lists/html_text.h"
#include "tic/file_lists/text_file_list.h"
#include "tic/file_lists/write_file_lists.h"

namespace qv {
namespace {

TEST(HtmlText, RecodesStripsAndEscapesTextFromOutside) {
  struct Case {
    const char* charset;
    std::string text;
    std::string html;
  } cases[] = {
      {"", "<b>&\"x\"'</b>", "&lt;b&gt;&amp;&quot;x&quot;&#39;&lt;/b&gt;"},
      {"CP437", "M\x84rz \xc4\xc4", "M\xc3\xa4rz \xe2\x94\x80\xe2\x94\x80"},
      {"CP866", "\x8f\xe0\xa8\xa2\xa5\xe2", "\xd0\x9f\xd1\x80\xd0\xb8\xd0\xb2\xd0\xb5\xd1\x82"},
      {"", "bad \xff utf-8 \xe2\x82", "bad \xef\xbf\xbd utf-8 \xef\xbf\xbd\xef\xbf\xbd"},
      {"", "ctl\x01\x1b[1m\x7f tab\tend", "ctl??[1m? tab end"},
      {"ISO-8859-1", "c1\x85 \xe9", "c1? \xc3\xa9"},
      {"", "non\xef\xbf\xbf" "char", "non?char"},
      {"CP037", "\xc8\x85\x93\x93\x96", "Hello"},
      {"CP037", "@", " "},  // printable ASCII that is no ASCII there
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.html);
    auto recoder = CharsetRecoder::Open(c.charset);
    ASSERT_TRUE(recoder);
    EXPECT_EQ(HtmlText(*recoder, c.text), c.html);
  }
  EXPECT_FALSE(CharsetRecoder::Open("NO-SUCH-CHARSET"));
}

TEST(UrlSegment, KeepsOnlyWhatNeedsNoEscape) {
  EXPECT_EQ(UrlSegment("NODELIST.Z52"), "NODELIST.Z52");
  EXPECT_EQ(UrlSegment("a b&c#d?e%f/g\"<\x84"), "a%20b%26c%23d%3Fe%25f%2Fg%22%3C%84");
}

TEST(FileHref, BaseUrlTheAreasDirectoryAndTheName) {
  Area area;
  area.path = "/fido/files/node list/";
  EXPECT_EQ(FileHref("https://x.org/f/", area, "A B.ZIP"), "https://x.org/f/node%20list/A%20B.ZIP");
  EXPECT_EQ(FileHref("https://x.org/f", area, "A.ZIP"), "https://x.org/f/node%20list/A.ZIP");
  EXPECT_EQ(FileHref("", area, "A.ZIP"), "node%20list/A.ZIP");
}

TEST(AreaPageNames, PlainUniqueNamesBesideTheIndex) {
  std::vector<Area> areas(5);
  const char* tags[] = {"NODELIST", "nodelist", "INDEX", "../etc/x", "A.B"};
  std::vector<const Area*> pointers;
  for (size_t i = 0; i < areas.size(); ++i) {
    areas[i].tag = tags[i];
    pointers.push_back(&areas[i]);
  }
  EXPECT_EQ(AreaPageNames(pointers),
            (std::vector<std::string>{"NODELIST.html", "nodelist-2.html", "INDEX-2.html",
                                      "___etc_x.html", "A_B.html"}));
}

TEST(TextListOfArea, ColumnsWrappingAndLongNames) {
  Area area;
  area.tag = "UTILS";
  area.description = "Tools";
  FileListArea listed{&area, {}, 0, {}};
  const std::string_view more[] = {"second line"};
  listed.files.push_back({"SHORT.ZIP", 12, 0,
                          "A description long enough that it has to be wrapped in its column",
                          more});
  listed.files.push_back({"A-VERY-LONG-NAME.ZIP", 1, 0, "", {}});
  listed.bytes = 13;
  EXPECT_EQ(TextListOfArea(listed),
            "UTILS  Tools\r\n" + std::string(79, '=') + "\r\n"
            "SHORT.ZIP           12 1968-01-01 A description long enough that it has to be\r\n"
            "                                  wrapped in its column\r\n"
            "                                  second line\r\n"
            "A-VERY-LONG-NAME.ZIP\r\n"
            "                     1 1968-01-01\r\n" +
                std::string(79, '-') + "\r\n2 files, 13 bytes\r\n\r\n");
}

// A control byte from outside (a tag, a name, a description) is a '?' in
// the list, as in every text for people; a tab is a blank.
TEST(TextListOfArea, ControlBytesFromOutsideAreShownAsQuestionMarks) {
  Area area;
  area.tag = "UT\x1b[2J";
  area.description = "Tools\a";
  FileListArea listed{&area, {}, 0, {}};
  listed.files.push_back({"A\x01.ZIP", 1, 0, "tab\there\x7f", {}});
  listed.bytes = 1;
  EXPECT_EQ(TextListOfArea(listed),
            "UT?[2J  Tools?\r\n" + std::string(79, '=') + "\r\n"
            "A?.ZIP               1 1968-01-01 tab here?\r\n" +
                std::string(79, '-') + "\r\n1 files, 1 bytes\r\n\r\n");
}

}  // namespace
}  // namespace qv
