// Runs from cron or from the mailer after every session, on the real program:
// nothing that goes wrong is hidden, nothing is reported as done that is not,
// and what cannot be finished now waits for the next run.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>

#include "e2e/tick_node.h"
#include "support/held_file.h"

namespace qv {
namespace {

using test::HeldFile;
using test::ProcessResult;
using test::TickNode;

const std::string kData = test::TestBytes(3000, 7);

// Sets the modification time of a file of the node to seconds before now.
void Age(const TickNode& node, const std::string& name, int64_t seconds) {
  namespace fs = std::filesystem;
  fs::last_write_time(node.Path(name), fs::file_time_type::clock::now() -
                                           std::chrono::seconds(seconds));
}

bool LogHas(const TickNode& node, const std::string& text) {
  for (const std::string& line : test::LogMessages(node))
    if (line.find(text) != std::string::npos) return true;
  return false;
}

// The file reached the area and every downlink that sends or receives.
void ExpectStoredAndForwarded(const TickNode& node, const std::string& name,
                              const std::string& data) {
  EXPECT_EQ(node.dir().Read("areas/test/" + name), data);
  EXPECT_EQ(node.HoldTics().size(), 3u);
  EXPECT_TRUE(node.Inbound().empty());
  EXPECT_TRUE(node.Kept().empty());
}

TEST(LateData, ControlFileBeforeItsDataFileWaitsAndIsTakenInWhenTheDataComes) {
  TickNode node;
  node.Configure();
  node.ArriveTic("EARLY.TIC", node.UplinkTic("LATE.ZIP", kData));
  ASSERT_EQ(node.Run({"TICK"}).exitCode, 0);
  EXPECT_EQ(node.Inbound(), std::vector<std::string>{"EARLY.TIC"});
  EXPECT_TRUE(LogHas(node, "EARLY.TIC waiting for 'LATE.ZIP'")) << node.Log();

  node.Arrive("LATE.ZIP", kData);
  ASSERT_EQ(node.Run({"TICK"}).exitCode, 0);
  ExpectStoredAndForwarded(node, "LATE.ZIP", kData);
}

TEST(LateData, ControlFileWhoseDataNeverComesIsKeptAfterTheConfiguredAge) {
  TickNode node;
  node.Configure("MaxDataWait 2\r\n");
  node.ArriveTic("LOST.TIC", node.UplinkTic("LOST.ZIP", kData));
  Age(node, "in/LOST.TIC", 2 * 86400 - 600);
  ASSERT_EQ(node.Run({"TICK"}).exitCode, 0);
  EXPECT_EQ(node.Inbound(), std::vector<std::string>{"LOST.TIC"});

  Age(node, "in/LOST.TIC", 2 * 86400 + 600);
  ASSERT_EQ(node.Run({"TICK"}).exitCode, 0);
  EXPECT_EQ(node.Inbound(), std::vector<std::string>{"LOST.BAD"});
  EXPECT_TRUE(LogHas(node, "LOST.TIC names no file of the inbound: 'LOST.ZIP'"));
  EXPECT_TRUE(LogHas(node, "  waited longer than 2 days (MaxDataWait) for it"));
}

TEST(MissingDirectories, NothingIsTakenInWithoutTheHoldDirectoryAndTheNextRunCompletes) {
  TickNode node;
  node.Configure();
  ASSERT_EQ(::rmdir(node.Path("hold").c_str()), 0);
  node.Arrive("TEST.ZIP", kData);
  node.ArriveTic("TEST.TIC", node.UplinkTic("TEST.ZIP", kData));
  ASSERT_EQ(node.Run({"ZORP", "TICK"}).exitCode, 0);
  EXPECT_EQ(node.Inbound(), (std::vector<std::string>{"TEST.TIC", "TEST.ZIP"}));
  EXPECT_TRUE(node.dir().List("areas/test").empty());
  EXPECT_TRUE(LogHas(node, "HoldDir " + node.Path("hold/") + " is missing"));
  EXPECT_TRUE(LogHas(node, "No file taken in"));

  node.dir().MakeDir("hold");
  ASSERT_EQ(node.Run({"TICK"}).exitCode, 0);
  ExpectStoredAndForwarded(node, "TEST.ZIP", kData);
}

// One scenario for each of the other promises of an unattended run.
struct Scenario {
  const char* name;
  std::function<void(TickNode&)> arrange;
  // The command line after the program; "@cfg" stands for the configuration,
  // "@/" for the node's directory.
  std::vector<std::string> args;
  std::function<void(const TickNode&, const ProcessResult&)> check;
};

std::vector<std::string> Args(const TickNode& node, std::vector<std::string> args) {
  for (std::string& arg : args) {
    const size_t at = arg.find("@cfg");
    if (at != std::string::npos) arg.replace(at, 4, node.Path("quarvelt.cfg"));
    const size_t root = arg.find("@/");
    if (root != std::string::npos) arg.replace(root, 2, node.dir().path());
  }
  args.insert(args.begin(), test::BinaryPath("quarvelt"));
  return args;
}

const std::vector<Scenario>& Scenarios() {
  static const std::vector<Scenario> scenarios = {
      {"control file with carriage returns alone",
       [](TickNode& n) {
         n.Configure();
         n.Arrive("CR.ZIP", kData);
         std::string text = n.UplinkTic("CR.ZIP", kData).Text();
         for (size_t at; (at = text.find("\r\n")) != std::string::npos;) text.erase(at + 1, 1);
         n.dir().Write("in/CR.TIC", text);
       },
       {"-C@cfg", "TICK"},
       [](const TickNode& n, const ProcessResult&) { ExpectStoredAndForwarded(n, "CR.ZIP", kData); }},

      {"area directory missing",
       [](TickNode& n) {
         n.Configure();
         ASSERT_EQ(::rmdir(n.Path("areas/test").c_str()), 0);
         n.Arrive("A.ZIP", kData);
         n.ArriveTic("A.TIC", n.UplinkTic("A.ZIP", kData));
       },
       {"-C@cfg", "TICK"},
       [](const TickNode& n, const ProcessResult&) {
         EXPECT_EQ(n.Inbound(), (std::vector<std::string>{"A.TIC", "A.ZIP"}));
         EXPECT_TRUE(LogHas(n, "Area directory " + n.Path("areas/test/") + " is missing"));
         EXPECT_TRUE(LogHas(n, "A.TIC for area 'TESTAREA' left in the inbound"));
         EXPECT_TRUE(n.HoldTics().empty());
       }},

      {"list that cannot be written",
       [](TickNode& n) {
         n.Configure();
         n.dir().MakeDir("areas/test/FILES.BBS");
         n.Arrive("L.ZIP", kData);
         n.ArriveTic("L.TIC", n.UplinkTic("L.ZIP", kData));
       },
       {"-C@cfg", "TICK"},
       [](const TickNode& n, const ProcessResult&) {
         EXPECT_EQ(n.dir().Read("areas/test/L.ZIP"), kData);
         const std::string missing =
             "  File 'L.ZIP' in area 'TESTAREA' stored without its FILES.BBS entry";
         EXPECT_TRUE(LogHas(n, missing));
         const auto mail = test::SplitCrLf(n.StatusMail());
         EXPECT_TRUE(test::HasLine(mail, missing)) << n.StatusMail();
         EXPECT_TRUE(test::HasLine(mail, "    Stored, but not all recorded: 1"));
         EXPECT_FALSE(test::HasLine(mail, "    Errorfree files             : 1"));
       }},

      {"control file without a CRC",
       [](TickNode& n) {
         n.Configure();
         n.Arrive("N.ZIP", kData);
         n.ArriveTic("N.TIC", n.UplinkTic("N.ZIP", kData).Drop("CRC"));
       },
       {"-C@cfg", "TICK"},
       [](const TickNode& n, const ProcessResult&) {
         const auto tics = n.HoldTics();
         ASSERT_EQ(tics.size(), 3u);
         for (const auto& tic : tics)
           EXPECT_EQ(tic.at("crc"), std::vector<std::string>{test::Hex8(test::TestCrc(kData))});
         EXPECT_EQ(n.dir().Read("dupes/TEST.DUP"), test::DupeEntryOf(kData));
       }},

      {"a file and the newer one replacing it, in one session",
       [](TickNode& n) {
         n.Configure();
         const std::string v2 = test::TestBytes(2000, 9);
         // Directory and name order would take the newer one first.
         n.Arrive("OLD.ZIP", kData);
         n.ArriveTic("ZZ.TIC", n.UplinkTic("OLD.ZIP", kData));
         n.Arrive("NEW.ZIP", v2);
         n.ArriveTic("AA.TIC", n.UplinkTic("NEW.ZIP", v2).Add("Replaces", "OLD.ZIP"));
         Age(n, "in/ZZ.TIC", 120);
         Age(n, "in/AA.TIC", 60);
       },
       {"-C@cfg", "TICK"},
       [](const TickNode& n, const ProcessResult&) {
         // Both arrive in one batch, which writes the list once: the area had
         // no list before the run, so there is no backup of one.
         EXPECT_EQ(n.dir().List("areas/test"), (std::vector<std::string>{"FILES.BBS", "NEW.ZIP"}));
         EXPECT_EQ(n.dir().Read("areas/test/FILES.BBS"), "NEW.ZIP      A file for testing\r\n");
         EXPECT_TRUE(LogHas(n, "  Replaces: removed old file " + n.Path("areas/test/OLD.ZIP")));
       }},

      {"number that does not parse",
       [](TickNode& n) {
         n.Configure("DupeSize lots\r\n");
         n.Arrive("D.ZIP", kData);
         n.ArriveTic("D.TIC", n.UplinkTic("D.ZIP", kData));
       },
       {"-C@cfg", "TICK"},
       [](const TickNode& n, const ProcessResult& r) {
         EXPECT_EQ(r.exitCode, 78);
         EXPECT_EQ(r.err, "Syntax error in line 10 of configuration file " +
                              n.Path("quarvelt.cfg") + "\n  DupeSize lots\n");
         EXPECT_EQ(n.Inbound(), (std::vector<std::string>{"D.TIC", "D.ZIP"}));
       }},

      {"configuration named after -C and a blank",
       [](TickNode& n) {
         n.Configure();
         n.Arrive("B.ZIP", kData);
         n.ArriveTic("B.TIC", n.UplinkTic("B.ZIP", kData));
       },
       {"-C", "@cfg", "TICK"},
       [](const TickNode& n, const ProcessResult&) { ExpectStoredAndForwarded(n, "B.ZIP", kData); }},

      {"help and version need no configuration",
       [](TickNode&) {},
       {"--help"},
       [](const TickNode&, const ProcessResult& r) {
         EXPECT_EQ(r.exitCode, 0);
         EXPECT_EQ(r.out.rfind("Usage: quarvelt ", 0), 0u);
         EXPECT_NE(r.out.find("\nAvailable commands:\n"), std::string::npos);
         for (const char* option : {"-h", "--version"}) {
           const ProcessResult again = test::RunProgram({test::BinaryPath("quarvelt"), option});
           EXPECT_EQ(again.exitCode, 0);
           EXPECT_EQ(again.out, std::string(option) == "-h" ? r.out : "Quarvelt 1.14\n");
         }
       }},

      {"command file that does not exist",
       [](TickNode& n) { n.Configure(); },
       {"-C@cfg", "@nothere.txt"},
       [](const TickNode& n, const ProcessResult&) {
         EXPECT_TRUE(LogHas(n, "Can't open cmd-file nothere.txt (missing)")) << n.Log();
       }},

      {"run started through a symbolic link locks the real configuration",
       [](TickNode& n) {
         n.Configure();
         n.dir().MakeDir("links");
         ASSERT_EQ(::symlink(n.Path("quarvelt.cfg").c_str(), n.Path("links/other.cfg").c_str()), 0);
       },
       {"-C@/links/other.cfg", "SORT"},
       [](const TickNode& n, const ProcessResult& r) {
         EXPECT_EQ(r.exitCode, 0) << r.err;
         EXPECT_TRUE(n.dir().Exists("quarvelt.cfg.lock"));
         EXPECT_FALSE(n.dir().Exists("links/other.cfg.lock"));
       }},
  };
  return scenarios;
}

TEST(UnattendedRuns, EachPromiseHoldsOnTheRealProgram) {
  for (const Scenario& s : Scenarios()) {
    SCOPED_TRACE(s.name);
    TickNode node;
    s.arrange(node);
    const ProcessResult r = test::RunProgram(Args(node, s.args), node.dir().path(), {"TZ=UTC"});
    s.check(node, r);
  }
}

// A data file another program still writes: its control file is left, and
// the log says which file it waits for.
TEST(UnattendedRuns, HeldDataFileIsNamedAndTakenInLater) {
  TickNode node;
  node.Configure();
  node.Arrive("HELD.ZIP", kData);
  node.ArriveTic("HELD.TIC", node.UplinkTic("HELD.ZIP", kData));
  {
    HeldFile held(node.Path("in/HELD.ZIP"));
    ASSERT_TRUE(held.held());
    ASSERT_EQ(node.Run({"TICK"}).exitCode, 0);
  }
  EXPECT_EQ(node.Inbound(), (std::vector<std::string>{"HELD.TIC", "HELD.ZIP"}));
  EXPECT_TRUE(LogHas(node, "Control file HELD.TIC left for a later run: HELD.ZIP is held by "
                           "another program"))
      << node.Log();
  ASSERT_EQ(node.Run({"TICK"}).exitCode, 0);
  ExpectStoredAndForwarded(node, "HELD.ZIP", kData);
}

// Nobody reads the console any more (a pipe into head that ended): the run
// still takes in everything.
TEST(UnattendedRuns, ClosedConsoleNeverEndsARun) {
  // A console closed outright, and a pipe whose reader has gone.
  const std::string script = "exec 1>&-; \"$0\" -C \"$1\" TICK; echo $? > \"$2\"";
  const std::string closedPipe =
      "(\"$0\" -C \"$1\" TICK; echo $? > \"$2\") | true";
  for (const std::string& shell : {script, closedPipe}) {
    SCOPED_TRACE(shell);
    TickNode node;
    node.Configure();
    for (const char* name : {"P1", "P2", "P3"}) {
      node.Arrive(std::string(name) + ".ZIP", kData + name);
      node.ArriveTic(std::string(name) + ".TIC",
                      node.UplinkTic(std::string(name) + ".ZIP", kData + name));
    }
    test::RunProgram({"/bin/sh", "-c", shell, test::BinaryPath("quarvelt"),
                      node.Path("quarvelt.cfg"), node.Path("rc")},
                     node.dir().path(), {"TZ=UTC"});
    EXPECT_EQ(node.dir().Read("rc"), "0\n");
    EXPECT_TRUE(node.Inbound().empty());
    EXPECT_EQ(node.HoldTics().size(), 9u);
  }
}

}  // namespace
}  // namespace qv
