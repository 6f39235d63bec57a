// The lists are the same bytes however many threads make them: areas of
// very different sizes (none, one file, no list at all, many files with
// long descriptions, code page bytes and control bytes) finish in another
// order than they are written in.
#include <gtest/gtest.h>

#include <map>

#include "support/fake_env.h"
#include "support/temp_dir.h"
#include "tic/file_lists/write_file_lists.h"

namespace qv {
namespace {

using Files = std::map<std::string, std::string>;

// Files in each area; -1: an area without FILES.BBS.
constexpr int kAreaFiles[] = {700, 0, 1, -1, 60, 2500, 3};

std::string ListOf(int area, int files) {
  std::string list;
  for (int n = 0; n < files; ++n) {
    list += "F" + std::to_string(n) + ".ZIP  File " + std::to_string(n) + " of " +
            std::to_string(area) + (n % 7 == 0 ? " caf\x82 \x01 <b>&" : "") +
            ", a description that runs on past the end of its column and wraps\r\n";
    if (n % 5 == 0) list += "             | more, \xB0\xB1\xB2 and more\r\n";
  }
  return list + "NOTHERE.ZIP not in the directory\r\n";
}

class Node {
 public:
  explicit Node(bool perArea) {
    config.address = {2, 240, 100, 0};
    config.fileListPerArea = perArea;
    config.fileListCharset = "CP437";
    config.fileListUrl = "https://files.example.org/";
    for (size_t a = 0; a < std::size(kAreaFiles); ++a) {
      const std::string sub = "areas/A" + std::to_string(a) + "/";
      dir.MakeDir(sub);
      if (kAreaFiles[a] >= 0) dir.Write(sub + "FILES.BBS", ListOf(static_cast<int>(a), kAreaFiles[a]));
      for (int n = 0; n < kAreaFiles[a]; ++n)
        dir.Write(sub + "F" + std::to_string(n) + ".ZIP", std::string(n % 90, 'x'));
      Area area;
      area.tag = "A" + std::to_string(a);
      area.path = dir / sub;
      area.description = "Area " + std::to_string(a);
      config.AddArea(std::move(area));
    }
    for (const auto& area : config.areas) areas.push_back(area.get());
  }

  // The lists one run writes into a directory of its own.
  Files Written(unsigned workers) {
    const std::string www = "www" + std::to_string(runs++) + "/";
    dir.MakeDir(www);
    config.fileListDir = dir / www;
    EXPECT_EQ(WriteFileLists(env, log, config, areas, workers), FileListResult::kWritten);
    Files files;
    for (const std::string& name : dir.List(www)) files[name] = dir.Read(www + name);
    return files;
  }

  test::TempDir dir;
  test::FakeEnv env;
  Log log{env, nullptr};
  Config config;
  std::vector<const Area*> areas;
  int runs = 0;
};

TEST(FileListWorkers, SameBytesWithAnyNumberOfThreads) {
  for (const bool perArea : {false, true}) {
    Node node(perArea);
    const Files alone = node.Written(0);
    ASSERT_EQ(alone.size(), perArea ? 2 + std::size(kAreaFiles) : 2);
    EXPECT_NE(alone.at("files.txt").find("2500 files"), std::string::npos);
    for (const unsigned workers : {1u, 3u, 8u}) EXPECT_EQ(node.Written(workers), alone) << workers;
  }
}

}  // namespace
}  // namespace qv
