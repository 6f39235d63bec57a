// The keywords of control files as hubs write them today, run through TICK by
// the real program: long descriptions, long names, several Desc lines, the
// description of a new area, and lines that are only carried on.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "e2e/tick_node.h"

namespace qv::test {
namespace {

const std::string kData = TestBytes(2000, 7);
using Values = std::vector<std::string>;

// Every receiver of TESTAREA from the uplink, with its address.
const std::pair<int, const char*> kReceivers[] = {{2, "2:240/2"}, {3, "2:240/3"}, {5, "2:240/5"}};

TEST(ControlKeywords, LongDescriptionLongNameAndUnknownLinesAreSentOn) {
  TickNode node;
  node.Configure();
  node.Arrive("NODEL52.ZIP", kData);
  TicLines tic = node.UplinkTic("NODEL52.ZIP", kData);
  tic.Add("Lfile", "nodelist-week-52.zip")
      .Add("Ldesc", "The nodelist of zone 2,")
      .Add("Ldesc", "  week 52 of 2026,")
      .Add("Ldesc", "packed.")
      .Add("Magic", "NODELIST")
      .Add("App", "Hub 2:240/1 batch 17")
      .Add("X-Comment", "kept as it came")
      .Add("To", "2:240/100")
      .Add("Date", "1797888863");
  node.ArriveTic("NEWFILE.TIC", tic);
  const ProcessResult r = node.Run({"TICK"});
  ASSERT_EQ(r.exitCode, 0) << r.out << r.err;

  EXPECT_TRUE(node.Inbound().empty());
  EXPECT_EQ(node.dir().Read("areas/test/nodelist-week-52.zip"), kData);
  EXPECT_FALSE(node.dir().Exists("areas/test/NODEL52.ZIP"));
  EXPECT_EQ(node.dir().Read("areas/test/FILES.BBS"), "nodelist-week-52.zip A file for testing\r\n");

  for (const auto& [n, address] : kReceivers) {
    SCOPED_TRACE(address);
    const std::vector<std::string> flow = node.FlowLines(n);
    ASSERT_EQ(flow.size(), 2u);
    EXPECT_EQ(flow[0], node.Path("areas/test/nodelist-week-52.zip"));
    TicFields t = ParseTic(node.dir().Read(flow[1].substr(node.Path("").size() + 1)));
    EXPECT_EQ(t["file"], Values{"nodelist-week-52.zip"});
    EXPECT_EQ(t["lfile"], Values{"nodelist-week-52.zip"});
    EXPECT_EQ(t["desc"], Values{"A file for testing"});
    // The reader skips the blanks after a keyword, so the second line's
    // indent is not part of it.
    EXPECT_EQ(t["ldesc"], (Values{"The nodelist of zone 2,", "week 52 of 2026,", "packed."}));
    EXPECT_EQ(t["magic"], Values{"NODELIST"});
    EXPECT_EQ(t["app"], Values{"Hub 2:240/1 batch 17"});
    EXPECT_EQ(t["x-comment"], Values{"kept as it came"});
    EXPECT_EQ(t["to"], Values{address});  // the link's, not the one it came with
    EXPECT_EQ(t["size"], Values{"2000"});
  }
}

TEST(ControlKeywords, LongNameThatIsNoPlainNameFallsBackToTheFileName) {
  const char* const longNames[] = {"../escape.zip", "sub/dir.zip", "..", "C:\\FILES\\X.ZIP",
                                   "two\\parts.zip", "bell\x07.zip"};
  for (const char* longName : longNames) {
    SCOPED_TRACE(longName);
    TickNode node;
    node.Configure();
    node.Arrive("SHORT.ZIP", kData);
    node.ArriveTic("NEWFILE.TIC", node.UplinkTic("SHORT.ZIP", kData).Add("Lfile", longName));
    ASSERT_EQ(node.Run({"TICK"}).exitCode, 0);
    EXPECT_TRUE(node.Inbound().empty());
    EXPECT_EQ(node.dir().List("areas/test"), (Values{"FILES.BBS", "SHORT.ZIP"}));
    EXPECT_EQ(node.dir().List("areas"), (Values{"test"}));
    EXPECT_EQ(node.dir().Read("areas/test/FILES.BBS"), "SHORT.ZIP    A file for testing\r\n");
    for (TicFields t : node.HoldTics()) {
      EXPECT_EQ(t["file"], Values{"SHORT.ZIP"});
      EXPECT_EQ(t.count("lfile"), 0u);  // a name no one should store is not sent on
    }
  }
}

TEST(ControlKeywords, DescriptionLinesAndTheListEntry) {
  struct Case {
    const char* name;
    std::vector<std::pair<std::string, std::string>> lines;  // in place of the Desc line
    std::string listed;                                      // FILES.BBS description
    Values desc, ldesc;                                      // as sent on
  };
  const Case cases[] = {
      {"several Desc lines: all sent on, the first one listed",
       {{"Desc", "First line"}, {"Desc", "second line"}, {"Desc", "third line"}},
       "First line",
       {"First line", "second line", "third line"},
       {}},
      {"Ldesc and no Desc: the first Ldesc line listed",
       {{"Ldesc", "Long one"}, {"Ldesc", "long two"}},
       "Long one",
       {""},
       {"Long one", "long two"}},
      {"Desc after Ldesc: the Desc line listed",
       {{"Ldesc", "Long one"}, {"Desc", "Short"}},
       "Short",
       {"Short"},
       {"Long one"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TickNode node;
    node.Configure();
    node.Arrive("TEST.ZIP", kData);
    TicLines tic = node.UplinkTic("TEST.ZIP", kData).Drop("Desc");
    for (const auto& [keyword, value] : c.lines) tic.Add(keyword, value);
    node.ArriveTic("NEWFILE.TIC", tic);
    ASSERT_EQ(node.Run({"TICK"}).exitCode, 0);
    EXPECT_EQ(node.dir().Read("areas/test/FILES.BBS"), "TEST.ZIP     " + c.listed + "\r\n");
    const std::vector<TicFields> sent = node.HoldTics();
    ASSERT_EQ(sent.size(), 3u);
    for (TicFields t : sent) {
      EXPECT_EQ(t["desc"], c.desc);
      EXPECT_EQ(t["ldesc"], c.ldesc);
    }
  }
}

TEST(ControlKeywords, AreadescDescribesTheNewArea) {
  struct Case {
    const char* given;
    const char* written;  // the description in the rewritten configuration
  };
  const Case cases[] = {
      {"Weekly nodelist segments", "Weekly_nodelist_segments"},
      // No separator of the configuration survives, nor another control byte.
      {"Tab\tand\x1a" "end", "Tab_and?end"},
      {"", "No_description_available"},
      {"   ", "No_description_available"},
      {"0123456789012345678901234567890123456789012345678901234567890123456789_over_79_chars",
       "0123456789012345678901234567890123456789012345678901234567890123456789_over_79_"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.given);
    TickNode node;
    node.dir().MakeDir("new");
    node.Configure("NewAreas @new/\r\n");
    node.Arrive("TEST.ZIP", kData);
    node.ArriveTic("NEWFILE.TIC", node.UplinkTic("TEST.ZIP", kData)
                                      .Set("Area", "BRANDNEWECHO")
                                      .Add("Areadesc", c.given));
    ASSERT_EQ(node.Run({"TICK"}).exitCode, 0);
    const std::string config = node.dir().Read("quarvelt.cfg");
    EXPECT_NE(config.find("BRANDNEWECHO " + node.Path("new/BRANDNEW/") + " " + c.written + " -$"),
              std::string::npos)
        << config;
    // The configuration it wrote reads back: a second run finds the area.
    const std::string more = TestBytes(100, 2);
    node.Arrive("MORE.ZIP", more);
    node.ArriveTic("MORE.TIC", node.UplinkTic("MORE.ZIP", more).Set("Area", "BRANDNEWECHO"));
    ASSERT_EQ(node.Run({"TICK"}).exitCode, 0);
    EXPECT_EQ(node.dir().Read("new/BRANDNEW/MORE.ZIP"), more);
  }
}

}  // namespace
}  // namespace qv::test
