// "quarvelt --check" on the demo node laid out by the real demo script, run by
// the real program: it names every problem of the node, and touches nothing.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "support/temp_dir.h"

namespace qv::test {
namespace {

namespace fs = std::filesystem;

// Every entry below root with its kind, mode, size and time: a check that
// changed anything (a lock file, a log line, a rewritten list) shows here.
std::map<std::string, std::string> Snapshot(const std::string& root) {
  std::map<std::string, std::string> entries;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    struct stat st {};
    ::lstat(entry.path().c_str(), &st);
    entries[entry.path().string()] = std::to_string(st.st_mode) + " " + std::to_string(st.st_size) +
                                     " " + std::to_string(st.st_mtim.tv_sec) + "." +
                                     std::to_string(st.st_mtim.tv_nsec);
  }
  return entries;
}

class NodeCheck : public ::testing::Test {
 protected:
  NodeCheck() : node(dir / "node/"), cfg(node + "QUARVELT.CFG") {
    const ProcessResult demo = RunProgram(
        {"/bin/sh", std::string(QV_SOURCE_DIR) + "/examples/demo.sh", QV_BIN_DIR}, dir.path(),
        {"TZ=UTC0", "QV_DEMO_DIR=" + node.substr(0, node.size() - 1)}, 120);
    EXPECT_EQ(demo.exitCode, 0) << demo.out << demo.err;
  }

  // Runs the check as a user that permission bits bind: root may write
  // everywhere, so a root run hands the node to nobody and checks as nobody.
  ProcessResult Check() {
    std::vector<std::string> argv{BinaryPath("quarvelt"), "-C" + cfg, "--check"};
    if (::geteuid() == 0) {
      for (const auto& entry : fs::recursive_directory_iterator(dir.path()))
        if (::lchown(entry.path().c_str(), 65534, 65534) != 0) ADD_FAILURE() << entry.path();
      EXPECT_EQ(::chown(dir.path().c_str(), 65534, 65534), 0);
      argv.insert(argv.begin(), {"/usr/bin/setpriv", "--reuid=65534", "--regid=65534",
                                 "--clear-groups", "--"});
    }
    return RunProgram(argv, dir.path(), {"TZ=UTC0"}, 60);
  }

  TempDir dir;
  const std::string node, cfg;
};

TEST_F(NodeCheck, DemoNodeIsOk) {
  struct stat st {};
  ASSERT_EQ(::stat(cfg.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);  // as the README asks
  const auto before = Snapshot(dir.path());
  const ProcessResult r = Check();
  EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
  // The demo node makes areas for new tags: the check names how many a run
  // makes at most.
  EXPECT_EQ(r.out, "Checking " + cfg +
                       "\nNewAreas makes at most 30 areas in one run (MaxNewAreas)\n"
                       "configuration OK\n");
  EXPECT_EQ(Snapshot(dir.path()), before);
}

TEST_F(NodeCheck, EveryProblemHasItsLineAndNothingChanges) {
  fs::remove_all(node + "hold");
  ASSERT_EQ(::chmod((node + "files/demofiles").c_str(), 0555), 0);
  // More that a sysop gets wrong: a template that is not there, a nodelist
  // pattern that matches nothing, a log whose directory is gone.
  std::string text = ReadFile(cfg);
  // A later LogFile line stands for the one before.
  text += "AreaTemplate " + node + "areas.tpl\r\nNodelist " + node + "nodelist/nodelist.*\r\n" +
          "LogFile " + node + "logs/quarvelt.log\r\nFileListDir " + node + "www/\r\n" +
          "FileListCharset CP-NONE\r\nFileBoxes " + node + "boxes/\r\n";
  WriteFile(cfg, text);
  ASSERT_EQ(::chmod(cfg.c_str(), 0600), 0);

  const auto before = Snapshot(dir.path());
  const ProcessResult r = Check();
  EXPECT_EQ(r.exitCode, 78) << r.out << r.err;
  EXPECT_EQ(r.out, "Checking " + cfg + "\n"
                   "HoldDir " + node + "hold/ is missing\n"
                   "FileListDir " + node + "www/ is missing\n"
                   "FileBoxes " + node + "boxes/ is missing\n"
                   "LogFile " + node + "logs/quarvelt.log: its directory " + node +
                   "logs/ is missing\n"
                   "AreaTemplate " + node + "areas.tpl is missing\n"
                   "Nodelist " + node + "nodelist/nodelist.*: its directory " + node +
                   "nodelist/ is missing\n"
                   "FileListCharset CP-NONE is no character set known here\n"
                   "Directory of area DEMOFILES: " + node + "files/demofiles/ is not writable\n"
                   "NewAreas makes at most 30 areas in one run (MaxNewAreas)\n");
  EXPECT_EQ(Snapshot(dir.path()), before);
}

// A filebox in FileBoxes needs that setting; one of its own is made on
// first use, in a directory that must be there.
TEST_F(NodeCheck, FileBoxesNeedTheirDirectories) {
  WriteFile(cfg, ReadFile(cfg) + "User Box_Sysop bpw 2:999/1 -B\r\n" +
                     "User Own_Sysop opw 2:999/2 -B" + node + "gone/box\r\n");
  ASSERT_EQ(::chmod(cfg.c_str(), 0600), 0);
  const ProcessResult r = Check();
  EXPECT_EQ(r.exitCode, 78) << r.out << r.err;
  EXPECT_EQ(r.out, "Checking " + cfg + "\n"
                   "User 2:999/1 has a filebox (-B), but no FileBoxes directory is set\n"
                   "Filebox of 2:999/2 " + node + "gone/box/ is missing, and " + node +
                   "gone/ where it is made is missing\n"
                   "NewAreas makes at most 30 areas in one run (MaxNewAreas)\n");
}

TEST_F(NodeCheck, ConfigurationThatCannotBeReadIsAProblemToo) {
  struct Case {
    const char* name;
    std::string text;  // empty: no file at all
    std::string out;
  };
  const Case cases[] = {
      {"no configuration", "", "Checking " + cfg + "\nCan't read configuration file " + cfg + "\n"},
      {"a line that is no setting", "Address 2:5020/1000\r\n; a comment\r\n",
       "Checking " + cfg + "\nSyntax error in line 2 of configuration file " + cfg +
           "\n  ; a comment\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove(cfg);
    if (!c.text.empty()) WriteFile(cfg, c.text);
    const ProcessResult r = Check();
    EXPECT_EQ(r.exitCode, 78);
    EXPECT_EQ(r.out, c.out);
  }
}

}  // namespace
}  // namespace qv::test
