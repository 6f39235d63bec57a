// Comment lines of the configuration: read as the comments of the line
// below them and written back above that line, wherever the rewrite puts it.
#include "core/config_comments.h"

#include <gtest/gtest.h>

#include "core/config_reader.h"
#include "core/config_test_support.h"
#include "core/config_writer.h"
#include "support/temp_dir.h"

namespace qv {
namespace {

using test::ReadConfigText;
using test::TempDir;

// The written lines of the configuration below, in the writer's layout,
// with comment lines where the case puts them ('|' ends a line).
std::string Written(const std::string& lines) {
  std::string text;
  for (char c : lines) text += c == '|' ? std::string("\r\n") : std::string(1, c);
  return text;
}

const char* const kAddress = "Address        2:240/100|";
const char* const kPaths =
    "Inbound        /node/in/|HoldDir        /node/hold/|NetMail        /node/netmail/|"
    "AnnCount       20||";
const char* const kBob = "User Bob pw 2:240/200|";
const char* const kAmy = "User Amy pw 2:240/150|";
const char* const kFido = "Group Fido|";
const char* const kFiles = "Area       FILES /node/files/ Files 2:240/200 |";
const char* const kApps = "Area       APPS /node/apps/ Apps 2:240/150 |";

std::string ConfigWith(const std::string& head, const std::string& users, const std::string& areas) {
  return "Address 2:240/100\nInbound /node/in\nHoldDir /node/hold\n" + head +
         "Netmail /node/netmail\n" + users + areas;
}

class ConfigCommentsTest : public ::testing::Test {
 protected:
  std::string Rewrite(const std::string& text) {
    Config config;
    const ConfigReadResult r = ReadConfigText(dir, text, config);
    EXPECT_EQ(r.status, ConfigReadStatus::kRead) << "line " << r.line;
    SortConfig(config);
    return FormatConfig(config);
  }
  TempDir dir;
};

TEST_F(ConfigCommentsTest, EachCommentStaysAboveItsLine) {
  const std::string bob = "User Bob pw 2:240/200\n";
  const std::string users = "User Bob pw 2:240/200\n# Amy: new since May\nUser Amy pw 2:240/150\n";
  const std::string areas =
      "Group Fido\n#  files of the hub\n\tArea FILES /node/files Files 2:240/200\n"
      "# apps\nArea APPS /node/apps Apps 2:240/150\n";
  const struct {
    const char* name;
    std::string text;
    std::string written;
  } cases[] = {
      // The users and areas sort; each comment goes with its line.
      {"records", ConfigWith("", users, areas),
       Written(std::string(kAddress) + kPaths + "# Amy: new since May|" + kAmy + kBob + "|" + kFido +
               "# apps|" + kApps + "#  files of the hub|" + kFiles)},
      // A block of several lines, with blanks before the '#', above a setting
      // that moves up; blank lines between comment and line are not kept.
      {"setting", ConfigWith("  # where the mailer\n\t#   leaves files\n\nInbound /node/in\n", bob,
                         "Group Fido\nArea FILES /node/files Files 2:240/200\n"),
       Written(std::string(kAddress) + "  # where the mailer|\t#   leaves files|" + kPaths + kBob +
               "|" + kFido + kFiles)},
      // Above a line the rewrite no longer has (a default value, a group
      // without areas): on top, so nothing is lost.
      {"line gone", ConfigWith("# no dupes\nDupeSize 0\n", bob,
                           "# empty\nGroup Empty\nGroup Fido\nArea FILES /node/files Files "
                           "2:240/200\n"),
       Written(std::string("# no dupes|# empty|") + kAddress + kPaths + kBob + "|" + kFido +
               kFiles)},
      // After the last line: at the end.
      {"trailing", ConfigWith("", bob, "Group Fido\nArea FILES /node/files Files 2:240/200\n#end\n"),
       Written(std::string(kAddress) + kPaths + kBob + "|" + kFido + kFiles + "#end|")},
      // Above a Group line, and above one of several Origin lines.
      {"group and list", ConfigWith("Origin One\n# the second\nOrigin Two\n", bob,
                                "#the group\nGroup Fido\nArea FILES /node/files Files 2:240/200\n"),
       Written(std::string(kAddress) +
               "Inbound        /node/in/|HoldDir        /node/hold/|NetMail        /node/netmail/|"
               "AnnCount       20|Origin         One|# the second|Origin         Two||" +
               kBob + "|#the group|" + kFido + kFiles)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string once = Rewrite(c.text);
    EXPECT_EQ(once, c.written);
    // Read again and written again: not a byte changes.
    EXPECT_EQ(Rewrite(once), once);
  }
}

TEST_F(ConfigCommentsTest, OnlyALineStartingWithAHashIsAComment) {
  const struct {
    const char* line;
    bool comment;
  } cases[] = {
      {"#", true},           {"# text", true},      {" \t#x", true}, {"\x1a#x", true},
      {"Sysop #1", false},   {"x#", false},         {"", false},     {"   ", false},
      {";remark", false},
  };
  for (const auto& c : cases) EXPECT_EQ(IsCommentLine(c.line), c.comment) << c.line;
  // A '#' inside a value is part of it.
  Config config;
  ASSERT_EQ(ReadConfigText(dir, ConfigWith("", "User Bob p#w 2:240/200\n",
                                       "Group Fido\nArea FILES /node/files Files 2:240/200\n"),
                           config)
                .status,
            ConfigReadStatus::kRead);
  EXPECT_EQ(config.users[0]->password, "p#w");
}

}  // namespace
}  // namespace qv
