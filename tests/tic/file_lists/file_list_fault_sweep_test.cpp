// Every file-changing call of writing the file lists made to fail in turn,
// alone or with every call after it (a run killed there, or the power lost
// there, leaving only what was flushed to the disk): each list is
// always either the old one or the whole new one, a failure is logged, and
// the next run writes them all.
#include <gtest/gtest.h>

#include <functional>
#include <map>

#include "platform/file_ops.h"
#include "support/fake_env.h"
#include "support/temp_dir.h"
#include "tic/file_lists/write_file_lists.h"

namespace qv {
namespace {

using Files = std::map<std::string, std::string>;

struct ListNode {
  explicit ListNode(bool perArea) {
    dir.MakeDir("www");
    config.fileListDir = dir / "www/";
    config.fileListPerArea = perArea;
    config.address = {2, 240, 100, 0};
    for (const char* tag : {"NODELIST", "UTILS"}) {
      const std::string sub = std::string("areas/") + tag + "/";
      dir.MakeDir(sub);
      dir.Write(sub + "FILES.BBS", "A.ZIP First file\r\n  more about it\r\nB.ZIP Second\r\n");
      dir.Write(sub + "A.ZIP", "a");
      dir.Write(sub + "B.ZIP", "bb");
      Area area;
      area.tag = tag;
      area.path = dir / sub;
      area.description = "Files";
      config.AddArea(std::move(area));
    }
    for (const auto& area : config.areas) areas.push_back(area.get());
    for (const char* name : {"files.txt", "index.html", "NODELIST.html", "UTILS.html"})
      dir.Write("www/" + std::string(name), "old " + std::string(name));
    log.Open(dir / "run.log");
    env.Spare(dir / "run.log");
  }

  FileListResult Write() { return WriteFileLists(env, log, config, areas); }

  Files Lists() const {
    Files files;
    for (const std::string& name : dir.List("www")) files[name] = dir.Read("www/" + name);
    return files;
  }

  test::TempDir dir;
  test::FakeEnv env;
  Log log{env, nullptr};
  Config config;
  std::vector<const Area*> areas;
};

void Sweep(bool perArea) {
  Files written;
  int calls = 0;
  {
    ListNode clean(perArea);
    clean.env.FailOperation(0);
    ASSERT_EQ(clean.Write(), FileListResult::kWritten);
    calls = clean.env.OperationsCounted();
    written = clean.Lists();
  }
  ASSERT_GT(calls, 6);
  int refused = 0;
  enum class Fault { kFailed, kKilled, kPowerLost };
  for (const Fault fault : {Fault::kFailed, Fault::kKilled, Fault::kPowerLost}) {
    const bool killed = fault != Fault::kFailed;
    for (int n = 1; n <= calls; ++n) {
      ListNode node(perArea);
      const std::string www = node.dir / "www";
      if (fault == Fault::kPowerLost) node.env.RememberFlushes(www);
      node.env.FailOperation(n, test::FakeEnv::kFaultAnyKind, killed);
      const FileListResult result = node.Write();
      // What the disk holds once the power is back.
      if (fault == Fault::kPowerLost) test::RestoreTree(www, node.env.durable());
      const std::string failed = node.env.FailedOperation() +
                                 (fault == Fault::kKilled      ? " (killed)"
                                  : fault == Fault::kPowerLost ? " (power lost)"
                                                               : "");
      for (const auto& [name, text] : node.Lists()) {
        if (name.ends_with(".qv-new")) {
          // Only a run killed there, or a failed removal, leaves one.
          EXPECT_TRUE(killed || failed.starts_with("remove")) << failed << ": " << name;
          continue;
        }
        EXPECT_TRUE(text == "old " + name || text == written[name]) << failed << ": " << name;
      }
      const bool logged =
          node.dir.Read("run.log").find("Couldn't write the file lists") != std::string::npos;
      EXPECT_EQ(result == FileListResult::kWritten, !logged) << failed;
      refused += result != FileListResult::kWritten;

      node.env.ClearFailures();
      node.env.FailOperation(0);
      ASSERT_EQ(node.Write(), FileListResult::kWritten) << failed;
      Files again = node.Lists();
      EXPECT_EQ(again, written) << failed;
    }
  }
  // Every call but the removal of a leftover that is not there counts.
  EXPECT_GT(refused, calls);
}

// A list directory that is not there, a write the disk refuses, a rename
// refused: the log line says what failed, and the old lists stay.
TEST(FileListFaultSweep, TheLogSaysWhatFailed) {
  const struct {
    const char* what;
    std::function<void(ListNode&)> fault;
    const char* logged;
  } cases[] = {
      {"no directory", [](ListNode& node) { node.config.fileListDir = node.dir / "gone/"; },
       "(can't create files.txt (missing))"},
      {"write refused",
       [](ListNode& node) { node.env.FailWrites(NewVersionName(node.dir / "www/files.txt")); },
       "(can't write files.txt (disk full?))"},
      {"rename refused", [](ListNode& node) { node.env.FailRenames(); },
       "(can't give files.txt its name)"},
  };
  for (const auto& c : cases) {
    ListNode node(true);
    c.fault(node);
    EXPECT_EQ(node.Write(), FileListResult::kWriteFailed) << c.what;
    EXPECT_NE(node.dir.Read("run.log").find(c.logged), std::string::npos)
        << c.what << ": " << node.dir.Read("run.log");
    for (const auto& [name, text] : node.Lists()) EXPECT_EQ(text, "old " + name) << c.what;
  }
}

TEST(FileListFaultSweep, OnePageEveryCallFailedInTurn) { Sweep(false); }
TEST(FileListFaultSweep, PagePerAreaEveryCallFailedInTurn) { Sweep(true); }

}  // namespace
}  // namespace qv
