// A TICK run killed at any moment loses no file: every arriving file is, at
// every instant, whole in the inbound (with its control file) or whole in
// its area, and the next run finishes the work.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include "e2e/tick_node.h"

namespace qv::test {
namespace {

constexpr int kFiles = 60;

std::string Name(int n) { return "F" + std::to_string(n) + ".ZIP"; }
std::string TicName(int n) { return "T" + std::to_string(n) + ".TIC"; }

// Files F0.ZIP ... from the uplink, each with its control file, in the
// inbound; their contents in order.
std::vector<std::string> ArriveFromUplink(TickNode& node) {
  std::vector<std::string> data;
  for (int n = 0; n < kFiles; ++n) {
    data.push_back(TestBytes(40000 + n, 100 + n));
    node.Arrive(Name(n), data[n]);
    node.ArriveTic(TicName(n), node.UplinkTic(Name(n), data[n]));
  }
  return data;
}

// Runs the program on node with word, killed after the given seconds.
void RunKilled(TickNode& node, const char* killAfter, const std::string& word) {
  const ProcessResult killed =
      RunProgram({"timeout", "-s", "KILL", killAfter, BinaryPath("quarvelt"),
                  "-C" + node.Path("quarvelt.cfg"), word},
                 node.dir().path(), {"TZ=UTC"}, 30);
  ASSERT_NE(killed.exitCode, -1);
}

TEST(TickKilled, KilledRunLosesNoFile) {
  // Kill times in seconds; the first ones hit the run early, the last one
  // usually lets it end.
  for (const char* killAfter : {"0.02", "0.05", "0.1", "0.2", "0.4"}) {
    SCOPED_TRACE(std::string("killed after ") + killAfter + " s");
    TickNode node;
    node.Configure();
    const std::vector<std::string> data = ArriveFromUplink(node);
    ASSERT_NO_FATAL_FAILURE(RunKilled(node, killAfter, "TICK"));

    for (int n = 0; n < kFiles; ++n) {
      const bool inInbound = node.dir().Exists("in/" + Name(n));
      const bool stored = node.dir().Exists("areas/test/" + Name(n)) &&
                          node.dir().Read("areas/test/" + Name(n)) == data[n];
      EXPECT_TRUE(inInbound || stored) << Name(n) << " is lost";
      if (inInbound) {
        EXPECT_EQ(node.dir().Read("in/" + Name(n)), data[n]);
        // The control file leaves only after its data file.
        EXPECT_TRUE(node.dir().Exists("in/" + TicName(n))) << TicName(n);
      }
    }

    // A run killed while it appended to a flow file leaves that node's busy
    // flag behind; the sysop (or the mailer's stale-flag rule) clears it.
    for (const std::string& name : node.dir().List("out/outbound"))
      if (name.ends_with(".bsy")) std::filesystem::remove(node.Path("out/outbound/" + name));
    ASSERT_EQ(node.Run({"TICK"}).exitCode, 0);
    for (int n = 0; n < kFiles; ++n) {
      ASSERT_TRUE(node.dir().Exists("areas/test/" + Name(n))) << Name(n);
      EXPECT_EQ(node.dir().Read("areas/test/" + Name(n)), data[n]);
    }
    // What the killed run had stored and recorded but not yet removed from
    // the inbound comes again as a duplicate, kept for the sysop.
    for (const std::string& name : node.Inbound())
      EXPECT_TRUE(name.ends_with(".BAD") || name.ends_with(".ZIP")) << name;
  }
}

// RETRY killed at any moment loses no kept pair: each is, at every instant,
// whole where it was kept (data and control file) or whole in its area, and
// the next RETRY takes the rest in, each file once.
TEST(TickKilled, KilledRetryLosesNoKeptPair) {
  // The first kills hit the run among its stores, the later ones between
  // its stores and the end of its batch, or not at all.
  for (const char* killAfter : {"0.005", "0.01", "0.015", "0.02", "0.05", "0.1", "0.4"}) {
    SCOPED_TRACE(std::string("killed after ") + killAfter + " s");
    TickNode node;
    node.Configure();
    std::vector<std::string> data;
    for (int n = 0; n < kFiles; ++n) {
      data.push_back(TestBytes(40000 + n, 300 + n));
      const std::string dir = "in/bad/T" + std::to_string(n) + "/";
      node.dir().Write(dir + Name(n), data[n]);
      node.dir().WriteSecret(dir + "T" + std::to_string(n) + ".BAD",
                             node.UplinkTic(Name(n), data[n]).Text());
    }
    ASSERT_NO_FATAL_FAILURE(RunKilled(node, killAfter, "RETRY"));

    for (int n = 0; n < kFiles; ++n) {
      const std::string dir = "in/bad/T" + std::to_string(n) + "/";
      const bool kept = node.dir().Exists(dir + Name(n));
      const bool stored = node.dir().Exists("areas/test/" + Name(n)) &&
                          node.dir().Read("areas/test/" + Name(n)) == data[n];
      EXPECT_TRUE(kept || stored) << Name(n) << " is lost";
      if (kept) {
        EXPECT_EQ(node.dir().Read(dir + Name(n)), data[n]);
        // The control file leaves only after its data file.
        EXPECT_TRUE(node.dir().Exists(dir + "T" + std::to_string(n) + ".BAD"));
      }
    }

    for (const std::string& name : node.dir().List("out/outbound"))
      if (name.ends_with(".bsy")) std::filesystem::remove(node.Path("out/outbound/" + name));
    ASSERT_EQ(node.Run({"RETRY"}).exitCode, 0);
    for (int n = 0; n < kFiles; ++n) {
      ASSERT_TRUE(node.dir().Exists("areas/test/" + Name(n))) << Name(n);
      EXPECT_EQ(node.dir().Read("areas/test/" + Name(n)), data[n]);
      EXPECT_EQ(CountLines(node.FlowLines(2), node.Path("areas/test/" + Name(n))), 1u) << n;
    }
    // A pair the killed run had stored but not yet let go of comes again as a
    // duplicate and stays kept; every other one is gone with its directory.
    for (const std::string& name : node.Kept()) {
      const std::string stem = name.substr(0, name.find('/'));
      EXPECT_TRUE(HasLine(LogMessages(node), "  still kept in " + node.Path("in/bad/" + stem + "/")))
          << name;
    }
    for (const std::string& name : node.dir().List("in/bad"))
      EXPECT_FALSE(node.dir().List("in/bad/" + name).empty()) << name;
    for (const std::string& name : node.dir().List("hold")) EXPECT_FALSE(name.ends_with(".QVS"));
  }
}

// A command file of HATCHes from paths killed at any moment: the sysop's
// files stay whole, the area holds only whole files and lists only files it
// holds; the next run of any kind completes every hatch that began, and
// hatching again what is not listed then sends each file to each link once.
TEST(TickKilled, KilledHatchesFromPathsLoseNothingAndSendNothingTwice) {
  for (const char* killAfter : {"0.005", "0.01", "0.015", "0.02", "0.05", "0.4"}) {
    SCOPED_TRACE(std::string("killed after ") + killAfter + " s");
    TickNode node;
    node.Configure();
    std::vector<std::string> data;
    std::string commands;
    for (int n = 0; n < kFiles; ++n) {
      data.push_back(TestBytes(40000 + n, 500 + n));
      node.dir().Write("release/" + Name(n), data[n]);
      commands += "HATCH TESTAREA /D:\"File " + std::to_string(n) + "\" " +
                  node.Path("release/" + Name(n)) + "\r\n";
    }
    node.dir().Write("hatch.cmd", commands);
    ASSERT_NO_FATAL_FAILURE(RunKilled(node, killAfter, "@" + node.Path("hatch.cmd")));
    const auto listed = [&](int n) {
      return node.dir().Exists("areas/test/FILES.BBS") &&
             node.dir().Read("areas/test/FILES.BBS").find(Name(n) + " ") != std::string::npos;
    };
    for (int n = 0; n < kFiles; ++n) {
      EXPECT_EQ(node.dir().Read("release/" + Name(n)), data[n]);
      if (node.dir().Exists("areas/test/" + Name(n)))
        EXPECT_EQ(node.dir().Read("areas/test/" + Name(n)), data[n]);
      else
        EXPECT_FALSE(listed(n)) << Name(n) << " is listed, not stored";
    }

    for (const std::string& name : node.dir().List("out/outbound"))
      if (name.ends_with(".bsy")) std::filesystem::remove(node.Path("out/outbound/" + name));
    ASSERT_EQ(node.Run({"TICK"}).exitCode, 0);
    std::string again;
    for (int n = 0; n < kFiles; ++n)
      if (!listed(n)) again += "HATCH TESTAREA " + node.Path("release/" + Name(n)) + "\r\n";
    node.dir().Write("again.cmd", again);
    ASSERT_EQ(node.Run({"@" + node.Path("again.cmd")}).exitCode, 0);
    for (int n = 0; n < kFiles; ++n) {
      EXPECT_EQ(node.dir().Read("areas/test/" + Name(n)), data[n]);
      EXPECT_TRUE(listed(n)) << Name(n);
      for (const int link : {1, 2, 3, 5})
        EXPECT_EQ(CountLines(node.FlowLines(link), node.Path("areas/test/" + Name(n))), 1u)
            << Name(n) << " to 2:240/" << link;
    }
    for (const std::string& name : node.dir().List("hold")) EXPECT_FALSE(name.ends_with(".QVS"));
  }
}

// The same with the downlinks' files going into fileboxes: once the next run
// is done, each box holds each file once, with one control file for it
// where the link takes control files, and nothing half written.
TEST(TickKilled, KilledRunPutsEachFileIntoTheBoxesOnce) {
  int cutShort = 0;  // runs the kill stopped with files still in the inbound
  for (const char* killAfter : {"0.02", "0.05", "0.1", "0.2", "0.4"}) {
    SCOPED_TRACE(std::string("killed after ") + killAfter + " s");
    TickNode node;
    node.dir().MakeDir("boxes");
    node.Configure("FileBoxes @boxes/\r\n",
                   "Area TESTAREA @areas/test/ Test_files -C -$TEST.DUP 2:240/1 2:240/2 "
                   "N2:240/3\r\n");
    std::string text = node.dir().Read("quarvelt.cfg");
    for (const std::string user : {"DOWN2 2:240/2", "DOWN3 2:240/3"})
      text.insert(text.find(user) + user.size(), " -B");
    node.dir().Write("quarvelt.cfg", text);
    const std::vector<std::string> data = ArriveFromUplink(node);
    ASSERT_NO_FATAL_FAILURE(RunKilled(node, killAfter, "TICK"));
    cutShort += !node.Inbound().empty();
    ASSERT_EQ(node.Run({"TICK"}).exitCode, 0);

    for (const auto& [box, withTic] : {std::pair{"boxes/2.240.2.0", true},
                                       std::pair{"boxes/2.240.3.0", false}}) {
      std::map<std::string, int> tics;
      size_t files = 0;
      for (const std::string& name : node.dir().List(box)) {
        const std::string contents = node.dir().Read(std::string(box) + "/" + name);
        if (name.ends_with(".TIC")) {
          EXPECT_TRUE(contents.ends_with("\r\n") &&
                      SplitCrLf(contents).back().starts_with("Pw "))
              << name << " not whole";
          ++tics[ParseTic(contents)["file"].front()];
          continue;
        }
        ++files;
        EXPECT_EQ(contents, node.dir().Read("areas/test/" + name)) << name;
      }
      EXPECT_EQ(files, static_cast<size_t>(kFiles)) << box;
      for (int n = 0; n < kFiles; ++n)
        EXPECT_EQ(tics[Name(n)], withTic ? 1 : 0) << box << " " << Name(n);
    }
    for (const std::string& name : node.dir().List("hold"))
      EXPECT_FALSE(name.ends_with(".QVS") || name.ends_with(".TIC")) << name;
  }
  EXPECT_GT(cutShort, 0) << "no run was killed on the way";
}

// A power loss before a batch's flush can keep a sending record on the disk
// and lose the stored name it wrote just before. The arrival is then still
// in the inbound and is taken in anew, instead of being cleared away as
// taken in.
TEST(TickKilled, RecordWhoseStoredNameWasLostTakesTheArrivalInAnew) {
  TickNode node;
  node.Configure();
  const std::string data = TestBytes(5000, 7);
  node.Arrive("LOST.ZIP", data);
  const TicLines tic = node.UplinkTic("LOST.ZIP", data);
  node.ArriveTic("LOST.TIC", tic);
  node.dir().WriteSecret("hold/TK000001.QVS",
                   "Stored " + node.Path("areas/test/LOST.ZIP") + "\r\nStoredLength 5000\r\n" +
                       "ArrivedAs " + node.Path("in/LOST.TIC") + "\r\nArrivedData " +
                       node.Path("in/LOST.ZIP") +
                       "\r\nArrivedFrom 2:240/1\r\nDupeEntry\r\nListEntry\r\n"
                       "SendTo 2:240/2\r\nSendTo 2:240/3\r\nSendTo 2:240/5\r\n" +
                       tic.Text());

  ASSERT_EQ(node.Run({"TICK"}).exitCode, 0);
  EXPECT_TRUE(HasLine(LogMessages(node), "Stored file " + node.Path("areas/test/LOST.ZIP") +
                                             " is gone; taken in anew from the inbound"))
      << node.Log();
  EXPECT_EQ(node.dir().Read("areas/test/LOST.ZIP"), data);
  EXPECT_TRUE(node.dir().Read("areas/test/FILES.BBS").starts_with("LOST.ZIP"));
  for (const int link : {2, 3, 5})
    EXPECT_EQ(CountLines(node.FlowLines(link), node.Path("areas/test/LOST.ZIP")), 1u) << link;
  EXPECT_TRUE(node.Inbound().empty());
  for (const std::string& name : node.dir().List("hold"))
    EXPECT_FALSE(name.ends_with(".QVS")) << name;
}

}  // namespace
}  // namespace qv::test
