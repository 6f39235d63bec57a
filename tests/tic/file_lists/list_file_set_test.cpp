// The set of list files: files complete before the end take their names in
// batches once many wait, so that a page per area of many areas never holds
// more files open than the system allows; a file still written meanwhile
// keeps its old version until it is complete.
#include "tic/file_lists/list_file_set.h"

#include <gtest/gtest.h>

#include "support/fake_env.h"
#include "support/temp_dir.h"

namespace qv {
namespace {

TEST(ListFileSet, ManyPagesTakeTheirNamesInBatchesWhileTheTextIsWritten) {
  test::TempDir dir;
  dir.Write("files.txt", "old");
  test::FakeEnv env;
  ListFileSet out(env, dir.path());
  size_t text = 0;
  ASSERT_TRUE(out.Open("files.txt", text));
  constexpr int kPages = 150;
  for (int i = 0; i < kPages; ++i) {
    size_t page = 0;
    const std::string name = "P" + std::to_string(i) + ".html";
    ASSERT_TRUE(out.Open(name, page) && out.Append(page, "page " + std::to_string(i)));
    out.Close(page);
    ASSERT_TRUE(out.Append(text, std::to_string(i) + "\n"));
  }
  // The early pages are there already, the text list still the old one.
  EXPECT_EQ(dir.Read("P0.html"), "page 0");
  EXPECT_EQ(dir.Read("files.txt"), "old");
  ASSERT_TRUE(out.Finish());
  std::string lines;
  for (int i = 0; i < kPages; ++i) {
    lines += std::to_string(i) + "\n";
    EXPECT_EQ(dir.Read("P" + std::to_string(i) + ".html"), "page " + std::to_string(i));
  }
  EXPECT_EQ(dir.Read("files.txt"), lines);
  EXPECT_EQ(dir.List().size(), kPages + 1u);
}

}  // namespace
}  // namespace qv
