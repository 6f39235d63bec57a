// Moving a Husky node in, with the real program: its fidoconfig setup is
// imported, the node laid out as the setup says passes --check, and a TICK
// on it stores and forwards files to the links with their own passwords,
// flavours and rights.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "e2e/tick_node.h"
#include "support/temp_dir.h"

namespace qv::test {
namespace {

namespace fs = std::filesystem;

const std::string kFixture = std::string(QV_SOURCE_DIR) + "/tests/import/fixtures/husky_node/";

// The node of the fixture setup in a temp directory: its fidoconfig files
// under etc/fido/, and the directories the setup names.
class HuskyNode : public ::testing::Test {
 protected:
  HuskyNode() : root(dir.path().substr(0, dir.path().size() - 1)) {
    for (const char* name : {"config", "fileareas"})
      dir.Write(std::string("etc/fido/") + name, ReadFile(kFixture + name));
    for (const char* sub : {"secure", "inbound", "outbound", "ticout", "passthru", "dupes", "log",
                            "netmail", "boxes", "files/nodelist", "files/utils"})
      dir.MakeDir(sub);
  }

  ProcessResult Quarvelt(const std::vector<std::string>& words) const {
    std::vector<std::string> argv{BinaryPath("quarvelt")};
    argv.insert(argv.end(), words.begin(), words.end());
    return RunProgram(argv, dir.path(), {"TZ=UTC", "NODE=" + root}, 60);
  }

  ProcessResult Import(const std::vector<std::string>& more = {}) const {
    std::vector<std::string> words{"import-fidoconfig", dir / "etc/fido/config"};
    words.insert(words.end(), more.begin(), more.end());
    return Quarvelt(words);
  }

  // A file from a link in the secure inbound, with its control file.
  void Arrive(const std::string& from, const std::string& password, const std::string& area,
              const std::string& file, const std::string& data) const {
    dir.Write("secure/" + file, data);
    TicLines tic;
    tic.Add("Area", area)
        .Add("Origin", from)
        .Add("From", from)
        .Add("File", file)
        .Add("Desc", "A file of " + area)
        .Add("CRC", Hex8(TestCrc(data)))
        .Add("Seenby", from)
        .Add("Pw", password);
    dir.Write("secure/" + file.substr(0, file.find('.')) + ".TIC", tic.Text());
  }

  // The control file sent with the file a flow file names, read back.
  TicFields TicOf(const std::vector<std::string>& flow, const std::string& file) const {
    for (size_t i = 0; i + 1 < flow.size(); ++i)
      if (flow[i] == dir / file && flow[i + 1].starts_with("^"))
        return ParseTic(ReadFile(flow[i + 1].substr(1)));
    ADD_FAILURE() << file << " is not sent with a control file";
    return {};
  }

  // The files a flow file sends and keeps, sorted.
  std::vector<std::string> Sent(const std::vector<std::string>& flow) const {
    std::vector<std::string> files;
    for (const std::string& line : flow)
      if (!line.starts_with("^")) files.push_back(line.substr(dir.path().size()));
    std::sort(files.begin(), files.end());
    return files;
  }

  std::vector<std::string> Flow(const std::string& name) const {
    return dir.Exists("outbound/" + name) ? SplitCrLf(dir.Read("outbound/" + name))
                                          : std::vector<std::string>{};
  }

  TempDir dir;
  const std::string root;
};

TEST_F(HuskyNode, ImportedNodePassesCheckAndTicksFilesToItsLinks) {
  const ProcessResult imported = Import({"-o", dir / "QUARVELT.CFG"});
  ASSERT_EQ(imported.exitCode, 0) << imported.err;
  EXPECT_EQ(imported.out, "");
  struct stat st {};
  ASSERT_EQ(::stat((dir / "QUARVELT.CFG").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  const std::string config = dir.Read("QUARVELT.CFG");
  // Line by line, each with its file and line; no password among them.
  EXPECT_NE(imported.err.find("etc/fido/config:25: EchoArea: no counterpart in Quarvelt"),
            std::string::npos)
      << imported.err;
  EXPECT_NE(imported.err.find("etc/fido/fileareas:6: FileArea UTILS -manual"), std::string::npos);
  EXPECT_NE(imported.err.find("Imported 4 links as users and 3 file areas"), std::string::npos);
  const size_t three = config.find("User Downlink_Three ");
  ASSERT_NE(three, std::string::npos) << config;
  const std::string madeUp = config.substr(three + 20, config.find(' ', three + 20) - three - 20);
  for (const std::string& password : {std::string("UPPW"), std::string("TIC2"), std::string("PT5"),
                                      madeUp})
    EXPECT_EQ(imported.err.find(password), std::string::npos) << password;

  const ProcessResult check = Quarvelt({"-C" + (dir / "QUARVELT.CFG"), "--check"});
  EXPECT_EQ(check.exitCode, 0) << check.out << check.err;
  EXPECT_TRUE(check.out.ends_with("\nconfiguration OK\n")) << check.out;

  const std::string nodediff = TestBytes(3000, 1), hubfile = TestBytes(2000, 2);
  Arrive("2:5020/1", "UPPW", "NODELIST", "NODEDIFF.A30", nodediff);
  Arrive("2:5020/1", "UPPW", "HUBPASS", "HUBFILE.ZIP", hubfile);
  // Read-only in NODELIST: what it sends there is refused.
  Arrive("2:5020/2", "TIC2", "NODELIST", "FROMTWO.ZIP", TestBytes(100, 3));
  const ProcessResult tick = Quarvelt({"-C" + (dir / "QUARVELT.CFG"), "TICK"});
  ASSERT_EQ(tick.exitCode, 0) << tick.out << tick.err;

  EXPECT_EQ(dir.Read("files/nodelist/NODEDIFF.A30"), nodediff);
  EXPECT_NE(dir.Read("files/nodelist/FILES.BBS").find("NODEDIFF.A30"), std::string::npos);
  EXPECT_TRUE(dir.Exists("dupes/NODELIST.dup"));
  EXPECT_EQ(dir.Read("passthru/HUBFILE.ZIP"), hubfile);
  EXPECT_FALSE(dir.Exists("files/nodelist/FROMTWO.ZIP"));
  EXPECT_NE(dir.Read("log/quarvelt.log").find("User 2:5020/2 may not send in area"),
            std::string::npos);
  EXPECT_EQ(dir.List("secure"), (std::vector<std::string>{"bad"}));

  // Downlink Two, crash: both files, each control file with its own password.
  const std::vector<std::string> two = Flow("139c0002.clo");
  EXPECT_EQ(Sent(two), (std::vector<std::string>{"files/nodelist/NODEDIFF.A30",
                                                 "passthru/HUBFILE.ZIP"}))
      << ::testing::PrintToString(dir.List("outbound"));
  EXPECT_EQ(TicOf(two, "files/nodelist/NODEDIFF.A30")["pw"], std::vector<std::string>{"TIC2"});
  EXPECT_EQ(TicOf(two, "passthru/HUBFILE.ZIP")["pw"], std::vector<std::string>{"TIC2"});
  // The point, direct: only the nodelist (its groups hold no HUB), sent from
  // the node's main address.
  const std::vector<std::string> point = Flow("139c03e8.pnt/00000005.dlo");
  EXPECT_EQ(Sent(point), std::vector<std::string>{"files/nodelist/NODEDIFF.A30"});
  const TicFields pointTic = TicOf(point, "files/nodelist/NODEDIFF.A30");
  EXPECT_EQ(pointTic.at("pw"), std::vector<std::string>{"PT5"});
  EXPECT_EQ(pointTic.at("from"), std::vector<std::string>{"2:5020/1000"});
  // Downlink Three, normal: the hub's file, with the password the import made.
  const std::vector<std::string> downThree = Flow("139c0003.flo");
  EXPECT_EQ(Sent(downThree), std::vector<std::string>{"passthru/HUBFILE.ZIP"});
  EXPECT_EQ(TicOf(downThree, "passthru/HUBFILE.ZIP")["pw"], std::vector<std::string>{madeUp});
  // The uplink sent them both: it gets nothing back.
  EXPECT_TRUE(Flow("139c0001.hlo").empty());
}

// Downlink Two's own box takes its control files and their files for good
// once the setup says so: the import gives it that box, and TICK fills it.
TEST_F(HuskyNode, ALinkWithAFileBoxGetsItsFilesThere) {
  std::string setup = dir.Read("etc/fido/config");
  const std::string box = "fileBox [FIDO]/boxes/2.5020.2.0\n";
  setup.insert(setup.find(box) + box.size(), "TickerPackToBox on\nfileBoxAlways on\n");
  dir.Write("etc/fido/config", setup);
  const ProcessResult imported = Import({"-o", dir / "QUARVELT.CFG"});
  ASSERT_EQ(imported.exitCode, 0) << imported.err;
  EXPECT_NE(dir.Read("QUARVELT.CFG")
                .find("User Downlink_Two TIC2 2:5020/2 -C -B" + dir / "boxes/2.5020.2.0/ "),
            std::string::npos)
      << dir.Read("QUARVELT.CFG");
  EXPECT_EQ(imported.err.find("Link Downlink Two fileBox"), std::string::npos) << imported.err;
  const ProcessResult check = Quarvelt({"-C" + (dir / "QUARVELT.CFG"), "--check"});
  EXPECT_EQ(check.exitCode, 0) << check.out << check.err;

  const std::string nodediff = TestBytes(3000, 1), hubfile = TestBytes(2000, 2);
  Arrive("2:5020/1", "UPPW", "NODELIST", "NODEDIFF.A30", nodediff);
  Arrive("2:5020/1", "UPPW", "HUBPASS", "HUBFILE.ZIP", hubfile);
  ASSERT_EQ(Quarvelt({"-C" + (dir / "QUARVELT.CFG"), "TICK"}).exitCode, 0);
  EXPECT_TRUE(Flow("139c0002.clo").empty());
  std::vector<std::string> inBox = dir.List("boxes/2.5020.2.0");
  std::sort(inBox.begin(), inBox.end());
  ASSERT_EQ(inBox.size(), 4u) << ::testing::PrintToString(inBox);
  EXPECT_EQ(dir.Read("boxes/2.5020.2.0/HUBFILE.ZIP"), hubfile);
  EXPECT_EQ(dir.Read("boxes/2.5020.2.0/NODEDIFF.A30"), nodediff);
  for (const std::string& name : {inBox[2], inBox[3]})
    EXPECT_EQ(ParseTic(dir.Read("boxes/2.5020.2.0/" + name))["pw"],
              std::vector<std::string>{"TIC2"})
        << name;
  // The others keep their flow files.
  EXPECT_EQ(Sent(Flow("139c0003.flo")), std::vector<std::string>{"passthru/HUBFILE.ZIP"});
}

TEST_F(HuskyNode, StandardOutputHoldsTheSameConfiguration) {
  const ProcessResult toFile = Import({"-o", dir / "one.cfg"});
  const ProcessResult toOut = Import();
  ASSERT_EQ(toOut.exitCode, 0) << toOut.err;
  ASSERT_EQ(toFile.exitCode, 0) << toFile.err;
  // Alike but for the password made up for the link without one.
  auto withoutMadeUp = [](std::string text) {
    const size_t at = text.find("User Downlink_Three ") + 20;
    return text.erase(at, text.find(' ', at) - at);
  };
  EXPECT_EQ(withoutMadeUp(toOut.out), withoutMadeUp(dir.Read("one.cfg")));
}

TEST_F(HuskyNode, NothingIsEverWrittenOverAFileOrWhenTheSetupIsBroken) {
  dir.Write("QUARVELT.CFG", "the node's own\n");
  const ProcessResult over = Import({"-o", dir / "QUARVELT.CFG"});
  EXPECT_EQ(over.exitCode, 73);
  EXPECT_NE(over.err.find("is there already; not replaced"), std::string::npos) << over.err;
  EXPECT_EQ(dir.Read("QUARVELT.CFG"), "the node's own\n");

  fs::remove(dir / "etc/fido/fileareas");
  const ProcessResult broken = Import({"-o", dir / "new.cfg"});
  EXPECT_EQ(broken.exitCode, 78);
  EXPECT_NE(broken.err.find("etc/fido/config:64: error: can't open include file"),
            std::string::npos)
      << broken.err;
  EXPECT_NE(broken.err.find(": nothing written"), std::string::npos);
  EXPECT_FALSE(dir.Exists("new.cfg"));
  EXPECT_EQ(dir.List(), (std::vector<std::string>{"QUARVELT.CFG", "boxes", "dupes", "etc",
                                                  "files", "inbound", "log", "netmail", "outbound",
                                                  "passthru", "secure", "ticout"}));
}

TEST(ImportFidoconfigWords, WrongWordsGiveTheUsage) {
  for (const std::vector<std::string>& words :
       {std::vector<std::string>{"import-fidoconfig"},
        std::vector<std::string>{"import-fidoconfig", "a", "b"},
        std::vector<std::string>{"import-fidoconfig", "a", "-o"},
        std::vector<std::string>{"import-fidoconfig", "-x", "a"}}) {
    std::vector<std::string> argv{BinaryPath("quarvelt")};
    argv.insert(argv.end(), words.begin(), words.end());
    const ProcessResult r = RunProgram(argv);
    EXPECT_EQ(r.exitCode, 64) << ::testing::PrintToString(words);
    EXPECT_EQ(r.err, "usage: quarvelt import-fidoconfig FILE [-o OUT]\n");
  }
}

}  // namespace
}  // namespace qv::test
